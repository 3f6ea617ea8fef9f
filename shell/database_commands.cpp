#include "shell/database_commands.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include "platform/controls.h"
#include "dbcontrols/dbcontrols.h"
#include "platform/dialogs.h"
#include "platform/system.h"
#include "shell/config.h"
#include "shell/fp.h"
#include "store/dm.h"
#include "store/fs5.h"
#include "store/session.h"

namespace vdl {

namespace {

template <class W>
W* control(const QString& name) {
  return Form1 ? Form1->findChild<W*>(name) : nullptr;
}

void clearLabels(int from, int to) {
  for (int i = from; i <= to; ++i)
    if (auto* l = control<QLabel>(QStringLiteral("Label%1").arg(i))) l->clear();
}

void clearLabel(int i) { clearLabels(i, i); }

void clearPictureAndPedigreeIds() {
  if (auto* image = control<QLabel>("Image1")) {
    image->clear();
    image->setToolTip(QString());
  }
  CurrentPersonId = 0;
  PedigreeFatherId = PedigreeMotherId = 0;
  PaternalGrandfatherId = PaternalGrandmotherId = MaternalGrandfatherId = MaternalGrandmotherId = 0;
  for (int i : {75, 76, 95, 111}) clearLabel(i);
}

void closeTables() {
  for (Table* t : {DM->Table4, DM->Table2, DM->Table3, DM->Table1, DM->Table5, DM->Table6})
    if (t->active()) t->close();
}

// Steps shared by Close, Open and Destroy: tables closed, command rows and
// the search tab reset.
void resetToClosed(bool clearCounters) {
  closeTables();
  DatabaseIsOpen = false;
  Form1->applyNoDatabaseCommandRows();
  if (auto* image3 = control<QWidget>("Image3")) image3->hide();
  Form1->setWindowTitle("Verdanthelion  V 0.2");
  Form1->Label72->setText(L("No database opened", "Aucune base de données ouverte"));
  clearLabel(49);
  if (auto* grid = control<DBGrid>("DBGrid1")) grid->setDataSource(nullptr);
  clearLabels(50, 71);
  clearLabel(90);
  clearLabel(110);
  if (clearCounters)
    for (int i = 9; i <= 13; ++i)
      if (auto* e = control<QLineEdit>(QStringLiteral("Edit%1").arg(i))) e->clear();
}

void hideDatabaseTabs() {
  Form1->PageControl1->setCurrentWidget(Form1->_pedigree);
  Form1->setTabButtonsEnabled(false);
  Form1->setDatabaseTabsVisible(false);
}

// The reset that Open and Destroy perform once a file is picked.
void resetForPickedDatabase(const QString& picked, const QString& status) {
  resetToClosed(false);
  DatabaseFilePath = picked;
  Form1->setTabButtonsEnabled(false);
  for (int i = 1; i <= 11; ++i) DM->query(i)->close();
  Form1->PageControl1->setCurrentWidget(Form1->_pedigree);
  if (auto* grid = control<DBGrid>("DBGrid14")) grid->setDataSource(nullptr);
  clearLabels(25, 45);
  Form1->setDatabaseTabsVisible(false);
  Form1->Label15->show();
  Form1->setStatus(status, Qt::red);
  clearPictureAndPedigreeIds();
  processMessages();
}


bool pickDatabase(const QString& englishTitle, const QString& frenchTitle, QString* picked) {
  OpenDialog& dlg = DM->OpenDialog2;
  dlg.initialDir = DatabaseDirectory;
  dlg.fileName.clear();
  dlg.title = L(englishTitle, frenchTitle);
  if (!dlg.execute(Form1)) return false;
  if (!QFileInfo::exists(dlg.fileName)) return false;
  *picked = dlg.fileName;
  return true;
}

// The breed list is in designator order after an open: its title is lime.
void resetBreedGridTitles() {
  for (const char* name : {"DBGrid4", "DBGrid7", "DBGrid8"}) {
    auto* grid = control<DBGrid>(name);
    if (!grid) continue;
    const bool designatorGrid = QLatin1String(name) != QLatin1String("DBGrid8");
    for (int i = 0; i < grid->gridColumnCount(); ++i) {
      const bool lime = designatorGrid && grid->gridColumn(i).field == "Surname";
      grid->setTitleColor(i, lime ? QColor(Qt::green) : QColor());
    }
  }
}

}  // namespace

void CloseDatabase() {
  resetToClosed(true);
  clearPictureAndPedigreeIds();
  DM->Query4->close();
  DM->Query4->sql().clear();
  DM->Query5->close();
  DM->Query5->sql().clear();
  clearLabels(25, 45);
  DM->Table3->setFiltered(false);
  hideDatabaseTabs();
  Form1->setStatus(QString(), Qt::red);
  clearPictureAndPedigreeIds();
  processMessages();
}

void OpenDatabase() {
  QString picked;
  if (!pickDatabase("Choose the Verdanthelion database to be loaded",
                    "Chargement base de données à ouvrir", &picked))
    return;
  resetForPickedDatabase(picked, L("      Loading database...", "      Chargement de la base..."));

  SetDatabaseNames(DatabaseNameOfMarker(picked));
  DM->bindDatabase(FolderOf(picked));
  processMessages();

  for (int i = 1; i <= 6; ++i) DM->table(i)->open();

  Query* q4 = DM->Query4;
  q4->sql() << "select * from " + PersonsTableName << "order by 2,3";
  q4->prepare();
  q4->open();

  resetBreedGridTitles();
  for (const char* name : {"DBGrid4", "DBMemo1"})
    if (auto* w = control<QWidget>(name)) w->show();

  DatabaseIsOpen = true;
  Form1->applyDatabaseOpenCommandRows();
  Form1->Label72->setText(L("Records found : ", "Enregistrements : "));

  DatabaseTitle = DatabaseName;
  DatabaseTitle.replace('_', ' ');
  Form1->setWindowTitle(DatabaseTitle);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "Form10") w->setWindowTitle(DatabaseTitle);

