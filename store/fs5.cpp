#include "store/fs5.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "platform/texts.h"
#include "store/engine.h"
#include "store/filesets.h"

namespace vdl {

namespace {

// The fixed texts of the dialog; the create and rename commands change some
// of them each time they show it.
const TextTable& form6Texts() {
  static const TextTable table = {
      {"BitBtn1", TextRole::Caption, "Create", "Créer"},
      {"BitBtn2", TextRole::Caption, "Cancel creation", "Annuler la création"},
      {"BitBtn3", TextRole::Caption, "Rename", "Renommer"},
      {"Label1", TextRole::Caption, "Name of the new database", "Nom de la nouvelle base de données"},
      {"Edit1", TextRole::Hint, "Type-in a name for this database", "Tapez un nom pour cette base de données"},
      {"Label1", TextRole::Buddy, "", "", "Edit1"},
  };
  return table;
}

}  // namespace

QString DeriveDatabaseName(const QString& typed) {
  // Both separators count, so a typed name never leaves the database folder.
  const int cut = std::max(typed.lastIndexOf('\\'), typed.lastIndexOf('/'));
  QString n = typed.mid(cut + 1);
  n.replace(' ', '_');
  n.replace('-', '_');
  return n;
}

QString DatabaseNameOfMarker(const QString& markerPath) {
  const QString file = QFileInfo(markerPath).fileName();
  return file.left(std::max<qsizetype>(0, file.size() - 4));
}

QString FolderOf(const QString& path) {
  return withSeparator(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
}

QString NameProblemText(const QString& name, NameProblem problem) {
  QString en, fr;
  switch (problem) {
    case NameProblem::None: return {};
    case NameProblem::Empty:
      en = "the name is empty.";
      fr = "le nom est vide.";
      break;
    case NameProblem::Dots:
      en = "a name made of dots only is not allowed.";
      fr = "un nom fait seulement de points n'est pas permis.";
      break;
    case NameProblem::Separator:
    case NameProblem::Control:
      en = "it holds characters that file names cannot hold.";
      fr = "il contient des caractères interdits dans les noms de fichiers.";
      break;
    case NameProblem::TooLong:
      en = QStringLiteral("it is too long for the file system (at most %1 bytes, so that every "
                          "file of the database can be named).")
               .arg(255 - kLongestSuffix);
      fr = QStringLiteral("il est trop long pour le système de fichiers (au plus %1 octets, pour "
                          "que chaque fichier de la base puisse être nommé).")
               .arg(255 - kLongestSuffix);
      break;
  }
  return L("The name \"" + name + "\" cannot be used for a database:\n" + en,
           "Le nom \"" + name + "\" ne peut pas être utilisé pour une base de données :\n" + fr);
}

QString CreateProblemText(const QString& name, const CreateOutcome& outcome) {
  const QString db = DatabaseDirectory + name;
  if (outcome.problem == CreateOutcome::DiskFull)
    return L("The database \"" + db + "\" cannot be created:\nthe disk is full.\n\nNothing was "
             "created. Free some space on the disk, then try again.",
             "La base \"" + db + "\" n'a pas pu être créée :\nle disque est plein.\n\nRien n'a été "
             "créé. Libérez de la place sur le disque, puis recommencez.");
  return L("The database \"" + db + "\" cannot be created:\nthe file " + outcome.file +
               " could not be written.\n\nNothing was created.",
           "La base \"" + db + "\" n'a pas pu être créée :\nle fichier " + outcome.file +
               " n'a pas pu être écrit.\n\nRien n'a été créé.");
}

TForm6::TForm6(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  setObjectName("Form6");
  setWindowTitle("New database");
  setModal(false);
  setFixedSize(420, 130);
  Label1 = makeLabel(this, "Label1", "Name of the new database", 16, 14, 388, 17);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setGeometry(16, 36, 388, 24);
  BitBtn1 = makeButton(this, "BitBtn1", "Create", 16, 80, 150, 32, "btn_create");
  BitBtn3 = makeButton(this, "BitBtn3", "Rename", 16, 80, 150, 32, "btn_modify");
  setRedBold(BitBtn1);
  setRedBold(BitBtn3);
  BitBtn3->hide();
  BitBtn2 = makeButton(this, "BitBtn2", "Cancel creation", 224, 80, 180, 32, "btn_cancel");
  connect(BitBtn1, &QPushButton::clicked, this, &TForm6::BitBtn1Click);
  connect(BitBtn3, &QPushButton::clicked, this, &TForm6::BitBtn3Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TForm6::BitBtn2Click);
  applyLanguage();
}

void TForm6::applyLanguage() { applyTexts(this, form6Texts()); }

void TForm6::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  NewDatabaseName.clear();
  centreOnScreen(this);
}

void TForm6::showForCreate() {
  setWindowTitle(L("New database", "Nouvelle base de données"));
  Label1->setText(L("Name of the new database", "Nom de la nouvelle base"));
  BitBtn2->setText(L("Cancel creation", "Annuler creation"));
  Edit1->clear();
  BitBtn1->show();
  BitBtn3->hide();
  show();
  raise();
}

void TForm6::showForRename(const QString& markerPath) {
  renamedMarker_ = markerPath;
  setWindowTitle(L("Rename database  " + markerPath, "Nouveau nom pour la base de données " + markerPath));
  Label1->setText("New name for this database");
  Edit1->setText(DatabaseNameOfMarker(markerPath));
  BitBtn2->setText(L("Cancel rename", "Annuler renommer"));
  BitBtn1->hide();
  BitBtn3->show();
  show();
  raise();
}

void TForm6::BitBtn2Click() {
  NewDatabaseName.clear();
  hide();
}

void TForm6::BitBtn1Click() {
  NewDatabaseName = Edit1->text();
  hide();
  if (NewDatabaseName.isEmpty()) return;
  const QString n = DeriveDatabaseName(DatabaseDirectory + NewDatabaseName);
  if (const NameProblem problem = checkDatabaseName(n); problem != NameProblem::None) {
    messageBox(MsgKind::Error, NameProblemText(n, problem), mbOK);
    return;
  }
  const CreateOutcome created = CreateDatabaseFiles(n);
  if (created.done())
    messageBox(MsgKind::Information,
               L("The database \n\"" + DatabaseDirectory + n +
                     ".vdl \"\nhas successfully been created.\n\nYou now can open it and use it.",
                 "La base \n\"" + DatabaseDirectory + n +
                     ".vdl \"\na été créèe avec succés.\n\nVous pouvez à présent l'ouvrir et l'utiliser"),
               mbOK);
  else if (created.problem != CreateOutcome::NameUsed)
    messageBox(MsgKind::Error, CreateProblemText(n, created), mbOK);
  else
    messageBox(MsgKind::Error,
               L("The database \"" + DatabaseDirectory + n +
                     "\" cannot be created\nbecause this name is already used. \n\nDestroy or move "
                     "the already existing database, or choose another name for the new one .",
                 "La base \"" + DatabaseDirectory + n +
                     "\" n'a pas pu etre créèe. \nDétruisez l'ancienne base de données existante ou "
                     "renommez votre nouvelle base."),
               mbOK);
}

void TForm6::BitBtn3Click() {
  NewDatabaseName = Edit1->text();
  const QString n =
      NewDatabaseName.isEmpty() ? QString() : DeriveDatabaseName(DatabaseDirectory + NewDatabaseName);
  if (const NameProblem problem = checkDatabaseName(n);
      !n.isEmpty() && problem != NameProblem::None) {
    hide();
    messageBox(MsgKind::Error, NameProblemText(n, problem), mbOK);
    return;
  }
  // All or nothing: when one file cannot move, none has.
  const RenameOutcome outcome = RenameDatabaseFiles(renamedMarker_, n, DatabaseDirectory);
  hide();
  if (outcome.inUse) {
    messageBox(MsgKind::Error, DatabaseInUseText(renamedMarker_), mbOK);
    return;
  }
  for (int i : outcome.failed)
    messageBox(MsgKind::Error,
               L("The file \n\n" + outcome.oldNames[i] + "\n\ncould not be renamed as\n\n" +
                     outcome.newNames[i],
                 "Le fichier \n\n" + outcome.oldNames[i] + "\n\nn'a pas pu etre renommé en \n\n" +
                     outcome.newNames[i]),
               mbOK);
  if (outcome.done())
    messageBox(MsgKind::Information,
               L("The database has been successfully renamed",
                 "La base de données a été correctement renommée"),
               mbOK);
}

}  // namespace vdl
