// Inbreeding, coancestry and loops: known answers on small pedigrees, one
// larger pedigree against the additive relationship matrix computed here,
// and what the pedigree page and the breed window show and refuse.
#include <QAbstractItemView>
#include <QLabel>
#include <QPushButton>
#include <cmath>
#include <functional>
#include <map>

#include <sqlite3.h>

#include "store/ancestry.h"
#include "store/breeds.h"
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

// The limits of the work for the life of the object, then the usual ones.
struct Limited {
  explicit Limited(Ancestry::Limits l) { Ancestry::limits = l; }
  ~Limited() { Ancestry::limits = Ancestry::Limits(); }
};

// Each pedigree is computed both ways: swept whole, and pair by pair as a
// long line of descent is.
struct Way {
  const char* what;
  Ancestry::Limits limits;
};
const Way ways[] = {{"swept whole", {}}, {"pair by pair", {0, 1000000}}};

class RelatednessOf : public OpenDatabase {
 protected:
  // Each breed with parents gets a family of its own, numbered 1000 + id.
  // One statement a table, so that long lines are written at once.
  void openCrosses(const std::vector<Cross>& crosses) {
    QStringList breeds, families;
    for (const Cross& c : crosses) {
      const int famc = c.pollen || c.seed ? 1000 + c.id : 0;
      breeds << QString("(%1, 'B%1', 'D', 'H', %2, %3, %4)").arg(c.id).arg(famc).arg(c.pollen).arg(c.seed);
      if (famc) families << QString("(%1, %2, %3)").arg(famc).arg(c.pollen).arg(c.seed);
    }
    exec("insert into Orchard_P (Person_id, Given, Surname, Sex, Famc, Father_id, Mother_id) values " +
         breeds.join(", "));
    if (!families.isEmpty())
      exec("insert into Orchard_F (Family_id, Husband_id, Wife_id) values " + families.join(", "));
    open({}, {});
  }
};

// A team database's server walks the ancestry in one recursive query: the
// same coefficients, loops included.
using Relatedness = OnBothKinds<RelatednessOf>;
INSTANTIATE_TEST_SUITE_P(Kinds, Relatedness, BothKinds(), KindName);

TEST_P(Relatedness, KnownInbreedingOfSmallPedigrees) {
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
    for (const Way& way : ways) {
      SCOPED_TRACE(way.what);
      Limited limited(way.limits);
      Ancestry a(data);
      const Ancestry::Inbreeding f = a.inbreedingOf(c.breed);
      EXPECT_DOUBLE_EQ(f.f, c.f);
      EXPECT_EQ(f.generations, c.generations);
      EXPECT_EQ(f.nearest, 0);
      const Ancestry::Parents p = a.parentsOf(c.breed);
      EXPECT_DOUBLE_EQ(a.coancestry(p.pollen, p.seed), c.f) << "a cross's F is its parents' coancestry";
    }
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

TEST_P(Relatedness, LargerPedigreeAgreesWithTheRelationshipMatrix) {
  // Repeated ancestors at different depths on both sides, a selfing, a
  // backcross and a parent unknown here and there.
  const std::vector<Cross> crosses = {
      {1, 0, 0},   {2, 0, 0},   {3, 0, 0},   {4, 0, 0},   {5, 1, 2},   {6, 1, 3},
      {7, 2, 4},   {8, 5, 6},   {9, 6, 7},   {10, 5, 0},  {11, 8, 9},  {12, 9, 10},
      {13, 11, 12}, {14, 11, 1}, {15, 13, 14}, {16, 15, 15}, {17, 12, 6}, {18, 16, 17},
      {19, 0, 18}, {20, 18, 13}, {21, 20, 19}, {22, 21, 8}};
  openCrosses(crosses);
  const auto expected = tabularInbreeding(crosses);
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    Limited limited(way.limits);
    Ancestry a(data);
    for (const auto& [id, f] : expected) EXPECT_NEAR(a.inbreedingOf(id).f, f, 1e-12) << "breed " << id;
    // Coancestry of two unrelated-looking branches, both ways round.
    EXPECT_DOUBLE_EQ(a.coancestry(17, 14), a.coancestry(14, 17));
    EXPECT_EQ(a.inbreedingOf(22).generations, 10);
  }
}

