/*
 * Builds the main window: a fixed toolbar of icon buttons and a tab control of pages, with each
 * button wired to its command. The constructor builds every widget, names them, applies the
 * two-language texts, makes the connections and then calls FormCreate, which needs all of them to
 * exist. On the first show, FormShow sets the icons from DM, applies the language, selects the
 * PEDIGREE tab and hides the database tabs. The shared flags DatabaseIsOpen and DatabaseReadOnly
 * decide which commands are enabled, through the two CommandRows methods and applyWriteRights.
 * CreateForms builds this window before DM and the other forms, so code here checks DM and the
 * forms for null.
 */
#include "shell/fp.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

#include "chart/fs9.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/system.h"
#include "platform/texts.h"
#include "shell/config.h"
#include "shell/copy_watch.h"
#include "shell/database_commands.h"
#include "store/backup.h"
#include "search/duplicates.h"
#include "search/search_page.h"
#include "reports/printouts.h"
#include "shell/exchange_commands.h"
#include "reports/search_report.h"
#include "dbcontrols/dbcontrols.h"
#include "store/notifier.h"
#include "store/fs5.h"
#include "views/pedigree_page.h"
#include "views/families_page.h"
#include "views/fs2.h"
#include "views/fs3.h"
#include "views/multimedia_page.h"
#include "views/fs6.h"
#include "views/persons_page.h"
#include "views/sources_page.h"
#include "shell/fs8.h"
#include "store/dm.h"
#include "store/session.h"