  if (DM->Table1->recordCount() > 0) Form1->RefreshPedigree();

  DM->installUpdateStatements(PersonsTableName);

  DM->readHighestIds();

  Form1->setTabButtonsEnabled(true);
  Form1->setDatabaseTabsVisible(true);
  const int n = DM->Table1->recordCount();
  Form1->setStatus(L(QStringLiteral("DATABASE LOADED   (%1 breeds)").arg(n),
                     QStringLiteral("BASE CHARGÉE    (%1 personnes)").arg(n)),
                   QColor(0, 128, 0));
}

void CreateDatabaseCommand() {
  CloseDatabase();
  Form6->showForCreate();
}

void RenameDatabaseCommand() {
  QString picked;
  if (!pickDatabase("Choose the Verdanthelion database to be renamed",
                    "Chargement base de données à renommer", &picked))
    return;
  Form6->showForRename(picked);
}

void DestroyDatabaseCommand() {
  QString picked;
  if (!pickDatabase("Choose the Verdanthelion database to erase",
                    "Chargement base de données à détruire", &picked))
    return;
  resetForPickedDatabase(picked, QString());
  SetDatabaseNames(DatabaseNameOfMarker(picked));
  for (int i = 0; i < 3; ++i) {
    beep();
    sleepMs(200);
  }
  const MsgButton answer = messageBox(
      MsgKind::Warning,
      L("WARNING !!! The data base :\n" + picked +
            "\nwill be detroyed.\n-----------------------------------------\nIt will not be possible "
            "to restore it.\n-----------------------------------------",
        "ATTENTION !!! La base de données :\n" + picked +
            "\nva etre détruite.\n-----------------------------------------\nElle ne pourra pas étre "
            "récupérée.\n-----------------------------------------"),
      mbOK | mbAbort);
  if (answer != mbOK) return;
  const QString base = FolderOf(picked) + DatabaseName;
  QFile::remove(picked);
  for (const char* s : {"_P.db", "_P.mb", "_P.px", "_E.db", "_E.mb", "_F.db", "_F.mb", "_F.px",
                        "_M.db", "_S.db", "_S.mb", "_S.px", "_R.db", "_R.px"})
    if (QFile::exists(base + s)) QFile::remove(base + s);
  DatabaseName.clear();
  PersonsTableName.clear();
  EventsTableName.clear();
  FamiliesTableName.clear();
  MultimediaTableName.clear();
  SourcesTableName.clear();
  RepositoriesTableName.clear();
  DatabaseFilePath.clear();
  messageBox(MsgKind::Information,
             L("The database :\n" + picked + "\nhas been destroyed",
               "La base de données :\n" + picked + "\na été détruite"),
             mbOK);
}

}  // namespace vdl
