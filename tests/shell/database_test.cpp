// Database commands through the main window, with the dialogs answered.
#include <QDirIterator>
#include <QProcess>
#include <sqlite3.h>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "shell/database_commands.h"
#include "store/backup.h"
#include "tests/shell/shell_fixture.h"
#include "dbcontrols/dbcontrols.h"
#include "views/pedigree_page.h"
#include "views/persons_page.h"
#include "search/search_page.h"

namespace vdl::test {
namespace {

// Fixture for driving the database commands through the main window: each test starts in
// ProgramDir's folder with the installed main window shown, and presses toolbar buttons by object
// name.
class Databases : public ProgramDir {
 protected:
  void SetUp() override {
    ProgramDir::SetUp();
    showInstalledMainWindow();
  }
  // Finds the tool button by object name among Form1's children, so a test names the button it
  // presses, for example ToolButton2 for open and ToolButton20 for close.
  void click(const char* tool) {
    QTest::mouseClick(Form1->findChild<QToolButton*>(tool), Qt::LeftButton);
  }
  // Opens Form6 in its create mode with ToolButton6, types the name into Edit1 and confirms with
  // BitBtn1; the ASSERT returns only from this helper, so the calling test keeps going if Form6
  // stays hidden.
  void create(const QString& typed) {
    click("ToolButton6");
    ASSERT_TRUE(Form6->isVisible());
    Form6->Edit1->setText(typed);
    QTest::mouseClick(Form6->BitBtn1, Qt::LeftButton);
  }
  // Only plain files, in name order; QDir::Files without QDir::Hidden leaves out dot-named entries
  // such as the .restore- and .import- folders.
  QStringList filesIn(const QString& dir) {
    QStringList out = QDir(dir).entryList(QDir::Files, QDir::Name);
    return out;
  }
  // Expected file names of a database named n, one for each suffix in databaseFileSet, sorted
  // because the tests compare it with filesIn's list.
  static QStringList setOf(const QString& n) {
    QStringList out;
    for (const auto& e : databaseFileSet()) out << n + e.suffix;
    out.sort();
    return out;
  }
  // Whether the tab that holds page is showing in PageControl1.
  bool tabShown(QWidget* page) {
    return Form1->PageControl1->isTabVisible(Form1->PageControl1->indexOf(page));
  }
};

TEST_F(Databases, CreateThenOpenShowsTheTitleAndTheOpenState) {
  {
    ScriptedDialogs d;
    // A single OK is queued for the creation's information message; the size check below shows
    // that no other message comes.
    d.answer(mbOK);
    create("my new-base");
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Information);
    // The typed name "my new-base" is stored as my_new_base: the space and the hyphen both become
    // underscores, as the file check below confirms.
    EXPECT_EQ(d.lastMessage().text, "The database \n\"" + data +
                                         "my_new_base.vdl \"\nhas successfully been created.\n\n"
                                         "You now can open it and use it.");
  }
  EXPECT_EQ(filesIn(data), setOf("my_new_base"));
  EXPECT_FALSE(DatabaseIsOpen) << "creation does not open";
  {
    ScriptedDialogs d;
    d.pick(data + "my_new_base.vdl");
    click("ToolButton2");
    ASSERT_EQ(d.state().fileDialogs.size(), 1u);
    EXPECT_EQ(d.state().fileDialogs[0].title, "Choose the Verdanthelion database to be loaded");
    EXPECT_EQ(d.state().fileDialogs[0].initialDir, data);
    EXPECT_EQ(d.state().fileDialogs[0].filter, "Verdanthelion databases|*.vdl|*.*|*.*");
    // pumps counts event processing during the dialogs; zero means no queued click can run
    // part-way through the open.
    EXPECT_EQ(d.state().pumps, 0) << "no click runs in the middle of the open";
  }
  EXPECT_TRUE(DatabaseIsOpen);
  // The title shows the stored name with its underscores turned back into spaces.
  EXPECT_EQ(Form1->windowTitle(), "my new base");
  EXPECT_EQ(PersonsTableName, "my_new_base_P");
  // The new persons table is empty, so the label counts 0 breeds and MaxPersonId is also 0.
  EXPECT_EQ(Form1->Label15->text(), "DATABASE LOADED   (0 breeds)");
  EXPECT_EQ(Form1->Label72->text(), "Records found : ");
  EXPECT_EQ(MaxPersonId, 0);
  for (QWidget* page : {Form1->_persons, Form1->_multimedia, Form1->_seek, Form1->_families,
                        Form1->_sources})
    EXPECT_TRUE(tabShown(page)) << page->objectName().toStdString();
  // The events and repositories tabs stay hidden even while a database is open.
  EXPECT_FALSE(tabShown(Form1->_events));
  EXPECT_FALSE(tabShown(Form1->_repositories));
  // While a database is open, rename (12) and restore (14) are disabled and backup (13) is
  // enabled.
  EXPECT_FALSE(Form1->ToolButton12->isEnabled());
  EXPECT_FALSE(Form1->ToolButton14->isEnabled());
  EXPECT_TRUE(Form1->ToolButton13->isEnabled());
  EXPECT_TRUE(DM->Query4->active());
  // Query4 lists the persons table ordered by its second and then its third column.
  EXPECT_EQ(DM->Query4->sql(), QStringList({"select * from \"my_new_base_P\"", "order by 2,3"}));

