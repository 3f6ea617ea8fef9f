// The PEDIGREE tab through the real main window.
#include <QAbstractButton>
#include <QPushButton>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <functional>

#include "dbcontrols/dbcontrols.h"
#include "store/breeds.h"
#include "store/notifier.h"
#include "views/fs2.h"
#include "views/grid_ordering.h"
#include "views/multimedia_page.h"
#include "views/pedigree_page.h"
#include "views/persons_page.h"
#include "tests/views/views_fixture.h"

namespace vdl::test {
namespace {

// Every test here runs once per database kind. The breeds are given as id, variety, designator,
// sex letter, family of origin and the two parent ids, then further lines. Families are given as
// id, pollen parent and seed parent.
class PedigreeOf : public OpenDatabase {
 protected:
  void SetUp() override {
    OpenDatabase::SetUp();
    // There are 19 breeds in all, which the store test relies on when it counts 20 rows and then
    // 19. Breed 1 has a full three-generation tree through families 10, 11 and 12. Family 13 names
    // pollen parent 99, which no breed has. Breed 12 has an empty variety, breed 13 has the
    // unknown sex letter "X", and breed 19's accented designator sorts last.
    open(
        {
            {1, "Child", "CH", "P", 10, 2, 3, "2001", "France", "upright", "red"},
            {2, "Pollen", "PO", "S", 11, 4, 5, "1950", "Canada"},
            {3, "Seed", "SE", "P", 12, 6, 7},
            {4, "Pgf", "A", "S"},
            {5, "Pgm", "B", "P"},
            {6, "Mgf", "C", "S"},
            {7, "Mgm", "D", "P"},
            {8, "Orphan", "OR", "H"},
            {9, "Lost", "LO", "?", 13},
            {10, "Kid one", "K1", "S", 0, 0, 1},
            {11, "Kid two", "K2", "H", 0, 1, 0},
            {12, "", "K3", "S", 0, 0, 1},
            {13, "Strange", "ST", "X"},
            {14, "Herm", "HE", "H"},
            {15, "Hk1", "HA", "S", 0, 14, 0},
            {16, "Hk2", "HB", "S", 0, 0, 14},
            {17, "Lk", "LK", "S", 0, 0, 9},
            {18, "Sk", "SK", "S", 0, 13, 0},
            {19, "Élise", "ÉCU", "S"},
        },
        {{10, 2, 3}, {11, 4, 5}, {12, 6, 7}, {13, 99, 3}});
  }
  // The page under test, reached through the real main window.
  PedigreePage* page() { return Form1->pedigreePage; }
};
using Pedigree = OnBothKinds<PedigreeOf>;
// Names each instance after its database kind.
INSTANTIATE_TEST_SUITE_P(Kinds, Pedigree, BothKinds(), KindName);

// Breed 1 is checked on every pedigree line: its own, its parents' and its four grandparents'.
TEST_P(Pedigree, RefreshShowsParentsAndGrandparents) {
  select(1);
  // The pairs are label and expected text. A missing field leaves only the three-space separator,
  // as in "   " for Label39.
  const std::pair<const char*, const char*> lines[] = {
      {"Label43", "Child   CH"},   {"Label44", "2001   France"}, {"Label45", "upright   red"},
      {"Label37", "Pollen   PO"},  {"Label38", "1950   Canada"}, {"Label39", "   "},
      {"Label40", "Seed   SE"},    {"Label41", "   "},
      {"Label25", "Pgf   A"},      {"Label28", "Pgm   B"},
      {"Label31", "Mgf   C"},      {"Label34", "Mgm   D"}};
  // The label name is streamed, so a failing line says which panel it was.
  for (const auto& [name, expected] : lines) EXPECT_EQ(text(name), expected) << name;
  EXPECT_EQ(CurrentPersonId, 1);
  EXPECT_EQ(CurrentSex, "P");
  EXPECT_EQ(CurrentFamilyId, 10);
  // The ids are compared as pairs so that a failure prints both ids together.
  EXPECT_EQ(std::make_pair(PedigreeFatherId, PedigreeMotherId), std::make_pair(2, 3));
  EXPECT_EQ(std::make_pair(FatherFamilyId, MotherFamilyId), std::make_pair(11, 12));
  EXPECT_EQ(PaternalGrandfatherId, 4);
  EXPECT_EQ(PaternalGrandmotherId, 5);
  EXPECT_EQ(MaternalGrandfatherId, 6);
  EXPECT_EQ(MaternalGrandmotherId, 7);
  // Only lines that lead to another breed get the pointing hand; the selected breed's own line
  // gets the what's-this cursor.
  for (const char* name : {"Label37", "Label40", "Label25", "Label28", "Label31", "Label34"})
    EXPECT_EQ(find(name)->cursor().shape(), Qt::PointingHandCursor) << name;
  EXPECT_EQ(find("Label43")->cursor().shape(), Qt::WhatsThisCursor);
  // The expected colours are the panel colours the page shows for breed 1 and are kept as they
  // stand.
  EXPECT_EQ(find("Panel2")->palette().color(QPalette::Window), QColor(240, 156, 156));
  for (const char* name : {"Panel3", "Panel8"})
    EXPECT_EQ(find(name)->palette().color(QPalette::Window), QColor(Qt::white));

  // Clicking the seed parent's line walks up to it.
  QTest::mouseClick(find("Label40"), Qt::LeftButton);
  // Breed 3 comes from family 12, so its pollen parent line now shows breed 6.
  EXPECT_EQ(CurrentPersonId, 3);
  EXPECT_EQ(text("Label37"), "Mgf   C");
  EXPECT_EQ(DM->Query4->fieldByName("Person_id").asInteger(), 3);
  // A second click on the same line follows breed 3's seed parent, which is breed 7.
  QTest::mouseClick(find("Label40"), Qt::LeftButton);
  EXPECT_EQ(CurrentPersonId, 7);
  EXPECT_EQ(text("Label43"), "Mgm   D");
}

// A breed with no family, or with a family naming a missing parent, shows blank lines. Clicking
// one goes nowhere.
TEST_P(Pedigree, MissingFamilyOrParentShowsBlankPanels) {
  // This is created before the selection so that any message box shown by the refresh is recorded.
  ScriptedDialogs d;
  select(8);  // Famc 0
  for (const char* name : {"Label37", "Label40", "Label25", "Label28", "Label31", "Label34"}) {
    EXPECT_EQ(text(name), "   ") << name;
    // A blank line must not look clickable.
    EXPECT_EQ(find(name)->cursor().shape(), Qt::ArrowCursor) << name;
  }
  // The four ids are checked as a sum, which is zero when all four are zero.
  EXPECT_EQ(PedigreeFatherId + PedigreeMotherId + PaternalGrandfatherId + MaternalGrandmotherId, 0);
  QTest::mouseClick(find("Label37"), Qt::LeftButton);
  EXPECT_EQ(CurrentPersonId, 8);
  // A click on an empty line with id 0 stays silent.
  EXPECT_TRUE(d.messages().empty());

  // A family naming a deleted pollen parent: blank panel, id kept, warning.
  select(9);
  // Family 13's pollen parent 99 does not exist, yet the id is kept; only the click reports it.
  EXPECT_EQ(text("Label37"), "   ");
  EXPECT_EQ(PedigreeFatherId, 99);
  EXPECT_EQ(text("Label40"), "Seed   SE");
  // The warning box is answered in advance, before the click raises it.
  d.answer(mbOK);
  QTest::mouseClick(find("Label37"), Qt::LeftButton);
  ASSERT_EQ(d.messages().size(), 1u);
  EXPECT_EQ(d.lastMessage().kind, MsgKind::Warning);
  EXPECT_EQ(d.lastMessage().text, "Person id  N°  99 not found anymore in the database");
  // The failure text is kept as written; the check is that the click left breed 9 selected.
  EXPECT_EQ(CurrentPersonId, 9) << "selection changed";
  EXPECT_EQ(DM->Query4->fieldByName("Person_id").asInteger(), 9);
}

// The sex letter decides which parent column is searched for offspring, traced on the fixture.
// Breed 1 ("P") gets the breeds whose seed parent it is (10 and 12) but not 11. Breed 2 ("S") gets
// breed 1. Breed 14 ("H") matches both columns. Breed 9 ("?") gets breed 17 as seed parent. Breed
// 13 ("X") gets none even though breed 18 names it.
TEST_P(Pedigree, OffspringFollowTheSexLetter) {
  const struct {
    int id;
    std::vector<int> children;
  } cases[] = {{1, {10, 12}}, {2, {1}}, {14, {15, 16}}, {9, {17}}, {13, {}}, {8, {}}};
  for (const auto& c : cases) {
    select(c.id);
    EXPECT_EQ(OffspringCount, int(c.children.size())) << c.id;
    // The offspring picture shows only when there is at least one offspring.
    EXPECT_EQ(find("Image3")->isVisible(), !c.children.empty()) << c.id;
    if (c.children.empty()) continue;
    std::vector<int> got;
    // Query5 holds the offspring rows; they are sorted first because their order is not under
    // test.
    for (DM->Query5->first(); !DM->Query5->eof(); DM->Query5->next())
      got.push_back(DM->Query5->fieldByName("Person_id").asInteger());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, c.children) << c.id;
  }
}

// Breed 1's two offspring are breed 10 ("Kid one") and breed 12, whose variety is empty.
TEST_P(Pedigree, ClickingAnOffspringJumpsToIt) {
  select(1);
  auto* grid = find<DBGrid>("DBGrid14");
  ASSERT_EQ(grid->model()->rowCount(), 2);
  const int nameCol = 0;
  int emptyRow = -1, kidRow = -1;
  for (int r = 0; r < 2; ++r)
    (grid->model()->data(grid->model()->index(r, nameCol)).toString().isEmpty() ? emptyRow : kidRow) = r;
  ASSERT_GE(emptyRow, 0);
  ASSERT_GE(kidRow, 0);
  // A row without a breed name is not a way out.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                    grid->visualRect(grid->model()->index(emptyRow, nameCol)).center());
  EXPECT_EQ(CurrentPersonId, 1);
  // Another column does not jump either.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                    grid->visualRect(grid->model()->index(kidRow, 2)).center());
  EXPECT_EQ(CurrentPersonId, 1);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                    grid->visualRect(grid->model()->index(kidRow, nameCol)).center());
  EXPECT_EQ(CurrentPersonId, 10);
}

