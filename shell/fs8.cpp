/*
 * Shows and rewrites two shared settings, the language letter and the database directory, in a
 * non-modal dialog that stays on top. The constructor places the widgets at fixed positions,
 * connects three buttons and applies the translated texts from the table below. Each showing
 * refills the combo box and the edit field from Language and DatabaseDirectory. Validation checks
 * the directory's byte length, updates both values, rewrites the configuration file, retranslates
 * the main window and hides the dialog.
 */
#include "shell/fs8.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/dialogs.h"
#include "platform/texts.h"
#include "shell/config.h"
#include "shell/fp.h"
#include "platform/controls.h"
#include "store/engine.h"

namespace vdl {

namespace {

// The fixed texts of the dialog; its caption keeps its design text.
const TextTable& form9Texts() {
  // Each row holds an object name, the role of its text, and the English and French texts; Buddy
  // rows instead name the control that the label belongs to.
  static const TextTable table = {
      {"Label1", TextRole::Caption, "Language", "Langue"},
      {"Label2", TextRole::Caption, "Directory for databases", "Répértoire de sauvegarde"},
      {"BitBtn1", TextRole::Caption, "Cancel", "Annule"},
      {"BitBtn2", TextRole::Caption, "Validation", "Validation"},
      {"BitBtn1", TextRole::Hint, "Close this window", "Fermer cette fenêtre"},
      {"BitBtn2", TextRole::Hint, "Write above data", "Ecrire les données ci-dessus"},
      {"ComboBox1", TextRole::Hint, "Enter E (English) or F (French)",
       "Entrer E (pour langue anglaise) ou F (pour langue française)"},
      {"Edit1", TextRole::Hint, "Select a directory where your databases will be stored",
       "Selectionner un répértoire où vos bases de données seront sauvegardées"},
      {"BitBtn3", TextRole::Hint, "Choose a directory", "Choisir un répertoire"},
      {"Label1", TextRole::Buddy, "", "", "ComboBox1"},
      {"Label2", TextRole::Buddy, "", "", "Edit1"},
  };
  return table;
}

}  // namespace

TForm9::TForm9(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  setObjectName("Form9");
  setWindowTitle("Configuration    Verdanthelion   V1.2");
  setModal(false);
  setFixedSize(460, 178);

  Label1 = makeLabel(this, "Label1", "Language", 16, 18);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->addItems({"E", "F"});
  ComboBox1->setGeometry(16, 36, 49, 22);
  ComboBox1->setEnabled(false);  // the language is changed in the file itself

  Label2 = makeLabel(this, "Label2", "Directory for databases", 16, 70);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setGeometry(16, 88, 385, 24);
  BitBtn3 = makeButton(this, "BitBtn3", QString(), 408, 87, 36, 26, "btn_folder");

  BitBtn1 = makeButton(this, "BitBtn1", "Cancel", 248, 132, 92, 30, "btn_cancel");
  BitBtn2 = makeButton(this, "BitBtn2", "Validation", 352, 132, 92, 30, "btn_ok");
  setRedBold(BitBtn2);

  connect(BitBtn3, &QPushButton::clicked, this, &TForm9::BitBtn3Click);
  connect(BitBtn1, &QPushButton::clicked, this, &TForm9::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TForm9::BitBtn2Click);
  applyLanguage();
}

void TForm9::applyLanguage() { applyTexts(this, form9Texts()); }

void TForm9::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // This runs on every showing, not only the first, so the fields always start from the stored
  // settings.
  FormShow();
}

void TForm9::FormShow() {
  centreOnScreen(this);
  // A letter other than E or F shows as an empty box.
  const QString letter = Language == '\0' ? QString() : QString(QChar::fromLatin1(Language));
  // A letter that is not in the list makes findText return -1, and index -1 leaves the box empty.
  ComboBox1->setCurrentIndex(ComboBox1->findText(letter));
  Edit1->setText(DatabaseDirectory);
}

void TForm9::BitBtn3Click() {
  const QString dir = chooseDirectory(QDir::currentPath(), this);
  if (dir.isEmpty()) return;
  // The chosen folder replaces the stored directory at once, before Validation, and ends with a
  // separator.
  DatabaseDirectory = withSeparator(dir);
  Edit1->setText(DatabaseDirectory);
}

// Nothing is written here; the next showing reloads the fields from the stored values.
void TForm9::BitBtn1Click() { hide(); }

void TForm9::BitBtn2Click() {
  QString dir = Edit1->text();
  // A folder typed without its separator would put databases beside it.
  if (!dir.isEmpty()) dir = withSeparator(dir);
  // The length is counted in local 8-bit bytes, because that is what the configuration file
  // stores.
  const QByteArray bytes = dir.toLocal8Bit();
  // One byte of the field stays free for the terminating zero: if the field held 256 bytes, a
  // 255-byte name would pass and a 256-byte name would be refused.
  if (bytes.size() > kDirectoryFieldSize - 1) {
    messageBox(MsgKind::Error,
               L(QStringLiteral("The directory name is too long (%1 bytes, at most %2).\n\n"
                                "Nothing has been written.")
                     .arg(bytes.size())
                     .arg(kDirectoryFieldSize - 1),
                 QStringLiteral("Le nom du répertoire est trop long (%1 octets, au plus %2).\n\n"
                                "Rien n'a été écrit.")
                     .arg(bytes.size())
                     .arg(kDirectoryFieldSize - 1)),
               mbOK);
    return;
  }
  DatabaseDirectory = absoluteFolder(dir);
  const QString letter = ComboBox1->currentText();
  // An empty language box stores English rather than a zero byte.
  Language = letter.isEmpty() ? 'E' : letter.at(0).toLatin1();
  // Zero-filling first means no bytes of a longer previous name remain after the new one.
  DirectoryBuffer.fill('\0', 256);
  DirectoryBuffer.replace(0, bytes.size(), bytes);
  // A failed write is only reported; the new values stay in memory and the dialog still closes.
  if (!WriteConfiguration(ConfigFilePath, Language, DirectoryBuffer)) {
    messageBox(MsgKind::Error,
               L("The file \n\n" + ConfigFilePath + "\n\ncannot be rewrited",
                 "Le fichier \n\n" + ConfigFilePath + "\n\nne peut pas étre reécrit"),
               mbOK);
  }
  // Form1 stays null until CreateForms has made it.
  if (Form1) Form1->ApplyLanguage();
  hide();
}

}  // namespace vdl
