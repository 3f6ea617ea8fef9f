#pragma once
// The Sources tab: the bibliography of the database, browsed in a grid,
// edited in place, created with the next source number and deleted.
#include <QWidget>

class QLabel;
class QPushButton;

namespace vdl {

class DBEdit;
class DBGrid;
class DBMemo;
class DBText;

class SourcesPage : public QWidget {
  Q_OBJECT
 public:
  explicit SourcesPage(QWidget* parent = nullptr);

  DBGrid* DBGrid10;
  QLabel *Label112, *Label116, *Label114, *Label117, *Label118, *Label119, *Label120, *Label92;
  DBText* DBText10;  // Source_id
  DBText *DBText11, *DBText12, *DBText13, *DBText14, *DBText15, *DBText16;  // shown while browsing
  DBEdit *DBEdit9, *DBEdit10, *DBEdit11, *DBEdit12, *DBEdit13, *DBEdit14;   // shown while editing
  DBEdit* DBEdit5;  // hidden: Source_id, through which a new source gets its number
  DBMemo* DBMemo2;  // Note, always editable
  QPushButton* BitBtn16;  // Modify
  QPushButton* BitBtn17;  // Delete
  QPushButton* BitBtn18;  // Create
  QPushButton* BitBtn30;  // Validation
  QPushButton* BitBtn31;  // Cancel
  QPushButton* BitBtn7;   // Print all sources

  void applyLanguage();
  // Binds the controls to the data module once it exists.
  void bindData();
  void setEditButtonsEnabled(bool on);
  bool editing() const { return editing_; }

  void TabShow();
  void BitBtn16Click();  // Modify
  void BitBtn18Click();  // Create
  void BitBtn30Click();  // Validation
  void BitBtn31Click();  // Cancel
  void BitBtn17Click();  // Delete

 private:
  // The boxes of a source being typed, or its values shown read-only.
  void setEditing(bool on);
  bool editing_ = false;
};

inline SourcesPage* SourcesView = nullptr;

}  // namespace vdl
