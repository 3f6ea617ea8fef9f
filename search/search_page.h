#pragma once
// The <SEEK> tab: breeds found by LIKE arguments on 22 fields and two
// numeric ranges, listed in the order of a column, a clicked hit echoed
// beside the boxes and made the selected breed.
#include <QWidget>
#include <array>
#include <map>

#include "search/search.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vdl {

class DBGrid;

// The Person_id of the last result clicked; 0 until one is.
inline int SearchHitId = 0;

class SeekPage : public QWidget {
  Q_OBJECT
 public:
  explicit SeekPage(QWidget* parent = nullptr);

  std::array<QLineEdit*, kSearchArguments> Edit_;  // Edit_1 … Edit_22 at 0 … 21
  std::array<QLabel*, kSearchArguments> echo_;     // Label50 … Label71
  std::array<QLabel*, kSearchArguments> caption_;  // their captions
  QLineEdit *Edit_0_a, *Edit_0_b, *Edit_16_a, *Edit_16_b;
  QLabel *Label88, *Label89, *Label108, *Label109;  // range captions
  QLabel *Label90, *Label110;                       // echoed Person_id, Famc
  QLabel *Label72, *Label49;                        // "Records found : " and the count
  QLabel *Label73, *Label74;                        // the wildcards
  DBGrid* DBGrid1;
  QPushButton* BitBtn5;   // search
  QPushButton* BitBtn6;   // empty the arguments
  QPushButton* BitBtn1;   // print the hits
  QPushButton* BitBtn9;   // shrink the columns
  QPushButton* BitBtn38;  // widen them again

  void applyLanguage();

  void TabShow();
  void BitBtn5Click();  // search
  void BitBtn6Click();  // empty arguments
  void DBGrid1MouseUp(Qt::MouseButton button, int col, int row);
  void BitBtn9Click();   // shrink
  void BitBtn38Click();  // widen
  // The clean state of a closed database.
  void databaseClosing();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void clearEchoes();
  void showCount();
  // Runs the last search ordered by `column`, whose title turns lime.
  void reorder(int column);
  SearchCondition last_;
  std::map<int, int> widths_;  // by column, while shrunk
};

}  // namespace vdl
