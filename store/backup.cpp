#include "store/backup.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <zip.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/long_work.h"
#include "store/dm.h"
#include "store/engine.h"
#include "store/filesets.h"
#include "store/schema.h"
#include "store/server.h"
#include "store/server_schema.h"

namespace vdl {

namespace fs = std::filesystem;

namespace {

fs::path nativePath(const QString& path) { return fs::path(path.toStdU16String()); }

// Replaces `to` by `from` in one step, also when `to` exists.
bool replaceFile(const QString& from, const QString& to) {
  std::error_code ec;
  fs::rename(nativePath(from), nativePath(to), ec);
  return !ec;
}

// No archive of a database unpacks to more than this many times its size
// (tables compress well, but not without bound), nor to more than a floor
// that any small database stays under.
constexpr qint64 kExpansionLimit = 200;
constexpr qint64 kExpansionFloor = qint64(64) << 20;
// Room left on the disk after a restore.
constexpr qint64 kSpareBytes = qint64(16) << 20;

constexpr const char* kRestorePrefix = ".restore-";
// Where a team database's backup makes its fifteen files.
constexpr const char* kBackupPrefix = ".backup-";

// Tells the work how far an archive operation stands.
struct Progress {
  LongWork& work;
  QStringList names;
  std::vector<qint64> sizes;
  qint64 total = 0;
  int current = -1;  // the file whose phase is shown
  // `inFile` bytes of file `i` are done, and every file before it.
  void report(int i, qint64 inFile) {
    if (i < 0 || i >= int(names.size())) return;
    qint64 start = 0;
    for (int k = 0; k < i; ++k) start += sizes[size_t(k)];
    inFile = std::clamp<qint64>(inFile, 0, sizes[size_t(i)]);
    work.count(archive_counter::bytes, start + inFile);
    if (i != current) {
      current = i;
      work.count(archive_counter::files, names.size());
      work.count(archive_counter::total, total);
      work.count(archive_counter::file, i + 1);
      work.phase(names[i], sizes[size_t(i)]);
    }
    work.step(inFile);
  }
};

// The library gives each entry an equal share of the whole, in order.
void zipProgress(zip_t*, double fraction, void* state) {
  auto* p = static_cast<Progress*>(state);
  if (p->names.isEmpty()) return;
  const double n = double(p->names.size());
  const int i = std::clamp(int(fraction * n), 0, int(p->names.size()) - 1);
  p->report(i, qint64((fraction * n - i) * double(p->sizes[size_t(i)])));
}

int zipCancelled(zip_t*, void* state) { return static_cast<Progress*>(state)->work.cancelled() ? 1 : 0; }

// The layout whose table a suffix names, or nullptr.
const TableLayout* layoutOfSuffix(const QString& suffix) {
  for (const auto& e : databaseFileSet())
    if (e.table >= 0 && suffix == QLatin1String(e.suffix))
      return &layout(static_cast<TableId>(e.table));
  return nullptr;
}

// A statement's text as SQLite keeps it, compared without the index's own
// name, quotes around names, letter case or layout of blanks.
QString shapeKey(const QString& sql) {
  static const QRegularExpression indexName(
      QStringLiteral("^(CREATE\\s+(UNIQUE\\s+)?INDEX)\\s+(\"[^\"]*\"|\\S+)\\s+ON\\b"),
      QRegularExpression::CaseInsensitiveOption);
  QString key = sql.simplified();
  key.replace(indexName, QStringLiteral("\\1 ON"));
  // Our names need no quotes: quoted or not, they are the same names.
  key.remove(QLatin1Char('"'));
  return key.toLower();
}

struct SchemaRow {
  QString type, name, sql;
};

std::vector<SchemaRow> schemaOf(sqlite3* db) {
  std::vector<SchemaRow> rows;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_master", -1, &st, nullptr) ==
      SQLITE_OK)
    while (sqlite3_step(st) == SQLITE_ROW) {
      auto text = [&](int i) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        return p ? QString::fromUtf8(p) : QString();
      };
      rows.push_back({text(0), text(1), text(2)});
    }
  sqlite3_finalize(st);
  return rows;
}

}  // namespace

