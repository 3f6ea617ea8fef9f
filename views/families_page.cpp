/*
 * The Families tab lists FAMILIES in DBGrid2 through DataSource2. For the current row it shows
 * both parents' texts, the note, the offspring grid on DataSource8 and a count of families.
 * FamilyDetails does this after a mouse or key release on the grid, when the tab is shown, and
 * when families change elsewhere while the tab is visible; it returns early while there is no open
 * database or no family or breed rows. The cleaning button hides both grids, detaches them during
 * the pass and lets a BlockingWork subclass keep two counter boxes current, then restores the tab.
 */
#include "views/families_page.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

#include "dbcontrols/dbcontrols.h"
#include "dbcontrols/dbnavigator.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "platform/system.h"
#include "store/dm.h"
#include "store/families.h"
#include "store/notifier.h"
#include "store/session.h"
#include "views/fs6.h"
#include "views/input_blocker.h"
#include "views/pedigree_page.h"
#include "views/vocabulary.h"

namespace vdl {

namespace {

const QColor kYellow(255, 255, 0);

// The families can be shown: a database is open and FAMILIES holds rows.
bool familiesReady() {
  // The checks run left to right, so DM is never read while it is null; an open but empty table
  // also counts as not ready.
  return DatabaseIsOpen && DM && DM->Table2->active() && !DM->Table2->isEmpty();
}

// The breed query, not the breeds table, knows of breeds added since the open.
bool breedsPresent() { return DM && DM->Query4->active() && !DM->Query4->isEmpty(); }

// The fixed texts of the tab.
const TextTable& familiesTexts() {
  // The lambda builds the table once, on the first call, and every later call returns that same
  // table.
  static const TextTable table = [] {
    using R = TextRole;
    TextTable t;
    addColumnTitles(t, "DBGrid2", Families);
    addColumnTitles(t, "DBGrid15", Persons,
                    {"Person_id", "Surname", "Given", "Sex", "Birth_date", "Birth_place",
                     "Death_date", "Death_place"});
    // Caption and Hint rows carry the English text, then the French; Buddy rows tie a caption to
    // its box by name.
    t.insert(t.end(), {
        {"Label96", R::Caption, "Family id", "ID famille"},
        {"Label97", R::Caption, "Pollen parent", "Homme"},
        {"Label98", R::Caption, "Seed parent", "Femme"},
        {"Label91", R::Caption, "Note", "Note"},
        {"Label104", R::Caption, "Offspring", "Enfants"},
        {"Label115", R::Caption, "Families read", "Familles lues"},
        {"Label125", R::Caption, "Families erased", "Familles supprimées"},
        {"BitBtn35", R::Hint, "Clean unused family numbers", "Nettoyer les numéros de familles inutilisés"},
        {"BitBtn36", R::Hint, "Show or print family details", "Visualiser ou imprimer les détails familles"},
        {"Label91", R::Buddy, "", "", "DBMemo3"},
        {"Label115", R::Buddy, "", "", "Edit2"},
        {"Label125", R::Buddy, "", "", "Edit6"},
        // The note's navigator: its two buttons are pictures, named by these.
        {"nbPost", R::Hint, "Post edit", "Valider la modification"},
        {"nbCancel", R::Hint, "Cancel edit", "Annuler la modification"},
    });
    // What a screen reader calls the grid.
    t.push_back({"DBGrid2", TextRole::Name, "Families", "Familles"});
    t.push_back({"DBGrid15", TextRole::Name, "Offspring of the family", "Enfants de la famille"});
    return t;
  }();
  return table;
}

// The cleaning as the tab shows it: families read and erased, moving as
// the pass goes.
class CleaningCounters : public BlockingWork {
 public:
  // Keeps the two counter boxes it is given; the boxes belong to the page.
  CleaningCounters(QLineEdit* read, QLineEdit* erased) : read_(read), erased_(erased) {}

