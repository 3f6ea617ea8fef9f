/*
 * Wraps SQLite as the program's table engine: one connection, to a file in the user's data folder
 * or else in memory, onto which each table file is attached under a generated alias, and
 * team-database tables as virtual tables in in-memory attachments. resolve rewrites table names in
 * a statement into alias."table" references, attaching files as needed and counting references;
 * release and detachUnused drop attachments no statement still counts. Statement wraps a prepared
 * statement and hands read-only selects back to the engine, which keeps up to 48 for reuse. The
 * connection gets a case-insensitive collation and a LIKE that folds case beyond ASCII. Failures
 * surface as EngineError, or EngineDiskFull when space ran out.
 */
#include "store/engine.h"

#include <cerrno>

#include <sqlite3.h>
#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include "store/filesets.h"
#include "store/schema.h"
#include "store/server_tables.h"
#include "store/sqltext.h"

namespace vdl {

// ---------------------------------------------------------------- Statement

namespace {
// The engine while it exists; statements may be finished after it is gone.
Engine* liveEngine = nullptr;
}  // namespace

void throwEngineFailure(sqlite3* db, int rc) {
  const QString raw = QString::fromUtf8(sqlite3_errmsg(db));
  const int error = sqlite3_system_errno(db);
  // The mask keeps the primary result code of an extended one; the operating system's errno
  // catches a full disk or quota that SQLite reports otherwise.
  if ((rc & 0xff) == SQLITE_FULL || error == ENOSPC || error == EDQUOT)
    throw EngineDiskFull(L(QStringLiteral("The disk is full: the change could not be written, and nothing of it "
                            "was kept.\nFree some space on the disk, then try again."),
             QStringLiteral("Le disque est plein : la modification n'a pas pu être écrite, et rien "
                            "n'en a été gardé.\nLibérez de la place sur le disque, puis "
                            "recommencez.")));
  throw EngineError(raw);
}

// A kept statement of the same text on the engine's connection is taken over instead of preparing
// again.
Statement::Statement(sqlite3* db, const QString& sql) : db_(db), sql_(sql) {
  if (liveEngine && db == liveEngine->db()) {
    stmt_ = liveEngine->takeKept(sql);
    if (stmt_) return;
  }
  const QByteArray utf8 = sql.toUtf8();
  if (sqlite3_prepare_v2(db, utf8.constData(), utf8.size(), &stmt_, nullptr) != SQLITE_OK) {
    const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
    // Finalizing a null statement does nothing, so this is harmless when prepare left none.
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    throw EngineError(QStringLiteral("Invalid statement: %1").arg(msg));
  }
}

Statement::~Statement() {
  // Finalized here unless the engine still lives, owns this connection and accepts the statement
  // for reuse; after the engine is gone, every statement finalizes itself.
  if (!stmt_ || !liveEngine || db_ != liveEngine->db() || !liveEngine->keep(sql_, stmt_))
    sqlite3_finalize(stmt_);
}

void Statement::bind(int index, const QVariant& v) {
  int rc;
  if (!v.isValid() || v.isNull()) {
    rc = sqlite3_bind_null(stmt_, index);
  } else {
    // Bool and all integer types are bound as 64-bit integers; anything else that is not floating
    // point goes as UTF-8 text, copied by SQLite because the buffer dies at the end of the block.
    switch (v.typeId()) {
      case QMetaType::Int:
      case QMetaType::LongLong:
      case QMetaType::UInt:
      case QMetaType::ULongLong:
      case QMetaType::Bool:
        rc = sqlite3_bind_int64(stmt_, index, v.toLongLong());
        break;
      case QMetaType::Double:
      case QMetaType::Float:
        rc = sqlite3_bind_double(stmt_, index, v.toDouble());
        break;
      default: {
        const QByteArray b = v.toString().toUtf8();
        rc = sqlite3_bind_text(stmt_, index, b.constData(), b.size(), SQLITE_TRANSIENT);
      }
    }
  }
  if (rc != SQLITE_OK) throw EngineError(QString::fromUtf8(sqlite3_errmsg(db_)));
}

void Statement::bind(const QString& name, const QVariant& value) {
  const QByteArray key = (':' + name).toUtf8();
  const int idx = sqlite3_bind_parameter_index(stmt_, key.constData());
  // A name the statement does not use is ignored.
  if (idx > 0) bind(idx, value);
}

int Statement::parameterCount() const { return sqlite3_bind_parameter_count(stmt_); }

QString Statement::parameterName(int index) const {
  const char* n = sqlite3_bind_parameter_name(stmt_, index);
  QString s = n ? QString::fromUtf8(n) : QString();
  // The colon is stripped so the name matches what bind(name, value) takes.
  if (s.startsWith(':')) s.remove(0, 1);
  return s;
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Resetting clears the failed step so the statement can be stepped or kept again.
  sqlite3_reset(stmt_);
  throwEngineFailure(db_, rc);
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  // Bindings are cleared too, so every parameter must be bound again before the next step.
  sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }

QString Statement::columnName(int i) const {
  return QString::fromUtf8(sqlite3_column_name(stmt_, i));
}

QString Statement::columnDeclType(int i) const {
  const char* d = sqlite3_column_decltype(stmt_, i);
  return d ? QString::fromUtf8(d) : QString();
}

QVariant Statement::column(int i) const { return fromSqlite(stmt_, i); }

qint64 Statement::columnInt64(int i) const { return sqlite3_column_int64(stmt_, i); }

QVariant fromSqlite(sqlite3_stmt* stmt, int col) {
  switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_NULL: return QVariant();
    // Integers come back as doubles: a stored 42 reads as QVariant(42.0).
    case SQLITE_INTEGER: return QVariant(double(sqlite3_column_int64(stmt, col)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt, col));
    // Text and blobs alike are read as UTF-8 text, using the byte count rather than a terminator.
    default: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
      return QVariant(QString::fromUtf8(p, sqlite3_column_bytes(stmt, col)));
    }
  }
}