TableShape checkTableShape(const QString& file, const TableLayout& expected) {
  TableShape out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK) {
    sqlite3_close(db);
    out.problem = TableShape::Unsound;
    return out;
  }
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> guard(db, sqlite3_close);
  sqlite3_stmt* st = nullptr;
  QString check;
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    check = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  if (check != QLatin1String("ok")) {
    out.problem = TableShape::Unsound;
    return out;
  }

  // What the program itself creates: one table and its indexes, nothing
  // that runs by itself (a trigger) or stands in for a table (a view).
  const std::vector<QString> ours = createStatements(expected);
  QSet<QString> ourIndexes;
  for (size_t i = 1; i < ours.size(); ++i) {
    ourIndexes.insert(shapeKey(ours[i]));
    // Databases made before an index became unique carry it plain.
    ourIndexes.insert(shapeKey(QString(ours[i]).replace(QLatin1String("CREATE UNIQUE INDEX"),
                                                        QLatin1String("CREATE INDEX"))));
  }
  bool tableSeen = false;
  for (const SchemaRow& row : schemaOf(db)) {
    out.name = row.name;
    if (row.type == QLatin1String("trigger")) {
      out.problem = TableShape::Trigger;
    } else if (row.type == QLatin1String("view")) {
      out.problem = TableShape::View;
    } else if (row.type == QLatin1String("table")) {
      // Tables SQLite keeps for itself (statistics) change no result.
      if (row.name.startsWith(QLatin1String("sqlite_stat"))) continue;
      if (row.name.compare(QLatin1String(expected.name), Qt::CaseInsensitive) != 0 || tableSeen)
        out.problem = TableShape::ExtraTable;
      else if (shapeKey(row.sql) != shapeKey(ours[0]))
        out.problem = TableShape::WrongColumns;
      tableSeen = true;
    } else if (row.type == QLatin1String("index")) {
      // An index made by a constraint has no text: our table has none. A
      // database made before an index was added lacks it, which is fine.
      if (row.sql.isEmpty() || !ourIndexes.contains(shapeKey(row.sql)))
        out.problem = TableShape::ForeignIndex;
    } else {
      out.problem = TableShape::ExtraTable;
    }
    if (out.problem != TableShape::Ours) return out;
  }
  out.name.clear();
  if (!tableSeen) {
    out.problem = TableShape::WrongColumns;
    out.name = QLatin1String(expected.name);
  }
  return out;
}

namespace {

struct ZipReader {
  zip_t* za = nullptr;
  explicit ZipReader(const QString& path) {
    int error = 0;
    za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  }
  ~ZipReader() {
    if (za) zip_discard(za);
  }
};

// Writes one entry to `path`, at most `limit` bytes; true when it came out
// whole (size and checksum as the archive records them).
bool extractEntry(zip_t* za, zip_uint64_t index, const QString& path, qint64 limit,
                  Progress& progress) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za, index, 0, &st) < 0) return false;
  zip_file_t* zf = zip_fopen_index(za, index, 0);
  if (!zf) return false;
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    zip_fclose(zf);
    return false;
  }
  QByteArray buffer(1 << 16, Qt::Uninitialized);
  qint64 total = 0;
  bool ok = true;
  progress.report(int(index), 0);
  for (;;) {
    const zip_int64_t n = zip_fread(zf, buffer.data(), zip_uint64_t(buffer.size()));
    if (n < 0) {
      ok = false;  // damaged data or a checksum that does not match
      break;
    }
    if (n == 0) break;
    total += n;
    if (total > limit || out.write(buffer.constData(), n) != n) {
      ok = false;
      break;
    }
    progress.report(int(index), total);
    if (progress.work.cancelled()) {
      ok = false;
      break;
    }
  }
  if (zip_fclose(zf) != 0) ok = false;
  if (ok && !out.flush()) ok = false;
  out.close();
  if (out.error() != QFileDevice::NoError) ok = false;
  if ((st.valid & ZIP_STAT_SIZE) && zip_uint64_t(total) != st.size) ok = false;
  return ok && syncFile(path);
}

// The names of a restore's set, as its plan file lists them; none for a
// plan cut short by a kill.
QStringList readPlan(const QString& scratch) {
  const QStringList names = readClosedList(scratch + kPlanName);
  return names.size() == kDatabaseFileCount ? names : QStringList();
}

