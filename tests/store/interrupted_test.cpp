// Commands that move, remove or replace a database's files, killed before
// each change they make to the folder (see killshim.cpp), then the next
// start: the database is whole under exactly one name, and what a kill
// left beside it goes.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "store/backup.h"
#include "store/dm.h"
#include "store/filesets.h"
#include "tests/support/fixtures.h"

namespace vdl::test {
namespace {


class Interrupted : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid() && scratch.isValid());
    dir = withSeparator(root.path());
  }

  // A database of `breeds` breeds, alone in the folder.
  void fresh(const QString& name, int breeds) {
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    ASSERT_TRUE(makeDatabase(dir, name));
    for (int i = 1; i <= breeds; ++i)
      sqlOn(dir + name + "_P.db",
               QStringLiteral("insert into PERSONS (Person_id, Given) values (%1, 'Seedling %1')")
                   .arg(i)
                   .toUtf8()
                   .constData());
  }

  // Runs the command in a child, killed before its Nth change to a folder
  // (never with 0). Returns how many changes it made.
  int run(const QStringList& args, int killAt) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", VDL_KILL_SHIM);
    env.insert("VDL_KILL_AT", QString::number(killAt));
    env.insert("VDL_KILL_COUNT", scratch.filePath("count"));
    p.setProcessEnvironment(env);
    QFile::remove(scratch.filePath("count"));
    p.start(VDL_FILESET_TOOL, args);
    EXPECT_TRUE(p.waitForFinished(30000));
    if (killAt > 0) {
      EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << "not killed at " << killAt;
      return killAt;
    }
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    return readAll(scratch.filePath("count")).trimmed().toInt();
  }

  QStringList entries() const {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                   QDir::NoDotAndDotDot,
                               QDir::Name);
  }
  static QStringList setOf(const QString& name) {
    QStringList out;
    for (const auto& e : databaseFileSet()) out << name + e.suffix;
    out.sort();
    return out;
  }
  // "whole <name> <breeds>", "nothing", or the folder's entries.
  QString state() const {
    const QStringList now = entries();
    if (now.isEmpty()) return "nothing";
    for (const QString& name : {QStringLiteral("Old"), QStringLiteral("New")})
      if (now == setOf(name))
        return "whole " + name + " " + sqlOn(dir + name + "_P.db", "select count(*) from PERSONS") +
               " " + sqlOn(dir + name + "_P.db", "pragma integrity_check");
    return now.join(' ');
  }

  QTemporaryDir root, scratch;
  QString dir;
};

// Each kill point gives one of two states, the first up to some point and
// the second after it, never a mix. (A command whose plan is on disk before
// its first change is finished from its first kill on.)
void expectTwoStatesInOrder(const std::vector<QString>& states, const QString& before,
                            const QString& after) {
  bool passed = false;
  for (size_t n = 0; n < states.size(); ++n) {
    SCOPED_TRACE("killed before change " + std::to_string(n + 1));
    if (states[n] == after) passed = true;
    EXPECT_EQ(states[n], passed ? after : before);
  }
  EXPECT_EQ(states.back(), after);
}

TEST_F(Interrupted, RenameDestroyAndRestoreKilledAtAnyStepLeaveOneWholeDatabase) {
  struct Case {
    const char* what;
    QStringList args;
    QString before, after;
    bool archive;  // restores a backup of "New" holding 5 breeds over 30
  };
  const Case cases[] = {
      {"rename", {"rename", dir + "Old.vdl", "New", dir}, "whole Old 30 ok", "whole New 30 ok", false},
      {"destroy", {"destroy", dir + "Old.vdl"}, "whole Old 30 ok", "nothing", false},
      {"restore", {"restore", scratch.filePath("New.zip"), dir}, "whole New 30 ok", "whole New 5 ok",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto prepare = [&] {
      if (!c.archive) return fresh("Old", 30);
      fresh("New", 5);
      ASSERT_TRUE(BackupDatabaseFiles(dir, "New", ZipSettings{}).done());
      QFile::rename(dir + "New.zip", scratch.filePath("New.zip"));
      fresh("New", 30);
    };
    prepare();
    const int steps = run(c.args, 0);
    EXPECT_EQ(state(), c.after);
    ASSERT_GT(steps, 0);
    std::vector<QString> states;
    for (int n = 1; n <= steps; ++n) {
      prepare();
      run(c.args, n);
      RecoverInterruptedWork(dir);
      states.push_back(state());
    }
    expectTwoStatesInOrder(states, c.before, c.after);
  }
}

// A plan cut short by a kill was written before anything moved: the
// rename is undone, whatever it names.
TEST_F(Interrupted, RenamePlanCutShortChangesNothing) {
  fresh("Old", 3);
  QDir().mkpath(dir + ".rename-abc123");
  writeAll(dir + ".rename-abc123/plan", (dir + "Old.vdl\n" + dir + "New.vdl\nen").toUtf8());
  RecoverInterruptedWork(dir);
  EXPECT_EQ(state(), "whole Old 3 ok");
}

// What a backup or a site run leaves when it is killed: the database and
// the site stay as the last finished command left them.
TEST_F(Interrupted, LeftoversOfBackupAndSiteGoAtTheNextStart) {
  struct Case {
    const char* what;
    QStringList made;  // folders end with '/'
    QString site;      // what html/index.htm holds after the start
  };
  const Case cases[] = {
      {"a backup's archive being written", {"Old.zip.part", "Old.zip.part.Xy12Zq"}, "old site"},
      {"a new site being written", {".html-Ab12Cd/", ".html-Ab12Cd/index.htm"}, "old site"},
      {"an old site stepped aside, its successor not yet in",
       {".html-Ab12Cd-old/", ".html-Ab12Cd-old/index.htm"}, "stepped aside"},
      {"pages of an earlier version", {"html/.pages-in-progress/", "html/.pages-in-progress/A.htm"},
       "old site"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh("Old", 3);
    QDir().mkpath(dir + "html");
    const bool aside = c.site == "stepped aside";
    if (!aside) writeAll(dir + "html/index.htm", "old site");
    else QDir(dir + "html").removeRecursively();
    for (const QString& m : c.made) {
      if (m.endsWith('/')) QDir().mkpath(dir + m);
      else writeAll(dir + m, aside ? "stepped aside" : "partial");
    }
    RecoverInterruptedWork(dir);
    QStringList expected = setOf("Old") << "html";
    expected.sort();
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(readAll(dir + "html/index.htm"), c.site.toUtf8());
    EXPECT_EQ(QDir(dir + "html").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"index.htm"});
  }
}

// While another copy of the program works in the folder, a start there
// takes nothing of its work for the leftovers of a kill.
TEST_F(Interrupted, WorkOfAnotherCopyInProgressIsLeftAlone) {
  fresh("Old", 3);
  QDir().mkpath(dir + ".restore-Ab12Cd/new");
  writeAll(dir + "Old.zip.part.Xy12Zq", "being written");
  const QStringList before = entries();
  {
    QProcess other;
    other.start("flock", {"--shared", "--close", dir, "-c", "echo held; sleep 30"});
    ASSERT_TRUE(other.waitForReadyRead(10000));
    RecoverInterruptedWork(dir);
    EXPECT_EQ(entries(), before);
    other.kill();
    other.waitForFinished();
  }
  RecoverInterruptedWork(dir);
  EXPECT_EQ(entries(), setOf("Old"));
}

}  // namespace
}  // namespace vdl::test
