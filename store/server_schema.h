#pragma once
// What a team database is on its server: one schema holding the six tables
// with the layouts' columns, a row key and a row version each, a history of
// every change kept by triggers, and a notification on each commit. Create,
// rename and destroy are each one transaction.
#include <QString>

#include "store/server.h"

namespace vdl {

// Columns that every server table has before the layout's own.
inline constexpr const char* kRowKeyColumn = "row_key";          // bigint identity, primary key
inline constexpr const char* kRowVersionColumn = "row_version";  // bigint, raised by each update
// The table of changes in each schema.
inline constexpr const char* kHistoryTable = "history";

// Creates the schema with its six tables (named after the layouts:
// PERSONS, FAMILIES ...), indexes, history table and triggers, in one
// transaction. Throws ServerError (SQLSTATE 42P06 when the schema exists).
void CreateServerSchema(ServerConnection& conn, const QString& schema);
// Renames a schema in one transaction; the triggers keep working under
// the new name.
void RenameServerSchema(ServerConnection& conn, const QString& from, const QString& to);
// Drops a schema with everything in it, in one transaction.
void DestroyServerSchema(ServerConnection& conn, const QString& schema);
// True when the schema exists and holds the six tables.
bool ServerSchemaExists(ServerConnection& conn, const QString& schema);

// What the server lets this user do with the six tables of a schema.
struct ServerRights {
  bool read = false;   // SELECT on all six
  bool write = false;  // INSERT, UPDATE and DELETE on all six
};
ServerRights QueryServerRights(ServerConnection& conn, const QString& schema);

// One recorded change of a row.
struct HistoryEntry {
  QString who;        // the server role that made it
  QString when;       // ISO 8601 with the server's time zone
  QString action;     // INSERT, UPDATE or DELETE
  QString before;     // the row as JSON before the change; empty for an insert
  QString after;      // after it; empty for a delete
};
// The changes of the row of `table` (a layout name) whose `keyColumn`
// (Person_id, Family_id ...) equals `key`, oldest first.
std::vector<HistoryEntry> ServerHistory(ServerConnection& conn, const QString& schema,
                                        const QString& table, const QString& keyColumn,
                                        const QVariant& key);

}  // namespace vdl
