#pragma once
// The table engine: tables kept one per SQLite file, reached through a single
// connection that attaches each file while it is in use. Statements name
// tables by their bound table name (the file's base name); the engine turns
// those names into references to the attached files.
#include <QString>
#include <QVariant>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/settings.h"
#include "store/server.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vdl {

class ServerTables;

// A table name as a quoted SQL identifier: whatever the database is called
// (quotes, spaces, digits first, percent signs), it stays one name.
QString sqlName(const QString& tableName);

// Collation that ignores letter case beyond ASCII, for case-insensitive
// lookups of breeders' names.
inline constexpr const char* kNoCaseCollation = "VDL_NOCASE";

class EngineError : public std::runtime_error {
 public:
  explicit EngineError(const QString& message)
      : std::runtime_error(message.toStdString()) {}
};

// A write that found the disk full. Told to the user as it is, never
// folded into a command's general failure message: only they can act on it.
class EngineDiskFull : public EngineError {
 public:
  using EngineError::EngineError;
};

// A modification that found its row no longer as the edit started from it.
class EditConflict : public EngineError {
 public:
  using EngineError::EngineError;
};

// Throws the error SQLite reports on `db` after `rc`: a EngineDiskFull,
// worded for the breeder, when the disk is full.
[[noreturn]] void throwEngineFailure(sqlite3* db, int rc);

// A prepared statement; resets itself when destroyed.
class Statement {
 public:
  Statement(sqlite3* db, const QString& sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void bind(int index, const QVariant& value);
  // Binds by name (without the colon); unknown names are ignored.
  void bind(const QString& name, const QVariant& value);
  int parameterCount() const;
  QString parameterName(int index) const;  // without the colon
  bool step();  // true while a row is available
  void reset();
  int columnCount() const;
  QString columnName(int i) const;
  QString columnDeclType(int i) const;
  QVariant column(int i) const;
  // A column read as a whole number, without a QVariant: for long key lists.
  qint64 columnInt64(int i) const;
  sqlite3_stmt* handle() const { return stmt_; }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  QString sql_;
};

// Converts a stored value to the engine's QVariant (null, double, text).
QVariant fromSqlite(sqlite3_stmt* stmt, int col);

class Engine {
 public:
  static Engine& instance();
  sqlite3* db() const { return db_; }

  // A statement whose table names have been resolved in `dir`. Holds the
  // attached files until released.
  struct Resolved {
    QString sql;
    std::vector<QString> aliases;
    // The first table named after FROM/UPDATE/INTO.
    QString firstAlias, firstTable;
  };
  Resolved resolve(const QString& sql, const QString& dir);
  void release(const std::vector<QString>& aliases);

  // Releases a resolved statement's files when it goes out of scope, however
  // the scope ends. Declared before the statements that use the files, so
  // that they are finished first.
  class Hold {
   public:
    Hold(Engine& engine, const Resolved& resolved) : engine_(engine), aliases_(resolved.aliases) {}
    ~Hold() { engine_.release(aliases_); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    Engine& engine_;
    std::vector<QString> aliases_;
  };

  // Attaches `file` and returns its schema alias; counted until released.
  // A table file that a team database's marker names instead (the file is
  // not there, the marker beside it names a server) is attached as the
  // server's table.
  QString attach(const QString& file);
  // The server and schema of an attached team database's table; nullopt
  // for a table file.
  std::optional<ServerPlace> serverOf(const QString& alias) const;
  // True when another session changed the team database of `alias` since
  // the last look; never waits.
  bool serverChangedElsewhere(const QString& alias);
  ServerTables& servers() { return *servers_; }
  // Name of the single table that an attached file holds.
  QString tableIn(const QString& alias);

  void exec(const QString& sql);

