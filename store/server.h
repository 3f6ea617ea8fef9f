#pragma once
// Team databases: a database whose tables live in one schema of a
// PostgreSQL server. Its marker file names the server instead of holding
// the marker text, so that it is listed, opened, renamed and destroyed by
// name like a file database. The tables reach the engine as virtual tables
// (store/server_tables.cpp), so every statement of the program runs on them
// unchanged; what only a server has (rights, history, schemas) is here.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

struct pg_conn;
struct pg_result;

namespace vdl {

// The first line of a team database's marker file.
inline constexpr const char* kServerMarkerHeader = "Verdanthelion server database";

// Where a team database lives. Empty fields are left to libpq's defaults
// (PGHOST, the service file ...). No password: libpq finds it in the
// password file or the service file, or the server trusts the user by its
// own rules.
struct ServerPlace {
  QString host, port, dbname, user, service;
  QString schema;  // the schema holding the six tables
  bool operator==(const ServerPlace&) const = default;
};

// The place a marker names; nullopt for a file database's marker (or a file
// that cannot be read). Unknown keys and a password key are refused.
std::optional<ServerPlace> ReadServerMarker(const QString& markerPath);
// The marker's text for `place`: the header, then key=value lines.
QByteArray ServerMarkerText(const ServerPlace& place);
// Parses a marker's text; nullopt when it is not a server marker or is
// malformed (`why` says which line, in the user's language).
std::optional<ServerPlace> ParseServerMarker(const QByteArray& text, QString* why = nullptr);
// "host/dbname" (or "service name"), for captions and the status line.
QString ServerPlaceText(const ServerPlace& place);

class ServerError : public std::runtime_error {
 public:
  explicit ServerError(const QString& message, QString state = {})
      : std::runtime_error(message.toStdString()), sqlState(std::move(state)) {}
  QString sqlState;  // SQLSTATE of the failure, empty when not from the server
};

// A result of one statement; frees itself.
class ServerResult {
 public:
  ServerResult() = default;
  explicit ServerResult(pg_result* r) : r_(r) {}
  ~ServerResult();
  ServerResult(ServerResult&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
  ServerResult& operator=(ServerResult&& o) noexcept;
  int rows() const;
  int columns() const;
  bool isNull(int row, int col) const;
  QString text(int row, int col) const;
  const char* raw(int row, int col) const;
  int rawLength(int row, int col) const;
  qint64 int64(int row, int col) const;
  // Rows changed by an INSERT, UPDATE or DELETE.
  int affected() const;
  pg_result* handle() const { return r_; }

 private:
  pg_result* r_ = nullptr;
};

// One connection to the server, in libpq's keyword/value form (never a
// connection string built by hand). Throws ServerError when the server
// cannot be reached, with libpq's reason.
class ServerConnection {
 public:
  explicit ServerConnection(const ServerPlace& place);
  ~ServerConnection();
  ServerConnection(const ServerConnection&) = delete;
  ServerConnection& operator=(const ServerConnection&) = delete;

  const ServerPlace& place() const { return place_; }
  // Runs one statement with text parameters ($1 ...); null QVariants are
  // NULL. Throws ServerError with the server's message and SQLSTATE.
  ServerResult exec(const QString& sql, const std::vector<QVariant>& params = {});
  // Several statements sent together and answered together: one round
  // trip. Their results in order; the first that fails throws, and those
  // after it are not run.
  struct Step {
    QString sql;
    std::vector<QVariant> params;
  };
  std::vector<ServerResult> execTogether(const std::vector<Step>& steps);
  // Statements run from here to commit() or rollback() form one
  // transaction; nested begins are counted.
  void begin();
  void commit();
  void rollback();
  bool inTransaction() const { return depth_ > 0; }
  // Round trips to the server since the connection opened, for tests and
  // benchmarks that count them.
  qint64 roundTrips() const { return roundTrips_; }
  // What other sessions told of their commits since the last call (LISTEN
  // vdl_changes): "schema/TABLE" for a table, "schema" for all of a
  // schema's tables. Never waits.
  QStringList changesTold();
  pg_conn* handle() const { return conn_; }
  // How many times the connection was made again after a loss; changes told
  // in between were missed.
  int resets() const { return resets_; }

 private:
  void prepareSession();

  ServerPlace place_;
  pg_conn* conn_ = nullptr;
  int depth_ = 0;
  qint64 roundTrips_ = 0;
  int resets_ = 0;
  friend class ServerTables;
};

// A schema name quoted as a PostgreSQL identifier.
QString serverName(const QString& identifier);

// The channel on which the triggers of every team database tell a change;
// its payload is the schema's name.
inline constexpr const char* kServerChannel = "vdl_changes";

}  // namespace vdl
