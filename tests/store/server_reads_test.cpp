// The sample as a team database: the pedigree, the chart and the inbreeding
// of every breed are those of the file database, in a few round trips.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <libpq-fe.h>

#include "store/ancestry.h"
#include "store/breeds.h"
#include "store/dm.h"
#include "store/engine.h"
#include "store/filesets.h"
#include "store/server_schema.h"
#include "store/server_tables.h"
#include "store/session.h"
#include "store/watch.h"
#include "tests/support/server_fixture.h"

namespace vdl {
namespace {

class ServerReads : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    folder = withSeparator(dir.path());
    const QString sample = QStringLiteral(VDL_STAGE_DIR "sample/Apple_pedigrees");
    for (const auto& e : databaseFileSet())
      ASSERT_TRUE(QFile::copy(sample + QLatin1String(e.suffix), folder + "File" + e.suffix));
    place = test::TestClusterPlace();
    place.schema = test::UniqueSchemaName("reads");
    {
      ServerConnection admin(place);
      CreateServerSchema(admin, place.schema);
    }
    QFile marker(folder + "Team.vdl");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write(ServerMarkerText(place));
    marker.close();
    Engine& eng = Engine::instance();
    for (const char* s : {"_P", "_F", "_E", "_M", "_S", "_R"}) {
      const auto r = eng.resolve(QStringLiteral("INSERT INTO Team%1 SELECT * FROM File%1").arg(s), folder);
      Engine::Hold hold(eng, r);
      eng.transaction([&] {
        Statement st(eng.db(), r.sql);
        st.step();
      });
    }
  }
  void TearDown() override {
    try {
      ServerConnection admin(place);
      DestroyServerSchema(admin, place.schema);
    } catch (const std::exception&) {
    }
  }

  QTemporaryDir dir;
  QString folder;
  ServerPlace place;
};

struct Seen {
  Pedigree pedigree;
  AncestorEntries chart;
  Ancestry::Inbreeding f;
};

Seen seenIn(const QString& folder, const QString& name, int id, qint64* trips, const ServerPlace* place) {
  SetDatabaseNames(name);
  TDM dm;
  dm.bindDatabase(folder);
  Seen s;
  const BreedSummary b = ReadBreed(dm, id);
  auto count = [&] { return place ? Engine::instance().servers().connection(*place).roundTrips() : 0; };
  qint64 before = count();
  s.pedigree = PedigreeOf(dm, b);
  trips[0] = count() - before;
  before = count();
  WalkAncestors(dm, id, b.familyId, b.pictureFile, s.chart);
  trips[1] = count() - before;
  before = count();
  Ancestry a(folder);
  s.f = a.inbreedingOf(id);
  trips[2] = count() - before;
  return s;
}

TEST_F(ServerReads, EveryBreedOfTheSampleReadsAsFromFilesInAFewRoundTrips) {
  for (int id = 1; id <= 61; ++id) {
    SCOPED_TRACE(id);
    qint64 fileTrips[3], teamTrips[3];
    const Seen file = seenIn(folder, "File", id, fileTrips, nullptr);
    const Seen team = seenIn(folder, "Team", id, teamTrips, &place);
    EXPECT_TRUE(team.pedigree.breed.found);
    EXPECT_EQ(team.pedigree.father.given, file.pedigree.father.given);
    EXPECT_EQ(team.pedigree.mother.given, file.pedigree.mother.given);
    EXPECT_EQ(team.pedigree.paternalGrandfather.given, file.pedigree.paternalGrandfather.given);
    EXPECT_EQ(team.pedigree.maternalGrandmother.given, file.pedigree.maternalGrandmother.given);
    EXPECT_EQ(team.pedigree.offspringCount, file.pedigree.offspringCount);
    for (int n = 1; n <= kAncestorCount; ++n) {
      EXPECT_EQ(team.chart[n].PersonId, file.chart[n].PersonId) << "box " << n;
      EXPECT_EQ(team.chart[n].Given, file.chart[n].Given) << "box " << n;
    }
    EXPECT_DOUBLE_EQ(team.f.f, file.f.f);
    EXPECT_EQ(team.f.generations, file.f.generations);
    // The pedigree page's lookups, the 127 boxes and the whole ancestry.
    EXPECT_LE(teamTrips[0], 3);
    EXPECT_LE(teamTrips[1], 7);
    EXPECT_LE(teamTrips[2], 7);
  }
}

TEST_F(ServerReads, AWriteThroughTheEngineIsTheServersAndIsCheckedAgainstOthers) {
  Engine& eng = Engine::instance();
  ServerConnection other(place);
  const QString table = serverName(place.schema) + ".\"PERSONS\"";
  // Another session renames breed 5 while this one has read it.
  const auto read = eng.resolve("SELECT rowid, Given FROM Team_P WHERE Person_id = 5", folder);
  Engine::Hold hold(eng, read);
  qint64 key = 0;
  {
    Statement st(eng.db(), read.sql);
    ASSERT_TRUE(st.step());
    key = st.columnInt64(0);
    EXPECT_EQ(st.column(1).toString(), "Gala");
  }
  other.exec("UPDATE " + table + " SET \"Given\" = 'Gala (other)' WHERE \"Person_id\" = 5");
  // A write that checks what it read finds the other's change, and keeps it.
  const auto write = eng.resolve("UPDATE Team_P SET Given = 'Gala (mine)' WHERE rowid = ? AND Given IS ?", folder);
  Engine::Hold writeHold(eng, write);
  eng.transaction([&] {
    Statement st(eng.db(), write.sql);
    st.bind(1, key);
    st.bind(2, QStringLiteral("Gala"));
    st.step();
  });
  ServerResult now = other.exec("SELECT \"Given\", row_version FROM " + table + " WHERE \"Person_id\" = 5");
  EXPECT_EQ(now.text(0, 0), "Gala (other)");
  EXPECT_EQ(now.int64(0, 1), 2);
  // Numbers taken inside the write: the next breed is the largest plus one.
  const auto insert = eng.resolve(
      "INSERT INTO Team_P (Person_id, Given) SELECT coalesce(max(Person_id), 0) + 1, 'New' FROM Team_P",
      folder);
  Engine::Hold insertHold(eng, insert);
  eng.transaction([&] {
    Statement st(eng.db(), insert.sql);
    st.step();
  });
  EXPECT_EQ(other.exec("SELECT \"Person_id\" FROM " + table + " WHERE \"Given\" = 'New'").text(0, 0), "62");
}

