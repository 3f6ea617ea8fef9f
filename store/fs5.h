#pragma once
// The new database dialog, also used to rename a database; and the creation
// of a database's fifteen files.
#include <QDialog>
#include <array>

#include "store/filesets.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vdl {

inline QString NewDatabaseName;

// The database name for a typed text: the part after the last separator,
// spaces and hyphens turned into underscores.
QString DeriveDatabaseName(const QString& typed);
// The database name of a picked marker file: its file name without the last
// four characters.
QString DatabaseNameOfMarker(const QString& markerPath);
// Folder of a path, with its separator.
QString FolderOf(const QString& path);

// Why a typed name cannot be used, in the current language.
QString NameProblemText(const QString& name, NameProblem problem);
// Why a database could not be created, when its name was free (a full
// disk, a file that could not be written).
QString CreateProblemText(const QString& name, const CreateOutcome& outcome);

class TForm6 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm6(QWidget* parent = nullptr);

  QLabel* Label1;
  QLineEdit* Edit1;
  QPushButton* BitBtn1;  // Create
  QPushButton* BitBtn3;  // Rename
  QPushButton* BitBtn2;  // Cancel
  // A team database: its schema on a PostgreSQL server, named by the marker.
  QCheckBox* CheckBox1;  // on a server
  QLabel *Label2, *Label3, *Label4, *Label5, *Label6;
  QLineEdit* Edit2;  // host
  QLineEdit* Edit3;  // port
  QLineEdit* Edit4;  // database on the server
  QLineEdit* Edit5;  // user
  QLineEdit* Edit6;  // service, instead of the four above
  QLabel* Label7;    // where the password comes from

  void applyLanguage();
  // Prepares and shows the dialog for a creation, or for renaming the
  // database whose marker file is `markerPath`.
  void showForCreate();
  void showForRename(const QString& markerPath);

  void BitBtn1Click();
  void BitBtn3Click();
  void BitBtn2Click();
  void CheckBox1Click();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void arrange();
  void createOnServer(const QString& name);
  QString renamedMarker_;
};

inline TForm6* Form6 = nullptr;

}  // namespace vdl
