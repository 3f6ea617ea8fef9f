// A team database's schema on a real PostgreSQL server: the tables and
// indexes of the layouts, the triggers that keep row versions, history and
// notifications (also after a rename), and the rights as the server gives
// them.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <poll.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "store/schema.h"
#include "store/server_schema.h"
#include "tests/support/server_fixture.h"

namespace vdl {
namespace {

using test::kClusterAdmin;
using test::kClusterEditor;
using test::kClusterReader;

// Joins the schema and the layout's table name, each passed through serverName, so mixed case and
// odd characters reach the server intact; the same string serves as SQL text and as the
// to_regclass argument in the checks below.
QString table(const QString& schema, TableId t) {
  return serverName(schema) + '.' + serverName(QLatin1String(layout(t).name));
}

// Each test gets its own admin connection to the test cluster. Every schema a test makes through
// create(), or adds to `made` itself, is dropped in TearDown with CASCADE. IF EXISTS keeps that
// drop quiet for schemas a test has already renamed or destroyed.
class ServerSchema : public ::testing::Test {
 protected:
  void SetUp() override { admin = std::make_unique<ServerConnection>(test::TestClusterPlace()); }
  void TearDown() override {
    for (const QString& s : made)
      admin->exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(serverName(s)));
  }
  // The name goes into `made` before CreateServerSchema runs, so a schema whose creation throws
  // partway is still dropped at teardown.
  QString create(const QString& stem = QStringLiteral("Apples")) {
    const QString s = test::UniqueSchemaName(stem);
    made << s;
    CreateServerSchema(*admin, s);
    return s;
  }
  // Opens a new connection as `role` on every call; the caller owns it, and it closes when the
  // pointer goes.
  std::unique_ptr<ServerConnection> as(const QString& role) {
    return std::make_unique<ServerConnection>(test::TestClusterPlace(role));
  }
  // The rights a station's administrator would give: usage of the schema
  // and `privileges` on every table.
  void grant(const QString& schema, const QString& role, const QString& privileges) {
    // Usage comes first because grants on the tables alone do not let the role reach them; the
    // last check of RightsAreWhatTheServerGrants relies on this.
    admin->exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(serverName(schema), role));
    // Loops over every TableId up to TableCount, so no layout table is left without the
    // privileges.
    for (int t = 0; t < TableCount; ++t)
      admin->exec(QStringLiteral("GRANT %1 ON %2 TO %3")
                      .arg(privileges, table(schema, TableId(t)), role));
  }
  // Returns the first cell of the first row as text, or an empty string when the query yields no
  // rows; counts therefore compare as strings such as "0".
  QString one(ServerConnection& c, const QString& sql, const std::vector<QVariant>& params = {}) {
    const ServerResult r = c.exec(sql, params);
    return r.rows() ? r.text(0, 0) : QString();
  }
  QString one(const QString& sql, const std::vector<QVariant>& params = {}) {
    return one(*admin, sql, params);
  }

  std::unique_ptr<ServerConnection> admin;
  QStringList made;
};

// Waits (up to a generous bound, for a loaded machine) until `listener`
// hears that `schema` changed.
bool heardChange(ServerConnection& listener, const QString& schema) {
  // At most 100 rounds of a 100 ms wait, about ten seconds in all, before giving up.
  for (int i = 0; i < 100; ++i) {
    // Matching on the schema name plus '/' keeps a schema "Apples1" from being satisfied by a
    // change told for "Apples12".
    for (const QString& told : listener.changesTold())
      if (told.startsWith(schema + '/')) return true;
    // The poll's result is ignored: whether data arrived or the 100 ms ran out, the loop simply
    // asks changesTold again.
    pollfd p{PQsocket(listener.handle()), POLLIN, 0};
    poll(&p, 1, 100);
  }
  return false;
}

