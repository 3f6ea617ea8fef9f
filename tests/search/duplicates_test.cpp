// The check for doubles through the toolbar: which neighbours are reported,
// in which words, and where it leaves the breed list.
#include <sqlite3.h>

#include "dbcontrols/dbcontrols.h"
#include "search/duplicates.h"
#include "platform/seams.h"
#include "views/pedigree_page.h"
#include "tests/views/views_fixture.h"

namespace vdl::test {
namespace {

class DoublesOf : public OpenDatabase {
 protected:
  // The texts of the boxes the check shows, answered as they come.
  QStringList check(int expectedBoxes) {
    ScriptedDialogs d;
    for (int i = 0; i < expectedBoxes; ++i) d.answer(mbOK);
    QTest::mouseClick(Form1->ToolButton7, Qt::LeftButton);
    QStringList out;
    for (const auto& m : d.messages()) {
      EXPECT_EQ(m.kind, MsgKind::Information);
      EXPECT_EQ(m.buttons, MsgButtons(mbOK));
      out << m.text;
    }
    return out;
  }
};
using Doubles = OnBothKinds<DoublesOf>;
INSTANTIATE_TEST_SUITE_P(Kinds, Doubles, BothKinds(), KindName);

TEST_P(Doubles, NeighboursWithTheSameNameAndDesignatorAreReportedPairByPair) {
  struct Case {
    const char* what;
    std::vector<Breed> breeds;
    QStringList boxes;
  };
  const Case cases[] = {
      {"one breed", {{1, "Gala", "GALA", "H"}}, {}},
      {"letter case differs", {{1, "Gala", "GALA", "H"}, {2, "gala", "GALA", "H"}}, {}},
      {"a trailing space", {{1, "Gala", "GALA", "H"}, {2, "Gala ", "GALA", "H"}}, {}},
      {"same name, other designator", {{1, "Gala", "GALA", "H"}, {2, "Gala", "ROYAL", "H"}}, {}},
      {"three alike among others",
       {{4, "Gala", "GALA", "H"}, {9, "Fuji", "NAGA", "P"}, {2, "Gala", "GALA", "S"},
        {7, "Gala", "GALA", "H"}},
       {"Double between\n - Gala GALA  (id 4)\nand \n - Gala GALA  (id 2)",
        "Double between\n - Gala GALA  (id 2)\nand \n - Gala GALA  (id 7)"}},
      {"empty names and designators", {{3, "", "", "?"}, {5, "", "", "?"}},
       {"Double between\n -    (id 3)\nand \n -    (id 5)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh database and main window for each case.
    destroyForms();
    QDir(data).removeRecursively();
    QDir().mkpath(data);
    ASSERT_TRUE(dbs.make(data, "Orchard"));
    open(c.breeds, {});
    EXPECT_EQ(check(int(c.boxes.size())), c.boxes);
    // The list stays in designator order with its cursor on the last breed.
    EXPECT_EQ(DM->Query4->sql().last(), "order by 2, 3");
    EXPECT_EQ(DM->Query4->recNo(), DM->Query4->recordCount() - 1);
    DBGrid* list = Form1->pedigreePage->DBGrid4;
    EXPECT_EQ(list->titleColor(list->columnOfField("Surname")), QColor(Qt::green));
    // ... and the pedigree shows that breed.
    EXPECT_EQ(CurrentPersonId, DM->Query4->fieldByName("Person_id").asInteger());
    EXPECT_EQ(text("Label43"), DM->Query4->fieldByName("Given").asString() + "   " +
                                   DM->Query4->fieldByName("Surname").asString());
  }
}

TEST_P(Doubles, FrenchBoxNothingWrittenAndThePedigreeOnTheLastBreed) {
  open({{1, "Reinette", "REINE", "H"}, {2, "Reinette", "REINE", "H"}, {3, "Belle", "A", "P"}}, {});
  select(3);
  Language = 'F';
  EXPECT_EQ(check(1), QStringList{"Doublon entre\n - Reinette REINE  (id 1)\net \n - Reinette "
                                  "REINE  (id 2)"});
  // The list ends on the last breed in designator order, and so does
  // everything that shows the selected breed.
  EXPECT_EQ(CurrentPersonId, 2);
  EXPECT_EQ(text("Label43"), "Reinette   REINE");
  Query q("count");
  q.setDatabaseName(data);
  q.sql() << "select count(*) from Orchard_P";
  q.open();
  EXPECT_EQ(q.field(0).asInteger(), 3);
}

// The boxes come once the pass over the table is finished: a box lets
// events through, and a click then must find no statement half stepped. The
// check itself lets no events through.
TEST_P(Doubles, NoEventsWhileTheTableIsRead) {
  open({{1, "Gala", "GALA", "H"}, {2, "Gala", "GALA", "H"}, {3, "Fuji", "NAGA", "P"},
        {4, "Fuji", "NAGA", "P"}},
       {});
  ScriptedDialogs d;
  d.answer(mbOK);
  d.answer(mbOK);
  std::vector<QString> stepping;  // a statement still stepping at each box
  d.state().onMessage = [&](const seam::ShownMessage&) {
    QString busy;
    for (sqlite3_stmt* st = sqlite3_next_stmt(Engine::instance().db(), nullptr); st;
         st = sqlite3_next_stmt(Engine::instance().db(), st))
      if (sqlite3_stmt_busy(st)) busy += QString::fromUtf8(sqlite3_sql(st)) + "\n";
    stepping.push_back(busy);
  };
  const int pumps = d.state().pumps;
  QTest::mouseClick(Form1->ToolButton7, Qt::LeftButton);
  EXPECT_EQ(d.state().pumps, pumps);
  ASSERT_EQ(stepping.size(), 2u);
  for (const QString& busy : stepping) EXPECT_TRUE(busy.isEmpty()) << busy.toStdString();
}

// What counts as a double, asked of the rule itself.
TEST(DoublesRule, SameDesignatorAndBreedNameAsExactTexts) {
  const struct {
    const char* what;
    NamedBreed a, b;
    bool doubles;
  } cases[] = {
      {"same texts", {"1", "GALA", "Gala"}, {"2", "GALA", "Gala"}, true},
      {"empty texts", {"1", "", ""}, {"2", "", ""}, true},
      {"letter case", {"1", "GALA", "Gala"}, {"2", "GALA", "gala"}, false},
      {"a trailing space", {"1", "GALA", "Gala"}, {"2", "GALA ", "Gala"}, false},
      {"accents", {"1", "REINE", "Reinette"}, {"2", "REINE", "Réinette"}, false},
      {"name and designator swapped", {"1", "Gala", "GALA"}, {"2", "GALA", "Gala"}, false},
      {"other designator", {"1", "GALA", "Gala"}, {"2", "ROYAL", "Gala"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AreDoubles(c.a, c.b), c.doubles);
    EXPECT_EQ(AreDoubles(c.b, c.a), c.doubles);
  }
}

// The doubles of a database, found with no window open: any caller gets
// the pairs the check would report.
class DoublesOfADatabase : public ::testing::TestWithParam<Kind> {};
INSTANTIATE_TEST_SUITE_P(Kinds, DoublesOfADatabase, BothKinds(), KindName);

TEST_P(DoublesOfADatabase, FoundWithoutAnyWindow) {
  QTemporaryDir dir;
  Databases dbs(GetParam());
  ASSERT_TRUE(dbs.make(dir.path(), "Orchard"));
  const QString folder = withSeparator(dir.path());
  SetDatabaseNames("Orchard");
  dbs.other(folder, "Orchard_P",
            "insert into PERSONS (Person_id, Given, Surname) values (4, 'Gala', 'GALA'), "
            "(9, 'Fuji', 'NAGA'), (2, 'Gala', 'GALA'), (7, 'gala', 'GALA'), (5, 'Fuji', 'NAGA')");
  QStringList pairs;
  for (const auto& [a, b] : FindDoubles(folder)) pairs << a.id + "-" + b.id;
  EXPECT_EQ(pairs, QStringList({"4-2", "9-5"}));
}

}  // namespace
}  // namespace vdl::test
