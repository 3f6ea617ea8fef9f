// Breed records through the real windows: the BREEDS tab, the editing
// window and the details window.
#include <sqlite3.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "platform/controls.h"
#include "dbcontrols/dbcontrols.h"
#include "views/breed_text.h"
#include "views/fs2.h"
#include "views/fs3.h"
#include "views/grid_ordering.h"
#include "views/pedigree_page.h"
#include "views/persons_page.h"
#include "tests/support/update_counter.h"
#include "tests/views/views_fixture.h"

namespace vdl::test {
namespace {

const QString kPollenUnknown = "*** Pollen parent unknown ***    (Breed id = 0)";
const QString kSeedUnknown = "*** Seed parent unknown ***    (Breed id = 0)";

class BreedsOf : public OpenDatabase {
 protected:
  void TearDown() override {
    // A message nobody answered since the last script is a failure too.
    for (const auto& p : seam::state().problems) ADD_FAILURE() << p.toStdString();
    OpenDatabase::TearDown();
  }

  // Opens the database and brings the BREEDS tab to the front.
  void openBreeds(const std::vector<Breed>& breeds,
                  const std::vector<std::tuple<int, int, int>>& families = {}) {
    open(breeds, families);
    Form1->PageControl1->setCurrentWidget(Form1->_persons);
  }

  PersonsPage* page() { return static_cast<PersonsPage*>(Form1->_persons); }
  void press(QPushButton* b) {
    ASSERT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
  }

  // Key by key, letters beyond ASCII too (QTest::keyClicks takes ASCII only).
  void keys(QWidget* w, const QString& text) {
    for (const QChar c : text)
      QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c),
                          Qt::NoModifier);
  }

  // Opens a parent list as the user does and picks the item with this text.
  void choose(ParentComboBox* box, const QString& item) {
    box->showPopup();
    const int i = box->findText(item, Qt::MatchExactly | Qt::MatchCaseSensitive);
    ASSERT_GE(i, 0) << item.toStdString();
    QAbstractItemView* list = box->view();
    list->setCurrentIndex(list->model()->index(i, 0));
    QTest::keyClick(list, Qt::Key_Return);
  }
  QStringList items(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
  }

  QStringList storedIds() { return rows("select Person_id from Orchard_P order by 1"); }
  // A parent list as plain SQL gives it: the breeds meeting `condition`
  // but `self`, by designator, variety, year and id.
  QStringList listing(const QString& condition, int self) {
    QStringList out;
    for (const QString& r :
         rows(QStringLiteral("select Person_id, Given, Surname from Orchard_P where %1 and "
                             "Person_id <> %2 order by Surname, Given, Birth_date, Person_id")
                  .arg(condition)
                  .arg(self))) {
      const QStringList cells = r.split('|');
      out << BreedReferenceText(cells[1], cells[2], cells[0].toInt());
    }
    return out;
  }
  // Given|Sex|Famc|Father_id|Mother_id of one stored breed.
  QString stored(int id) {
    const QStringList r = rows(
        QStringLiteral("select Given, Sex, Famc, Father_id, Mother_id from Orchard_P where "
                       "Person_id = %1")
            .arg(id));
    return r.isEmpty() ? QStringLiteral("<none>") : r.first();
  }
  QStringList storedFamilies() {
    return rows("select Family_id, Husband_id, Wife_id from Orchard_F order by 1");
  }
  QString storedField(int id, const char* field) {
    const QStringList r =
        rows(QStringLiteral("select %1 from Orchard_P where Person_id = %2").arg(field).arg(id));
    return r.isEmpty() ? QStringLiteral("<none>") : r.first();
  }

  bool buttonsEnabled() {
    return page()->BitBtn2->isEnabled() && page()->BitBtn3->isEnabled() &&
           page()->BitBtn4->isEnabled();
  }
  bool buttonsDisabled() {
    return !page()->BitBtn2->isEnabled() && !page()->BitBtn3->isEnabled() &&
           !page()->BitBtn4->isEnabled();
  }
};
using Breeds = OnBothKinds<BreedsOf>;
INSTANTIATE_TEST_SUITE_P(Kinds, Breeds, BothKinds(), KindName);
// What only a file database lets a test do: triggers and indexes of
// SQLite's written into the table files.
class BreedFiles : public BreedsOf {};

// ---------------------------------------------------------- reference text

TEST(BreedText, ReferenceTextChangesOnlyAsciiLetters) {
  EXPECT_EQ(BreedReferenceText("Golden Delicious", "Usa-12", 42),
            "golden delicious   USA-12       (Breed id = 42)");
  EXPECT_EQ(BreedReferenceText("Élise Äpfel", "écu d'or", 7),
            "Élise Äpfel   éCU D'OR       (Breed id = 7)");
  EXPECT_EQ(BreedReferenceText("", "", 0), "          (Breed id = 0)");
}

TEST(BreedText, IdIsReadBackFromTheReferenceText) {
  const std::pair<QString, int> cases[] = {
      {"golden delicious   USA-12       (Breed id = 42)", 42},
      {kPollenUnknown, 0},
      {kSeedUnknown, 0},
      {BreedReferenceText("a=b (x)", "c=d", 15), 15},  // a name holding "=" or ")"
      {"typed by hand", 0},
      {"x (Breed id = 12", 12},
      {"x (Breed id = twelve)", 0},
      {"x =", 0},
  };
  for (const auto& [text, id] : cases) EXPECT_EQ(BreedIdOfReferenceText(text), id) << text.toStdString();
}

// ------------------------------------------------------------- BREEDS tab

