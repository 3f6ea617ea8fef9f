/*
 * Reaches a PostgreSQL server through libpq and runs statements on it. A ServerPlace says where
 * the database is. It is read from and written to a marker whose first line is a fixed header
 * followed by key=value lines, and ServerPlaceText names the place in messages. ServerConnection
 * connects, prepares each session, and sends statements with text parameters either singly or
 * batched in a pipeline. It keeps nested begin and commit calls as one transaction through a depth
 * count, and it collects notifications that other sessions send on the listened channel. Each
 * result is owned, and freed, by a ServerResult.
 */
#include "store/server.h"

#include <libpq-fe.h>

#include <QFile>
#include <QSet>

#include "platform/settings.h"

namespace vdl {

namespace {
// The order in which ServerMarkerText writes the keys. Each key needs a branch in fieldOf.
const char* const kPlaceKeys[] = {"host", "port", "dbname", "user", "service", "schema"};

// Takes an already lower-cased key. Any key other than these six, including password, gives
// nullptr.
QString* fieldOf(ServerPlace& p, const QString& key) {
  if (key == QLatin1String("host")) return &p.host;
  if (key == QLatin1String("port")) return &p.port;
  if (key == QLatin1String("dbname")) return &p.dbname;
  if (key == QLatin1String("user")) return &p.user;
  if (key == QLatin1String("service")) return &p.service;
  if (key == QLatin1String("schema")) return &p.schema;
  return nullptr;
}

const QString* fieldOf(const ServerPlace& p, const char* key) {
  return fieldOf(const_cast<ServerPlace&>(p), QLatin1String(key));
}
}  // namespace

std::optional<ServerPlace> ParseServerMarker(const QByteArray& text, QString* why) {
  QList<QByteArray> lines = text.split('\n');
  // Text without the header is no marker: nullopt comes back with `why` untouched, unlike the
  // refusals below, which name the failing line.
  if (lines.isEmpty() || lines.front().trimmed() != kServerMarkerHeader) return std::nullopt;
  ServerPlace place;
  auto refuse = [&](int line, const QString& en, const QString& fr) -> std::optional<ServerPlace> {
    if (why)
      *why = L(QStringLiteral("Line %1 of the marker: %2").arg(line).arg(en),
               QStringLiteral("Ligne %1 du marqueur : %2").arg(line).arg(fr));
    return std::nullopt;
  };
  QSet<QString> seen;
  for (int i = 1; i < lines.size(); ++i) {
    const QString line = QString::fromUtf8(lines[i]).trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const int eq = line.indexOf('=');
    // eq is -1 when there is no equals sign and 0 when the key is empty; both cases are refused.
    if (eq <= 0)
      return refuse(i + 1, QStringLiteral("a line must read key=value."),
                    QStringLiteral("une ligne doit se lire clé=valeur."));
    const QString key = line.left(eq).trimmed().toLower();
    const QString value = line.mid(eq + 1).trimmed();
    if (key == QLatin1String("password"))
      return refuse(i + 1,
                    QStringLiteral("a password is never kept in a marker; put it in the PostgreSQL "
                                   "password file (~/.pgpass)."),
                    QStringLiteral("un mot de passe n'est jamais gardé dans un marqueur ; mettez-le "
                                   "dans le fichier de mots de passe de PostgreSQL (~/.pgpass)."));
    QString* field = fieldOf(place, key);
    if (!field)
      return refuse(i + 1, QStringLiteral("unknown key \"%1\".").arg(key),
                    QStringLiteral("clé inconnue « %1 ».").arg(key));
    if (seen.contains(key))
      return refuse(i + 1, QStringLiteral("\"%1\" is given twice.").arg(key),
                    QStringLiteral("« %1 » est donnée deux fois.").arg(key));
    seen.insert(key);
    *field = value;
  }
  // Only the schema is required, and the other fields may stay empty. A missing schema is reported
  // at the last piece of the split, which is the empty one after the final newline when the text
  // ends in one.
  if (place.schema.isEmpty())
    return refuse(lines.size(), QStringLiteral("the schema is missing."),
                  QStringLiteral("le schéma manque."));
  return place;
}

std::optional<ServerPlace> ReadServerMarker(const QString& markerPath) {
  QFile f(markerPath);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  // A marker is a few lines; anything larger is not one of ours.
  const QByteArray text = f.read(4096);
  return ParseServerMarker(text);
}

// Writes only the non-empty fields, in kPlaceKeys order, so ParseServerMarker reads back the same
// place. For example, host db and schema garden give the header, then host=db, then schema=garden.
QByteArray ServerMarkerText(const ServerPlace& place) {
  QByteArray out = QByteArray(kServerMarkerHeader) + '\n';
  for (const char* key : kPlaceKeys) {
    const QString* v = fieldOf(place, key);
    if (!v->isEmpty()) out += QByteArray(key) + '=' + v->toUtf8() + '\n';
  }
  return out;
}

// A service name alone names the place. Otherwise, host /var/run/postgresql, port 5433, no dbname
// and user grower give localhost:5433/grower.
QString ServerPlaceText(const ServerPlace& place) {
  if (!place.service.isEmpty()) return QStringLiteral("service %1").arg(place.service);
  // A socket folder is this computer's server: its path says nothing more.
  QString host = place.host.isEmpty() || place.host.startsWith('/') ? QStringLiteral("localhost")
                                                                     : place.host;
  if (!place.port.isEmpty()) host += ':' + place.port;
  return host + '/' + (place.dbname.isEmpty() ? place.user : place.dbname);
}

// Doubles each inner quote before wrapping the name: a"b becomes "a""b".
QString serverName(const QString& identifier) {
  QString n = identifier;
  n.replace('"', QStringLiteral("\"\""));
  return '"' + n + '"';
}

// ------------------------------------------------------------ ServerResult

ServerResult::~ServerResult() { PQclear(r_); }

// Frees the result held so far, then takes the other's result and leaves the other empty. Moving
// onto itself changes nothing.
ServerResult& ServerResult::operator=(ServerResult&& o) noexcept {
  if (this != &o) {
    PQclear(r_);
    r_ = o.r_;
    o.r_ = nullptr;
  }
  return *this;
}

// With no result held, both counts are 0. The cell accessors expect a held result and a row and
// column within these counts.
int ServerResult::rows() const { return r_ ? PQntuples(r_) : 0; }
int ServerResult::columns() const { return r_ ? PQnfields(r_) : 0; }
bool ServerResult::isNull(int row, int col) const { return PQgetisnull(r_, row, col) != 0; }
QString ServerResult::text(int row, int col) const {
  return QString::fromUtf8(PQgetvalue(r_, row, col), PQgetlength(r_, row, col));
}
const char* ServerResult::raw(int row, int col) const { return PQgetvalue(r_, row, col); }
int ServerResult::rawLength(int row, int col) const { return PQgetlength(r_, row, col); }
// Parses the cell's text without copying it. Text that is not a whole number gives 0.
qint64 ServerResult::int64(int row, int col) const {
  return QByteArray::fromRawData(PQgetvalue(r_, row, col), PQgetlength(r_, row, col)).toLongLong();
}
// PQcmdTuples gives an empty string for commands that report no count, which reads as 0.
int ServerResult::affected() const {
  const char* n = r_ ? PQcmdTuples(r_) : "";
  return n && *n ? atoi(n) : 0;
}

// -------------------------------------------------------- ServerConnection

namespace {
QString connectionFailure(pg_conn* conn) {
  QString msg = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
  return msg;
}

// Keeps the program's notices (a NOTICE of DROP ... CASCADE) off stderr.
void quietNotices(void*, const char*) {}
}  // namespace

ServerConnection::ServerConnection(const ServerPlace& place) : place_(place) {
  // Empty values are left out, so libpq falls back to its defaults and environment for them. No
  // password is passed, so libpq looks one up in its password file.
  std::vector<QByteArray> keys, values;
  auto add = [&](const char* k, const QString& v) {
    if (v.isEmpty()) return;
    keys.push_back(k);
    values.push_back(v.toUtf8());
  };
  add("service", place.service);
  add("host", place.host);
  add("port", place.port);
  add("dbname", place.dbname);
  add("user", place.user);
  add("application_name", QStringLiteral("Verdanthelion"));
  add("client_encoding", QStringLiteral("UTF8"));
  // A server that does not answer is told within seconds, not minutes.
  add("connect_timeout", QStringLiteral("10"));
  std::vector<const char*> k, v;
  for (size_t i = 0; i < keys.size(); ++i) {
    k.push_back(keys[i].constData());
    v.push_back(values[i].constData());
  }
  // Both arrays end with a null entry. Passing 0 as the expand flag makes libpq take dbname as a
  // plain name.
  k.push_back(nullptr);
  v.push_back(nullptr);
  conn_ = PQconnectdbParams(k.data(), v.data(), 0);
  // A failed attempt still returns an object that holds the reason. It is read and freed before
  // the throw, so a constructor that throws owns nothing.
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
    const QString why = conn_ ? connectionFailure(conn_) : QStringLiteral("out of memory");
    PQfinish(conn_);
    conn_ = nullptr;
    throw ServerError(L(QStringLiteral("Cannot reach the server %1: %2"),
                        QStringLiteral("Impossible de joindre le serveur %1 : %2"))
                          .arg(ServerPlaceText(place), why));
  }
  PQsetNoticeProcessor(conn_, quietNotices, nullptr);
  prepareSession();
}

