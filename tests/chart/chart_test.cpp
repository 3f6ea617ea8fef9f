// The ancestor chart through the real windows: the walk over a pedigree
// with its awkward cases, where boxes stand and what a click selects, what
// the chart looks like, re-rooting, and the printed ancestry list.
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QScrollBar>
#include <map>
#include <set>

#include "chart/chart.h"
#include "chart/fs9.h"
#include "dbcontrols/dbcontrols.h"
#include "platform/printer.h"
#include "views/pedigree_page.h"
#include "tests/views/views_fixture.h"

namespace vdl::test {
namespace {

// Root 1, whose seed parent 3 has only a pollen parent recorded (entry 7
// empty), whose grandparent 5 comes from a family naming breed 99 that is
// not there (entry 11 empty), whose great-grandparent 6 has breed 2 as its
// pollen parent again (entry 12), and whose ancestor 8 has the root itself
// as pollen parent (a loop at entry 16). 13 starts a line of pollen parents
// that runs past generation 6. The root has 25 children.
const std::vector<std::tuple<int, int, int>> kFamilies = {
    {101, 2, 3},  {102, 4, 5},  {103, 6, 0},  {104, 8, 9},   {105, 10, 99}, {106, 2, 12},
    {108, 1, 13}, {113, 14, 0}, {114, 15, 0}, {115, 16, 0}, {116, 17, 0}};

const char* const kChildSexes[] = {"S", "P", "H", "?", ""};

class ChartOf : public OpenDatabase {
 protected:
  void SetUp() override {
    OpenDatabase::SetUp();
    pictures = tmp.path() + "/";
    QImage red(12, 12, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(pictures + "four.bmp", "BMP"));
    ASSERT_TRUE(red.save(pictures + "five.BMP", "BMP"));
    ASSERT_TRUE(red.save(pictures + "two.jpg", "JPG"));
    breeds = {
        {1, "Root", "R-1", "S", 101, 2, 3, "2001"},
        {2, "Pollen parent with a very long name indeed", "P-2", "S", 102, 4, 5, "1990", "", "",
         "", pictures + "two.jpg"},
        {3, "Seed", "S-3", "P", 103, 6, 0, "1991"},
        {4, "Four", "F-4", "H", 104, 8, 9, "1980", "", "", "", pictures + "four.bmp"},
        {5, "Five", "F-5", "P", 105, 10, 99, "1981", "", "", "", pictures + "five.BMP"},
        {6, "Six", "S-6", "S", 106, 2, 12, "1982"},
        // Its family names the root; its Father_id does not, so that the
        // root's children are the 25 below.
        {8, "Eight", "E-8", "S", 108, 0, 13, "1970"},
        {9, "Nine", "N-9", "P", 0, 0, 0, "1971"},
        {10, "Ten", "T-10", "S", 777, 0, 0, "1972"},
        {12, "", "", "P", 0, 0, 0, "1950"},  // only a year
        {13, "Thirteen", "T-13", "P", 113, 14, 0, "1960"},
        {14, "Fourteen", "F-14", "S", 114, 15, 0, "1950"},
        {15, "Fifteen", "F-15", "S", 115, 16, 0, "1940"},
        {16, "Sixteen", "S-16", "S", 116, 17, 0, "1930"},
        {17, "Seventeen", "S-17", "S", 0, 0, 0, "1920"},
    };
    for (int i = 0; i < 25; ++i)
      breeds.push_back({200 + i, QStringLiteral("Child %1").arg(i), QStringLiteral("C-%1").arg(i),
                        kChildSexes[i % 5], 0, 1, 0, QString::number(2010 + i)});
    open(breeds, kFamilies);
    select(1);
  }

  void openChart() {
    QTest::mouseClick(Form1->pedigreePage->BitBtn39, Qt::LeftButton);
    ASSERT_TRUE(Form10->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form10));
    Form10->repaint();
  }

  // Scrolls so that chart abscissa x shows 100 pixels into the window, then
  // releases `button` there.
  void clickChart(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
    Form10->HorzScrollBar->setValue(x - 100);
    Form10->repaint();
    QTest::mouseClick(Form10, button, {}, QPoint(x - Form10->scrollPosition(), y));
  }