 protected:
  void paint() override {
    // A counter below 0 leaves its box as it is, so the 0 written before the pass stays until a
    // real value arrives.
    for (auto [edit, name] : {std::pair{read_, cleaning_counter::examined},
                              std::pair{erased_, cleaning_counter::removed}})
      if (const qint64 n = counter(name); n >= 0) edit->setText(QString::number(n));
  }

 private:
  QLineEdit* read_;
  QLineEdit* erased_;
};

// A read-only counter box of 100 by 21, hidden until showCounters turns it on.
QLineEdit* counter(QWidget* parent, const char* name, int x, int y) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setGeometry(x, y, 100, 21);
  e->setReadOnly(true);
  e->hide();
  return e;
}

}  // namespace

FamiliesPage::FamiliesPage(QWidget* parent) : QWidget(parent) {
  setObjectName("_families");

  DBGrid2 = new DBGrid("DBGrid2", this);
  DBGrid2->setGeometry(4, 4, 265, 629);
  DBGrid2->setColumns({{"Family_id", "Family id", 64, true, {}},
                       {"Husband_id", "Pollen id", 75, true, {}},
                       {"Wife_id", "Seed id", 76, true, {}},
                       {"Note", "Note", 64, false, {}}});
  DBGrid2->setGridReadOnly(true);
  DBGrid2->horizontalHeader()->setSectionsMovable(false);
  DBGrid2->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // A mouse release on the families grid redoes the details.
  connect(DBGrid2, &DBGrid::mouseUp, this, [this] { guarded([this] { DBGrid2MouseUp(); })(); });
  // Key releases reach the page through eventFilter, which redoes the details as well.
  DBGrid2->installEventFilter(this);

  Label96 = makeLabel(this, "Label96", "Family id", 290, 12, 100, 17);
  DBText5 = new DBText("DBText5", this);
  DBText5->setGeometry(400, 12, 120, 17);
  Label97 = makeLabel(this, "Label97", "Pollen parent", 290, 40, 100, 17);
  Label101 = makeLabel(this, "Label101", QString(), 400, 40, 590, 17);
  Label98 = makeLabel(this, "Label98", "Seed parent", 290, 66, 100, 17);
  Label102 = makeLabel(this, "Label102", QString(), 400, 66, 590, 17);
  // A screen reader hears each value by its caption.
  nameValueByCaption(DBText5, Label96);
  nameValueByCaption(Label101, Label97);
  nameValueByCaption(Label102, Label98);
  // Values are shown in bold and as plain text, so a parent text holding markup is displayed as it
  // is stored.
  for (QLabel* l : {static_cast<QLabel*>(DBText5), Label101, Label102}) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setTextFormat(Qt::PlainText);
  }
  Label91 = makeLabel(this, "Label91", "Note", 290, 96, 100, 17);
  DBMemo3 = new DBMemo("DBMemo3", this);
  DBMemo3->setGeometry(400, 96, 530, 110);
  DBNavigator2 = new DBNavigator("DBNavigator2", this);
  DBNavigator2->move(940, 96);

  Label104 = makeLabel(this, "Label104", "Offspring", 290, 220, 200, 17);
  DBGrid15 = new DBGrid("DBGrid15", this);
  DBGrid15->setGeometry(280, 240, 717, 340);
  {
    // Field, width and visibility of each offspring column. Person_id and Surname are present but
    // hidden, and the titles come from ColumnTitle with Persons.
    const std::tuple<const char*, int, bool> offspring[] = {
        {"Person_id", 64, false},   {"Surname", 64, false},    {"Given", 123, true},
        {"Sex", 37, true},          {"Birth_date", 101, true}, {"Birth_place", 140, true},
        {"Death_date", 108, true},  {"Death_place", 162, true}};
    std::vector<GridColumn> columns;
    for (const auto& [field, width, visible] : offspring)
      columns.push_back({QLatin1String(field), ColumnTitle(Persons, QLatin1String(field)), width,
                         visible, {}});
    DBGrid15->setColumns(columns);
  }
  DBGrid15->setGridReadOnly(true);
  DBGrid15->horizontalHeader()->setStyleSheet("QHeaderView::section { background: yellow; }");
  DBGrid15->verticalHeader()->setStyleSheet("QHeaderView::section { background: yellow; }");

  Label126 = makeLabel(this, "Label126", QString(), 290, 600, 400, 17);
  BitBtn35 = makeButton(this, "BitBtn35", QString(), 890, 594, 50, 36, "btn_clean");
  BitBtn36 = makeButton(this, "BitBtn36", QString(), 947, 594, 50, 36, "btn_print");
  connect(BitBtn35, &QPushButton::clicked, this, guarded([this] { BitBtn35Click(); }));
  connect(BitBtn36, &QPushButton::clicked, this, guarded([this] { BitBtn36Click(); }));

  // The counters take the place of the list while a cleaning runs.
  Label115 = makeLabel(this, "Label115", "Families read", 40, 250, 180, 17);
  // The counters sit at x 40, in the area of the families grid, which showCounters hides while
  // they are shown.
  Edit2 = counter(this, "Edit2", 40, 270);
  Label125 = makeLabel(this, "Label125", "Families erased", 40, 310, 180, 17);
  Edit6 = counter(this, "Edit6", 40, 330);
  Label115->hide();
  Label125->hide();

  connect(&notifier(), &Notifier::databaseClosing, this, [this] {
    // A note being typed is written before the database closes under it.
    guarded([] {
      // The note of the current family is written before the database closes; with no data module
      // nothing is written.
      if (DM) ModifyCurrentFamily(*DM);
    })();
    // What the page shows belongs to the database going away.
    for (QLabel* l : {Label101, Label102, Label126}) l->clear();
  });
  // A hidden tab redoes its details when it is shown.
  connect(&notifier(), &Notifier::familiesChangedElsewhere, this, [this] {
    // A hidden tab skips the work, and _familiesShow redoes the details when the tab is shown
    // again.
    if (isVisible()) guarded([this] { FamilyDetails(); })();
  });
  applyLanguage();
}