  // Close returns to the start state, names kept.
  {
    ScriptedDialogs d;
    click("ToolButton20");
    EXPECT_EQ(d.state().pumps, 0) << "no click runs in the middle of the close";
  }
  EXPECT_FALSE(DatabaseIsOpen);
  EXPECT_FALSE(DM->Table1->active());
  EXPECT_FALSE(DM->Query4->active());
  EXPECT_EQ(Form1->windowTitle(), "Verdanthelion  V 0.2");
  EXPECT_EQ(Form1->Label72->text(), "No database opened");
  EXPECT_FALSE(tabShown(Form1->_persons));
  EXPECT_TRUE(Form1->ToolButton12->isEnabled());
  // Close keeps DatabaseName, whereas destroy clears it, as checked at the end of the destroy
  // test.
  EXPECT_EQ(DatabaseName, "my_new_base");
}

TEST_F(Databases, CreateNamesAndRefusals) {
  // Empty name: nothing at all.
  {
    ScriptedDialogs d;
    // No answer is queued and none is used: an empty name produces no message and creates no file.
    create("");
    EXPECT_TRUE(d.messages().empty());
    EXPECT_TRUE(filesIn(data).isEmpty());
  }
  // A typed folder part is dropped.
  {
    ScriptedDialogs d;
    d.answer(mbOK);
    // The folder part of "sub/name" is dropped, so the set is created in data as "name".
    create("sub/name");
    EXPECT_EQ(filesIn(data), setOf("name"));
  }
  // A marker without its tables: the error, and nothing is made beside it.
  writeAll(data + "orchard.vdl", "x");
  {
    // A one-byte file already sits under the marker's name, so create refuses that name with a
    // single error.
    ScriptedDialogs d;
    d.answer(mbOK);
    create("orchard");
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Error);
    EXPECT_EQ(d.lastMessage().text,
              "The database \"" + data +
                  "orchard\" cannot be created\nbecause this name is already used. \n\nDestroy or "
                  "move the already existing database, or choose another name for the new one .");
  }
  // Only the earlier "name" set and the lone marker are present; the next check shows the marker
  // still holds "x".
  QStringList expected = setOf("name") << "orchard.vdl";
  expected.sort();
  EXPECT_EQ(filesIn(data), expected);
  EXPECT_EQ(readAll(data + "orchard.vdl"), "x") << "existing file overwritten";
}

// The database name is the picked file name minus its last four characters: "Base.dat" gives
// "Base", while DatabaseFilePath keeps the path exactly as picked.
TEST_F(Databases, AnyPickedFileIsAMarkerWithoutItsLastFourCharacters) {
  ASSERT_TRUE(makeDatabase(data, "Base"));
  writeAll(data + "Base.dat", "");
  ScriptedDialogs d;
  d.pick(data + "Base.dat");
  click("ToolButton2");
  EXPECT_TRUE(DatabaseIsOpen);
  EXPECT_EQ(DatabaseName, "Base");
  EXPECT_EQ(DatabaseFilePath, data + "Base.dat");
}

TEST_F(Databases, OpenWithAMissingTableStopsInTheClosedState) {
  ASSERT_TRUE(makeDatabase(data, "Broken"));
  // Removing one table file makes the open fail; the error message names the missing file.
  QFile::remove(data + "Broken_E.db");
  ScriptedDialogs d;
  d.pick(data + "Broken.vdl").answer(mbOK);
  click("ToolButton2");
  ASSERT_EQ(d.messages().size(), 1u);
  EXPECT_EQ(d.lastMessage().kind, MsgKind::Error);
  EXPECT_TRUE(d.lastMessage().text.contains("Broken_E.db"));
  EXPECT_FALSE(DatabaseIsOpen);
  // Label15 still shows the loading text because the open stopped before it could write the loaded
  // text.
  EXPECT_EQ(Form1->Label15->text(), "      Loading database...");
}

