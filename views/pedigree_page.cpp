/*
 * Builds the pedigree tab: a breed list, a frame of seven panels for the selected breed and its
 * parents and grandparents, a read-only note, a picture, an inbreeding line, an offspring grid and
 * progress counters that start hidden. Notifier signals mark the selection as pending and post one
 * queued followSelection. That call waits while messages are pumped, a nested event loop runs or
 * DM->Query4 is not browsing, and then calls showSelectedBreed. Refresh reads the current row of
 * DM->Query4, fills the panels and stores the ancestor ids that the clickable lines pass to
 * JumpTo. Inbreeding is computed through an Ancestry object cached in ancestry_ until breeds or
 * families change or the database closes. The free functions reach the page through the global
 * PedigreeView, which the constructor sets.
 */
#include "views/pedigree_page.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include "platform/controls.h"
#include "dbcontrols/dbcontrols.h"
#include "platform/dialogs.h"
#include "platform/system.h"
#include "platform/settings.h"
#include "store/ancestry.h"
#include "store/breeds.h"
#include "store/dm.h"
#include "store/multimedia.h"
#include "store/notifier.h"
#include "store/session.h"
#include "views/breed_text.h"
#include "views/fs3.h"
#include "views/grid_ordering.h"
#include "views/vocabulary.h"

namespace vdl {

namespace {

// The breed list shows every field of PERSONS, the variety before the
// designator.
QStringList breedListFields() {
  QStringList out;
  for (const auto& f : layout(Persons).fields) out << QLatin1String(f.name);
  // Puts Surname where Given was and Given where Surname was. For layout fields Person_id, Given,
  // Surname, Sex, the result is Person_id, Surname, Given, Sex. Both names must be present in the
  // layout.
  out.swapItemsAt(out.indexOf("Surname"), out.indexOf("Given"));
  return out;
}

// Separates the parts of each panel line. A panel whose given name and surname are both empty
// shows exactly this text, and Refresh checks for it to choose the cursor.
const QString kBlank = QStringLiteral("   ");

// The fixed texts of the tab.
const TextTable& pedigreeTexts() {
  // Built once, on the first call, by the immediately invoked lambda; later calls return the same
  // table.
  static const TextTable table = [] {
    using R = TextRole;
    TextTable t;
    addColumnTitles(t, "DBGrid4", Persons);
    // Added after the titles generated from the layout, as a second title entry for DBGrid4.
    t.push_back({"DBGrid4", R::ColumnTitle, "Species ", "Préfixe", "Prefix"});
    // Limited to the eight fields the constructor gives DBGrid14, in the same order.
    addColumnTitles(t, "DBGrid14", Persons,
                    {"Given", "Sex", "Birth_date", "Birth_place", "Note", "Person_id",
                     "Death_date", "Death_place"});
    t.push_back({"DBGrid14", R::ColumnTitle, "Offspring name", "Prénom", "Given"});
    t.insert(t.end(), {
        {"DBGrid4", R::Hint, "Left or right click on one of the column captions to order-up this list",
         "Click droit ou gauche sur un des titres de colonne pour trier cette colonne"},
        {"Label37", R::Hint, "Click to jump to the pollen parent", "Cliquer pour sauter au père"},
        {"Label40", R::Hint, "Click to jump to the seed parent", "Cliquer pour sauter à la mère"},
        {"Label25", R::Hint, "Click to jump to the pollen parent", "Cliquer pour sauter au grand-père"},
        {"Label31", R::Hint, "Click to jump to the pollen parent", "Cliquer pour sauter au grand-père"},
        {"Label28", R::Hint, "Click to jump to the seed parent", "Cliquer pour sauter à la grand-mère"},
        {"Label34", R::Hint, "Click to jump to the seed parent", "Cliquer pour sauter à la grand-mère"},
        {"Label43", R::Hint, "Left or right click = See details for this breed",
         "Click droit ou gauche = Voir détails pour cette personne"},
        {"Image3", R::Hint, "Click one of the lines above to jump to a offspring",
         "Cliquer une des lignes ci-dessus pour sauter à l'enfant"},
        {"BitBtn34", R::Hint, "Abort export operation", "Abandonner l'export"},
        {"Label3", R::Caption, "Number of families", "Nombre de familles"},
        {"Label4", R::Caption, "Number of breeds", "Nombre de personnes"},
        {"Label5", R::Caption, "Number of events", "Nombre d'événements"},
        {"Label6", R::Caption, "Number of sources", "Nombre de sources"},
        {"Label7", R::Caption, "Number of repositories", "Nombre de conservatoires"},
        {"BitBtn37", R::Hint, "Print selected breed", "Imprimer la personne selectionnée"},
        {"BitBtn39", R::Hint, "Genealogy tree type 2", "Arbre généalogique type 2"},
    });
    // What a screen reader calls the grid.
    t.push_back({"DBGrid4", TextRole::Name, "Breed list", "Liste des personnes"});
    t.push_back({"DBGrid14", TextRole::Name, "Offspring", "Enfants"});
    t.push_back({"DBMemo1", TextRole::Name, "Note", "Note"});
    // The same caption and box pairs the constructor creates as counters.
    addBuddies(t, {{"Label3", "Edit10"}, {"Label4", "Edit9"}, {"Label5", "Edit11"},
                   {"Label6", "Edit12"}, {"Label7", "Edit13"}});
    return t;
  }();
  return table;
}


// The border rule is scoped to the panel's object name so the labels inside it do not inherit the
// border. WA_StyledBackground makes a plain QWidget paint its style sheet.
QWidget* makePanel(QWidget* parent, const char* name, int x, int y, int w, int h) {
  auto* p = new QWidget(parent);
  p->setObjectName(name);
  p->setGeometry(x, y, w, h);
  setBackground(p, Qt::white);
  p->setStyleSheet(QStringLiteral("#%1 { border: 1px solid #808080; }").arg(QLatin1String(name)));
  p->setAttribute(Qt::WA_StyledBackground, true);
  return p;
}

QLabel* panelLine(QWidget* panel, const char* name, int line, bool bold, bool clickable) {
  QLabel* l = clickable ? new ClickLabel(name, panel) : new QLabel(panel);
  l->setObjectName(name);
  l->setGeometry(6, 3 + line * 15, panel->width() - 12, 15);
  l->setText(kBlank);
  QFont f = l->font();
  f.setBold(bold);
  l->setFont(f);
  l->setTextFormat(Qt::PlainText);
  return l;
}

// An 18×18 yellow disc holding a dark upward arrow, drawn to fit Image3's 18×18 geometry.
QPixmap offspringMarker() {
  QPixmap pm(18, 18);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(255, 255, 0));
  p.setPen(QPen(QColor(31, 45, 36), 1.2));
  p.drawEllipse(QRectF(1, 1, 16, 16));
  p.setBrush(QColor(31, 45, 36));
  p.drawPolygon(QPolygonF({QPointF(9, 4), QPointF(14, 10), QPointF(11, 10), QPointF(11, 14),
                           QPointF(7, 14), QPointF(7, 10), QPointF(4, 10)}));
  return pm;
}

}  // namespace