// Puts the unpacked files of a planned restore in place. Idempotent, so that
// it can finish a swap that a kill interrupted.
bool finishSwap(const QString& fresh, const QString& dir, const QStringList& names) {
  bool ok = true;
  for (const QString& name : names) {
    if (!QFileInfo::exists(fresh + name)) continue;  // already in place
    // The replaced table's journal must not be played into the new table.
    if (isTableSuffix(name) && QFileInfo::exists(journalOf(dir + name)))
      ok &= QFile::remove(journalOf(dir + name));
    ok &= replaceFile(fresh + name, dir + name);
  }
  syncFolder(dir);
  return ok;
}


// Holds a file attached to the engine until the scope ends.
class Attachment {
 public:
  Attachment(Engine& engine, const QString& file) : engine_(engine), alias_(engine.attach(file)) {}
  ~Attachment() { engine_.release({alias_}); }
  Attachment(const Attachment&) = delete;
  Attachment& operator=(const Attachment&) = delete;
  const QString& alias() const { return alias_; }

 private:
  Engine& engine_;
  QString alias_;
};

// Tells the work which of a team database's tables travels, and its rows.
void tablePhase(LongWork& work, const QString& file, int number, qint64 rows) {
  work.count(archive_counter::files, TableCount);
  work.count(archive_counter::file, number);
  work.count(archive_counter::rows, 0);
  work.phase(file, rows);
}

// Makes in `scratch` the fifteen files of the team database `name` whose
// marker is in `dir`: each table read from the server in one statement
// into a fresh table file, the other files from the templates, the marker
// a file database's, so that the archive restores into either kind.
BackupOutcome copyFromServer(const QString& dir, const QString& name, const QString& scratch,
                             LongWork& work, QStringList* files) {
  BackupOutcome out;
  Engine& engine = Engine::instance();
  // The six tables as they stood together at one moment.
  const Engine::ServerSnapshot together(engine);
  std::map<QString, QString> made;  // by suffix
  int number = 0;
  for (const auto& e : databaseFileSet()) {
    const QString suffix = QLatin1String(e.suffix);
    const QString file = scratch + name + suffix;
    made[suffix] = file;
    if (e.table < 0) {
      const QString templ = ProgramDirectory + QLatin1String(e.templ);
      if (!QFile::copy(templ, file)) {
        out.result = QFileInfo::exists(templ) ? BackupOutcome::WriteFailed : BackupOutcome::MissingFile;
        out.file = QFileInfo::exists(templ) ? file : templ;
        return out;
      }
      continue;
    }
    if (work.cancelled()) {
      out.result = BackupOutcome::Cancelled;
      return out;
    }
    const TableLayout& lay = layout(static_cast<TableId>(e.table));
    tablePhase(work, name + suffix, ++number, 0);
    try {
      createTableFile(file, lay);
      const Attachment from(engine, withSeparator(dir) + name + suffix);
      const Attachment to(engine, file);
      // In the server's order of rows, which the lists without an order show.
      engine.exec(QStringLiteral("INSERT INTO %1.\"%2\" SELECT * FROM %3.\"%2\" ORDER BY rowid")
                      .arg(to.alias(), QLatin1String(lay.name), from.alias()));
    } catch (const EngineDiskFull&) {
      out.result = BackupOutcome::DiskFull;
      out.file = file;
      return out;
    } catch (const std::exception& ex) {
      out.result = BackupOutcome::ServerFailed;
      out.file = name + suffix;
      out.reason = QString::fromUtf8(ex.what());
      return out;
    }
    Statement copied(engine.db(), QStringLiteral("SELECT changes()"));
    work.count(archive_counter::rows, copied.step() ? copied.columnInt64(0) : 0, true);
  }
  work.count(archive_counter::rows, -1);
  for (const QString& suffix : archiveSuffixes()) *files << made[suffix];
  return out;
}


// A value of a table file as the server's column takes it: numbers of a
// number column as numbers, everything else as SQLite's text of it.
QVariant serverValue(sqlite3_stmt* st, int col, FieldType type) {
  switch (sqlite3_column_type(st, col)) {
    case SQLITE_NULL: return {};
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      if (type == FieldType::Number) return sqlite3_column_double(st, col);
      break;
    default: break;
  }
  return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                           sqlite3_column_bytes(st, col));
}

