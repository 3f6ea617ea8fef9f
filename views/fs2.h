#pragma once
// The breed editing window: every field of the selected breed, its pollen and
// seed parents chosen from lists, and its picture.
#include <QComboBox>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vdl {

class DBComboBox;
class DBEdit;
class DBMemo;
class ParentListModel;

// A parent list: its items are listed when it drops down, and typing in its
// edit box moves the list to the first item that starts with the text.
class ParentComboBox : public QComboBox {
  Q_OBJECT
 public:
  ParentComboBox(const char* name, QWidget* parent);
  std::function<void()> onDropDown;
  // Lists the breeds again (see ParentListModel::load), keeping the typed
  // text and making the item it names the current one.
  void listBreeds(const QString& dir, const QString& table, const QString& condition, int self,
                  const QString& lastItem);
  // Empties the list, keeping the typed text.
  void clearItems();

  void showPopup() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void keepTypedText(const QString& typed);
  // False when no item starts with the text.
  bool jumpTo(const QString& typed);
  ParentListModel* items_;
};

class TForm3 : public QWidget {
  Q_OBJECT
 public:
  TForm3();

  DBEdit *DBEdit1, *DBEdit2, *DBEdit3, *DBEdit4, *DBEdit5, *DBEdit6, *DBEdit7, *DBEdit8,
      *DBEdit9, *DBEdit10, *DBEdit11, *DBEdit12, *DBEdit13, *DBEdit14, *DBEdit15, *DBEdit16,
      *DBEdit17, *DBEdit18, *DBEdit19, *DBEdit20, *DBEdit21, *DBEdit22, *DBEdit23, *DBEdit24,
      *DBEdit25, *DBEdit26;
  DBComboBox* DBComboBox1;  // sex
  DBMemo* DBMemo1;          // note
  ParentComboBox* ComboBox3;  // pollen parent
  ParentComboBox* ComboBox4;  // seed parent
  QLineEdit* RichEdit1;  // family of the pollen parent
  QLineEdit* RichEdit2;  // family of the seed parent
  QLineEdit* Edit1;      // picture file, written at Validation
  QPushButton* BitBtn1;  // Validation
  QPushButton* BitBtn2;  // Cancel
  QPushButton* BitBtn3;  // Today
  QPushButton* BitBtn4;  // choose the picture
  QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9,
      *Label10, *Label11, *Label12, *Label13, *Label14, *Label15, *Label16, *Label17, *Label18,
      *Label19, *Label20, *Label21, *Label22, *Label23, *Label24, *Label25, *Label26, *Label27,
      *Label28, *Label29, *Label30, *Label31, *Label32, *Label33;
  QLabel* Label34;  // the sex legend

  // Id given to the breed of the last Create; Cancel removes that breed.
  int NewPersonId = 0;

  void applyLanguage();
  // Binds the data controls to the data module once it exists.
  void bindData();
  // Shows the window, or refills it when it is already open for another breed.
  void showWindow();

  void FormShow();
  void FormHide();
  void ComboBox3DropDown();
  void ComboBox4DropDown();
  void ComboBox3Click(int index);
  void ComboBox4Click(int index);
  void BitBtn3Click();  // Today
  void BitBtn4Click();  // choose the picture
  void BitBtn1Click();  // Validation
  // The coancestry line of the parents now chosen.
  void showCoancestry();
  QLabel* LabelCoancestry;
  void BitBtn2Click();  // Cancel

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  bool centred_ = false;
  void fillParentList(ParentComboBox* box, const QString& condition, const QString& unknownItem);
  void setParent(ParentComboBox* box, const QString& field, int index);
};

inline TForm3* Form3 = nullptr;

}  // namespace vdl
