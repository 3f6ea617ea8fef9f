// Database commands through the main window, with the dialogs answered.
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "tests/shell/shell_fixture.h"

namespace vdl::test {
namespace {

class Databases : public ProgramDir {
 protected:
  void SetUp() override {
    ProgramDir::SetUp();
    installWithDatabaseDirectory();
    ScriptedDialogs quiet;
    createForms();
    Form1->show();
  }
  void click(const char* tool) {
    QTest::mouseClick(Form1->findChild<QToolButton*>(tool), Qt::LeftButton);
  }
  void create(const QString& typed) {
    click("ToolButton6");
    ASSERT_TRUE(Form6->isVisible());
    Form6->Edit1->setText(typed);
    QTest::mouseClick(Form6->BitBtn1, Qt::LeftButton);
  }
  QStringList filesIn(const QString& dir) {
    QStringList out = QDir(dir).entryList(QDir::Files, QDir::Name);
    return out;
  }
  static QStringList setOf(const QString& n) {
    QStringList out;
    for (const auto& e : databaseFileSet()) out << n + e.suffix;
    out.sort();
    return out;
  }
  bool tabShown(QWidget* page) {
    return Form1->PageControl1->isTabVisible(Form1->PageControl1->indexOf(page));
  }
};

TEST_F(Databases, CreateThenOpenShowsTheTitleAndTheOpenState) {
  {
    ScriptedDialogs d;
    d.answer(mbOK);
    create("my new-base");
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Information);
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
  }
  EXPECT_TRUE(DatabaseIsOpen);
  EXPECT_EQ(Form1->windowTitle(), "my new base");
  EXPECT_EQ(PersonsTableName, "my_new_base_P");
  EXPECT_EQ(Form1->Label15->text(), "DATABASE LOADED   (0 breeds)");
  EXPECT_EQ(Form1->Label72->text(), "Records found : ");
  EXPECT_EQ(MaxPersonId, 0);
  for (QWidget* page : {Form1->_persons, Form1->_multimedia, Form1->_seek, Form1->_families,
                        Form1->_sources})
    EXPECT_TRUE(tabShown(page)) << page->objectName().toStdString();
  EXPECT_FALSE(tabShown(Form1->_events));
  EXPECT_FALSE(tabShown(Form1->_repositories));
  EXPECT_FALSE(Form1->ToolButton12->isEnabled());
  EXPECT_FALSE(Form1->ToolButton14->isEnabled());
  EXPECT_TRUE(Form1->ToolButton13->isEnabled());
  EXPECT_TRUE(DM->Query4->active());
  EXPECT_EQ(DM->Query4->sql(), QStringList({"select * from \"my_new_base_P\"", "order by 2,3"}));

  // Close returns to the start state, names kept.
  click("ToolButton20");
  EXPECT_FALSE(DatabaseIsOpen);
  EXPECT_FALSE(DM->Table1->active());
  EXPECT_FALSE(DM->Query4->active());
  EXPECT_EQ(Form1->windowTitle(), "Verdanthelion  V 0.2");
  EXPECT_EQ(Form1->Label72->text(), "No database opened");
  EXPECT_FALSE(tabShown(Form1->_persons));
  EXPECT_TRUE(Form1->ToolButton12->isEnabled());
  EXPECT_EQ(DatabaseName, "my_new_base");
}

TEST_F(Databases, CreateNamesAndRefusals) {
  // Empty name: nothing at all.
  {
    ScriptedDialogs d;
    create("");
    EXPECT_TRUE(d.messages().empty());
    EXPECT_TRUE(filesIn(data).isEmpty());
  }
  // A typed folder part is dropped.
  {
    ScriptedDialogs d;
    d.answer(mbOK);
    create("sub/name");
    EXPECT_EQ(filesIn(data), setOf("name"));
  }
  // A marker without its tables: the error, and the table files are made anyway.
  writeAll(data + "orchard.vdl", "x");
  {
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
  EXPECT_TRUE(QFile::exists(data + "orchard_P.db"));
  EXPECT_EQ(readAll(data + "orchard.vdl"), "x") << "existing file overwritten";
}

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
  QFile::remove(data + "Broken_E.db");
  ScriptedDialogs d;
  d.pick(data + "Broken.vdl").answer(mbOK);
  click("ToolButton2");
  ASSERT_EQ(d.messages().size(), 1u);
  EXPECT_EQ(d.lastMessage().kind, MsgKind::Error);
  EXPECT_TRUE(d.lastMessage().text.contains("Broken_E.db"));
  EXPECT_FALSE(DatabaseIsOpen);
  EXPECT_EQ(Form1->Label15->text(), "      Loading database...");
}

TEST_F(Databases, CancelledOrMissingPickEndsSilently) {
  ScriptedDialogs d;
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
    d.pick(data + "Apples.vdl").answer(mbOK).answer(mbOK);
    click("ToolButton9");
    EXPECT_EQ(d.lastMessage().text, "The database :\n" + data + "Apples.vdl\nhas been destroyed");
  }
  EXPECT_TRUE(filesIn(data).isEmpty());
  EXPECT_TRUE(DatabaseName.isEmpty());
}

TEST_F(Databases, BackupAndRestoreFromTheToolbar) {
  ASSERT_TRUE(makeDatabase(data, "Old_apples"));
  {
    ScriptedDialogs d;
    d.pick(data + "Old_apples.vdl").answer(mbOK);
    click("ToolButton2");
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
  for (const auto& e : databaseFileSet()) QFile::remove(data + "Old_apples" + e.suffix);
  {
    ScriptedDialogs d;
    d.pick(data + "Old_apples.zip").answer(mbOK);
    click("ToolButton14");
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().text, "Restoration of backed-up database\n\n\"" + data +
                                        "Old_apples.zip\" \n\nsuccessfully done.");
  }
  EXPECT_EQ(readAll(data + "Old_apples_P.db"), before);
  ScriptedDialogs d;
  d.pick(data + "Old_apples.vdl");
  click("ToolButton2");
  EXPECT_TRUE(DatabaseIsOpen);
}

}  // namespace
}  // namespace vdl::test