// Only the lower-case extensions ".jpg" and ".bmp" show. Upper-case ones, a missing file and an
// empty path give no picture and no tooltip.
TEST_P(Pedigree, PicturesOnlyForLowerCaseJpgAndBmp) {
  QImage img(40, 30, QImage::Format_RGB32);
  img.fill(Qt::darkGreen);
  const QString dir = withSeparator(tmp.path());
  ASSERT_TRUE(img.save(dir + "a.jpg", "JPEG"));
  ASSERT_TRUE(img.save(dir + "b.bmp", "BMP"));
  ASSERT_TRUE(img.save(dir + "c.JPG", "JPEG"));
  ASSERT_TRUE(img.save(dir + "d.BMP", "BMP"));
  // The file has a picture's extension but not picture content, for the beep case below.
  writeAll(dir + "broken.jpg", "not a picture");
  const struct {
    QString file;
    bool shown;
  } cases[] = {{dir + "a.jpg", true},  {dir + "c.JPG", false}, {dir + "b.bmp", true},
               {dir + "d.BMP", false}, {dir + "gone.jpg", false}, {QString(), false}};
  auto* image = find<QLabel>("Image1");
  for (const auto& c : cases) {
    // Each case rewrites breed 8's picture path through the dataset and then refreshes the
    // pedigree by hand.
    DM->Query4->locate("Person_id", 8, true);
    PersonEditMode = 1;
    DM->Query4->edit();
    DM->Query4->fieldByName("File_objet").setAsString(c.file);
    DM->Query4->post();
    RefreshPedigree();
    // A shown picture carries its path as the tooltip.
    EXPECT_EQ(!image->pixmap().isNull(), c.shown) << c.file.toStdString();
    EXPECT_EQ(image->toolTip(), c.shown ? c.file : QString()) << c.file.toStdString();
  }
  // A picture that cannot be read beeps and leaves the last one shown.
  DM->Query4->edit();
  DM->Query4->fieldByName("File_objet").setAsString(dir + "a.jpg");
  DM->Query4->post();
  RefreshPedigree();
  // The recorder starts after the good picture is shown, so exactly one beep is counted, from the
  // broken file.
  ScriptedDialogs d;
  DM->Query4->edit();
  DM->Query4->fieldByName("File_objet").setAsString(dir + "broken.jpg");
  DM->Query4->post();
  RefreshPedigree();
  EXPECT_EQ(d.state().beeps, 1);
  EXPECT_FALSE(image->pixmap().isNull());
  EXPECT_EQ(image->toolTip(), dir + "a.jpg");
}