// Copies the rows of a checked table file into the same table of `schema`,
// in their order, many rows per statement. False when a stop was asked.
bool loadTable(ServerConnection& conn, const QString& schema, const QString& file,
               const TableLayout& lay, int number, LongWork& work) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK) {
    sqlite3_close(db);
    throw ServerError(QStringLiteral("Cannot read %1").arg(file));
  }
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> guard(db, sqlite3_close);
  QStringList names;
  for (const FieldDef& f : lay.fields) names << serverName(QLatin1String(f.name));
  const QString table = sqlName(QLatin1String(lay.name));
  auto prepare = [&](const QString& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
      sqlite3_finalize(st);
      throw ServerError(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    return std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>(st, sqlite3_finalize);
  };
  qint64 total = 0;
  if (auto count = prepare(QStringLiteral("SELECT count(*) FROM %1").arg(table));
      sqlite3_step(count.get()) == SQLITE_ROW)
    total = sqlite3_column_int64(count.get(), 0);
  tablePhase(work, QFileInfo(file).fileName(), number, total);
  auto rows = prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(names.join(", "), table));

  // Well under the protocol's limit of parameters in one statement.
  const int fields = int(lay.fields.size());
  const int perStatement = std::max(1, std::min(1000, 30000 / fields));
  const QString head = QStringLiteral("INSERT INTO %1.%2 (%3) VALUES ")
                           .arg(serverName(schema), serverName(QLatin1String(lay.name)),
                                names.join(", "));
  std::vector<QVariant> params;
  QStringList tuples;
  qint64 done = 0;
  auto flush = [&] {
    if (tuples.isEmpty()) return;
    conn.exec(head + tuples.join(", "), params);
    done += tuples.size();
    params.clear();
    tuples.clear();
    work.count(archive_counter::rows, done);
    work.step(done);
  };
  int rc;
  while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
    QStringList marks;
    for (int i = 0; i < fields; ++i) {
      params.push_back(serverValue(rows.get(), i, lay.fields[size_t(i)].type));
      marks << QStringLiteral("$%1").arg(params.size());
    }
    tuples << '(' + marks.join(", ") + ')';
    if (tuples.size() == perStatement) {
      flush();
      if (work.cancelled()) return false;
    }
  }
  if (rc != SQLITE_DONE) throw ServerError(QString::fromUtf8(sqlite3_errmsg(db)));
  flush();
  return !work.cancelled();
}

// The rights others hold on `from`'s schema and tables, given on `to`'s:
// whoever could read or write the database before a restore still can.
void copyRights(ServerConnection& conn, const QString& from, const QString& to) {
  static const QStringList known{"SELECT", "INSERT", "UPDATE", "DELETE",
                                 "TRUNCATE", "REFERENCES", "TRIGGER", "USAGE", "CREATE"};
  const ServerResult grants = conn.exec(QStringLiteral(
      "SELECT '', a.privilege_type, coalesce(r.rolname, 'PUBLIC'), a.is_grantable "
      "FROM pg_namespace n, aclexplode(n.nspacl) a LEFT JOIN pg_roles r ON r.oid = a.grantee "
      "WHERE n.nspname = $1 AND a.grantee <> n.nspowner "
      "UNION ALL "
      "SELECT c.relname, a.privilege_type, coalesce(r.rolname, 'PUBLIC'), a.is_grantable "
      "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace, aclexplode(c.relacl) a "
      "LEFT JOIN pg_roles r ON r.oid = a.grantee "
      "WHERE n.nspname = $1 AND c.relkind = 'r' AND a.grantee <> c.relowner "
      "AND EXISTS (SELECT 1 FROM pg_class d JOIN pg_namespace m ON m.oid = d.relnamespace "
      "            WHERE m.nspname = $2 AND d.relname = c.relname AND d.relkind = 'r')"),
      {from, to});
  for (int i = 0; i < grants.rows(); ++i) {
    const QString privilege = grants.text(i, 1);
    if (!known.contains(privilege)) continue;
    const QString role = grants.text(i, 2);
    const QString grantee = role == QLatin1String("PUBLIC") ? role : serverName(role);
    const QString object = grants.text(i, 0).isEmpty()
                               ? QStringLiteral("SCHEMA %1").arg(serverName(to))
                               : QStringLiteral("TABLE %1.%2").arg(serverName(to),
                                                                   serverName(grants.text(i, 0)));
    conn.exec(QStringLiteral("GRANT %1 ON %2 TO %3%4")
                  .arg(privilege, object, grantee,
                       grants.text(i, 3) == QLatin1String("t") ? QStringLiteral(" WITH GRANT OPTION")
                                                               : QString()));
  }
}