// Runs after each connect and each reset, because a new session keeps neither these settings nor
// the LISTEN that changesTold needs. With no parameters, PQexec accepts the three SETs in one
// string.
void ServerConnection::prepareSession() {
  // Numbers come back in full; a writer that waits on another's lock is
  // told so within seconds rather than left hanging.
  exec(QStringLiteral("SET datestyle = ISO; SET extra_float_digits = 3; SET lock_timeout = '10s'"));
  exec(QStringLiteral("LISTEN %1").arg(QLatin1String(kServerChannel)));
}

ServerConnection::~ServerConnection() { PQfinish(conn_); }

namespace {
// Takes the SQLSTATE and message from the result when there is one, and otherwise the connection's
// message. It frees the result before throwing.
[[noreturn]] void throwResult(pg_conn* conn, pg_result* r) {
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  QString msg = r ? QString::fromUtf8(PQresultErrorMessage(r)).trimmed() : QString();
  if (msg.isEmpty()) msg = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
  const QString code = state ? QString::fromLatin1(state) : QString();
  PQclear(r);
  throw ServerError(msg, code);
}
}  // namespace

namespace {
// Parameters as libpq takes them: text, null pointers for NULL.
struct TextParams {
  // held keeps the bytes alive while values points into them. An invalid or null QVariant stays a
  // null pointer, which libpq sends as SQL NULL.
  explicit TextParams(const std::vector<QVariant>& params)
      : held(params.size()), values(params.size(), nullptr) {
    for (size_t i = 0; i < params.size(); ++i) {
      const QVariant& p = params[i];
      if (!p.isValid() || p.isNull()) continue;
      if (p.typeId() == QMetaType::Double) {
        const double d = p.toDouble();
        // Below 9e15 a double is still exact, so a whole number is written as an integer: 42.0
        // gives "42". Other values get 17 significant digits, as with 0.1, which gives
        // 0.10000000000000001, and that reads back as the same double.
        held[i] = (d == double(qint64(d)) && std::abs(d) < 9e15) ? QByteArray::number(qint64(d))
                                                                  : QByteArray::number(d, 'g', 17);
      } else {
        held[i] = p.toString().toUtf8();
      }
      values[i] = held[i].constData();
    }
  }
  std::vector<QByteArray> held;
  std::vector<const char*> values;
};
}  // namespace