// ------------------------------------------------------------- ClickLabel

ClickLabel::ClickLabel(const char* name, QWidget* parent) : QLabel(parent) { setObjectName(name); }

void ClickLabel::mousePressEvent(QMouseEvent* e) {
  QLabel::mousePressEvent(e);
  // Emitted after QLabel's own handling, for any button.
  emit pressed(e->button());
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* e) {
  QLabel::mouseReleaseEvent(e);
  // Emitted even when the pointer has left the label, so Label43MouseUp hides Form4 wherever the
  // button is let go.
  emit released(e->button());
  // A press that is dragged off the label and released elsewhere gives no click.
  if (rect().contains(e->position().toPoint())) emit clicked();
}

// ---------------------------------------------------------- PedigreeFrame

PedigreeFrame::PedigreeFrame(QWidget* parent) : QWidget(parent) {}

void PedigreeFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window));
  p.setPen(QColor(160, 160, 160));
  // The rectangle is shrunk by one pixel on the right and bottom so those edges fall inside the
  // widget.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  // Thin bevels: a dark line with a light one beside it.
  auto bevel = [&p](int x1, int y1, int x2, int y2) {
    p.setPen(QColor(128, 128, 128));
    p.drawLine(x1, y1, x2, y2);
    p.setPen(Qt::white);
    // A vertical line gets its light companion to the right; a horizontal one gets it below.
    if (x1 == x2)
      p.drawLine(x1 + 1, y1, x2 + 1, y2);
    else
      p.drawLine(x1, y1 + 1, x2, y2 + 1);
  };
  // The left spine at x 52 links the rows of Panel3 (y 40) and Panel4 (y 288) around Panel2.
  bevel(52, 40, 52, 289);
  bevel(53, 40, 81, 40);
  bevel(53, 288, 81, 288);
  // From the father's row at y 40 and the mother's row at y 288, the right branches at x 408 reach
  // the grandparent panels: Panel5 and Panel6 above, Panel7 and Panel8 below.
  bevel(353, 40, 433, 40);
  bevel(353, 288, 437, 288);
  bevel(408, 40, 408, 105);
  bevel(408, 228, 408, 289);
  bevel(408, 104, 437, 104);
  bevel(409, 228, 437, 228);
}