// Puts the checked tables of `fresh` in place of the team database's
// tables on its server: loaded into a new schema, which takes the old
// one's name, the old one dropped, all in one server transaction.
void restoreIntoServer(const ServerPlace& place, const QString& fresh, const QString& name,
                       LongWork& work, RestoreOutcome& out) {
  try {
    ServerConnection conn(place);
    const QString loading = QStringLiteral("vdl_restore_%1")
                                .arg(QRandomGenerator::global()->generate64(), 16, 16, QChar('0'));
    conn.begin();
    try {
      // Another user's open transaction on the old tables holds the drop:
      // it is told rather than waited for.
      conn.exec(QStringLiteral("SET LOCAL lock_timeout = '5s'"));
      CreateServerSchema(conn, loading);
      int number = 0;
      for (const auto& e : databaseFileSet()) {
        if (e.table < 0) continue;
        if (!loadTable(conn, loading, fresh + name + QLatin1String(e.suffix),
                       layout(static_cast<TableId>(e.table)), ++number, work)) {
          conn.rollback();
          out.cancelled = true;
          return;
        }
      }
      work.count(archive_counter::rows, -1);
      if (ServerSchemaExists(conn, place.schema)) {
        copyRights(conn, place.schema, loading);
        const QString aside = loading + QStringLiteral("_old");
        RenameServerSchema(conn, place.schema, aside);
        RenameServerSchema(conn, loading, place.schema);
        DestroyServerSchema(conn, aside);
      } else {
        RenameServerSchema(conn, loading, place.schema);
      }
      // Whoever has the database open reads it again.
      conn.exec(QStringLiteral("SELECT pg_notify($1, $2)"),
                {QString::fromLatin1(kServerChannel), place.schema});
      conn.commit();
    } catch (...) {
      conn.rollback();
      throw;
    }
  } catch (const ServerError& e) {
    out.serverState = e.sqlState;
    out.serverMessage = e.sqlState == QLatin1String("55P03")
                            ? L(QStringLiteral("Another user of the server is working in this "
                                               "database. Try again when they have closed it."),
                                QStringLiteral("Un autre utilisateur du serveur travaille dans "
                                               "cette base. Recommencez quand il l'aura fermée."))
                            : QString::fromUtf8(e.what());
    return;
  }
  out.problem = ArchiveProblem::None;
  out.processed = kDatabaseFileCount;
}

}  // namespace

QString BackupArchivePath(const QString& dir, const QString& name) {
  return withSeparator(dir) + name + QStringLiteral(".zip");
}

int addToArchive(const QString& archivePath, const QStringList& files, const ZipSettings& settings) {
  QuietWork quiet;
  return addToArchive(archivePath, files, settings, quiet);
}

int addToArchive(const QString& archivePath, const QStringList& files, const ZipSettings& settings,
                 LongWork& work, int* systemError) {
  if (systemError) *systemError = 0;
  int error = 0;
  zip_t* za =
      zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!za) return 0;
  Progress progress{work, {}, {}, 0};
  int added = 0;
  for (const QString& file : files) {
    const QFileInfo info(file);
    // The library would take a missing file for an empty one.
    if (!info.isFile() || !info.isReadable()) continue;
    zip_source_t* source = zip_source_file(za, QFile::encodeName(file).constData(), 0, 0);
    if (!source) continue;
    const zip_int64_t index =
        zip_file_add(za, info.fileName().toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      continue;
    }
    const bool store = settings.storedExtensions.contains(info.suffix(), Qt::CaseInsensitive);
    if (zip_set_file_compression(za, zip_uint64_t(index), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 store ? 0 : zip_uint32_t(settings.level)) < 0) {
      zip_delete(za, zip_uint64_t(index));
      continue;
    }
    progress.names << info.fileName();
    progress.sizes.push_back(info.size());
    progress.total += info.size();
    ++added;
  }
  zip_register_progress_callback_with_state(za, 0.002, zipProgress, nullptr, &progress);
  zip_register_cancel_callback_with_state(za, zipCancelled, nullptr, &progress);
  // The files are read here; the library writes a temporary file beside the
  // archive and renames it only when everything went in.
  if (added == 0 || work.cancelled() || zip_close(za) < 0) {
    if (systemError) *systemError = zip_error_code_system(zip_get_error(za));
    zip_discard(za);
    return 0;
  }
  return added;
}