TEST_P(Pedigree, ListClickRefreshesAndIndicatorTitleBeeps) {
  auto* grid = find<DBGrid>("DBGrid4");
  // Row 3 is an arbitrary row; the selected breed is read back rather than assumed.
  const int row = 3;
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                    grid->visualRect(grid->model()->index(row, 1)).center());
  const int id = DM->Query4->fieldByName("Person_id").asInteger();
  EXPECT_EQ(CurrentPersonId, id);
  ScriptedDialogs d;
  // The query text is kept so that it can be compared after the corner click.
  const QStringList before = DM->Query4->sql();
  // The corner button of the grid's header is its first button child.
  auto* corner = grid->findChild<QAbstractButton*>();
  ASSERT_NE(corner, nullptr);
  QTest::mouseClick(corner, Qt::LeftButton);
  // The indicator title does not order anything: it beeps and leaves the query as it was.
  EXPECT_EQ(d.state().beeps, 1);
  EXPECT_EQ(DM->Query4->sql(), before);
}

// Title clicks of the breed list: clause, rows and title colours.
TEST_P(Pedigree, TitlesOrderTheBreedList) {
  // A left click orders ascending and a right click descending. In the clauses, 2 is the
  // designator and 3 the variety.
  auto* grid = find<DBGrid>("DBGrid4");
  auto* header = grid->horizontalHeader();
  const int given = grid->columnOfField("Given"), surname = grid->columnOfField("Surname");
  const struct {
    int column;
    Qt::MouseButton button;
    QString clause;
    // The first rows follow the fixture. An empty variety (breed 12, "K3") sorts first ascending,
    // and "ÉCU"/"Élise" sorts last ascending, so it comes first descending.
    QString first;  // designator of the first row
  } cases[] = {
      {surname, Qt::RightButton, "order by 2 DESC, 3", "ÉCU"},
      {given, Qt::LeftButton, "order by 3, 2", "K3"},
      {given, Qt::RightButton, "order by 3 DESC, 2", "ÉCU"},
      {surname, Qt::LeftButton, "order by 2, 3", "A"},
  };
  for (const auto& c : cases) {
    // The click lands 5 pixels inside the section, halfway down the header.
    QTest::mouseClick(header->viewport(), c.button, {},
                      QPoint(header->sectionViewportPosition(c.column) + 5, header->height() / 2));
    EXPECT_EQ(DM->Query4->sql().last(), c.clause);
    // Each reorder makes the first row the selected breed.
    EXPECT_EQ(DM->Query4->recNo(), 0);
    EXPECT_EQ(DM->Query4->fieldByName("Surname").asString(), c.first) << c.clause.toStdString();
    EXPECT_EQ(CurrentPersonId, DM->Query4->fieldByName("Person_id").asInteger());
    // Only the ordering column's title turns green; the other goes back to the button colour.
    EXPECT_EQ(grid->titleColor(c.column), QColor(Qt::green));
    const int other = c.column == given ? surname : given;
    EXPECT_EQ(grid->titleColor(other), QApplication::palette().color(QPalette::Button));
  }
  // Breed names of one designator stay ascending in a descending designator order.
  QTest::mouseClick(header->viewport(), Qt::RightButton, {},
                    QPoint(header->sectionViewportPosition(surname) + 5, header->height() / 2));
  // Both strings start null, so the first row is skipped. isNull rather than isEmpty marks the
  // start, because a real row can hold an empty string.
  QString lastSurname, lastGiven;
  for (DM->Query4->first(); !DM->Query4->eof(); DM->Query4->next()) {
    const QString s = DM->Query4->fieldByName("Surname").asString();
    const QString g = DM->Query4->fieldByName("Given").asString();
    if (!lastSurname.isNull()) {
      EXPECT_GE(lastSurname, s);
      if (s == lastSurname) {
        // Rows with the same designator must keep their varieties ascending, since only the first
        // key is reversed.
        EXPECT_LE(lastGiven, g);
      }
    }
    lastSurname = s;
    lastGiven = g;
  }
}