// ------------------------------------------------------------ PedigreePage

PedigreePage::PedigreePage(QWidget* parent) : QWidget(parent) {
  setObjectName("_pedigree");
  // RefreshPedigree, FollowSelectedBreed and every notifier handler below rely on this pointer.
  PedigreeView = this;
  // What was read of the pedigree goes when a breed or a family is written
  // or the database closes. A breed written by whatever command is shown as
  // stored once that command is over, with one refresh.
  for (auto written : {&Notifier::breedCreated, &Notifier::breedChanged, &Notifier::breedDeleted})
    connect(&notifier(), written, this, [this] {
      // The cached ancestry is dropped first so the deferred refresh reads the written breed
      // afresh.
      ancestry_.reset();
      selectionChanged();
    });
  // Families changing only invalidates the cache; no refresh is asked for here.
  connect(&notifier(), &Notifier::familiesChanged, this, [this] { ancestry_.reset(); });
  connect(&notifier(), &Notifier::databaseOpened, this, guarded([] { RefreshPedigree(); }));
  // What other windows ask of the pedigree.
  connect(&notifier(), &Notifier::selectBreedRequested, this, [](int id) {
    guarded([id] {
      // The refresh runs whether or not the breed was found; if it was not, the current breed is
      // shown again.
      SelectBreed(id);
      RefreshPedigree();
    })();
  });
  connect(&notifier(), &Notifier::followBreedRequested, this, [](int id) {
    guarded([id] {
      // Shows the breed now only if a selection change is still pending.
      if (SelectBreed(id)) FollowSelectedBreed();
    })();
  });
  connect(&notifier(), &Notifier::pedigreeRefreshRequested, this, guarded([] { RefreshPedigree(); }));
  connect(&notifier(), &Notifier::showSelectionRequested, this,
          guarded([] { FollowSelectedBreed(); }));
  connect(&notifier(), &Notifier::databaseClosing, this, [this] {
    ancestry_.reset();
    // Clearing the flag makes any follow already posted or timed return at once.
    selectionPending_ = false;
  });
  // Another copy changed breeds or families: the breed still selected, or
  // the one now in its place, is shown as stored.
  connect(&notifier(), &Notifier::breedsChangedElsewhere, this, [this] {
    ancestry_.reset();
    // Shown directly, without the deferral of selectionChanged.
    guarded([this] { showSelectedBreed(); })();
  });
  // Whatever selected another breed (the keys, typing in the list, a
  // deletion, the check for doubles), the pedigree shows it.
  connect(&notifier(), &Notifier::currentBreedChanged, this, &PedigreePage::selectionChanged);
  followRetry_ = new QTimer(this);
  followRetry_->setSingleShot(true);
  // Used while a nested event loop runs. A queued call would be delivered by that same loop and
  // repost itself at once, whereas the timer checks again every 50 ms.
  followRetry_->setInterval(50);
  connect(followRetry_, &QTimer::timeout, this, &PedigreePage::followSelection);

  DBGrid4 = new DBGrid("DBGrid4", this);
  DBGrid4->setGeometry(4, 4, 265, 629);
  std::vector<GridColumn> cols;
  for (const QString& name : breedListFields()) {
    // Every field gets a column 64 wide and hidden by default; only Given (140) and Surname (85)
    // are shown.
    GridColumn c{name, ColumnTitle(Persons, name), 64, false, {}};
    if (name == "Given") c.width = 140;
    if (name == "Surname") c.width = 85;
    c.visible = name == "Given" || name == "Surname";
    cols.push_back(c);
  }
  DBGrid4->setColumns(cols);
  DBGrid4->horizontalHeader()->setSectionsMovable(false);
  // Fixed, unmovable sections keep the widths set just above.
  DBGrid4->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  AddBreedGrid(DBGrid4);
  connect(DBGrid4, &DBGrid::mouseUp, this, [this](Qt::MouseButton b, int c, int r) {
    guarded([&] { DBGrid4MouseUp(b, c, r); })();
  });

  Panel1 = new PedigreeFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setGeometry(280, 4, 717, 429);

  Panel2 = makePanel(Panel1, "Panel2", 12, 86, 381, 150);
  Panel3 = makePanel(Panel1, "Panel3", 80, 12, 312, 50);
  Panel4 = makePanel(Panel1, "Panel4", 80, 260, 312, 50);
  Panel5 = makePanel(Panel1, "Panel5", 428, 12, 280, 50);
  Panel6 = makePanel(Panel1, "Panel6", 428, 76, 280, 50);
  Panel7 = makePanel(Panel1, "Panel7", 428, 200, 280, 50);
  Panel8 = makePanel(Panel1, "Panel8", 428, 260, 280, 50);

  // The static_cast holds because clickable is true, so panelLine made a ClickLabel.
  Label43 = static_cast<ClickLabel*>(panelLine(Panel2, "Label43", 0, true, true));
  Label44 = panelLine(Panel2, "Label44", 1, false, false);
  Label45 = panelLine(Panel2, "Label45", 2, false, false);
  Label37 = static_cast<ClickLabel*>(panelLine(Panel3, "Label37", 0, true, true));
  Label38 = panelLine(Panel3, "Label38", 1, false, false);
  Label39 = panelLine(Panel3, "Label39", 2, false, false);
  Label40 = static_cast<ClickLabel*>(panelLine(Panel4, "Label40", 0, true, true));
  Label41 = panelLine(Panel4, "Label41", 1, false, false);
  Label42 = panelLine(Panel4, "Label42", 2, false, false);
  Label25 = static_cast<ClickLabel*>(panelLine(Panel5, "Label25", 0, true, true));
  Label26 = panelLine(Panel5, "Label26", 1, false, false);
  Label27 = panelLine(Panel5, "Label27", 2, false, false);
  Label28 = static_cast<ClickLabel*>(panelLine(Panel6, "Label28", 0, true, true));
  Label29 = panelLine(Panel6, "Label29", 1, false, false);
  Label30 = panelLine(Panel6, "Label30", 2, false, false);
  Label31 = static_cast<ClickLabel*>(panelLine(Panel7, "Label31", 0, true, true));
  Label32 = panelLine(Panel7, "Label32", 1, false, false);
  Label33 = panelLine(Panel7, "Label33", 2, false, false);
  Label34 = static_cast<ClickLabel*>(panelLine(Panel8, "Label34", 0, true, true));
  Label35 = panelLine(Panel8, "Label35", 1, false, false);
  Label36 = panelLine(Panel8, "Label36", 2, false, false);

  DBMemo1 = new DBMemo("DBMemo1", Panel2);
  DBMemo1->setGeometry(6, 52, 222, 92);
  // Notes are edited in the breed window; here the note is only shown.
  DBMemo1->setReadOnly(true);
  Image1 = new QLabel(Panel2);
  Image1->setObjectName("Image1");
  Image1->setGeometry(234, 52, 141, 92);
  Image1->setAlignment(Qt::AlignCenter);

  BitBtn39 = makeButton(Panel1, "BitBtn39", QString(), 632, 152, 29, 25, "btn_tree");
  // How related the breed's parents are, and a warning when the breed is
  // among its own ancestors.
  LabelLoop = makeLabel(Panel1, "LabelLoop", QString(), 12, 384, 690, 17);
  setRedBold(LabelLoop);
  LabelLoop->setTextFormat(Qt::PlainText);
  LabelInbreeding = makeLabel(Panel1, "LabelInbreeding", QString(), 12, 404, 690, 17);
  setTextColor(LabelInbreeding, QColor(0, 0, 128));
  DBGrid14 = new DBGrid("DBGrid14", this);
  DBGrid14->setGeometry(280, 440, 717, 193);
  {
    // The offspring list's own columns and widths; titles from the layout.
    const std::tuple<const char*, int, bool> offspring[] = {
        {"Given", 136, true},      {"Sex", 37, true},      {"Birth_date", 86, true},
        {"Birth_place", 152, true}, {"Note", 64, false},   {"Person_id", 64, false},
        {"Death_date", 87, true},  {"Death_place", 179, true}};
    std::vector<GridColumn> columns;
    // Note and Person_id are loaded but hidden; the six others are shown with the widths listed.
    for (const auto& [field, width, visible] : offspring)
      columns.push_back({QLatin1String(field), ColumnTitle(Persons, QLatin1String(field)), width,
                         visible, {}});
    DBGrid14->setColumns(columns);
  }
  DBGrid14->horizontalHeader()->setStyleSheet("QHeaderView::section { background: yellow; }");
  DBGrid14->verticalHeader()->setStyleSheet("QHeaderView::section { background: yellow; }");
  connect(DBGrid14, &DBGrid::mouseUp, this, [this](Qt::MouseButton b, int c, int r) {
    guarded([&] { DBGrid14MouseUp(b, c, r); })();
  });
  Image3 = new QLabel(this);
  Image3->setObjectName("Image3");
  Image3->setGeometry(284, 637, 18, 18);
  Image3->setPixmap(offspringMarker());
  // Stays hidden until Refresh finds offspring.
  Image3->hide();

  BitBtn37 = makeButton(this, "BitBtn37", QString(), 960, 156, 29, 25, "btn_print");
  Label15 = makeLabel(this, "Label15", QString(), 340, 640, 381, 17);
  {
    QFont f = Label15->font();
    f.setBold(true);
    f.setPixelSize(13);
    Label15->setFont(f);
  }
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setGeometry(728, 636, 241, 21);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->hide();
  BitBtn34 = makeButton(this, "BitBtn34", QString(), 976, 636, 21, 21, "btn_abort");
  BitBtn34->hide();
  // Counters of the long commands, over the breed list while they run.
  const std::tuple<QLabel**, const char*, QLineEdit**, const char*> counters[] = {
      {&Label3, "Label3", &Edit10, "Edit10"}, {&Label4, "Label4", &Edit9, "Edit9"},
      {&Label5, "Label5", &Edit11, "Edit11"}, {&Label6, "Label6", &Edit12, "Edit12"},
      {&Label7, "Label7", &Edit13, "Edit13"}};
  // Row r puts the box at y 24 + 34r and its caption 3 pixels lower, centring a 17-high label on a
  // 23-high box: row 0 gives 27 and 24, row 4 gives 163 and 160.
  int row = 0;
  for (const auto& [label, labelName, box, boxName] : counters) {
    *label = makeLabel(this, labelName, QString(), 12, 24 + 34 * row + 3, 172, 17);
    setBackground(*label, Qt::white);
    (*label)->setAutoFillBackground(true);
    *box = new QLineEdit(this);
    (*box)->setObjectName(boxName);
    (*box)->setGeometry(188, 24 + 34 * row, 72, 23);
    (*box)->setReadOnly(true);
    (*box)->setAlignment(Qt::AlignRight);
    (*label)->hide();
    (*box)->hide();
    ++row;
  }
  // Starts Label7 and Edit13 in their place below the breed list.
  placeCounters(false);

  const std::pair<ClickLabel*, int*> jumps[] = {
      {Label37, &PedigreeFatherId},      {Label40, &PedigreeMotherId},
      {Label25, &PaternalGrandfatherId}, {Label28, &PaternalGrandmotherId},
      {Label31, &MaternalGrandfatherId}, {Label34, &MaternalGrandmotherId}};
  for (const auto& [label, id] : jumps) {
    // The pointer to the id field is captured, not the value, so a click uses the id stored by the
    // latest Refresh.
    int* target = id;
    connect(label, &ClickLabel::clicked, this, [this, target] { guarded([&] { JumpTo(*target); })(); });
  }
  connect(Label43, &ClickLabel::pressed, this, [this] { guarded([&] { Label43MouseDown(); })(); });
  // Not wrapped like the press, so Form4 is hidden even if opening it failed.
  connect(Label43, &ClickLabel::released, this, [this] { Label43MouseUp(); });
  // Called last because the texts are applied to the widgets created above, and it reads
  // LabelInbreeding.
  applyLanguage();
}

