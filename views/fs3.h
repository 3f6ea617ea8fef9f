#pragma once
// The breed details window: a read-only view of the selected breed, its
// parents and its multimedia, shown by the pedigree view while the mouse
// button is held on the breed's title line.
#include <QWidget>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace vdl {

class DBEdit;
class DBGrid;
class DBMemo;
class DBText;

class TForm4 : public QWidget {
  Q_OBJECT
 public:
  TForm4();

  // The breed's fields, numbered as the editing window numbers their boxes:
  // DBText1 the breed name ... DBText21 the source.
  DBText *DBText1, *DBText2, *DBText3, *DBText4, *DBText5, *DBText6, *DBText7, *DBText8,
      *DBText9, *DBText10, *DBText11, *DBText12, *DBText13, *DBText14, *DBText15, *DBText16,
      *DBText17, *DBText18, *DBText19, *DBText20, *DBText21;
  DBMemo* DBMemo1;
  DBEdit *DBEdit22, *DBEdit23, *DBEdit24, *DBEdit25;  // breed, family, pollen and seed ids
  QLabel* Label32;  // pollen parent
  QLabel* Label33;  // seed parent
  QLineEdit* RichEdit1;  // family of the pollen parent
  QLineEdit* RichEdit2;  // family of the seed parent
  DBGrid* DBGrid1;       // multimedia of the breed
  QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9,
      *Label10, *Label11, *Label12, *Label13, *Label14, *Label15, *Label16, *Label17, *Label18,
      *Label19, *Label20, *Label21, *Label22, *Label23, *Label24, *Label25, *Label26, *Label27,
      *Label28, *Label29, *Label30, *Label31;
  // A team database's server keeps every change of a breed: shown below
  // the multimedia, one line per changed field, the latest first. Hidden
  // for a file database, which keeps no history.
  QLabel* Label34;
  QTableWidget* ListView1;

  void applyLanguage();
  // Binds the controls to the data module once it exists.
  void bindData();

  void FormShow();
  // Reads the selected breed's history from the server, or hides it.
  void ShowHistory(int personId);

 protected:
  void showEvent(QShowEvent* e) override;
};

inline TForm4* Form4 = nullptr;

}  // namespace vdl