namespace vdl {

namespace {
// The fixed texts of the frame: tabs and toolbar; the pages hold their own.
const TextTable& form1Texts() {
  // Each row gives an object's name, which of its texts to set, and the English then the French
  // form; applyTexts picks one form by the current language.
  static const TextTable table = {
      {"_pedigree", TextRole::Caption, "PEDIGREE", "PEDIGREE"},
      {"_persons", TextRole::Caption, "BREEDS", "PERSONNES"},
      {"_events", TextRole::Caption, "EVENTS", "EVENTS"},  // never shown
      {"_multimedia", TextRole::Caption, "MULTIMEDIA", "MULTIMEDIA"},
      {"_seek", TextRole::Caption, "<SEEK>", "<RECHERCHE>"},
      {"_families", TextRole::Caption, "Families", "Familles"},
      {"_sources", TextRole::Caption, "Sources", "Sources"},
      {"_repositories", TextRole::Caption, "Repositories", "Repositories"},  // never shown
      {"ToolButton2", TextRole::Hint, "Open an existing database", "Ouvrir une base de données existante"},
      {"ToolButton3", TextRole::Hint, "Export as a Excel file", "Exporter comme fichier Excel"},
      {"ToolButton4", TextRole::Hint, "Import from a Excel file", "Importer un fichier Excel"},
      {"ToolButton6", TextRole::Hint, "Create a new database", "Créer une nouvelle base de données"},
      {"ToolButton7", TextRole::Hint, "Check for doubles", "Rechercher les doublons"},
      {"ToolButton8", TextRole::Hint, "Open the perpetual calendar", "Ouvrir le calendrier perpetuel"},
      {"ToolButton9", TextRole::Hint, "Destroy a database", "Détruire une base de données"},
      {"ToolButton10", TextRole::Hint, "Quit Verdanthelion", "Quitter Verdanthelion"},
      {"ToolButton11", TextRole::Hint, "Open the help file", "Ouvrir le fichier d'aide"},
      {"ToolButton12", TextRole::Hint, "Rename a database", "Renommer une base de données"},
      {"ToolButton13", TextRole::Hint, "Backup the currently opened database",
       "Faire une sauvegarde zip de la base de données actuellement ouverte"},
      {"ToolButton14", TextRole::Hint, "Unzip a back-up toward a database",
       "Décompresser une sauvegarde pour restaurer une base de données"},
      {"ToolButton15", TextRole::Hint, "Open the 'To Do' notepad", "Ouvrir le bloc-notes 'A faire'"},
      {"ToolButton16", TextRole::Hint, "Generate html files for Internet", "Créer des fichiers html pour Internet"},
      {"ToolButton17", TextRole::Hint, "Configuration of Verdanthelion", "Configurer Verdanthelion"},
      {"ToolButton20", TextRole::Hint, "Close current database", "Fermer la base de données"},
      // Never shown: no GEDCOM exchange exists.
      {"ToolButton1", TextRole::Hint, "Import from a Gedcom file", "Importer un fichier Gedcom"},
      {"ToolButton5", TextRole::Hint, "Export as a Gedcom file", "Exporter comme fichier Gedcom"},
  };
  // The table is static, so it is built once on first use and shared by the constructor and every
  // later ApplyLanguage.
  return table;
}

// The text colour markTab gives the current tab; every other tab is set back to black.
const QColor kHighlight(0, 0, 128);
}  // namespace

TForm1::TForm1() {
  setObjectName("Form1");
  setWindowTitle("Verdanthelion  V 0.2");
  // The window cannot be resized, so the pages' fixed layouts always fit.
  setFixedSize(1009, 730);

  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  ToolBar1->setIconSize(QSize(32, 32));
  ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
  ToolBar1->setStyleSheet("QToolBar { padding: 0px; spacing: 0px; border: 0px; }");
  ToolBar1->setContentsMargins(0, 0, 0, 0);
  addToolBar(Qt::TopToolBarArea, ToolBar1);
  // The order of these calls is the left-to-right order on the toolbar; the separators carry names
  // like the buttons.
  ToolButton2 = addTool("ToolButton2");
  ToolButton20 = addTool("ToolButton20");
  ToolButton6 = addTool("ToolButton6");
  ToolButton12 = addTool("ToolButton12");
  ToolButton9 = addTool("ToolButton9");
  ToolBar1->addSeparator()->setObjectName("ToolButton19");
  ToolButton1 = addTool("ToolButton1");
  ToolButton5 = addTool("ToolButton5");
  ToolButton4 = addTool("ToolButton4");
  ToolButton3 = addTool("ToolButton3");
  ToolButton14 = addTool("ToolButton14");
  ToolButton13 = addTool("ToolButton13");
  ToolButton16 = addTool("ToolButton16");
  ToolBar1->addSeparator()->setObjectName("ToolButton18");
  ToolButton7 = addTool("ToolButton7");
  ToolButton17 = addTool("ToolButton17");
  ToolButton15 = addTool("ToolButton15");
  ToolButton8 = addTool("ToolButton8");
  ToolButton11 = addTool("ToolButton11");
  ToolButton10 = addTool("ToolButton10");
  // No GEDCOM exchange exists: those two buttons are never shown.
  for (QAction* a : ToolBar1->actions()) {
    QWidget* w = ToolBar1->widgetForAction(a);
    if (w == ToolButton1 || w == ToolButton5) a->setVisible(false);
  }

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  PageControl1->setIconSize(QSize(20, 20));
  PageControl1->setDocumentMode(true);
  PageControl1->tabBar()->setExpanding(false);
  PageControl1->setStyleSheet(
      "QTabBar::tab { width: 167px; height: 24px; font-weight: bold; }");
  setCentralWidget(PageControl1);
  // Tabs are added in this order, and the first one added becomes current. _events and
  // _repositories are blank pages that setDatabaseTabsVisible always keeps hidden.
  pedigreePage = new PedigreePage;
  PageControl1->addTab(pedigreePage, QString());
  _pedigree = pedigreePage;
  personsPage = new PersonsPage;
  _persons = personsPage;
  PageControl1->addTab(_persons, QString());
  _events = addPage("_events");
  multimediaPage = new MultimediaPage;
  _multimedia = multimediaPage;
  PageControl1->addTab(_multimedia, QString());
  seekPage = new SeekPage;
  _seek = seekPage;
  PageControl1->addTab(_seek, QString());
  familiesPage = new FamiliesPage;
  _families = familiesPage;
  PageControl1->addTab(_families, QString());
  sourcesPage = new SourcesPage;
  _sources = sourcesPage;
  PageControl1->addTab(_sources, QString());
  _repositories = addPage("_repositories");
  // Applied only after every tab and button named in the table exists.
  applyTexts(this, form1Texts());

  // These alias the pedigree page's own widgets, so setStatus and the long exchange work write to
  // the same label and bar.
  Label15 = pedigreePage->Label15;
  ProgressBar1 = pedigreePage->ProgressBar1;
  BitBtn34 = pedigreePage->BitBtn34;
  Label72 = seekPage->Label72;
  copyWatch = new CopyWatch(this);

  connect(ToolButton2, &QToolButton::clicked, this, guarded(OpenDatabase));
  connect(ToolButton20, &QToolButton::clicked, this, guarded(CloseDatabase));
  connect(ToolButton6, &QToolButton::clicked, this, guarded(CreateDatabaseCommand));
  connect(ToolButton12, &QToolButton::clicked, this, guarded(RenameDatabaseCommand));
  connect(ToolButton9, &QToolButton::clicked, this, guarded(DestroyDatabaseCommand));
  connect(ToolButton13, &QToolButton::clicked, this, guarded(BackupDatabaseCommand));
  connect(ToolButton14, &QToolButton::clicked, this, guarded(RestoreDatabaseCommand));
  connect(ToolButton7, &QToolButton::clicked, this, guarded(CheckForDoubles));
  connect(ToolButton3, &QToolButton::clicked, this, guarded(ExportWorkbookCommand));
  connect(ToolButton4, &QToolButton::clicked, this, guarded(ImportWorkbookCommand));
  // The one abort button of the long commands.
  connect(pedigreePage->BitBtn34, &QPushButton::clicked, this, [] {
    ExportAbortRequested = true;
    ImportAbortRequested = true;
  });
  connect(pedigreePage->BitBtn37, &QPushButton::clicked, this, guarded(PrintBreedSheet));
  connect(sourcesPage->BitBtn7, &QPushButton::clicked, this, guarded(PrintSourcesList));
  connect(seekPage->BitBtn1, &QPushButton::clicked, this, guarded([this] { PreviewSearchResults(); }));
  connect(pedigreePage->BitBtn39, &QPushButton::clicked, this,
          guarded([this] { Form10->OpenFrom(this); }));
  connect(ToolButton16, &QToolButton::clicked, this, guarded(GenerateSiteCommand));
  connect(ToolButton17, &QToolButton::clicked, this, &TForm1::ToolButton17Click);
  connect(ToolButton15, &QToolButton::clicked, this, &TForm1::ToolButton15Click);
  connect(ToolButton8, &QToolButton::clicked, this, &TForm1::ToolButton8Click);
  connect(ToolButton11, &QToolButton::clicked, this, &TForm1::ToolButton11Click);
  connect(ToolButton10, &QToolButton::clicked, this, &TForm1::ToolButton10Click);
  connect(PageControl1, &QTabWidget::currentChanged, this, &TForm1::PageControl1Change);

  // Runs last because applyNoDatabaseCommandRows enables and disables buttons on pages built
  // above.
  FormCreate();
}

QToolButton* TForm1::addTool(const char* name) {
  auto* b = new QToolButton(ToolBar1);
  b->setObjectName(name);
  b->setFixedSize(40, 39);
  b->setAutoRaise(true);
  b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ToolBar1->addWidget(b);
  return b;
}

QWidget* TForm1::addPage(const char* name) {
  auto* w = new QWidget;
  w->setObjectName(name);
  PageControl1->addTab(w, QString());
  return w;
}

void TForm1::FormCreate() {
  DatabaseIsOpen = false;
  // The buttons take their no-database state before the configuration is read or any recovery
  // runs.
  applyNoDatabaseCommandRows();
  ReadStartupConfiguration();
  // Work cut short by a crash is finished or undone before anything reads
  // the folder.
  RecoverInterruptedCommands();
}

// With no database, only rename and restore are enabled among the file commands. ToolButton5 is
// only ever disabled, here. applyWriteRights runs last so that the destroy button follows
// DatabaseReadOnly in this state too.
void TForm1::applyNoDatabaseCommandRows() {
  ToolButton12->setEnabled(true);
  ToolButton3->setEnabled(false);
  ToolButton5->setEnabled(false);
  ToolButton7->setEnabled(false);
  ToolButton13->setEnabled(false);
  ToolButton14->setEnabled(true);
  ToolButton16->setEnabled(false);
  pedigreePage->BitBtn37->setEnabled(false);
  pedigreePage->BitBtn39->setEnabled(false);
  seekPage->BitBtn5->setEnabled(false);
  applyWriteRights();
}

// The mirror of the no-database rows: rename and restore are turned off, and export, doubles,
// backup, site and the printouts are turned on.
void TForm1::applyDatabaseOpenCommandRows() {
  ToolButton12->setEnabled(false);
  ToolButton3->setEnabled(true);
  ToolButton7->setEnabled(true);
  ToolButton13->setEnabled(true);
  ToolButton14->setEnabled(false);
  ToolButton16->setEnabled(true);
  pedigreePage->BitBtn37->setEnabled(true);
  pedigreePage->BitBtn39->setEnabled(true);
  seekPage->BitBtn5->setEnabled(true);
  applyWriteRights();
}

void TForm1::applyWriteRights() {
  // The pages' Create, Modify and Delete buttons ask DatabaseReadOnly
  // themselves, each time they are enabled.
  const bool writable = !DatabaseReadOnly;
  // Destroy, the families button and the families note follow DatabaseReadOnly, whether or not a
  // database is open.
  ToolButton9->setEnabled(writable);
  familiesPage->BitBtn35->setEnabled(writable);
  familiesPage->DBMemo3->setReadOnly(!writable);
}

void TForm1::setTabButtonsEnabled(bool on) {
  personsPage->setEditButtonsEnabled(on);
  sourcesPage->setEditButtonsEnabled(on);
  multimediaPage->setEditButtonsEnabled(on);
}

// PEDIGREE is not in the list, so it stays visible; _events and _repositories are hidden whatever
// `on` is.
void TForm1::setDatabaseTabsVisible(bool on) {
  for (QWidget* page : {_persons, _multimedia, _seek, _families, _sources})
    PageControl1->setTabVisible(PageControl1->indexOf(page), on);
  PageControl1->setTabVisible(PageControl1->indexOf(_events), false);
  PageControl1->setTabVisible(PageControl1->indexOf(_repositories), false);
}

// Sets the dynamic property that tabHighlighted reads back. At most one page is marked: none when
// `page` is not a tab of PageControl1.
void TForm1::markTab(QWidget* page) {
  for (int i = 0; i < PageControl1->count(); ++i) {
    QWidget* w = PageControl1->widget(i);
    const bool on = w == page;
    w->setProperty("highlighted", on);
    PageControl1->tabBar()->setTabTextColor(i, on ? kHighlight : QColor(Qt::black));
  }
}

bool TForm1::tabHighlighted(QWidget* page) const { return page->property("highlighted").toBool(); }

QString TForm1::statusShown(const QString& text) const {
  // A team database's server can make the line wider than its label.
  return Label15->fontMetrics().elidedText(text, Qt::ElideRight, Label15->width());
}

void TForm1::setStatus(const QString& text, const QColor& color) {
  const QString shown = statusShown(text);
  Label15->setText(shown);
  // The tooltip carries the full text only when it was cut, and is cleared otherwise so an old
  // tooltip does not linger.
  Label15->setToolTip(shown == text ? QString() : text);
  setTextColor(Label15, color);
}

void TForm1::ApplyLanguage() {
  // Toolkit-supplied texts, such as the standard dialog buttons, follow the French choice only
  // when Language is 'F'.
  useToolkitTranslations(Language == 'F');
  applyTexts(this, form1Texts());
  pedigreePage->applyLanguage();
  personsPage->applyLanguage();
  sourcesPage->applyLanguage();
  multimediaPage->applyLanguage();
  familiesPage->applyLanguage();
  seekPage->applyLanguage();
  // Form3, Form4 and the later forms are created after this window in CreateForms, so each one may
  // still be null here.
  if (Form3) Form3->applyLanguage();
  if (Form4) Form4->applyLanguage();

  // Blanks the status line with a run of spaces whose length depends on the language.
  Label15->setText(L(QString(9, ' '), QString(10, ' ')));
  if (Form6) Form6->applyLanguage();
  if (Form7) Form7->applyLanguage();
  if (Form9) Form9->applyLanguage();
}

void TForm1::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // showEvent also fires on every later show, such as a restore after a minimize; shown_ keeps the
  // centring and FormShow to the first one.
  if (shown_) return;
  shown_ = true;
  centreOnScreen(this);
  FormShow();
}