TEST_F(ServerSchema, CreateMakesTheLayoutsTablesAndIndexes) {
  const QString s = create();
  EXPECT_TRUE(ServerSchemaExists(*admin, s));
  // The stem "Apples" has a capital, so the lower-cased name is a different schema that must not
  // exist.
  EXPECT_FALSE(ServerSchemaExists(*admin, s.toLower()));  // names keep their case

  for (int t = 0; t < TableCount; ++t) {
    const TableLayout& l = layout(TableId(t));
    SCOPED_TRACE(l.name);
    const ServerResult cols = admin->exec(
        QStringLiteral("SELECT column_name, data_type, coalesce(collation_name, '') "
                       "FROM information_schema.columns WHERE table_schema = $1 AND table_name = $2 "
                       "ORDER BY ordinal_position"),
        {s, QString::fromLatin1(l.name)});
    // Two columns precede the layout's fields: the row key first, then the bigint row version.
    ASSERT_EQ(cols.rows(), int(l.fields.size()) + 2);
    EXPECT_EQ(cols.text(0, 0), kRowKeyColumn);
    EXPECT_EQ(cols.text(1, 0), kRowVersionColumn);
    EXPECT_EQ(cols.text(1, 1), "bigint");
    for (size_t i = 0; i < l.fields.size(); ++i) {
      const FieldDef& f = l.fields[i];
      const int row = int(i) + 2;
      EXPECT_EQ(cols.text(row, 0), f.name);
      if (f.type == FieldType::Number) {
        EXPECT_EQ(cols.text(row, 1), "double precision") << f.name;
      } else {
        EXPECT_EQ(cols.text(row, 1), "text") << f.name;
        // Text columns must carry the "C" collation.
        EXPECT_EQ(cols.text(row, 2), "C") << f.name;
      }
    }
    // In pg_attribute, attidentity 'd' marks an identity column generated by default, so the row
    // key is numbered by the server unless a value is given.
    EXPECT_EQ(one(QStringLiteral("SELECT a.attidentity FROM pg_attribute a "
                                 "WHERE a.attrelid = to_regclass($1) AND a.attname = $2"),
                  {table(s, TableId(t)), QString::fromLatin1(kRowKeyColumn)}),
              "d");

    for (const IndexDef& ix : l.indexes) {
      SCOPED_TRACE(ix.name);
      // One row per index: whether it is unique, whether it belongs to table t, its key columns in
      // order joined by commas, and the text of its partial predicate, empty when there is none.
      const ServerResult r = admin->exec(
          QStringLiteral(
              "SELECT i.indisunique, i.indrelid::regclass = to_regclass($3), "
              "(SELECT string_agg(a.attname, ',' ORDER BY k.n) FROM unnest(i.indkey) "
              "WITH ORDINALITY AS k(att, n) JOIN pg_attribute a ON a.attrelid = i.indrelid "
              "AND a.attnum = k.att), coalesce(pg_get_expr(i.indpred, i.indrelid), '') "
              "FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
              "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = $1 AND c.relname = $2"),
          {s, QString::fromLatin1(ix.name), table(s, TableId(t))});
      // Exactly one index of that name must exist in the schema.
      ASSERT_EQ(r.rows(), 1);
      EXPECT_EQ(r.text(0, 0), ix.unique ? "t" : "f");
      EXPECT_EQ(r.text(0, 1), "t");
      QStringList expected;
      for (const char* c : ix.columns) expected << QLatin1String(c);
      EXPECT_EQ(r.text(0, 2), expected.join(','));
      // An index has a predicate exactly when the layout gives it a `where`.
      EXPECT_EQ(r.text(0, 3).isEmpty(), ix.where == nullptr) << r.text(0, 3).toStdString();
    }
  }
}

