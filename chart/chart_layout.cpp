/*
 * Places each numbered entry of the ancestor chart and maps a click back to an entry or an
 * offspring row. Entry n lies in generation GenerationOf(n) at place PositionOf(n), and kRows
 * gives that generation's left edge, step and top. ChartHitAt reads the same table the other way,
 * testing the generation-6 strip first, then generations 5 to 1, then the root, then the offspring
 * column.
 */
#include "chart/chart_layout.h"

namespace vdl {

namespace {

// Left edge of place 0 and the step between boxes, by generation.
struct Row {
  int left, step, top;
};
constexpr Row kRows[] = {{5685, 0, 430},  {2805, 5760, 360}, {1365, 2880, 290}, {645, 1440, 220},
                         {285, 720, 150}, {105, 360, 80},    {10, 180, 10}};

}  // namespace

// Counts the halvings down to 1, which is the index of n's top bit: n = 13 goes 6, 3, 1, giving
// generation 3.
int GenerationOf(int n) {
  int g = 0;
  while (n > 1) {
    n >>= 1;
    ++g;
  }
  return g;
}

int PositionOf(int n) { return n - (1 << GenerationOf(n)); }

// Entry 13 is generation 3, place 5, so its corner is (645 + 1440 × 5, 220) = (7845, 220).
QPoint BoxCorner(int n) {
  const Row& r = kRows[GenerationOf(n)];
  return {r.left + r.step * PositionOf(n), r.top};
}

QRect TextRow(QPoint c, int row) {
  const int top = c.y() + 1 + 13 * row;
  return QRect(QPoint(c.x() + 1, top), QPoint(c.x() + 129, row == 2 ? top + 11 : top + 12));
}

QRect PictureSquare(QPoint c) { return QRect(c.x() + 132, c.y() + 2, 36, 36); }

QRect OffspringNameCell(int u) { return QRect(5636, 476 + 14 * u, 120, 13); }
QRect OffspringYearCell(int u) { return QRect(5756, 476 + 14 * u, 148, 13); }

QColor GenerationColour(int generation) {
  switch (generation) {
    case 0: return QColor(255, 0, 0);
    case 1: case 5: return QColor(0, 255, 255);
    case 2: case 6: return QColor(255, 255, 0);
    case 3: return QColor(0, 255, 0);
    default: return QColor(255, 255, 255);
  }
}

ChartHit ChartHitAt(int x, int y) {
  ChartHit hit;
  // Division truncates toward zero, so a click just left of the first
  // generation-6 box still counts for it; places past either end count
  // for nothing.
  auto entryAt = [&hit](int generation, int place) {
    if (place >= 0 && place < (1 << generation)) hit.entry = (1 << generation) + place;
  };
  if (10 < y && y < 50) {
    // Only the place is tested here: x = 370 gives 360 / 180 = place 2, which is entry 66.
    entryAt(6, (x - 10) / 180);
    return hit;
  }
  for (int g = 5; g >= 1; --g) {
    const Row& r = kRows[g];
    if (!(r.top < y && y < r.top + kBoxHeight)) continue;
    for (int i = 0; i < (1 << g); ++i)
      if (r.left + r.step * i < x && x < r.left + r.step * i + kBoxWidth) entryAt(g, i);
    return hit;
  }
  if (430 < y && y < 470) {
    if (5685 < x && x < 5855) hit.entry = 1;
    return hit;
  }
  if (5635 < x && x < 5905)
    for (int u = 0; u < kOffspringIdCount; ++u)
      if (475 + 14 * u < y && y < 489 + 14 * u) hit.offspringRow = u;
  return hit;
}

}  // namespace vdl