TEST_P(Breeds, GridsShowTheBreedListWithTheColumnsTheOrderingCounts) {
  openBreeds({{1, "Gala", "ROYAL", "S"}, {2, "Fuji", "NAGA", "P"}, {3, "Cox", "ORANGE", "H"}});
  // Positions as the grids' handlers count them: the indicator is column 0.
  const std::vector<std::tuple<DBGrid*, int, const char*, bool>> columns = {
      {page()->DBGrid7, 1, "Person_id", false}, {page()->DBGrid7, 2, "Given", true},
      {page()->DBGrid7, 3, "Surname", true},    {page()->DBGrid7, 4, "Prefix", false},
      {page()->DBGrid7, 6, "Nickname", false},  {page()->DBGrid7, 7, "Sex", true},
      {page()->DBGrid7, 13, "Burial_place", true}, {page()->DBGrid8, 1, "Afn", true},
      {page()->DBGrid8, 4, "Change_date", true}, {page()->DBGrid8, 12, "Title_objet", true}};
  for (const auto& [grid, pos, field, visible] : columns) {
    EXPECT_EQ(grid->gridColumn(pos - 1).field, field) << grid->objectName().toStdString() << pos;
    EXPECT_EQ(!grid->isColumnHidden(pos - 1), visible) << field;
  }
  EXPECT_EQ(page()->DBGrid7->gridColumnCount(), 13);
  EXPECT_EQ(page()->DBGrid8->gridColumnCount(), 12);
  EXPECT_EQ(page()->DBGrid7->titleColor(2), QColor(Qt::green)) << "designator order at open";
  EXPECT_EQ(page()->DBGrid7->titleColor(1), buttonFace());

  // Both grids show the selected breed, in the designator order.
  EXPECT_EQ(page()->DBGrid7->model()->rowCount(), 3);
  EXPECT_EQ(page()->DBGrid7->model()->index(0, 1).data().toString(), "Fuji");
  select(1);
  EXPECT_EQ(page()->DBGrid7->currentIndex().row(), 2);
  EXPECT_EQ(page()->DBGrid8->currentIndex().row(), 2);

  // A data row of either grid selects the breed, and the pedigree shows it.
  auto clickRow = [](DBGrid* g, int row) {
    const QRect cell = g->visualRect(g->model()->index(row, 1));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
  };
  clickRow(page()->DBGrid7, 1);
  EXPECT_EQ(CurrentPersonId, 3);
  clickRow(page()->DBGrid8, 0);
  EXPECT_EQ(DM->Query4->fieldByName("Person_id").asInteger(), 2);
  EXPECT_EQ(CurrentPersonId, 2);
  // A title of the lower grid orders the list.
  const int season = page()->DBGrid8->columnViewportPosition(0) + 5;
  QTest::mouseClick(page()->DBGrid8->horizontalHeader()->viewport(), Qt::RightButton, {},
                    QPoint(season, 5));
  EXPECT_EQ(DM->Query4->sql().last(), "order by 14 DESC");
}

TEST_P(Breeds, CreateOnAnEmptyDatabaseThenValidationSharesTheUnknownParentsFamily) {
  openBreeds({});
  EXPECT_TRUE(buttonsEnabled());
  press(page()->BitBtn3);
  EXPECT_EQ(storedIds(), QStringList({"1"})) << "the new breed is written at once";
  ASSERT_TRUE(Form3->isVisible());
  EXPECT_EQ(Form3->windowTitle(), "Insert a new person in the database");
  EXPECT_EQ(Form3->DBEdit22->text(), "1");
  EXPECT_TRUE(buttonsEnabled()) << "Create leaves the buttons enabled";

  type(Form3->DBEdit1, "Zephyr");
  EXPECT_EQ(Form3->DBComboBox1->currentText(), "");
  press(Form3->BitBtn1);
  EXPECT_FALSE(Form3->isVisible());
  EXPECT_EQ(stored(1), "Zephyr|?|1|0|0") << "empty sex stored as ?, unknown parents as 0";
  EXPECT_EQ(storedFamilies(), QStringList({"1|0|0"}));
  EXPECT_EQ(text("Label43"), "Zephyr   ") << "the pedigree shows the validated breed";

  // A second breed without parents shares the (0, 0) family.
  press(page()->BitBtn3);
  EXPECT_EQ(Form3->DBEdit22->text(), "2");
  press(Form3->BitBtn1);
  EXPECT_EQ(stored(2), "|?|1|0|0");
  EXPECT_EQ(storedFamilies(), QStringList({"1|0|0"}));
  EXPECT_EQ(MaxPersonId, 2);
  EXPECT_EQ(MaxFamilyId, 1);
}

TEST_P(Breeds, CreateThenCancelRemovesTheNewBreedAndGivesItsIdBack) {
  openBreeds({{1, "Gala", "ROYAL", "S"}, {2, "Fuji", "NAGA", "P"}, {3, "Cox", "ORANGE", "H"}});
  press(page()->BitBtn3);
  EXPECT_EQ(storedIds(), QStringList({"1", "2", "3", "4"}));
  type(Form3->DBEdit1, "Typed");
  press(Form3->BitBtn2);
  EXPECT_FALSE(Form3->isVisible());
  EXPECT_EQ(storedIds(), QStringList({"1", "2", "3"}));
  EXPECT_EQ(MaxPersonId, 3);
  EXPECT_EQ(DM->Query4->recordCount(), 3);

  // The window is modeless: another breed may be selected meanwhile. Cancel
  // still removes the created breed, not the selected one.
  press(page()->BitBtn3);
  EXPECT_EQ(Form3->DBEdit22->text(), "4") << "id given back";
  select(1);
  press(Form3->BitBtn2);
  EXPECT_EQ(storedIds(), QStringList({"1", "2", "3"}));
  EXPECT_EQ(MaxPersonId, 3);
}

TEST_P(Breeds, ModifyDisablesTheButtonsUntilTheWindowIsHidden) {
  openBreeds({{1, "Gala", "ROYAL", "P"}});
  select(1);
  press(page()->BitBtn2);
  ASSERT_TRUE(Form3->isVisible());
  EXPECT_EQ(Form3->windowTitle(), "  Gala   ROYAL");
  EXPECT_EQ(PersonEditMode, 1);
  EXPECT_TRUE(buttonsDisabled());
  EXPECT_EQ(Form3->DBComboBox1->currentText(), "P");
  EXPECT_EQ(Form3->DBEdit1->text(), "Gala");
  type(Form3->DBEdit1, "Gala Must");
  press(Form3->BitBtn2);
  EXPECT_TRUE(buttonsEnabled());
  EXPECT_EQ(stored(1), "Gala|P|0|0|0") << "Cancel discards the typing";

  press(page()->BitBtn2);
  type(Form3->DBEdit2, "ROYAL GALA");
  press(Form3->BitBtn1);
  EXPECT_TRUE(buttonsEnabled());
  EXPECT_EQ(storedField(1, "Surname"), "ROYAL GALA");
  EXPECT_EQ(stored(1), "Gala|P|1|0|0") << "sex kept";
}

