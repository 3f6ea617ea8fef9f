// Two copies of the program, each a process of its own, adding breeds with
// new families to one database at the same time, as their breed windows do;
// then one of them killed part way. What they stored is read back with
// SQLite itself.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "store/dataset.h"
#include "store/server_schema.h"
#include "tests/support/fixtures.h"
#include "tests/support/server_fixture.h"

namespace vdl::test {
namespace {

// A breed a copy said it stored.
struct Reported {
  int id, family, pollen, seed;
  QString variety;
};

class TwoCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    folder = withSeparator(dir.path());
    ASSERT_TRUE(makeDatabase(folder, "Orchard"));
    // The parents both copies start from.
    for (int id = 1; id <= 4; ++id)
      sqlOn(folder + "Orchard_P.db",
            QStringLiteral("insert into PERSONS (Person_id, Given, Surname, Sex, Famc, Father_id, "
                           "Mother_id) values (%1, 'Parent %1', 'P', 'S', 0, 0, 0)")
                .arg(id)
                .toUtf8()
                .constData());
  }

  // Starts a copy adding `breeds` breeds, tagged `tag`; it waits for go().
  std::unique_ptr<QProcess> start(const QString& tag, int breeds) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p->setProcessEnvironment(env);
    p->start(QStringLiteral(VDL_BREED_WRITER), {folder, name, tag, QString::number(breeds)});
    EXPECT_TRUE(p->waitForStarted(10000));
    return p;
  }

  // Lets the copies begin together, once each has the database open.
  static void go(std::initializer_list<QProcess*> copies) {
    for (QProcess* p : copies) {
      while (!p->canReadLine() && p->waitForReadyRead(30000)) {
      }
      ASSERT_EQ(p->readLine(), "ready\n");
    }
    for (QProcess* p : copies) p->write("go\n");
    for (QProcess* p : copies) p->waitForBytesWritten(10000);
  }

  // The breeds a copy reported before it ended; a line cut by a kill is
  // not a report. A failure it told fails the test.
  static std::vector<Reported> reported(const QByteArray& out) {
    std::vector<Reported> breeds;
    const QList<QByteArray> lines = out.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
      const QString line = QString::fromUtf8(lines[i]);
      EXPECT_FALSE(line.startsWith('!')) << line.toStdString();
      const QStringList f = line.split(' ');
      if (f.size() != 5) continue;
      breeds.push_back({f[0].toInt(), f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4]});
    }
    return breeds;
  }

  // Rows of a statement over the breeds table with the families table
  // attached as "fam", each as its cells joined by "|".
  QStringList rows(const char* sql) {
    sqlite3* db = nullptr;
    QStringList out;
    EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(folder + "Orchard_P.db").constData(), &db,
                              SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    const QByteArray families = QFile::encodeName(folder + "Orchard_F.db");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "attach ?1 as fam", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, families.constData(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(st);
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (sqlite3_step(st) == SQLITE_ROW) {
      QStringList cells;
      for (int i = 0; i < sqlite3_column_count(st); ++i)
        cells << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
      out << cells.join('|');
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
  }

  // Numbers unique, every breed's family there, each reported breed stored
  // with the parents its copy chose and a family of exactly those parents,
  // both files sound.
  void expectSound(const std::vector<Reported>& breeds) {
    EXPECT_EQ(rows("pragma main.integrity_check"), QStringList{"ok"});
    EXPECT_EQ(rows("pragma fam.integrity_check"), QStringList{"ok"});
    EXPECT_EQ(rows("select Person_id from PERSONS group by Person_id having count(*) > 1"),
              QStringList());
    EXPECT_EQ(rows("select Family_id from fam.FAMILIES group by Family_id having count(*) > 1"),
              QStringList());
    EXPECT_EQ(rows("select Person_id from PERSONS p where coalesce(Famc, 0) <> 0 and not exists "
                   "(select 1 from fam.FAMILIES f where f.Family_id = p.Famc)"),
              QStringList());
    expectStoredAsReported(
        rows("select cast(p.Person_id as integer), p.Given, cast(p.Famc as integer), "
             "cast(p.Father_id as integer), cast(p.Mother_id as integer), "
             "group_concat(cast(f.Husband_id as integer) || '/' || cast(f.Wife_id as integer)) "
             "from PERSONS p left join fam.FAMILIES f on f.Family_id = p.Famc group by p.rowid"),
        breeds);
  }

  // Each reported breed stored with its variety, its family and the parents
  // its copy chose, the family being of exactly those parents; `stored`
  // holds id|variety|family|pollen|seed|husband/wife a breed.
  static void expectStoredAsReported(const QStringList& stored, const std::vector<Reported>& breeds) {
    QMap<int, QString> byId;
    for (const QString& r : stored) byId.insert(r.section('|', 0, 0).toInt(), r.section('|', 1));
    for (const Reported& b : breeds)
      EXPECT_EQ(byId.value(b.id), QStringLiteral("%1|%2|%3|%4|%3/%4")
                                      .arg(b.variety)
                                      .arg(b.family)
                                      .arg(b.pollen)
                                      .arg(b.seed))
          << b.id;
  }

  QTemporaryDir dir;
  QString folder;
  QString name = QStringLiteral("Orchard");  // the database the copies open

  // What the copies stored, checked where they stored it.
  virtual void expectWhole(const std::vector<Reported>& breeds) { expectSound(breeds); }
  virtual QString breedCount() { return rows("select count(*) from PERSONS").value(0); }

  void addedAtOnce();
  void killedPartWay();
};

constexpr int kBreeds = 60;

// The breeds of one copy that got their numbers between those of the other:
// the copies did write at the same time.
int interleaved(const std::vector<Reported>& a, const std::vector<Reported>& b) {
  int n = 0;
  for (const Reported& r : b)
    n += r.id > a.front().id && r.id < a.back().id;
  return n;
}

void TwoCopies::addedAtOnce() {
  auto a = start("A", kBreeds), b = start("B", kBreeds);
  go({a.get(), b.get()});
  ASSERT_TRUE(a->waitForFinished(120000));
  ASSERT_TRUE(b->waitForFinished(120000));
  EXPECT_EQ(a->exitCode(), 0) << a->readAllStandardError().toStdString();
  EXPECT_EQ(b->exitCode(), 0) << b->readAllStandardError().toStdString();
  std::vector<Reported> breeds = reported(a->readAllStandardOutput());
  const std::vector<Reported> fromB = reported(b->readAllStandardOutput());
  EXPECT_EQ(breeds.size(), size_t(kBreeds));
  EXPECT_EQ(fromB.size(), size_t(kBreeds));
  ASSERT_FALSE(breeds.empty());
  EXPECT_GT(interleaved(breeds, fromB), 0);
  breeds.insert(breeds.end(), fromB.begin(), fromB.end());
  expectWhole(breeds);
  EXPECT_EQ(breedCount(), QString::number(4 + 2 * kBreeds));
}

// Killed in the middle of its breeds: what it had stored is there and
// whole, the other copy finishes, and the database opens and takes breeds
// again.
void TwoCopies::killedPartWay() {
  auto survivor = start("A", kBreeds), victim = start("B", kBreeds);
  go({survivor.get(), victim.get()});
  QByteArray victimOut;
  while (victimOut.count('\n') < kBreeds / 4 && victim->waitForReadyRead(30000))
    victimOut += victim->readAllStandardOutput();
  ASSERT_GE(victimOut.count('\n'), kBreeds / 4);
  // Somewhere in a breed: its creation, its family or its Validation.
  QThread::usleep(QRandomGenerator::global()->bounded(20000));
  victim->kill();
  ASSERT_TRUE(victim->waitForFinished(10000));
  victimOut += victim->readAllStandardOutput();
  ASSERT_TRUE(survivor->waitForFinished(120000));
  EXPECT_EQ(survivor->exitCode(), 0) << survivor->readAllStandardError().toStdString();

  std::vector<Reported> breeds = reported(survivor->readAllStandardOutput());
  EXPECT_EQ(breeds.size(), size_t(kBreeds));
  const std::vector<Reported> fromVictim = reported(victimOut);
  EXPECT_LT(fromVictim.size(), size_t(kBreeds));
  breeds.insert(breeds.end(), fromVictim.begin(), fromVictim.end());

  // Opened again by the program, which settles what the kill left.
  {
    Table persons("P"), families("F");
    for (auto [t, suffix] : {std::pair{&persons, "_P"}, std::pair{&families, "_F"}}) {
      t->setDatabaseName(folder);
      t->setTableName(name + suffix);
      t->open();
    }
    EXPECT_GE(persons.recordCount(), int(4 + breeds.size()));
  }
  auto again = start("C", 3);
  go({again.get()});
  ASSERT_TRUE(again->waitForFinished(30000));
  EXPECT_EQ(again->exitCode(), 0);
  const std::vector<Reported> fromAgain = reported(again->readAllStandardOutput());
  EXPECT_EQ(fromAgain.size(), 3u);
  breeds.insert(breeds.end(), fromAgain.begin(), fromAgain.end());
  expectWhole(breeds);
}

TEST_F(TwoCopies, BreedsAndFamiliesAddedAtOnceAllStoredUnderNumbersOfTheirOwn) { addedAtOnce(); }
TEST_F(TwoCopies, ACopyKilledPartWayLeavesWholeBreedsAndFamilies) { killedPartWay(); }

// The same two copies on a team database: the server arbitrates.
class TeamCopies : public TwoCopies {
 protected:
  void SetUp() override {
    TwoCopies::SetUp();
    place = TestClusterPlace();
    place.schema = UniqueSchemaName("copies");
    server = std::make_unique<ServerConnection>(place);
    CreateServerSchema(*server, place.schema);
    writeAll(folder + "Team.vdl", ServerMarkerText(place));
    Engine& eng = Engine::instance();
    for (const char* s : {"_P", "_F"}) {
      const auto r = eng.resolve(QStringLiteral("INSERT INTO Team%1 SELECT * FROM Orchard%1").arg(s), folder);
      Engine::Hold hold(eng, r);
      eng.transaction([&] {
        Statement st(eng.db(), r.sql);
        st.step();
      });
    }
    name = QStringLiteral("Team");
  }
  void TearDown() override {
    try {
      DestroyServerSchema(*server, place.schema);
    } catch (const std::exception&) {
    }
  }

  QStringList serverRows(const QString& sql) {
    const QString persons = serverName(place.schema) + ".\"PERSONS\"";
    const QString families = serverName(place.schema) + ".\"FAMILIES\"";
    ServerResult r = server->exec(QString(sql).replace("PERSONS", persons).replace("FAMILIES", families));
    QStringList out;
    for (int i = 0; i < r.rows(); ++i) {
      QStringList cells;
      for (int c = 0; c < r.columns(); ++c) cells << r.text(i, c);
      out << cells.join('|');
    }
    return out;
  }

  // As for files: numbers unique, each breed's family there and made of the
  // parents its copy chose.
  void expectWhole(const std::vector<Reported>& breeds) override {
    EXPECT_EQ(serverRows("select \"Person_id\" from PERSONS group by 1 having count(*) > 1"), QStringList());
    EXPECT_EQ(serverRows("select \"Family_id\" from FAMILIES group by 1 having count(*) > 1"), QStringList());
    EXPECT_EQ(serverRows("select \"Person_id\" from PERSONS p where coalesce(\"Famc\", 0) <> 0 and not "
                         "exists (select 1 from FAMILIES f where f.\"Family_id\" = p.\"Famc\")"),
              QStringList());
    expectStoredAsReported(
        serverRows("select p.\"Person_id\"::int, p.\"Given\", p.\"Famc\"::int, p.\"Father_id\"::int, "
                   "p.\"Mother_id\"::int, string_agg(f.\"Husband_id\"::int || '/' || f.\"Wife_id\"::int, ',') "
                   "from PERSONS p left join FAMILIES f on f.\"Family_id\" = p.\"Famc\" group by p.row_key"),
        breeds);
  }

  QString breedCount() override { return serverRows("select count(*) from PERSONS").value(0); }

  ServerPlace place;
  std::unique_ptr<ServerConnection> server;
};

TEST_F(TeamCopies, BreedsAndFamiliesAddedAtOnceAllStoredUnderNumbersOfTheirOwn) { addedAtOnce(); }
TEST_F(TeamCopies, ACopyKilledPartWayLeavesWholeBreedsAndFamilies) { killedPartWay(); }

}  // namespace
}  // namespace vdl::test