BackupOutcome BackupDatabaseFiles(const QString& dir, const QString& name,
                                  const ZipSettings& settings) {
  QuietWork quiet;
  return BackupDatabaseFiles(dir, name, settings, quiet);
}

BackupOutcome BackupDatabaseFiles(const QString& dir, const QString& name,
                                  const ZipSettings& settings, LongWork& work) {
  BackupOutcome out;
  const QString base = withSeparator(dir) + name;
  QStringList files;
  // A team database's files are made from its server first, beside the
  // archive; the folder goes when the backup ends, however it ends.
  std::optional<QTemporaryDir> scratch;
  if (ReadServerMarker(base + QStringLiteral(".vdl"))) {
    scratch.emplace(withSeparator(dir) + QLatin1String(kBackupPrefix) + QStringLiteral("XXXXXX"));
    if (!scratch->isValid()) {
      out.file = scratch->path();
      return out;
    }
    const FolderWork inFolder(dir);
    out = copyFromServer(dir, name, withSeparator(scratch->path()), work, &files);
    if (files.isEmpty()) return out;
  }
  for (const QString& suffix : scratch ? QStringList() : archiveSuffixes()) {
    const QString file = base + suffix;
    if (!QFileInfo(file).isFile()) {
      out.result = BackupOutcome::MissingFile;
      out.file = file;
      return out;
    }
    // A table with a journal beside it is packed as its last commit left it.
    if (isTableSuffix(suffix) && !settleJournal(file)) {
      out.result = BackupOutcome::UnsettledJournal;
      out.file = file;
      return out;
    }
    files << file;
  }

  // The previous archive stays until the new one is complete and on disk.
  FolderWork inFolder(dir);
  const QString archive = BackupArchivePath(dir, name);
  const QString partial = archive + QStringLiteral(".part");
  QFile::remove(partial);
  int systemError = 0;
  out.processed = addToArchive(partial, files, settings, work, &systemError);
  // Past this point the archive is whole: a stop asked for now comes too late.
  if (out.processed == kDatabaseFileCount && syncFile(partial) && replaceFile(partial, archive)) {
    syncFolder(withSeparator(dir));
    out.result = BackupOutcome::Done;
    return out;
  }
  QFile::remove(partial);
  if (work.cancelled()) {
    out.result = BackupOutcome::Cancelled;
    out.processed = 0;
    return out;
  }
  const qint64 free = QStorageInfo(dir).bytesAvailable();
  out.result = systemError == ENOSPC || (free >= 0 && free < (qint64(1) << 20))
                   ? BackupOutcome::DiskFull
                   : BackupOutcome::WriteFailed;
  out.file = archive;
  if (out.processed == kDatabaseFileCount) out.processed = 0;
  return out;
}

