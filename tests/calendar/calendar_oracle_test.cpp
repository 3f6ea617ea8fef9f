// The calendar against calendars nobody here wrote: Python's calendar module
// (proleptic Gregorian) for every month it knows from 1582 on, and ncal.
#include <QProcess>
#include <QPushButton>
#include <QStringList>

#include "calendar_support.h"

namespace vdl::calendar::test {
namespace {

// One line of the Python script's output: the weekday of the 1st with Sunday as 0, and the month's
// day count.
struct OracleMonth {
  int year;
  int month;  // 1 = January
  int firstWeekday;  // 0 = Sunday
  int days;
};

// Returns the program's standard output. A start failure, a crash, a non-zero exit or a run longer
// than 60 seconds fails the current test with the program's error output and returns an empty
// string, so the callers parse no rows.
QString run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed: "
                  << process.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

// monthrange counts Monday as 0; (wd + 1) % 7 makes Sunday 0, so a Sunday's 6 becomes 0. Years
// 1582 to 9999 inclusive give the 12 × 8418 lines checked at the first assertion.
std::vector<OracleMonth> pythonMonths() {
  // Debian's interpreter: a plain python3 may be another one.
  const QString script =
      "import calendar\n"
      "for y in range(1582, 10000):\n"
      "    for m in range(1, 13):\n"
      "        wd, n = calendar.monthrange(y, m)\n"
      "        print(y, m, (wd + 1) % 7, n)\n";
  std::vector<OracleMonth> months;
  const QStringList lines = run("/usr/bin/python3", {"-c", script}).split('\n', Qt::SkipEmptyParts);
  for (const QString& line : lines) {
    const QStringList f = line.split(' ');
    // Expects four space-separated numbers per line.
    months.push_back({f[0].toInt(), f[1].toInt(), f[2].toInt(), f[3].toInt()});
  }
  return months;
}

// ncal's traditional layout: a title line, the day names, six week lines of
// three characters per day.
Grid ncalGrid(int month, int year) {
  QStringList lines =
      run("/usr/bin/ncal", {"-b", "-h", QString::number(month), QString::number(year)}).split('\n');
  Grid rows;
  // Each day takes three columns, with its number in the first two. leftJustified pads short week
  // lines, so the missing days at the end read as empty cells; blank lines add no row.
  for (int i = 2; i < lines.size(); ++i) {
    const QString line = lines[i].leftJustified(21);
    if (line.trimmed().isEmpty()) continue;
    std::vector<QString> row;
    for (int c = 0; c < 7; ++c) row.push_back(line.mid(3 * c, 2).trimmed());
    rows.push_back(row);
  }
  return rows;
}

// Every month is reached with "->" from January 1582 rather than typed, so stepping across year
// ends is checked as well. A wrong month or year in the boxes stops the walk, and so do ten wrong
// grids.
TEST_F(CalendarTest, WalksEveryMonthFrom1582To9999LikePython) {
  const std::vector<OracleMonth> months = pythonMonths();
  ASSERT_EQ(months.size(), size_t(12 * (9999 - 1582 + 1)));

  open();
  show(1582, 0);
  auto* next = window_->findChild<QPushButton*>("BitBtn3");
  int failures = 0;
  for (size_t i = 0; i < months.size() && failures < 10; ++i) {
    if (i > 0) next->click();
    const OracleMonth& m = months[i];
    const QString where = QString("%1 %2").arg(kMonthNames[m.month - 1]).arg(m.year);
    if (yearText() != QString::number(m.year) || monthText() != kMonthNames[m.month - 1]) {
      ADD_FAILURE() << "expected " << where.toStdString() << ", the boxes say "
                    << monthText().toStdString() << " " << yearText().toStdString();
      break;
    }
    if (grid() != expectedGrid(m.firstWeekday, m.days)) {
      ++failures;
      ADD_FAILURE() << where.toStdString() << ": the 1st should be in column " << m.firstWeekday
                    << " with " << m.days << " days";
    }
  }
}

TEST_F(CalendarTest, ShowsMonthsLikeNcal) {
  open();
  // The list includes the century years 1900 (common) and 2000 (leap) and the last month the
  // oracle walk reaches, December 9999.
  const std::pair<int, int> months[] = {{2, 2015}, {2, 2026}, {3, 2024}, {2, 2000},
                                        {2, 1900}, {9, 1800}, {12, 9999}, {1, 2024}};
  for (const auto& [month, year] : months) {
    SCOPED_TRACE(QString("%1/%2").arg(month).arg(year).toStdString());
    show(year, month - 1);
    EXPECT_EQ(grid(), ncalGrid(month, year));
  }
}

}  // namespace
}  // namespace vdl::calendar::test