void FamiliesPage::bindData() {
  // DM must exist: families come through DataSource2 and offspring through DataSource8.
  DBGrid2->setDataSource(DM->DataSource2);
  DBText5->bind(DM->DataSource2, "Family_id");
  DBMemo3->bind(DM->DataSource2, "Note");
  DBNavigator2->setDataSource(DM->DataSource2);
  DBGrid15->setDataSource(DM->DataSource8);
}

void FamiliesPage::applyLanguage() { applyTexts(this, familiesTexts()); }

void FamiliesPage::_familiesShow() {
  if (!familiesReady()) return;
  Query* q4 = DM->Query4;
  // An empty breed query gives id 0. Query4 is located again on its own current Person_id before
  // its Famc is read.
  const int id = q4->isEmpty() ? 0 : q4->fieldByName("Person_id").asInteger();
  q4->locate(QStringLiteral("Person_id"), id, LocateOptions);
  const int famc = q4->isEmpty() ? 0 : q4->fieldByName("Famc").asInteger();
  // A breed whose family is gone leaves the list where it was.
  DM->Table2->locate("Family_id", famc, false);
  // The details follow whichever family row is current after the locate.
  FamilyDetails();
}

void FamiliesPage::FamilyDetails() {
  // Without families and breeds nothing is redone, and the labels keep their last text.
  if (!familiesReady() || !breedsPresent()) return;
  Table* t = DM->Table2;
  const int pollen = t->fieldByName("Husband_id").asInteger();
  const int seed = t->fieldByName("Wife_id").asInteger();
  const int family = t->fieldByName("Family_id").asInteger();
  // The parent ids are read from the current row of the families table.
  Label101->setText(FamilyParentText(*DM, pollen));
  Label102->setText(FamilyParentText(*DM, seed));
  // Opens the marriages of this pair and the offspring of this family, which the offspring grid
  // shows through DataSource8.
  OpenMarriagesOfPair(*DM, pollen, seed);
  OpenFamilyOffspring(*DM, family);
  // Query5 is shared: the pedigree's offspring list shows this family too
  // until the pedigree is refreshed.
  if (PedigreeView) PedigreeView->DBGrid14->setDataSource(DM->DataSource8);
  // Counts every row of the table: with 12 families the line reads "12 families found.".
  Label126->setText(QString::number(t->recordCount()) +
                    L(" families found.", " familles trouvées."));
}

