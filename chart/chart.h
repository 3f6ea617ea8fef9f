#pragma once
// The ancestor chart's state and its two renderings: the chart itself, on
// any paint device, and the three-page ancestry list on a printer.
#include <QString>
#include <array>

#include "chart/chart_layout.h"
#include "store/ancestry.h"

class QPaintDevice;

namespace vdl {

class Printer;

// The 127 boxes of the chart, rebuilt by every walk.
inline AncestorEntries AncestorTable;
// The breeds of the first 20 offspring rows, rewritten by every paint; 0
// where no row was drawn.
inline std::array<int, kOffspringIdCount> OffspringIds{};

// Rebuilds AncestorTable for the selected breed (the current row of the
// breed list, with its family CurrentFamilyId).
void WalkChartAncestors();

// Paints the chart scrolled to `scroll` on the device, from AncestorTable,
// the selected breed and the offspring list. The window, a test image or a
// printer: one drawing for all.
void PaintChart(QPaintDevice& device, int scroll);

// Pictures are read once per walk: nothing can change them while the chart
// is up, and a repaint while the scroll thumb is dragged must stay quick.
void ForgetChartPictures();

// Prints the three pages of the ancestry list: the root and generations 1
// to 5, generation 6, the children, then the database named by `caption`.
void PrintAncestryList(Printer& printer, const QString& caption);

}  // namespace vdl
