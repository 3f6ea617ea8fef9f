// The table engine on real table files in a temporary folder.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QThread>
#include <functional>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <sqlite3.h>

#include "store/dataset.h"
#include "store/dm.h"
#include "store/session.h"
#include "tests/support/fixtures.h"

namespace vdl {
namespace {

class Engine_ : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(test::makeDatabase(dir.path(), "Orchard"));
    folder = withSeparator(dir.path());
  }

  // Adds breeds through a table component, as the import does.
  void addBreeds(std::initializer_list<std::tuple<int, QString, QString, QString>> rows) {
    Table t("T");
    t.setDatabaseName(folder);
    t.setTableName("Orchard_P");
    t.open();
    for (const auto& [id, surname, given, sex] : rows) {
      t.append();
      t.fieldByName("Person_id").setAsInteger(id);
      t.fieldByName("Surname").setAsString(surname);
      t.fieldByName("Given").setAsString(given);
      t.fieldByName("Sex").setAsString(sex);
      t.post();
    }
    t.close();
  }

  QStringList column(DataSet& ds, const char* name) {
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next()) out << ds.fieldByName(name).asString();
    return out;
  }

  void openQuery(Query& q, const QStringList& lines) {
    q.close();
    q.setDatabaseName(folder);
    q.sql() = lines;
    q.prepare();
    q.open();
  }

  QTemporaryDir dir;
  QString folder;
};

TEST_F(Engine_, TableInsertEditCancelDeleteKeepsOrderAndCurrentRecord) {
  addBreeds({{3, "C", "c", "P"}, {1, "A", "a", "S"}, {2, "B", "b", "H"}});
  Table t("Table1");
  t.setDatabaseName(folder);
  t.setTableName("Orchard_P");
  t.setIndexFieldName("Person_id");
  t.open();
  EXPECT_EQ(t.recordCount(), 3);
  EXPECT_EQ(column(t, "Person_id"), QStringList({"1", "2", "3"}));

  // An edit that is cancelled leaves the stored value.
  t.first();
  t.edit();
  t.fieldByName("Surname").setAsString("Changed");
  t.cancel();
  EXPECT_EQ(t.fieldByName("Surname").asString(), "A");

  // A posted edit is stored and survives reopening.
  t.edit();
  t.fieldByName("Surname").setAsString("Zeta");
  t.post();
  t.close();
  t.open();
  EXPECT_EQ(t.fieldByName("Surname").asString(), "Zeta");

  // A new record takes its place in the table's order.
  t.insert();
  t.fieldByName("Person_id").setAsInteger(0);
  t.post();
  EXPECT_EQ(column(t, "Person_id"), QStringList({"0", "1", "2", "3"}));

  // Deleting makes the next record current; deleting the last, the new last.
  ASSERT_TRUE(t.locate("Person_id", 2, true));
  t.deleteRecord();
  EXPECT_EQ(t.fieldByName("Person_id").asInteger(), 3);
  t.deleteRecord();
  EXPECT_EQ(t.fieldByName("Person_id").asInteger(), 1);
  EXPECT_EQ(t.recordCount(), 2);

  t.emptyTable();
  EXPECT_EQ(t.recordCount(), 0);
  EXPECT_TRUE(t.eof());
}

TEST_F(Engine_, LocateIsCaseInsensitiveAndStaysPutWhenNotFound) {
  addBreeds({{1, "Malus", "Reinette", "S"}, {2, "Pyrus", "Conference", "P"}});
  Table t("Table1");
  t.setDatabaseName(folder);
  t.setTableName("Orchard_P");
  t.setIndexFieldName("Person_id");
  t.open();
  ASSERT_TRUE(t.locate("Given", "conference", true));
  EXPECT_EQ(t.fieldByName("Person_id").asInteger(), 2);
  EXPECT_FALSE(t.locate("Given", "conference", false));
  EXPECT_FALSE(t.locate("Person_id", 99, true));
  EXPECT_FALSE(t.locate("Given", "' or '1'='1", true));
  EXPECT_EQ(t.fieldByName("Person_id").asInteger(), 2) << "a failed locate moved the record";
  ASSERT_TRUE(t.locate("Person_id", "1", true));
  EXPECT_EQ(t.fieldByName("Given").asString(), "Reinette");
}