  // The ancestors as the families say, generation by generation: the
  // pollen parent of n's breed at 2n and the seed parent at 2n + 1; 0 when
  // a link is missing or names no breed.
  std::map<int, int> expectedIds() const {
    std::map<int, int> famc, id;
    std::map<int, std::pair<int, int>> parents;
    for (const Breed& b : breeds) famc[b.id] = b.famc;
    for (const auto& [f, h, w] : kFamilies) parents[f] = {h, w};
    auto exists = [&](int breed) { return famc.count(breed) > 0; };
    id[1] = 1;
    for (int n = 2; n <= 127; ++n) {
      const int child = id[n / 2];
      const auto p = child && parents.count(famc[child]) ? parents[famc[child]] : std::pair(0, 0);
      const int breed = n % 2 == 0 ? p.first : p.second;
      id[n] = exists(breed) ? breed : 0;
    }
    return id;
  }

  QString pictures;
  std::vector<Breed> breeds;
};

// The chart reads its six generations through the engine: the same on either kind.
using Chart = OnBothKinds<ChartOf>;
INSTANTIATE_TEST_SUITE_P(Kinds, Chart, BothKinds(), KindName);

TEST_P(Chart, WalkFillsEveryBoxFromTheFamiliesWithMissingLinksLeftEmpty) {
  openChart();
  const std::map<int, int> expected = expectedIds();
  for (int n = 1; n <= 127; ++n) EXPECT_EQ(AncestorTable[n].PersonId, expected.at(n)) << "entry " << n;

  // The awkward cases by hand: only a pollen parent (7), a breed that is
  // not there (11), a breed met twice (2 at 2 and 12, with its own
  // ancestors above each), the root as its own ancestor (16 and above), and
  // a line that goes on past generation 6 (13 at 17, 14 at 34, 15 at 68).
  const std::pair<int, int> cases[] = {{7, 0},   {14, 0},  {15, 0},  {11, 0},  {22, 0},
                                       {12, 2},  {13, 12}, {24, 4},  {25, 5},  {48, 8},
                                       {16, 1},  {17, 13}, {32, 2},  {33, 3},  {64, 4},
                                       {66, 6},  {67, 0},  {34, 14}, {35, 0},  {68, 15},
                                       {100, 0}, {96, 1},  {97, 13}, {98, 0},  {10, 10}, {20, 0}};
  for (const auto& [n, id] : cases) EXPECT_EQ(AncestorTable[n].PersonId, id) << "entry " << n;
  // Breed 16 would be entry 136, past generation 6.
  for (int n = 1; n <= 127; ++n) EXPECT_NE(AncestorTable[n].PersonId, 16) << "entry " << n;

  const AncestorEntry& four = AncestorTable[4];
  EXPECT_EQ(four.Surname, "F-4");
  EXPECT_EQ(four.Given, "Four");
  EXPECT_EQ(four.BirthDate, "1980");
  EXPECT_EQ(four.PictureFile, pictures + "four.bmp");
  EXPECT_EQ(four.FamilyId, 104);
  // Generation 6 is never asked for its family.
  EXPECT_EQ(AncestorTable[64].PersonId, 4);
  EXPECT_EQ(AncestorTable[64].FamilyId, 0);
  // A missing ancestor keeps nothing.
  const AncestorEntry& missing = AncestorTable[11];
  EXPECT_TRUE(missing.Surname.isEmpty() && missing.Given.isEmpty() && missing.BirthDate.isEmpty() &&
              missing.PictureFile.isEmpty());
  // The root: its id, family and picture only.
  EXPECT_EQ(AncestorTable[1].FamilyId, 101);
  EXPECT_TRUE(AncestorTable[1].Surname.isEmpty());
  // The last family read is left in the family lookup.
  EXPECT_EQ(DM->Query2->isEmpty() ? 0 : DM->Query2->fieldByName("Family_id").asInteger(),
            AncestorTable[63].FamilyId);
}

TEST_P(Chart, WalkOfABreedWithoutFamilyFillsOnlyTheRoot) {
  select(9);
  openChart();
  EXPECT_EQ(AncestorTable[1].PersonId, 9);
  for (int n = 2; n <= 127; ++n) EXPECT_EQ(AncestorTable[n].PersonId, 0) << n;
}

TEST(ChartLayout, BoxesStandWhereEachGenerationPutsThem) {
  struct Case {
    int n, x0, y0;
  };
  const Case cases[] = {{1, 5685, 430},   {2, 2805, 360},   {3, 8565, 360},  {4, 1365, 290},
                        {7, 10005, 290},  {8, 645, 220},    {15, 10725, 220}, {16, 285, 150},
                        {31, 11085, 150}, {32, 105, 80},    {63, 11265, 80},  {64, 10, 10},
                        {100, 6490, 10},  {127, 11350, 10}};
  for (const Case& c : cases) EXPECT_EQ(BoxCorner(c.n), QPoint(c.x0, c.y0)) << c.n;
  // From generation 4 down each box is centred under its parents;
  // generation 5 stands 5 pixels right of its parents' midpoint.
  for (int n = 1; n < 32; ++n)
    EXPECT_EQ(2 * BoxCentre(n), BoxCentre(2 * n) + BoxCentre(2 * n + 1)) << n;
  for (int n = 32; n < 64; ++n)
    EXPECT_EQ(2 * BoxCentre(n), BoxCentre(2 * n) + BoxCentre(2 * n + 1) + 10) << n;
  EXPECT_EQ(BoxCorner(127).x() + kBoxWidth, 11520);
  EXPECT_EQ(TextRow({100, 200}, 0), QRect(QPoint(101, 201), QPoint(229, 213)));
  EXPECT_EQ(TextRow({100, 200}, 2), QRect(QPoint(101, 227), QPoint(229, 238)));
  EXPECT_EQ(PictureSquare({100, 200}), QRect(232, 202, 36, 36));
}

TEST(ChartLayout, ClicksSelectByStrictBoundsWithTheGenerationSixGapRule) {
  struct Case {
    int x, y, scroll;
    int entry, offspringRow;
  };
  const Case cases[] = {
      // generation 6: any abscissa, the gap after a box counts for it
      {100, 30, 0, 64, -1},
      {185, 30, 0, 64, -1},  // in the gap after box 64
      {5, 30, 0, 64, -1},    // left of the first box
      {190, 30, 0, 65, -1},
      {100, 30, 11340 - 100 + 10, 127, -1},
      {100, 10, 0, 0, -1},  // on the frame lines
      {100, 50, 0, 0, -1},
      {100, 30, 11430, 0, -1},  // right of the gap after the last box
      {-300, 30, 0, 0, -1},     // released far left of the window
      // generation 5: strict bounds, no gap rule
      {155, 100, 0, 32, -1},
      {105, 100, 0, 0, -1},
      {275, 100, 0, 0, -1},
      {300, 100, 0, 0, -1},  // between two boxes
      {155, 80, 0, 0, -1},
      {155, 120, 0, 0, -1},
      {274, 119, 11000, 63, -1},
      // generations 4 to 1 and the root
      {1006, 151, 0, 17, -1},
      {610, 240, 3000, 10, -1},  // 645 + 2 * 1440 + 85
      {9174, 329, 1000, 7, -1},  // 10005 + 169
      {2806, 361, 0, 2, -1},
      {8734 - 500, 399, 500, 3, -1},
      {5000, 380, 0, 0, -1},
      {5686, 431, 0, 1, -1},
      {5855, 450, 0, 0, -1},
      // the offspring rows, twenty of them
      {200, 476, 5500, 0, 0},
      {200, 489, 5500, 0, -1},
      {200, 475 + 14 * 19 + 1, 5500, 0, 19},
      {200, 475 + 14 * 20 + 1, 5500, 0, -1},
      {5635, 480, 0, 0, -1},
  };
  for (const Case& c : cases) {
    const ChartHit hit = ChartHitAt(c.x + c.scroll, c.y);
    EXPECT_EQ(hit.entry, c.entry) << c.x << "+" << c.scroll << ", " << c.y;
    EXPECT_EQ(hit.offspringRow, c.offspringRow) << c.x << "+" << c.scroll << ", " << c.y;
  }
}

TEST_P(Chart, OpensCentredOverADisabledMainWindowAndGivesItBackWhenHidden) {
  openChart();
  EXPECT_FALSE(Form1->isEnabled());
  EXPECT_EQ(Form10->windowTitle(), "Orchard");
  EXPECT_EQ(Form10->size(), QSize(1017, 764));
  EXPECT_EQ(Form10->HorzScrollBar->maximum() + Form10->width(), kChartWidth);
  EXPECT_EQ(Form10->HorzScrollBar->singleStep(), 10);
  const int centre = (kChartWidth - Form10->width()) / 2;
  EXPECT_EQ(Form10->scrollPosition(), centre);
  // The window paints at the scroll bar's position: its left end now.
  Form10->HorzScrollBar->setValue(0);
  const QImage shot = Form10->grab().toImage();
  EXPECT_EQ(shot.pixelColor(10, 30), QColor(255, 255, 0));   // box 64's frame
  EXPECT_EQ(shot.pixelColor(105, 100), QColor(0, 255, 255));  // box 32's
  Form10->close();
  EXPECT_TRUE(Form1->isEnabled());
  openChart();
  EXPECT_EQ(Form10->scrollPosition(), centre);
  Form10->hide();
  EXPECT_TRUE(Form1->isEnabled());
}

TEST_P(Chart, PaintsFramesConnectorsTextsAndPicturesInTheirColours) {
  openChart();
  const QColor red(255, 0, 0), yellow(255, 255, 0), aqua(0, 255, 255), white(255, 255, 255),
      lime(0, 255, 0), black(0, 0, 0), pollen(223, 239, 253), seed(254, 204, 204);
  struct Case {
    const char* what;
    int scroll, x, y;  // x in chart pixels
    QColor colour;
  };
  const Case cases[] = {
      {"root frame, left", 5256, 5685, 450, red},
      {"root frame, right", 5256, 5685 + 169, 450, red},
      {"root divider", 5256, 5685 + 130, 435, red},
      {"root row, staminate", 5256, 5685 + 100, 436, pollen},
      {"generation 6 frame, top", 0, 60, 10, yellow},
      {"generation 6 frame, left", 0, 10, 30, yellow},
      {"generation 6 divider", 0, 140, 30, yellow},
      {"generation 6 frame, last box", 11530 - 1017, 11350, 30, yellow},
      {"gap between generation 6 boxes", 0, 185, 30, black},
      {"generation 5 frame", 0, 105, 100, aqua},
      {"generation 4 frame", 0, 285, 170, white},
      {"generation 3 frame", 0, 645, 240, lime},
      {"generation 2 frame", 1000, 1365, 310, yellow},
      {"generation 1 frame", 2500, 2805, 380, aqua},
      {"parents' bracket", 2500, 2890, 405, aqua},
      {"parents' bracket, across", 4500, 5000, 415, aqua},
      {"root's stem", 5256, 5770, 422, aqua},
      {"bracket from generation 6", 0, 95, 55, yellow},
      {"pollen parent's row", 2500, 2805 + 100, 366, pollen},
      {"long name clipped at the divider", 2500, 2805 + 130, 375, aqua},
      {"seed parent's row", 8000, 8565 + 100, 366, seed},
      {"a year alone still gets its rows", 7500, 7845 + 60, 225, seed},
      {"missing seed parent left black", 9500, 10005 + 60, 300, black},
      {"picture of a .bmp", 1000, 1365 + 150, 310, red},
      {"no picture for .BMP", 4000, 4245 + 150, 310, black},
      {"no picture for a .jpg", 2500, 2805 + 150, 380, black},
      {"offspring row 0, staminate", 5256, 5700, 480, QColor(236, 246, 254)},
      {"offspring row 1, pistillate", 5256, 5800, 494, QColor(253, 233, 233)},
      {"offspring row 2, hermaphrodite", 5256, 5700, 508, QColor(160, 240, 160)},
      {"offspring row 3, other", 5256, 5890, 522, QColor(255, 203, 77)},
      {"offspring row 24", 5256, 5890, 476 + 14 * 24 + 6, QColor(255, 203, 77)},
      {"below the last offspring row", 5256, 5700, 476 + 14 * 25 + 6, black},
  };
  for (const Case& c : cases) {
    // As tall as an enlarged window, so that all 25 rows show.
    QImage img(1017, 900, QImage::Format_RGB32);
    img.fill(Qt::darkMagenta);  // the paint must cover it
    PaintChart(img, c.scroll);
    EXPECT_EQ(img.pixelColor(c.x - c.scroll, c.y), c.colour) << c.what;
  }
  // The first twenty rows are kept for clicks.
  for (int u = 0; u < kOffspringIdCount; ++u) EXPECT_EQ(OffspringIds[u], 200 + u);

  // Text is legible in its rows: dark pixels in the root's first row.
  QImage img(1017, 764, QImage::Format_RGB32);
  PaintChart(img, 5256);
  int dark = 0;
  for (int x = 5687; x < 5715; ++x)
    for (int y = 431; y < 444; ++y) dark += qGray(img.pixel(x - 5256, y)) < 100;
  EXPECT_GT(dark, 10);
}

TEST_P(Chart, LeftClickReRootsTheWholeProgramOnTheClickedBreed) {
  openChart();
  clickChart(4245 + 50, 310);  // entry 5
  EXPECT_EQ(DM->Query4->fieldByName("Person_id").asInteger(), 5);
  EXPECT_EQ(CurrentPersonId, 5);
  EXPECT_EQ(text("Label43"), "Five   F-5");
  EXPECT_EQ(AncestorTable[1].PersonId, 5);
  EXPECT_EQ(AncestorTable[2].PersonId, 10);
  EXPECT_EQ(AncestorTable[3].PersonId, 0);
  EXPECT_EQ(Form10->scrollPosition(), (kChartWidth - Form10->width()) / 2);
  EXPECT_TRUE(Form10->isVisible());

  // An empty box, a frame line and a gap change nothing.
  for (const auto& [x, y] : {std::pair{8565 + 50, 380}, {2805 + 50, 360}, {300, 100}}) {
    clickChart(x, y);
    EXPECT_EQ(CurrentPersonId, 5) << x << ", " << y;
  }
}

TEST_P(Chart, OpensOnTheBreedTheKeysSelected) {
  // Root 1 (R-1) is selected; one up in designator order is its pollen
  // parent 2 (P-2), whose parents are 4 and 5 and whose children are 1 and 6.
  auto* list = Form1->pedigreePage->DBGrid4;
  QTest::keyClick(list, Qt::Key_Up);
  QCoreApplication::processEvents();
  ASSERT_EQ(DM->Query4->fieldByName("Person_id").asInteger(), 2);
  openChart();
  EXPECT_EQ(AncestorTable[1].PersonId, 2);
  EXPECT_EQ(AncestorTable[2].PersonId, 4);
  EXPECT_EQ(AncestorTable[3].PersonId, 5);
  EXPECT_EQ((std::set<int>{OffspringIds[0], OffspringIds[1]}), (std::set<int>{1, 6}));
  EXPECT_EQ(OffspringIds[2], 0);
  Form10->hide();
}

TEST_P(Chart, OnlyTheFirstTwentyOffspringRowsAnswerAndNoRowOfAnEarlierBreed) {
  openChart();
  clickChart(5700, 476 + 14 * 20 + 5);  // the 21st row is drawn but not kept
  EXPECT_EQ(CurrentPersonId, 1);
  clickChart(5700, 476 + 14 * 19 + 5);
  EXPECT_EQ(CurrentPersonId, 219);
  EXPECT_EQ(AncestorTable[1].PersonId, 219);
  EXPECT_EQ(AncestorTable[2].PersonId, 0);  // a child without family
  // Child 219 has no offspring: where the root's rows were, nothing answers.
  clickChart(5700, 476 + 5);
  EXPECT_EQ(CurrentPersonId, 219);
}

TEST_P(Chart, ABreedGoneFromTheBreedListIsReportedAndTheChartStays) {
  // A breed the list has not seen: the walk finds it by key, the list does not.
  exec("insert into Orchard_P (Person_id, Given, Surname, Sex, Famc) "
       "values (300, 'Late', 'L-300', 'P', 0)");
  exec("update Orchard_F set Wife_id = 300 where Family_id = 103");
  for (char language : {'E', 'F'}) {
    Language = language;
    openChart();
    ASSERT_EQ(AncestorTable[7].PersonId, 300);
    ScriptedDialogs d;
    d.answer(mbOK);
    clickChart(10005 + 50, 310);
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Warning);
    EXPECT_EQ(d.lastMessage().buttons, MsgButtons(mbOK));
    EXPECT_EQ(d.lastMessage().text,
              language == 'E' ? QString("Person id  N°  300 not found anymore in the database")
                              : QString("La personne N°  300 n'a pas été trouvée dans la base de données"));
    EXPECT_EQ(CurrentPersonId, 1);
    EXPECT_EQ(AncestorTable[1].PersonId, 1);
    Form10->hide();
  }
}