void PedigreePage::bindData() {
  DBGrid4->setDataSource(DM->DataSource4);
  DBMemo1->bind(DM->DataSource4, "Note");
  // A change that came while the breed was being edited is shown when the
  // edit ends.
  connect(DM->Query4, &DataSet::stateChanged, this, [this] {
    // followSelection returns without reposting when Query4 is not browsing; this hook resumes the
    // pending change once the edit ends.
    if (selectionPending_ && DM->Query4->state() == DataSetState::Browse) scheduleFollow();
  });
}

void PedigreePage::selectionChanged() {
  // The flag stays set until showSelectedBreed or Refresh shows a breed, or the database closes.
  selectionPending_ = true;
  scheduleFollow();
}

void PedigreePage::scheduleFollow() {
  // Coalesces: ten moves made before the event loop runs again post one call, so they give one
  // refresh.
  if (followPosted_) return;
  followPosted_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before followSelection runs so that it can post again when it has to wait.
        followPosted_ = false;
        followSelection();
      },
      Qt::QueuedConnection);
}

void PedigreePage::followSelection() {
  if (!selectionPending_) return;
  if (pumpingMessages()) {
    // A command is under way (its own refresh may come): after it.
    scheduleFollow();
    return;
  }
  // A level above 1 means a nested event loop, such as a message box's, is running.
  if (QThread::currentThread()->loopLevel() > 1) {
    // A message box of a command waits for the user: after the command.
    followRetry_->start();
    return;
  }
  // Returns with the change still pending; the stateChanged hook in bindData resumes it.
  if (!DM || DM->Query4->state() != DataSetState::Browse) return;
  guarded([this] { showSelectedBreed(); })();
}

