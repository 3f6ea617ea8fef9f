// Two copies of the program on one database folder: the commands that
// replace a whole database wait for the other copy to close it, and an open
// waits while the other copy replaces it. The other copy is a real process
// holding the marker as the program does.
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <map>

#include "shell/database_commands.h"
#include "store/backup.h"
#include "tests/shell/shell_fixture.h"

namespace vdl::test {
namespace {

// Another process holding a marker, shared (the database open there) or
// alone (being renamed, destroyed or restored there), until it is killed.
class OtherCopy {
 public:
  OtherCopy(const QString& marker, bool alone) {
    // The shell's descriptor carries the lock into the program it becomes:
    // one process, killed outright, with no child left behind.
    process_.start("/bin/sh",
                   {"-c", QStringLiteral("exec 9<\"$1\" && flock -n %1 9 && echo held && exec sleep 30")
                              .arg(alone ? "-x" : "-s"),
                    "sh", marker});
    held_ = process_.waitForReadyRead(10000) && process_.readAll().startsWith("held");
  }
  ~OtherCopy() { kill(); }
  bool held() const { return held_; }
  // SIGKILL: nothing of the process runs to let the lock go.
  void kill() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished();
  }

 private:
  QProcess process_;
  bool held_ = false;
};

// Whether another process could take the marker now, without waiting.
bool anotherCopyCanTake(const QString& marker, bool alone) {
  return QProcess::execute("flock", {"-n", alone ? "-x" : "-s", marker, "true"}) == 0;
}


class OtherCopies : public ProgramDir {
 protected:
  void SetUp() override {
    ProgramDir::SetUp();
    showInstalledMainWindow();
  }
  void click(const char* tool) {
    QTest::mouseClick(Form1->findChild<QToolButton*>(tool), Qt::LeftButton);
  }
  void open(ScriptedDialogs& d, const QString& name) {
    d.pick(data + name + ".vdl");
    click("ToolButton2");
  }
  static QStringList setOf(const QString& n) {
    QStringList out;
    for (const auto& e : databaseFileSet()) out << n + e.suffix;
    out.sort();
    return out;
  }
  QStringList filesIn() const { return QDir(data).entryList(QDir::Files, QDir::Name); }
};

QString inUseText(char language, const QString& marker) {
  return language == 'E'
             ? "The database :\n" + marker +
                   "\nis open in another copy of the program.\nClose it there, then try again.\n"
                   "Nothing was changed."
             : "La base de données :\n" + marker +
                   "\nest ouverte dans une autre copie du programme.\nFermez-la dans l'autre copie, "
                   "puis recommencez.\nRien n'a été modifié.";
}

TEST_F(OtherCopies, RenameDestroyAndRestoreWaitUntilTheOtherCopyHasClosedTheDatabase) {
  enum Command { Rename, Destroy, Restore };
  struct Case {
    Command command;
    char language;
  };
  const Case cases[] = {{Rename, 'E'},  {Rename, 'F'},  {Destroy, 'E'},
                        {Destroy, 'F'}, {Restore, 'E'}, {Restore, 'F'}};
  int n = 0;
  for (const Case& c : cases) {
    const char* commandNames[] = {"rename", "destroy", "restore"};
    SCOPED_TRACE(testing::Message() << commandNames[c.command] << ", language " << c.language);
    const QString name = QStringLiteral("Orchard%1").arg(++n);
    const QString marker = data + name + ".vdl";
    ASSERT_TRUE(makeDatabase(data, name));
    ASSERT_TRUE(BackupDatabaseFiles(data, name, DM->ZipBuilder1).done());
    Language = c.language;
    // The command as the user gives it; `refusal` answers the message a
    // refusal adds to what the command asks.
    auto run = [&](ScriptedDialogs& d) {
      switch (c.command) {
        case Rename:
          d.pick(marker).answer(mbOK);
          click("ToolButton12");
          Form6->Edit1->setText(name + "_renamed");
          QTest::mouseClick(Form6->BitBtn3, Qt::LeftButton);
          break;
        case Destroy:
          d.pick(marker).answer(mbOK).answer(mbOK);
          click("ToolButton9");
          break;
        case Restore:
          d.pick(data + name + ".zip").answer(mbOK).answer(mbOK);
          click("ToolButton14");
          break;
      }
    };

    OtherCopy other(marker, /*alone=*/false);
    ASSERT_TRUE(other.held());
    const auto before = snapshot(data);
    {
      ScriptedDialogs d;
      run(d);
      ASSERT_FALSE(d.messages().empty());
      EXPECT_EQ(d.lastMessage().kind, MsgKind::Error);
      EXPECT_EQ(d.lastMessage().text, inUseText(c.language, marker));
    }
    EXPECT_TRUE(snapshot(data) == before) << "the folder changed under the other copy";

    // Killed outright, the other copy holds nothing any more.
    other.kill();
    {
      ScriptedDialogs d;
      run(d);
      ASSERT_FALSE(d.messages().empty());
      EXPECT_EQ(d.lastMessage().kind, MsgKind::Information) << d.lastMessage().text.toStdString();
    }
    const QStringList left = filesIn().filter(name);
    switch (c.command) {
      case Rename: {
        QStringList expected = setOf(name + "_renamed") << name + ".zip";
        expected.sort();
        EXPECT_EQ(left, expected);
        break;
      }
      case Destroy: EXPECT_EQ(left, QStringList{name + ".zip"}); break;
      case Restore: {
        QStringList expected = setOf(name) << name + ".zip";
        expected.sort();
        EXPECT_EQ(left, expected);
        break;
      }
    }
  }
}

TEST_F(OtherCopies, OpenWaitsWhileAnotherCopyReplacesTheDatabase) {
  ASSERT_TRUE(makeDatabase(data, "Apples"));
  ASSERT_TRUE(makeDatabase(data, "Pears"));
  const QString pears = data + "Pears.vdl";
  OtherCopy other(pears, /*alone=*/true);
  ASSERT_TRUE(other.held());
  struct Case {
    char language;
    QString text;
  };
  const Case cases[] = {
      {'E', "The database :\n" + pears +
                "\nis being renamed, destroyed or restored by another copy of the program.\n"
                "Wait until it has finished, then open it again."},
      {'F', "La base de données :\n" + pears +
                "\nest en cours de renommage, de destruction ou de restauration dans une autre "
                "copie du programme.\nAttendez la fin de cette opération, puis ouvrez-la de "
                "nouveau."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    Language = c.language;
    ScriptedDialogs d;
    open(d, "Apples");
    ASSERT_TRUE(DatabaseIsOpen);
    d.answer(mbOK);
    open(d, "Pears");
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Error);
    EXPECT_EQ(d.lastMessage().text, c.text);
    // No database, as after a close: the one open before is let go too.
    EXPECT_FALSE(DatabaseIsOpen);
    EXPECT_FALSE(DM->Table1->active());
    EXPECT_FALSE(Form1->PageControl1->isTabVisible(Form1->PageControl1->indexOf(Form1->_persons)));
    EXPECT_TRUE(Form1->ToolButton12->isEnabled());
    EXPECT_EQ(Form1->Label15->text(), "");
    EXPECT_TRUE(anotherCopyCanTake(data + "Apples.vdl", /*alone=*/true));
  }

  other.kill();
  ScriptedDialogs d;
  open(d, "Pears");
  EXPECT_TRUE(DatabaseIsOpen);
  EXPECT_EQ(DatabaseName, "Pears");
  EXPECT_TRUE(d.messages().empty());
}

// This copy holds its open database from the open to whichever close, so
// that another copy cannot replace it meanwhile, and lets it go there.
TEST_F(OtherCopies, TheOpenDatabaseIsHeldUntilItCloses) {
  ASSERT_TRUE(makeDatabase(data, "Apples"));
  ASSERT_TRUE(makeDatabase(data, "Pears"));
  ASSERT_TRUE(makeDatabase(data, "Broken"));
  QFile::remove(data + "Broken_E.db");
  const QString apples = data + "Apples.vdl";
  struct Case {
    const char* way;
    std::function<void(ScriptedDialogs&)> close;
    bool pearsOpen;  // the database open afterwards
  };
  const Case cases[] = {
      {"Close", [&](ScriptedDialogs&) { click("ToolButton20"); }, false},
      {"opening another database", [&](ScriptedDialogs& d) { open(d, "Pears"); }, true},
      {"an open that fails",
       [&](ScriptedDialogs& d) {
         d.answer(mbOK);
         open(d, "Broken");
         ASSERT_EQ(d.lastMessage().kind, MsgKind::Error);
       },
       false},
      {"quitting", [&](ScriptedDialogs&) { Form1->close(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    // Another copy with the database open does not keep this one out.
    OtherCopy reader(apples, /*alone=*/false);
    ASSERT_TRUE(reader.held());
    ScriptedDialogs d;
    open(d, "Apples");
    ASSERT_TRUE(DatabaseIsOpen);
    reader.kill();
    EXPECT_FALSE(anotherCopyCanTake(apples, /*alone=*/true));
    EXPECT_TRUE(anotherCopyCanTake(apples, /*alone=*/false));
    c.close(d);
    EXPECT_EQ(DatabaseIsOpen, c.pearsOpen);
    EXPECT_TRUE(anotherCopyCanTake(apples, /*alone=*/true));
    EXPECT_TRUE(anotherCopyCanTake(data + "Broken.vdl", /*alone=*/true));
    EXPECT_EQ(anotherCopyCanTake(data + "Pears.vdl", /*alone=*/true), !c.pearsOpen);
    if (c.pearsOpen) click("ToolButton20");
  }
}

TEST_F(OtherCopies, TheOpenDatabaseDoesNotKeepItsOwnDestroyOut) {
  ASSERT_TRUE(makeDatabase(data, "Apples"));
  ScriptedDialogs d;
  open(d, "Apples");
  ASSERT_TRUE(DatabaseIsOpen);
  d.pick(data + "Apples.vdl").answer(mbOK).answer(mbOK);
  click("ToolButton9");
  ASSERT_EQ(d.messages().size(), 2u);
  EXPECT_EQ(d.lastMessage().text, "The database :\n" + data + "Apples.vdl\nhas been destroyed");
  EXPECT_TRUE(filesIn().isEmpty());
}

}  // namespace
}  // namespace vdl::test