TEST_F(Databases, CancelledOrMissingPickEndsSilently) {
  ScriptedDialogs d;
  // Four picks are queued in the order the clicks use them: a cancel for the first open, a missing
  // file for the second, then cancels for rename and destroy; none of them gives a message or a
  // beep.
  d.pick("").pick(data + "nothing.vdl").pick("").pick("");
  click("ToolButton2");
  click("ToolButton2");
  click("ToolButton12");
  click("ToolButton9");
  EXPECT_TRUE(d.messages().empty());
  EXPECT_EQ(d.state().beeps, 0);
}

TEST_F(Databases, RenameMovesTheFifteenFilesOrReportsEachFailure) {
  ASSERT_TRUE(makeDatabase(data, "Old_apples"));
  {
    ScriptedDialogs d;
    d.pick(data + "Old_apples.vdl");
    click("ToolButton12");
    ASSERT_TRUE(Form6->isVisible());
    EXPECT_EQ(Form6->Edit1->text(), "Old_apples");
    EXPECT_TRUE(Form6->BitBtn3->isVisible());
    EXPECT_FALSE(Form6->BitBtn1->isVisible());
    EXPECT_EQ(Form6->windowTitle(), "Rename database  " + data + "Old_apples.vdl");
    // An empty name fails fifteen times and changes nothing.
    Form6->Edit1->clear();
    // One OK for each failure: with an empty new name every one of the fifteen file renames fails,
    // the first message about the marker and the last about _S.mb, each with an empty target.
    for (int i = 0; i < 15; ++i) d.answer(mbOK);
    QTest::mouseClick(Form6->BitBtn3, Qt::LeftButton);
    ASSERT_EQ(d.messages().size(), 15u);
    EXPECT_EQ(d.messages()[0].text,
              "The file \n\n" + data + "Old_apples.vdl\n\ncould not be renamed as\n\n");
    EXPECT_EQ(d.messages()[14].text,
              "The file \n\n" + data + "Old_apples_S.mb\n\ncould not be renamed as\n\n");
  }
  EXPECT_EQ(filesIn(data), setOf("Old_apples"));
  {
    ScriptedDialogs d;
    d.pick(data + "Old_apples.vdl").answer(mbOK);
    click("ToolButton12");
    // The typed "new apples" is stored as new_apples, as the next file check expects.
    Form6->Edit1->setText("new apples");
    QTest::mouseClick(Form6->BitBtn3, Qt::LeftButton);
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().text, "The database has been successfully renamed");
  }
  EXPECT_EQ(filesIn(data), setOf("new_apples"));
  // The renamed set opens.
  ScriptedDialogs d;
  d.pick(data + "new_apples.vdl");
  click("ToolButton2");
  EXPECT_TRUE(DatabaseIsOpen);
}

TEST_F(Databases, DestroyClosesTheOpenDatabaseFirstAndAsks) {
  ASSERT_TRUE(makeDatabase(data, "Apples"));
  {
    ScriptedDialogs d;
    d.pick(data + "Apples.vdl");
    click("ToolButton2");
  }
  ASSERT_TRUE(DatabaseIsOpen);
  {
    ScriptedDialogs d;
    // mbAbort answers the warning; before asking, destroy beeps three times and sleeps for 600 ms
    // in total, as recorded by ScriptedDialogs.
    d.pick(data + "Apples.vdl").answer(mbAbort);
    click("ToolButton9");
    EXPECT_EQ(d.state().beeps, 3);
    EXPECT_EQ(d.state().sleptMs, 600);
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Warning);
    EXPECT_EQ(d.lastMessage().buttons, MsgButtons(mbOK | mbAbort));
    EXPECT_EQ(d.lastMessage().text,
              "WARNING !!! The data base :\n" + data +
                  "Apples.vdl\nwill be detroyed.\n-----------------------------------------\nIt "
                  "will not be possible to restore it.\n-----------------------------------------");
  }
  EXPECT_FALSE(DatabaseIsOpen) << "the open database is closed before the question";
  EXPECT_EQ(filesIn(data), setOf("Apples"));
  {
    ScriptedDialogs d;
    // Two OKs are queued, one for the warning and one for the final "destroyed" information.
    d.pick(data + "Apples.vdl").answer(mbOK).answer(mbOK);
    click("ToolButton9");
    EXPECT_EQ(d.lastMessage().text, "The database :\n" + data + "Apples.vdl\nhas been destroyed");
  }
  EXPECT_TRUE(filesIn(data).isEmpty());
  // Destroy also clears DatabaseName, which close keeps.
  EXPECT_TRUE(DatabaseName.isEmpty());
}