// ------------------------------------------------------------------- Engine

Engine& Engine::instance() {
  // Created on first use and destroyed at program exit.
  static Engine e;
  return e;
}

namespace {

// Compares as QString's case-insensitive comparison does (full case folding).
int compareNoCase(void*, int n1, const void* s1, int n2, const void* s2) {
  const QString a = QString::fromUtf8(static_cast<const char*>(s1), n1);
  const QString b = QString::fromUtf8(static_cast<const char*>(s2), n2);
  const int c = a.compare(b, Qt::CaseInsensitive);
  // Narrowed to -1, 0 or 1.
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// LIKE that ignores letter case beyond ASCII as well ("été" finds "Été"),
// with SQL's two wildcards and its ESCAPE character. Accents still count.
char32_t nextCodePoint(const unsigned char*& p, const unsigned char* end) {
  // Decodes one UTF-8 sequence and advances p past it: bytes C3 A9 give (0x03 << 6) | 0x29 = 0xE9.
  // A stray continuation byte or an invalid lead byte gives U+FFFD.
  const unsigned c = *p++;
  if (c < 0x80) return c;
  int more;
  char32_t cp;
  if ((c & 0xE0) == 0xC0) {
    more = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    more = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    more = 3;
    cp = c & 0x07;
  } else {
    return 0xFFFD;
  }
  for (; more > 0 && p < end && (*p & 0xC0) == 0x80; --more) cp = (cp << 6) | (*p++ & 0x3F);
  // A sequence cut short by the end or by a non-continuation byte gives U+FFFD, leaving that byte
  // for the next call.
  return more == 0 ? cp : 0xFFFD;
}

char32_t foldCase(char32_t c) {
  // ASCII is folded directly; everything else goes through Qt's full case folding.
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  return QChar::toCaseFolded(c);
}

// A pattern decoded once per statement: each item a folded character, or
// one of the wildcards.
struct LikePattern {
  // Both markers lie above any value a UTF-8 sequence can decode to, so no character is mistaken
  // for a wildcard.
  static constexpr char32_t kAny = 0xFFFFFFFF, kOne = 0xFFFFFFFE;
  std::vector<char32_t> items;
  char32_t escape;
};

// The caller owns the result; likeFunction hands it to SQLite with a deleter.
LikePattern* decodePattern(const unsigned char* p, int n, char32_t escape) {
  auto* pattern = new LikePattern;
  pattern->escape = escape;
  const unsigned char* end = p + n;
  while (p < end) {
    char32_t c = nextCodePoint(p, end);
    // An escaped character is kept as a literal, even '%' or '_'; an escape as the last character
    // falls through as an ordinary one.
    if (c == escape && p < end) {
      pattern->items.push_back(foldCase(nextCodePoint(p, end)));
      continue;
    }
    if (c == '%') {
      // Runs of '%' match as one.
      if (pattern->items.empty() || pattern->items.back() != LikePattern::kAny)
        pattern->items.push_back(LikePattern::kAny);
    } else if (c == '_') {
      pattern->items.push_back(LikePattern::kOne);
    } else {
      pattern->items.push_back(foldCase(c));
    }
  }
  return pattern;
}

// Greedy matching that backtracks only to the last '%'. Pattern a%c on "abc": a matches; % records
// b; b fails against c, so % takes b and matching resumes at c, which matches, and the pattern is
// used up.
bool likeMatches(const LikePattern& pattern, const unsigned char* t, int n) {
  const auto& items = pattern.items;
  const size_t count = items.size();
  const unsigned char* end = t + n;
  size_t pi = 0;
  size_t starItem = SIZE_MAX;
  const unsigned char* starText = nullptr;
  while (t < end) {
    if (pi < count && items[pi] == LikePattern::kAny) {
      starItem = pi++;
      starText = t;
      continue;
    }
    const unsigned char* after = t;
    const char32_t c = nextCodePoint(after, end);
    if (pi < count && (items[pi] == LikePattern::kOne || items[pi] == foldCase(c))) {
      ++pi;
      t = after;
      continue;
    }
    if (starItem == SIZE_MAX) return false;
    // Let the last '%' take one more character and try again from there.
    pi = starItem + 1;
    nextCodePoint(starText, end);
    t = starText;
  }
  while (pi < count && items[pi] == LikePattern::kAny) ++pi;
  return pi == count;
}

void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  // like(pattern, text [, escape]) as SQLite calls it for "text LIKE pattern".
  char32_t escape = 0xFFFFFFFD;  // none
  if (argc == 3) {
    const auto* e = sqlite3_value_text(argv[2]);
    const int en = sqlite3_value_bytes(argv[2]);
    // A NULL escape leaves no result set, which SQLite returns as NULL.
    if (!e) return;
    const unsigned char* ep = e;
    // The escape must decode to exactly one code point: empty text or a second character is an
    // error.
    if (en == 0 || (escape = nextCodePoint(ep, e + en), ep != e + en)) {
      sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
      return;
    }
  }
  const auto* t = sqlite3_value_text(argv[1]);
  // SQLite hands back the decoded pattern only while argument 0 is unchanged; a different escape
  // needs a new decode.
  auto* kept = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
  if (kept && kept->escape == escape) {
    if (t) sqlite3_result_int(ctx, likeMatches(*kept, t, sqlite3_value_bytes(argv[1])));
    return;
  }
  const auto* p = sqlite3_value_text(argv[0]);
  // A function that sets no result returns NULL.
  if (!p || !t) return;  // NULL LIKE x, x LIKE NULL: NULL
  auto* pattern = decodePattern(p, sqlite3_value_bytes(argv[0]), escape);
  sqlite3_result_int(ctx, likeMatches(*pattern, t, sqlite3_value_bytes(argv[1])));
  // Kept for the next rows while the pattern stays the same; SQLite may
  // drop it at once, so it is not used after this.
  sqlite3_set_auxdata(ctx, 0, pattern, [](void* d) { delete static_cast<LikePattern*>(d); });
}

// A file of the user's that outlives the process: after a crash, the
// super-journal beside it tells which table journals belong to a commit.
QString mainDatabaseFile() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (!dir.isEmpty()) dir += QStringLiteral("/Verdanthelion");
  // Falls back to the temporary folder when there is no data location or the folder cannot be
  // made.
  if (dir.isEmpty() || !QDir().mkpath(dir)) dir = QDir::tempPath();
  return dir + QStringLiteral("/engine.db");
}

