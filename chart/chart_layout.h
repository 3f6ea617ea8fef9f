#pragma once
// Where the ancestor chart puts each box, in chart pixels over its
// 11530-pixel width, and which box a click lands in.
#include <QColor>
#include <QRect>

namespace vdl {

constexpr int kChartWidth = 11530;  // the scroll bar's range
constexpr int kBoxWidth = 170, kBoxHeight = 40;
constexpr int kOffspringIdCount = 20;

// Generation of entry n (0 for the root, 6 for 64 … 127) and its place in
// that generation, counted from the left.
int GenerationOf(int n);
int PositionOf(int n);

// The top-left corner of entry n's box.
QPoint BoxCorner(int n);
inline int BoxCentre(int n) { return BoxCorner(n).x() + kBoxWidth / 2; }

// The three text rows of a box at (x0, y0), right edges and bottoms
// exclusive; the third row is a pixel shorter.
QRect TextRow(QPoint corner, int row);
// The 36 x 36 picture square.
QRect PictureSquare(QPoint corner);

// Offspring row u: the name cell and the year cell.
QRect OffspringNameCell(int u);
QRect OffspringYearCell(int u);

// Frames, dividers and the connectors that leave a generation.
QColor GenerationColour(int generation);

// What a click at chart abscissa x and window ordinate y selects: an
// entry number (1 … 127), an offspring row (0 … 19), or neither. Bounds
// are strict, so frame pixels select nothing; a click in the gap after a
// generation-6 box counts for that box.
struct ChartHit {
  int entry = 0;
  int offspringRow = -1;
};
ChartHit ChartHitAt(int x, int y);

}  // namespace vdl
