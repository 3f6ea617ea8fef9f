#pragma once
// A calendar window driven as a user would, with its message box answered by
// the test and today's date fixed.
#include <gtest/gtest.h>

#include <QDate>
#include <QString>
#include <memory>
#include <ostream>
#include <vector>

#include "calendar/Calendarfp.h"

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace vdl::calendar::test {

// The grid's week rows as the user reads them: one text per cell.
using Grid = std::vector<std::vector<QString>>;

class CalendarTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates and shows the window; FormShow takes `today` as the date.
  TFP& open(QDate today = QDate(2024, 2, 29));

  void typeYear(const QString& text);       // clears the box, types, releases keys
  void typeMonth(const QString& text);      // clears the month box and types
  void chooseMonth(int index);              // picks from the drop-down list
  void expectMessage();                     // the year message is the next one
  void show(int year, int monthIndex);      // types the year and picks the month

  Grid grid() const;
  QString yearText() const;
  QString monthText() const;
  // The highlighted cells as (row, column).
  std::vector<std::pair<int, int>> selectedCells() const;

  std::unique_ptr<TFP> window_;
};

// The grid a month must show: week rows from Sunday, the 1st in column
// `firstWeekday`, as many rows as the days need.
Grid expectedGrid(int firstWeekday, int days);

}  // namespace vdl::calendar::test
