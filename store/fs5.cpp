/*
 * Runs the dialog that creates a database, either as files or as a schema on a PostgreSQL server,
 * and that also renames one, plus the helpers that turn typed text and marker paths into database
 * names and error texts. showForCreate and showForRename set the texts and decide which of the two
 * red buttons is visible. arrange() then reads that visibility and the server check box to choose
 * the layout. The button handlers read Edit1, derive and check the name, call the store's create
 * or rename routine and report its outcome in a message box. NewDatabaseName is shared with other
 * code: it is cleared on each show and on cancel, and set from Edit1 by Create and Rename.
 * renamedMarker_ carries the picked marker from showForRename to BitBtn3Click.
 */
#include "store/fs5.h"

#include <QCheckBox>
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
#include "store/server_databases.h"

namespace vdl {

namespace {

// The fixed texts of the dialog; the create and rename commands change some
// of them each time they show it.
const TextTable& form6Texts() {
  // Each row gives an object name, the role the text fills, and the English and French text. Buddy
  // rows carry empty texts and name, as their last entry, the line edit that the label belongs to.
  static const TextTable table = {
      {"BitBtn1", TextRole::Caption, "Create", "Créer"},
      {"BitBtn2", TextRole::Caption, "Cancel creation", "Annuler la création"},
      {"BitBtn3", TextRole::Caption, "Rename", "Renommer"},
      {"Label1", TextRole::Caption, "Name of the new database", "Nom de la nouvelle base de données"},
      {"Edit1", TextRole::Hint, "Type-in a name for this database", "Tapez un nom pour cette base de données"},
      {"Label1", TextRole::Buddy, "", "", "Edit1"},
      {"CheckBox1", TextRole::Caption, "On a PostgreSQL server (team database)",
       "Sur un serveur PostgreSQL (base de données d'équipe)"},
      {"CheckBox1", TextRole::Hint, "The tables live in a schema of this name on the server",
       "Les tables sont dans un schéma de ce nom sur le serveur"},
      {"Label2", TextRole::Caption, "Host", "Hôte"},
      {"Label3", TextRole::Caption, "Port", "Port"},
      {"Label4", TextRole::Caption, "Database", "Base du serveur"},
      {"Label5", TextRole::Caption, "User", "Utilisateur"},
      {"Label6", TextRole::Caption, "or Service", "ou Service"},
      {"Edit2", TextRole::Hint, "Name or address of the server; empty: this computer",
       "Nom ou adresse du serveur ; vide : cet ordinateur"},
      {"Edit3", TextRole::Hint, "Empty: 5432", "Vide : 5432"},
      {"Edit4", TextRole::Hint, "The PostgreSQL database that holds the schema",
       "La base PostgreSQL qui contient le schéma"},
      {"Edit5", TextRole::Hint, "Empty: your login name", "Vide : votre nom de connexion"},
      {"Edit6", TextRole::Hint, "An entry of the PostgreSQL service file, instead of the four boxes",
       "Une entrée du fichier de services PostgreSQL, au lieu des quatre cases"},
      {"Label7", TextRole::Caption,
       "No password here: PostgreSQL reads it from your password file (~/.pgpass) or from the "
       "service file. The program never stores it.",
       "Pas de mot de passe ici : PostgreSQL le lit dans votre fichier de mots de passe "
       "(~/.pgpass) ou dans le fichier de services. Le programme ne le garde jamais."},
      {"Label2", TextRole::Buddy, "", "", "Edit2"},
      {"Label3", TextRole::Buddy, "", "", "Edit3"},
      {"Label4", TextRole::Buddy, "", "", "Edit4"},
      {"Label5", TextRole::Buddy, "", "", "Edit5"},
      {"Label6", TextRole::Buddy, "", "", "Edit6"},
  };
  return table;
}

// Callers pass the directory joined to the bare name, so the path in the message has no ".vdl"
// ending.
QString nameUsedText(const QString& database) {
  return L("The database \"" + database +
               "\" cannot be created\nbecause this name is already used. \n\nDestroy or move "
               "the already existing database, or choose another name for the new one .",
           "La base \"" + database +
               "\" n'a pas pu etre créèe. \nDétruisez l'ancienne base de données existante ou "
               "renommez votre nouvelle base.");
}

// PostgreSQL cuts longer names short (NAMEDATALEN - 1): the schema would
// not be the one its marker names.
constexpr int kLongestSchemaName = 63;

// Heights of the dialog without and with the boxes of a server.
constexpr int kFileHeight = 146;
// These heights match the constructor's geometry. The five server rows start at y 96 and sit 28
// apart, so Label7 lands at 240 to 288 and the buttons at 346 - 50 = 296. Without the server rows
// the buttons sit at 146 - 50 = 96, just under the check box at 66 to 88.
constexpr int kServerHeight = 346;

// Only MarkerFailed has its own wording; every other problem is worded by ServerRefusalText from
// outcome.refusal. NameUsed never reaches here, because createOnServer handles it first.
QString serverCreateProblem(const QString& marker, const ServerCreateOutcome& outcome) {
  const QString head = L("The team database \"" + marker + "\" cannot be created:\n",
                         "La base d'équipe \"" + marker + "\" n'a pas pu être créée :\n");
  if (outcome.problem == ServerCreateOutcome::MarkerFailed)
    return head + L("its marker file could not be written, so the schema was removed from the "
                    "server again.\n\nNothing was created.",
                    "son fichier repère n'a pas pu être écrit, le schéma a donc été retiré du "
                    "serveur.\n\nRien n'a été créé.");
  return ServerRefusalText(head, outcome.refusal, L("Nothing was created.", "Rien n'a été créé."));
}

}  // namespace

// Example: "C:\data\my db-2" is cut after its last backslash, giving "my db-2" and then "my_db_2".
// With no separator both searches return -1, so mid(0) keeps the whole text. Callers prepend
// DatabaseDirectory, which this strips again.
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
  // The max with 0 makes a name shorter than four characters give an empty result. QString::left
  // returns the whole string for a negative count. Example: "/x/Apple.vdl" gives "Apple".
  return file.left(std::max<qsizetype>(0, file.size() - 4));
}