void FamiliesPage::DBGrid2MouseUp() { FamilyDetails(); }

void FamiliesPage::DBGrid2KeyUp() { FamilyDetails(); }

bool FamiliesPage::eventFilter(QObject* obj, QEvent* e) {
  if (obj == DBGrid2 && e->type() == QEvent::KeyRelease)
    guarded([this] { DBGrid2KeyUp(); })();
  // The event is always passed on, so the grid still handles its own keys.
  return QWidget::eventFilter(obj, e);
}

void FamiliesPage::showCounters(bool on) {
  // The grids and the note hide while the counters and their captions show, and the reverse when
  // the counters go off.
  for (QWidget* w : {static_cast<QWidget*>(DBGrid2), static_cast<QWidget*>(DBGrid15),
                     static_cast<QWidget*>(DBMemo3)})
    w->setVisible(!on);
  for (QWidget* w : {static_cast<QWidget*>(Label115), static_cast<QWidget*>(Edit2),
                     static_cast<QWidget*>(Label125), static_cast<QWidget*>(Edit6)})
    w->setVisible(on);
}

void FamiliesPage::BitBtn35Click() {
  if (!familiesReady() || !breedsPresent()) return;
  // The counters read 0 and come into view before anything is detached.
  Edit2->setText("0");
  Edit6->setText("0");
  showCounters(true);
  // Hidden grids need not follow every row the pass visits.
  DBGrid2->setDataSource(nullptr);
  // The pedigree's offspring grid is detached as well, because FamilyDetails gives it DataSource8
  // too.
  DBGrid15->setDataSource(nullptr);
  if (PedigreeView) PedigreeView->DBGrid14->setDataSource(nullptr);

  FamilyCleaning done;
  {
    // Runs when the block ends, whether by return or by exception: the counters hide and both
    // grids take back their sources. DBGrid14 is not rebound here; FamilyDetails does that after a
    // completed pass.
    const auto restore = qScopeGuard([this] {
      showCounters(false);
      DBGrid2->setDataSource(DM->DataSource2);
      DBGrid15->setDataSource(DM->DataSource8);
    });
    CleaningCounters work(Edit2, Edit6);
    // The counters show at 0 before the pass.
    work.showNow();
    // The work object is handed to the pass so that the boxes can move while it runs.
    done = CleanUnusedFamilies(*DM, work);
    // The final totals replace whatever the last paint showed.
    Edit2->setText(QString::number(done.examined));
    Edit6->setText(QString::number(done.removed));
  }
  // The details are redone only after the guard has rebound the grids.
  FamilyDetails();
  // The message reports the families kept and removed; the number read shows only in its box.
  messageBox(MsgKind::Information,
             L(QStringLiteral("Cleaning completed\n\n%1 families kept.\n\n%2 families removed.")
                   .arg(done.kept)
                   .arg(done.removed),
               QStringLiteral("Nettoyage terminé\n\n%1 familles conservées.\n\n%2 familles "
                              "supprimées.")
                   .arg(done.kept)
                   .arg(done.removed)),
             mbOK);
}

void FamiliesPage::BitBtn36Click() {
  // Nothing happens when Form7 does not exist.
  if (Form7) Form7->ShowFamilyList();
}

}  // namespace vdl
