// Backup and restore of team databases, and the history in the breed
// details window, against the test cluster: archives are read back by
// unzip and Python's zipfile, rows are compared with the server's own.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QLabel>
#include <functional>
#include <QProcess>
#include <QTableWidget>

#include "shell/database_commands.h"
#include "store/backup.h"
#include "store/dm.h"
#include "store/server_schema.h"
#include "tests/exchange/qstring_print.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/recording_work.h"
#include "tests/support/server_fixture.h"

namespace vdl::test {
namespace {

using Rows = std::vector<QStringList>;

// One way to write a value of either side, so that rows compare as text.
QString cellText(bool null, FieldType type, const QString& text) {
  if (null) return QStringLiteral("<null>");
  return type == FieldType::Number ? QString::number(text.toDouble(), 'g', 17) : text;
}

Rows fileRows(const QString& file, const TableLayout& lay) {
  Rows out;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK)
      << file.toStdString();
  sqlite3_stmt* st = nullptr;
  const QString sql = QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(lay.name);
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK)
      << file.toStdString();
  while (st && sqlite3_step(st) == SQLITE_ROW) {
    QStringList row;
    for (int i = 0; i < int(lay.fields.size()); ++i)
      row << cellText(sqlite3_column_type(st, i) == SQLITE_NULL, lay.fields[size_t(i)].type,
                      QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
    out.push_back(row);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

Rows serverRows(ServerConnection& conn, const QString& schema, const TableLayout& lay) {
  QStringList cols;
  for (const FieldDef& f : lay.fields) cols << serverName(QLatin1String(f.name));
  const ServerResult r = conn.exec(QStringLiteral("SELECT %1 FROM %2.%3 ORDER BY row_key")
                                       .arg(cols.join(", "), serverName(schema),
                                            serverName(QLatin1String(lay.name))));
  Rows out;
  for (int i = 0; i < r.rows(); ++i) {
    QStringList row;
    for (int c = 0; c < r.columns(); ++c)
      row << cellText(r.isNull(i, c), lay.fields[size_t(c)].type, r.text(i, c));
    out.push_back(row);
  }
  return out;
}

QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  const bool done = p.waitForFinished(60000);
  EXPECT_TRUE(done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
      << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

class TeamBackup : public ProgramDir {
 protected:
  void SetUp() override {
    ProgramDir::SetUp();
    showInstalledMainWindow();
    admin = std::make_unique<ServerConnection>(TestClusterPlace());
    apples = makeTeamDatabase(data, "Apples");
    fill(apples);
    DatabaseDirectory = data;
    SetDatabaseNames("Apples");
    DatabaseTitle = "Apples";
    Language = 'E';
  }
  void TearDown() override {
    if (DatabaseIsOpen) CloseDatabase();
    for (const QString& s : schemas)
      admin->exec("DROP SCHEMA IF EXISTS " + serverName(s) + " CASCADE");
    // A restore leaves no schema of its own behind, whatever happened.
    const ServerResult left = admin->exec(
        "SELECT count(*) FROM pg_namespace WHERE nspname LIKE 'vdl\\_restore\\_%'");
    EXPECT_EQ(left.int64(0, 0), 0);
    admin.reset();
    ProgramDir::TearDown();
  }

  // A schema of its own on the test cluster and the marker naming it.
  QString makeTeamDatabase(const QString& dir, const QString& name) {
    ServerPlace place = TestClusterPlace();
    place.schema = UniqueSchemaName(name.toLower());
    CreateServerSchema(*admin, place.schema);
    schemas << place.schema;
    writeAll(dir + name + ".vdl", ServerMarkerText(place));
    return place.schema;
  }
  // Rows as other users wrote them: breeds in an order their numbers do
  // not follow, more than one statement's worth, texts the file format
  // and the protocol could mangle, empty values.
  void fill(const QString& schema) {
    const QString s = serverName(schema);
    admin->exec("INSERT INTO " + s + ".\"PERSONS\" (\"Person_id\", \"Surname\", \"Given\", \"Sex\", "
                "\"Birth_date\", \"Famc\", \"Note\", \"Father_id\") "
                "SELECT 2601 - g, 'VDL-' || g, 'Seedling ' || g, CASE WHEN g % 3 = 0 THEN 'S' END, "
                "(1900 + g % 120)::text, g % 40, CASE WHEN g % 7 <> 0 THEN 'note ' || g || E'\\nline two' END, "
                "g / 2 FROM generate_series(1, 2500) g");
    admin->exec("INSERT INTO " + s + ".\"PERSONS\" (\"Person_id\", \"Surname\", \"Given\", \"Note\", "
                "\"Famc\") VALUES (3000, $1, $2, $3, 0.5)",
                {QStringLiteral("Reine d'Été \"Ø\" 日本"), QStringLiteral("  spaced  "),
                 QString(4000, QChar(u'é'))});
    admin->exec("INSERT INTO " + s + ".\"FAMILIES\" (\"Family_id\", \"Husband_id\", \"Wife_id\") "
                "SELECT g, g * 2, g * 2 + 1 FROM generate_series(1, 40) g");
    admin->exec("INSERT INTO " + s + ".\"MULTIMED\" (\"Person_id\", \"Form\", \"File_name\") "
                "VALUES (3000, 'jpg', 'C:\\pictures\\reine.jpg')");
    admin->exec("INSERT INTO " + s + ".\"SOURCE\" (\"Source_id\", \"Author\", \"Note\") "
                "VALUES (1, 'Leroy', 'Dictionnaire de pomologie')");
    admin->exec("INSERT INTO " + s + ".\"REPOSIT\" (\"Repository_id\", \"Name\") VALUES (1, 'Angers')");
    admin->exec("INSERT INTO " + s + ".\"EVENTS\" (\"Person_id\", \"Event\", \"Spouse\") "
                "VALUES (7, 'Sown', NULL)");
  }
  // Every table of `schema` equals that of the table files `base`* (or of
  // another schema).
  void expectSameRows(const QString& schema, const QString& base) {
    for (const auto& e : databaseFileSet()) {
      if (e.table < 0) continue;
      const TableLayout& lay = layout(TableId(e.table));
      const Rows want = serverRows(*admin, schema, lay);
      EXPECT_FALSE(want.empty()) << lay.name;
      EXPECT_EQ(fileRows(base + e.suffix, lay), want) << lay.name;
    }
  }
  void expectSameServerRows(const QString& schema, const QString& other) {
    for (int t = 0; t < TableCount; ++t)
      EXPECT_EQ(serverRows(*admin, schema, layout(TableId(t))),
                serverRows(*admin, other, layout(TableId(t))))
          << layout(TableId(t)).name;
  }
  void backup() {
    ScriptedDialogs d;
    d.answer(mbOK);
    BackupDatabaseCommand();
    ASSERT_EQ(d.lastMessage().kind, MsgKind::Information) << d.lastMessage().text.toStdString();
  }
  QString archive() const { return data + "Apples.zip"; }
  // A folder under the test's own.
  QString folder(const QString& name) {
    const QString f = withSeparator(tmp.path() + "/" + name);
    QDir().mkpath(f);
    return f;
  }

  std::unique_ptr<ServerConnection> admin;
  QStringList schemas;
  QString apples;
};

TEST_F(TeamBackup, BackupHoldsTheFifteenFilesWithTheServersRows) {
  RecordingWork work;
  const BackupOutcome outcome = BackupDatabaseFiles(data, "Apples", DM->ZipBuilder1, work);
  ASSERT_TRUE(outcome.done()) << outcome.reason.toStdString();
  EXPECT_EQ(outcome.processed, kDatabaseFileCount);

  // Peers read the archive: the fifteen bare names, in the archive's order.
  QStringList want;
  for (const QString& s : archiveSuffixes()) want << "Apples" + s;
  const QString zipfile = run("/usr/bin/python3",
                              {"-c",
                               "import sys, zipfile\n"
                               "z = zipfile.ZipFile(sys.argv[1])\n"
                               "assert z.testzip() is None\n"
                               "print('\\n'.join(z.namelist()))\n"
                               "z.extractall(sys.argv[2])",
                               archive(), folder("unzipped")});
  EXPECT_EQ(zipfile.trimmed().split('\n'), want);
  QStringList listed;
  for (const QString& line : run("unzip", {"-l", archive()}).split('\n'))
    if (line.trimmed().endsWith(".db") || line.trimmed().contains(QRegularExpression("\\.(vdl|px|mb)$")))
      listed << line.section(' ', -1);
  EXPECT_EQ(listed, want);

  // Each table as the server holds it, in its order; the other files are
  // a file database's, marker included, so that it restores anywhere.
  const QString out = folder("unzipped");
  expectSameRows(apples, out + "Apples");
  for (const auto& e : databaseFileSet()) {
    if (e.table < 0) {
      EXPECT_EQ(readAll(out + "Apples" + e.suffix), readAll(prog + e.templ)) << e.suffix;
    }
  }
  EXPECT_FALSE(ReadServerMarker(out + "Apples.vdl"));

  // Each table was a step of its own, named by its file, before the
  // fifteen files went into the archive.
  QStringList tables;
  for (const auto& e : databaseFileSet())
    if (e.table >= 0) tables << QStringLiteral("Apples") + e.suffix;
  EXPECT_EQ(work.phases(), tables + want);

  // Nothing left beside the marker but the archive.
  EXPECT_EQ(QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"Apples.vdl", "Apples.zip"}));
}

TEST_F(TeamBackup, TheCommandBacksUpAndAStopLeavesThePreviousArchive) {
  backup();
  const QByteArray first = readAll(archive());
  admin->exec("UPDATE " + serverName(apples) + ".\"PERSONS\" SET \"Given\" = 'changed'");
  // Stopped while the third table is read: the archive stays as it was.
  RecordingWork work(true);
  work.cancelAt(0, "Apples_E.db");
  EXPECT_EQ(BackupDatabaseFiles(data, "Apples", DM->ZipBuilder1, work).result,
            BackupOutcome::Cancelled);
  EXPECT_EQ(readAll(archive()), first);
  EXPECT_EQ(QDir(data).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"Apples.vdl", "Apples.zip"}));
}