QString FolderOf(const QString& path) {
  // This is the absolute folder that holds path, in native separators, passed through
  // withSeparator.
  return withSeparator(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
}

QString NameProblemText(const QString& name, NameProblem problem) {
  QString en, fr;
  switch (problem) {
    // No problem gives an empty text rather than a message.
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
    // A separator and a control character share one wording.
    case NameProblem::Control:
      en = "it holds characters that file names cannot hold.";
      fr = "il contient des caractères interdits dans les noms de fichiers.";
      break;
    case NameProblem::TooLong:
      // The limit leaves kLongestSuffix bytes of the 255 for the longest file ending, so every
      // file of the set still gets a legal name.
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
  // The path is shown without the ".vdl" ending. NameUsed is filtered out by the caller before
  // this is reached.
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

// Widgets sit at fixed pixel positions. BitBtn1 and BitBtn3 share one spot, and only one of them
// is ever shown. The size set here is replaced by arrange().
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

  CheckBox1 = new QCheckBox(this);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setGeometry(16, 66, 388, 22);
  // Each row holds its label pointer, its line edit pointer, their object names and the edit's
  // width. The port box is narrower, at 80.
  const std::tuple<QLabel**, const char*, QLineEdit**, const char*, int> boxes[] = {
      {&Label2, "Label2", &Edit2, "Edit2", 254}, {&Label3, "Label3", &Edit3, "Edit3", 80},
      {&Label4, "Label4", &Edit4, "Edit4", 254}, {&Label5, "Label5", &Edit5, "Edit5", 254},
      {&Label6, "Label6", &Edit6, "Edit6", 254}};
  int y = 96;
  for (const auto& [label, labelName, edit, editName, width] : boxes) {
    *label = makeLabel(this, labelName, QString(), 36, y + 4, 110, 17);
    *edit = new QLineEdit(this);
    (*edit)->setObjectName(editName);
    (*edit)->setGeometry(150, y, width, 24);
    y += 28;
  }
  // The loop leaves y at 96 + 5 × 28 = 236, so the password note starts just below the last row.
  Label7 = makeLabel(this, "Label7", QString(), 16, y + 4, 388, 48);
  Label7->setWordWrap(true);

  connect(BitBtn1, &QPushButton::clicked, this, &TForm6::BitBtn1Click);
  connect(BitBtn3, &QPushButton::clicked, this, &TForm6::BitBtn3Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TForm6::BitBtn2Click);
  connect(CheckBox1, &QCheckBox::toggled, this, &TForm6::CheckBox1Click);
  // arrange() runs with BitBtn3 already hidden, so the dialog starts in the creation layout.
  // applyLanguage() then fills every text.
  arrange();
  applyLanguage();
}

void TForm6::applyLanguage() { applyTexts(this, form6Texts()); }

void TForm6::arrange() {
  // Only a creation chooses where the database lives; a rename keeps it.
  const bool creating = !BitBtn3->isVisibleTo(this);
  // A checked box left over from an earlier creation has no effect while renaming.
  const bool server = creating && CheckBox1->isChecked();
  CheckBox1->setVisible(creating);
  for (QWidget* w : std::initializer_list<QWidget*>{Label2, Label3, Label4, Label5, Label6, Label7,
                                                    Edit2, Edit3, Edit4, Edit5, Edit6})
    w->setVisible(server);
  // A rename is 130 high: its buttons at 80 cover the hidden check box's place.
  const int height = !creating ? 130 : server ? kServerHeight : kFileHeight;
  // The buttons always stay 50 pixels above the bottom edge.
  for (QPushButton* b : {BitBtn1, BitBtn3, BitBtn2}) b->move(b->x(), height - 50);
  setFixedSize(420, height);
}

void TForm6::CheckBox1Click() { arrange(); }

void TForm6::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // A result left from an earlier use of the dialog is dropped each time it appears.
  NewDatabaseName.clear();
  centreOnScreen(this);
}

void TForm6::showForCreate() {
  setWindowTitle(L("New database", "Nouvelle base de données"));
  Label1->setText(L("Name of the new database", "Nom de la nouvelle base"));
  BitBtn2->setText(L("Cancel creation", "Annuler creation"));
  Edit1->clear();
  // A file database unless the user asks for a server; the server's boxes
  // keep what was typed last.
  CheckBox1->setChecked(false);
  BitBtn1->show();
  BitBtn3->hide();
  arrange();
  show();
  raise();
}

void TForm6::showForRename(const QString& markerPath) {
  renamedMarker_ = markerPath;
  setWindowTitle(L("Rename database  " + markerPath, "Nouveau nom pour la base de données " + markerPath));
  Label1->setText("New name for this database");
  // The field starts with the current name, so a small edit can make the new one.
  Edit1->setText(DatabaseNameOfMarker(markerPath));
  BitBtn2->setText(L("Cancel rename", "Annuler renommer"));
  BitBtn1->hide();
  BitBtn3->show();
  arrange();
  show();
  raise();
}

void TForm6::BitBtn2Click() {
  NewDatabaseName.clear();
  hide();
}

void TForm6::BitBtn1Click() {
  // The dialog hides before any message, and empty text ends the command silently.
  NewDatabaseName = Edit1->text();
  hide();
  if (NewDatabaseName.isEmpty()) return;
  // DatabaseDirectory is prepended and then cut away again, so only the text after the last typed
  // separator counts. Example: "old/new one" gives "new_one".
  const QString n = DeriveDatabaseName(DatabaseDirectory + NewDatabaseName);
  if (const NameProblem problem = checkDatabaseName(n); problem != NameProblem::None) {
    messageBox(MsgKind::Error, NameProblemText(n, problem), mbOK);
    return;
  }
  // The check box keeps its state after hide(), so it still tells which kind of database was asked
  // for.
  if (CheckBox1->isChecked()) {
    createOnServer(n);
    return;
  }
  const CreateOutcome created = CreateDatabaseFiles(n);
  // The checks run in order: success, then any problem other than a used name, then the used-name
  // message.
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
    messageBox(MsgKind::Error, nameUsedText(DatabaseDirectory + n), mbOK);
}

void TForm6::BitBtn3Click() {
  NewDatabaseName = Edit1->text();
  const QString n =
      NewDatabaseName.isEmpty() ? QString() : DeriveDatabaseName(DatabaseDirectory + NewDatabaseName);
  if (const NameProblem problem = checkDatabaseName(n);
      !n.isEmpty() && problem != NameProblem::None) {
    // The dialog is hidden before the message; on the other paths it stays on screen while the
    // files are renamed.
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
  if (outcome.refusal.any()) {
    messageBox(MsgKind::Error,
               ServerRefusalText(L("The team database \"" + renamedMarker_ +
                                       "\" could not be renamed:\n",
                                   "La base d'équipe \"" + renamedMarker_ +
                                       "\" n'a pas pu être renommée :\n"),
                                 outcome.refusal, L("Nothing was changed.", "Rien n'a été modifié.")),
               mbOK);
    return;
  }
  // Each index in failed picks the matching old and new names, and each gets its own message box.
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

void TForm6::createOnServer(const QString& name) {
  // The limit counts UTF-8 bytes, not characters. Example: 32 letters "é" make 64 bytes and are
  // refused, while 63 ASCII letters pass.
  if (QByteArray utf8 = name.toUtf8(); utf8.size() > kLongestSchemaName) {
    messageBox(MsgKind::Error,
               L(QStringLiteral("The name \"%1\" cannot be used for a team database:\nthe "
                                "server takes names of at most %2 bytes.")
                     .arg(name)
                     .arg(kLongestSchemaName),
                 QStringLiteral("Le nom \"%1\" ne peut pas être utilisé pour une base d'équipe :"
                                "\nle serveur prend des noms d'au plus %2 octets.")
                     .arg(name)
                     .arg(kLongestSchemaName)),
               mbOK);
    return;
  }
  // The connection boxes are trimmed, and the database name itself becomes the schema's name.
  const ServerPlace place{Edit2->text().trimmed(), Edit3->text().trimmed(),
                          Edit4->text().trimmed(), Edit5->text().trimmed(),
                          Edit6->text().trimmed(), name};
  // The marker file lives in the local database folder even for a server database.
  const QString marker = withSeparator(DatabaseDirectory) + name + ".vdl";
  const ServerCreateOutcome outcome = CreateServerDatabase(place, marker);
  // A used name gets the same message as for files; every other failure goes through
  // serverCreateProblem.
  if (outcome.done())
    messageBox(MsgKind::Information,
               L("The team database \n\"" + marker + " \"\nhas successfully been created on the " +
                     ServerLocationText(place) + ".\n\nYou now can open it and use it.",
                 "La base d'équipe \n\"" + marker + " \"\na été créée avec succès sur le " +
                     ServerLocationText(place) + ".\n\nVous pouvez à présent l'ouvrir et "
                     "l'utiliser."),
               mbOK);
  else if (outcome.problem == ServerCreateOutcome::NameUsed)
    messageBox(MsgKind::Error, nameUsedText(DatabaseDirectory + name), mbOK);
  else
    messageBox(MsgKind::Error, serverCreateProblem(marker, outcome), mbOK);
}

}  // namespace vdl