TEST_F(Databases, BackupAndRestoreFromTheToolbar) {
  ASSERT_TRUE(makeDatabase(data, "Old_apples"));
  {
    ScriptedDialogs d;
    d.pick(data + "Old_apples.vdl").answer(mbOK);
    click("ToolButton2");
    // Backup works on the open database; its single success message takes the OK queued with the
    // pick.
    click("ToolButton13");
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Information);
    EXPECT_EQ(d.lastMessage().text,
              "The back-up of database\n\n\"Old apples\" \n\nhas been successfully done.");
  }
  ASSERT_TRUE(QFile::exists(data + "Old_apples.zip"));
  EXPECT_FALSE(Form1->ToolButton14->isEnabled()) << "restore only without an open database";
  click("ToolButton20");
  ASSERT_TRUE(Form1->ToolButton14->isEnabled());
  const QByteArray before = readAll(data + "Old_apples_P.db");
  // The whole set is removed before restoring, so the restore has to write every file; the zip
  // stays.
  for (const auto& e : databaseFileSet()) QFile::remove(data + "Old_apples" + e.suffix);
  {
    ScriptedDialogs d;
    d.pick(data + "Old_apples.zip").answer(mbOK);
    click("ToolButton14");
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().text, "Restoration of backed-up database\n\n\"" + data +
                                        "Old_apples.zip\" \n\nsuccessfully done.");
  }
  // The restored persons table is byte for byte the one that was backed up.
  EXPECT_EQ(readAll(data + "Old_apples_P.db"), before);
  ScriptedDialogs d;
  d.pick(data + "Old_apples.vdl");
  click("ToolButton2");
  EXPECT_TRUE(DatabaseIsOpen);
}

// ---------------------------------------------------- crashes and odd names


void addBreedsTo(const QString& table, int count) {
  // Inserts count rows with Person_id 1 to count, one sqlOn statement each; a count of zero
  // inserts nothing.
  for (int i = 1; i <= count; ++i)
    sqlOn(table, QStringLiteral("insert into PERSONS (Person_id, Given, Surname, Sex) values "
                                "(%1, 'Seedling %1', 'VDL', 'H')")
                     .arg(i)
                     .toUtf8()
                     .constData());
}

// "ok <rows> <half-written rows>" of a breeds table.
QString stateOf(const QString& table) {
  // Joins three answers with spaces: "ok 40 0" means the integrity check passed, there are 40
  // rows, and no row has a Given starting with half-written.
  return sqlOn(table, "pragma integrity_check") + " " +
         sqlOn(table, "select count(*) from PERSONS") + " " +
         sqlOn(table, "select count(*) from PERSONS where Given like 'half-written%'");
}

QStringList journalsIn(const QString& dir) {
  // The name filter matches SQLite rollback journals such as Grove_P.db-journal; QDir::Hidden also
  // finds dot-named ones.
  return QDir(dir).entryList({"*-journal"}, QDir::Files | QDir::Hidden);
}

