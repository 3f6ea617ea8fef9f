#pragma once
// The perpetual calendar window: a year box, a month box and a grid showing
// that month by weeks, Sunday first, with today marked in the current month.
#include <QDate>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QComboBox;
class QPushButton;
class QTableWidget;

namespace vdl::calendar {

inline const QString kCaption = QStringLiteral("Stirpelumanter       Perpetual calendar");
inline const QStringList kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
inline const QStringList kMonthNames = {"January", "February", "March",     "April",
                                        "May",     "June",     "July",      "August",
                                        "September", "October", "November", "December"};

// How a month lies in the grid.
struct MonthLayout {
  int firstWeekday;  // of the 1st, 0 = Sunday
  int days;
  int weekRows;  // 4, 5 or 6
};

// Gregorian, for any year from 1582 up to the largest 32-bit year.
MonthLayout monthLayout(int year, int monthIndex);

class TFP : public QWidget {
  Q_OBJECT
 public:
  explicit TFP(QWidget* parent = nullptr);

  // Where the window takes today's date when it is shown; tests fix it.
  static std::function<QDate()>& today();

  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLineEdit* Edit1;
  QComboBox* ComboBox1;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QPushButton* BitBtn3;
  QTableWidget* SG1;

  void FormShow();
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn3Click();
  void Edit1KeyUp();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int yearFromBox() const;
  void setCell(int row, int column, const QString& text);

  int year_ = 0;
  int month_ = 0;  // 0 = January; kept when the month text is unknown
  QDate today_;
};

}  // namespace vdl::calendar
