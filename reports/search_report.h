#pragma once
// The report of the records found by a search: bands laid out in
// millimetres on A4 portrait, drawn on a printer canvas so that the
// preview, the printer and a PDF share one drawing.
#include <QDate>
#include <QString>

namespace vdl {

class Canvas;
class DataSet;
class Printer;

// The report form over a data set's rows.
class TQuickReport1 {
 public:
  explicit TQuickReport1(DataSet* rows, QDate date = QDate::currentDate())
      : rows_(rows), date_(date) {}

  int rowCount() const;
  // Pagination is fixed: the first page holds the title band and fewer rows.
  static int rowsOnFirstPage();
  static int rowsOnLaterPages();
  int pageCount() const;  // 0 for an empty data set

  // Draws page `page` (from 1) in device units of 300 per inch.
  void drawPage(Canvas& canvas, int page) const;
  // Every page as one job; nothing for an empty data set.
  void print(Printer& printer) const;

  // Shows the report in the preview window and returns when it is closed;
  // false, with nothing shown, for an empty data set. Under the test seam
  // the window is left open without blocking.
  bool preview() const;

 private:
  DataSet* rows_;
  QDate date_;
};

}  // namespace vdl
