// The installed templates are real, empty tables of the six layouts.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>

#include "store/filesets.h"
#include "store/schema.h"

namespace vdl {
namespace {

struct Column {
  QString name, type;
};

std::vector<Column> columnsOf(sqlite3* db, const QString& table) {
  std::vector<Column> out;
  sqlite3_stmt* st = nullptr;
  // The name is double-quoted so the layouts' mixed-case table names are taken as written.
  sqlite3_prepare_v2(db, ("PRAGMA table_info(\"" + table + "\")").toUtf8(), -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW)
    out.push_back({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))),
                   QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)))});
  sqlite3_finalize(st);
  return out;
}

QStringList indexedColumns(sqlite3* db, const QString& table) {
  QStringList out;
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     ("SELECT group_concat(ii.name, '+') FROM pragma_index_list('" + table +
                      "') il, pragma_index_info(il.name) ii GROUP BY il.name")
                         .toUtf8(),
                     -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW)
    out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  return out;
}

// Every file in the set must exist; entries with a negative table have no layout and are only
// checked for existence, while the rest must match their layout column by column and hold no rows.
TEST(Templates, FifteenFilesWithTheSixLayoutsInColumnOrder) {
  int tables = 0;
  for (const auto& e : databaseFileSet()) {
    const QString path = QStringLiteral(VDL_STAGE_DIR) + QLatin1String(e.templ);
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    if (e.table < 0) continue;
    ++tables;
    const TableLayout& lay = layout(static_cast<TableId>(e.table));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    const auto cols = columnsOf(db, lay.name);
    ASSERT_EQ(cols.size(), lay.fields.size()) << lay.name;
    for (size_t i = 0; i < cols.size(); ++i) {
      EXPECT_EQ(cols[i].name, QLatin1String(lay.fields[i].name)) << lay.name << " column " << i;
      FieldType t;
      int w;
      // The declared type must parse back into the layout's field type and width, so what the
      // template declares is exactly the layout.
      ASSERT_TRUE(parseDeclaredType(cols[i].type, &t, &w));
      EXPECT_EQ(t, lay.fields[i].type) << lay.fields[i].name;
      EXPECT_EQ(w, lay.fields[i].width) << lay.fields[i].name;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(lay.name).toUtf8(),
                       -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 0) << "template " << lay.name << " is not empty";
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  EXPECT_EQ(tables, 6);
}

// A two-column index is written with '+', as indexedColumns reports it.
TEST(Templates, LookupColumnsAreIndexed) {
  const std::pair<const char*, QStringList> wanted[] = {
      {"PERSONS_DB.ref", {"Person_id", "Famc", "Father_id", "Mother_id"}},
      {"FAMILIES_DB.ref", {"Family_id", "Husband_id+Wife_id"}},
      {"EVENTS_DB.ref", {"Person_id"}},
      {"MULTIMED_DB.ref", {"Person_id"}},
  };
  for (const auto& [file, indexes] : wanted) {
    sqlite3* db = nullptr;
    const QString path = QStringLiteral(VDL_STAGE_DIR) + file;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // The first table listed is taken, since each of these files holds one table.
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table'", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    const QString table = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    const QStringList have = indexedColumns(db, table);
    // Only the listed indexes must be present; extra indexes do not fail the test.
    for (const QString& ix : indexes) EXPECT_TRUE(have.contains(ix)) << file << " " << ix.toStdString();
    sqlite3_close(db);
  }
}

}  // namespace
}  // namespace vdl
