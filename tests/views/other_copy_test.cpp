// Two copies of the program on one database: what the other copy commits
// shows in this one while it waits for the user, with the selected breed
// kept, and never in the middle of an edit. The other copy is a connection
// of its own on the table files, committing as that copy's posts do; on a
// team database it is another session on the server.
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include "dbcontrols/dbcontrols.h"
#include "shell/database_commands.h"
#include "store/notifier.h"
#include "views/families_page.h"
#include "views/fs6.h"
#include "views/fs2.h"
#include "views/pedigree_page.h"
#include "views/persons_page.h"
#include "views/sources_page.h"
#include "tests/views/views_fixture.h"

namespace vdl::test {
namespace {

// Generous: a look comes about once a second.
constexpr int kWait = 8000;

// Lets events run until `actual` equals `wanted`, then compares them, so that
// a value that never came shows as it stands. (Qt's QTRY macros report to
// Qt's test log, which these tests do not read.)
#define EXPECT_SOON_EQ(actual, wanted)                                           \
  do {                                                                           \
    static_cast<void>(QTest::qWaitFor([&] { return (actual) == (wanted); }, kWait)); \
    EXPECT_EQ(actual, wanted);                                                   \
  } while (0)

class OtherCopyOf : public OpenDatabase {
 protected:
  void TearDown() override {
    // An error box from a look, or any message nobody expected, fails.
    for (const auto& p : seam::state().problems) ADD_FAILURE() << p.toStdString();
    OpenDatabase::TearDown();
  }

  // Breed 3 comes from family 1, of pollen parent 1 and seed parent 2; it
  // is selected. The list is in designator order: Claude, Fleur, Royal.
  void openOrchard() {
    open({{1, "Reine", "Claude", "S"},
          {2, "Belle", "Fleur", "P"},
          {3, "Gala", "Royal", "H", 1, 1, 2, "1934", "Japan"}},
         {{1, 1, 2}});
    select(3);
  }

  // Commits `sql` on table file `table` (Orchard_P, ...) as another copy
  // of the program does, through a connection of its own.
  void commitElsewhere(const QString& table, const QString& sql) { elsewhere(table, sql); }

  // The texts of one column of a data-aware grid, top to bottom.
  static QStringList column(const char* grid, const char* field) {
    auto* g = Form1->findChild<DBGrid*>(grid);
    const int c = g->columnOfField(field);
    QStringList out;
    for (int r = 0; r < g->model()->rowCount(); ++r)
      out << g->model()->data(g->model()->index(r, c)).toString();
    return out;
  }
  static int rowsOf(const char* grid) { return Form1->findChild<DBGrid*>(grid)->model()->rowCount(); }
  // The variety of the row a grid has current.
  static QString currentVariety(const char* grid) {
    auto* g = Form1->findChild<DBGrid*>(grid);
    const QModelIndex at = g->currentIndex();
    return g->model()->data(g->model()->index(at.row(), g->columnOfField("Given"))).toString();
  }
  static int selectedId() { return DM->Query4->fieldByName("Person_id").asInteger(); }

