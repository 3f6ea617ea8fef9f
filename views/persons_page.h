#pragma once
// The BREEDS tab: the breed list in two grids sharing the selected breed,
// and the Modify, Create and Delete buttons.
#include <QWidget>

class QPushButton;

namespace vdl {

class DBGrid;

class PersonsPage : public QWidget {
  Q_OBJECT
 public:
  explicit PersonsPage(QWidget* parent = nullptr);
  ~PersonsPage() override;

  DBGrid* DBGrid7;  // upper: names and the first descriptive fields
  DBGrid* DBGrid8;  // lower: the remaining descriptive fields
  QPushButton* BitBtn2;  // Modify
  QPushButton* BitBtn3;  // Create
  QPushButton* BitBtn4;  // Delete

  void applyLanguage();
  // Binds the grids to the data module once it exists.
  void bindData();
  void setEditButtonsEnabled(bool on);

  void BitBtn2Click();  // Modify
  void BitBtn3Click();  // Create
  void BitBtn4Click();  // Delete
};

inline PersonsPage* PersonsView = nullptr;

}  // namespace vdl