// Long lines of descent of every shape, against the relationship matrix:
// the lines are computed pair by pair, and swept when lowered limits say so.
TEST_P(Relatedness, LinesOfDescentAgreeWithTheRelationshipMatrix) {
  constexpr int kGenerations = 60;
  struct Line {
    const char* what;
    // The cross of generation g from the ids of generations g - 1 and g - 2
    // (0 before the first) and a founder of its own.
    std::function<Cross(int id, int previous, int before, int founder)> cross;
  };
  const Line lines[] = {
      {"other parent unknown", [](int id, int p, int, int) { return Cross{id, p, 0}; }},
      {"other parent a founder", [](int id, int p, int, int f) { return Cross{id, f, p}; }},
      {"selfed every generation",
       [](int id, int p, int, int f) { return p ? Cross{id, p, p} : Cross{id, f, 0}; }},
      {"crossed back to the generation before",
       [](int id, int p, int b, int f) { return Cross{id, p, b ? b : f}; }},
  };
  for (const Line& line : lines) {
    SCOPED_TRACE(line.what);
    destroyForms();
    QDir(data).removeRecursively();
    QDir().mkpath(data);
    ASSERT_TRUE(makeDatabase(data, "Orchard"));
    std::vector<Cross> crosses;
    int previous = 0, before = 0, id = 0;
    for (int g = 0; g < kGenerations; ++g) {
      const int founder = ++id;
      crosses.push_back({founder, 0, 0});
      crosses.push_back(line.cross(++id, previous, before, founder));
      before = previous, previous = id;
    }
    // Full sibs of every generation as well, two by two.
    const int sibsFrom = id;
    for (int g = 0, a = 0, b = 0; g < kGenerations; ++g) {
      crosses.push_back({++id, a, b});
      crosses.push_back({++id, a, b});
      a = id - 1, b = id;
    }
    openCrosses(crosses);
    const auto expected = tabularInbreeding(crosses);
    const bool firstHasParents = crosses[1].pollen || crosses[1].seed;
    for (const Way& way : {Way{"pair by pair", {0, 1000000}}, Way{"swept", {1e12, 0}}}) {
      SCOPED_TRACE(way.what);
      Limited limited(way.limits);
      Ancestry a(data);
      for (int breed : {previous, previous - 2, id, id - 3, sibsFrom + 8}) {
        const Ancestry::Inbreeding f = a.inbreedingOf(breed);
        EXPECT_NEAR(f.f, expected.at(breed), 1e-12) << "breed " << breed;
        EXPECT_EQ(f.nearest, 0);
      }
      EXPECT_EQ(a.inbreedingOf(previous).generations, kGenerations - 1 + firstHasParents);
    }
  }
}

