/*
 * Carries out the database menu commands: close, open, create, rename, destroy, back up and
 * restore, plus the start-up cleanup of interrupted imports. The file-based commands pick through
 * a data-module dialog and, for a team database, ask the server for rights before touching
 * anything. Every close goes through resetToClosed, which first emits databaseClosing so that the
 * copy watch and the held marker lock let go before the tables close. Open takes a shared lock on
 * the marker, binds the data module, opens the six tables and the breed query, and on any
 * exception returns to the closed state before rethrowing. Backup and restore run inside an
 * ArchiveWindow and turn their outcome codes into bilingual messages.
 */
#include "shell/database_commands.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTabWidget>
#include <optional>

#include "dbcontrols/dbcontrols.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "platform/system.h"
#include "shell/copy_watch.h"
#include "shell/fp.h"
#include "store/backup.h"
#include "store/dm.h"
#include "store/families.h"
#include "store/filesets.h"
#include "store/fs5.h"
#include "store/notifier.h"
#include "store/server_databases.h"
#include "store/session.h"
#include "views/grid_ordering.h"
#include "views/pedigree_page.h"

namespace vdl {

namespace {

// The open database's marker, held shared from the open to the close so
// that no other copy renames, destroys or restores it meanwhile. Every way
// the database closes (Close, Open, Destroy, quitting, a failed open) tells
// the notifier, which lets it go.
std::optional<DatabaseLock>& openDatabaseLock() {
  // These are function-local statics: the lock lives as long as the program, and the connection to
  // databaseClosing is made exactly once, on the first call.
  static std::optional<DatabaseLock> lock;
  static const bool releasedOnClose = [] {
    // The lambda calls openDatabaseLock again rather than capturing lock; both name the same
    // static object.
    QObject::connect(&notifier(), &Notifier::databaseClosing, [] { openDatabaseLock().reset(); });
    return true;
  }();
  Q_UNUSED(releasedOnClose);
  return lock;
}

void clearPedigreeIds() {
  // Zero is the value for "no breed" in each of the seven pedigree ids.
  CurrentPersonId = 0;
  PedigreeFatherId = PedigreeMotherId = 0;
  PaternalGrandfatherId = PaternalGrandmotherId = MaternalGrandfatherId = MaternalGrandmotherId = 0;
}

// Steps shared by Close, Open and Destroy: whatever edits the database
// stops, the tables close, the command rows and the search tab are reset.
void resetToClosed() {
  // This is emitted first, while the tables are still open, so that listeners such as the copy
  // watch and the marker lock act before closeTables.
  emit notifier().databaseClosing();
  DM->closeTables();
  DatabaseIsOpen = false;
  DatabaseServerText.clear();
  DatabaseReadOnly = false;
  Form1->applyNoDatabaseCommandRows();
  Form1->pedigreePage->Image3->hide();
  Form1->setWindowTitle("Verdanthelion  V 0.2");
  Form1->Label72->setText(L("No database opened", "Aucune base de données ouverte"));
}

void hideDatabaseTabs() {
  // The pedigree tab is made current before the database tabs are hidden.
  Form1->PageControl1->setCurrentWidget(Form1->_pedigree);
  Form1->setTabButtonsEnabled(false);
  Form1->setDatabaseTabsVisible(false);
}

// The reset that Open and Destroy perform once a file is picked.
void resetForPickedDatabase(const QString& picked, const QString& status) {
  // resetToClosed has already released any previous marker lock, so the picked database can be
  // locked afresh.
  resetToClosed();
  DatabaseFilePath = picked;
  Form1->setTabButtonsEnabled(false);
  // All eleven queries are closed here, and the pedigree grid is unbound at the next steps, so
  // nothing shows old rows.
  for (int i = 1; i <= 11; ++i) DM->query(i)->close();
  Form1->PageControl1->setCurrentWidget(Form1->_pedigree);
  Form1->pedigreePage->DBGrid14->setDataSource(nullptr);
  Form1->pedigreePage->clearPedigree();
  Form1->setDatabaseTabsVisible(false);
  // The status label is shown again because it carries the text given in status.
  Form1->Label15->show();
  Form1->setStatus(status, Qt::red);
  clearPedigreeIds();
  // The status and the emptied view show before the open or the question,
  // without letting a click in.
  Form1->repaint();
}

bool pickDatabase(const QString& englishTitle, const QString& frenchTitle, QString* picked) {
  // The same dialog object serves Open, Rename and Destroy. Its file name is emptied so that no
  // earlier pick is offered.
  OpenDialog& dlg = DM->OpenDialog2;
  dlg.initialDir = DatabaseDirectory;
  dlg.fileName.clear();
  dlg.title = L(englishTitle, frenchTitle);
  // This returns false when the dialog is cancelled or the chosen name does not exist; picked is
  // written only on success.
  if (!dlg.execute(Form1)) return false;
  if (!QFileInfo::exists(dlg.fileName)) return false;
  *picked = dlg.fileName;
  return true;
}

// Commands that move or remove files act on a database's marker only: a
// picked archive or other file is not a database.
bool isMarker(const QString& picked, const QString& englishNothing, const QString& frenchNothing) {
  // Only the extension is tested, without regard to case: a name ending in ".VDL" passes, while
  // one ending in ".zip" shows the error and returns false.
  if (picked.endsWith(QLatin1String(".vdl"), Qt::CaseInsensitive)) return true;
  messageBox(MsgKind::Error,
             L("The file :\n" + picked + "\nis not the marker file of a database (.vdl).\n" +
                   englishNothing,
               "Le fichier :\n" + picked +
                   "\nn'est pas le fichier repère d'une base de données (.vdl).\n" + frenchNothing),
             mbOK);
  return false;
}

// The team database that `marker` names, if it names one. A marker that
// starts like one but cannot be read is told about, as nullopt with `ok`
// false.
std::optional<ServerPlace> teamDatabase(const QString& marker, bool* ok) {
  *ok = true;
  // A non-empty reason means a server marker that cannot be read. Otherwise ReadServerMarker gives
  // the place, or nullopt, with ok left true.
  if (const QString why = BrokenServerMarker(marker); !why.isEmpty()) {
    *ok = false;
    messageBox(MsgKind::Error,
               L("The file :\n" + marker + "\nnames a server, but it cannot be read:\n" + why,
                 "Le fichier :\n" + marker + "\nnomme un serveur, mais il ne peut pas être lu :\n" +
                     why),
               mbOK);
    return std::nullopt;
  }
  return ReadServerMarker(marker);
}

// Before a team database opens: the server is asked what it lets this
// user do. False, once told why, when it cannot be asked or lets the user
// not even read.
bool askServerBeforeOpening(const QString& marker) {
  bool ok = true;
  const std::optional<ServerPlace> place = teamDatabase(marker, &ok);
  // With no place, ok is passed through as is: true lets the open go on, and false (a broken
  // marker, already reported) stops it.
  if (!place) return ok;
  ServerRefusal refusal;
  const std::optional<ServerRights> rights = RightsOnServer(*place, &refusal);
  const QString head = L("The team database :\n" + marker + "\ncannot be opened:\n",
                         "La base d'équipe :\n" + marker + "\nne peut pas être ouverte :\n");
  if (!rights) {
    messageBox(MsgKind::Error,
               ServerRefusalText(head, refusal, L("It stays closed.", "Elle reste fermée.")), mbOK);
    return false;
  }
  if (!rights->read) {
    messageBox(MsgKind::Error,
               head + L("the server does not give this user the right to read it.",
                        "le serveur ne donne pas à cet utilisateur le droit de la lire."),
               mbOK);
    return false;
  }
  // These two globals are set only once reading is allowed. databaseCaption and DatabaseLoadedText
  // show them.
  DatabaseServerText = ServerLocationText(*place);
  DatabaseReadOnly = !rights->write;
  return true;
}

// Before Rename, Destroy or Restore writes over a team database: false,
// once told why, when the server cannot be asked or lets this user only
// read it. The server stays the judge of the command itself.
bool serverLetsWrite(const QString& marker, const QString& englishNothing,
                     const QString& frenchNothing) {
  bool ok = true;
  const std::optional<ServerPlace> place = teamDatabase(marker, &ok);
  if (!place) return ok;
  ServerRefusal refusal;
  const std::optional<ServerRights> rights = RightsOnServer(*place, &refusal);
  // Only a write right lets the command go on. A read-only answer and a failed question each get
  // their own text.
  if (rights && rights->write) return true;
  const QString head = L("The team database :\n" + marker + "\n", "La base d'équipe :\n" + marker + "\n");
  messageBox(MsgKind::Error,
             rights ? head + ReadOnlyRightsText() + "\n" + L(englishNothing, frenchNothing)
                    : ServerRefusalText(head, refusal, L(englishNothing, frenchNothing)),
             mbOK);
  return false;
}

// The main window's caption: the database, and where it lives when it is
// on a server.
QString databaseCaption() {
  // For example, a title "old stock" on a server, opened read only, gives "old stock — <server
  // text> — read only".
  QString caption = DatabaseTitle;
  if (!DatabaseServerText.isEmpty()) caption += QStringLiteral(" — ") + DatabaseServerText;
  if (DatabaseReadOnly) caption += L(" — read only", " — lecture seule");
  return caption;
}

// Open step 5 onwards; throws what the table engine raises.
void openPickedDatabase() {
  Form1->copyWatch->start();
  for (int i = 1; i <= 6; ++i) DM->table(i)->open();

  Query* q4 = DM->Query4;
  // The statement is appended with << and sorts on the second, then the third column of the
  // persons table.
  q4->sql() << "select * from " + sqlName(PersonsTableName) << "order by 2,3";
  q4->prepare();
  q4->open();

  // The list is in designator order after an open: its title is lime.
  MarkSortTitles(QStringLiteral("Surname"));
  Form1->pedigreePage->hideCounters();
  Form1->pedigreePage->DBGrid4->show();
  Form1->pedigreePage->DBMemo1->show();

  // DatabaseIsOpen becomes true only after the tables and the query are open, so the copy watch's
  // look does nothing during the open.
  DatabaseIsOpen = true;
  Form1->applyDatabaseOpenCommandRows();
  Form1->Label72->setText(L("Records found : ", "Enregistrements : "));

  // Underscores in the name become spaces in the caption: "old_stock" is shown as "old stock".
  DatabaseTitle = DatabaseName;
  DatabaseTitle.replace('_', ' ');
  Form1->setWindowTitle(databaseCaption());

  // The pedigree shows the first breed, if there is one.
  emit notifier().databaseOpened();

  DM->installUpdateStatements(PersonsTableName);

  DM->readHighestIds();

  // Two crosses under one number mix up the pedigrees of their offspring:
  // a database made before the numbers were kept unique may hold some.
  if (const std::vector<int> doubles = DuplicateFamilyNumbers(*DM); !doubles.empty()) {
    // The numbers are joined with commas: {12, 40} reads "12, 40".
    QStringList numbers;
    for (int n : doubles) numbers << QString::number(n);
    messageBox(MsgKind::Warning,
               L("In this database, each of these family numbers is given to more than one "
                 "cross:\n\n" + numbers.join(", ") +
                     "\n\nThe breeds of these families may show the parents of another cross. "
                     "Check them on the Families tab.",
                 "Dans cette base, chacun de ces numéros de famille est donné à plus d'un "
                 "croisement :\n\n" + numbers.join(", ") +
                     "\n\nLes personnes de ces familles peuvent montrer les parents d'un autre "
                     "croisement. Vérifiez-les dans l'onglet Familles."),
               mbOK);
  }

  Form1->setTabButtonsEnabled(true);
  Form1->setDatabaseTabsVisible(true);
  // The count is shown in green. CopyWatch later looks for exactly this text in order to keep the
  // count current.
  Form1->setStatus(DatabaseLoadedText(DM->Table1->recordCount()), QColor(0, 128, 0));
  if (DatabaseReadOnly) messageBox(MsgKind::Information, ReadOnlyRightsText(), mbOK);
}

// Converts bytes to megabytes with one decimal: 5242880 gives "5.0" and 1572864 gives "1.5".
QString megabytes(qint64 bytes) { return QString::number(double(bytes) / (1 << 20), 'f', 1); }

// The progress window of a backup or a restore: the file at work, its
// number, and the megabytes done of all the files.
class ArchiveWindow : public ProgressWindow {
 public:
  using ProgressWindow::ProgressWindow;