TEST_F(TeamBackup, ABackupOfEitherKindRestoresIntoEitherKind) {
  backup();
  // Into a file database: the fifteen files, the server's rows.
  const QString files = folder("files");
  ASSERT_TRUE(RestoreArchive(archive(), files).done());
  expectSameRows(apples, files + "Apples");
  EXPECT_FALSE(ReadServerMarker(files + "Apples.vdl"));

  // Into another team database of that name, which a reader may read:
  // its marker stays, its schema holds the rows, the reader still reads.
  const QString team = folder("team");
  const QString other = makeTeamDatabase(team, "Apples");
  admin->exec("INSERT INTO " + serverName(other) + ".\"PERSONS\" (\"Person_id\") VALUES (99999)");
  admin->exec("GRANT USAGE ON SCHEMA " + serverName(other) + " TO " + kClusterReader);
  admin->exec("GRANT SELECT ON ALL TABLES IN SCHEMA " + serverName(other) + " TO " + kClusterReader);
  const QByteArray marker = readAll(team + "Apples.vdl");
  RecordingWork work;
  const RestoreOutcome outcome = RestoreArchive(archive(), team, work);
  ASSERT_TRUE(outcome.done()) << outcome.serverMessage.toStdString();
  EXPECT_EQ(readAll(team + "Apples.vdl"), marker);
  EXPECT_EQ(QDir(team).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"Apples.vdl"});
  expectSameServerRows(other, apples);
  ServerPlace asReader = TestClusterPlace(kClusterReader);
  ServerConnection reader(asReader);
  const ServerRights rights = QueryServerRights(reader, other);
  EXPECT_TRUE(rights.read);
  EXPECT_FALSE(rights.write);
  // The tables went to the server one by one, their rows counted.
  EXPECT_TRUE(work.phases().contains("Apples_P.db"));
  EXPECT_EQ(work.values(archive_counter::rows).back(), -1);

  // A file database's archive into the team database: the same rows again.
  admin->exec("DELETE FROM " + serverName(other) + ".\"PERSONS\"");
  ASSERT_TRUE(BackupDatabaseFiles(files, "Apples", DM->ZipBuilder1).done());
  ASSERT_TRUE(RestoreArchive(files + "Apples.zip", team).done());
  expectSameServerRows(other, apples);
}