void PedigreePage::showSelectedBreed() {
  // Cleared first, so even an exception inside Refresh leaves no pending change behind.
  selectionPending_ = false;
  if (DatabaseIsOpen && DM->Query4->active() && !DM->Query4->isEmpty()) {
    Refresh();
  } else {
    clearPedigree();
    // clearPedigree does not hide the offspring marker, so it is hidden here.
    Image3->hide();
  }
}

void PedigreePage::applyLanguage() {
  applyTexts(this, pedigreeTexts());
  // The line of the breed shown, in the new language.
  if (!LabelInbreeding->text().isEmpty()) showInbreeding(CurrentPersonId);
}

QColor SexColour(const QString& sex) {
  if (sex == "S") return rgb(166, 202, 240);
  if (sex == "P") return rgb(240, 156, 156);
  if (sex == "H") return rgb(160, 240, 160);
  // Any other letter, including an empty one, gets this fallback colour.
  return rgb(255, 203, 77);
}

QStringList BreedLines(const QString& given, const QString& surname, const QString& year,
                       const QString& country, const QString& habit, const QString& colour) {
  // With all six parts empty, every line is just kBlank.
  return {given + kBlank + surname, year + kBlank + country, habit + kBlank + colour};
}

namespace {

QStringList linesOf(const BreedSummary& b) {
  return BreedLines(b.given, b.surname, b.year, b.country, b.habit, b.colour);
}

void showLines(QLabel* l1, QLabel* l2, QLabel* l3, const BreedSummary& b) {
  const QStringList lines = linesOf(b);
  l1->setText(lines[0]);
  l2->setText(lines[1]);
  l3->setText(lines[2]);
}

}  // namespace