std::vector<ServerResult> ServerConnection::execTogether(const std::vector<Step>& steps) {
  std::vector<ServerResult> out;
  // A single step goes through exec and keeps its one reconnect. A batch is never retried.
  if (steps.size() == 1) {
    out.push_back(exec(steps[0].sql, steps[0].params));
    return out;
  }
  if (!PQenterPipelineMode(conn_)) {
    // Not possible (a result still pending): one after the other.
    for (const Step& s : steps) out.push_back(exec(s.sql, s.params));
    return out;
  }
  ++roundTrips_;
  bool sent = true;
  // Once a send fails, the remaining steps and the sync are not sent.
  for (const Step& s : steps) {
    const TextParams p(s.params);
    sent = sent && PQsendQueryParams(conn_, s.sql.toUtf8().constData(), int(s.params.size()),
                                     nullptr, p.values.data(), nullptr, nullptr, 0);
  }
  sent = sent && PQpipelineSync(conn_);
  pg_result* failure = nullptr;
  // Every answer is read up to the sync, whatever failed on the way.
  for (size_t i = 0; sent && i <= steps.size();) {
    pg_result* r = PQgetResult(conn_);
    if (!r) {
      if (PQstatus(conn_) == CONNECTION_BAD) break;
      continue;  // the end of one statement's results
    }
    const ExecStatusType st = PQresultStatus(r);
    if (st == PGRES_PIPELINE_SYNC) {
      PQclear(r);
      break;
    }
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
      out.emplace_back(r);
    } else if (st == PGRES_PIPELINE_ABORTED) {
      PQclear(r);
    } else if (!failure) {
      failure = r;
    } else {
      PQclear(r);
    }
    ++i;
  }
  // Leaves pipeline mode before any throw, so plain statements can run again.
  PQexitPipelineMode(conn_);
  // Fewer results than steps also counts as a failure. With no failed result, throwResult uses the
  // connection's message.
  if (failure || !sent || out.size() != steps.size()) throwResult(conn_, failure);
  return out;
}