// A kill in the middle of a commit can leave a super-journal that no table
// journal names any more; one whose journals are all gone is of no use.
void removeOrphanSuperJournals(const QString& mainFile) {
  const QFileInfo main(mainFile);
  const QDir dir = main.absoluteDir();
  // Super-journals sit beside the main file as engine.db-mj*, holding journal names separated by
  // NUL bytes.
  for (const QString& name : dir.entryList({main.fileName() + "-mj*"}, QDir::Files | QDir::Hidden)) {
    QFile f(dir.filePath(name));
    // A file over 1 MiB is not read and is left in place.
    if (!f.open(QIODevice::ReadOnly) || f.size() > (1 << 20)) continue;
    bool needed = false;
    for (const QByteArray& journal : f.readAll().split('\0'))
      if (!journal.isEmpty() && QFileInfo::exists(QFile::decodeName(journal))) needed = true;
    f.close();
    // Removed only when none of the journals it names still exists.
    if (!needed) QFile::remove(f.fileName());
  }
}

}  // namespace

QString sqlName(const QString& tableName) {
  QString n = tableName;
  // Embedded quotes are doubled: a"b becomes "a""b".
  n.replace('"', QStringLiteral("\"\""));
  return '"' + n + '"';
}

Engine::Engine() {
  mainFile_ = mainDatabaseFile();
  if (sqlite3_open_v2(QFile::encodeName(mainFile_).constData(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // Without a file on disk, multi-table commits are only atomic while the
    // process lives; still better than no engine.
    sqlite3_close(db_);
    mainFile_.clear();
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK)
      throw EngineError(QStringLiteral("Cannot start the table engine"));
  }
  if (!mainFile_.isEmpty()) removeOrphanSuperJournals(mainFile_);
  // A table locked by another copy is waited on for up to five seconds before the step fails as
  // busy.
  sqlite3_busy_timeout(db_, 5000);
  sqlite3_create_collation_v2(db_, kNoCaseCollation, SQLITE_UTF8, nullptr, compareNoCase, nullptr);
  // Replaces the built-in like for both argument counts, so every LIKE on this connection uses the
  // folding version.
  for (int args : {2, 3})
    sqlite3_create_function_v2(db_, "like", args, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               likeFunction, nullptr, nullptr, nullptr);
  servers_ = std::make_unique<ServerTables>(db_);
  // Set last, so statements are kept only once the engine is fully built.
  liveEngine = this;
}

Engine::~Engine() {
  // Cleared first, so statements destroyed from here on finalize themselves instead of being kept.
  liveEngine = nullptr;
  dropKept();
  // close_v2 defers the actual close until any statement still open is finalized.
  sqlite3_close_v2(db_);
  servers_.reset();
}

void Engine::beginServers() { servers_->engineBegin(); }
void Engine::commitServers() { servers_->engineCommit(); }
void Engine::rollbackServers() { servers_->engineRollback(); }

std::optional<ServerPlace> Engine::serverOf(const QString& alias) const {
  auto it = attached_.find(alias);
  return it == attached_.end() ? std::nullopt : it->second.place;
}

bool Engine::serverChangedElsewhere(const QString& alias) {
  const std::optional<ServerPlace> place = serverOf(alias);
  try {
    // A server that cannot be asked counts as not changed.
    return place && servers_->changedElsewhere(*place, TableId(attached_.at(alias).serverTable));
  } catch (const ServerError&) {
    return false;
  }
}

Engine::Neighbourhood::Neighbourhood(Engine& engine, const QString& dir,
                                     const QString& personsTable, int personId, int generationsUp,
                                     bool offspring)
    : engine_(engine) {
  // A pedigree refresh of a file database costs nothing more.
  if (!engine.servers_->inUse()) return;
  try {
    alias_ = engine.attach(withSeparator(dir) + personsTable + QStringLiteral(".db"));
    if (const auto place = engine.serverOf(alias_)) {
      // The attachment is counted until the destructor releases it, even when the read itself
      // fails.
      engine.servers_->readNeighbourhood(*place, personId, generationsUp, offspring);
      read_ = true;
    }
  } catch (const std::exception&) {
    // The lookups themselves will tell what is wrong.
  }
}

Engine::ServerSnapshot::ServerSnapshot(Engine& engine) : engine_(engine) {
  engine.servers_->beginSnapshot();
}

Engine::ServerSnapshot::~ServerSnapshot() {
  try {
    // Errors on ending are swallowed, as a destructor must not throw.
    engine_.servers_->endSnapshot();
  } catch (const std::exception&) {
    // Read only: nothing was to be kept.
  }
}

Engine::Neighbourhood::~Neighbourhood() {
  if (read_) engine_.servers_->forgetNeighbourhood();
  if (!alias_.isEmpty()) engine_.release({alias_});
}

namespace {
// The team database whose marker stands where `file`, a table file, would
// be: the marker of the database the file's name belongs to.
std::optional<std::pair<ServerPlace, TableId>> serverTableAt(const QString& file) {
  const QFileInfo info(file);
  const QString name = info.fileName();
  for (const auto& e : databaseFileSet()) {
    // Only entries that name a table and whose suffix ends the file name are tried; the first
    // marker found beside the file wins.
    if (e.table < 0 || !name.endsWith(QLatin1String(e.suffix))) continue;
    const QString base = name.left(name.size() - int(qstrlen(e.suffix)));
    if (base.isEmpty()) continue;
    const std::optional<ServerPlace> place =
        ReadServerMarker(info.absolutePath() + '/' + base + QStringLiteral(".vdl"));
    if (place) return std::make_pair(*place, TableId(e.table));
  }
  return std::nullopt;
}
}  // namespace

namespace {
// Upper bound of kept statements; the oldest is finalized when another is kept.
constexpr size_t kKeptStatements = 48;
}

sqlite3_stmt* Engine::takeKept(const QString& sql) {
  // Searches newest first and removes the entry, so one statement is never held by two Statement
  // objects.
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it)
    if (it->first == sql) {
      sqlite3_stmt* st = it->second;
      kept_.erase(std::next(it).base());
      return st;
    }
  return nullptr;
}

