// The check for doubles through the toolbar: which neighbours are reported,
// in which words, and where it leaves the breed list.
#include <sqlite3.h>

#include "dbcontrols/dbcontrols.h"
#include "platform/seams.h"
#include "views/pedigree_page.h"
#include "tests/views/views_fixture.h"

namespace vdl::test {
namespace {

class Doubles : public OpenDatabase {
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

TEST_F(Doubles, NeighboursWithTheSameNameAndDesignatorAreReportedPairByPair) {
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
    ASSERT_TRUE(makeDatabase(data, "Orchard"));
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

TEST_F(Doubles, FrenchBoxNothingWrittenAndThePedigreeOnTheLastBreed) {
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
TEST_F(Doubles, NoEventsWhileTheTableIsRead) {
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

}  // namespace
}  // namespace vdl::test
