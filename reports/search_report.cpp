/*
 * Lays out the search report in millimetres and draws it in device units through mm(), on whatever
 * Canvas it is given. print sends every page to the printer through drawPage, and preview hands
 * the whole report to ShowPreview. The band heights fix the pagination: page 1 holds the title and
 * 26 rows, and each later page holds 27. drawPage works out its own slice of rows from the page
 * number alone. Both print and preview use pageCount to refuse an empty data set.
 */
#include "reports/search_report.h"

#include <cmath>

#include "platform/printer.h"
#include "reports/preview.h"
#include "store/dataset.h"

namespace vdl {

namespace {

// Millimetres to device units.
int mm(double v) { return int(std::lround(v * kPrinterDpi / 25.4)); }

constexpr double kMargin = 10, kPageWidth = 210, kPageHeight = 297;
constexpr double kBandWidth = kPageWidth - 2 * kMargin;
// Band heights in millimetres. Together with kUsable (277 mm) they decide how many rows a page
// takes.
constexpr double kTitle = 9.3, kHeader = 10.6, kDetail = 9.5, kFooter = 9.8;
constexpr double kUsable = kPageHeight - 2 * kMargin;

const QColor kAqua(0, 255, 255);
const QColor kBlue(0, 0, 255);
const QColor kMaroon(128, 0, 0);

// label and colour are drawn at (left, top) in the header band. The value of field is drawn at
// (fieldLeft, top) in each detail band, where top 0 is the first line and 4.2 the second. All
// offsets are millimetres from the left margin and from the band's top.
struct Column {
  double left, top;
  const char* label;
  QColor colour;
  const char* field;
  double fieldLeft;
};

// Two lines per row: names, year, country, uses and breeder above, the
// plant's descriptive fields below.
const Column kColumns[] = {
    {1.1, 0, "Variety", Qt::black, "Given", 4.2},
    {24.3, 0, "Designator", Qt::black, "Surname", 24.3},
    {47.4, 0, "Sex", Qt::black, "Sex", 47.4},
    {56.6, 0, "Year", kBlue, "Birth_date", 56.6},
    {89.4, 0, "Country", kBlue, "Birth_place", 89.4},
    {136.5, 0, "Main uses", kBlue, "Residence", 136.5},
    {160.3, 0, "Breeder", kBlue, "Ssn", 160.3},
    {56.6, 4.2, "Growth habit", kMaroon, "Death_date", 56.6},
    {89.4, 4.2, "Fruit color", kMaroon, "Death_place", 89.4},
    {136.5, 4.2, "Description", Qt::black, "Description", 136.5},
    {160.3, 4.2, "Season", Qt::black, "Afn", 160.3},
};

// Where the field of column i may run to: the next field on its line, or
// the band's right edge. Text wider than that is cut with an ellipsis
// rather than printed over its neighbour.
double fieldRight(int i) {
  // Example: column 0 (fieldLeft 4.2, first line) has 24.3 as its nearest right neighbour, so it
  // stops at 23.5. Column 6 (160.3) has none and runs to 189.5.
  double right = kBandWidth - 0.5;
  for (const Column& c : kColumns)
    if (c.top == kColumns[i].top && c.fieldLeft > kColumns[i].fieldLeft)
      right = std::min(right, c.fieldLeft - 0.8);
  return right;
}

// Returns the text unchanged when it fits. Otherwise it binary-searches how many leading
// characters still fit with the ellipsis appended. If even the bare ellipsis is too wide, lo stays
// 0 and the ellipsis alone is returned.
QString fitted(const Canvas& canvas, const QString& text, int width) {
  if (canvas.textWidth(text) <= width) return text;
  const QString ellipsis = QStringLiteral("…");
  int lo = 0, hi = int(text.size());
  while (lo < hi) {  // the longest start that fits with the ellipsis
    // Rounding the midpoint up keeps lo = mid moving forward; rounding down would loop forever
    // once hi = lo + 1.
    const int mid = (lo + hi + 1) / 2;
    if (canvas.textWidth(text.left(mid) + ellipsis) <= width)
      lo = mid;
    else
      hi = mid - 1;
  }
  return text.left(lo) + ellipsis;
}

CanvasFont arial(int size, FontStyles style = 0, QColor colour = Qt::black) {
  CanvasFont f;
  f.name = QStringLiteral("Arial");
  f.size = size;
  f.style = style;
  f.color = colour;
  return f;
}

}  // namespace

int TQuickReport1::rowCount() const { return rows_ && rows_->active() ? rows_->recordCount() : 0; }

// (277 - 9.3 - 10.6 - 9.8) / 9.5 = 26.03, truncated to 26 rows. Later pages give (277 - 10.6 -
// 9.8) / 9.5 = 27.01, truncated to 27.
int TQuickReport1::rowsOnFirstPage() {
  return int((kUsable - kTitle - kHeader - kFooter) / kDetail);
}

int TQuickReport1::rowsOnLaterPages() { return int((kUsable - kHeader - kFooter) / kDetail); }

int TQuickReport1::pageCount() const {
  const int n = rowCount();
  if (n == 0) return 0;
  if (n <= rowsOnFirstPage()) return 1;
  // Ceiling division over the rows after page 1. Example: 60 rows give 1 + (60 - 26 + 26) / 27 = 3
  // pages, holding 26, 27 and 7 rows.
  return 1 + (n - rowsOnFirstPage() + rowsOnLaterPages() - 1) / rowsOnLaterPages();
}

void TQuickReport1::drawPage(Canvas& c, int page) const {
  // Resets pen, brush and font, so nothing set while drawing an earlier page carries over.
  c.resetTools();
  const double left = kMargin;
  double y = kMargin;

  if (page == 1) {
    c.brush.color = Qt::white;
    c.font = arial(12, fsBold | fsItalic);
    c.textOut(mm(left + 78.3), mm(y), QStringLiteral("Breeding"));
    c.font = arial(10);
    c.textOut(mm(left + 173.6), mm(y), date_.toString(QStringLiteral("dd/MM/yyyy")));
    y += kTitle;
  }

  // Column header: aqua, framed all round. Frames are drawn after the
  // texts, whose cells would otherwise cover them.
  const double headerTop = y;
  c.pen = {Qt::black, 2};
  c.brush.color = kAqua;
  c.rectangle(mm(left), mm(y), mm(left + kBandWidth), mm(y + kHeader));
  c.font = arial(11, fsBold);
  for (const Column& col : kColumns) {
    c.font.color = col.colour;
    c.textOut(mm(left + col.left), mm(y + col.top), QLatin1String(col.label));
  }
  y += kHeader;

  // Detail bands: white, framed left, right and bottom.
  const int first = page == 1 ? 0 : rowsOnFirstPage() + (page - 2) * rowsOnLaterPages();
  const int count = page == 1 ? rowsOnFirstPage() : rowsOnLaterPages();
  const int last = std::min(rowCount(), first + count);
  std::vector<int> fieldIndex;
  // Field positions are looked up once per page. A column whose field the data set lacks gets a
  // negative index and stays empty in every row.
  for (const Column& col : kColumns) fieldIndex.push_back(rows_->fieldIndex(QLatin1String(col.field)));
  c.brush.color = Qt::white;
  const double detailTop = y;
  for (int r = first; r < last; ++r) {
    for (int i = 0; i < int(std::size(kColumns)); ++i) {
      const Column& col = kColumns[i];
      if (fieldIndex[i] < 0) continue;
      c.font = arial(10, 0, col.colour);
      // Only the first line of a multi-line value is printed, as each field has one line in its
      // band.
      const QString value = displayText(rows_->cell(r, fieldIndex[i])).split('\n').value(0);
      const int width = mm(fieldRight(i)) - mm(col.fieldLeft);
      c.textOut(mm(left + col.fieldLeft), mm(y + col.top), fitted(c, value, width));
    }
    y += kDetail;
  }

  c.pen = {Qt::black, 2};
  auto line = [&c](double x1, double y1, double x2, double y2) {
    c.moveTo(mm(x1), mm(y1));
    c.lineTo(mm(x2), mm(y2));
  };
  line(left, headerTop, left + kBandWidth, headerTop);
  line(left, headerTop, left, detailTop);
  line(left + kBandWidth, headerTop, left + kBandWidth, detailTop);
  line(left, detailTop, left + kBandWidth, detailTop);
  for (double band = detailTop; band < y - 0.01; band += kDetail) {
    line(left, band, left, band + kDetail);
    line(left, band + kDetail, left + kBandWidth, band + kDetail);
    line(left + kBandWidth, band, left + kBandWidth, band + kDetail);
  }

  // Page footer at the foot of every page, the last one included.
  c.font = arial(10);
  c.brush.color = Qt::white;
  // 10 + 277 - 9.8 = 277.2 mm from the top, with the number 4.2 mm lower. This holds however many
  // rows the page drew.
  const double footer = kMargin + kUsable - kFooter;
  c.textOut(mm(left + 88.9), mm(footer + 4.2), QString::number(page));
}

void TQuickReport1::print(Printer& printer) const {
  const int pages = pageCount();
  // An empty data set starts no job at all. newPage comes only between pages, so n pages make n
  // sheets.
  if (pages == 0) return;
  printer.beginDoc();
  for (int p = 1; p <= pages; ++p) {
    if (p > 1) printer.newPage();
    drawPage(printer.canvas(), p);
  }
  printer.endDoc();
}

bool TQuickReport1::preview() const {
  if (pageCount() == 0) return false;
  ShowPreview(*this);
  return true;
}

}  // namespace vdl