  // Many reads in one read transaction, for walks of thousands of lookups:
  // otherwise each statement takes and drops the file locks and looks for a
  // journal on its own, which costs more than the lookup. Inside any
  // transaction it does nothing. For reads only: a transaction() begun
  // inside it fails at its BEGIN, before writing anything.
  class ReadTogether {
   public:
    explicit ReadTogether(Engine& engine);
    ~ReadTogether();
    ReadTogether(const ReadTogether&) = delete;
    ReadTogether& operator=(const ReadTogether&) = delete;

   private:
    sqlite3* db_;
    bool began_;
  };

  // On a team database, reads in one round trip the breeds and families that
  // a pedigree or chart looks up around `personId` (`generationsUp`
  // generations of ancestors, and the offspring when asked) and answers
  // those lookups from them while it lives. A file database, or a server
  // that fails to answer, is read lookup by lookup as always.
  class Neighbourhood {
   public:
    Neighbourhood(Engine& engine, const QString& dir, const QString& personsTable, int personId,
                  int generationsUp, bool offspring);
    ~Neighbourhood();
    Neighbourhood(const Neighbourhood&) = delete;
    Neighbourhood& operator=(const Neighbourhood&) = delete;

   private:
    Engine& engine_;
    QString alias_;
    bool read_ = false;
  };

  // The team databases' tables read while it lives are read as they were at
  // its first read, whatever others commit meanwhile. Nothing for files.
  class ServerSnapshot {
   public:
    explicit ServerSnapshot(Engine& engine);
    ~ServerSnapshot();
    ServerSnapshot(const ServerSnapshot&) = delete;
    ServerSnapshot& operator=(const ServerSnapshot&) = delete;

   private:
    Engine& engine_;
  };

  // Runs `fn` inside a transaction; rolls back when it throws.
  // Nested calls join the outer transaction.
  template <class Fn>
  void transaction(Fn&& fn) {
    if (txDepth_ > 0) {
      ++txDepth_;
      try {
        fn();
      } catch (...) {
        --txDepth_;
        throw;
      }
      --txDepth_;
      return;
    }
    // Deferred: only the table files a transaction writes take part in its
    // commit, so that one table's post needs no super-journal and the
    // engine's main file is never locked for writing.
    exec(QStringLiteral("BEGIN"));
    beginServers();
    txDepth_ = 1;
    try {
      fn();
    } catch (...) {
      txDepth_ = 0;
      rollbackIfOpen();
      rollbackServers();
      throw;
    }
    txDepth_ = 0;
    try {
      exec(QStringLiteral("COMMIT"));
      commitServers();
    } catch (...) {
      rollbackIfOpen();
      rollbackServers();
      throw;
    }
  }
  // Ends the transaction that a failure left open. SQLite itself ends one
  // on some failures (a full disk): rolling back again would only replace
  // the true cause by "no transaction is active".
  void rollbackIfOpen();
  // The engine's own database file: on disk, so that a transaction over
  // several table files commits atomically (SQLite's super-journal).
  QString mainFile() const { return mainFile_; }

 private:
  friend class Statement;
  Engine();
  ~Engine();
  void detachUnused();
  void beginServers();
  void commitServers();
  void rollbackServers();
  std::unique_ptr<ServerTables> servers_;
  // Prepared selects of finished statements, kept for the next statement of
  // the same text: the pedigree and the lists run the same few lookups over
  // and over, and preparing them costs more than running them.
  sqlite3_stmt* takeKept(const QString& sql);
  bool keep(const QString& sql, sqlite3_stmt* stmt);
  void dropKept();
  std::vector<std::pair<QString, sqlite3_stmt*>> kept_;

  struct Attached {
    QString file;
    QString identity;
    QString table;
    int refs = 0;
    std::optional<ServerPlace> place;
    int serverTable = -1;  // its TableId
  };
  sqlite3* db_ = nullptr;
  QString mainFile_;
  std::map<QString, Attached> attached_;  // by alias
  int nextAlias_ = 1;
  int txDepth_ = 0;
};

// Creates an empty table file of a layout (used for the templates).
void createTableFile(const QString& path, const struct TableLayout& layout);

}  // namespace vdl