// Locate finds rows through an index of the list's keys: it must follow
// rows added and removed, lists that leave rows out, and sparse keys.
TEST_F(Engine_, LocateFollowsRowsAddedAndRemoved) {
  addBreeds({{1, "A", "a", "S"}, {2, "B", "b", "P"}, {3, "C", "c", "H"}, {4, "D", "d", "S"}});
  Table t("Table1");
  t.setDatabaseName(folder);
  t.setTableName("Orchard_P");
  t.setIndexFieldName("Person_id");
  t.open();
  auto locateId = [&](int id) {
    return t.locate("Person_id", id, true) ? t.fieldByName("Person_id").asInteger() : -1;
  };
  ASSERT_EQ(locateId(3), 3);
  t.deleteRecord();  // 3 goes, 4 moves up
  EXPECT_EQ(locateId(4), 4);
  EXPECT_EQ(locateId(3), -1);
  // Removed then added, so that the list has its former length again.
  ASSERT_EQ(locateId(1), 1);
  t.deleteRecord();
  t.insert();
  t.fieldByName("Person_id").setAsInteger(0);
  t.post();
  for (int id : {0, 2, 4}) EXPECT_EQ(locateId(id), id);
  EXPECT_EQ(locateId(1), -1);
  t.insert();
  t.fieldByName("Person_id").setAsInteger(5);
  t.cancel();
  EXPECT_EQ(locateId(5), -1);

  // A row far beyond the others: too sparse to index, found all the same.
  Query add("add");
  add.setDatabaseName(folder);
  add.sql() << "insert into Orchard_P (rowid, Person_id, Given) values (900000, 9, 'far')";
  add.execSql();
  t.close();
  t.open();
  for (int id : {9, 2, 0}) EXPECT_EQ(locateId(id), id);

  // A list that leaves stored rows out does not find them and stays put.
  Query q("Query4");
  openQuery(q, {"select * from Orchard_P", "where Sex = 'S'", "order by 1"});
  ASSERT_EQ(q.recordCount(), 1);
  EXPECT_FALSE(q.locate("Person_id", 2, true));
  EXPECT_TRUE(q.locate("Person_id", 4, true));
  EXPECT_EQ(q.fieldByName("Person_id").asInteger(), 4);
}

TEST_F(Engine_, FilterOnPersonIdSwitchesOnAndOff) {
  Table ev("Table3");
  ev.setDatabaseName(folder);
  ev.setTableName("Orchard_E");
  ev.open();
  for (int id : {4, 5, 4, 6}) {
    ev.append();
    ev.fieldByName("Person_id").setAsInteger(id);
    ev.fieldByName("Event").setAsString("Flowering");
    ev.post();
  }
  ev.setFilter("Person_id='4'");
  ev.setFiltered(true);
  EXPECT_EQ(ev.recordCount(), 2);
  EXPECT_EQ(column(ev, "Person_id"), QStringList({"4", "4"}));
  ev.setFiltered(false);
  EXPECT_EQ(ev.recordCount(), 4);
  // A filter that is not a plain comparison is refused, never run as SQL.
  ev.setFilter("Person_id='4' or 1=1; drop table EVENTS");
  EXPECT_THROW(ev.setFiltered(true), EngineError);
}