// A restore into a team database that fails or stops anywhere changes
// nothing on the server: the archive's faults found before, the server's
// refusal halfway through its tables, a stop between its statements.
TEST_F(TeamBackup, ARestoreThatFailsLeavesTheTeamDatabaseAsItWas) {
  backup();
  const QString unpacked = folder("unpacked");
  run("/usr/bin/python3", {"-c", "import sys, zipfile\nzipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])",
                           archive(), unpacked});
  // The fifteen files packed again, alone in a folder, after `change`
  // spoilt one of them.
  int packed = 0;
  auto repack = [&](const std::function<void(const QString& dir)>& change) {
    const QString dir = folder(QStringLiteral("spoilt%1").arg(++packed));
    for (const auto& e : databaseFileSet())
      QFile::copy(unpacked + "Apples" + e.suffix, dir + "Apples" + e.suffix);
    change(dir);
    QStringList files;
    for (const QString& s : archiveSuffixes()) files << dir + "Apples" + s;
    const QString zip = folder(QStringLiteral("archive%1").arg(packed)) + "Apples.zip";
    EXPECT_EQ(addToArchive(zip, files, DM->ZipBuilder1), kDatabaseFileCount);
    return zip;
  };
  auto onBreeds = [](const char* sql) {
    return [sql](const QString& dir) {
      sqlite3* db = nullptr;
      sqlite3_open(QFile::encodeName(dir + "Apples_P.db").constData(), &db);
      EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
      sqlite3_close(db);
    };
  };

  const QString team = folder("team");
  const QString target = makeTeamDatabase(team, "Apples");
  admin->exec("INSERT INTO " + serverName(target) + ".\"PERSONS\" (\"Person_id\", \"Given\") "
              "VALUES (1, 'kept')");
  admin->exec("INSERT INTO " + serverName(target) + ".\"FAMILIES\" (\"Family_id\") VALUES (5)");
  auto snapshot = [&] {
    std::vector<Rows> all;
    for (int t = 0; t < TableCount; ++t) all.push_back(serverRows(*admin, target, layout(TableId(t))));
    return all;
  };
  const std::vector<Rows> before = snapshot();

  const struct {
    const char* what;
    QString archive;
    qint64 stopAt;  // rows of the breeds' table, -1 for no stop
    ArchiveProblem problem;
    bool refused;
  } cases[] = {
      {"a table that is no table",
       repack([](const QString& dir) { writeAll(dir + "Apples_F.db", "not a table"); }), -1,
       ArchiveProblem::NotATable, false},
      // Families go first: the breeds fail after them.
      {"a breed number the server cannot take",
       repack(onBreeds("UPDATE PERSONS SET Person_id = 'twelve' WHERE rowid = 2400")), -1,
       ArchiveProblem::WriteFailed, true},
      {"a stop amid the breeds", archive(), 1000, ArchiveProblem::WriteFailed, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingWork work(true);
    // Counted rows: the breeds on their way to the server, not unpacked.
    if (c.stopAt >= 0)
      work.onShow = [&](RecordingWork& w) {
        if (w.phaseText() == "Apples_P.db" && w.counter(archive_counter::rows) >= c.stopAt)
          w.requestCancel();
      };
    const RestoreOutcome outcome = RestoreArchive(c.archive, team, work);
    EXPECT_FALSE(outcome.done());
    EXPECT_EQ(outcome.problem, c.problem);
    EXPECT_EQ(!outcome.serverMessage.isEmpty(), c.refused) << outcome.serverMessage.toStdString();
    EXPECT_EQ(outcome.cancelled, c.stopAt >= 0);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(QDir(team).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"Apples.vdl"});
  }

  // Another user reading the database in a transaction of theirs: the
  // restore does not wait for them without end, and changes nothing.
  {
    ServerConnection colleague(TestClusterPlace(kClusterAdmin));
    colleague.begin();
    colleague.exec("SELECT count(*) FROM " + serverName(target) + ".\"PERSONS\"");
    const RestoreOutcome outcome = RestoreArchive(archive(), team);
    EXPECT_FALSE(outcome.done());
    EXPECT_EQ(outcome.serverState, "55P03");
    EXPECT_TRUE(outcome.serverMessage.startsWith("Another user of the server"))
        << outcome.serverMessage.toStdString();
    colleague.rollback();
    EXPECT_EQ(snapshot(), before);
  }

  // The command says the server refused, and that nothing changed.
  for (const char language : {'E', 'F'}) {
    Language = language;
    DatabaseDirectory = withSeparator(QFileInfo(cases[1].archive).absolutePath());
    ASSERT_TRUE(QFile::copy(team + "Apples.vdl", DatabaseDirectory + "Apples.vdl"));
    ScriptedDialogs d;
    d.pick(cases[1].archive).answer(mbOK).answer(mbOK);
    RestoreDatabaseCommand();
    ASSERT_EQ(d.messages().size(), 2u);
    EXPECT_EQ(d.lastMessage().kind, MsgKind::Error);
    EXPECT_TRUE(d.lastMessage().text.contains(language == 'E' ? "Nothing was changed."
                                                              : "Rien n'a été modifié."))
        << d.lastMessage().text.toStdString();
    EXPECT_TRUE(d.lastMessage().text.contains("twelve")) << d.lastMessage().text.toStdString();
    QFile::remove(DatabaseDirectory + "Apples.vdl");
  }
  EXPECT_EQ(snapshot(), before);
}