TEST_F(ServerSchema, CreateOverAnExistingSchemaFailsAndChangesNothing) {
  const QString ours = create();
  admin->exec(QStringLiteral("INSERT INTO %1 (\"Person_id\", \"Given\") VALUES (1, 'kept')")
                  .arg(table(ours, Persons)));
  // A schema of someone else's, empty.
  const QString theirs = test::UniqueSchemaName(QStringLiteral("theirs"));
  made << theirs;
  // Made by hand and left empty, so CreateServerSchema must refuse it even though it holds none of
  // the layout's tables.
  admin->exec(QStringLiteral("CREATE SCHEMA %1").arg(serverName(theirs)));

  for (const QString& s : {ours, theirs}) {
    SCOPED_TRACE(s.toStdString());
    // The relation count before the attempt; an equal count afterwards shows the failed create
    // left nothing behind.
    const QString before = one(QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n "
                                              "ON n.oid = c.relnamespace WHERE n.nspname = $1"),
                               {s});
    try {
      CreateServerSchema(*admin, s);
      ADD_FAILURE() << "created over an existing schema";
    } catch (const ServerError& e) {
      // 42P06 is PostgreSQL's duplicate_schema.
      EXPECT_EQ(e.sqlState, "42P06") << e.what();
    }
    // The failure must not leave the admin connection inside an open transaction, which would
    // break the queries that follow.
    EXPECT_FALSE(admin->inTransaction());
    EXPECT_EQ(one(QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n "
                                 "ON n.oid = c.relnamespace WHERE n.nspname = $1"),
                  {s}),
              before);
  }
  // The row inserted before the attempt survives it.
  EXPECT_EQ(one(QStringLiteral("SELECT \"Given\" FROM %1").arg(table(ours, Persons))), "kept");
  // The bare schema does exist on the server, yet ServerSchemaExists answers false for it.
  EXPECT_FALSE(ServerSchemaExists(*admin, theirs));
}