// What the pedigree page shows is the breed the lists select.
void expectShowsSelectedBreed(const char* what) {
  // This check is shared by the tests below.
  Query* q = DM->Query4;
  EXPECT_EQ(CurrentPersonId, q->fieldByName("Person_id").asInteger()) << what;
  EXPECT_EQ(Form1->findChild<QLabel*>("Label43")->text(),
            q->fieldByName("Given").asString() + "   " + q->fieldByName("Surname").asString())
      << what;
}

// However the selection moves, the pedigree follows it once the event that
// moved it is handled, with one refresh.
TEST_P(Pedigree, FollowsTheSelectionHoweverItMoves) {
  // The list opens ordered by designator, so from breed 1 ("CH") a step down reaches breed 7
  // ("D").
  auto* list = find<DBGrid>("DBGrid4");
  select(1);
  // A click on the variety of the selected row: typing searches that column.
  const int given = list->columnOfField("Given");
  // The click also moves focus to the list, which the key cases need.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualRect(list->model()->index(DM->Query4->recNo(), given)).center());
  // The spy starts after the setup click, so only the refreshes from the cases are counted.
  QSignalSpy refreshes(&notifier(), &Notifier::pedigreeRefreshed);
  const struct {
    const char* what;
    std::function<void()> act;
    int id;  // the breed then selected; 0 for the one the list lands on
    const char* pollenParent;
  } cases[] = {
      {"arrow down in the breed list", [&] { QTest::keyClick(list, Qt::Key_Down); }, 7, "   "},
      {"arrow up", [&] { QTest::keyClick(list, Qt::Key_Up); }, 1, "Pollen   PO"},
      {"typing a variety in the list", [&] { QTest::keyClicks(list, "Pol"); }, 2, "Pgf   A"},
      {"arrow down on the BREEDS tab",
       [&] {
         Form1->PageControl1->setCurrentWidget(Form1->_persons);
         QTest::keyClick(Form1->personsPage->DBGrid7, Qt::Key_Down);
       },
       3, "Mgf   C"},
      {"arrow up in the BREEDS tab's lower grid",
       [&] { QTest::keyClick(Form1->personsPage->DBGrid8, Qt::Key_Up); }, 2, "Pgf   A"},
      {"the selected breed deleted", [&] { ASSERT_TRUE(DeleteSelectedBreed(*DM)); }, 3, "Mgf   C"},
      {"a new breed created", [&] { QTest::mouseClick(Form1->personsPage->BitBtn3, Qt::LeftButton); },
       0, "   "},
      {"its creation cancelled", [&] { QTest::mouseClick(Form3->BitBtn2, Qt::LeftButton); }, 4,
       "   "},
  };
  // The cases run in order and each starts from the previous one's selection. For example,
  // deleting breed 2 leaves breed 3, and the cancelled creation lands on breed 4, first in
  // designator order.
  for (const auto& c : cases) {
    refreshes.clear();
    c.act();
    // The refresh comes once the moving event is handled, so events run before counting.
    QCoreApplication::processEvents();
    // An id of 0 marks the new breed, whose id is not known in advance.
    if (c.id) {
      EXPECT_EQ(DM->Query4->fieldByName("Person_id").asInteger(), c.id) << c.what;
    }
    expectShowsSelectedBreed(c.what);
    EXPECT_EQ(text("Label37"), c.pollenParent) << c.what;
    // Exactly one refresh is expected: none would leave the pedigree stale, and two would mean a
    // double refresh.
    EXPECT_EQ(refreshes.count(), 1) << c.what;
  }
  // The cancel case closed the edit window, so the tab switches below meet no open dialog.
  ASSERT_FALSE(Form3->isVisible());

  // The MULTIMEDIA tab names the breed the keys moved to.
  Form1->PageControl1->setCurrentWidget(Form1->_pedigree);
  QTest::keyClick(list, Qt::Key_Up);
  QCoreApplication::processEvents();
  const int id = DM->Query4->fieldByName("Person_id").asInteger();
  Form1->PageControl1->setCurrentWidget(Form1->_multimedia);
  // The MULTIMEDIA page's label must end with the id of the breed the key moved to.
  EXPECT_TRUE(Form1->multimediaPage->Label111->text().endsWith(
      QStringLiteral("(Breed id = %1)").arg(id)))
      << Form1->multimediaPage->Label111->text().toStdString();
}