void TForm1::FormShow() {
  // Icons are looked up by each button's and each page's object name; nothing is set while DM does
  // not exist.
  if (DM) {
    for (QAction* a : ToolBar1->actions())
      if (auto* b = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(a)))
        b->setIcon(DM->ImageList1.value(b->objectName()));
    for (int i = 0; i < PageControl1->count(); ++i)
      PageControl1->setTabIcon(i, DM->ImageList2.value(PageControl1->widget(i)->objectName()));
  }
  ApplyLanguage();
  LocateOptions = true;
  PageControl1->setCurrentWidget(_pedigree);
  // The PEDIGREE tab was already current, so setCurrentWidget emits no currentChanged; the handler
  // is therefore called directly to mark the tab and show its page.
  PageControl1Change(PageControl1->currentIndex());
  setTabButtonsEnabled(false);
  setDatabaseTabsVisible(false);
  if (DM) DM->bindAll(DatabaseDirectory);
}

void TForm1::PageControl1Change(int index) {
  // An index of -1, as sent when no tab is current, gives a null widget and is ignored.
  QWidget* page = PageControl1->widget(index);
  if (!page) return;
  markTab(page);
  if (page == _seek) seekPage->TabShow();
  if (page == _sources) sourcesPage->TabShow();
  if (page == _pedigree) {
    setStatus(QString(), Qt::red);
    pedigreePage->TabShow();
  } else if (page == _families) {
    // Only the families and multimedia handlers run through guarded; the seek, sources and
    // pedigree handlers are called directly.
    guarded([this] { familiesPage->_familiesShow(); })();
  }
  if (page == _multimedia) guarded([this] { multimediaPage->TabShow(); })();
}