ArchiveContents ReadArchiveContents(const QString& archivePath, const QString& targetDir) {
  ArchiveContents out;
  ZipReader reader(archivePath);
  if (!reader.za) return out;
  const zip_int64_t count = zip_get_num_entries(reader.za, 0);
  QStringList names;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(reader.za, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
    if (!raw) return out;
    const QString name = QString::fromUtf8(raw);
    out.entry = name;
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(reader.za, zip_uint64_t(i), 0, &opsys, &attributes);
    const mode_t mode = opsys == ZIP_OPSYS_UNIX ? mode_t(attributes >> 16) : 0;
    if (name.endsWith('/') || name.endsWith('\\') || (mode & S_IFMT && !S_ISREG(mode))) {
      out.problem = ArchiveProblem::NotAFile;
      return out;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(reader.za, zip_uint64_t(i), 0, &st) < 0 || !(st.valid & ZIP_STAT_SIZE))
      return out;
    out.size += qint64(st.size);
    if (names.contains(name)) {
      out.problem = ArchiveProblem::NotOneSet;
      return out;
    }
    names << name;
  }
  out.entry.clear();

  // One marker names the database; every other entry is one of its files.
  QStringList markers;
  for (const QString& n : names)
    if (n.endsWith(QLatin1String(".vdl"))) markers << n;
  if (markers.size() != 1) {
    out.problem = ArchiveProblem::NotOneSet;
    if (markers.size() > 1) out.entry = markers[1];
    return out;
  }
  const QString name = markers[0].chopped(4);
  QStringList expected;
  for (const auto& e : databaseFileSet()) expected << name + QLatin1String(e.suffix);
  for (const QString& n : names)
    if (!expected.contains(n)) {
      out.problem = ArchiveProblem::Foreign;
      out.entry = n;
      return out;
    }
  if (names.size() != kDatabaseFileCount) {
    out.problem = ArchiveProblem::NotOneSet;
    for (const QString& e : expected)
      if (!names.contains(e)) out.entry = e;
    return out;
  }
  out.databaseName = name;
  if (checkDatabaseName(name) != NameProblem::None) {
    out.problem = ArchiveProblem::BadName;
    return out;
  }
  const qint64 archiveSize = QFileInfo(archivePath).size();
  if (out.size > std::max(kExpansionFloor, kExpansionLimit * archiveSize)) {
    out.problem = ArchiveProblem::TooLarge;
    return out;
  }
  const qint64 free = QStorageInfo(targetDir).bytesAvailable();
  if (free >= 0 && out.size + kSpareBytes > free) {
    out.problem = ArchiveProblem::NoSpace;
    return out;
  }
  out.problem = ArchiveProblem::None;
  return out;
}

RestoreOutcome RestoreArchive(const QString& archivePath, const QString& targetDir) {
  QuietWork quiet;
  return RestoreArchive(archivePath, targetDir, quiet);
}

RestoreOutcome RestoreArchive(const QString& archivePath, const QString& targetDir,
                              LongWork& work) {
  RestoreOutcome out;
  const QString dir = withSeparator(targetDir);
  const ArchiveContents contents = ReadArchiveContents(archivePath, dir);
  out.databaseName = contents.databaseName;
  if (!contents.ok()) {
    out.problem = contents.problem;
    out.entry = contents.entry;
    return out;
  }
  // Over an existing database, nothing starts while another copy has it
  // open, and none opens it until the restore ends.
  const QString markerName = contents.databaseName + QStringLiteral(".vdl");
  const DatabaseLock alone(dir + markerName, DatabaseLock::Alone);
  if (alone.busy()) {
    out.inUse = true;
    return out;
  }
  ZipReader reader(archivePath);
  if (!reader.za) {
    out.problem = ArchiveProblem::Unreadable;
    return out;
  }

  // Unpacked beside the database files first, so that a damaged archive or
  // a refused table leaves the database directory as it was.
  FolderWork inFolder(dir);
  QTemporaryDir scratch(dir + QLatin1String(kRestorePrefix) + QStringLiteral("XXXXXX"));
  if (!scratch.isValid()) return out;
  const QString root = withSeparator(scratch.path());
  const QString fresh = root + QStringLiteral("new/");
  const QString aside = root + QStringLiteral("old/");
  if (!QDir().mkpath(fresh) || !QDir().mkpath(aside)) return out;

  const zip_int64_t count = zip_get_num_entries(reader.za, 0);
  Progress progress{work, {}, {}, contents.size};
  QStringList names;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    zip_stat_index(reader.za, zip_uint64_t(i), 0, &st);
    names << QString::fromUtf8(zip_get_name(reader.za, zip_uint64_t(i), ZIP_FL_ENC_GUESS));
    progress.sizes.push_back(qint64(st.size));
  }
  progress.names = names;
  for (zip_int64_t i = 0; i < count; ++i) {
    const QString& name = names[int(i)];
    if (!extractEntry(reader.za, zip_uint64_t(i), fresh + name, progress.sizes[size_t(i)],
                      progress)) {
      if (work.cancelled()) {
        out.cancelled = true;
        return out;
      }
      out.problem = ArchiveProblem::Damaged;
      out.entry = name;
      return out;
    }
  }
  for (const QString& name : names) {
    const TableLayout* lay = layoutOfSuffix(name.mid(contents.databaseName.size()));
    if (!lay) continue;
    out.shape = checkTableShape(fresh + name, *lay);
    if (out.shape.problem != TableShape::Ours) {
      out.problem = ArchiveProblem::NotATable;
      out.entry = name;
      return out;
    }
  }

  // The last moment a stop leaves everything as it was.
  if (work.cancelled()) {
    out.cancelled = true;
    return out;
  }

  if (const std::optional<ServerPlace> place = ReadServerMarker(dir + markerName)) {
    restoreIntoServer(*place, fresh, contents.databaseName, work, out);
    return out;
  }

  // The new marker comes in before the tables: held alone, it keeps an open
  // of another copy out until the last table is in.
  const DatabaseLock freshAlone(fresh + markerName, DatabaseLock::Alone);

  // From the plan on, the new set is whole and checked: a kill from here is
  // finished at the next start.
  if (!writeClosedList(root + kPlanName, names)) return out;
  std::vector<std::pair<QString, QString>> moved;  // from, to
  bool ok = true;
  for (const QString& name : names) {
    for (const QString& file : {name, QString(journalOf(name))}) {
      if (ok && (QFileInfo::exists(dir + file) || QFileInfo(dir + file).isSymLink())) {
        ok = replaceFile(dir + file, aside + file);
        if (ok) moved.emplace_back(dir + file, aside + file);
      }
    }
  }
  for (const QString& name : names) {
    if (!ok) break;
    ok = replaceFile(fresh + name, dir + name);
    if (ok) moved.emplace_back(fresh + name, dir + name);
  }
  if (!ok) {
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) replaceFile(it->second, it->first);
    QFile::remove(root + kPlanName);
    return out;
  }
  syncFolder(dir);
  out.problem = ArchiveProblem::None;
  out.processed = int(names.size());
  return out;
}