// The editing window is modeless: while it is open, the list's cursor may
// leave the breed, which posts it. Only a field that now holds another
// value makes that post write the breed.
TEST_P(Breeds, LeavingAnEditedBreedWritesItOnlyWhenAFieldChanged) {
  struct Case {
    const char* what;
    std::function<void()> edit;
    int updates;
    QString given;  // stored afterwards
    QString pollen;
  };
  const Case cases[] = {
      {"a letter typed and erased",
       [this] {
         QTest::keyClick(Form3->DBEdit1, Qt::Key_End);
         keys(Form3->DBEdit1, "x");
         QTest::keyClick(Form3->DBEdit1, Qt::Key_Backspace);
       },
       0, "Gala", "3"},
      {"the same pollen parent chosen again",
       [this] { choose(Form3->ComboBox3, BreedReferenceText("Cox", "ORANGE", 3)); }, 0,
       "Gala", "3"},
      {"a letter typed",
       [this] {
         QTest::keyClick(Form3->DBEdit1, Qt::Key_End);
         keys(Form3->DBEdit1, "x");
       },
       1, "Galax", "3"},
      {"another pollen parent chosen",
       [this] { choose(Form3->ComboBox3, BreedReferenceText("Fuji", "NAGA", 2)); }, 1,
       "Gala", "2"},
  };
  openBreeds({{1, "Gala", "ROYAL", "P", 0, 3}, {2, "Fuji", "NAGA", "S"}, {3, "Cox", "ORANGE", "H"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exec("update Orchard_P set Given = 'Gala', Father_id = 3 where Person_id = 1");
    DM->Query4->cancelUpdates();  // the list as stored
    select(1);
    press(page()->BitBtn2);  // Modify
    c.edit();
    ASSERT_EQ(DM->Query4->state(), DataSetState::Edit) << "the edit is under way";
    UpdateCounter counter;
    // Fuji, the first row in designator order, is clicked in the list.
    const QRect cell = page()->DBGrid7->visualRect(page()->DBGrid7->model()->index(0, 1));
    QTest::mouseClick(page()->DBGrid7->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(DM->Query4->fieldByName("Person_id").asInteger(), 2) << "the cursor moved";
    EXPECT_EQ(DM->Query4->state(), DataSetState::Browse);
    EXPECT_EQ(counter.updates, c.updates);
    EXPECT_EQ(storedField(1, "Given"), c.given);
    EXPECT_EQ(storedField(1, "Father_id"), c.pollen);
    press(Form3->BitBtn2);  // Cancel
  }
}

TEST_P(Breeds, ParentListsOfferEveryOtherBreedAndTheUnknownItem) {
  openBreeds({{1, "Gala", "ROYAL", "S"},
              {2, "Fuji", "NAGA", "P"},
              {3, "Cross", "CR", "H"},
              {4, "Élise", "écu", ""},
              {5, "Alpha", "NAGA", "H", 0, 0, 0, "1990"},
              {6, "Alpha", "NAGA", "S", 0, 0, 0, "1980"}});
  select(3);
  press(page()->BitBtn2);
  Form3->ComboBox3->showPopup();
  // Designator, breed name, year; the edited breed itself is left out.
  const QStringList expected = {"alpha   NAGA       (Breed id = 6)",
                                "alpha   NAGA       (Breed id = 5)",
                                "fuji   NAGA       (Breed id = 2)",
                                "gala   ROYAL       (Breed id = 1)",
                                "Élise   éCU       (Breed id = 4)"};
  EXPECT_EQ(items(Form3->ComboBox3), expected + QStringList{kPollenUnknown});
  Form3->ComboBox3->hidePopup();
  Form3->ComboBox4->showPopup();
  EXPECT_EQ(items(Form3->ComboBox4), expected + QStringList{kSeedUnknown});
  Form3->ComboBox4->hidePopup();
  EXPECT_EQ(Form3->ComboBox3->maxVisibleItems(), 50);

  // Typing in the box changes no field; only a chosen item does.
  type(Form3->ComboBox3->lineEdit(), "gala   ROYAL       (Breed id = 1");
  EXPECT_EQ(DM->Query4->fieldByName("Father_id").asInteger(), 0);
  choose(Form3->ComboBox3, "Élise   éCU       (Breed id = 4)");
  EXPECT_EQ(Form3->DBEdit24->text(), "4");
  EXPECT_EQ(Form3->ComboBox3->currentText(), "Élise   éCU       (Breed id = 4)");
  press(Form3->BitBtn2);
}

// Breeds enough for several blocks of a parent list, whose names and years
// repeat so that many tie, whose ids are not in the order the rows were
// written, and of every sex, the two that the lists leave out included.
std::vector<Breed> crowd(int count) {
  const QString given[] = {"Alpha", "alpha", "Élise", "Gala", ""};
  const QString surname[] = {"NAGA", "écu", "ROYAL", "naga"};
  const QString sex[] = {"S", "P", "H", "?", "F", "M", ""};
  const QString year[] = {"1990", "1980", ""};
  std::vector<Breed> out;
  for (int i = 0; i < count; ++i) {
    Breed b{(i * 37) % count + 1, given[i % 5], surname[i % 4], sex[i % 7]};
    b.year = year[i % 3];
    out.push_back(b);
  }
  return out;
}

bool hasIndex(const QString& file, const char* name) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?", -1, &st,
                     nullptr);
  sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
  const bool found = sqlite3_step(st) == SQLITE_ROW;
  sqlite3_finalize(st);
  sqlite3_close(db);
  return found;
}

void dropIndex(const QString& file, const char* name) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
  const QByteArray sql = QByteArray("DROP INDEX \"") + name + "\"";
  EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// The parent lists of a database made with the lists' index, and of one made
// before it.
class ParentListOrder : public BreedsOf, public ::testing::WithParamInterface<bool> {};

TEST_P(ParentListOrder, ItemsAreThePlainListingWithTiesInIdOrderAndTheEditedBreedLeftOut) {
  const QString table = data + "Orchard_P.db";
  if (!GetParam()) dropIndex(table, "PersonsParentList");
  ASSERT_EQ(hasIndex(table, "PersonsParentList"), GetParam());
  openBreeds(crowd(200));
  const int self = 38;  // "alpha   éCU", year 1980, among breeds of the same name and year
  ASSERT_EQ(rows("select count(*) from Orchard_P where Surname = 'écu' and Given = 'alpha' and "
                 "Birth_date = '1980'"),
            QStringList{"4"});
  select(self);
  press(page()->BitBtn2);
  const std::tuple<ParentComboBox*, QString, QString> lists[] = {
      {Form3->ComboBox3, "Sex <> 'F'", kPollenUnknown},
      {Form3->ComboBox4, "Sex <> 'M'", kSeedUnknown}};
  for (const auto& [box, condition, unknown] : lists) {
    SCOPED_TRACE(condition.toStdString());
    const QStringList expected = listing(condition, self);
    ASSERT_GT(expected.size(), 150) << "several blocks of the list";
    box->showPopup();
    EXPECT_EQ(items(box), expected + QStringList{unknown});
    box->hidePopup();
  }
  press(Form3->BitBtn2);
}

INSTANTIATE_TEST_SUITE_P(Databases, ParentListOrder, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "WithTheListIndex" : "MadeBeforeIt");
                         });