TEST_F(Engine_, QueriesWithParametersOrderLikeAndMax) {
  Query q("Query1");
  openQuery(q, {"select max(Person_id) from Orchard_P"});
  EXPECT_EQ(q.recordCount(), 1);
  EXPECT_EQ(q.field(0).asInteger(), 0) << "max of an empty table";

  addBreeds({{1, "Bb", "x", "S"}, {2, "Aa", "z", "P"}, {3, "Aa", "y", "H"}, {10, "Cc", "w", "?"}});
  openQuery(q, {"select max(Person_id) from Orchard_P"});
  EXPECT_EQ(q.field(0).asInteger(), 10);

  struct Case {
    QStringList sql;
    std::map<QString, QVariant> params;
    QStringList ids;
  } cases[] = {
      {{"select * from Orchard_P", "order by 2,3"}, {}, {"3", "2", "1", "10"}},
      {{"select * from Orchard_P", "order by 2 DESC,3"}, {}, {"10", "1", "3", "2"}},
      {{"select * from Orchard_P", "order by Given"}, {}, {"10", "1", "3", "2"}},
      {{"select Person_id, Surname from Orchard_P", "where Surname like 'A%'", "order by 1"},
       {},
       {"2", "3"}},
      {{"select * from Orchard_P where Given like '_'", "order by 1 DESC"}, {}, {"10", "3", "2", "1"}},
      {{"select * from Orchard_P", "where Person_id=:param1"}, {{"param1", 3}}, {"3"}},
      {{"select * from Orchard_P", "where Surname = :param1 and (Sex <> 'F')", "order by 1"},
       {{"param1", "Aa"}},
       {"2", "3"}},
      {{"select * from Orchard_P", "where Person_id between 2 and 3 or Sex = '?'", "order by 1"},
       {},
       {"2", "3", "10"}},
      {{"select * from (select * from Orchard_P where Sex = 'P')", "order by 1"}, {}, {"2"}},
      // A typed value is only ever bound.
      {{"select * from Orchard_P", "where Surname = :param1"}, {{"param1", "x' or '1'='1"}}, {}},
  };
  for (const auto& c : cases) {
    q.close();
    q.clearParams();
    for (const auto& [k, v] : c.params) q.setParam(k, v);
    openQuery(q, c.sql);
    EXPECT_EQ(column(q, "Person_id"), c.ids) << c.sql.join(' ').toStdString();
  }
}

TEST_F(Engine_, StatementsFindTablesAfterTheFilesAreRenamed) {
  addBreeds({{7, "Malus", "Reinette", "S"}});
  for (const auto& e : databaseFileSet())
    ASSERT_TRUE(QFile::rename(folder + "Orchard" + e.suffix, folder + "Verger" + e.suffix));
  Query q("Query1");
  openQuery(q, {"select * from Verger_P"});
  ASSERT_EQ(q.recordCount(), 1);
  EXPECT_EQ(q.fieldByName("Given").asString(), "Reinette");
  q.close();
  openQuery(q, {"select Verger_P.Given from Verger_P where Verger_P.Person_id = 7"});
  EXPECT_EQ(q.field(0).asString(), "Reinette");
  q.close();
  EXPECT_THROW(openQuery(q, {"select * from Orchard_P"}), EngineError);
}

TEST_F(Engine_, LongListsReadEveryRowInOrder) {
  {
    Table t("T");
    t.setDatabaseName(folder);
    t.setTableName("Orchard_P");
    t.open();
    for (int id = 1; id <= 300; ++id) {
      t.append();
      t.fieldByName("Person_id").setAsInteger(id);
      t.fieldByName("Given").setAsString(QString("v%1").arg(id));
      t.post();
    }
  }
  Query q("Query4");
  openQuery(q, {"select * from Orchard_P", "order by 1 DESC"});
  int expected = 300;
  for (q.first(); !q.eof(); q.next(), --expected) {
    ASSERT_EQ(q.fieldByName("Person_id").asInteger(), expected);
    ASSERT_EQ(q.fieldByName("Given").asString(), QString("v%1").arg(expected));
  }
  EXPECT_EQ(expected, 0);
  // Random access agrees with the scan, in both directions.
  for (int row : {299, 0, 150, 64, 63, 65, 200})
    EXPECT_EQ(q.cell(row, q.fieldIndex("Person_id")).toInt(), 300 - row) << row;
}

TEST_F(Engine_, QueryShowsTypedValuesAndNeverCopiesRowsForLists) {
  addBreeds({{1, "A", "a", "S"}, {2, "B", "b", "P"}});
  Query q("Query4");
  openQuery(q, {"select * from Orchard_P", "order by 2,3"});
  // Numbers read back as whole numbers, texts as stored, unknown columns fail.
  EXPECT_EQ(q.fieldByName("Person_id").asString(), "1");
  EXPECT_EQ(q.fieldByName("Famc").asString(), "");
  EXPECT_EQ(q.fieldByName("Famc").asInteger(), 0);
  EXPECT_EQ(q.fieldByName("Surname").width(), 30);
  EXPECT_EQ(q.fieldByName("Note").type(), FieldType::Memo);
  EXPECT_THROW(q.fieldByName("Nope"), EngineError);
  EXPECT_EQ(q.cell(1, q.fieldIndex("Given")).toString(), "b");
  EXPECT_THROW(q.edit(), EngineError) << "a query that is not live is read-only";
}