TEST_P(Chart, OtherButtonPrintsTheThreePageAncestryList) {
  openChart();
  ScriptedDialogs d;
  d.answer(mbYes).print({seam::PrintAnswer::Record, QString()});
  clickChart(5000, 600, Qt::RightButton);
  ASSERT_EQ(d.messages().size(), 1u);
  EXPECT_EQ(d.lastMessage().kind, MsgKind::Warning);
  EXPECT_EQ(d.lastMessage().text, "Do you want to print this ancestry list ?");
  EXPECT_EQ(d.lastMessage().buttons, MsgButtons(mbYes | mbCancel));
  ASSERT_EQ(d.state().printed.size(), 1u);
  const PrintedDocument& doc = *d.state().printed[0];
  EXPECT_TRUE(doc.ended);
  EXPECT_EQ(doc.pages, 3);
  // Drawn smaller to fit the grids on an A4 page, no smaller than needed.
  EXPECT_LE(doc.scale * (130 + 60 * 62), kA4Height);
  EXPECT_GT(doc.scale, 0.85);

  // The header bands.
  const QColor band(223, 239, 253);
  ASSERT_EQ(doc.polygons.size(), 2u);
  EXPECT_EQ(doc.polygons[0].page, 1);
  EXPECT_EQ(doc.polygons[0].points, QList<QPoint>({{10, 10}, {2370, 10}, {2370, 70}, {10, 70}}));
  EXPECT_EQ(doc.polygons[0].fill, band);
  EXPECT_EQ(doc.polygons[1].page, 3);
  EXPECT_EQ(doc.polygons[1].points, QList<QPoint>({{860, 10}, {2370, 10}, {2370, 70}, {860, 70}}));

  // Every text where it belongs, as (page, x, y, text, background).
  auto at = [&doc](int page, int x, int y) -> const PrintedText* {
    for (const PrintedText& t : doc.texts)
      if (t.page == page && t.pos == QPoint(x, y)) return &t;
    return nullptr;
  };
  struct Case {
    int page, x, y;
    QString text;
    QColor background;
  };
  const Case cases[] = {
      {1, 50, 20, "Gen", band},       {1, 200, 20, "Surname", band}, {1, 900, 20, "Given", band},
      {1, 1300, 20, "Sex", band},     {1, 1500, 20, "Birth date", band},
      {1, 50, 80, " 1", Qt::white},   {1, 200, 80, "R-1", Qt::white}, {1, 900, 80, "Root", Qt::white},
      {1, 1300, 80, "S", Qt::white},  {1, 1500, 80, "2001", Qt::white},
      {1, 50, 140, " 2", Qt::white},  {1, 200, 140, "P-2", Qt::white}, {1, 1300, 140, "S", Qt::white},
      {1, 1300, 200, "P", Qt::white}, {1, 200, 200, "S-3", Qt::white},
      {1, 50, 260, " 3", Qt::white},  {1, 50, 500, " 4", Qt::white}, {1, 50, 980, " 5", Qt::white},
      {1, 50, 1940, " 6", Qt::white},
      // missing ancestors keep their side's letter
      {1, 1300, 440, "P", Qt::white}, {1, 200, 440, "", Qt::white},  // entry 7
      {1, 1300, 680, "P", Qt::white},                                 // entry 11
      {1, 1300, 3800, "P", Qt::white},                                // entry 63
      {2, 50, 20, " 7", Qt::white},   {2, 200, 20, "F-4", Qt::white}, {2, 1300, 20, "S", Qt::white},
      {2, 1300, 3800, "P", Qt::white},                                // entry 127
      {3, 500, 20, "CHILDREN", Qt::white}, {3, 900, 20, "Given", band},
      {3, 1300, 20, "Sex", band},     {3, 1500, 20, "Birth date", band},
      {3, 900, 80, "Child 0", Qt::white}, {3, 1300, 80, "S", Qt::white},
      {3, 1500, 80, "2010", Qt::white},
      {3, 900, 80 + 60 * 24, "Child 24", Qt::white}, {3, 1500, 80 + 60 * 24, "2034", Qt::white},
  };
  for (const Case& c : cases) {
    const PrintedText* t = at(c.page, c.x, c.y);
    ASSERT_TRUE(t) << c.page << ": " << c.x << ", " << c.y << " " << c.text.toStdString();
    EXPECT_EQ(t->text, c.text) << c.page << ": " << c.x << ", " << c.y;
    EXPECT_EQ(t->background, c.background) << c.text.toStdString();
    EXPECT_EQ(t->font.color, QColor(Qt::black)) << c.text.toStdString();
    EXPECT_FALSE(t->font.bold()) << c.text.toStdString();
  }
  int rowsOf[4] = {};
  for (const PrintedText& t : doc.texts)
    if (t.pos.x() == 900) ++rowsOf[t.page];
  EXPECT_EQ(rowsOf[1], 1 + 63);
  EXPECT_EQ(rowsOf[2], 64);
  EXPECT_EQ(rowsOf[3], 1 + 25);

  const PrintedText* footer = doc.findText("Verdanthelion database :  ORCHARD", 3);
  ASSERT_TRUE(footer);
  EXPECT_EQ(footer->pos, QPoint(50, 200 + 60 * 25));
  EXPECT_EQ(footer->font.color, QColor(Qt::red));
  EXPECT_TRUE(footer->font.bold());

  // The grid: thick lines close each generation on page 1.
  auto line = [&doc](int page, QPoint from, QPoint to) -> const PrintedLine* {
    for (const PrintedLine& l : doc.lines)
      if (l.page == page && l.from == from && l.to == to) return &l;
    return nullptr;
  };
  for (int i = 0; i < 63; ++i) {
    const bool last = i == 0 || i == 2 || i == 6 || i == 14 || i == 30 || i == 62;
    const PrintedLine* bottom = line(1, {last ? 10 : 200, 130 + 60 * i}, {2370, 130 + 60 * i});
    ASSERT_TRUE(bottom) << i;
    EXPECT_EQ(bottom->pen.width, last ? 2 : 1) << i;
    EXPECT_TRUE(line(1, {10, 70 + 60 * i}, {10, 130 + 60 * i})) << i;
    EXPECT_TRUE(line(1, {2370, 130 + 60 * i}, {2370, 70 + 60 * i})) << i;
  }
  EXPECT_TRUE(line(2, {2370, 10}, {10, 10}));
  EXPECT_TRUE(line(2, {10, 70 + 60 * 63}, {2370, 70 + 60 * 63}));
  EXPECT_TRUE(line(2, {200, 70 + 60 * 62}, {2370, 70 + 60 * 62}));
  for (int i = 0; i < 25; ++i) {
    EXPECT_TRUE(line(3, {860, 70 + 60 * i}, {860, 130 + 60 * i})) << i;
    EXPECT_TRUE(line(3, {860, 130 + 60 * i}, {2370, 130 + 60 * i})) << i;
  }
  EXPECT_FALSE(line(3, {860, 130 + 60 * 25}, {2370, 130 + 60 * 25}));
}

