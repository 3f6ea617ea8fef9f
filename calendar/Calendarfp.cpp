/*
 * Shows a perpetual Gregorian calendar with a year box, a month combo, arrow buttons and a grid
 * whose title row names the days. monthLayout turns a year and a month into the weekday of day 1,
 * the day count and the number of week rows; BitBtn1Click reads both boxes, refuses years before
 * 1582 and fills the grid from that layout. FormShow runs on each show that is not a restore: it
 * fills the title row, reads today from the replaceable today() clock and sets the boxes to
 * today's month. The arrows step the boxes and recompute, while typing a year clears the month,
 * and nothing is computed while the month is empty.
 */
#include "calendar/Calendarfp.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>
#include <cstdint>
#include <limits>

#include "calendar/CalendarMessage.h"

namespace vdl::calendar {

namespace {

// February has 28 days here; monthLayout adds the leap day.
constexpr int kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int kDefaultYear = 2003;  // stands in for a year text that is no number
constexpr int kFirstYear = 1582;

// The window is 427 x 447 with its frame; the controls sit in the client
// area inside a 4-pixel border and a 19-pixel caption.
constexpr int kFrameWidth = 427;
constexpr int kFrameHeight = 447;
constexpr int kClientWidth = kFrameWidth - 8;
constexpr int kClientHeight = kFrameHeight - 27;

// Qt draws a grid line inside its cell: one pixel more per section keeps
// cells of 55 x 40 (title row 20) clear of the lines.
constexpr int kColumnWidth = 55 + 1;
constexpr int kRowHeight = 40 + 1;
constexpr int kTitleRowHeight = 20 + 1;

QFont windowFont() {
  QFont font;
  font.setFamilies({"MS Sans Serif", "Liberation Sans", "Arial"});
  font.setPixelSize(11);
  return font;
}

// The day names are centred in the title row; the usual cell margins would
// leave "Wednesday" too little room.
class TitleRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // Day rows are painted as usual, and only the title row is drawn by hand.
    if (index.row() != 0) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    painter->save();
    // Background, pen and font come from the roles that setCell and FormShow give the item; save
    // and restore keep them from reaching later cells.
    painter->fillRect(option.rect, index.data(Qt::BackgroundRole).value<QBrush>());
    painter->setPen(index.data(Qt::ForegroundRole).value<QBrush>().color());
    painter->setFont(index.data(Qt::FontRole).value<QFont>());
    painter->drawText(option.rect, Qt::AlignCenter, index.data().toString());
    painter->restore();
  }
};

// The window font, made smaller if need be so that every day name fits a cell.
QFont titleFont(const QFont& windowFont, int cellWidth) {
  QFont font = windowFont;
  // Sizes from the window size down to 7 are tried, and the first at which the widest name fits
  // with a pixel spare on each side is kept; if none fits, size 7 remains.
  for (int size = font.pixelSize(); size > 6; --size) {
    font.setPixelSize(size);
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& name : kDayNames) widest = std::max(widest, metrics.horizontalAdvance(name));
    if (widest <= cellWidth - 2) break;
  }
  return font;
}

// Base is the colour behind an entry field's text, so this tints the box itself.
void paintBase(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, colour);
  widget->setPalette(palette);
}

}  // namespace

MonthLayout monthLayout(int year, int monthIndex) {
  // 64 bits: the day count below passes 2^31 for years beyond 1.7 billion.
  const std::int64_t y = year;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // Leap years from 1582 to y - 1 added to 1 January 1582, a Friday.
  const std::int64_t jan1 = (y + (y - 1581) / 4 - (y - 1501) / 100 + (y - 1201) / 400 - 1577) % 7;
  // Each year moves 1 January on by one weekday, since 365 = 52 x 7 + 1; the divisions add the
  // leap days before y, and -1577 puts 1582 on 5, a Friday when Sunday is 0. For 2024 this gives
  // 2024 + 110 - 5 + 2 - 1577 = 554, and 554 % 7 = 1, a Monday.
  int first = static_cast<int>(jan1);
  // The lengths of the earlier months are added, plus the leap day from March on: March 2024 gives
  // 1 + 31 + 29 = 61, and 61 % 7 = 5, a Friday.
  for (int i = 0; i < monthIndex; ++i) first += kMonthLengths[i];
  if (monthIndex >= 2 && leap) ++first;
  first %= 7;
  const int days = kMonthLengths[monthIndex] + (monthIndex == 1 && leap ? 1 : 0);
  // Six rows are needed when the days run past five weeks, as in March 2024 with 5 + 31 = 36; only
  // a 28-day February that starts on a Sunday fits exactly four rows, as in 2015.
  int rows = first + days > 35 ? 6 : 5;
  if (monthIndex == 1 && first == 0 && !leap) rows = 4;
  return {first, days, rows};
}

// The clock is returned by reference, so a caller can put another function in its place; FormShow
// reads it once per show.
std::function<QDate()>& TFP::today() {
  static std::function<QDate()> clock = [] { return QDate::currentDate(); };
  return clock;
}