// ------------------------------------------------------------ history

class BreedHistory : public TeamBackup {
 protected:
  void open(const QString& marker) {
    ScriptedDialogs d;
    d.pick(marker);
    OpenDatabase();
    ASSERT_TRUE(DatabaseIsOpen);
  }
  // The lines the details window shows for breed `id`.
  Rows shownFor(int id) {
    EXPECT_TRUE(DM->Query4->locate("Person_id", id, true));
    Form4->show();
    Rows out;
    for (int r = 0; r < Form4->ListView1->rowCount(); ++r) {
      QStringList line;
      for (int c = 0; c < Form4->ListView1->columnCount(); ++c)
        line << (Form4->ListView1->item(r, c) ? Form4->ListView1->item(r, c)->text() : QString());
      out.push_back(line.mid(1));  // the time aside
    }
    return out;
  }
};

TEST_F(BreedHistory, TheDetailsWindowShowsWhoChangedWhatOnTheServer) {
  const QString s = serverName(apples);
  admin->exec("GRANT USAGE ON SCHEMA " + s + " TO " + kClusterEditor);
  admin->exec("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA " + s + " TO " +
              kClusterEditor);
  ServerConnection editor(TestClusterPlace(kClusterEditor));
  editor.exec("UPDATE " + s + ".\"PERSONS\" SET \"Given\" = 'Reine', \"Birth_date\" = NULL "
              "WHERE \"Person_id\" = 3000");
  editor.exec("UPDATE " + s + ".\"PERSONS\" SET \"Famc\" = 12 WHERE \"Person_id\" = 3000");
  open(data + "Apples.vdl");

  const QString admin = kClusterAdmin, ed = kClusterEditor;
  const struct {
    char language;
    Rows lines;
  } cases[] = {
      {'E',
       {{ed, "Changed", "Family", "0.5", "12"},
        {ed, "Changed", "Variety", "  spaced  ", "Reine"},
        {admin, "Created", "", "", ""}}},
      {'F',
       {{ed, "Modification", "Famille", "0.5", "12"},
        {ed, "Modification", "Prénom", "  spaced  ", "Reine"},
        {admin, "Création", "", "", ""}}},
  };
  for (const auto& c : cases) {
    Language = c.language;
    Form4->applyLanguage();
    EXPECT_EQ(shownFor(3000), c.lines);
    EXPECT_TRUE(Form4->ListView1->isVisible());
    EXPECT_TRUE(Form4->findChild<QLabel*>("Label34")->isVisible());
    EXPECT_EQ(Form4->findChild<QLabel*>("Label34")->text(), c.language == 'E' ? "History" : "Historique");
    Form4->hide();
  }
  // A breed nobody changed since it was written.
  Language = 'E';
  EXPECT_EQ(shownFor(2600), (Rows{{admin, "Created", "", "", ""}}));
  Form4->hide();
}

TEST_F(BreedHistory, AFileDatabaseShowsNoHistory) {
  // The team database's archive restored as a file database, opened.
  backup();
  const QString files = folder("files");
  ASSERT_TRUE(RestoreArchive(archive(), files).done());
  DatabaseDirectory = files;
  open(files + "Apples.vdl");
  EXPECT_TRUE(shownFor(3000).empty());
  EXPECT_FALSE(Form4->ListView1->isVisible());
  EXPECT_FALSE(Form4->findChild<QLabel*>("Label34")->isVisible());
  EXPECT_EQ(Form4->height(), 580);
  Form4->hide();
}

}  // namespace
}  // namespace vdl::test