TEST_F(Databases, JournalOfAKilledWriterSurvivesRenameDestroyCreateAndRestore) {
  ASSERT_TRUE(makeDatabase(data, "Orchard"));
  // The 40 committed rows are what each later stateOf check expects; its trailing 0 shows no row
  // from a killed writer survives.
  addBreedsTo(data + "Orchard_P.db", 40);

  // Rename: the table moves as its last commit left it, no journal behind.
  ASSERT_TRUE(test::killWriterOn(data + "Orchard_P.db"));
  {
    ScriptedDialogs d;
    d.pick(data + "Orchard.vdl").answer(mbOK);
    click("ToolButton12");
    Form6->Edit1->setText("Grove");
    QTest::mouseClick(Form6->BitBtn3, Qt::LeftButton);
    EXPECT_EQ(d.lastMessage().text, "The database has been successfully renamed");
  }
  EXPECT_EQ(filesIn(data), setOf("Grove"));
  EXPECT_TRUE(journalsIn(data).isEmpty());
  EXPECT_EQ(stateOf(data + "Grove_P.db"), "ok 40 0");

  // Backup, then a crash, then restore over the crashed table.
  {
    ScriptedDialogs d;
    d.pick(data + "Grove.vdl").answer(mbOK);
    click("ToolButton2");
    // Open, back up and close while the table holds its 40 rows, so Grove.zip holds that state.
    click("ToolButton13");
    click("ToolButton20");
  }
  ASSERT_TRUE(test::killWriterOn(data + "Grove_P.db"));
  {
    ScriptedDialogs d;
    // Two OKs are queued for the restore's messages; only the kind of the last one is checked.
    d.pick(data + "Grove.zip").answer(mbOK).answer(mbOK);
    click("ToolButton14");
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Information) << d.lastMessage().text.toStdString();
  }
  EXPECT_TRUE(journalsIn(data).isEmpty());
  EXPECT_EQ(stateOf(data + "Grove_P.db"), "ok 40 0");

  // Destroy takes the journal with the table; a new database of the same
  // name starts empty and sound.
  ASSERT_TRUE(test::killWriterOn(data + "Grove_P.db"));
  {
    ScriptedDialogs d;
    d.pick(data + "Grove.vdl").answer(mbOK).answer(mbOK);
    click("ToolButton9");
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Information);
  }
  // Destroy leaves only the backup archive.
  EXPECT_EQ(filesIn(data), QStringList{"Grove.zip"});
  EXPECT_TRUE(journalsIn(data).isEmpty());
  // A journal left alone by an older program is not played into a new table.
  QFile::copy(data + "Grove.zip", data + "Grove_P.db-journal");
  {
    // Creating a database over the leftover journal name; the checks below show the journal is
    // gone and the new table has no rows.
    ScriptedDialogs d;
    d.answer(mbOK);
    create("Grove");
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Information);
  }
  EXPECT_TRUE(journalsIn(data).isEmpty());
  EXPECT_EQ(stateOf(data + "Grove_P.db"), "ok 0 0");
}

// Any name the file system takes works through every command.
TEST_F(Databases, OddNamesWorkThroughEveryCommand) {
  struct Case {
    QString typed, name;
  };
  // Typed names and their expected stored names: a space becomes an underscore, while quotes,
  // percent signs, dots and accented letters stay as typed.
  const Case cases[] = {
      {"O'Brien", "O'Brien"},
      {"2024_apples", "2024_apples"},
      {"Apples v1.2", "Apples_v1.2"},
      {"50%off", "50%off"},
      {"x\";select", "x\";select"},
      {"pommes d'été", "pommes_d'été"},
  };
  // Each round must end with an empty folder, since the next round compares the whole folder with
  // one set.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    ScriptedDialogs d;
    d.answer(mbOK);
    create(c.typed);
    ASSERT_EQ(filesIn(data), setOf(c.name)) << d.lastMessage().text.toStdString();
    // Three rows, so every later open in the round should show "(3 breeds)".
    addBreedsTo(data + c.name + "_P.db", 3);
    d.pick(data + c.name + ".vdl");
    click("ToolButton2");
    ASSERT_TRUE(DatabaseIsOpen);
    EXPECT_EQ(Form1->Label15->text(), "DATABASE LOADED   (3 breeds)");
    EXPECT_EQ(MaxPersonId, 3);
    // One ScriptedDialogs serves the whole round: picks and answers are queued just before the
    // command that uses them.
    d.answer(mbOK);
    click("ToolButton13");  // backup
    click("ToolButton20");
    d.pick(data + c.name + ".vdl").answer(mbOK);
    click("ToolButton12");
    // Renaming to typed plus "2" gives the stored name plus "2", which the next open picks.
    Form6->Edit1->setText(c.typed + "2");
    QTest::mouseClick(Form6->BitBtn3, Qt::LeftButton);
    d.pick(data + c.name + "2.vdl");
    click("ToolButton2");
    EXPECT_EQ(Form1->Label15->text(), "DATABASE LOADED   (3 breeds)");
    d.pick(data + c.name + "2.vdl").answer(mbOK).answer(mbOK);
    click("ToolButton9");  // destroy
    // Restoring from the zip made before the rename brings the set back under its first name.
    d.pick(data + c.name + ".zip").answer(mbOK);
    click("ToolButton14");  // restore
    d.pick(data + c.name + ".vdl");
    click("ToolButton2");
    EXPECT_EQ(Form1->Label15->text(), "DATABASE LOADED   (3 breeds)");
    click("ToolButton20");
    // Every message of the round is checked here at once, after all the commands.
    for (const auto& m : d.messages())
      EXPECT_NE(m.kind, MsgKind::Error) << m.text.toStdString();
    d.pick(data + c.name + ".vdl").answer(mbOK).answer(mbOK);
    click("ToolButton9");
    // Removing the archive empties the folder for the next round.
    QFile::remove(data + c.name + ".zip");
    EXPECT_TRUE(filesIn(data).isEmpty());
  }
  // Names no file system takes are refused at Create, with nothing made.
  for (const QString& typed : {QStringLiteral(".."), QString(250, 'n')}) {
    // ".." and a 250-character name are both refused at create with a message starting "The name",
    // and nothing is created.
    ScriptedDialogs d;
    d.answer(mbOK);
    create(typed);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Error);
    EXPECT_TRUE(d.lastMessage().text.startsWith("The name \"")) << d.lastMessage().text.toStdString();
    EXPECT_TRUE(filesIn(data).isEmpty());
  }
}