// The breed query of the data module: live, cached, written through the
// update object only as the edit mode allows.
class BreedQuery : public Engine_ {
 protected:
  void SetUp() override {
    Engine_::SetUp();
    dm = std::make_unique<TDM>();
    dm->bindAll(folder);
    dm->Table1->setTableName("Orchard_P");
    dm->Table4->setTableName("Orchard_M");
    dm->installUpdateStatements("Orchard_P");
  }
  void openBreeds() {
    openQuery(*dm->Query4, {"select * from Orchard_P", "order by 2,3"});
  }
  QStringList storedIds() {
    Query q("check");
    openQuery(q, {"select Person_id from Orchard_P order by 1"});
    return column(q, "Person_id");
  }
  QString storedGiven(int id) {
    Query q("check");
    q.setParam("p", id);
    openQuery(q, {"select Given from Orchard_P where Person_id = :p"});
    return q.isEmpty() ? QString("<none>") : q.field(0).asString();
  }
  std::unique_ptr<TDM> dm;
};

TEST_F(BreedQuery, ModificationIsWrittenByOldIdSoAChangedIdIsStored) {
  addBreeds({{1, "A", "a", "S"}, {2, "B", "b", "P"}});
  openBreeds();
  auto& q = *dm->Query4;
  ASSERT_TRUE(q.locate("Person_id", 2, true));
  PersonEditMode = 1;
  q.edit();
  q.fieldByName("Person_id").setAsInteger(20);
  q.fieldByName("Given").setAsString("renamed");
  q.post();
  EXPECT_EQ(storedIds(), QStringList({"1", "20"}));
  EXPECT_EQ(storedGiven(20), "renamed");
  EXPECT_FALSE(q.updatesPending());
  EXPECT_EQ(q.fieldByName("Person_id").asInteger(), 20) << "current record lost after commit";
}

TEST_F(BreedQuery, CreationAndDeletionRunNoModifyStatement) {
  addBreeds({{1, "A", "a", "S"}});
  openBreeds();
  auto& q = *dm->Query4;

  // Creation: the new record is written when the cache is committed.
  PersonEditMode = 2;
  q.insert();
  q.fieldByName("Person_id").setAsInteger(2);
  q.post();
  EXPECT_EQ(storedIds(), QStringList({"1", "2"}));
  EXPECT_EQ(q.fieldByName("Person_id").asInteger(), 2) << "the created breed is current";

  // An edit posted while still in creation mode is not written.
  q.edit();
  q.fieldByName("Given").setAsString("typed");
  q.post();
  EXPECT_EQ(storedGiven(2), "");

  // Deletion: the row goes when the cache is committed.
  ASSERT_TRUE(q.locate("Person_id", 1, true));
  q.deleteRecord();
  PersonEditMode = 3;
  q.edit();
  q.post();
  EXPECT_EQ(storedIds(), QStringList({"2"}));
  EXPECT_EQ(q.recordCount(), 1);
}

TEST_F(BreedQuery, CancelledUpdatesAreDiscarded) {
  addBreeds({{1, "A", "a", "S"}});
  openBreeds();
  auto& q = *dm->Query4;
  q.afterPost = nullptr;  // keep the change in the cache
  q.edit();
  q.fieldByName("Given").setAsString("held");
  q.post();
  EXPECT_TRUE(q.updatesPending());
  EXPECT_EQ(q.cell(0, q.fieldIndex("Given")).toString(), "held") << "cached change not shown";
  q.cancelUpdates();
  EXPECT_FALSE(q.updatesPending());
  EXPECT_EQ(q.fieldByName("Given").asString(), "a");
  EXPECT_EQ(storedGiven(1), "a");
}