TEST_P(Breeds, TypingMovesTheParentListToTheFirstItemStartingWithTheText) {
  openBreeds({{1, "Gala", "ROYAL", "S"},
              {2, "Fuji", "NAGA", "P"},
              {3, "Cross", "CR", "H"},
              {4, "Élise", "écu", ""},
              {5, "Alpha", "NAGA", "H", 0, 0, 0, "1990"},
              {6, "Alpha", "NAGA", "S", 0, 0, 0, "1980"},
              {7, "Galaxy", "ROYAL", "S"},
              {8, QString(QChar(0x212A)) + "elvin", "SI", "P"},  // a kelvin sign
              {9, "", "VH 07019-4", "S"}});
  select(3);
  press(page()->BitBtn2);
  ParentComboBox* box = Form3->ComboBox3;
  QAbstractItemView* list = box->view();
  box->showPopup();
  const QString first = box->itemText(0);
  ASSERT_EQ(first, "alpha   NAGA       (Breed id = 6)");
  box->hidePopup();

  struct Case {
    QString typed, item;  // the item the list moves to; none when nothing starts so
  };
  const Case cases[] = {
      {"gala", "gala   ROYAL       (Breed id = 1)"},
      {"GALAX", "galaxy   ROYAL       (Breed id = 7)"},
      {"galaxy  ", "galaxy   ROYAL       (Breed id = 7)"},
      {"alpha   naga       (breed id = 5", "alpha   NAGA       (Breed id = 5)"},
      {"éLI", "Élise   éCU       (Breed id = 4)"},
      {"ÉLISE   ÉCU", "Élise   éCU       (Breed id = 4)"},
      {"kel", QString(QChar(0x212A)) + "elvin   SI       (Breed id = 8)"},
      {"   vh 07", "   VH 07019-4       (Breed id = 9)"},  // a designator without variety
      {"*** POLLEN", kPollenUnknown},
      {"cross", ""},  // the edited breed is not offered
      {"zz", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    // A text that names nothing leaves the list at its top.
    const QString shown = c.item.isEmpty() ? first : c.item;
    // In the edit box with the list closed: the list drops down there.
    box->lineEdit()->selectAll();
    keys(box->lineEdit(), c.typed);
    EXPECT_EQ(DM->Query4->fieldByName("Father_id").asInteger(), 0) << "typing chooses nothing";
    box->showPopup();
    EXPECT_EQ(box->currentText(), c.typed);
    EXPECT_EQ(list->currentIndex().data().toString(), shown);
    box->hidePopup();

    // With the list down: the keys go on in the edit box.
    box->lineEdit()->clear();
    box->showPopup();
    list->setCurrentIndex(list->model()->index(0, 0));
    keys(list, c.typed);
    EXPECT_EQ(box->currentText(), c.typed);
    EXPECT_EQ(list->currentIndex().data().toString(), shown);
    box->hidePopup();
  }

  // Return takes the item that typing found.
  box->lineEdit()->clear();
  box->showPopup();
  keys(list, "éli");
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(box->currentText(), "Élise   éCU       (Breed id = 4)");
  EXPECT_EQ(Form3->DBEdit24->text(), "4");
  press(Form3->BitBtn2);
}

// A parent once chosen is chosen again by typing: the list opens with the
// chosen text selected, so the letters start a new name instead of being
// added to the old one, and Return takes the item they found.
TEST_P(Breeds, AChosenParentIsReplacedByTypingInTheOpenList) {
  openBreeds({{1, "Gala", "ROYAL", "S"},
              {2, "Fuji", "NAGA", "P"},
              {3, "Cross", "CR", "H"},
              {4, "Topaz", "TP", "S"}});
  select(3);
  press(page()->BitBtn2);
  struct Case {
    ParentComboBox* box;
    QLineEdit* id;
    QString first, typed, second;
  };
  const Case cases[] = {
      {Form3->ComboBox3, Form3->DBEdit24, "gala   ROYAL       (Breed id = 1)", "top",
       "topaz   TP       (Breed id = 4)"},
      {Form3->ComboBox4, Form3->DBEdit25, "fuji   NAGA       (Breed id = 2)", "gal",
       "gala   ROYAL       (Breed id = 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box->objectName().toStdString());
    QAbstractItemView* list = c.box->view();
    c.box->showPopup();
    keys(list, c.first.left(3));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(c.box->currentText(), c.first);
    // Again, from the chosen parent, as the first time.
    c.box->showPopup();
    keys(list, c.typed);
    EXPECT_EQ(c.box->currentText(), c.typed);
    EXPECT_EQ(list->currentIndex().data().toString(), c.second);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(c.box->currentText(), c.second);
    EXPECT_EQ(c.id->text(), QString::number(BreedIdOfReferenceText(c.second)));
  }
  press(Form3->BitBtn1);
  EXPECT_EQ(stored(3), "Cross|H|1|4|1") << "the pair (4, 1) makes family 1";
}

TEST_P(Breeds, AnItemChosenFarDownTheListShowsItsBreedAndSetsItsId) {
  openBreeds(crowd(200));
  select(1);
  press(page()->BitBtn2);
  const QStringList expected = listing("Sex <> 'M'", 1);
  ParentComboBox* box = Form3->ComboBox4;
  QAbstractItemView* list = box->view();
  box->showPopup();
  list->scrollToBottom();
  QApplication::processEvents();
  // The last lines shown are the unknown item and the last breeds.
  // The lowest row drawn (the popup need not end on a row's edge).
  QModelIndex bottom;
  for (int y = list->viewport()->height() - 1; y >= 0 && !bottom.isValid(); --y)
    bottom = list->indexAt(QPoint(4, y));
  ASSERT_EQ(bottom.row(), expected.size());
  const QModelIndex far = list->model()->index(bottom.row() - 3, 0);
  const QString text = expected[far.row()];
  EXPECT_EQ(far.data().toString(), text);
  list->setCurrentIndex(far);
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_EQ(box->currentText(), text);
  EXPECT_EQ(Form3->DBEdit25->text(), QString::number(BreedIdOfReferenceText(text)));
  EXPECT_NE(BreedIdOfReferenceText(text), 0);
  press(Form3->BitBtn2);
}

TEST_P(Breeds, ChosenParentsSetTheIdsAndTheFamilyOfThePair) {
  openBreeds({{1, "Gala", "ROYAL", "S"},
              {2, "Fuji", "NAGA", "P"},
              {3, "Cross", "CR", "H"},
              {4, "Other", "OT", "S", 7, 1, 2}},
             // Two families of the same pair: the first one counts.
             {{7, 1, 2}, {3, 1, 2}, {5, 2, 1}});
  select(3);
  press(page()->BitBtn2);
  EXPECT_EQ(Form3->ComboBox3->currentText(), "");
  choose(Form3->ComboBox3, "gala   ROYAL       (Breed id = 1)");
  choose(Form3->ComboBox4, "fuji   NAGA       (Breed id = 2)");
  EXPECT_EQ(Form3->DBEdit24->text(), "1");
  EXPECT_EQ(Form3->DBEdit25->text(), "2");
  press(Form3->BitBtn1);
  EXPECT_EQ(stored(3), "Cross|H|7|1|2");
  EXPECT_EQ(storedFamilies(), QStringList({"3|1|2", "5|2|1", "7|1|2"})) << "no family added";
  EXPECT_EQ(text("Label37"), "Gala   ROYAL") << "pedigree refreshed";
  EXPECT_EQ(text("Label40"), "Fuji   NAGA");

  // The window shows the parents when it opens again; an unknown seed parent
  // gives a new family for the pair (1, 0).
  press(page()->BitBtn2);
  EXPECT_EQ(Form3->ComboBox3->currentText(), "gala   ROYAL       (Breed id = 1)");
  EXPECT_EQ(Form3->ComboBox4->currentText(), "fuji   NAGA       (Breed id = 2)");
  EXPECT_EQ(Form3->RichEdit1->text(), QString::number(FatherFamilyId));
  choose(Form3->ComboBox4, kSeedUnknown);
  EXPECT_EQ(Form3->DBEdit25->text(), "0");
  press(Form3->BitBtn1);
  EXPECT_EQ(stored(3), "Cross|H|8|1|0");
  EXPECT_EQ(storedFamilies(), QStringList({"3|1|2", "5|2|1", "7|1|2", "8|1|0"}));
  EXPECT_EQ(MaxFamilyId, 8);
}

// Another copy of the program stores a breed and a cross after this one
// opened the database: the numbers this copy gives are taken from what is
// stored when it stores, never from what it read at open.
TEST_P(Breeds, NumbersTakenByAnotherCopyAreNotGivenTwice) {
  openBreeds({{1, "Gala", "ROYAL", "S"}, {2, "Fuji", "NAGA", "P"}}, {{1, 0, 0}});
  elsewhere("Orchard_P",
            "insert into PERSONS (Person_id, Given, Surname, Sex, Famc, Father_id, Mother_id) "
            "values (3, 'Theirs', 'TH', 'H', 2, 2, 1)");
  elsewhere("Orchard_F", "insert into FAMILIES (Family_id, Husband_id, Wife_id) values (2, 2, 1)");

  press(page()->BitBtn3);  // Create
  ASSERT_TRUE(Form3->isVisible());
  EXPECT_EQ(Form3->DBEdit22->text(), "4") << "the window shows the new breed";
  EXPECT_EQ(Form3->DBEdit1->text(), "");
  type(Form3->DBEdit1, "Mine");
  choose(Form3->ComboBox3, "gala   ROYAL       (Breed id = 1)");
  choose(Form3->ComboBox4, "fuji   NAGA       (Breed id = 2)");
  press(Form3->BitBtn1);
  EXPECT_EQ(stored(3), "Theirs|H|2|2|1") << "the other copy's breed is untouched";
  EXPECT_EQ(stored(4), "Mine|?|3|1|2") << "a new family, numbered after theirs";
  EXPECT_EQ(storedFamilies(), QStringList({"1|0|0", "2|2|1", "3|1|2"}));
  EXPECT_EQ(text("Label37"), "Gala   ROYAL") << "the pedigree shows the parents chosen here";
  EXPECT_EQ(text("Label40"), "Fuji   NAGA");
}

// Another copy changes or deletes the breed being edited here: Validation
// tells which fields it changed and to what, and writes nothing over them
// unless asked to.
TEST_P(Breeds, AnotherCopysChangeToTheEditedBreedIsToldNeverOverwritten) {
  struct Case {
    const char* what;
    const char* theirs;  // SQL of the other copy
    MsgButton answer;    // keep mine, take theirs, back to editing
    QString shown;       // the change listed in the message
    QString given, country;  // stored once the window is closed
  };
  const Case cases[] = {
      {"other fields: mine kept, theirs too", "update PERSONS set Birth_place = 'Japan' where Person_id = 1",
       mbYes, "- Country : \"NZ\" \u2192 \"Japan\"", "Mine", "Japan"},
      {"the same field: theirs taken", "update PERSONS set Given = 'Theirs' where Person_id = 1", mbNo,
       "- Variety : \"Gala\" \u2192 \"Theirs\"", "Theirs", "NZ"},
      {"back to editing, then Validation", "update PERSONS set Birth_place = 'Chile' where Person_id = 1",
       mbCancel, "- Country : \"NZ\" \u2192 \"Chile\"", "Mine", "Chile"},
  };
  openBreeds({{1, "Gala", "ROYAL", "S", 0, 0, 0, "1934", "NZ"}, {2, "Fuji", "NAGA", "P"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exec("update Orchard_P set Given = 'Gala', Birth_place = 'NZ' where Person_id = 1");
    DM->Query4->cancelUpdates();  // the list as stored
    select(1);
    press(page()->BitBtn2);  // Modify
    type(Form3->DBEdit1, "Mine");
    elsewhere("Orchard_P", c.theirs);
    {
      ScriptedDialogs d;
      d.answer(c.answer);
      press(Form3->BitBtn1);
      ASSERT_EQ(d.messages().size(), 1u);
      EXPECT_EQ(d.lastMessage().kind, MsgKind::Warning);
      EXPECT_EQ(d.lastMessage().buttons, mbYes | mbNo | mbCancel);
      EXPECT_TRUE(d.lastMessage().text.startsWith(asToldOn(
          kind(), "Another copy of the program changed this breed while you were editing it:\n\n" +
                      c.shown + "\n\nYes: keep your changes")))
          << d.lastMessage().text.toStdString();
    }
    if (c.answer == mbCancel) {
      ASSERT_TRUE(Form3->isVisible()) << "back to editing";
      EXPECT_EQ(Form3->DBEdit1->text(), "Mine");
      EXPECT_EQ(Form3->DBEdit8->text(), "Chile") << "the other copy's change shows";
      ScriptedDialogs quiet;
      press(Form3->BitBtn1);
    }
    EXPECT_FALSE(Form3->isVisible());
    EXPECT_EQ(storedField(1, "Given"), c.given);
    EXPECT_EQ(storedField(1, "Birth_place"), c.country);
    EXPECT_EQ(storedField(1, "Birth_date"), "1934");
    EXPECT_EQ(storedIds(), QStringList({"1", "2"}));
  }

  // Deleted meanwhile: told, and not brought back by the edit.
  select(1);
  press(page()->BitBtn2);
  type(Form3->DBEdit1, "Mine");
  elsewhere("Orchard_P", "delete from PERSONS where Person_id = 1");
  for (char language : {'F'}) {
    Language = language;
    ScriptedDialogs d;
    d.answer(mbOK);
    press(Form3->BitBtn1);
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().text,
              asToldOn(kind(), QString::fromUtf8("Une autre copie du programme a supprimé cette "
                                                 "personne pendant que vous la modifiiez.\nVos "
                                                 "modifications n'ont pas été enregistrées.")));
  }
  Language = 'E';
  EXPECT_FALSE(Form3->isVisible());
  EXPECT_EQ(storedIds(), QStringList({"2"}));
}

TEST_P(Breeds, DeleteAsksFirstAndLeavesChildrenAndFamiliesAsTheyAre) {
  openBreeds({{1, "Gala", "ROYAL", "S"}, {2, "Fuji", "NAGA", "P"}, {3, "Kid", "KI", "H", 1, 1, 2}},
             {{1, 1, 2}});
  select(1);
  {
    ScriptedDialogs d;
    d.answer(mbCancel);
    press(page()->BitBtn4);
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Warning);
    EXPECT_EQ(d.lastMessage().buttons, MsgButtons(mbYes | mbCancel));
    EXPECT_EQ(d.lastMessage().defaultButton, mbCancel) << "Return must not delete";
  }
  EXPECT_EQ(storedIds(), QStringList({"1", "2", "3"}));
  {
    ScriptedDialogs d;
    d.answer(mbYes);
    press(page()->BitBtn4);
  }
  EXPECT_EQ(storedIds(), QStringList({"2", "3"}));
  EXPECT_EQ(stored(3), "Kid|H|1|1|2");
  EXPECT_EQ(storedFamilies(), QStringList({"1|1|2"}));
  EXPECT_EQ(MaxPersonId, 3);

  // Down to the last breed: with nothing left to post the deletion is
  // committed directly.
  for (int id : {2, 3}) {
    select(id);
    ScriptedDialogs d;
    d.answer(mbYes);
    press(page()->BitBtn4);
  }
  EXPECT_TRUE(storedIds().isEmpty());
  EXPECT_EQ(DM->Query4->recordCount(), 0);
  EXPECT_FALSE(DM->Query4->updatesPending());
}

// Tab goes from box to box in the order they stand on screen: down the left
// column, down the right one, then the lower rows from left to right; so
// values typed box after box land each in its own field.
TEST_P(Breeds, TabFollowsTheBoxesAsTheyStandAndTypedValuesLandInTheirFields) {
  openBreeds({{1, "Gala", "ROYAL", "S"}});
  select(1);
  press(page()->BitBtn2);
  Form3->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form3));

  // Every control Tab can reach, in screen order: the upper block by
  // column, top to bottom (a button beside a box after it), the lower block
  // row by row.
  const int lowerTop = Form3->DBEdit22->y();
  QList<QWidget*> expected;
  for (QWidget* w : Form3->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
      expected << w;
  auto key = [&](QWidget* w) {
    const QRect g = w->geometry();
    const bool lower = g.top() >= lowerTop;
    const int column = lower ? 0 : (g.left() < Form3->Label13->x() ? 0 : 1);
    const int row = (g.center().y() + 8) / 27;  // boxes stand on rows 27 pixels apart
    return std::tuple(lower, column, row, g.left());
  };
  std::stable_sort(expected.begin(), expected.end(),
                   [&](QWidget* a, QWidget* b) { return key(a) < key(b); });
  ASSERT_GT(expected.size(), 30);
  ASSERT_EQ(expected.first(), Form3->DBEdit1);

  Form3->DBEdit1->setFocus(Qt::TabFocusReason);
  QList<QWidget*> visited;
  for (int i = 0; i < expected.size(); ++i) {
    QWidget* f = QApplication::focusWidget();
    while (f && f->parentWidget() != Form3) f = f->parentWidget();  // a combo's own box
    visited << f;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  QStringList names, expectedNames;
  for (QWidget* w : visited) names << (w ? w->objectName() : QString("-"));
  for (QWidget* w : expected) expectedNames << w->objectName();
  EXPECT_EQ(names.join(" ").toStdString(), expectedNames.join(" ").toStdString());

  // Typed box after box from the first one.
  Form3->DBEdit1->setFocus(Qt::TabFocusReason);
  Form3->DBEdit1->selectAll();
  const QStringList values = {"Reine", "RR", "Malus", "C1", "Queen", "P", "1771", "France"};
  for (const QString& v : values) {
    if (auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget())) e->selectAll();
    keys(QApplication::focusWidget(), v);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  press(Form3->BitBtn1);
  EXPECT_EQ(rows("select Given, Surname, Prefix, Suffix, Nickname, Sex, Birth_date, Birth_place "
                 "from Orchard_P where Person_id = 1"),
            QStringList{values.join('|')});
}

// A new breed has no parents: the window shows no family numbers of the
// breed the pedigree showed before.
TEST_P(Breeds, ANewBreedShowsNoFamilyNumbersOfThePreviousBreed) {
  openBreeds({{1, "Gala", "ROYAL", "S", 5},
              {2, "Fuji", "NAGA", "P", 6},
              {3, "Cross", "CR", "H", 7, 1, 2}},
             {{5, 0, 0}, {6, 0, 0}, {7, 1, 2}});
  select(3);
  press(page()->BitBtn2);
  EXPECT_EQ(Form3->RichEdit1->text(), "5");
  EXPECT_EQ(Form3->RichEdit2->text(), "6");
  press(Form3->BitBtn2);
  press(page()->BitBtn3);
  ASSERT_TRUE(Form3->isVisible());
  EXPECT_EQ(Form3->RichEdit1->text(), "0");
  EXPECT_EQ(Form3->RichEdit2->text(), "0");
  press(Form3->BitBtn2);
}

TEST_P(Breeds, TodayAndThePictureAreKeptThroughValidation) {
  openBreeds({{1, "Gala", "ROYAL", "P", 0, 0, 0, "", "", "", "", "old.jpg"}});
  select(1);
  press(page()->BitBtn2);
  EXPECT_EQ(Form3->Edit1->text(), "old.jpg");

  press(Form3->BitBtn3);
  const QString today = QDate::currentDate().toString("dd MM yyyy");
  EXPECT_EQ(Form3->DBEdit16->text(), today);
  EXPECT_TRUE(QRegularExpression("^\\d\\d \\d\\d \\d{4}$").match(today).hasMatch());

  const QString picture = data + "gala.jpg";
  {
    ScriptedDialogs d;
    d.pick("").pick(picture);
    press(Form3->BitBtn4);
    EXPECT_EQ(Form3->Edit1->text(), "old.jpg") << "a cancelled choice changes nothing";
    press(Form3->BitBtn4);
    ASSERT_EQ(d.state().fileDialogs.size(), 2u);
    EXPECT_EQ(d.state().fileDialogs[1].title, "Choose the picture file");
    EXPECT_EQ(d.state().fileDialogs[1].filter,
              "Jpeg + Bitmap|*.jpg;*.bmp|Jpeg (*.jpg)|*.jpg|Bitmap (*.bmp)|*.bmp");
    EXPECT_EQ(d.state().fileDialogs[1].initialDir, DatabaseDirectory);
  }
  EXPECT_EQ(Form3->Edit1->text(), picture);
  press(Form3->BitBtn1);
  EXPECT_EQ(storedField(1, "Change_date"), today);
  EXPECT_EQ(storedField(1, "File_objet"), picture);

  // The box shows the stored date as it was written.
  press(page()->BitBtn2);
  EXPECT_EQ(Form3->DBEdit16->text(), today);
  EXPECT_EQ(Form3->Edit1->text(), picture);
  press(Form3->BitBtn2);
}

// -------------------------------------------------------------- messages

// Refusals written into the breeds table so that posts fail as a damaged or
// locked table would make them fail.
void addRefusals(const QString& file) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
  const char* sql =
      "CREATE TRIGGER refuse_update BEFORE UPDATE ON PERSONS WHEN NEW.Given = 'refused' "
      "BEGIN SELECT RAISE(ABORT, 'update refused'); END;"
      "CREATE TRIGGER refuse_delete BEFORE DELETE ON PERSONS "
      "WHEN OLD.Given = 'kept' OR OLD.Person_id >= 3 "
      "BEGIN SELECT RAISE(ABORT, 'delete refused'); END;"
      "CREATE TRIGGER refuse_insert BEFORE INSERT ON PERSONS "
      "WHEN EXISTS (SELECT 1 FROM PERSONS WHERE Surname = 'FULL') "
      "BEGIN SELECT RAISE(ABORT, 'insert refused'); END;";
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

TEST_F(BreedFiles, MessagesInBothLanguagesAndFailedPostsLetTheCommandGoOn) {
  addRefusals(data + "Orchard_P.db");
  openBreeds({{1, "Gala", "ROYAL", "S"}, {2, "kept", "KE", "P"}});
  struct Texts {
    char language;
    QString confirm, createCaption, insertError, deleteError, pictureTitle;
  };
  const Texts languages[] = {
      {'E',
       "The currently selected record will be destroyed\nALL DATA WILL DEFINITELY BE LOST.\n\n"
       "                        Proceed ?",
       "Insert a new person in the database", "Post Error, insert person",
       "Post Error, delete person", "Choose the picture file"},
      {'F',
       "L'enregistrement selectionné va etre supprimé\nLes données correspondantes seront "
       "definitivement perdues\n\nContinuer ?",
       "Insertion d'une nouvelle personne dans la base de données",
       "Erreur Post durant insertion personne", "Erreur Post durant suppression personne",
       "Choix du fichier image"},
  };
  QStringList ids = {"1", "2"};
  int refusedId = 3;
  for (const Texts& t : languages) {
    SCOPED_TRACE(t.language);
    Language = t.language;

    // Delete refused by the table: confirmation, then the error.
    select(2);
    {
      ScriptedDialogs d;
      d.answer(mbYes).answer(mbOK);
      press(page()->BitBtn4);
      ASSERT_EQ(d.messages().size(), 2u);
      // The question names the breed after its own text.
      EXPECT_EQ(d.messages()[0].text, t.confirm + "\n\nkept   KE");
      EXPECT_EQ(d.messages()[1].kind, MsgKind::Plain);
      EXPECT_EQ(d.messages()[1].text, t.deleteError);
    }
    EXPECT_EQ(storedIds(), ids);
    DM->Query4->cancelUpdates();

    // Modification refused: the window still closes and the view refreshes.
    select(1);
    press(page()->BitBtn2);
    type(Form3->DBEdit1, "refused");
    {
      ScriptedDialogs d;
      d.answer(mbOK);
      press(Form3->BitBtn1);
      ASSERT_EQ(d.messages().size(), 1u);
      EXPECT_EQ(d.lastMessage().text, "Post Error, update person");
    }
    EXPECT_FALSE(Form3->isVisible());
    EXPECT_EQ(stored(1), "Gala|S|0|0|0");
    DM->Query4->cancelUpdates();

    // A creation the table refuses: the error, and no editing window,
    // which would show another breed than a new one; nothing of the refused
    // record stays behind.
    exec("update Orchard_P set Surname = 'FULL' where Person_id = 2");
    {
      ScriptedDialogs d;
      d.answer(mbOK);
      press(page()->BitBtn3);
      ASSERT_EQ(d.messages().size(), 1u);
      EXPECT_EQ(d.lastMessage().text, t.insertError);
    }
    EXPECT_FALSE(Form3->isVisible());
    EXPECT_EQ(DM->Query4->recordCount(), ids.size());
    EXPECT_FALSE(DM->Query4->updatesPending());
    EXPECT_TRUE(page()->BitBtn3->isEnabled());
    exec("update Orchard_P set Surname = 'KE' where Person_id = 2");
    EXPECT_EQ(storedIds(), ids);
    EXPECT_EQ(stored(1), "Gala|S|0|0|0");

    // Cancelling a creation whose removal is refused keeps the counter.
    press(page()->BitBtn3);
    EXPECT_EQ(Form3->windowTitle(), t.createCaption);
    {
      ScriptedDialogs d;
      d.pick("");
      press(Form3->BitBtn4);
      EXPECT_EQ(d.state().fileDialogs[0].title, t.pictureTitle);
    }
    {
      ScriptedDialogs d;
      d.answer(mbOK);
      press(Form3->BitBtn2);
      ASSERT_EQ(d.messages().size(), 1u);
      EXPECT_EQ(d.lastMessage().text, "Post Error, delete person");
    }
    EXPECT_EQ(MaxPersonId, refusedId);
    EXPECT_FALSE(Form3->isVisible());
    DM->Query4->cancelUpdates();
    ids << QString::number(refusedId++);
    EXPECT_EQ(storedIds(), ids);
  }
}

// The new family of the chosen parents is refused by its table (locked,
// damaged): the Validation is a refused post like any other, told in the
// program's words, and the breed keeps its parents.
TEST_F(BreedFiles, AFamilyTheTableRefusesIsAFailedPost) {
  sqlOn(data + "Orchard_F.db",
        "CREATE TRIGGER refuse_family BEFORE INSERT ON FAMILIES "
        "BEGIN SELECT RAISE(ABORT, 'family refused'); END;");
  openBreeds({{1, "Gala", "ROYAL", "S"}, {2, "Fuji", "NAGA", "P"}, {3, "Cross", "CR", "H"}});
  select(3);
  press(page()->BitBtn2);
  choose(Form3->ComboBox3, "gala   ROYAL       (Breed id = 1)");
  choose(Form3->ComboBox4, "fuji   NAGA       (Breed id = 2)");
  {
    ScriptedDialogs d;
    d.answer(mbOK);
    press(Form3->BitBtn1);
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().text, "Post Error, update person");
  }
  EXPECT_FALSE(Form3->isVisible());
  DM->Query4->cancelUpdates();
  EXPECT_EQ(stored(3), "Cross|H|0|0|0");
  EXPECT_EQ(storedFamilies(), QStringList());
  EXPECT_EQ(DM->Table2->state(), DataSetState::Browse);
}

TEST_P(Breeds, FixedTextsInBothLanguages) {
  openBreeds({});
  struct Case {
    std::function<QString()> shown;
    QString english, french;
  };
  auto title = [](DBGrid* g, const char* field) {
    return [g, field] { return g->gridColumn(g->columnOfField(field)).title; };
  };
  auto label = [](QWidget* w, const char* name) {
    return [w, name] { return w->findChild<QLabel*>(name)->text(); };
  };
  auto hint = [](QWidget* w) { return [w] { return w->toolTip(); }; };
  auto caption = [](QPushButton* b) { return [b] { return b->text(); }; };
  const Case cases[] = {
      {title(page()->DBGrid7, "Given"), "Variety", "Prénom"},
      {title(page()->DBGrid7, "Prefix"), "Species ", "Préfixe"},
      {title(page()->DBGrid7, "Birth_date"), "Year", "Date naissance"},
      {title(page()->DBGrid7, "Burial_place"), "Vigor", "Lieu inhumation"},
      {title(page()->DBGrid8, "Afn"), "Season", "Afn"},
      {title(page()->DBGrid8, "Change_date"), "Change date", "Date modification"},
      {title(page()->DBGrid8, "Title_objet"), "Title object", "Titre objet"},
      {hint(page()->DBGrid8),
       "Left or right click on one of the column captions to order-up this list",
       "Click droit ou gauche sur un des titres de colonne pour trier cette colonne"},
      {caption(page()->BitBtn2), "Modify", "Modifier"},
      {caption(page()->BitBtn3), "Create", "Créer"},
      {caption(page()->BitBtn4), "Delete", "Détruire"},
      {hint(page()->BitBtn4), "Delete selected breed", "Détruire la personne selectionnée"},
      {label(Form3, "Label7"), "Year", "Date de naissance"},
      {label(Form3, "Label19"), "Hardiness", "Dates résidence"},
      {label(Form3, "Label23"), "Pollen family", "Famille du père"},
      {label(Form3, "Label30"), "Seed family", "Famille de la mère"},
      {label(Form3, "Label32"), "Picture  title", "Titre image"},
      {label(Form3, "Label34"), "Staminate Pistellate Hermaphrodite",
       "Staminate Pistellate Hermaphrodite"},
      {hint(Form3->ComboBox4), "Select the seed parent in the drop-down list",
       "Selectionner la mère dans une liste déroulante"},
      {hint(Form3->Edit1), "Select a Jpeg or Bmp file for this breed",
       "Selectionner un fichier Jpeg ou Bmp pour cette personne"},
      {label(Form4, "Label15"), "Bud break", "Référence"},
      {label(Form4, "Label23"), "Multimedia", "Multimédia"},
      {label(Form4, "Label30"), "Pollen family", "Famille du père"},
      {label(Form4, "Label31"), "Seed family", "Famille de la mère"},
      {title(Form4->DBGrid1, "File_name"), "File name", "Fichier"},
  };
  for (char language : {'E', 'F'}) {
    Language = language;
    Form1->ApplyLanguage();
    for (const Case& c : cases)
      EXPECT_EQ(c.shown(), language == 'F' ? c.french : c.english) << c.english.toStdString();
  }
}

// ---------------------------------------------------------- details window

TEST_P(Breeds, DetailsWindowShowsTheBreedAndItsParents) {
  openBreeds({{1, "Gala", "ROYAL", "S", 2},
              {2, "Élise", "écu", "P"},
              {3, "Cross", "CR", "H", 1, 1, 2, "2004", "France"},
              {4, "Lost", "LO", "S", 0, 77, 0}},
             {{1, 1, 2}, {2, 0, 0}});
  select(3);
  Form4->show();
  EXPECT_EQ(Form4->Label32->text(), "gala   ROYAL       (Breed id = 1)");
  EXPECT_EQ(Form4->Label33->text(), "Élise   éCU       (Breed id = 2)");
  EXPECT_EQ(Form4->RichEdit1->text(), "2");
  EXPECT_EQ(Form4->RichEdit2->text(), "0");
  EXPECT_EQ(Form4->DBText1->text(), "Cross");
  EXPECT_EQ(Form4->DBText7->text(), "2004");
  EXPECT_EQ(Form4->DBEdit22->text(), "3");
  EXPECT_EQ(Form4->DBEdit24->text(), "1");
  Form4->hide();

  // A parent id that names no breed shows nothing.
  select(4);
  Form4->show();
  EXPECT_EQ(Form4->Label32->text(), "");
  EXPECT_EQ(Form4->Label33->text(), "");
  EXPECT_EQ(Form4->DBEdit24->text(), "77");
  Form4->hide();
}

}  // namespace
}  // namespace vdl::test