 protected:
  void show() override {
    // Until phaseText is set, show draws nothing at all.
    if (phaseText().isEmpty()) return;  // no file begun yet
    // A team database's table on its way to or from the server.
    if (const qint64 rows = counter(archive_counter::rows); rows >= 0) {
      update(L(QStringLiteral("%1   (table %2 of %3)\n%4 rows"),
               QStringLiteral("%1   (table %2 sur %3)\n%4 lignes"))
                 .arg(phaseText())
                 .arg(counter(archive_counter::file))
                 .arg(counter(archive_counter::files))
                 .arg(rows),
             percent());
      return;
    }
    // The percentage comes from the byte counters, and a total of 0 gives 0 instead of dividing:
    // 30 MB of 120 MB gives 25.
    const qint64 done = counter(archive_counter::bytes);
    const qint64 total = counter(archive_counter::total);
    update(L(QStringLiteral("%1   (file %2 of %3)\n%4 MB of %5 MB"),
             QStringLiteral("%1   (fichier %2 sur %3)\n%4 Mo sur %5 Mo"))
               .arg(phaseText())
               .arg(counter(archive_counter::file))
               .arg(counter(archive_counter::files))
               .arg(megabytes(done), megabytes(total)),
           total > 0 ? int(done * 100 / total) : 0);
  }
};

QString backupProblem(const BackupOutcome& o) {
  // Done and Cancelled give an empty text. Every other result names the file or table found in
  // o.file, and a server failure adds the server's reason.
  switch (o.result) {
    case BackupOutcome::Done:
    case BackupOutcome::Cancelled: return {};
    case BackupOutcome::MissingFile:
      return L("The file " + o.file + " is missing.", "Le fichier " + o.file + " est absent.");
    case BackupOutcome::UnsettledJournal:
      return L("The table " + o.file + " is being written by another program.",
               "La table " + o.file + " est en cours d'écriture par un autre programme.");
    case BackupOutcome::DiskFull:
      return L("The disk is full: " + o.file + " could not be written.",
               "Le disque est plein : " + o.file + " n'a pas pu être écrit.");
    case BackupOutcome::WriteFailed:
      return L("The archive " + o.file + " could not be written.",
               "L'archive " + o.file + " n'a pas pu être écrite.");
    case BackupOutcome::ServerFailed:
      return L("The server did not give the table " + o.file + ":\n" + o.reason,
               "Le serveur n'a pas donné la table " + o.file + " :\n" + o.reason);
  }
  return {};
}

// Why a restored table is not the program's own, as a clause.
std::pair<QString, QString> shapeReason(const TableShape& shape) {
  // Ours and Unsound give an empty pair, which makes archiveProblem keep its generic sentence.
  const QString n = "\"" + shape.name + "\"";
  switch (shape.problem) {
    case TableShape::Ours:
    case TableShape::Unsound: break;
    case TableShape::WrongColumns:
      return {"its table " + n + " does not have the columns of a database table",
              "sa table " + n + " n'a pas les colonnes d'une table de base de données"};
    case TableShape::ExtraTable:
      return {"it holds another table, " + n, "il contient une autre table, " + n};
    case TableShape::Trigger:
      return {"it holds a trigger, " + n + ", that would run on every change",
              "il contient un déclencheur, " + n + ", qui s'exécuterait à chaque modification"};
    case TableShape::View:
      return {"it holds a view, " + n, "il contient une vue, " + n};
    case TableShape::ForeignIndex:
      return {"it holds an index that the program does not make, " + n,
              "il contient un index que le programme ne crée pas, " + n};
  }
  return {};
}

QString archiveProblem(ArchiveProblem problem, const QString& entry, const QString& dir,
                       const TableShape& shape = {}) {
  // The English and French sentences are built side by side and both get the closing "Nothing was
  // changed."; None returns empty with no suffix.
  QString en, fr;
  switch (problem) {
    case ArchiveProblem::None: return {};
    case ArchiveProblem::Unreadable:
      en = "The file is not a zip archive, or it is damaged.";
      fr = "Le fichier n'est pas une archive zip, ou il est endommagé.";
      break;
    case ArchiveProblem::Foreign:
      en = "It holds \"" + entry + "\", which is not a file of the database it holds.";
      fr = "Elle contient \"" + entry + "\", qui n'est pas un fichier de la base de données qu'elle contient.";
      break;
    case ArchiveProblem::NotOneSet:
      en = "It does not hold exactly the fifteen files of one database.";
      fr = "Elle ne contient pas exactement les quinze fichiers d'une base de données.";
      // The offending entry is appended only when one was named.
      if (!entry.isEmpty()) {
        en += " (\"" + entry + "\")";
        fr += " (\"" + entry + "\")";
      }
      break;
    case ArchiveProblem::NotAFile:
      en = "It holds \"" + entry + "\", which is a folder, a link or a device, not a file.";
      fr = "Elle contient \"" + entry + "\", qui est un dossier, un lien ou un périphérique, pas un fichier.";
      break;
    case ArchiveProblem::BadName:
      en = "The name of the database it holds cannot be used here.";
      fr = "Le nom de la base de données qu'elle contient n'est pas utilisable ici.";
      break;
    case ArchiveProblem::TooLarge:
      en = "It would unpack to far more than a backup of its size holds.";
      fr = "Elle se décompresserait en bien plus qu'une sauvegarde de cette taille ne contient.";
      break;
    case ArchiveProblem::NoSpace:
      en = "There is not enough free space in " + dir + " to restore it.";
      fr = "Il n'y a pas assez de place libre dans " + dir + " pour la restaurer.";
      break;
    case ArchiveProblem::Damaged:
      en = "The file \"" + entry + "\" does not come out whole: the archive is damaged.";
      fr = "Le fichier \"" + entry + "\" ne sort pas entier : l'archive est endommagée.";
      break;
    case ArchiveProblem::NotATable:
      en = "The file \"" + entry + "\" is not a sound table of a database.";
      fr = "Le fichier \"" + entry + "\" n'est pas une table saine d'une base de données.";
      // The specific clause replaces the generic sentence only when shapeReason returns one.
      if (const auto [why, pourquoi] = shapeReason(shape); !why.isEmpty()) {
        en = "The file \"" + entry + "\" is not a table of this program: " + why + ".";
        fr = "Le fichier \"" + entry + "\" n'est pas une table de ce programme : " + pourquoi + ".";
      }
      break;
    case ArchiveProblem::WriteFailed:
      en = "The files could not be written in " + dir + ".";
      fr = "Les fichiers n'ont pas pu être écrits dans " + dir + ".";
      break;
  }
  return L(en + "\nNothing was changed.", fr + "\nRien n'a été modifié.");
}

void restoreFailed(const QString& archive, const QString& why) {
  messageBox(
      MsgKind::Error,
      L("There was a problem while trying to restore the back-up\n\n\"" + archive + ".",
        "Il y a eu un problème durant la restauration de la sauvegarde\n\n\"" + archive + ".") +
          "\n\n" + why,
      mbOK);
}

}  // namespace

QString DatabaseLoadedText(int breeds) {
  const QString loaded = L(QStringLiteral("DATABASE LOADED   (%1 breeds)").arg(breeds),
                           QStringLiteral("BASE CHARGÉE    (%1 personnes)").arg(breeds));
  // With a server, this reads "DATABASE LOADED   (120 breeds) — <server text>"; without one, the
  // dash part is left off.
  return DatabaseServerText.isEmpty() ? loaded : loaded + QStringLiteral(" — ") + DatabaseServerText;
}

void CloseDatabase() {
  // Besides the shared reset, closing drops the filter on Table3 and empties the SQL text of
  // queries 4 and 5.
  resetToClosed();
  clearPedigreeIds();
  DM->Query4->close();
  DM->Query4->sql().clear();
  DM->Query5->close();
  DM->Query5->sql().clear();
  Form1->pedigreePage->clearPedigree();
  DM->Table3->setFiltered(false);
  hideDatabaseTabs();
  Form1->setStatus(QString(), Qt::red);
}

// The steps are: pick a file, reset and show the loading text, lock the marker, ask a team server,
// bind names and folder, then open. A failure before binding undoes the lock, the path and the
// status.
void OpenDatabase() {
  QString picked;
  if (!pickDatabase("Choose the Verdanthelion database to be loaded",
                    "Chargement base de données à ouvrir", &picked))
    return;
  resetForPickedDatabase(picked, L("      Loading database...", "      Chargement de la base..."));

  // Any picked file stands for the database of its name: the lock is on
  // that database's marker.
  const QString marker = picked.endsWith(QLatin1String(".vdl"), Qt::CaseInsensitive)
                             ? picked
                             : FolderOf(picked) + DatabaseNameOfMarker(picked) + ".vdl";
  // When the lock is busy, the lock just made is dropped, and the picked path and the status are
  // cleared before the message.
  if (openDatabaseLock().emplace(marker, DatabaseLock::Shared).busy()) {
    openDatabaseLock().reset();
    DatabaseFilePath.clear();
    Form1->setStatus(QString(), Qt::red);
    messageBox(MsgKind::Error,
               L("The database :\n" + marker +
                     "\nis being renamed, destroyed or restored by another copy of the program.\n"
                     "Wait until it has finished, then open it again.",
                 "La base de données :\n" + marker +
                     "\nest en cours de renommage, de destruction ou de restauration dans une autre "
                     "copie du programme.\nAttendez la fin de cette opération, puis ouvrez-la de "
                     "nouveau."),
               mbOK);
    return;
  }

  // A refusal has already been shown. Everything the open set so far is undone: the lock, the
  // path, the server text, the read-only flag and the status.
  if (!askServerBeforeOpening(marker)) {
    openDatabaseLock().reset();
    DatabaseFilePath.clear();
    DatabaseServerText.clear();
    DatabaseReadOnly = false;
    Form1->setStatus(QString(), Qt::red);
    return;
  }

  // Names and folder are bound only after the lock and the rights check pass.
  SetDatabaseNames(DatabaseNameOfMarker(picked));
  DM->bindDatabase(FolderOf(picked));

  try {
    openPickedDatabase();
  } catch (...) {
    // Whatever step failed, the program stays in the no-database state,
    // the loading text in red telling that the open did not finish.
    resetToClosed();
    for (int i = 1; i <= 11; ++i) DM->query(i)->close();
    Form1->setTabButtonsEnabled(false);
    Form1->setDatabaseTabsVisible(false);
    Form1->pedigreePage->clearPedigree();
    clearPedigreeIds();
    throw;
  }
}

void CreateDatabaseCommand() {
  // Any open database is closed first, and Form6 then carries out the creation.
  CloseDatabase();
  Form6->showForCreate();
}

void RecoverInterruptedCommands() {
  RecoverInterruptedWork(DatabaseDirectory);
  // The folder is taken with its separator so that names can be appended.
  const QString dir = withSeparator(DatabaseDirectory);
  // Each interrupted import is asked about separately. Answering No, or a successful removal,
  // forgets the record; a failed removal keeps it.
  for (const QString& name : InterruptedImports(dir)) {
    const QString marker = dir + name + ".vdl";
    const MsgButton answer = messageBox(
        MsgKind::Warning,
        L("The import of the database :\n" + marker +
              "\nwas interrupted before its end (the program was stopped).\nIt holds only part "
              "of its Excel file.\n\nRemove this incomplete database ?",
          "L'importation de la base de données :\n" + marker +
              "\na été interrompue avant sa fin (le programme a été arrêté).\nElle ne contient "
              "qu'une partie de son fichier Excel.\n\nSupprimer cette base incomplète ?"),
        mbYes | mbNo);
    if (answer == mbYes) {
      // A removal fails either because another copy has the database in use or because a file
      // cannot be removed, and each case gets its own message.
      if (const DestroyOutcome outcome = DestroyDatabaseFiles(marker); !outcome.done()) {
        messageBox(MsgKind::Error,
                   outcome.inUse
                       ? DatabaseInUseText(marker)
                       : L("The database :\n" + marker +
                               "\ncould not be removed: one of its files is in use or protected.",
                           "La base de données :\n" + marker +
                               "\nn'a pas pu être supprimée : un de ses fichiers est utilisé ou "
                               "protégé."),
                   mbOK);
        continue;  // asked again at the next start
      }
    }
    ForgetInterruptedImport(dir, name);
  }
}

void RenameDatabaseCommand() {
  QString picked;
  if (!pickDatabase("Choose the Verdanthelion database to be renamed",
                    "Chargement base de données à renommer", &picked))
    return;
  // The marker test comes before the server check, which reads the marker.
  if (!isMarker(picked, "Nothing was renamed.", "Rien n'a été renommé.")) return;
  if (!serverLetsWrite(picked, "Nothing was renamed.", "Rien n'a été renommé.")) return;
  Form6->showForRename(picked);
}

void DestroyDatabaseCommand() {
  QString picked;
  if (!pickDatabase("Choose the Verdanthelion database to erase",
                    "Chargement base de données à détruire", &picked))
    return;
  if (!isMarker(picked, "Nothing was destroyed.", "Rien n'a été détruit.")) return;
  // The open database is closed and the view emptied before the server check, so even a refused
  // destroy leaves no database open.
  resetForPickedDatabase(picked, QString());
  SetDatabaseNames(DatabaseNameOfMarker(picked));
  if (!serverLetsWrite(picked, "Nothing was destroyed.", "Rien n'a été détruit.")) return;
  // Three beeps, 200 ms apart, come before the final confirmation.
  for (int i = 0; i < 3; ++i) {
    beep();
    sleepMs(200);
  }
  const MsgButton answer = messageBox(
      MsgKind::Warning,
      L("WARNING !!! The data base :\n" + picked +
            "\nwill be detroyed.\n-----------------------------------------\nIt will not be possible "
            "to restore it.\n-----------------------------------------",
        "ATTENTION !!! La base de données :\n" + picked +
            "\nva etre détruite.\n-----------------------------------------\nElle ne pourra pas étre "
            "récupérée.\n-----------------------------------------"),
      mbOK | mbAbort);
  // Only OK destroys; any other answer ends the command with the database already closed.
  if (answer != mbOK) return;
  const DestroyOutcome outcome = DestroyDatabaseFiles(picked);
  // The names set for the picked database are cleared whether or not its files were removed.
  SetDatabaseNames(QString());
  DatabaseFilePath.clear();
  // The checks run in this order: another copy using the database, then a server refusal, then any
  // other failure. Only a full success gets the confirmation.
  if (outcome.inUse) {
    messageBox(MsgKind::Error, DatabaseInUseText(picked), mbOK);
    return;
  }
  if (outcome.refusal.any()) {
    messageBox(MsgKind::Error,
               ServerRefusalText(L("The team database :\n" + picked + "\ncould not be destroyed:\n",
                                   "La base d'équipe :\n" + picked + "\nn'a pas pu être détruite :\n"),
                                 outcome.refusal, L("Nothing was removed.", "Rien n'a été supprimé.")),
               mbOK);
    return;
  }
  if (!outcome.done()) {
    messageBox(MsgKind::Error,
               L("The database :\n" + picked +
                     "\ncould not be destroyed: one of its files is in use or protected.\n"
                     "Nothing was removed.",
                 "La base de données :\n" + picked +
                     "\nn'a pas pu être détruite : un de ses fichiers est utilisé ou protégé.\n"
                     "Rien n'a été supprimé."),
               mbOK);
    return;
  }
  messageBox(MsgKind::Information,
             L("The database :\n" + picked + "\nhas been destroyed",
               "La base de données :\n" + picked + "\na été détruite"),
             mbOK);
}

void BackupDatabaseCommand() {
  const QString dir = withSeparator(DatabaseDirectory);
  const QString archive = BackupArchivePath(dir, DatabaseName);
  // An existing archive is overwritten only when the user answers OK; any other answer ends the
  // command.
  if (QFileInfo::exists(archive) &&
      messageBox(MsgKind::Warning,
                 L("WARNING !!! The file :\n" + archive +
                       "\nalready exists.\n\nDo you want to continue ?",
                   "ATTENTION !!! Le fichier :\n" + archive +
                       "\nexiste déja.\n\nVoulez vous continuer ?"),
                 mbOK | mbAbort) != mbOK)
    return;

  BackupOutcome outcome;
  {
    // The window lives inside this block, so it closes before any result message is shown.
    ArchiveWindow window(L("Backup of " + DatabaseTitle, "Sauvegarde de " + DatabaseTitle), Form1);
    try {
      outcome = BackupDatabaseFiles(dir, DatabaseName, DM->ZipBuilder1, window);
    } catch (const std::exception&) {
      showMessage(L("Error in Add; Fatal DLL Exception in Main",
                    "Erreur dans Add; Fatal DLL Exception dans Main"));
      return;
    }
  }
  if (outcome.done()) {
    messageBox(MsgKind::Information,
               L("The back-up of database\n\n\"" + DatabaseTitle + "\" \n\nhas been successfully done.",
                 "La sauvegarde de la base de données\n\n\"" + DatabaseTitle +
                     "\" \n\na été effectuée avec succès."),
               mbOK);
    return;
  }
  messageBox(MsgKind::Error,
             L("There was a problem while trying to back-up database\n\n\"" + DatabaseTitle + ".",
               "Il y a eu un problème lors de la sauvegarde de la base de données\n\n\"" +
                   DatabaseTitle + ".") +
                 "\n\n" + backupProblem(outcome),
             mbOK);
}

void RestoreDatabaseCommand() {
  const QString dir = withSeparator(DatabaseDirectory);

  OpenDialog& dialog = DM->OpenDialog5;
  dialog.initialDir = dir;
  dialog.fileName.clear();
  dialog.title = L("Zip file to restore", "Choix du fichier Zip à restaurer");
  if (!dialog.execute(Form1)) return;
  const QString archive = dialog.fileName;
  // isFile rules out a folder or a name that has vanished.
  if (!QFileInfo(archive).isFile()) return;

  // The question is about the database the archive holds, where it goes.
  const ArchiveContents contents = ReadArchiveContents(archive, dir);
  // The archive is examined before any question, and a bad one is reported with its reason.
  if (!contents.ok()) {
    restoreFailed(archive, archiveProblem(contents.problem, contents.entry, dir));
    return;
  }
  const QString marker = dir + contents.databaseName + ".vdl";
  // Only an existing database needs the write check and the overwrite question; a new name is
  // restored without asking.
  if (QFileInfo::exists(marker) &&
      !serverLetsWrite(marker, "Nothing was restored.", "Rien n'a été restauré."))
    return;
  if (QFileInfo::exists(marker) &&
      messageBox(MsgKind::Warning,
                 L("WARNING !!! The database :\n" + marker +
                       "\nalready exists.\n\nDo you want to overwrite it ?\n\nWARNING : THE "
                       "CURRENT DATA WILL DEFINITLY BE LOST.",
                   "ATTENTION !!! La base de données :\n" + marker +
                       "\nexiste déja.\n\nVoulez vous l'écraser ?\n\nATTENTION : LES DONNÉES "
                       "ACTUELLES SERONT DÉFINITIVEMENT PERDUES."),
                 mbOK | mbAbort) != mbOK)
    return;

  RestoreOutcome outcome;
  {
    ArchiveWindow window(L("Restoration of " + contents.databaseName,
                           "Restauration de " + contents.databaseName),
                         Form1);
    try {
      outcome = RestoreArchive(archive, dir, window);
    } catch (const std::exception&) {
      showMessage(L("Error in Extract; Fatal DLL Exception in Main",
                    "Erreur dans Extract; Fatal DLL Exception dans Main"));
      return;
    }
  }
  // Outcomes are checked in this order: in use, server refusal, success, then the archive problem
  // together with the table shape that was found.
  if (outcome.inUse) {
    messageBox(MsgKind::Error, DatabaseInUseText(marker), mbOK);
    return;
  }
  if (!outcome.serverMessage.isEmpty()) {
    restoreFailed(archive, L("The server of the team database refused it:\n",
                             "Le serveur de la base d'équipe l'a refusée :\n") +
                               outcome.serverMessage +
                               L("\nNothing was changed.", "\nRien n'a été modifié."));
    return;
  }
  if (outcome.done()) {
    messageBox(MsgKind::Information,
               L("Restoration of backed-up database\n\n\"" + archive + "\" \n\nsuccessfully done.",
                 "Restauration de la sauvegarde\n\n\"" + archive + "\" \n\ncorrectement effectuée."),
               mbOK);
    return;
  }
  restoreFailed(archive, archiveProblem(outcome.problem, outcome.entry, dir, outcome.shape));
}

}  // namespace vdl