TEST_P(Relatedness, StoredLoopEndsTheWalksAndIsShown) {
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
TEST_P(Relatedness, WalkInsideAWriteLeavesTheWriteToItsOwner) {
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

TEST_P(Relatedness, PedigreePageShowsInbreeding) {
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

class ParentChoiceOf : public RelatednessOf {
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
  // Closes the database and opens it again through the toolbar.
  void reopen() {
    ScriptedDialogs quiet;
    quiet.pick(data + "Orchard.vdl");
    QTest::mouseClick(Form1->findChild<QToolButton*>("ToolButton2"), Qt::LeftButton);
    ASSERT_TRUE(DatabaseIsOpen);
  }
};

using ParentChoice = OnBothKinds<ParentChoiceOf>;
INSTANTIATE_TEST_SUITE_P(Kinds, ParentChoice, BothKinds(), KindName);

TEST_P(ParentChoice, DescendantRefusedUnrelatedAcceptedCoancestryShown) {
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

  // The rule is the store's: any other caller of the Validation (an import,
  // another window) is refused the same way, in the language in force.
  QTest::mouseClick(Form3->BitBtn2, Qt::LeftButton);
  select(1);
  Language = 'F';
  const BreedWrite refused = ValidateBreed(*DM, 6, 5, QString());
  Language = 'E';
  EXPECT_EQ(refused.result, BreedWrite::ParentLoop);
  EXPECT_EQ(refused.loop, "Jazz est un descendant de Golden Delicious : Golden Delicious > Gala > Jazz");
  DM->Query4->cancelUpdates();
  EXPECT_EQ(rows("select Famc, Father_id, Mother_id from Orchard_P where Person_id = 1"),
            QStringList{"0|0|0"});
  EXPECT_EQ(rows("select count(*) from Orchard_F where Husband_id = 6 and Wife_id = 5"),
            QStringList{"0"})
      << "no family added for the refused pair";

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

// A loop kept from an import, C > B > A > C beside a founder X. Each breed's
// F is walked up from the breed itself, the link back to it left out:
// A = (C, X) rests on C = (B, -) and B = (-, X); B = (A, X) on A = (C, X)
// with C a founder; C = (B, A) on B = (A, X) and A = (-, X). Whatever was
// shown before, the page and the breed window give these figures.
TEST_P(ParentChoice, BreedsOnALoopReadTheSameWhateverTheOrderShown) {
  openCrosses({{1, 3, 4}, {2, 1, 4}, {3, 2, 1}, {4, 0, 0}});
  const std::map<int, QString> expected = {{1, "0.1250   (over 3 generations)"},
                                           {2, "0.2500   (over 2 generations)"},
                                           {3, "0.3750   (over 3 generations)"}};
  const std::vector<int> orders[] = {{1, 2, 3}, {3, 2, 1}, {2, 3, 1}, {3, 1, 2, 3}};
  for (const auto& order : orders) {
    SCOPED_TRACE(::testing::PrintToString(order));
    reopen();
    for (int id : order) {
      select(id);
      EXPECT_EQ(text("LabelInbreeding"), "Inbreeding F = " + expected.at(id)) << id;
    }
    for (int id : order) {
      modify(id);
      EXPECT_EQ(Form3->LabelCoancestry->text(), "Coancestry of the parents: " + expected.at(id).left(6) +
                                                    "   (the inbreeding F of this cross)")
          << id;
      QTest::mouseClick(Form3->BitBtn2, Qt::LeftButton);
      ASSERT_FALSE(Form3->isVisible());
      EXPECT_EQ(text("LabelInbreeding"), "Inbreeding F = " + expected.at(id)) << "after the window, " << id;
    }
  }
}

// Beyond what one computation may do, F counts the generations nearest the
// breed that fit, and the page and the window say over how many.
TEST_P(ParentChoice, TooLargeAPedigreeIsCountedOverTheNearestGenerationsAndSaysSo) {
  // Full sibs mated for six generations: 13 from 11 and 12, … from 1 and 2.
  std::vector<Cross> sibs = {{1, 0, 0}, {2, 0, 0}};
  for (int g = 1; g < 6; ++g) {
    sibs.push_back({2 * g + 1, 2 * g - 1, 2 * g});
    sibs.push_back({2 * g + 2, 2 * g - 1, 2 * g});
  }
  sibs.push_back({13, 11, 12});
  openCrosses(sibs);
  select(13);
  EXPECT_EQ(text("LabelInbreeding"), "Inbreeding F = 0.6719   (over 6 generations)");
  // Room for 13, its parents and grandparents: 9 and 10 count as founders,
  // so 13 is the offspring of full sibs from unrelated parents.
  Limited limited({5 * 5 / 2.0, 1});
  select(13);
  EXPECT_EQ(text("LabelInbreeding"),
            "Inbreeding F = 0.2500   (over 6 generations, counted over the nearest 2)");
  Language = 'F';
  Form1->ApplyLanguage();
  EXPECT_EQ(text("LabelInbreeding"),
            QString::fromUtf8("Consanguinité F = 0,2500   (sur 6 générations, comptée sur les 2 plus proches)"));
  Language = 'E';
  Form1->ApplyLanguage();
  modify(13);
  EXPECT_EQ(Form3->LabelCoancestry->text(),
            "Coancestry of the parents: 0.2500   (the inbreeding F of this cross, counted over the "
            "nearest 2 generations)");
  Language = 'F';
  Form1->ApplyLanguage();
  EXPECT_EQ(Form3->LabelCoancestry->text(),
            QString::fromUtf8("Parenté des parents : 0,2500   (la consanguinité F de ce croisement, "
                              "comptée sur les 2 générations les plus proches)"));
  Language = 'E';
  Form1->ApplyLanguage();
}

}  // namespace
}  // namespace vdl::test