TEST_F(BreedQuery, MultimediaRowTakesTheShownBreed) {
  dm->Table4->open();
  for (int shown : {12, 0}) {
    CurrentPersonId = shown;
    dm->Table4->append();
    EXPECT_EQ(dm->Table4->fieldByName("Person_id").asInteger(), shown);
    dm->Table4->fieldByName("File_name").setAsString("a.jpg");
    dm->Table4->post();
  }
  EXPECT_EQ(column(*dm->Table4, "Person_id"), QStringList({"12", "0"}));
}

// ---------------------------------------------------------- under failure

// A re-read that fails (a bad filter, a table file gone) leaves the data set
// closed, and what the windows do next with it raises no crash.
TEST_F(Engine_, FailedRereadLeavesTheDataSetClosedAndUsable) {
  addBreeds({{1, "A", "a", "S"}, {2, "B", "b", "P"}});
  struct Case {
    const char* what;
    std::function<void(Table&)> fail;
  };
  const QString file = folder + "Orchard_P.db";
  const Case cases[] = {
      {"a bad filter", [](Table& t) { t.setFilter("no such filter"); }},
      {"the table file gone", [&](Table& t) {
         QFile::rename(file, file + ".aside");
         t.setFilter("Person_id='1'");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Table t("Table1");
    t.setDatabaseName(folder);
    t.setTableName("Orchard_P");
    t.open();
    t.last();
    c.fail(t);
    EXPECT_THROW(t.setFiltered(true), EngineError);
    EXPECT_FALSE(t.active());
    EXPECT_EQ(t.recordCount(), 0);
    t.cancel();
    t.setFiltered(false);
    EXPECT_THROW(t.first(), EngineError);
    EXPECT_TRUE(t.fieldByName("Given").asString().isEmpty());
    QFile::rename(file + ".aside", file);
    t.open();
    EXPECT_EQ(t.recordCount(), 2);
  }
}

// Breeders' names are French, German, Czech, Japanese: a case-insensitive
// lookup folds their letters too.
TEST_F(Engine_, CaseInsensitiveLocateFoldsLettersBeyondAscii) {
  addBreeds({{1, "ÉTÉ", "Reine", "S"}, {2, "Straße", "b", "P"}, {3, "ČERVENÁ", "c", "H"},
             {4, "ete", "d", "H"}});
  Table t("Table1");
  t.setDatabaseName(folder);
  t.setTableName("Orchard_P");
  t.open();
  struct Case {
    QString wanted;
    bool caseInsensitive;
    int found;  // Person_id, 0 for none
  };
  const Case cases[] = {
      {"été", true, 1},     {"été", false, 0},     {"STRASSE", true, 0},  {"STRAßE", true, 2},
      {"červená", true, 3}, {"ETE", true, 4},      {"Ete", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted.toStdString());
    t.first();
    EXPECT_EQ(t.locate("Surname", c.wanted, c.caseInsensitive), c.found != 0);
    if (c.found) {
      EXPECT_EQ(t.fieldByName("Person_id").asInteger(), c.found);
    }
  }
}

// LIKE ignores letter case beyond ASCII too; accents, wildcards and the
// ESCAPE character behave as SQL has them.
TEST_F(Engine_, LikeFoldsLetterCaseBeyondAscii) {
  addBreeds({{1, "Été", "Reinette d'Été", "S"}, {2, "Straße", "50% rouge", "P"},
             {3, "ČERVENÁ", "Gala_2", "H"}, {4, "ete", "Gala 2", "H"}, {5, "", "aaab", "?"}});
  Query q("Query1");
  struct Case {
    QString where;
    QVariant value;
    QStringList ids;
  } cases[] = {
      {"Surname like :p", "été", {"1"}},
      {"Surname like :p", "ÉTÉ", {"1"}},
      {"Surname like :p", "ETE", {"4"}},
      {"Surname like :p", "_t_", {"1", "4"}},
      {"Surname like :p", "straße", {"2"}},
      {"Surname like :p", "STRASSE", {}},
      {"Surname like :p", "%vená", {"3"}},
      {"Given like :p", "reinette d'%", {"1"}},
      {"Given like :p", "%a%a%b", {"5"}},
      {"Given like :p", "a%%b", {"5"}},
      {"Given like :p", "gala_2", {"3", "4"}},
      {"Given like :p escape '\\'", "gala\\_2", {"3"}},
      {"Given like :p escape '\\'", "50\\%%", {"2"}},
      {"Given like :p", "%", {"1", "2", "3", "4", "5"}},
      {"Given like :p", "", {}},
      {"Surname like :p", "", {"5"}},
      {"Surname like :p", QVariant(), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.where + " " + c.value.toString()).toStdString());
    q.close();
    q.clearParams();
    q.setParam("p", c.value);
    openQuery(q, {"select * from Orchard_P", "where " + c.where, "order by 1"});
    EXPECT_EQ(column(q, "Person_id"), c.ids);
  }
  q.close();
  q.sql().clear();
  q.sql() << "select * from Orchard_P where Given like 'a' escape 'ab'";
  EXPECT_THROW(q.open(), EngineError);
}

// Table names reach SQL quoted: whatever the database is called, a
// statement reads the table of that name and nothing else.
TEST_F(Engine_, DatabaseNamesReachSqlAsOneQuotedName) {
  for (const QString& name : {QStringLiteral("O'Brien"), QStringLiteral("2024_apples"),
                              QStringLiteral("Apples_v1.2"), QStringLiteral("50%off"),
                              QStringLiteral("x\" union select 1,2,3 --"), QStringLiteral("été")}) {
    SCOPED_TRACE(name.toStdString());
    ASSERT_TRUE(test::makeDatabase(dir.path(), name));
    {
      Table t("T");
      t.setDatabaseName(folder);
      t.setTableName(name + "_P");
      t.open();
      t.append();
      t.fieldByName("Person_id").setAsInteger(7);
      t.post();
    }
    Query q("Q");
    openQuery(q, {"select max(Person_id) from " + sqlName(name + "_P")});
    EXPECT_EQ(q.field(0).asInteger(), 7);
    openQuery(q, {"select * from " + sqlName(name + "_P"), "where Person_id = :p"});
    q.close();
    q.setParam("p", 7);
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
  }
}

// The engine's main database lies on disk, so that SQLite commits a
// transaction over several table files through a super-journal: a writer
// killed at any moment leaves the breeds and families tables in step.
TEST_F(Engine_, TwoTableTransactionsStayInStepWhenTheWriterIsKilled) {
  EXPECT_FALSE(Engine::instance().mainFile().isEmpty());
  auto counts = [&] {
    // Opening each table plays back (or discards) what the kill left.
    std::pair<int, int> out{-1, -1};
    for (auto [suffix, n] : {std::pair{"_P", &out.first}, std::pair{"_F", &out.second}}) {
      sqlite3* db = nullptr;
      sqlite3_open(QFile::encodeName(folder + "Orchard" + suffix + ".db").constData(), &db);
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, "select count(*) from sqlite_master, (select 1) limit 0", -1, &st, nullptr);
      sqlite3_finalize(st);
      const char* table = std::string(suffix) == "_P" ? "PERSONS" : "FAMILIES";
      const QByteArray sql = QByteArray("select count(*) from ") + table;
      if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW)
        *n = sqlite3_column_int(st, 0);
      sqlite3_finalize(st);
      sqlite3_prepare_v2(db, "pragma integrity_check", -1, &st, nullptr);
      EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
      EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
      sqlite3_finalize(st);
      sqlite3_close(db);
    }
    return out;
  };
  int killedMidWrite = 0;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    QProcess writer;
    writer.start(QStringLiteral(VDL_CRASH_WRITER), {folder, "Orchard"});
    ASSERT_TRUE(writer.waitForReadyRead(30000));
    QThread::msleep(40 + QRandomGenerator::global()->bounded(260));
    writer.kill();
    writer.waitForFinished();
    if (QFile::exists(folder + "Orchard_P.db-journal") || QFile::exists(folder + "Orchard_F.db-journal"))
      ++killedMidWrite;
    const auto [persons, families] = counts();
    EXPECT_GE(persons, 0);
    EXPECT_EQ(persons, families);
    EXPECT_EQ(persons % 50, 0);
  }
  // Most kills land in a transaction: the writer does little else.
  EXPECT_GT(killedMidWrite, 0);
}

}  // namespace
}  // namespace vdl