void RecoverInterruptedWork(const QString& dirText) {
  const QString dir = withSeparator(dirText);
  if (dir.isEmpty()) return;
  // Another copy at work here: what looks interrupted may be its work.
  const FolderWork alone(dir, FolderWork::AloneOrNot);
  if (!alone.held()) return;
  const QStringList leftovers =
      QDir(dir).entryList({QLatin1String(kRestorePrefix) + "*", QLatin1String(kDestroyPrefix) + "*"},
                          QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
  for (const QString& folder : leftovers) {
    const QString root = dir + folder + '/';
    if (folder.startsWith(QLatin1String(kRestorePrefix))) {
      // A planned swap is finished; anything short of a plan is discarded.
      const QStringList names = readPlan(root);
      if (!names.isEmpty()) finishSwap(root + QStringLiteral("new/"), dir, names);
    } else if (!QFileInfo::exists(root + kDestroyDecided)) {
      // A destroy that a kill interrupted before it was decided is undone:
      // its files go back. Once decided, they go, the decision last.
      for (const QString& f : QDir(root).entryList(QDir::Files | QDir::Hidden))
        if (!QFileInfo::exists(dir + f)) QFile::rename(root + f, dir + f);
    } else {
      removePlanFolder(root, QLatin1String(kDestroyDecided));
    }
    QDir(root).removeRecursively();
  }
  RecoverInterruptedRenames(dir);
  // A site run cut short: the site is the old one, or the new one already
  // in place; either way the scratch folders go. An old site stepped aside
  // without its replacement coming in goes back first.
  for (const QString& folder : QDir(dir).entryList({QLatin1String(kSiteScratchPrefix) + "*"},
                                                   QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
    const QString site = dir + QLatin1String(kSiteFolder);
    if (folder.endsWith(QLatin1String(kSiteAsideSuffix)) && !QFileInfo::exists(site))
      QFile::rename(dir + folder, site);
    else
      QDir(dir + folder).removeRecursively();
  }
  // Left inside the site by runs of earlier versions.
  QDir(dir + QLatin1String(kSiteFolder) + QStringLiteral("/.pages-in-progress")).removeRecursively();
  // The files of a team database's backup that a kill cut short.
  for (const QString& folder : QDir(dir).entryList({QLatin1String(kBackupPrefix) + "*"},
                                                   QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
    QDir(dir + folder).removeRecursively();
  // An archive being written when a backup was killed: the previous archive
  // is still whole beside it.
  for (const QString& f : QDir(dir).entryList({QStringLiteral("*.zip.part"),
                                               QStringLiteral("*.zip.part.??????")},
                                              QDir::Files | QDir::Hidden))
    QFile::remove(dir + f);
}

}  // namespace vdl
