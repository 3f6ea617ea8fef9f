#pragma once
// Workbooks as the exchange uses them: sheets by position and name, cells
// by address holding text. Files are Excel 97-2003 workbooks (.xls), which
// spreadsheet programs open and save without a question.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vdl {

// A file that is not a workbook, or one damaged beyond reading.
class WorkbookError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A workbook that could not be written because its disk is full.
class DiskFullError : public WorkbookError {
 public:
  using WorkbookError::WorkbookError;
};

// Column letters and row number ("A1", "AC17") to a 0-based row and
// column; false when `address` is not one.
bool cellAddress(const QString& address, int* row, int* column);
// The letters of a 0-based column: 0 "A", 25 "Z", 26 "AA".
QString columnLetters(int column);

// The most rows a sheet holds, its header row included.
inline constexpr int kSheetRows = 65536;
// The most characters (UTF-16 units) a cell holds.
inline constexpr int kCellCharacters = 32767;

// A workbook being written. Sheets are added in front of the ones already
// there, as a spreadsheet's "add sheet" does; cells are text.
class WorkbookWriter {
 public:
  WorkbookWriter();
  ~WorkbookWriter();

  // Adds a sheet before the first one and makes it the current sheet.
  void addSheet(const QString& name);
  // Writes text into a cell of the current sheet; an empty text leaves the
  // cell empty, a text longer than kCellCharacters is refused with
  // WorkbookError. Rows must not go back above the last row written.
  void setCell(const QString& address, const QString& text);
  void setCell(int row, int column, const QString& text);

  // Writes the file under a temporary name beside `path`, then moves it
  // into place. Throws WorkbookError when the file cannot be written,
  // DiskFullError when its disk is full; no partial file is left.
  void save(const QString& path);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

// A workbook read whole from its file.
class Workbook {
 public:
  // Told now and then how far the reading is, in bytes of the workbook's
  // data; returning false stops it.
  using Progress = std::function<bool(qint64 done, qint64 total)>;

  // Throws WorkbookError for a file that is not a readable workbook;
  // nullptr when `progress` stopped the reading. What is kept in memory
  // grows with the cells the file really holds, whatever sizes and counts
  // it announces.
  static std::unique_ptr<Workbook> open(const QString& path, const Progress& progress = {});

  int sheetCount() const { return int(sheets_.size()); }
  // Sheets by position from 1.
  QString sheetName(int position) const;
  // The text of a cell; empty for an empty cell or one beyond the sheet.
  // Numbers shown as dates read as "dd MM yyyy", as the program writes
  // dates.
  QString cell(int position, const QString& address) const;
  QString cell(int position, int row, int column) const;  // 0-based row and column
  // The cells of a sheet holding a formula saved without its result
  // (0-based row and column, in row order): the file has no text for
  // them, and cell() gives them as empty.
  std::vector<std::pair<int, int>> formulasWithoutResult(int position) const;

 private:
  friend class WorkbookReader;
  enum class Kind : uint8_t { Text, Number, Boolean, Error, NoResult };
  // How a number's format shows it.
  enum Shown : uint8_t { AsNumber = 0, AsDate = 1, AsTime = 2, WithSeconds = 4 };
  struct Cell {
    uint32_t at;  // row * 256 + column: cells sort by row, then column
    Kind kind;
    uint8_t shown;
    union {
      double number;    // a number, or a boolean as 0 and 1
      uint32_t string;  // index into strings_
    };
  };
  struct Sheet {
    QString name;
    std::vector<Cell> cells;  // sorted by `at`, one per address
  };
  const Sheet& sheet(int position) const;
  QString numberText(double v, uint8_t shown) const;

  std::vector<Sheet> sheets_;
  // Every text of the file in one buffer, each string as start and length.
  QString text_;
  std::vector<std::pair<uint32_t, uint32_t>> strings_;
  bool dates1904_ = false;
};

}  // namespace vdl