// The commands that refresh on their own refresh once, even when events run
// between the move and their refresh.
TEST_P(Pedigree, CommandsThatMoveTheSelectionRefreshOnce) {
  // These commands refresh by themselves; the point is that the list's own selection handling must
  // not add a second refresh.
  auto* list = find<DBGrid>("DBGrid4");
  select(1);
  QSignalSpy refreshes(&notifier(), &Notifier::pedigreeRefreshed);
  // Taken before any case runs, as all the cases share the list.
  const QPoint row5 = list->visualRect(list->model()->index(5, list->columnOfField("Given"))).center();
  const struct {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"a jump to the seed parent", [&] { QTest::mouseClick(find("Label40"), Qt::LeftButton); }},
      {"a jump to an offspring",
       [&] {
         auto* kids = find<DBGrid>("DBGrid14");
         QTest::mouseClick(kids->viewport(), Qt::LeftButton, {},
                           kids->visualRect(kids->model()->index(0, 0)).center());
       }},
      {"a click in the list, events running between press and release",
       [&] {
         // Events running between press and release let any queued selection handling fire early.
         QTest::mousePress(list->viewport(), Qt::LeftButton, {}, row5);
         QCoreApplication::processEvents();
         QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, row5);
       }},
      {"a title click that reorders the list",
       [&] {
         QHeaderView* h = list->horizontalHeader();
         QTest::mouseClick(h->viewport(), Qt::RightButton, {},
                           QPoint(h->sectionViewportPosition(list->columnOfField("Given")) + 5,
                                  h->height() / 2));
       }},
      {"the database opened again",
       [&] {
         // The file dialog is scripted to choose the same database, so the toolbar button reopens
         // it.
         ScriptedDialogs quiet;
         quiet.pick(data + "Orchard.vdl");
         QTest::mouseClick(Form1->findChild<QToolButton*>("ToolButton2"), Qt::LeftButton);
       }},
  };
  for (const auto& c : cases) {
    const int before = CurrentPersonId;
    refreshes.clear();
    c.act();
    QCoreApplication::processEvents();
    // Each case must move the selection, so the single refresh counted really belongs to it.
    EXPECT_NE(CurrentPersonId, before) << c.what;
    expectShowsSelectedBreed(c.what);
    EXPECT_EQ(refreshes.count(), 1) << c.what;
  }
}

