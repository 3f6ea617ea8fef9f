// Inbreeding, coancestry and loops: known answers on small pedigrees, one
// larger pedigree against the additive relationship matrix computed here,
// and what the pedigree page and the breed window show and refuse.
#include <QAbstractItemView>
#include <QLabel>
#include <QPushButton>
#include <cmath>
#include <map>

#include <sqlite3.h>

#include "store/ancestry.h"
#include "store/engine.h"
#include "views/fs2.h"
#include "views/pedigree_page.h"
#include "views/persons_page.h"
#include "tests/views/views_fixture.h"

namespace vdl::test {
namespace {

// A cross: breed id, pollen parent, seed parent (0 for unknown).
struct Cross {
  int id, pollen, seed;
};

class Relatedness : public OpenDatabase {
 protected:
  // Each breed with parents gets a family of its own, numbered 1000 + id.
  void openCrosses(const std::vector<Cross>& crosses) {
    std::vector<Breed> breeds;
    std::vector<std::tuple<int, int, int>> families;
    for (const Cross& c : crosses) {
      const bool known = c.pollen || c.seed;
      breeds.push_back({c.id, QString("B%1").arg(c.id), "D", "H", known ? 1000 + c.id : 0, c.pollen,
                        c.seed});
      if (known) families.emplace_back(1000 + c.id, c.pollen, c.seed);
    }
    open(breeds, families);
  }
};

TEST_F(Relatedness, KnownInbreedingOfSmallPedigrees) {
  struct Case {
    const char* what;
    std::vector<Cross> crosses;
    int breed;
    double f;
    int generations;
  };
  const Case cases[] = {
      {"unrelated parents", {{1, 0, 0}, {2, 0, 0}, {3, 1, 2}}, 3, 0.0, 1},
      {"no known parents", {{1, 0, 0}}, 1, 0.0, 0},
      {"full sibs' offspring", {{1, 0, 0}, {2, 0, 0}, {3, 1, 2}, {4, 1, 2}, {5, 3, 4}}, 5, 0.25, 2},
      {"half sibs' offspring",
       {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 1, 2}, {5, 1, 3}, {6, 4, 5}}, 6, 0.125, 2},
      {"parent by offspring", {{1, 0, 0}, {2, 0, 0}, {3, 1, 2}, {4, 1, 3}}, 4, 0.25, 2},
      {"self-pollination of a non-inbred breed", {{1, 0, 0}, {2, 1, 1}}, 2, 0.5, 1},
      {"backcross to a grandparent",
       {{1, 0, 0}, {2, 0, 0}, {3, 1, 2}, {4, 0, 0}, {5, 3, 4}, {6, 5, 1}}, 6, 0.125, 3},
      {"one parent unknown", {{1, 0, 0}, {2, 1, 1}, {3, 2, 0}}, 3, 0.0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    destroyForms();
    QDir(data).removeRecursively();
    QDir().mkpath(data);
    ASSERT_TRUE(makeDatabase(data, "Orchard"));
    openCrosses(c.crosses);
    Ancestry a(data);
    const Ancestry::Inbreeding f = a.inbreedingOf(c.breed);
    EXPECT_DOUBLE_EQ(f.f, c.f);
    EXPECT_EQ(f.generations, c.generations);
    const Ancestry::Parents p = a.parentsOf(c.breed);
    EXPECT_DOUBLE_EQ(a.coancestry(p.pollen, p.seed), c.f) << "a cross's F is its parents' coancestry";
  }
}

// The additive relationship matrix, filled row by row with parents before
// offspring: A(i,i) = 1 + A(s,d)/2, A(i,j) = (A(j,s) + A(j,d))/2; F = A(i,i) - 1.
std::map<int, double> tabularInbreeding(const std::vector<Cross>& crosses) {
  std::map<int, std::map<int, double>> A;
  auto at = [&](int i, int j) { return i && j ? A[i][j] : 0.0; };
  for (size_t n = 0; n < crosses.size(); ++n) {
    const Cross& c = crosses[n];
    for (size_t m = 0; m < n; ++m) {
      const int j = crosses[m].id;
      A[c.id][j] = A[j][c.id] = (at(j, c.pollen) + at(j, c.seed)) / 2;
    }
    A[c.id][c.id] = 1 + at(c.pollen, c.seed) / 2;
  }
  std::map<int, double> f;
  for (const Cross& c : crosses) f[c.id] = A[c.id][c.id] - 1;
  return f;
}

TEST_F(Relatedness, LargerPedigreeAgreesWithTheRelationshipMatrix) {
  // Repeated ancestors at different depths on both sides, a selfing, a
  // backcross and a parent unknown here and there.
  const std::vector<Cross> crosses = {
      {1, 0, 0},   {2, 0, 0},   {3, 0, 0},   {4, 0, 0},   {5, 1, 2},   {6, 1, 3},
      {7, 2, 4},   {8, 5, 6},   {9, 6, 7},   {10, 5, 0},  {11, 8, 9},  {12, 9, 10},
      {13, 11, 12}, {14, 11, 1}, {15, 13, 14}, {16, 15, 15}, {17, 12, 6}, {18, 16, 17},
      {19, 0, 18}, {20, 18, 13}, {21, 20, 19}, {22, 21, 8}};
  openCrosses(crosses);
  const auto expected = tabularInbreeding(crosses);
  Ancestry a(data);
  for (const auto& [id, f] : expected) EXPECT_NEAR(a.inbreedingOf(id).f, f, 1e-12) << "breed " << id;
  // Coancestry of two unrelated-looking branches, both ways round.
  EXPECT_DOUBLE_EQ(a.coancestry(17, 14), a.coancestry(14, 17));
  EXPECT_EQ(a.inbreedingOf(22).generations, 10);
}

TEST_F(Relatedness, StoredLoopEndsTheWalksAndIsShown) {
  // 1 and 2 are each other's pollen parent; 3 descends from the loop.
  openCrosses({{1, 2, 0}, {2, 1, 0}, {3, 1, 0}, {4, 0, 0}, {5, 3, 4}});
  Ancestry a(data);
  EXPECT_EQ(a.loopThrough(1), (std::vector<int>{1, 2, 1}));
  EXPECT_TRUE(a.loopThrough(3).empty()) << "3 is not its own ancestor";
  EXPECT_EQ(a.ancestorsOf(3), (std::vector<int>{1, 2}));
  EXPECT_EQ(a.descendantsOf(4), (std::vector<int>{5}));
  const auto f = a.inbreedingOf(5);
  EXPECT_DOUBLE_EQ(f.f, 0.0);

  select(1);
  EXPECT_EQ(text("LabelLoop"), "This breed is among its own ancestors: B1 > B2 > B1");
  EXPECT_TRUE(text("LabelInbreeding").startsWith("Inbreeding F = "));
  select(5);
  EXPECT_EQ(text("LabelLoop"), "");
  Language = 'F';
  select(1);
  EXPECT_EQ(text("LabelLoop"), "Cette personne est parmi ses propres ascendants : B1 > B2 > B1");
  Language = 'E';
}

// The walk reads in a transaction of its own only when none is open: inside
// a write that is rolled back, it neither commits the write nor ends it.
TEST_F(Relatedness, WalkInsideAWriteLeavesTheWriteToItsOwner) {
  openCrosses({{1, 0, 0}, {2, 0, 0}, {3, 1, 2}, {4, 1, 2}, {5, 3, 4}});
  Engine& eng = Engine::instance();
  Ancestry a(data);
  struct Undo {};
  try {
    eng.transaction([&] {
      exec("update Orchard_P set Given = 'Renamed' where Person_id = 1");
      EXPECT_DOUBLE_EQ(a.inbreedingOf(5).f, 0.25);
      EXPECT_EQ(a.ancestorsOf(5).size(), 4u);
      EXPECT_EQ(sqlite3_get_autocommit(eng.db()), 0) << "the write is still open";
      throw Undo{};
    });
  } catch (const Undo&) {
  }
  EXPECT_EQ(rows("select Given from Orchard_P where Person_id = 1"), QStringList{"B1"});
  // On its own, each walk ends the transaction it began.
  EXPECT_EQ(a.descendantsOf(1).size(), 3u);
  EXPECT_NE(sqlite3_get_autocommit(eng.db()), 0);
}

TEST_F(Relatedness, PedigreePageShowsInbreeding) {
  openCrosses({{1, 0, 0}, {2, 0, 0}, {3, 1, 2}, {4, 1, 2}, {5, 3, 4}});
  select(5);
  EXPECT_EQ(text("LabelInbreeding"), "Inbreeding F = 0.2500   (over 2 generations)");
  Language = 'F';
  select(5);
  EXPECT_EQ(text("LabelInbreeding"), "Consanguinité F = 0,2500   (sur 2 générations)");
  Language = 'E';
  select(1);
  EXPECT_EQ(text("LabelInbreeding"), "Inbreeding F = 0.0000   (no known parents)");
  // The configuration changes the language under a breed that stays shown.
  Language = 'F';
  Form1->ApplyLanguage();
  EXPECT_EQ(text("LabelInbreeding"), "Consanguinité F = 0,0000   (parents inconnus)");
  Language = 'E';
}

class ParentChoice : public Relatedness {
 protected:
  void choose(ParentComboBox* box, int id) {
    box->showPopup();
    int i = 0;
    while (i < box->count() && !box->itemText(i).endsWith(QString("(Breed id = %1)").arg(id))) ++i;
    ASSERT_LT(i, box->count()) << id;
    QAbstractItemView* list = box->view();
    list->setCurrentIndex(list->model()->index(i, 0));
    QTest::keyClick(list, Qt::Key_Return);
  }
  void modify(int id) {
    select(id);
    Form1->PageControl1->setCurrentWidget(Form1->_persons);
    QTest::mouseClick(Form1->personsPage->BitBtn2, Qt::LeftButton);
    ASSERT_TRUE(Form3->isVisible());
  }
};

TEST_F(ParentChoice, DescendantRefusedUnrelatedAcceptedCoancestryShown) {
  // 1 > 3 > 5: choosing 5 as a parent of 1 would make a loop.
  openCrosses({{1, 0, 0}, {2, 0, 0}, {3, 1, 2}, {4, 0, 0}, {5, 3, 4}, {6, 0, 0}, {7, 3, 4}});
  exec("update Orchard_P set Given = 'Golden Delicious' where Person_id = 1");
  exec("update Orchard_P set Given = 'Gala' where Person_id = 3");
  exec("update Orchard_P set Given = 'Jazz' where Person_id = 5");
  modify(1);
  choose(Form3->ComboBox3, 5);
  EXPECT_EQ(Form3->LabelCoancestry->text(), "") << "one parent is not a coancestry";
  choose(Form3->ComboBox4, 6);
  EXPECT_EQ(Form3->LabelCoancestry->text(),
            "Coancestry of the parents: 0.0000   (the inbreeding F of this cross)");
  {
    ScriptedDialogs d;
    d.answer(mbOK);
    QTest::mouseClick(Form3->BitBtn1, Qt::LeftButton);
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Warning);
    EXPECT_EQ(d.lastMessage().text,
              "Jazz is a descendant of Golden Delicious: Golden Delicious > Gala > Jazz");
  }
  EXPECT_TRUE(Form3->isVisible()) << "the window stays for another choice";
  EXPECT_EQ(rows("select Famc, Father_id, Mother_id from Orchard_P where Person_id = 1"),
            QStringList{"0|0|0"})
      << "nothing written";

  // Siblings 5 and 7 as parents: coancestry 0.25; accepted for breed 2's cross.
  QTest::mouseClick(Form3->BitBtn2, Qt::LeftButton);
  modify(6);
  choose(Form3->ComboBox3, 5);
  choose(Form3->ComboBox4, 7);
  EXPECT_EQ(Form3->LabelCoancestry->text(),
            "Coancestry of the parents: 0.2500   (the inbreeding F of this cross)");
  Language = 'F';
  Form1->ApplyLanguage();
  EXPECT_EQ(Form3->LabelCoancestry->text(),
            QString::fromUtf8("Parenté des parents : 0,2500   (la consanguinité F de ce croisement)"));
  Language = 'E';
  Form1->ApplyLanguage();
  ScriptedDialogs d;
  QTest::mouseClick(Form3->BitBtn1, Qt::LeftButton);
  EXPECT_TRUE(d.messages().empty());
  EXPECT_EQ(rows("select Father_id, Mother_id from Orchard_P where Person_id = 6"),
            QStringList{"5|7"});
  EXPECT_EQ(text("LabelInbreeding"), "Inbreeding F = 0.2500   (over 3 generations)");
}

}  // namespace
}  // namespace vdl::test