TEST_P(Chart, PrintingAsksFirstAndACancelPrintsNothing) {
  openChart();
  {
    ScriptedDialogs d;
    d.answer(mbCancel);
    clickChart(5000, 600, Qt::MiddleButton);
    EXPECT_TRUE(d.state().printDialogs.empty());
  }
  {
    ScriptedDialogs d;
    d.answer(mbYes).print({seam::PrintAnswer::Cancel, QString()});
    clickChart(5000, 600, Qt::RightButton);
    EXPECT_EQ(d.state().printDialogs.size(), 1u);
    EXPECT_TRUE(d.state().printed.empty());
  }
  EXPECT_EQ(CurrentPersonId, 1);
}

TEST_P(Chart, AnAncestryListOfABreedWithoutAncestorsStillHasThreeWholePages) {
  select(17);
  openChart();
  ScriptedDialogs d;
  const QString pdf = tmp.path() + "/ancestry.pdf";
  d.answer(mbYes).print({seam::PrintAnswer::Pdf, pdf});
  clickChart(5000, 600, Qt::RightButton);

  // Every row's side letter is on its page: at 300 units an inch an A4 page
  // is shorter than the grids, which are drawn smaller to fit.
  QProcess p;
  p.start("pdftotext", {"-bbox", pdf, "-"});
  ASSERT_TRUE(p.waitForFinished(20000));
  const QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split("<page ");
  ASSERT_EQ(pages.size(), 1 + 3);
  static const QRegularExpression word(R"re(yMax="([\d.]+)">([^<]*)</word>)re");
  for (int page = 1; page <= 2; ++page) {
    int letters = 0;
    double lowest = 0;
    for (const auto& m : word.globalMatch(pages[page])) {
      lowest = std::max(lowest, m.captured(1).toDouble());
      letters += m.captured(2) == "S" || m.captured(2) == "P";
    }
    EXPECT_EQ(letters, page == 1 ? 63 : 64) << page;
    EXPECT_LT(lowest, 842.0) << page;  // A4 in points
  }
  EXPECT_TRUE(pages[3].contains(">CHILDREN<"));
}

}  // namespace
}  // namespace vdl::test