// A breed written by a store call alone, without any page code around it,
// shows in the breed lists and the pedigree once the call is over: the
// pages hear of it through the notifier.
TEST_P(Pedigree, BreedsWrittenByTheStoreShowWithoutPageCode) {
  // Breed 8 has no family and no offspring, so the lines start blank.
  select(8);
  auto* list = find<DBGrid>("DBGrid4");
  // The BREEDS tab's upper grid must follow the same writes as the pedigree's list.
  auto* upper = Form1->personsPage->DBGrid7;
  QSignalSpy refreshes(&notifier(), &Notifier::pedigreeRefreshed);
  int created = 0;
  const struct {
    const char* what;
    std::function<void()> act;
    int rows;
    const char *breed, *pollenParent, *seedParent;
  } cases[] = {
      {"a breed created", [&] { created = CreateBreed(*DM); }, 20, "   ", "   ", "   "},
      {"its name and parents validated",
       [&] {
         DM->Query4->edit();
         DM->Query4->fieldByName("Given").setAsString("New");
         DM->Query4->fieldByName("Surname").setAsString("NW");
         // Parents 2 and 3 are passed to the call; the expected lines show them as "Pollen PO" and
         // "Seed SE".
         ASSERT_EQ(ValidateBreed(*DM, 2, 3, QString()).result, BreedWrite::Stored);
       },
       20, "New   NW", "Pollen   PO", "Seed   SE"},
      {"the breed deleted", [&] { ASSERT_TRUE(DeleteSelectedBreed(*DM)); }, 19, nullptr, nullptr,
       nullptr},
  };
  for (const auto& c : cases) {
    refreshes.clear();
    c.act();
    QCoreApplication::processEvents();
    EXPECT_EQ(list->model()->rowCount(), c.rows) << c.what;
    EXPECT_EQ(upper->model()->rowCount(), c.rows) << c.what;
    // The grid's current row must match the dataset's record after each write.
    EXPECT_EQ(list->currentIndex().row(), DM->Query4->recNo()) << c.what;
    expectShowsSelectedBreed(c.what);
    // A null breed text marks the deletion case, after which the selection must have left the
    // deleted breed.
    if (c.breed) {
      EXPECT_EQ(CurrentPersonId, created) << c.what;
      EXPECT_EQ(text("Label43"), c.breed) << c.what;
      EXPECT_EQ(text("Label37"), c.pollenParent) << c.what;
      EXPECT_EQ(text("Label40"), c.seedParent) << c.what;
      EXPECT_EQ(list->model()->data(list->model()->index(DM->Query4->recNo(),
                                                         list->columnOfField("Given")))
                    .toString(),
                DM->Query4->fieldByName("Given").asString())
          << c.what;
    } else {
      EXPECT_NE(CurrentPersonId, created) << c.what;
    }
    // Each store call triggers exactly one pedigree refresh.
    EXPECT_EQ(refreshes.count(), 1) << c.what;
  }
}

