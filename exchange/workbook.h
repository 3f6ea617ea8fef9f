#pragma once
// Workbooks as the exchange uses them: sheets by position and name, cells
// by address holding text. Files are Excel 97-2003 workbooks (.xls), which
// spreadsheet programs open and save without a question.
#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace vdl {

// A file that is not a workbook, or one damaged beyond reading.
class WorkbookError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Column letters and row number ("A1", "AC17") to a 0-based row and
// column; false when `address` is not one.
bool cellAddress(const QString& address, int* row, int* column);
// The letters of a 0-based column: 0 "A", 25 "Z", 26 "AA".
QString columnLetters(int column);

// The most rows a sheet holds, its header row included.
inline constexpr int kSheetRows = 65536;

// A workbook being written. Sheets are added in front of the ones already
// there, as a spreadsheet's "add sheet" does; cells are text.
class WorkbookWriter {
 public:
  WorkbookWriter();
  ~WorkbookWriter();

  // Adds a sheet before the first one and makes it the current sheet.
  void addSheet(const QString& name);
  // Writes text into a cell of the current sheet; an empty text leaves the
  // cell empty. Rows must not go back above the last row written.
  void setCell(const QString& address, const QString& text);
  void setCell(int row, int column, const QString& text);

  // Writes the file under a temporary name beside `path`, then moves it
  // into place. Throws WorkbookError when the file cannot be written; no
  // partial file is left.
  void save(const QString& path);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

// A workbook read whole from its file.
class Workbook {
 public:
  // Throws WorkbookError for a file that is not a readable workbook.
  static std::unique_ptr<Workbook> open(const QString& path);

  int sheetCount() const { return int(sheets_.size()); }
  // Sheets by position from 1.
  QString sheetName(int position) const;
  // The text of a cell; empty for an empty cell or one beyond the sheet.
  QString cell(int position, const QString& address) const;
  QString cell(int position, int row, int column) const;  // 0-based row and column

 private:
  friend class WorkbookReader;
  struct Sheet {
    QString name;
    // Per row, the string of each column (-1 for none).
    std::vector<std::vector<int32_t>> rows;
  };
  std::vector<Sheet> sheets_;
  std::vector<QString> strings_;  // shared strings first, then the others
};

}  // namespace vdl