ServerResult ServerConnection::exec(const QString& sql, const std::vector<QVariant>& params) {
  const QByteArray text = sql.toUtf8();
  const TextParams p(params);
  const std::vector<const char*>& values = p.values;
  // A connection the server or the network dropped between transactions
  // is made again once, and the statement sent again: nothing of a
  // transaction is lost that way. Inside one, the failure is told.
  const bool idle = PQtransactionStatus(conn_) == PQTRANS_IDLE;
  for (int attempt = 0;; ++attempt) {
    ++roundTrips_;
    pg_result* r = params.empty()
                       ? PQexec(conn_, text.constData())
                       : PQexecParams(conn_, text.constData(), int(params.size()), nullptr,
                                      values.data(), nullptr, nullptr, 0);
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return ServerResult(r);
    // A resend happens only on the first attempt, for a statement sent while idle with depth_ at
    // 0, and only when the connection itself is bad. BEGIN is never resent, because begin raises
    // depth_ before sending it.
    if (attempt > 0 || !idle || depth_ > 0 || PQstatus(conn_) != CONNECTION_BAD) throwResult(conn_, r);
    PQclear(r);
    // PQreset reconnects with the same parameters, and the session is prepared again before the
    // statement is resent.
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) throwResult(conn_, nullptr);
    ++resets_;
    prepareSession();
  }
}

// Only the outermost begin sends BEGIN. If it fails, depth_ returns to 0 so that the next begin
// tries again.
void ServerConnection::begin() {
  if (depth_++ == 0) {
    try {
      exec(QStringLiteral("BEGIN"));
    } catch (...) {
      depth_ = 0;
      throw;
    }
  }
}

// An unmatched commit does nothing, and inner commits only lower depth_. COMMIT goes out when
// depth_ reaches 0, so depth_ is already 0 if the COMMIT fails.
void ServerConnection::commit() {
  if (depth_ == 0) return;
  if (--depth_ > 0) return;
  exec(QStringLiteral("COMMIT"));
}

// Ends the whole transaction at any depth, and clears depth_ before sending the ROLLBACK.
void ServerConnection::rollback() {
  if (depth_ == 0) return;
  depth_ = 0;
  try {
    exec(QStringLiteral("ROLLBACK"));
  } catch (const ServerError&) {
    // A broken connection has no transaction left to end.
  }
}

// Reads whatever has arrived without waiting for more. Each payload from another session is
// returned once, in order of first arrival. With no connection or a failed read, the list is
// empty.
QStringList ServerConnection::changesTold() {
  QStringList out;
  if (!conn_ || !PQconsumeInput(conn_)) return out;
  while (PGnotify* n = PQnotifies(conn_)) {
    // Our own commits are known already.
    if (n->be_pid != PQbackendPID(conn_)) {
      const QString told = QString::fromUtf8(n->extra);
      if (!out.contains(told)) out << told;
    }
    PQfreemem(n);
  }
  return out;
}

}  // namespace vdl
