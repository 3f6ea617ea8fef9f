#pragma once
// The configuration dialog: language letter and database directory.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vdl {

class TForm9 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm9(QWidget* parent = nullptr);

  QLabel* Label1;
  QComboBox* ComboBox1;
  QLabel* Label2;
  QLineEdit* Edit1;
  QPushButton* BitBtn3;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;

  void applyLanguage();

  void FormShow();
  void BitBtn3Click();  // choose a directory
  void BitBtn1Click();  // Cancel
  void BitBtn2Click();  // Validation

 protected:
  void showEvent(QShowEvent* e) override;
};

inline TForm9* Form9 = nullptr;

}  // namespace vdl