  // Another copy adds a repository, which no page shows and nothing edits,
  // and this one has looked once its table lists it: what was not read
  // again by then was held back.
  void waitForALook() {
    const int repositories = DM->Table6->recordCount();
    commitElsewhere("Orchard_R",
                    QStringLiteral("INSERT INTO REPOSIT (Repository_id, Name) VALUES (%1, 'Kew')")
                        .arg(repositories + 1));
    EXPECT_SOON_EQ(DM->Table6->recordCount(), repositories + 1);
  }
};
using OtherCopy = OnBothKinds<OtherCopyOf>;
INSTANTIATE_TEST_SUITE_P(Kinds, OtherCopy, BothKinds(), KindName);

TEST_P(OtherCopy, AddedChangedAndDeletedBreedsShowWithTheSelectedBreedKept) {
  openOrchard();
  ASSERT_EQ(text("Label15"), DatabaseLoadedText(3));
  ASSERT_EQ(text("Label37"), "Reine   Claude");
  struct Step {
    const char* what;
    const char* sql;
    QStringList varieties;  // the breed list, in designator order
    QString selected;       // the pedigree's breed line
    QString pollenParent;
  };
  const Step steps[] = {
      {"a breed added ahead of the selected one",
       "INSERT INTO PERSONS (Person_id, Given, Surname, Sex, Famc, Father_id, Mother_id) "
       "VALUES (4, 'Opal', 'Anjou', 'S', 0, 0, 0)",
       {"Opal", "Reine", "Belle", "Gala"}, "Gala   Royal", "Reine   Claude"},
      {"the selected breed's variety and year changed",
       "UPDATE PERSONS SET Given = 'Golden', Birth_date = '1950' WHERE Person_id = 3",
       {"Opal", "Reine", "Belle", "Golden"}, "Golden   Royal", "Reine   Claude"},
      {"its pollen parent deleted", "DELETE FROM PERSONS WHERE Person_id = 1",
       {"Opal", "Belle", "Golden"}, "Golden   Royal", "   "},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    commitElsewhere("Orchard_P", s.sql);
    EXPECT_SOON_EQ(column("DBGrid4", "Given"), s.varieties);
    EXPECT_SOON_EQ(text("Label43"), s.selected);
    EXPECT_EQ(column("DBGrid7", "Given"), s.varieties) << "the BREEDS tab's list";
    EXPECT_EQ(selectedId(), 3);
    EXPECT_EQ(CurrentPersonId, 3);
    EXPECT_EQ(currentVariety("DBGrid4"), s.varieties.last());
    EXPECT_EQ(text("Label37"), s.pollenParent);
    EXPECT_EQ(text("Label15"), DatabaseLoadedText(int(s.varieties.size())));
  }
  EXPECT_EQ(text("Label44"), "1950   Japan");
}

TEST_P(OtherCopy, TheSelectedBreedDeletedGivesWayToTheNextInTheList) {
  openOrchard();
  select(2);
  commitElsewhere("Orchard_P", "DELETE FROM PERSONS WHERE Person_id = 2");
  EXPECT_SOON_EQ(text("Label43"), "Gala   Royal");
  EXPECT_EQ(selectedId(), 3);
  EXPECT_EQ(CurrentPersonId, 3);
  EXPECT_EQ(column("DBGrid4", "Given"), QStringList({"Reine", "Gala"}));
}

// The other pages' lists and their counters, each on its own tab.
TEST_P(OtherCopy, FamiliesAndSourcesShowWhatTheOtherCopyAdded) {
  openOrchard();
  struct Case {
    const char* tab;
    const char* table;
    const char* sql;
    const char* grid;
    const char* field;
    QStringList shown;
    const char* counter;
    QString counted;
  };
  const Case cases[] = {
      {"_families", "Orchard_F",
       "INSERT INTO FAMILIES (Family_id, Husband_id, Wife_id) VALUES (2, 3, 2)", "DBGrid2",
       "Family_id", {"1", "2"}, "Label126", "2 families found."},
      {"_sources", "Orchard_S", "INSERT INTO SOURCE (Source_id, Author) VALUES (1, 'Dupont')",
       "DBGrid10", "Author", {"Dupont"}, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    Form1->PageControl1->setCurrentWidget(find(c.tab));
    commitElsewhere(c.table, c.sql);
    EXPECT_SOON_EQ(column(c.grid, c.field), c.shown);
    if (c.counter) EXPECT_SOON_EQ(text(c.counter), c.counted);
  }
}

TEST_P(OtherCopy, TheCurrentFamilyStaysWhenOneAheadOfItGoes) {
  open({{1, "Reine", "Claude", "S"}, {2, "Belle", "Fleur", "P"}}, {{1, 0, 0}, {2, 1, 2}, {3, 0, 0}});
  Form1->PageControl1->setCurrentWidget(Form1->_families);
  ASSERT_TRUE(DM->Table2->locate("Family_id", 2, false));
  Form1->familiesPage->FamilyDetails();
  const QString pollen = text("Label101");
  ASSERT_FALSE(pollen.trimmed().isEmpty());

  commitElsewhere("Orchard_F", "DELETE FROM FAMILIES WHERE Family_id = 1");
  EXPECT_SOON_EQ(text("Label126"), "2 families found.");
  EXPECT_EQ(text("DBText5"), "2");
  EXPECT_EQ(text("Label101"), pollen);
}

// The family list window is read once: it says when it is out of date, and
// listing again shows what the other copy did.
TEST_P(OtherCopy, TheFamilyListWindowSaysItIsOutOfDate) {
  openOrchard();
  Form1->PageControl1->setCurrentWidget(Form1->_families);
  Form1->familiesPage->BitBtn36->click();
  ASSERT_TRUE(Form7->isVisible());
  EXPECT_EQ(Form7->Label2->text(), "1 families.");

  commitElsewhere("Orchard_F", "INSERT INTO FAMILIES (Family_id, Husband_id, Wife_id) VALUES (2, 3, 2)");
  EXPECT_SOON_EQ(Form7->Label2->text(),
                 "1 families.\nChanged by another copy since: list the families again to see it.");
  EXPECT_EQ(Form7->SG1->model()->rowCount(), 1) << "the rows stay as read until listed again";

  Form1->familiesPage->BitBtn36->click();
  EXPECT_EQ(Form7->Label2->text(), "2 families.");
  EXPECT_EQ(Form7->SG1->model()->rowCount(), 2);
  Form7->hide();
}

TEST_P(OtherCopy, TheBreedBeingEditedIsLeftAloneUntilItsWindowCloses) {
  openOrchard();
  Form1->PageControl1->setCurrentWidget(Form1->_persons);
  struct Edit {
    const char* what;
    QString typed;  // into the variety box; empty: the window only opened
    const char* change;    // of the edited breed
    const char* addition;  // another breed
    QString yearAndCountryBefore, yearAndCountryAfter;
    QStringList varietiesAfter;
  };
  const Edit edits[] = {
      {"window only opened", {},
       "UPDATE PERSONS SET Birth_date = '1950' WHERE Person_id = 3",
       "INSERT INTO PERSONS (Person_id, Given, Surname, Sex, Famc, Father_id, Mother_id) "
       "VALUES (4, 'Opal', 'Anjou', 'S', 0, 0, 0)",
       "1934   Japan", "1950   Japan", {"Opal", "Reine", "Belle", "Gala"}},
      {"a variety typed", "Typed",
       "UPDATE PERSONS SET Birth_place = 'Chile' WHERE Person_id = 3",
       "INSERT INTO PERSONS (Person_id, Given, Surname, Sex, Famc, Father_id, Mother_id) "
       "VALUES (5, 'Pink', 'Zeta', 'P', 0, 0, 0)",
       "1950   Japan", "1950   Chile", {"Opal", "Reine", "Belle", "Gala", "Pink"}},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    const int breeds = rowsOf("DBGrid7");
    QTest::mouseClick(Form1->personsPage->BitBtn2, Qt::LeftButton);  // Modify
    ASSERT_TRUE(Form3->isVisible());
    if (!e.typed.isEmpty()) type(Form3->DBEdit1, e.typed);
    const QString year = Form3->DBEdit7->text(), country = Form3->DBEdit8->text();

    commitElsewhere("Orchard_P", e.change);
    commitElsewhere("Orchard_P", e.addition);
    waitForALook();
    waitForALook();
    EXPECT_EQ(Form3->DBEdit1->text(), e.typed.isEmpty() ? "Gala" : e.typed);
    EXPECT_EQ(Form3->DBEdit7->text(), year);
    EXPECT_EQ(Form3->DBEdit8->text(), country);
    EXPECT_EQ(DM->Query4->state(), e.typed.isEmpty() ? DataSetState::Browse : DataSetState::Edit);
    EXPECT_EQ(rowsOf("DBGrid7"), breeds);
    // Nor does the pedigree show a variety nobody validated.
    EXPECT_EQ(text("Label43"), "Gala   Royal");
    EXPECT_EQ(text("Label44"), e.yearAndCountryBefore);

    QTest::mouseClick(Form3->BitBtn2, Qt::LeftButton);  // Cancel
    ASSERT_FALSE(Form3->isVisible());
    EXPECT_SOON_EQ(text("Label44"), e.yearAndCountryAfter);
    EXPECT_EQ(text("Label43"), "Gala   Royal");
    EXPECT_EQ(column("DBGrid7", "Given"), e.varietiesAfter);
    EXPECT_EQ(selectedId(), 3);
    EXPECT_EQ(text("Label15"), DatabaseLoadedText(int(e.varietiesAfter.size())));
  }
}

TEST_P(OtherCopy, ASourceBeingTypedIsLeftAloneUntilItIsCancelled) {
  openOrchard();
  Form1->PageControl1->setCurrentWidget(Form1->_sources);
  SourcesPage* page = Form1->sourcesPage;
  commitElsewhere("Orchard_S", "INSERT INTO SOURCE (Source_id, Author) VALUES (1, 'Dupont')");
  EXPECT_SOON_EQ(column("DBGrid10", "Author"), QStringList({"Dupont"}));

  for (bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "typed" : "only opened");
    const QStringList before = column("DBGrid10", "Author");
    QTest::mouseClick(page->BitBtn16, Qt::LeftButton);  // Modify
    if (typed) type(page->DBEdit9, "Durand");
    commitElsewhere("Orchard_S",
                    QStringLiteral("INSERT INTO SOURCE (Source_id, Author) VALUES (%1, 'Martin')")
                        .arg(before.size() + 1));
    waitForALook();
    waitForALook();
    EXPECT_EQ(rowsOf("DBGrid10"), int(before.size()));
    EXPECT_EQ(page->DBEdit9->text(), typed ? "Durand" : "Dupont");
    QTest::mouseClick(page->BitBtn31, Qt::LeftButton);  // Cancel
    EXPECT_SOON_EQ(rowsOf("DBGrid10"), int(before.size()) + 1);
  }
}

TEST_P(OtherCopy, OwnWritesAreNotTakenForAnotherCopys) {
  openOrchard();
  QSignalSpy refreshed(&notifier(), &Notifier::breedsChangedElsewhere);
  Form1->PageControl1->setCurrentWidget(Form1->_persons);
  QTest::mouseClick(Form1->personsPage->BitBtn2, Qt::LeftButton);  // Modify
  type(Form3->DBEdit1, "Golden");
  QTest::mouseClick(Form3->BitBtn1, Qt::LeftButton);  // Validation
  ASSERT_FALSE(Form3->isVisible());
  ASSERT_EQ(rows("SELECT Given FROM Orchard_P WHERE Person_id = 3"), QStringList({"Golden"}));
  waitForALook();
  waitForALook();
  // The repositories the other copy added are its only commits: nothing
  // was redone for this copy's own validation.
  EXPECT_EQ(refreshed.count(), 0);
}

}  // namespace
}  // namespace vdl::test