TEST_F(Databases, RenameIsAllOrNothingAndDestroyTakesMarkersOnly) {
  ASSERT_TRUE(makeDatabase(data, "Old"));
  // A stray file already holds the target name of Old_S.mb, so that one rename fails; the single
  // message names it, and the Old set and the stray file are left as they were.
  writeAll(data + "New_S.mb", "a stray file");
  {
    ScriptedDialogs d;
    d.pick(data + "Old.vdl").answer(mbOK);
    click("ToolButton12");
    Form6->Edit1->setText("New");
    QTest::mouseClick(Form6->BitBtn3, Qt::LeftButton);
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().text,
              "The file \n\n" + data + "Old_S.mb\n\ncould not be renamed as\n\n" + data + "New_S.mb");
  }
  QStringList expected = setOf("Old") << "New_S.mb";
  expected.sort();
  EXPECT_EQ(filesIn(data), expected);
  EXPECT_EQ(readAll(data + "New_S.mb"), "a stray file");

  // A picked archive or other file is no database: nothing goes.
  {
    ScriptedDialogs d;
    d.answer(mbOK);
    click("ToolButton13");  // nothing open: the button is disabled
    d.state().answers.clear();
  }
  writeAll(data + "Old.zip", "an archive");
  const auto before = filesIn(data);
  // Destroy and rename both refuse a picked zip with one error, no beep, and the folder unchanged.
  for (const char* tool : {"ToolButton9", "ToolButton12"}) {
    ScriptedDialogs d;
    d.pick(data + "Old.zip").answer(mbOK);
    click(tool);
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Error);
    EXPECT_TRUE(d.lastMessage().text.contains("is not the marker file of a database"));
    EXPECT_EQ(d.state().beeps, 0);
  }
  EXPECT_EQ(filesIn(data), before);
}

// An open that fails at any step leaves the program without a database.
TEST_F(Databases, OpenThatFailsLateLeavesNoDatabaseOpen) {
  ASSERT_TRUE(makeDatabase(data, "Odd"));
  // A sources table without its identifier column: the open fails when it
  // reads the highest identifiers, after the tables opened.
  QFile::remove(data + "Odd_S.db");
  // A copy of the R table in place of the S table gives a sources table without its identifier
  // column.
  QFile::copy(data + "Odd_R.db", data + "Odd_S.db");
  ScriptedDialogs d;
  d.pick(data + "Odd.vdl").answer(mbOK);
  click("ToolButton2");
  ASSERT_EQ(d.messages().size(), 1u);
  EXPECT_EQ(d.lastMessage().kind, MsgKind::Error);
  EXPECT_FALSE(DatabaseIsOpen);
  // Each sign of the closed state is checked: no active table, backup disabled, rename enabled,
  // persons tab hidden, and persons Create disabled.
  EXPECT_FALSE(DM->Table1->active());
  EXPECT_FALSE(Form1->ToolButton13->isEnabled());
  EXPECT_TRUE(Form1->ToolButton12->isEnabled());
  EXPECT_FALSE(tabShown(Form1->_persons));
  EXPECT_FALSE(Form1->personsPage->BitBtn3->isEnabled());
}