bool Engine::keep(const QString& sql, sqlite3_stmt* stmt) {
  // Only reads: they hold nothing once reset, and the lookups are reads.
  if (!sqlite3_stmt_readonly(stmt) || !sql.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
    return false;
  // Reset and unbound before being stored, so a reused statement starts clean.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (kept_.size() >= kKeptStatements) {
    sqlite3_finalize(kept_.front().second);
    kept_.erase(kept_.begin());
  }
  kept_.emplace_back(sql, stmt);
  return true;
}

void Engine::dropKept() {
  for (auto& [sql, st] : kept_) sqlite3_finalize(st);
  kept_.clear();
}

void Engine::exec(const QString& sql) {
  // sqlite3_exec runs every statement in the text, one after another.
  const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throwEngineFailure(db_, rc);
}

void Engine::rollbackIfOpen() {
  // Autocommit off means a transaction is open; the rollback's own result is ignored.
  if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Begins only when no transaction is open, so inside one it joins the outer; if BEGIN fails, reads
// go on without a transaction.
Engine::ReadTogether::ReadTogether(Engine& engine)
    : db_(engine.db_),
      began_(sqlite3_get_autocommit(db_) != 0 &&
             sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK) {}

Engine::ReadTogether::~ReadTogether() {
  // Commits only what this object began.
  if (began_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
}

namespace {
// A file replaced under the same name (restore, destroy then create) must not
// be served from a stale attachment.
QString fileIdentity(const QString& file) {
  struct stat st {};
  // Device and inode name the file itself; empty when it does not exist.
  if (::stat(QFile::encodeName(file).constData(), &st) != 0) return {};
  return QStringLiteral("%1:%2").arg(st.st_dev).arg(st.st_ino);
}
}  // namespace

QString Engine::attach(const QString& file) {
  const QString canonical = QFileInfo(file).absoluteFilePath();
  QString identity = fileIdentity(canonical);
  std::optional<std::pair<ServerPlace, TableId>> server;
  // No file on disk: the path must be a team-database table, identified by its server place and
  // table.
  if (identity.isEmpty()) {
    server = serverTableAt(canonical);
    if (!server) throw EngineError(QStringLiteral("Table does not exist: %1").arg(file));
    identity = QStringLiteral("server:%1/%2/%3")
                   .arg(ServerPlaceText(server->first), server->first.schema)
                   .arg(int(server->second));
  }
  for (auto& [alias, a] : attached_) {
    // Reuse needs both path and identity to match; a file replaced under the same name gets a new
    // attachment while the old one waits for its references to end.
    if (a.file == canonical && a.identity == identity) {
      ++a.refs;
      return alias;
    }
  }
  // Unused attachments go first, keeping down the number of attached databases, which SQLite
  // limits.
  detachUnused();
  const QString alias = QStringLiteral("vdl%1").arg(nextAlias_++);
  if (server) {
    int argument;
    try {
      argument = servers_->tableArgument(server->first, server->second);
    } catch (const ServerError& e) {
      throw EngineError(QString::fromUtf8(e.what()));
    }
    // A server table lives as a virtual table of module vdl_server in an in-memory attachment,
    // detached again if creating it fails.
    exec(QStringLiteral("ATTACH DATABASE ':memory:' AS %1").arg(alias));
    const QString table = QLatin1String(layout(server->second).name);
    try {
      exec(QStringLiteral("CREATE VIRTUAL TABLE %1.\"%2\" USING vdl_server(%3)")
               .arg(alias, table)
               .arg(argument));
    } catch (const EngineError&) {
      exec(QStringLiteral("DETACH DATABASE %1").arg(alias));
      throw;
    }
    attached_[alias] = Attached{canonical, identity, table, 1, server->first, int(server->second)};
    return alias;
  }
  {
    // The path is bound as a parameter, so it needs no quoting.
    Statement st(db_, QStringLiteral("ATTACH DATABASE ? AS %1").arg(alias));
    st.bind(1, canonical);
    try {
      st.step();
    } catch (const EngineError& e) {
      throw EngineError(QStringLiteral("Cannot open table %1: %2").arg(file, e.what()));
    }
  }
  Attached a{canonical, identity, QString(), 1, std::nullopt, -1};
  try {
    // A rollback journal is the mode in which a commit over several attached files is atomic
    // through the super-journal.
    exec(QStringLiteral("PRAGMA %1.journal_mode=DELETE").arg(alias));
    exec(QStringLiteral("PRAGMA %1.synchronous=FULL").arg(alias));
    // Lists are read in index order, not storage order: a page cache of a
    // few megabytes per table keeps those reads from thrashing.
    exec(QStringLiteral("PRAGMA %1.cache_size=-16384").arg(alias));
    // The file's table is the first one it created, by rowid in its schema.
    Statement st(db_, QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type='table' "
                                     "ORDER BY rowid LIMIT 1")
                          .arg(alias));
    if (st.step()) a.table = st.column(0).toString();
  } catch (const EngineError&) {
    a.table.clear();
  }
  if (a.table.isEmpty()) {
    // Kept statements are dropped before detaching, as detachUnused does.
    dropKept();
    exec(QStringLiteral("DETACH DATABASE %1").arg(alias));
    throw EngineError(QStringLiteral("%1 is not a table file").arg(file));
  }
  attached_[alias] = a;
  return alias;
}

namespace {
// Keywords after which commas no longer introduce tables.
bool endsFromList(const QString& upper) {
  static const QSet<QString> words = {"WHERE", "ORDER",  "GROUP", "HAVING",  "LIMIT",
                                      "UNION", "EXCEPT", "INTERSECT", "WINDOW", "SET",
                                      "VALUES", "RETURNING"};
  return words.contains(upper);
}
}  // namespace

QString Engine::tableIn(const QString& alias) {
  auto it = attached_.find(alias);
  return it == attached_.end() ? QString() : it->second.table;
}

void Engine::release(const std::vector<QString>& aliases) {
  for (const auto& alias : aliases) {
    auto it = attached_.find(alias);
    // References never go below zero, and unknown aliases are ignored.
    if (it != attached_.end() && it->second.refs > 0) --it->second.refs;
  }
  detachUnused();
}

void Engine::detachUnused() {
  // SQLite cannot detach inside a transaction, so unused attachments wait for the next release or
  // attach outside one.
  if (sqlite3_get_autocommit(db_) == 0) return;  // never inside a transaction
  for (auto it = attached_.begin(); it != attached_.end();) {
    if (it->second.refs == 0) {
      // A kept statement naming the file would outlive its schema.
      dropKept();
      sqlite3_exec(db_, QStringLiteral("DETACH DATABASE %1").arg(it->first).toUtf8().constData(),
                   nullptr, nullptr, nullptr);
      it = attached_.erase(it);
    } else {
      ++it;
    }
  }
}

// Example: "select max(x) from Persons" with folder d attaches d/Persons.db as some vdlN and
// becomes "select max(x) from vdlN."T" AS "Persons"", T being the file's table. Names follow FROM,
// JOIN, UPDATE and INTO, or a comma of the FROM list. On success the caller owns the references in
// out.aliases.
Engine::Resolved Engine::resolve(const QString& sql, const QString& dir) {
  Resolved out;
  const auto tokens = tokenize(sql);
  QString result;
  bool expectTable = false;  // the next identifier names a table
  bool inFrom = false;       // inside a FROM list, where commas introduce tables
  int depth = 0;
  int fromDepth = -1;
  try {
    for (size_t i = 0; i < tokens.size(); ++i) {
      const Token& t = tokens[i];
      const QString upper = t.text.toUpper();
      // Depth is tracked so that commas inside a call or subquery of the FROM list do not
      // introduce tables.
      if (t.kind == Token::Punct && t.text == "(") ++depth;
      if (t.kind == Token::Punct && t.text == ")") {
        --depth;
        // Closing the parenthesis around the FROM list ends it.
        if (inFrom && depth < fromDepth) inFrom = false;
      }
      // A subquery in place of a table name is left as it is.
      if (expectTable && t.kind != Token::Space && t.kind != Token::Identifier) expectTable = false;
      if (expectTable && t.kind == Token::Identifier) {
        expectTable = false;
        const QString name = t.unquoted();
        const QString file = withSeparator(dir) + name + ".db";
        const QString alias = attach(file);
        out.aliases.push_back(alias);
        const QString table = tableIn(alias);
        if (out.firstAlias.isEmpty()) {
          out.firstAlias = alias;
          out.firstTable = table;
        }
        result += QStringLiteral("%1.\"%2\"").arg(alias, table);
        // Keep the bound name usable as a qualifier in the rest of the statement.
        const Token* next = nextSignificant(tokens, i);
        // A following identifier that is not a clause keyword is the statement's own alias;
        // otherwise the bare name is added as one.
        const bool hasAlias =
            next && (next->kind == Token::Identifier && !isClauseKeyword(next->text));
        if (!hasAlias) result += QStringLiteral(" AS ") + sqlName(name);
        continue;
      }
      if (t.kind == Token::Identifier) {
        if (upper == "FROM" || upper == "JOIN" || upper == "UPDATE" || upper == "INTO") {
          expectTable = true;
          if (upper == "FROM") {
            inFrom = true;
            fromDepth = depth;
          }
        } else if (inFrom && depth == fromDepth && endsFromList(upper)) {
          inFrom = false;
        }
      } else if (t.kind == Token::Punct && t.text == "," && inFrom && depth == fromDepth) {
        expectTable = true;
      }
      result += t.text;
    }
  } catch (...) {
    // References taken before the failure are released so no attachment stays counted.
    release(out.aliases);
    throw;
  }
  out.sql = result;
  return out;
}

void createTableFile(const QString& path, const TableLayout& layout) {
  // Any existing file is deleted first, so the table starts empty.
  QFile::remove(path);
  sqlite3* db = nullptr;
  if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    throw EngineError(QStringLiteral("Cannot create %1").arg(path));
  }
  // The guard closes this separate connection on every exit, including the throws below.
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> guard(db, sqlite3_close);
  auto run = [&](const QString& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
      const QString msg = QString::fromUtf8(err ? err : "");
      sqlite3_free(err);
      throw EngineError(msg);
    }
  };
  // Same journal mode the engine sets on attached files; the schema is then written in one
  // transaction.
  run(QStringLiteral("PRAGMA journal_mode=DELETE"));
  run(QStringLiteral("BEGIN"));
  for (const auto& s : createStatements(layout)) run(s);
  run(QStringLiteral("COMMIT"));
}

}  // namespace vdl