void TForm1::closeEvent(QCloseEvent* e) {
  if (DM) {
    // Listeners hear of the closing before DM closes its tables, so they can still read them.
    emit notifier().databaseClosing();
    DM->closeTables();
  }
  DatabaseIsOpen = false;
  // The flag is cleared before the rows are reapplied, leaving the buttons in the no-database
  // state.
  applyNoDatabaseCommandRows();
  e->accept();
  QMainWindow::closeEvent(e);
}

void TForm1::ToolButton17Click() {
  Form9->show();
  Form9->raise();
}

void TForm1::startCompanion(const QString& file) {
  // The companion program's path is built from ProgramDirectory and the platform's executable
  // suffix; if it cannot be opened, the user is shown the full path.
  if (!shellOpen(file))
    messageBox(MsgKind::Error,
               L("Cannot open file :\n\n" + file, "Impossible d'ouvrir le fichier :\n\n" + file),
               mbOK);
}

void TForm1::ToolButton15Click() { startCompanion(ProgramDirectory + "To_Do" + executableSuffix()); }

void TForm1::ToolButton8Click() { startCompanion(ProgramDirectory + "calendar" + executableSuffix()); }

void TForm1::ToolButton11Click() {
  // The French help file is chosen only when Language is 'F'.
  const QString file =
      ProgramDirectory + (Language == 'F' ? "VERDANTHELION_FR.HLP" : "Verdanthelion.hlp");
  if (!showHelp(file))
    messageBox(MsgKind::Error,
               L("Cannot open help file :\n\n" + file,
                 "Impossible d'ouvrir le fichier d'aide :\n\n" + file),
               mbOK);
}