// Closing or switching the database cancels an edit in progress: the breed
// made by Create goes again and nothing reaches the next database.
TEST_F(Databases, ClosingTheDatabaseCancelsTheBreedEdit) {
  ASSERT_TRUE(makeDatabase(data, "Apples"));
  ASSERT_TRUE(makeDatabase(data, "Pears"));
  addBreedsTo(data + "Apples_P.db", 2);
  ScriptedDialogs d;
  d.pick(data + "Apples.vdl");
  click("ToolButton2");
  Form1->PageControl1->setCurrentWidget(Form1->_persons);
  // Create on the persons page inserts a row straight away: the count goes from the 2 added rows
  // to 3 before anything is saved.
  QTest::mouseClick(Form1->personsPage->BitBtn3, Qt::LeftButton);  // Create
  ASSERT_TRUE(Form3->isVisible());
  Form3->DBEdit1->setText("typed after Create");
  EXPECT_EQ(sqlOn(data + "Apples_P.db", "select count(*) from PERSONS"), "3");
  d.pick(data + "Pears.vdl");
  // Opening Pears cancels the edit: Apples goes back to 2 rows and Pears keeps 0.
  click("ToolButton2");  // another database
  EXPECT_FALSE(Form3->isVisible());
  EXPECT_EQ(sqlOn(data + "Apples_P.db", "select count(*) from PERSONS"), "2");
  EXPECT_EQ(sqlOn(data + "Pears_P.db", "select count(*) from PERSONS"), "0");

  QTest::mouseClick(Form1->personsPage->BitBtn2, Qt::LeftButton);  // Modify: nothing to modify
  click("ToolButton20");
  EXPECT_FALSE(Form3->isVisible());
}

// A restore cut short is finished at the next start once its new files
// were all in; one cut short before that leaves the old files alone.
TEST_F(Databases, InterruptedRestoreIsFinishedOrDiscardedAtTheNextStart) {
  ASSERT_TRUE(makeDatabase(data, "Apples"));
  addBreedsTo(data + "Apples_P.db", 5);
  {
    ScriptedDialogs d;
    d.pick(data + "Apples.vdl").answer(mbOK);
    click("ToolButton2");
    click("ToolButton13");
    click("ToolButton20");
  }
  addBreedsTo(data + "Apples_P.db", 0);
  // Only rows 1 and 2 are kept, so the table on disk differs from the 5-row backup, which the
  // later check relies on.
  sqlOn(data + "Apples_P.db", "delete from PERSONS where Person_id > 2");
  const auto oldFiles = readAll(data + "Apples_P.db");

  // Unpacked but not planned: discarded.
  const QString early = data + ".restore-early/";
  // This restore folder has its files unpacked but no plan, so the next start discards it.
  QDir().mkpath(early + "new");
  QProcess::execute("unzip", {"-q", data + "Apples.zip", "-d", early + "new"});
  // Planned, and killed after three files went in: finished.
  const QString late = data + ".restore-late/";
  QDir().mkpath(late + "new");
  QProcess::execute("unzip", {"-q", data + "Apples.zip", "-d", late + "new"});
  QStringList names = QDir(late + "new").entryList(QDir::Files);
  ASSERT_EQ(names.size(), 15);
  // The plan lists the file names, one per line, ending with "end"; the loop then moves the first
  // three files in, as a restore killed part-way would leave them.
  writeAll(late + "plan", (names.join('\n') + "\nend\n").toUtf8());
  for (const QString& n : names.mid(0, 3)) {
    QFile::remove(data + n);
    QFile::rename(late + "new/" + n, data + n);
  }
  // destroyForms followed by createForms stands in for a restart; the check for interrupted
  // restores runs during createForms.
  destroyForms();
  {
    ScriptedDialogs quiet;
    createForms();
  }
  EXPECT_FALSE(QFileInfo::exists(early));
  EXPECT_FALSE(QFileInfo::exists(late));
  EXPECT_NE(readAll(data + "Apples_P.db"), oldFiles);
  // Five rows show the finished restore put the backed-up table in place.
  EXPECT_EQ(stateOf(data + "Apples_P.db"), "ok 5 0");
  QStringList expected = setOf("Apples") << "Apples.zip";
  expected.sort();
  EXPECT_EQ(filesIn(data), expected);
}