// Names a user may give a database, quoted on the way to the server.
TEST_F(ServerSchema, RenameKeepsHistoryVersionsAndNotificationsUnderTheNewName) {
  // The stems carry an accent and an apostrophe, embedded double quotes, and a semicolon followed
  // by a statement.
  const QString cases[] = {QStringLiteral("Pommes d'été"), QStringLiteral("Apple \"Gala\""),
                           QStringLiteral("x; DROP SCHEMA public")};
  for (const QString& stem : cases) {
    SCOPED_TRACE(stem.toStdString());
    const QString from = create();
    const QString to = test::UniqueSchemaName(stem);
    made << to;
    admin->exec(QStringLiteral("INSERT INTO %1 (\"Family_id\", \"Husband_id\") VALUES (4, 1)")
                    .arg(table(from, Families)));
    RenameServerSchema(*admin, from, to);
    EXPECT_FALSE(ServerSchemaExists(*admin, from));
    ASSERT_TRUE(ServerSchemaExists(*admin, to));

    ServerConnection listener(test::TestClusterPlace());
    listener.changesTold();
    admin->exec(QStringLiteral("UPDATE %1 SET \"Wife_id\" = 2 WHERE \"Family_id\" = 4")
                    .arg(table(to, Families)));
    EXPECT_TRUE(heardChange(listener, to));
    // Version 1 from the insert made before the rename, raised to 2 by the update made after it.
    EXPECT_EQ(one(QStringLiteral("SELECT row_version FROM %1").arg(table(to, Families))), "2");
    // Two entries, the insert under the old name and the update under the new one, show the
    // history moved with the schema.
    const auto h = ServerHistory(*admin, to, QStringLiteral("FAMILIES"), QStringLiteral("Family_id"), 4);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[1].action, "UPDATE");
    EXPECT_EQ(QJsonDocument::fromJson(h[1].after.toUtf8()).object().value("Wife_id").toDouble(), 2);
  }
  // The "DROP SCHEMA public" stem was only ever part of a name, so public is still there.
  EXPECT_NE(one(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = 'public'")), "0");
}

TEST_F(ServerSchema, DestroyRemovesTheSchemaWithEverythingInIt) {
  const QString s = create();
  admin->exec(QStringLiteral("INSERT INTO %1 (\"Source_id\") VALUES (1)").arg(table(s, Sources)));
  DestroyServerSchema(*admin, s);
  EXPECT_FALSE(ServerSchemaExists(*admin, s));
  EXPECT_EQ(one(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = $1"), {s}), "0");
  try {
    // The second destroy fails with 3F000, invalid_schema_name, rather than passing silently.
    DestroyServerSchema(*admin, s);
    ADD_FAILURE() << "destroyed a schema that is gone";
  } catch (const ServerError& e) {
    EXPECT_EQ(e.sqlState, "3F000") << e.what();
  }
}

TEST_F(ServerSchema, HistoryRecordsEveryChangeAndNoClientWritesIt) {
  const QString s = create();
  // The editor gets full row rights on the tables but only SELECT on history.
  grant(s, kClusterEditor, QStringLiteral("SELECT, INSERT, UPDATE, DELETE"));
  admin->exec(QStringLiteral("GRANT SELECT ON %1.history TO %2").arg(serverName(s), kClusterEditor));
  auto editor = as(kClusterEditor);
  const QString persons = table(s, Persons);
  editor->exec(QStringLiteral("INSERT INTO %1 (\"Person_id\", \"Given\") VALUES (7, 'Reinette'), "
                              "(8, 'Other')")
                   .arg(persons));
  // The row_version of 100 set by the client is expected to be overridden.
  editor->exec(QStringLiteral("UPDATE %1 SET \"Given\" = 'Reine', row_version = 100 "
                              "WHERE \"Person_id\" = 7")
                   .arg(persons));
  // The client's row_version is not taken: each update raises it by one.
  EXPECT_EQ(one(QStringLiteral("SELECT row_version FROM %1 WHERE \"Person_id\" = 7").arg(persons)), "2");
  editor->exec(QStringLiteral("UPDATE %1 SET \"Sex\" = 'H' WHERE \"Person_id\" = 7").arg(persons));
  EXPECT_EQ(one(QStringLiteral("SELECT row_version FROM %1 WHERE \"Person_id\" = 7").arg(persons)), "3");
  editor->exec(QStringLiteral("DELETE FROM %1 WHERE \"Person_id\" = 7").arg(persons));

  // Found after the row is gone, and only that row's changes.
  const auto h = ServerHistory(*admin, s, QStringLiteral("PERSONS"), QStringLiteral("Person_id"), 7);
  // Insert, two updates and the delete of row 7; the insert of row 8 is not among them.
  ASSERT_EQ(h.size(), 4u);
  const char* actions[] = {"INSERT", "UPDATE", "UPDATE", "DELETE"};
  for (size_t i = 0; i < h.size(); ++i) {
    EXPECT_EQ(h[i].action, actions[i]);
    EXPECT_EQ(h[i].who, kClusterEditor);
    EXPECT_FALSE(h[i].when.isEmpty());
  }
  // An insert has no before image and a delete no after image.
  EXPECT_TRUE(h[0].before.isEmpty());
  EXPECT_TRUE(h[3].after.isEmpty());
  const QJsonObject before = QJsonDocument::fromJson(h[1].before.toUtf8()).object();
  const QJsonObject after = QJsonDocument::fromJson(h[1].after.toUtf8()).object();
  EXPECT_EQ(before.value("Given").toString(), "Reinette");
  EXPECT_EQ(after.value("Given").toString(), "Reine");
  EXPECT_EQ(after.value("Person_id").toDouble(), 7);
  // The recorded JSON holds the layout's fields but neither the row key nor the row version.
  EXPECT_FALSE(after.contains(kRowKeyColumn));
  EXPECT_FALSE(after.contains(kRowVersionColumn));
  EXPECT_EQ(QJsonDocument::fromJson(h[3].before.toUtf8()).object().value("Sex").toString(), "H");

  // Each forgery must fail with 42501, insufficient_privilege, since the editor was granted only
  // SELECT on history.
  const QString forgeries[] = {
      QStringLiteral("INSERT INTO %1.history (table_name, row_key, action) VALUES ('PERSONS', 1, 'DELETE')"),
      QStringLiteral("UPDATE %1.history SET who = 'someone else'"),
      QStringLiteral("DELETE FROM %1.history"),
  };
  for (const QString& sql : forgeries) {
    SCOPED_TRACE(sql.toStdString());
    try {
      editor->exec(sql.arg(serverName(s)));
      ADD_FAILURE() << "the editor wrote the history";
    } catch (const ServerError& e) {
      EXPECT_EQ(e.sqlState, "42501") << e.what();
    }
  }
  // Five rows by the editor: two inserts (rows 7 and 8), two updates and one delete.
  EXPECT_EQ(one(QStringLiteral("SELECT count(*) FROM %1.history WHERE who = $1").arg(serverName(s)),
                {kClusterEditor}),
            "5");
}

TEST_F(ServerSchema, RightsAreWhatTheServerGrants) {
  struct Case {
    const char* what;
    QString role;
    // The owner case needs no grant, and "nothing granted" leaves privileges empty on purpose.
    QString privileges;  // on every table, with usage of the schema; empty: nothing granted
    bool read, write;
  };
  const Case cases[] = {
      {"the schema's owner", kClusterAdmin, {}, true, true},
      {"nothing granted", kClusterReader, {}, false, false},
      {"read only", kClusterReader, QStringLiteral("SELECT"), true, false},
      {"editor", kClusterEditor, QStringLiteral("SELECT, INSERT, UPDATE, DELETE"), true, true},
      {"no delete", kClusterEditor, QStringLiteral("SELECT, INSERT, UPDATE"), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh schema per case, so grants from an earlier case do not carry over.
    const QString s = create();
    if (!c.privileges.isEmpty()) grant(s, c.role, c.privileges);
    const ServerRights r = QueryServerRights(*as(c.role), s);
    EXPECT_EQ(r.read, c.read);
    EXPECT_EQ(r.write, c.write);
  }

  // All six tables count: a right missing on one of them is missing.
  const QString s = create();
  grant(s, kClusterEditor, QStringLiteral("SELECT, INSERT, UPDATE, DELETE"));
  // Taking UPDATE away on one table out of all of them is enough to lose write while read remains.
  admin->exec(QStringLiteral("REVOKE UPDATE ON %1 FROM %2").arg(table(s, Repositories), kClusterEditor));
  EXPECT_FALSE(QueryServerRights(*as(kClusterEditor), s).write);
  EXPECT_TRUE(QueryServerRights(*as(kClusterEditor), s).read);
  // Without usage of the schema its tables cannot be reached at all.
  grant(s, kClusterReader, QStringLiteral("SELECT"));
  // USAGE is revoked after SELECT was granted on every table, and read must still come out false.
  admin->exec(QStringLiteral("REVOKE USAGE ON SCHEMA %1 FROM %2").arg(serverName(s), kClusterReader));
  EXPECT_FALSE(QueryServerRights(*as(kClusterReader), s).read);
}

TEST_F(ServerSchema, UniqueIndexesRefuseASecondNumber) {
  const QString s = create();
  const std::pair<TableId, const char*> keys[] = {{Persons, "Person_id"}, {Families, "Family_id"}};
  for (const auto& [t, column] : keys) {
    SCOPED_TRACE(column);
    const QString insert =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (12)").arg(table(s, t), serverName(column));
    admin->exec(insert);
    try {
      admin->exec(insert);
      ADD_FAILURE() << "a second row took number 12";
    } catch (const ServerError& e) {
      // 23505 is unique_violation, and the count below shows the first row stays the only one.
      EXPECT_EQ(e.sqlState, "23505") << e.what();
    }
    EXPECT_EQ(one(QStringLiteral("SELECT count(*) FROM %1").arg(table(s, t))), "1");
  }
}

}  // namespace
}  // namespace vdl