void TForm1::ToolButton10Click() { close(); }

void TForm1::PreviewSearchResults() {
  // The rows the result grid shows; none once the tab has emptied it.
  DataSet* rows = seekPage->DBGrid1->dataSource() ? DM->Query1 : nullptr;
  if (!TQuickReport1(rows).preview())
    messageBox(MsgKind::Information,
               L("There is no record to preview.", "Il n'y a aucun enregistrement à visualiser."),
               mbOK);
}

void CreateForms() {
  // The main window is made before DM, so the pages bind their data only once DM exists.
  Form1 = new TForm1;
  DM = new TDM;
  Form1->pedigreePage->bindData();
  Form1->personsPage->bindData();
  Form1->sourcesPage->bindData();
  Form1->multimediaPage->bindData();
  Form1->familiesPage->bindData();
  Form3 = new TForm3;
  Form4 = new TForm4;
  Form6 = new TForm6;
  Form7 = new TForm7;
  // Form7's print button is connected here because Form7 is created after the main window's
  // constructor has run.
  QObject::connect(Form7->BitBtn1, &QPushButton::clicked, Form7,
                   guarded([] { PrintFamilyList(FamilyListText::of(*Form7->SG1)); }));
  Form9 = new TForm9;
  Form10 = new TForm10;
}

}  // namespace vdl