// An import that a kill cut short left a database with part of its
// workbook: the next start says so and removes it when asked to.
TEST_F(Databases, AnImportCutShortIsToldAtTheNextStart) {
  struct Case {
    char language;
    MsgButton answer;
    const char* opening;
    bool kept;
  };
  const Case cases[] = {
      {'E', mbNo, "The import of the database :\n", true},
      {'F', mbYes, "L'importation de la base de données :\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    ASSERT_TRUE(makeDatabase(data, "Half"));
    addBreedsTo(data + "Half_P.db", 4);
    // The mark an import writes before its first file, as a kill leaves it,
    // and one cut short before the database had a file.
    QDir().mkpath(data + ".import-Ab12Cd");
    ASSERT_TRUE(writeClosedList(data + ".import-Ab12Cd/plan", {"Half"}));
    // A second mark whose plan holds only part of a name; the single expected message names
    // Half.vdl and nothing else.
    QDir().mkpath(data + ".import-Zz99Yy");
    writeAll(data + ".import-Zz99Yy/plan", "Ha");
    // Configuration with the case's language and the data folder, so the start-up check looks in
    // data and speaks that language.
    writeAll(confPath(), configBytes(c.language, data.toLocal8Bit()));
    destroyForms();
    {
      ScriptedDialogs d;
      d.answer(c.answer);
      createForms();
      ASSERT_EQ(d.messages().size(), 1u);
      EXPECT_EQ(d.lastMessage().kind, MsgKind::Warning);
      EXPECT_EQ(d.lastMessage().buttons, mbYes | mbNo);
      EXPECT_TRUE(d.lastMessage().text.startsWith(c.opening + data + "Half.vdl\n"))
          << d.lastMessage().text.toStdString();
    }
    // mbNo keeps the Half set and mbYes removes it; in both cases both .import- marks are gone, as
    // the next line checks.
    EXPECT_EQ(filesIn(data), c.kept ? setOf("Half") : QStringList());
    EXPECT_TRUE(QDir(data).entryList({".import-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
    // Asked once: the next start is quiet.
    destroyForms();
    {
      ScriptedDialogs quiet;
      createForms();
      EXPECT_TRUE(quiet.messages().empty());
    }
    // The kept set is cleared and the folder made again, so the next case starts from an empty
    // folder.
    if (c.kept) QDir(data).removeRecursively(), QDir().mkpath(data);
  }
}

// Every name Create takes leaves room for every file the program gives the
// database, the backup's archive being written included.
TEST_F(Databases, TheLongestNameTakenCanBeBackedUp) {
  // A name of 255 minus kLongestSuffix characters is accepted; one character more is refused with
  // the "at most 239 bytes" message.
  const QString longest(255 - kLongestSuffix, 'n');
  {
    ScriptedDialogs d;
    d.answer(mbOK);
    create(longest + "n");
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Error);
    EXPECT_TRUE(d.lastMessage().text.contains("at most 239 bytes")) << d.lastMessage().text.toStdString();
    EXPECT_TRUE(filesIn(data).isEmpty());
  }
  ScriptedDialogs d;
  d.answer(mbOK);
  create(longest);
  ASSERT_EQ(filesIn(data), setOf(longest));
  d.pick(data + longest + ".vdl").answer(mbOK);
  click("ToolButton2");
  ASSERT_TRUE(DatabaseIsOpen);
  click("ToolButton13");  // backup
  EXPECT_EQ(d.lastMessage().kind, MsgKind::Information) << d.lastMessage().text.toStdString();
  // The archive for the longest name was written next to the set.
  EXPECT_TRUE(QFile::exists(data + longest + ".zip"));
  click("ToolButton20");
}

// A database made before family numbers were kept unique still opens; the
// numbers given to more than one cross are named.
TEST_F(Databases, FamilyNumbersGivenTwiceInAnOlderDatabaseAreNamedAtOpen) {
  ASSERT_TRUE(makeDatabase(data, "Older"));
  const QString families = data + "Older_F.db";
  // Swapping the unique index for a plain one lets duplicate Family_id rows in, the way an older
  // database could hold them.
  sqlOn(families, "drop index FamiliesPrimary");
  sqlOn(families, "create index FamiliesPrimary on FAMILIES (Family_id)");
  // Rows give 34 twice, 57 twice and 5 once, so the warning should name 34 and 57 only.
  for (const char* row : {"(34, 1, 2)", "(34, 3, 4)", "(5, 1, 1)", "(57, 2, 2)", "(57, 6, 6)"})
    sqlOn(families, QByteArray("insert into FAMILIES (Family_id, Husband_id, Wife_id) values ")
                        .append(row)
                        .constData());
  {
    ScriptedDialogs d;
    d.pick(data + "Older.vdl").answer(mbOK);
    click("ToolButton2");
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Warning);
    EXPECT_TRUE(d.lastMessage().text.contains("cross:\n\n34, 57\n\n")) << d.lastMessage().text.toStdString();
  }
  EXPECT_TRUE(DatabaseIsOpen);
  click("ToolButton20");
  // A database of today keeps the numbers unique: a second row under one
  // number is refused by the table itself.
  ASSERT_TRUE(makeDatabase(data, "Today"));
  sqlOn(data + "Today_F.db", "insert into FAMILIES (Family_id) values (34)");
  // The second insert under 34 is refused by the unique index of a database created today, so the
  // count stays at 1.
  sqlOn(data + "Today_F.db", "insert into FAMILIES (Family_id) values (34)");
  EXPECT_EQ(sqlOn(data + "Today_F.db", "select count(*) from FAMILIES"), "1");
}

}  // namespace
}  // namespace vdl::test