void PedigreePage::showPicture(const QString& file) {
  QImage img;
  const PictureRead read = readPicture(file, &img);
  // With nothing to show, the widget, the kept pixmap and the file tooltip are all cleared.
  if (read == PictureRead::NotShown) {
    Image1->clear();
    picture_ = QPixmap();
    Image1->setToolTip(QString());
    return;
  }
  if (read == PictureRead::Unreadable) {
    beep();  // the picture keeps what it showed
    return;
  }
  // The full-size pixmap is kept; only the shown copy is scaled. A 400×300 image fits the 141×92
  // label as 122×92.
  picture_ = QPixmap::fromImage(img);
  Image1->setPixmap(
      picture_.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  Image1->setToolTip(file);
}

void PedigreePage::Refresh() {
  // The lookups let no events through: nothing can select another breed
  // before this one is shown.
  selectionPending_ = false;
  // Fills the selected breed's lines from the current row of DM->Query4.
  const BreedSummary breed = BreedOfRow(*DM->Query4);
  showLines(Label43, Label44, Label45, breed);
  // Other windows use these current breed values; they are updated before the ancestor lookup.
  CurrentPersonId = breed.id;
  CurrentSex = breed.sex;
  setBackground(Panel2, SexColour(CurrentSex));
  CurrentFamilyId = breed.familyId;
  showPicture(breed.pictureFile);

  // The parent and grandparent ids are stored before their lines are drawn; the jump lines read
  // them when clicked.
  const Pedigree p = PedigreeOf(*DM, breed);
  PedigreeFatherId = p.fatherId;
  PedigreeMotherId = p.motherId;
  FatherFamilyId = p.fatherFamilyId;
  MotherFamilyId = p.motherFamilyId;
  PaternalGrandfatherId = p.paternalGrandfatherId;
  PaternalGrandmotherId = p.paternalGrandmotherId;
  MaternalGrandfatherId = p.maternalGrandfatherId;
  MaternalGrandmotherId = p.maternalGrandmotherId;
  showLines(Label37, Label38, Label39, p.father);
  showLines(Label25, Label26, Label27, p.paternalGrandfather);
  showLines(Label28, Label29, Label30, p.paternalGrandmother);
  showLines(Label40, Label41, Label42, p.mother);
  showLines(Label31, Label32, Label33, p.maternalGrandfather);
  showLines(Label34, Label35, Label36, p.maternalGrandmother);

  showInbreeding(breed.id);
  OffspringCount = p.offspringCount;
  // The offspring grid is rebound only when the lookup listed offspring.
  if (p.offspringListed) DBGrid14->setDataSource(DM->DataSource8);

  for (QLabel* l : {static_cast<QLabel*>(Label37), static_cast<QLabel*>(Label40),
                    static_cast<QLabel*>(Label25), static_cast<QLabel*>(Label28),
                    static_cast<QLabel*>(Label31), static_cast<QLabel*>(Label34)})
    l->setCursor(l->text() == kBlank ? Qt::ArrowCursor : Qt::PointingHandCursor);
  Label43->setCursor(Label43->text() == kBlank ? Qt::ArrowCursor : Qt::WhatsThisCursor);
  Image3->setVisible(OffspringCount > 0);
  // Emitted only after every panel, the inbreeding line and the marker are updated.
  emit notifier().pedigreeRefreshed();
}

void PedigreePage::placeCounters(bool allFive) {
  // Alone, the phase caption and its counter sit under the breed list,
  // beside the status line; with the four others, they close their column.
  if (allFive) {
    // Row 4 of the counter column, the same place the constructor gave it.
    Label7->setGeometry(12, 24 + 34 * 4 + 3, 172, 17);
    Edit13->setGeometry(188, 24 + 34 * 4, 72, 23);
  } else {
    // Alone, the caption and box sit on the bottom row below the breed list.
    Label7->setGeometry(4, 640, 170, 17);
    Edit13->setGeometry(178, 637, 91, 21);
  }
}

void PedigreePage::hideCounters() {
  for (QWidget* w : std::initializer_list<QWidget*>{Label3, Label4, Label5, Label6, Label7, Edit9,
                                                    Edit10, Edit11, Edit12, Edit13})
    w->hide();
  // Moves Label7 and Edit13 back under the breed list for the next run.
  placeCounters(false);
}

QString InbreedingText(double f, int generations, int nearest) {
  // Four decimals: f = 0.125 gives "0.1250", and the French copy gives "0,1250".
  const QString number = QString::number(f, 'f', 4);
  QString nombre = number;
  nombre.replace('.', ',');
  // With no known parents, no generation count is shown.
  if (generations == 0)
    return L("Inbreeding F = " + number + "   (no known parents)",
             "Consanguinité F = " + nombre + "   (parents inconnus)");
  const QString g = QString::number(generations);
  if (nearest > 0) {
    const QString n = QString::number(nearest);
    return L("Inbreeding F = " + number + "   (over " + g + " generations, counted over the nearest " +
                 n + ")",
             "Consanguinité F = " + nombre + "   (sur " + g + " générations, comptée sur les " + n +
                 " plus proches)");
  }
  // The singular is used only for exactly one generation: 5 gives "(over 5 generations)".
  return L("Inbreeding F = " + number + "   (over " + g +
               (generations == 1 ? " generation)" : " generations)"),
           "Consanguinité F = " + nombre + "   (sur " + g +
               (generations == 1 ? " génération)" : " générations)"));
}

void PedigreePage::showInbreeding(int id) {
  // Both lines are cleared first, so an id of 0 or below, or a failed read, leaves them empty.
  LabelInbreeding->clear();
  LabelLoop->clear();
  if (id <= 0) return;
  try {
    // Created on first use from Query4's database name and kept until a reset.
    if (!ancestry_) ancestry_ = std::make_unique<Ancestry>(DM->Query4->databaseName());
    Ancestry& a = *ancestry_;
    const std::vector<int> loop = a.loopThrough(id);
    if (!loop.empty())
      LabelLoop->setText(L("This breed is among its own ancestors: " + PathText(a, loop),
                           "Cette personne est parmi ses propres ascendants : " + PathText(a, loop)));
    const Ancestry::Inbreeding f = a.inbreedingOf(id);
    LabelInbreeding->setText(InbreedingText(f.f, f.generations, f.nearest));
  } catch (const std::exception&) {
    // The pedigree shows without it.
  }
}

void PedigreePage::clearPedigree() {
  LabelInbreeding->clear();
  LabelLoop->clear();
  // Only the panel lines and the picture are emptied; the stored ancestor ids, the note and the
  // offspring grid keep what they had.
  for (QLabel* l : {static_cast<QLabel*>(Label25), Label26, Label27, static_cast<QLabel*>(Label28),
                    Label29, Label30, static_cast<QLabel*>(Label31), Label32, Label33,
                    static_cast<QLabel*>(Label34), Label35, Label36, static_cast<QLabel*>(Label37),
                    Label38, Label39, static_cast<QLabel*>(Label40), Label41, Label42,
                    static_cast<QLabel*>(Label43), Label44, Label45})
    l->clear();
  Image1->clear();
  Image1->setToolTip(QString());
  picture_ = QPixmap();
}

void RefreshPedigree() {
  // Unlike showSelectedBreed, this leaves the view as it was when there is no breed to show.
  if (PedigreeView && DatabaseIsOpen && DM->Query4->active() && !DM->Query4->isEmpty())
    PedigreeView->Refresh();
}

void PedigreePage::TabShow() {
  // The breed query, not the table, knows of breeds added since the open.
  RefreshPedigree();
}

void FollowSelectedBreed() {
  // Does nothing when the last refresh already showed the selected breed.
  if (PedigreeView && PedigreeView->selectionPending()) PedigreeView->showSelectedBreed();
}

void PedigreePage::DBGrid4MouseUp(Qt::MouseButton b, int col, int row) {
  BreedGridMouseUp(DBGrid4, b, col, row);
}

// Defined here because std::unique_ptr needs Ancestry as a complete type at destruction, and the
// header only declares it.
PedigreePage::~PedigreePage() = default;

bool SelectBreed(int id) {
  if (DM->Query4->locate("Person_id", id, LocateOptions)) return true;
  // An id of 0 or below, as for a missing ancestor, fails without a message.
  if (id > 0)
    messageBox(MsgKind::Warning, BreedNotFoundText(id), mbOK);
  return false;
}

void PedigreePage::JumpTo(int id) {
  // Ids below 1 mark an absent ancestor; the click does nothing.
  if (id < 1) return;
  SelectBreed(id);
  RefreshPedigree();
}

void PedigreePage::DBGrid14MouseUp(Qt::MouseButton, int col, int row) {
  if (!DatabaseIsOpen || DM->Query4->isEmpty()) return;
  // Only a release on column 1 of a row above 0 counts, and only while Query5 is active.
  if (row <= 0 || col != 1 || !DM->Query5->active()) return;
  Field* given = DM->Query5->findField("Given");
  // A row without a given name is ignored.
  if (!given || given->asString().isEmpty()) return;
  const int id = DM->Query5->fieldByName("Person_id").asInteger();
  // The child is looked up in the breed list by its Person_id; on success the pedigree refreshes
  // to it.
  if (DM->Query4->locate("Person_id", id, LocateOptions)) {
    RefreshPedigree();
    return;
  }
  messageBox(MsgKind::Warning,
             L(QStringLiteral("Cannot locate child : \nPerson id  N°  %1 not found anymore in the database").arg(id),
               QStringLiteral("Impossible de trouver l'enfant : \nPerson id  N°  %1 non présent dans la base de données").arg(id)),
             mbOK);
}

void PedigreePage::Label43MouseDown() {
  if (!DatabaseIsOpen || DM->Query4->isEmpty()) return;
  // Form4 opens at the top left, titled with the breed's first line. It stays visible only while
  // the button is held, since Label43MouseUp hides it.
  if (Form4 && !Label43->text().isEmpty()) {
    Form4->move(1, 1);
    Form4->show();
    Form4->setWindowTitle("  " + Label43->text());
  }
  // Loads the links of the breed shown, and only then binds Form4's grid to DataSource9.
  OpenLinksOfBreed(*DM, CurrentPersonId);
  if (Form4) Form4->DBGrid1->setDataSource(DM->DataSource9);
}

void PedigreePage::Label43MouseUp() {
  if (Form4) Form4->hide();
}

}  // namespace vdl