// OrderClause is tested directly, without a database. The numbers are the columns the clause
// orders by. Most fields add designator and variety (2 and 3) as tie-breaks, the variety adds only
// 2, and Afn and Ssn add none.
TEST(OrderClauses, EveryOrderingTitle) {
  const struct {
    const char *grid, *field, *asc, *desc;
  } cases[] = {
      {"DBGrid4", "Given", "order by 3, 2", "order by 3 DESC, 2"},
      {"DBGrid7", "Surname", "order by 2, 3", "order by 2 DESC, 3"},
      {"DBGrid7", "Sex", "order by 7, 2, 3", "order by 7 DESC, 2, 3"},
      {"DBGrid7", "Birth_date", "order by 8, 2, 3", "order by 8 DESC, 2, 3"},
      {"DBGrid7", "Burial_place", "order by 13, 2, 3", "order by 13 DESC, 2, 3"},
      {"DBGrid8", "Afn", "order by 14", "order by 14 DESC"},
      {"DBGrid8", "Ssn", "order by 15", "order by 15 DESC"},
      {"DBGrid8", "Reference", "order by 16, 2, 3", "order by 16 DESC, 2, 3"},
      {"DBGrid8", "Change_date", "order by 18, 2, 3", "order by 18 DESC, 2, 3"},
      {"DBGrid8", "Resid_place", "order by 22, 2, 3", "order by 22 DESC, 2, 3"},
      {"DBGrid8", "Source", "order by 24, 2, 3", "order by 24 DESC, 2, 3"},
      {"DBGrid8", "Title_objet", "order by 27, 2, 3", "order by 27 DESC, 2, 3"},
      {"DBGrid4", "Sex", "", ""},
      {"DBGrid8", "Given", "", ""},
      {"DBGrid7", "Person_id", "", ""},
  };
  // The middle button gives the descending clause, as the right button does. A field that does not
  // order its grid gives an empty clause for every button.
  for (const auto& c : cases) {
    EXPECT_EQ(OrderClause(c.grid, c.field, Qt::LeftButton), c.asc) << c.grid << " " << c.field;
    EXPECT_EQ(OrderClause(c.grid, c.field, Qt::RightButton), c.desc) << c.grid << " " << c.field;
    EXPECT_EQ(OrderClause(c.grid, c.field, Qt::MiddleButton), c.desc) << c.grid << " " << c.field;
  }
}

}  // namespace
}  // namespace vdl::test