// The server drops the program's connection between two reads (a restart,
// a network cut): the next read makes it again, and the watch reads the
// tables again since what others did meanwhile was not told.
TEST_F(ServerReads, AConnectionLostBetweenReadsIsMadeAgainAndTheTablesReadAgain) {
  Engine& eng = Engine::instance();
  TableWatch watch;
  watch.watch(folder, {"Team_P", "Team_F"});
  auto given = [&](int id) {
    const auto r = eng.resolve("SELECT Given FROM Team_P WHERE Person_id = ?", folder);
    Engine::Hold hold(eng, r);
    Statement st(eng.db(), r.sql);
    st.bind(1, id);
    return st.step() ? st.column(0).toString() : QString();
  };
  EXPECT_EQ(given(5), "Gala");
  EXPECT_EQ(watch.changed(), QStringList());
  ServerConnection& mine = eng.servers().connection(place);
  ServerConnection admin(place);
  admin.exec("SELECT pg_terminate_backend($1)", {PQbackendPID(mine.handle())});
  EXPECT_EQ(given(40), "Kanzi");
  EXPECT_EQ(watch.changed(), (QStringList{"Team_P", "Team_F"}));
  EXPECT_EQ(watch.changed(), QStringList());
}

// What a backup reads of the six tables belongs together: a breed another
// user adds meanwhile is not half in it.
TEST_F(ServerReads, ReadsOfASnapshotIgnoreWhatOthersCommitMeanwhile) {
  Engine& eng = Engine::instance();
  auto count = [&](const char* table) {
    const auto r = eng.resolve(QStringLiteral("SELECT count(*) FROM %1").arg(table), folder);
    Engine::Hold hold(eng, r);
    Statement st(eng.db(), r.sql);
    return st.step() ? st.columnInt64(0) : -1;
  };
  ServerConnection other(place);
  const QString schema = serverName(place.schema);
  {
    const Engine::ServerSnapshot together(eng);
    EXPECT_EQ(count("Team_P"), 61);
    other.exec("INSERT INTO " + schema + ".\"FAMILIES\" (\"Family_id\", \"Husband_id\", \"Wife_id\") "
               "VALUES (900, 1, 5)");
    other.exec("INSERT INTO " + schema + ".\"PERSONS\" (\"Person_id\", \"Famc\") VALUES (900, 900)");
    EXPECT_EQ(count("Team_P"), 61);
    EXPECT_EQ(count("Team_F"), count("File_F"));
  }
  EXPECT_EQ(count("Team_P"), 62);
  EXPECT_EQ(count("Team_F"), count("File_F") + 1);
}

// A search's LIKE reaches the server as a looser regular expression; what
// it finds is what the same LIKE finds in a table file, whatever the case,
// the accents or the characters that mean something to a regular expression.
TEST_F(ServerReads, LikeFindsOnTheServerWhatItFindsInFiles) {
  Engine& eng = Engine::instance();
  const QStringList names = {"Été", "ÉTÉ", "été d'or", "Kelvin", QString::fromUtf8("\u212Aelvin"),
                             "ſweet", "Sweet", "a.b*c", "a[b]c", "^x$", "back\\slash", "(paren)",
                             "straße", "STRASSE", "x-y", "Ωmega", "ωMEGA"};
  for (const char* table : {"File_P", "Team_P"}) {
    const auto r = eng.resolve(QStringLiteral("INSERT INTO %1 (Person_id, Given) VALUES (?, ?)").arg(table), folder);
    Engine::Hold hold(eng, r);
    eng.transaction([&] {
      for (int i = 0; i < names.size(); ++i) {
        Statement st(eng.db(), r.sql);
        st.bind(1, 1000 + i);
        st.bind(2, names[i]);
        st.step();
      }
    });
  }
  auto found = [&](const char* table, const QString& pattern) {
    const auto r = eng.resolve(
        QStringLiteral("SELECT Person_id FROM %1 WHERE Given LIKE ? AND Person_id >= 1000 ORDER BY Person_id").arg(table), folder);
    Engine::Hold hold(eng, r);
    Statement st(eng.db(), r.sql);
    st.bind(1, pattern);
    QStringList ids;
    while (st.step()) ids << st.column(0).toString();
    return ids;
  };
  for (const QString& pattern :
       QStringList{"été%", "ÉT_", "%É%", "k%", "s%", "%weet", "a.b*c", "a[b]c", "^x$", "back\\%", "(%)",
        "%ß%", "x-%", "ω%", "%", "_", "Z%"}) {
    SCOPED_TRACE(pattern.toStdString());
    const QStringList fromFile = found("File_P", pattern);
    EXPECT_EQ(found("Team_P", pattern), fromFile);
    if (pattern == "été%") {
      EXPECT_EQ(fromFile.size(), 3) << "the case of accented letters is ignored";
    }
    if (pattern == "k%") {
      EXPECT_EQ(fromFile.size(), 2) << "the kelvin sign is a k";
    }
  }
}

}  // namespace
}  // namespace vdl
