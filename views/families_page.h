#pragma once
// The Families tab: every cross with its two parents, its note and its
// offspring; the removal of family numbers nothing uses; the family list
// window.
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vdl {

class DBGrid;
class DBMemo;
class DBNavigator;
class DBText;

class FamiliesPage : public QWidget {
  Q_OBJECT
 public:
  explicit FamiliesPage(QWidget* parent = nullptr);

  DBGrid* DBGrid2;  // the families
  QLabel* Label96;
  DBText* DBText5;  // Family_id of the selected family
  QLabel *Label97, *Label101;  // pollen parent
  QLabel *Label98, *Label102;  // seed parent
  QLabel* Label91;
  DBMemo* DBMemo3;  // the family's note
  DBNavigator* DBNavigator2;
  QLabel* Label104;
  DBGrid* DBGrid15;  // offspring of the selected family
  QLabel* Label126;  // count line
  QPushButton* BitBtn35;  // clean unused family numbers
  QPushButton* BitBtn36;  // family list window
  QLabel* Label115;
  QLineEdit* Edit2;  // families read
  QLabel* Label125;
  QLineEdit* Edit6;  // families erased

  void applyLanguage();
  // Binds the controls to the data module once it exists.
  void bindData();

  // The tab became the active page.
  void _familiesShow();
  // Parents, offspring and count of the current family.
  void FamilyDetails();
  void DBGrid2MouseUp();
  void DBGrid2KeyUp();
  void BitBtn35Click();  // clean
  void BitBtn36Click();  // family list window

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override;

 private:
  void showCounters(bool on);
};

}  // namespace vdl
