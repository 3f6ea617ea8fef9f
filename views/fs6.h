#pragma once
// The family details window: every family with its two parents in a string
// grid, filled each time the window is opened, and its printout.
#include <QAbstractTableModel>
#include <QTableView>
#include <QWidget>
#include <array>
#include <vector>

#include "platform/texts.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace vdl {

// A grid of texts whose row 0 is the fixed title row, as the family list
// needs: cells are addressed (column, row) with the titles in row 0.
class StringGrid : public QTableView, public TextHolder {
  Q_OBJECT
 public:
  static constexpr int kColumns = 3;
  explicit StringGrid(const QString& name, QWidget* parent = nullptr);

  int rowCount() const;  // title row included
  void setRowCount(int rows);
  QString cell(int col, int row) const;
  void setCell(int col, int row, const QString& text);
  using Row = std::array<QString, kColumns>;
  // Fills rows from `first` on, the grid growing as needed: many rows at
  // once cost the view one change instead of one per row.
  void setRows(int first, const std::vector<Row>& rows);
  void setColWidth(int col, int width) { setColumnWidth(col, width); }
  // The title row from one comma-separated text.
  bool setFixedText(TextRole role, const QString& key, const QString& text) override;

 private:
  class Model;
  Model* model_;
};

class TForm7 : public QWidget {
  Q_OBJECT
 public:
  TForm7();

  QLabel* Label1;  // wait label
  QLabel* Label2;  // count
  QProgressBar* ProgressBar2;
  StringGrid* SG1;
  QPushButton* BitBtn1;  // print
  QPushButton* BitBtn2;  // close

  void applyLanguage();
  // Shows the window and fills the grid with every family of the open
  // database.
  void ShowFamilyList();
  void BitBtn2Click();
};

inline TForm7* Form7 = nullptr;

// Rows the family list filled last time, blanked before the next filling.
inline int FamilyListRowCount = 0;

}  // namespace vdl