TFP::TFP(QWidget* parent) : QWidget(parent) {
  setObjectName("FP");
  setWindowTitle(kCaption);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setFixedSize(kClientWidth, kClientHeight);
  setFont(windowFont());

  auto label = [this](const char* name, const QString& text, int x, int y, bool bold) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    if (bold) {
      QFont f = l->font();
      f.setBold(true);
      l->setFont(f);
    }
    l->move(x, y);
    l->adjustSize();
    return l;
  };
  auto button = [this](const char* name, const QString& caption, const QString& hint, int x) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setGeometry(x, 88, 40, 25);
    return b;
  };
  const QColor aqua(0, 255, 255);

  Label4 = label("Label4", "Today is  :   ", 124, 16, false);
  Label3 = label("Label3", QString(), 196, 16, false);
  Label1 = label("Label1", "Year", 48, 56, true);
  Label2 = label("Label2", "Month", 216, 56, true);

  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setGeometry(96, 48, 65, 21);
  Edit1->setToolTip("Type-in a year after 1582 (Beginning of Gregorian calendar)");
  paintBase(Edit1, aqua);
  Edit1->installEventFilter(this);

  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setGeometry(268, 48, 113, 21);
  ComboBox1->setEditable(true);
  // What the user types stays as typed: no new items, no completion that
  // would show a month other than the one computed.
  ComboBox1->setInsertPolicy(QComboBox::NoInsert);
  ComboBox1->setCompleter(nullptr);
  ComboBox1->addItems(kMonthNames);
  ComboBox1->setToolTip("Choose in the list");
  paintBase(ComboBox1, aqua);
  paintBase(ComboBox1->lineEdit(), aqua);

  BitBtn2 = button("BitBtn2", "<-", "Previous month", 152);
  BitBtn1 = button("BitBtn1", "GO", "Compute according to above choices", 192);
  BitBtn1->hide();
  BitBtn3 = button("BitBtn3", "->", "Next month", 232);

  SG1 = new QTableWidget(1, 7, this);
  SG1->setObjectName("SG1");
  // The tallest grid, a title row and six weeks, needs 21 + 6 x 41 = 267 pixels and its width
  // needs 7 x 56 = 392, each plus 4 for the 2-pixel frame, so both fit inside 397 x 273.
  SG1->setGeometry(8, 128, 397, 273);
  SG1->horizontalHeader()->hide();
  SG1->verticalHeader()->hide();
  SG1->horizontalHeader()->setMinimumSectionSize(0);
  SG1->verticalHeader()->setMinimumSectionSize(0);
  SG1->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
  SG1->verticalHeader()->setDefaultSectionSize(kRowHeight);
  SG1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  SG1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  SG1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SG1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SG1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SG1->setSelectionMode(QAbstractItemView::SingleSelection);
  SG1->setSelectionBehavior(QAbstractItemView::SelectItems);
  SG1->setShowGrid(true);
  // A sunken border of two pixels leaves the cells the room they had.
  SG1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  SG1->setLineWidth(2);
  SG1->setWordWrap(false);
  SG1->setFocusPolicy(Qt::ClickFocus);
  SG1->viewport()->installEventFilter(this);
  SG1->setItemDelegate(new TitleRowDelegate(SG1));

  // Picking a month, typing in the combo's text and pressing GO all run BitBtn1Click.
  connect(ComboBox1, &QComboBox::activated, this, &TFP::BitBtn1Click);
  connect(ComboBox1->lineEdit(), &QLineEdit::textEdited, this, &TFP::BitBtn1Click);
  connect(BitBtn1, &QPushButton::clicked, this, &TFP::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TFP::BitBtn2Click);
  connect(BitBtn3, &QPushButton::clicked, this, &TFP::BitBtn3Click);

  if (QScreen* s = screen()) {
    const QRect area = s->availableGeometry();
    move(area.center() - QPoint(kFrameWidth / 2, kFrameHeight / 2));
  }
}

void TFP::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Restoring a minimised window is no new show.
  if (!event->spontaneous()) FormShow();
}

