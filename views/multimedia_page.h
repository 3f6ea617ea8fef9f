#pragma once
// The MULTIMEDIA tab: the links of the selected breed or of the whole
// database, the picture of the current link, and the commands that create,
// modify and delete links.
#include <QGroupBox>
#include <QWidget>

#include "platform/texts.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vdl {

class DBEdit;
class DBGrid;
class DBText;

// A framed group of radio buttons, one of which is checked.
class RadioGroup : public QGroupBox, public TextHolder {
  Q_OBJECT
 public:
  RadioGroup(const char* name, int items, QWidget* parent);
  int itemIndex() const;
  void setItemIndex(int i);  // without a click
  QRadioButton* item(int i) const { return items_.at(i); }
  bool setFixedText(TextRole role, const QString& index, const QString& text) override;

 signals:
  void clicked();  // the user picked an item

 private:
  QList<QRadioButton*> items_;
};

// 2 while a creation is open; 1 after a validation or a cancelled creation;
// 3 after a deletion.
inline int MultimediaEditMode = 0;

class MultimediaPage : public QWidget {
  Q_OBJECT
 public:
  explicit MultimediaPage(QWidget* parent = nullptr);

  QLabel* Label76;  // the breed of the list, in per-breed mode
  RadioGroup* RadioGroup2;
  DBGrid* DBGrid3;
  QLabel* Image4;
  QLabel *Label87, *Label111;  // the breed of the current link
  QLabel *Label77, *Label78, *Label79, *Label80;
  DBText *DBText6, *DBText7, *DBText8, *DBText9;
  DBEdit *DBEdit1, *DBEdit2, *DBEdit3, *DBEdit4;
  QLineEdit *Edit_form, *Edit_filename, *Edit_title, *Edit_note;
  QPushButton* BitBtn29;  // choose file
  QPushButton* BitBtn13;  // Modify
  QPushButton* BitBtn14;  // Delete
  QPushButton* BitBtn15;  // Create
  QPushButton* BitBtn27;  // Validation
  QPushButton* BitBtn28;  // Cancel creation

  void applyLanguage();
  // Binds the controls to the data module once it exists.
  void bindData();
  void setEditButtonsEnabled(bool on);
  // The colour of the grid's fixed cells (after the breed's sex).
  QColor fixedColour() const { return fixedColour_; }
  // The file whose picture Image4 shows; empty when it shows none.
  QString shownPicture() const { return shownPicture_; }

  void TabShow();                  // the tab became active
  void RadioGroup2Click();         // mode chosen
  void DBGrid3MouseUp();           // link clicked
  void CurrentLinkChanged();       // File_name of the current row changed
  void ShowLinkBreed();
  void BitBtn13Click();  // Modify
  void BitBtn14Click();  // Delete
  void BitBtn15Click();  // Create
  void BitBtn27Click();  // Validation
  void BitBtn28Click();  // Cancel creation
  void BitBtn29Click();  // Choose file

 private:
  void browsingState();
  void endDeletedModification();
  void previewPicture();
  void colourGrid(const QString& sex);
  void databaseClosing();

  QColor fixedColour_;
  QString shownPicture_;
  QString previewedFile_;  // File_name last previewed, to notice a change
};

}  // namespace vdl
