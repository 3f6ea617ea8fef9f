// The calendar window driven as a user would: typing a year, choosing a
// month, stepping with "<-" and "->", and what the grid and boxes then show.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <limits>
#include <stdexcept>

#include "calendar/CalendarMessage.h"
#include "calendar_support.h"

namespace vdl::calendar::test {
namespace {

const QString kYearMessage = "The year must be at least 1582 \n     (Beginning of Gregorian calendar))";

struct KnownMonth {
  int year;
  int monthIndex;
  int firstWeekday;
  int days;
  int weekRows;
};

TEST_F(CalendarTest, ShowsKnownMonthsWithTheirWeekRows) {
  const KnownMonth cases[] = {
      {2024, 0, 1, 31, 5},  // starts on a Monday
      {2024, 1, 4, 29, 5},  // leap February
      {2015, 1, 0, 28, 4},  // common February from a Sunday fills four rows
      {2026, 1, 0, 28, 4},
      {2024, 2, 5, 31, 6},  // 31 days from a Friday need six rows
      {2020, 7, 6, 31, 6},  // from a Saturday
      {2015, 10, 0, 30, 5},
      {1582, 0, 5, 31, 6},  // 1 January 1582, a Friday
      {1600, 0, 6, 31, 6},  // 1 January 1600, a Saturday
      {1600, 1, 2, 29, 5},  // divisible by 400: leap
      {1700, 1, 1, 28, 5},  // divisible by 100 only: common
  };
  open();
  for (const KnownMonth& m : cases) {
    SCOPED_TRACE(QString("%1 %2").arg(kMonthNames[m.monthIndex]).arg(m.year).toStdString());
    show(m.year, m.monthIndex);
    const Grid shown = grid();
    EXPECT_EQ(int(shown.size()), m.weekRows);
    EXPECT_EQ(shown, expectedGrid(m.firstWeekday, m.days));
  }
}

TEST_F(CalendarTest, OpensOnTodaysMonthWithTodayMarked) {
  open();  // Thursday 29 February 2024
  EXPECT_EQ(yearText(), "2024");
  EXPECT_EQ(monthText(), "February");
  EXPECT_EQ(window_->findChild<QLabel*>("Label3")->text(),
            "Thursday   " + QLocale::system().toString(QDate(2024, 2, 29), QLocale::ShortFormat));
  ASSERT_EQ(selectedCells().size(), 1u);
  const auto [row, column] = selectedCells().front();
  EXPECT_EQ(row, 5);
  EXPECT_EQ(column, 4);
  EXPECT_EQ(window_->findChild<QTableWidget*>("SG1")->item(row, column)->text(), "29");
}

TEST_F(CalendarTest, OpensOnTheRealToday) {
  TFP::today() = [] { return QDate::currentDate(); };
  window_ = std::make_unique<TFP>();
  window_->show();
  const QDate today = QDate::currentDate();
  EXPECT_EQ(yearText(), QString::number(today.year()));
  EXPECT_EQ(monthText(), kMonthNames[today.month() - 1]);
  ASSERT_EQ(selectedCells().size(), 1u);
  const auto [row, column] = selectedCells().front();
  EXPECT_EQ(grid()[row - 1][column], QString::number(today.day()));
  EXPECT_EQ(column, today.dayOfWeek() % 7);
}

TEST_F(CalendarTest, MarksTodayOnlyInTheCurrentMonth) {
  open(QDate(2024, 3, 1));
  auto* previous = window_->findChild<QPushButton*>("BitBtn2");
  auto* next = window_->findChild<QPushButton*>("BitBtn3");
  EXPECT_EQ(selectedCells(), (std::vector<std::pair<int, int>>{{1, 5}}));

  QTest::mouseClick(next, Qt::LeftButton);
  EXPECT_EQ(monthText(), "April");
  EXPECT_TRUE(selectedCells().empty());

  QTest::mouseClick(previous, Qt::LeftButton);
  EXPECT_EQ(selectedCells(), (std::vector<std::pair<int, int>>{{1, 5}}));

  show(2023, 2);  // same month, another year
  EXPECT_TRUE(selectedCells().empty());
  show(2024, 2);
  EXPECT_EQ(selectedCells(), (std::vector<std::pair<int, int>>{{1, 5}}));

  // The title row is fixed: neither a click nor the up key selects it.
  auto* sg = window_->findChild<QTableWidget*>("SG1");
  QTest::mouseClick(sg->viewport(), Qt::LeftButton, {}, sg->visualItemRect(sg->item(0, 2)).center());
  EXPECT_EQ(selectedCells(), (std::vector<std::pair<int, int>>{{1, 5}}));
  sg->setFocus();
  QTest::keyClick(sg, Qt::Key_Up);
  EXPECT_EQ(selectedCells(), (std::vector<std::pair<int, int>>{{1, 5}}));
}

TEST_F(CalendarTest, StepsAcrossYearEnds) {
  open();
  show(2023, 11);
  auto* previous = window_->findChild<QPushButton*>("BitBtn2");
  auto* next = window_->findChild<QPushButton*>("BitBtn3");

  QTest::mouseClick(next, Qt::LeftButton);
  EXPECT_EQ(monthText(), "January");
  EXPECT_EQ(yearText(), "2024");
  EXPECT_EQ(grid(), expectedGrid(1, 31));

  QTest::mouseClick(previous, Qt::LeftButton);
  EXPECT_EQ(monthText(), "December");
  EXPECT_EQ(yearText(), "2023");
  EXPECT_EQ(grid(), expectedGrid(5, 31));
}

TEST_F(CalendarTest, TypedYearComputesOnlyOnceAMonthIsChosen) {
  open();
  const Grid february2024 = grid();
  typeYear("2025");
  EXPECT_EQ(monthText(), "") << "typing a year empties the month box";
  EXPECT_EQ(grid(), february2024);

  // "<-" and "->" do nothing while the month box is empty.
  QTest::mouseClick(window_->findChild<QPushButton*>("BitBtn3"), Qt::LeftButton);
  QTest::mouseClick(window_->findChild<QPushButton*>("BitBtn2"), Qt::LeftButton);
  EXPECT_EQ(yearText(), "2025");
  EXPECT_EQ(monthText(), "");
  EXPECT_EQ(grid(), february2024);

  chooseMonth(1);
  EXPECT_EQ(grid(), expectedGrid(6, 28));  // February 2025
  chooseMonth(1);                          // the same month again, still computed
  EXPECT_EQ(grid(), expectedGrid(6, 28));
}

TEST_F(CalendarTest, UnknownMonthTextKeepsThePreviousMonth) {
  open();  // February 2024
  typeYear("2025");
  typeMonth("Febr");  // computes after each key: no name matches yet
  EXPECT_EQ(yearText(), "2025");
  EXPECT_EQ(grid(), expectedGrid(6, 28));  // February 2025

  typeMonth("march");  // names match exactly, case included
  EXPECT_EQ(grid(), expectedGrid(6, 28));
  typeMonth("March");
  EXPECT_EQ(grid(), expectedGrid(6, 31));
}

TEST_F(CalendarTest, YearThatIsNoNumberBecomes2003) {
  open();
  for (const QString& text : {QString("abc"), QString("20x4"), QString("99999999999")}) {
    SCOPED_TRACE(text.toStdString());
    typeYear(text);
    chooseMonth(5);
    EXPECT_EQ(yearText(), "2003");
    EXPECT_EQ(grid(), expectedGrid(0, 30));  // June 2003
  }
}

TEST_F(CalendarTest, YearBefore1582IsRefusedWithAMessage) {
  open();
  expectMessage();
  show(1500, 2);
  ASSERT_EQ(messageSeam().shown.size(), 1u);
  EXPECT_EQ(messageSeam().shown[0].text, kYearMessage);
  EXPECT_EQ(messageSeam().shown[0].title, "Brivolt Perpetual calendar");
  EXPECT_EQ(messageSeam().shown[0].kind, MessageKind::Plain);
  EXPECT_EQ(yearText(), "1582");
  EXPECT_EQ(monthText(), "March");
  EXPECT_EQ(grid(), expectedGrid(1, 31));  // March 1582
}

TEST_F(CalendarTest, GoingBackFromJanuary1582ShowsDecember1582) {
  open();
  show(1582, 0);
  expectMessage();
  QTest::mouseClick(window_->findChild<QPushButton*>("BitBtn2"), Qt::LeftButton);
  ASSERT_EQ(messageSeam().shown.size(), 1u);
  EXPECT_EQ(messageSeam().shown[0].text, kYearMessage);
  EXPECT_EQ(yearText(), "1582");
  EXPECT_EQ(monthText(), "December");
  EXPECT_EQ(grid(), expectedGrid(3, 31));  // 1 December 1582, a Wednesday
}

// The Gregorian calendar repeats every 400 years (146097 days, whole weeks),
// so a huge year shows what the year with the same remainder shows.
TEST_F(CalendarTest, HugeYearsRepeatTheir400YearCycle) {
  open();
  for (const int year : {1717986919, 2000000000, 2147483600, std::numeric_limits<int>::max()}) {
    const int twin = 2000 + year % 400;
    for (int month = 0; month < 12; ++month) {
      show(twin, month);
      const Grid expected = grid();
      show(year, month);
      ASSERT_EQ(grid(), expected) << kMonthNames[month].toStdString() << " " << year;
    }
  }
}

TEST_F(CalendarTest, StepsStayWithinTheYearsABoxHolds) {
  open();
  auto* previous = window_->findChild<QPushButton*>("BitBtn2");
  auto* next = window_->findChild<QPushButton*>("BitBtn3");

  show(std::numeric_limits<int>::max(), 11);
  const Grid december = grid();
  QTest::mouseClick(next, Qt::LeftButton);
  EXPECT_EQ(yearText(), "2147483647");
  EXPECT_EQ(monthText(), "December");
  EXPECT_EQ(grid(), december);

  // A pasted year raises no key release, so the month stays: the lowest
  // year then steps back to a refused year, not round to the largest.
  show(2000, 0);
  QApplication::clipboard()->setText("-2147483648");
  auto* edit = window_->findChild<QLineEdit*>("Edit1");
  edit->selectAll();
  edit->paste();
  expectMessage();
  QTest::mouseClick(previous, Qt::LeftButton);
  EXPECT_EQ(messageSeam().shown.size(), 1u);
  EXPECT_EQ(yearText(), "1582");
  EXPECT_EQ(monthText(), "December");
  EXPECT_EQ(grid(), expectedGrid(3, 31));
}

TEST_F(CalendarTest, WindowShowsEveryCellAndText) {
  TFP& w = open();
  EXPECT_EQ(w.windowTitle(), "Stirpelumanter       Perpetual calendar");
  EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(w.findChild<QPushButton*>("BitBtn1")->isVisible());

  // Six week rows and the title row fit the grid without scrolling.
  show(2024, 2);
  auto* sg = w.findChild<QTableWidget*>("SG1");
  const QRect viewport = sg->viewport()->rect();
  EXPECT_TRUE(viewport.contains(sg->visualRect(sg->model()->index(6, 6))));
  EXPECT_TRUE(viewport.contains(sg->visualRect(sg->model()->index(0, 0))));
  for (int c = 0; c < 7; ++c) {
    const QTableWidgetItem* title = sg->item(0, c);
    EXPECT_EQ(title->text(), kDayNames[c]);
    EXPECT_EQ(title->background().color(), QColor(255, 255, 0));
    const QFontMetrics metrics(title->font());
    EXPECT_LE(metrics.horizontalAdvance(title->text()), sg->visualItemRect(title).width())
        << "clipped";
  }

  // Labels keep their whole text and stay clear of their neighbours.
  for (QLabel* label : w.findChildren<QLabel*>()) {
    EXPECT_GE(label->width(), label->sizeHint().width()) << label->objectName().toStdString();
  }
  const QRect label4 = w.findChild<QLabel*>("Label4")->geometry();
  EXPECT_LE(label4.right(), w.findChild<QLabel*>("Label3")->x());
  EXPECT_LE(w.findChild<QLabel*>("Label1")->geometry().right(), w.findChild<QLineEdit*>("Edit1")->x());
  EXPECT_LE(w.findChild<QLabel*>("Label2")->geometry().right(), w.findChild<QComboBox*>("ComboBox1")->x());
}

class ThrowingObject : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::runtime_error("out of cells");
    return QObject::event(e);
  }
};

TEST_F(CalendarTest, ExceptionInAHandlerShowsAnErrorBox) {
  ThrowingObject object;
  messageSeam().answers.push_back(MessageKind::Error);
  QEvent event(QEvent::User);
  QCoreApplication::sendEvent(&object, &event);
  ASSERT_EQ(messageSeam().shown.size(), 1u);
  EXPECT_EQ(messageSeam().shown[0].text, "out of cells");
  EXPECT_EQ(messageSeam().shown[0].title, "Brivolt Perpetual calendar");
}

}  // namespace
}  // namespace vdl::calendar::test