bool TFP::eventFilter(QObject* watched, QEvent* event) {
  // Any key release in the year box clears the month, even one that changes nothing.
  if (watched == Edit1 && event->type() == QEvent::KeyRelease) {
    Edit1KeyUp();
  } else if (watched == SG1->viewport() && (event->type() == QEvent::MouseButtonPress ||
                                            event->type() == QEvent::MouseButtonDblClick)) {
    // The title row is fixed: a click there must not move the selection.
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Returning true swallows the press, so the grid never sees it.
    if (SG1->rowAt(mouse->position().toPoint().y()) == 0) return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TFP::setCell(int row, int column, const QString& text) {
  QTableWidgetItem* item = SG1->item(row, column);
  // Items are made on first use and keep their flags and colours; later calls change only the
  // text.
  if (!item) {
    item = new QTableWidgetItem;
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (row == 0) {
      item->setFlags(Qt::NoItemFlags);
      item->setBackground(QColor(255, 255, 0));
      item->setForeground(QColor(0, 0, 0));
    } else {
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    SG1->setItem(row, column, item);
  }
  item->setText(text);
}

int TFP::yearFromBox() const {
  bool ok = false;
  // Text that is not a base-10 int, including empty text and numbers out of range, reads as 2003.
  const int year = Edit1->text().toInt(&ok, 10);
  return ok ? year : kDefaultYear;
}

void TFP::FormShow() {
  SG1->setRowHeight(0, kTitleRowHeight);
  // Passing 55 means each day name must be at most 53 pixels wide.
  const QFont font = titleFont(SG1->font(), kColumnWidth - 1);
  for (int c = 0; c < 7; ++c) {
    setCell(0, c, kDayNames[c]);
    SG1->item(0, c)->setFont(font);
  }

  today_ = today()();
  // Qt numbers the days from Monday 1 to Sunday 7, so % 7 maps Sunday to index 0 and leaves every
  // other day on its own index.
  Label3->setText(kDayNames[today_.dayOfWeek() % 7] + "   " +
                  QLocale::system().toString(today_, QLocale::ShortFormat));
  Label3->adjustSize();

  Edit1->setText(QString::number(today_.year()));
  ComboBox1->setCurrentIndex(today_.month() - 1);
  BitBtn1Click();
}

void TFP::BitBtn1Click() {
  if (ComboBox1->currentText().isEmpty()) return;

  int year = yearFromBox();
  // The box is rewritten with the number that was read, so text that is not a number shows 2003.
  Edit1->setText(QString::number(year));
  const int index = kMonthNames.indexOf(ComboBox1->currentText());
  // Typed text that matches no month name keeps month_, so the grid shows the month last computed.
  if (index >= 0) month_ = index;
  if (year < kFirstYear) {
    showMessage("The year must be at least 1582 \n     (Beginning of Gregorian calendar))");
    Edit1->setText("1582");
    year = kFirstYear;
  }
  year_ = year;

  const MonthLayout layout = monthLayout(year_, month_);
  // Every day cell is blanked first, so the rows that stay keep no number from the month before.
  for (int r = 1; r < SG1->rowCount(); ++r)
    for (int c = 0; c < 7; ++c) setCell(r, c, QString());
  SG1->setRowCount(layout.weekRows + 1);

  int row = 1;
  int column = layout.firstWeekday;
  int todayRow = -1;
  int todayColumn = -1;
  // Days fill left to right from the first weekday and wrap after column 6; the cell holding
  // today's day number is noted in any month.
  for (int day = 1; day <= layout.days; ++day) {
    setCell(row, column, QString::number(day));
    if (day == today_.day()) {
      todayRow = row;
      todayColumn = column;
    }
    if (++column == 7) {
      column = 0;
      ++row;
    }
  }
  // This blanks the rest of the last week. When the month ends in column 6, row is already past
  // the last week and nothing runs.
  for (; row <= layout.weekRows; ++row, column = 0)
    for (; column < 7; ++column) setCell(row, column, QString());

  // Today is selected only in its own month and year, and any other month shows no selection.
  if (month_ + 1 == today_.month() && year_ == today_.year() && todayRow > 0) {
    SG1->setCurrentCell(todayRow, todayColumn);
  } else {
    SG1->selectionModel()->clear();
  }
}

void TFP::BitBtn2Click() {
  const int year = yearFromBox();
  const QString month = ComboBox1->currentText();
  // January steps back to December of the year before; text that is not a month name changes
  // nothing and only recomputes.
  if (month == kMonthNames.first()) {
    ComboBox1->setCurrentIndex(11);
    // Below the first year anyway; the computation refuses it.
    Edit1->setText(QString::number(year == std::numeric_limits<int>::min() ? year : year - 1));
  } else if (const int index = kMonthNames.indexOf(month); index > 0) {
    ComboBox1->setCurrentIndex(index - 1);
  }
  BitBtn1Click();
}

void TFP::BitBtn3Click() {
  const int year = yearFromBox();
  const QString month = ComboBox1->currentText();
  // December steps on to January of the next year and any other listed month to the one after it;
  // text that is not a month name only recomputes.
  if (month == kMonthNames.last()) {
    // December of the largest year has no next month that a year box holds.
    if (year != std::numeric_limits<int>::max()) {
      ComboBox1->setCurrentIndex(0);
      Edit1->setText(QString::number(year + 1));
    }
  } else if (const int index = kMonthNames.indexOf(month); index >= 0) {
    ComboBox1->setCurrentIndex(index + 1);
  }
  BitBtn1Click();
}

void TFP::Edit1KeyUp() {
  // A new year is being typed: the month must be chosen again to compute.
  ComboBox1->setCurrentIndex(-1);
}

}  // namespace vdl::calendar
