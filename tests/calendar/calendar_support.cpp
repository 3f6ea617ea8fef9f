/*
 * Implements the fixture's helpers, which give each test one process-wide application, a reset
 * message seam, and a window opened with a fixed today. Helpers find widgets by object name and
 * drive them with key clicks, so the window's own handlers run as they do for a user. grid() and
 * expectedGrid() produce the same row-of-texts shape, so tests compare them directly. TearDown
 * reports the seam's problems and any expected message never shown, then restores the real date.
 */
#include "calendar_support.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include "calendar/CalendarApp.h"
#include "calendar/CalendarMessage.h"

namespace vdl::calendar::test {

namespace {

// The application is created once and never deleted; argc and argv are static so they outlive this
// call.
void ensureApplication() {
  static int argc = 1;
  static char name[] = "calendar_tests";
  static char* argv[] = {name, nullptr};
  static Application* app = new Application(argc, argv);
  (void)app;
}

}  // namespace

void CalendarTest::SetUp() {
  ensureApplication();
  messageSeam().reset();
  messageSeam().active = true;
}

void CalendarTest::TearDown() {
  window_.reset();
  // Puts back the real clock, so a date fixed by open() does not carry into the next test.
  TFP::today() = [] { return QDate::currentDate(); };
  for (const QString& problem : messageSeam().problems) ADD_FAILURE() << problem.toStdString();
  // Each expectMessage() adds an answer; one still left here means fewer messages were shown than
  // the test expected.
  EXPECT_TRUE(messageSeam().answers.empty()) << "a message the test expected was not shown";
  messageSeam().reset();
}

TFP& CalendarTest::open(QDate today) {
  // The date is fixed before the window is made, since showing the window reads today.
  TFP::today() = [today] { return today; };
  window_ = std::make_unique<TFP>();
  window_->show();
  return *window_;
}

void CalendarTest::typeYear(const QString& text) {
  QLineEdit* edit = window_->findChild<QLineEdit*>("Edit1");
  edit->setFocus();
  // Ctrl+A then Delete empties the box, so the typed text replaces the old year.
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

void CalendarTest::typeMonth(const QString& text) {
  QComboBox* combo = window_->findChild<QComboBox*>("ComboBox1");
  combo->setFocus();
  // The first typed key replaces the selected text.
  QTest::keyClick(combo->lineEdit(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(combo->lineEdit(), text);
}

void CalendarTest::chooseMonth(int index) {
  QComboBox* combo = window_->findChild<QComboBox*>("ComboBox1");
  // Choosing through the popup with Return goes the way a user's choice does, including picking
  // the month already shown.
  combo->showPopup();
  QAbstractItemView* list = combo->view();
  list->setCurrentIndex(list->model()->index(index, 0));
  QTest::keyClick(list, Qt::Key_Return);
}

void CalendarTest::expectMessage() { messageSeam().answers.push_back(MessageKind::Plain); }

void CalendarTest::show(int year, int monthIndex) {
  typeYear(QString::number(year));
  chooseMonth(monthIndex);
}

// Row 0 is the day-name title row, so rows start at 1; a cell without an item reads as empty text.
Grid CalendarTest::grid() const {
  const QTableWidget* sg = window_->findChild<QTableWidget*>("SG1");
  Grid rows;
  for (int r = 1; r < sg->rowCount(); ++r) {
    std::vector<QString> row;
    for (int c = 0; c < sg->columnCount(); ++c) {
      const QTableWidgetItem* item = sg->item(r, c);
      row.push_back(item ? item->text() : QString());
    }
    rows.push_back(row);
  }
  return rows;
}

QString CalendarTest::yearText() const { return window_->findChild<QLineEdit*>("Edit1")->text(); }

QString CalendarTest::monthText() const {
  return window_->findChild<QComboBox*>("ComboBox1")->currentText();
}

std::vector<std::pair<int, int>> CalendarTest::selectedCells() const {
  const QTableWidget* sg = window_->findChild<QTableWidget*>("SG1");
  std::vector<std::pair<int, int>> cells;
  for (const QModelIndex& index : sg->selectionModel()->selectedIndexes())
    cells.emplace_back(index.row(), index.column());
  return cells;
}

// Starting at 1 - firstWeekday puts the Sunday on or before the 1st in the first cell. For
// firstWeekday 4 and 29 days (February 2024), rows start at -3, 4, 11, 18 and 25, giving five rows
// with the cells outside 1..29 empty.
Grid expectedGrid(int firstWeekday, int days) {
  Grid rows;
  for (int start = 1 - firstWeekday; start <= days; start += 7) {
    std::vector<QString> row;
    for (int day = start; day < start + 7; ++day)
      row.push_back(day >= 1 && day <= days ? QString::number(day) : QString());
    rows.push_back(row);
  }
  return rows;
}

}  // namespace vdl::calendar::test
