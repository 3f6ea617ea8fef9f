#include "store/server_tables.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/settings.h"
#include "store/server_schema.h"

namespace vdl {

// The state of one connection shared by the virtual tables on it: whose
// transaction is open on the server, and the cursors reading through it.
struct ServerTables::Link {
  std::unique_ptr<ServerConnection> conn;
  bool txOpen = false;
  int engineDepth = 0;       // engine transactions under way
  int tablesWriting = 0;     // virtual tables in a write of SQLite's
  int cursors = 0;           // server cursors open
  bool committedInSync = false;
  bool failed = false;       // a statement failed inside the transaction
  bool snapshot = false;     // the next transaction reads one snapshot
  qint64 nextCursor = 1;
  QStringList writing;       // schemas whose writers' lock the transaction holds
  bool utf8 = false;         // the server's texts are UTF-8: its regular expressions work on characters

  QString beginStatement() const {
    return snapshot ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ") : QStringLiteral("BEGIN");
  }
  // A transaction began on the server.
  void began() {
    txOpen = true;
    failed = false;
    writing.clear();
  }
  void ensureTransaction() {
    if (txOpen) return;
    conn->exec(beginStatement());
    began();
  }
  // One writer at a time in a database: a new number is the largest plus
  // one, read by the write that stores it, so two writers must not read the
  // same largest. Held until the transaction ends; one lock a schema, so
  // that writers of several tables cannot deadlock.
  static ServerConnection::Step writersLock(const QString& schema) {
    return {QStringLiteral("SELECT pg_advisory_xact_lock(hashtext($1))"), {schema}};
  }
  void lockForWriting(const QString& schema) {
    if (writing.contains(schema)) return;
    if (txOpen) {
      const ServerConnection::Step lock = writersLock(schema);
      conn->exec(lock.sql, lock.params);
    } else {
      // The transaction and the lock in one round trip.
      conn->execTogether({{beginStatement(), {}}, writersLock(schema)});
      began();
    }
    writing << schema;
  }
  // Ends a transaction nobody needs any more.
  void settle() {
    if (!txOpen || engineDepth > 0 || tablesWriting > 0 || cursors > 0) return;
    txOpen = false;
    if (failed) {
      rollbackQuietly();
      return;
    }
    conn->exec(QStringLiteral("COMMIT"));
  }
  void rollbackQuietly() {
    txOpen = false;
    failed = false;
    try {
      conn->exec(QStringLiteral("ROLLBACK"));
    } catch (const ServerError&) {
    }
  }
};

// Rows read ahead, and the lookups they answer whole: for a column, the
// values whose every row is among them.
struct ServerTables::Rows {
  struct Row {
    qint64 key = 0;
    std::vector<std::optional<QByteArray>> values;  // per layout column, as the server writes them
  };
  std::vector<Row> rows;
  // By column (-1 the row key), by value as lookupKey() writes it: the rows.
  std::map<int, std::unordered_map<QByteArray, std::vector<int>>> complete;
};

namespace {

// A value as the lookups of read-ahead rows compare it: numbers by value.
QByteArray lookupKey(bool number, const QByteArray& text) {
  if (!number) return text;
  return QByteArray::number(std::strtod(text.constData(), nullptr), 'g', 17);
}

// ------------------------------------------------------------- the plan

// What xBestIndex hands to xFilter, as text in idxStr: the server
// statement's conditions and order with $n in argv's order, the columns
// read, and whether the answer is a few rows (read at once) or a list
// (read through a cursor).
struct Plan {
  QString where;
  QString order;
  quint64 columns = 0;  // bit i: layout column i is read
  bool few = false;
  int single = -2;  // the column of the one equality, when that is the whole plan
  QString limit;    // " LIMIT $n", after the order when there is one
  QList<int> kinds;  // per argv: 0 plain value, 1 IN list of numbers, 2 IN list of texts, 3 limit
};

QString planText(const Plan& p) {
  QStringList kinds;
  for (int k : p.kinds) kinds << QString::number(k);
  return QString::number(p.columns) + '\x1f' + (p.few ? "1" : "0") + '\x1f' + kinds.join(',') +
         '\x1f' + p.where + '\x1f' + p.order + '\x1f' + QString::number(p.single) + '\x1f' + p.limit;
}

Plan parsePlan(const char* text) {
  Plan p;
  const QStringList parts = QString::fromUtf8(text ? text : "").split('\x1f');
  if (parts.size() != 7) return p;
  p.columns = parts[0].toULongLong();
  p.few = parts[1] == "1";
  for (const QString& k : parts[2].split(',', Qt::SkipEmptyParts)) p.kinds << k.toInt();
  p.where = parts[3];
  p.order = parts[4];
  p.single = parts[5].toInt();
  p.limit = parts[6];
  return p;
}

// A table of a schema as the server's statements name it.
QString qualifiedName(const QString& schema, TableId table) {
  return serverName(schema) + '.' + serverName(QLatin1String(layout(table).name));
}

struct Table : sqlite3_vtab {
  ServerTables::Link* link = nullptr;
  ServerTables::Target* target = nullptr;
  QString schema;
  const TableLayout* layout = nullptr;
  QString qualified;                 // "schema"."TABLE"
  bool mayWrite = false;
  bool inWrite = false;              // between xBegin and xCommit/xRollback
  // Row versions read in the current transaction, checked by its writes.
  std::unordered_map<qint64, qint64> versions;
};

struct Cursor : sqlite3_vtab_cursor {
  ServerResult rows;
  int row = 0;
  // Answered from rows read ahead instead: their positions.
  std::shared_ptr<ServerTables::Rows> kept;
  std::vector<int> keptRows;
  QString name;        // server cursor, empty when all rows came at once
  bool more = false;   // the cursor has rows not fetched yet
  int batch = 64;
  std::vector<int> resultColumn;  // per layout column, its column in rows; -1 not read
};

QString column(const Table* t, int i) {
  return i < 0 ? QString::fromLatin1(kRowKeyColumn)
               : serverName(QLatin1String(t->layout->fields[size_t(i)].name));
}

bool isNumber(const Table* t, int i) {
  return i < 0 || t->layout->fields[size_t(i)].type == FieldType::Number;
}

void setError(sqlite3_vtab* vt, const QString& message) {
  sqlite3_free(vt->zErrMsg);
  vt->zErrMsg = sqlite3_mprintf("%s", message.toUtf8().constData());
}

// --------------------------------------------------------- connect / plan

int xConnect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out,
             char** err) {
  auto* tables = static_cast<ServerTables*>(aux);
  ServerTables::Target* target = argc >= 4 ? tables->target(atoi(argv[3])) : nullptr;
  if (!target) {
    *err = sqlite3_mprintf("unknown server table");
    return SQLITE_ERROR;
  }
  const TableLayout& layout = vdl::layout(target->table);
  QStringList cols;
  for (const auto& f : layout.fields)
    cols << QStringLiteral("\"%1\" %2").arg(QLatin1String(f.name), declaredType(f));
  const QByteArray decl = QStringLiteral("CREATE TABLE x(%1)").arg(cols.join(", ")).toUtf8();
  if (int rc = sqlite3_declare_vtab(db, decl.constData()); rc != SQLITE_OK) return rc;
  auto* t = new Table;
  t->link = target->link;
  t->target = target;
  t->schema = target->schema;
  t->layout = &layout;
  t->qualified = qualifiedName(target->schema, target->table);
  try {
    // Tables are attached and detached as statements come and go: the
    // right is asked once.
    if (target->mayWrite < 0) tables->askRights(target);
    t->mayWrite = target->mayWrite == 1;
  } catch (const ServerError& e) {
    delete t;
    *err = sqlite3_mprintf("%s", e.what());
    return SQLITE_ERROR;
  }
  *out = t;
  return SQLITE_OK;
}

int xDisconnect(sqlite3_vtab* vt) {
  delete static_cast<Table*>(vt);
  return SQLITE_OK;
}

bool indexed(const TableLayout& layout, int col, bool* unique) {
  *unique = false;
  if (col < 0) {
    *unique = true;
    return true;
  }
  bool any = false;
  for (const auto& ix : layout.indexes)
    if (!ix.columns.empty() && !ix.where && QLatin1String(ix.columns[0]) ==
                                                QLatin1String(layout.fields[size_t(col)].name)) {
      any = true;
      if (ix.unique && ix.columns.size() == 1) *unique = true;
    }
  return any;
}

int xBestIndex(sqlite3_vtab* vt, sqlite3_index_info* info) {
  auto* t = static_cast<Table*>(vt);
  Plan plan;
  QStringList where;
  int arg = 0;
  bool allTaken = true;
  double cost = 1e6;
  double rows = 1e6;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& c = info->aConstraint[i];
    if (c.op == SQLITE_INDEX_CONSTRAINT_LIMIT || c.op == SQLITE_INDEX_CONSTRAINT_OFFSET) continue;
    if (!c.usable) {
      allTaken = false;
      continue;
    }
    const int col = c.iColumn;
    // Text compared under another collation than bytes is SQLite's to judge.
    if (!isNumber(t, col)) {
      const char* coll = sqlite3_vtab_collation(info, i);
      if (coll && sqlite3_stricmp(coll, "BINARY") != 0) {
        allTaken = false;
        continue;
      }
    }
    const QString name = column(t, col);
    // Our LIKE ignores case beyond ASCII, which no index of the server's
    // knows: the server gets a regular expression that lets through every
    // text the LIKE may take, and SQLite judges those.
    if (c.op == SQLITE_INDEX_CONSTRAINT_LIKE && !isNumber(t, col) && col >= 0 && t->link->utf8) {
      where << QStringLiteral("%1 ~ $%2::text").arg(name).arg(arg + 1);
      info->aConstraintUsage[i].argvIndex = ++arg;
      plan.kinds << 4;
      allTaken = false;
      cost = std::min(cost, 1e5);
      continue;
    }
    const QString cast = isNumber(t, col) ? (col < 0 ? "::bigint" : "::float8") : "::text";
    QString cond;
    bool in = false;
    switch (c.op) {
      case SQLITE_INDEX_CONSTRAINT_EQ:
        in = sqlite3_vtab_in(info, i, 1) != 0;
        cond = in ? QStringLiteral("%1 = ANY($%2%3[])").arg(name).arg(arg + 1).arg(cast)
                  : QStringLiteral("%1 = $%2%3").arg(name).arg(arg + 1).arg(cast);
        break;
      case SQLITE_INDEX_CONSTRAINT_GT: cond = QStringLiteral("%1 > $%2%3").arg(name).arg(arg + 1).arg(cast); break;
      case SQLITE_INDEX_CONSTRAINT_GE: cond = QStringLiteral("%1 >= $%2%3").arg(name).arg(arg + 1).arg(cast); break;
      case SQLITE_INDEX_CONSTRAINT_LT: cond = QStringLiteral("%1 < $%2%3").arg(name).arg(arg + 1).arg(cast); break;
      case SQLITE_INDEX_CONSTRAINT_LE: cond = QStringLiteral("%1 <= $%2%3").arg(name).arg(arg + 1).arg(cast); break;
      case SQLITE_INDEX_CONSTRAINT_IS:
        cond = QStringLiteral("%1 IS NOT DISTINCT FROM $%2%3").arg(name).arg(arg + 1).arg(cast);
        break;
      case SQLITE_INDEX_CONSTRAINT_ISNULL: cond = name + QStringLiteral(" IS NULL"); break;
      case SQLITE_INDEX_CONSTRAINT_ISNOTNULL: cond = name + QStringLiteral(" IS NOT NULL"); break;
      default: break;
    }
    if (cond.isEmpty()) {
      allTaken = false;
      continue;
    }
    where << cond;
    if (c.op != SQLITE_INDEX_CONSTRAINT_ISNULL && c.op != SQLITE_INDEX_CONSTRAINT_ISNOTNULL) {
      info->aConstraintUsage[i].argvIndex = ++arg;
      plan.kinds << (in ? (isNumber(t, col) ? 1 : 2) : 0);
    }
    info->aConstraintUsage[i].omit = 1;
    bool unique = false;
    const bool ix = indexed(*t->layout, col, &unique);
    if (c.op == SQLITE_INDEX_CONSTRAINT_EQ || c.op == SQLITE_INDEX_CONSTRAINT_IS) {
      if (unique) {
        plan.few = !in;
        rows = std::min(rows, in ? 20.0 : 1.0);
        cost = std::min(cost, in ? 20.0 : 1.0);
        if (col < 0 && !in) info->idxFlags |= SQLITE_INDEX_SCAN_UNIQUE;
        if (in) plan.few = true;
      } else if (ix) {
        rows = std::min(rows, 10.0);
        cost = std::min(cost, 10.0);
      } else {
        cost = std::min(cost, 1e5);
      }
    } else if (ix) {
      cost = std::min(cost, 1e4);
      rows = std::min(rows, 1e4);
    }
  }
  // A list's order is the server's when every term is a column in byte order.
  bool ordered = info->nOrderBy > 0;
  QStringList order;
  for (int i = 0; i < info->nOrderBy && ordered; ++i) {
    const auto& o = info->aOrderBy[i];
    if (o.iColumn >= 0 && !isNumber(t, o.iColumn)) {
      // sqlite3_vtab_collation applies to constraints only: a term with
      // another collation is not passed here at all, it is SQLite's sorter's.
    }
    order << column(t, o.iColumn) + (o.desc ? QStringLiteral(" DESC NULLS LAST")
                                            : QStringLiteral(" ASC NULLS FIRST"));
  }
  if (ordered) {
    info->orderByConsumed = 1;
    plan.order = order.join(", ");
  }
  // A limit goes to the server only when nothing is left for SQLite to judge.
  if (allTaken && (ordered || info->nOrderBy == 0)) {
    for (int i = 0; i < info->nConstraint; ++i) {
      const auto& c = info->aConstraint[i];
      if (c.usable && c.op == SQLITE_INDEX_CONSTRAINT_LIMIT) {
        info->aConstraintUsage[i].argvIndex = ++arg;
        info->aConstraintUsage[i].omit = 1;
        plan.kinds << 3;
        plan.limit = QStringLiteral(" LIMIT $%1::bigint").arg(arg);
        plan.few = true;
        break;
      }
    }
  }
  plan.where = where.join(QStringLiteral(" AND "));
  if (where.size() == 1 && plan.kinds == QList<int>{0} && allTaken) {
    for (int i = 0; i < info->nConstraint; ++i)
      if (info->aConstraintUsage[i].argvIndex == 1 &&
          info->aConstraint[i].op == SQLITE_INDEX_CONSTRAINT_EQ)
        plan.single = info->aConstraint[i].iColumn;
  }
  plan.columns = info->colUsed;
  info->estimatedCost = cost;
  info->estimatedRows = sqlite3_int64(rows);
  info->idxStr = sqlite3_mprintf("%s", planText(plan).toUtf8().constData());
  info->needToFreeIdxStr = 1;
  return SQLITE_OK;
}

// ------------------------------------------------------------ reading

QVariant valueOf(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return QVariant();
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_value_int64(v)));
    case SQLITE_FLOAT: return QVariant(sqlite3_value_double(v));
    default:
      return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                        sqlite3_value_bytes(v)));
  }
}

// An array literal of PostgreSQL's, each element quoted.
QString arrayLiteral(const QList<QVariant>& items) {
  QStringList out;
  for (const QVariant& v : items) {
    if (v.isNull()) {
      out << QStringLiteral("NULL");
      continue;
    }
    QString s = v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17) : v.toString();
    s.replace('\\', QStringLiteral("\\\\")).replace('"', QStringLiteral("\\\""));
    out << '"' + s + '"';
  }
  return '{' + out.join(',') + '}';
}

// Every character whose case folds as `c`'s does, for the regular
// expressions that stand for our LIKE on the server.
const std::vector<char32_t>& sameFold(char32_t c) {
  static const std::unordered_map<char32_t, std::vector<char32_t>> classes = [] {
    std::unordered_map<char32_t, std::vector<char32_t>> byFold;
    for (char32_t x = 0; x <= 0x10FFFF; ++x) {
      if (x >= 0xD800 && x <= 0xDFFF) continue;
      const char32_t f = x < 0x80 ? (x >= 'A' && x <= 'Z' ? x + 32 : x) : QChar::toCaseFolded(x);
      if (f != x) {
        auto& members = byFold[f];
        if (members.empty()) members.push_back(f);
        members.push_back(x);
      }
    }
    return byFold;
  }();
  static const std::vector<char32_t> none;
  const char32_t f = c < 0x80 ? (c >= 'A' && c <= 'Z' ? c + 32 : c) : QChar::toCaseFolded(c);
  auto it = classes.find(f);
  return it == classes.end() ? none : it->second;
}

// A LIKE pattern (% and _, no escape character) as an anchored regular
// expression matching at least what our LIKE matches.
QVariant likeExpression(const QVariant& pattern) {
  if (pattern.isNull()) return pattern;
  QString out = QStringLiteral("^");
  for (const char32_t c : pattern.toString().toUcs4()) {
    if (c == U'%') {
      out += QStringLiteral(".*");
    } else if (c == U'_') {
      out += QLatin1Char('.');
    } else {
      const std::vector<char32_t>& members = sameFold(c);
      out += QLatin1Char('[');
      if (members.empty()) {
        // Inside brackets only these mean something else.
        if (c == U'\\' || c == U']' || c == U'^' || c == U'-' || c == U'[') out += QLatin1Char('\\');
        out += QString::fromUcs4(&c, 1);
      }
      for (const char32_t m : members) {
        if (m == U'\\' || m == U']' || m == U'^' || m == U'-' || m == U'[') out += QLatin1Char('\\');
        out += QString::fromUcs4(&m, 1);
      }
      out += QLatin1Char(']');
    }
  }
  return out + QLatin1Char('$');
}

// A number column compared with text that is no number: SQLite finds no
// equal row; the server would refuse the statement.
bool numeric(const QVariant& v) {
  if (v.isNull() || v.typeId() != QMetaType::QString) return true;
  bool ok = false;
  v.toString().trimmed().toDouble(&ok);
  return ok;
}

// The row versions a write will check: those read inside a write or an
// engine transaction, not every list shown.
void rememberVersions(Table* t, const Cursor& c) {
  if (!t->link->txOpen || t->link->snapshot || (t->link->engineDepth == 0 && !t->inWrite)) return;
  for (int r = 0; r < c.rows.rows(); ++r) t->versions[c.rows.int64(r, 0)] = c.rows.int64(r, 1);
}

int fetchMore(Table* t, Cursor* c) {
  c->rows = t->link->conn->exec(QStringLiteral("FETCH %1 FROM %2").arg(c->batch).arg(c->name));
  c->row = 0;
  c->more = c->rows.rows() == c->batch;
  // Lists are read in batches growing sixteenfold: a lookup stops after the
  // first, a list of a million keys takes five.
  c->batch = std::min(c->batch * 16, 262144);
  return SQLITE_OK;
}

void closeServerCursor(Table* t, Cursor* c) {
  if (c->name.isEmpty()) return;
  ServerTables::Link* link = t->link;
  // The commit that ends a transaction nobody else needs closes it too.
  const bool lastNeed = link->cursors == 1 && link->engineDepth == 0 && link->tablesWriting == 0;
  if (link->txOpen && !lastNeed) {
    try {
      link->conn->exec(QStringLiteral("CLOSE ") + c->name);
    } catch (const ServerError&) {
      link->failed = true;
    }
  }
  c->name.clear();
  --link->cursors;
  try {
    link->settle();
  } catch (const ServerError&) {
  }
}

int xOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
  *out = new Cursor;
  return SQLITE_OK;
}

int xClose(sqlite3_vtab_cursor* cur) {
  auto* c = static_cast<Cursor*>(cur);
  closeServerCursor(static_cast<Table*>(cur->pVtab), c);
  delete c;
  return SQLITE_OK;
}

int xFilter(sqlite3_vtab_cursor* cur, int, const char* idxStr, int argc, sqlite3_value** argv) {
  auto* c = static_cast<Cursor*>(cur);
  auto* t = static_cast<Table*>(cur->pVtab);
  closeServerCursor(t, c);
  const Plan plan = parsePlan(idxStr);
  c->kept.reset();
  c->keptRows.clear();
  c->rows = ServerResult();
  // A lookup that rows read ahead answer whole costs no round trip.
  if (t->target->kept && !t->inWrite && t->link->engineDepth == 0 && plan.single > -2 &&
      argc == 1 &&
      plan.limit.isEmpty() &&
      (plan.order.isEmpty() || plan.order.startsWith(QLatin1String("row_key ASC"))) &&
      sqlite3_value_type(argv[0]) != SQLITE_NULL) {
    const auto& complete = t->target->kept->complete;
    auto byColumn = complete.find(plan.single);
    if (byColumn != complete.end()) {
      const QByteArray text(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                            sqlite3_value_bytes(argv[0]));
      auto hit = byColumn->second.find(lookupKey(isNumber(t, plan.single), text));
      if (hit != byColumn->second.end()) {
        c->kept = t->target->kept;
        c->keptRows = hit->second;
        c->row = 0;
        return SQLITE_OK;
      }
    }
  }
  std::vector<QVariant> params;
  bool none = false;
  for (int i = 0; i < argc && i < plan.kinds.size(); ++i) {
    const int kind = plan.kinds[i];
    if (kind == 1 || kind == 2) {
      QList<QVariant> items;
      sqlite3_value* v = nullptr;
      for (int rc = sqlite3_vtab_in_first(argv[i], &v); rc == SQLITE_OK && v;
           rc = sqlite3_vtab_in_next(argv[i], &v)) {
        const QVariant item = valueOf(v);
        if (kind == 1 && !numeric(item)) continue;
        items << item;
      }
      params.push_back(arrayLiteral(items));
    } else if (kind == 4) {
      params.push_back(likeExpression(valueOf(argv[i])));
    } else {
      const QVariant value = valueOf(argv[i]);
      params.push_back(value);
    }
  }
  // Number comparisons with text that is no number: nothing matches.
  for (size_t i = 0; i < params.size(); ++i)
    if (plan.kinds[int(i)] == 0 && !numeric(params[i]) && plan.where.contains(
                                                               QStringLiteral("$%1::float8").arg(i + 1)))
      none = true;
  QStringList cols{QString::fromLatin1(kRowKeyColumn), QString::fromLatin1(kRowVersionColumn)};
  c->resultColumn.assign(t->layout->fields.size(), -1);
  for (size_t i = 0; i < t->layout->fields.size(); ++i)
    if (plan.columns & (quint64(1) << std::min<size_t>(i, 63))) {
      c->resultColumn[i] = int(cols.size());
      cols << serverName(QLatin1String(t->layout->fields[i].name));
    }
  QString sql = QStringLiteral("SELECT %1 FROM %2").arg(cols.join(", "), t->qualified);
  if (none) sql += QStringLiteral(" WHERE false");
  else if (!plan.where.isEmpty()) sql += QStringLiteral(" WHERE ") + plan.where;
  if (!plan.order.isEmpty()) sql += QStringLiteral(" ORDER BY ") + plan.order;
  sql += plan.limit;
  ServerTables::Link* link = t->link;
  try {
    if (link->engineDepth > 0) link->ensureTransaction();
  } catch (const ServerError& e) {
    setError(cur->pVtab, QString::fromUtf8(e.what()));
    return SQLITE_ERROR;
  }
  // Rows read to be written are held until the write commits.
  const bool lock = t->mayWrite && link->txOpen && !link->snapshot &&
                    (link->engineDepth > 0 || t->inWrite) && plan.few && plan.order.isEmpty();
  if (lock) sql += QStringLiteral(" FOR UPDATE");
  try {
    if (plan.few) {
      c->rows = link->conn->exec(sql, params);
      c->more = false;
    } else {
      // The transaction a cursor needs, the cursor and its first rows in
      // one round trip.
      c->name = QStringLiteral("vdl_c%1").arg(link->nextCursor++);
      c->batch = 64;
      std::vector<ServerConnection::Step> steps;
      const bool begin = !link->txOpen;
      if (begin) steps.push_back({link->beginStatement(), {}});
      steps.push_back({QStringLiteral("DECLARE %1 NO SCROLL CURSOR FOR ").arg(c->name) + sql, params});
      steps.push_back({QStringLiteral("FETCH %1 FROM %2").arg(c->batch).arg(c->name), {}});
      std::vector<ServerResult> answers;
      try {
        answers = link->conn->execTogether(steps);
      } catch (const ServerError&) {
        // A BEGIN that went through leaves a transaction to end.
        if (begin && PQtransactionStatus(link->conn->handle()) != PQTRANS_IDLE) {
          link->txOpen = true;
          link->rollbackQuietly();
        }
        c->name.clear();
        throw;
      }
      if (begin) link->began();
      ++link->cursors;
      c->rows = std::move(answers.back());
      c->row = 0;
      c->more = c->rows.rows() == c->batch;
      c->batch *= 16;
    }
  } catch (const ServerError& e) {
    if (link->txOpen) link->failed = true;
    if (!c->name.isEmpty()) {
      c->name.clear();
      --link->cursors;
    }
    setError(cur->pVtab, QString::fromUtf8(e.what()));
    return SQLITE_ERROR;
  }
  c->row = 0;
  rememberVersions(t, *c);
  return SQLITE_OK;
}

int xNext(sqlite3_vtab_cursor* cur) {
  auto* c = static_cast<Cursor*>(cur);
  ++c->row;
  if (c->row >= c->rows.rows() && c->more) {
    auto* t = static_cast<Table*>(cur->pVtab);
    try {
      fetchMore(t, c);
    } catch (const ServerError& e) {
      t->link->failed = true;
      setError(cur->pVtab, QString::fromUtf8(e.what()));
      return SQLITE_ERROR;
    }
    rememberVersions(t, *c);
  }
  return SQLITE_OK;
}

int xEof(sqlite3_vtab_cursor* cur) {
  auto* c = static_cast<Cursor*>(cur);
  if (c->kept) return c->row >= int(c->keptRows.size());
  return c->row >= c->rows.rows();
}

int xColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int i) {
  auto* c = static_cast<Cursor*>(cur);
  auto* t = static_cast<Table*>(cur->pVtab);
  const char* raw = nullptr;
  int n = 0;
  if (c->kept) {
    const auto& value = c->kept->rows[size_t(c->keptRows[size_t(c->row)])].values[size_t(i)];
    if (!value) {
      sqlite3_result_null(ctx);
      return SQLITE_OK;
    }
    raw = value->constData();
    n = int(value->size());
  } else {
    const int rc = i >= 0 && size_t(i) < c->resultColumn.size() ? c->resultColumn[size_t(i)] : -1;
    if (rc < 0 || c->rows.isNull(c->row, rc)) {
      sqlite3_result_null(ctx);
      return SQLITE_OK;
    }
    raw = c->rows.raw(c->row, rc);
    n = c->rows.rawLength(c->row, rc);
  }
  if (isNumber(t, i)) {
    // The file tables declare numbers DOUBLE: SQLite reads them as reals.
    sqlite3_result_double(ctx, std::strtod(raw, nullptr));
  } else {
    sqlite3_result_text(ctx, raw, n, SQLITE_TRANSIENT);
  }
  return SQLITE_OK;
}

int xRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* out) {
  auto* c = static_cast<Cursor*>(cur);
  *out = c->kept ? c->kept->rows[size_t(c->keptRows[size_t(c->row)])].key : c->rows.int64(c->row, 0);
  return SQLITE_OK;
}

// ------------------------------------------------------------ writing

QVariant parameterFor(const Table* t, int col, sqlite3_value* v) {
  QVariant value = valueOf(v);
  if (value.isNull()) return value;
  if (!isNumber(t, col) && value.typeId() == QMetaType::Double)
    // A number stored in a text column reads back as SQLite would give it.
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)));
  return value;
}

int xUpdate(sqlite3_vtab* vt, int argc, sqlite3_value** argv, sqlite3_int64* rowid) {
  auto* t = static_cast<Table*>(vt);
  ServerConnection& conn = *t->link->conn;
  const int fields = int(t->layout->fields.size());
  try {
    if (argc == 1) {
      const qint64 key = sqlite3_value_int64(argv[0]);
      std::vector<QVariant> params{key};
      QString sql = QStringLiteral("DELETE FROM %1 WHERE row_key = $1").arg(t->qualified);
      if (auto it = t->versions.find(key); it != t->versions.end()) {
        sql += QStringLiteral(" AND row_version = $2");
        params.push_back(it->second);
      }
      if (conn.exec(sql, params).affected() == 0) {
        setError(vt, L(QStringLiteral("This record was changed or deleted by another user."),
                       QStringLiteral("Cet enregistrement a été modifié ou supprimé par un autre "
                                      "utilisateur.")));
        return SQLITE_CONSTRAINT;
      }
      t->versions.erase(key);
      return SQLITE_OK;
    }
    std::vector<QVariant> params;
    QStringList names, marks;
    for (int i = 0; i < fields; ++i) {
      params.push_back(parameterFor(t, i, argv[2 + i]));
      names << serverName(QLatin1String(t->layout->fields[size_t(i)].name));
      marks << QStringLiteral("$%1").arg(i + 1);
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
      QString cols = names.join(", "), values = marks.join(", ");
      if (sqlite3_value_type(argv[1]) != SQLITE_NULL) {
        params.push_back(qlonglong(sqlite3_value_int64(argv[1])));
        cols += QStringLiteral(", row_key");
        values += QStringLiteral(", $%1").arg(params.size());
      }
      ServerResult r = conn.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING row_key")
                                     .arg(t->qualified, cols, values),
                                 params);
      *rowid = r.int64(0, 0);
      t->versions[*rowid] = 1;
      return SQLITE_OK;
    }
    const qint64 key = sqlite3_value_int64(argv[0]);
    QStringList sets;
    for (int i = 0; i < fields; ++i) sets << names[i] + " = " + marks[i];
    params.push_back(qlonglong(key));
    QString sql = QStringLiteral("UPDATE %1 SET %2").arg(t->qualified, sets.join(", "));
    if (sqlite3_value_int64(argv[1]) != key) {
      params.push_back(qlonglong(sqlite3_value_int64(argv[1])));
      sql += QStringLiteral(", row_key = $%1").arg(params.size());
    }
    sql += QStringLiteral(" WHERE row_key = $%1").arg(fields + 1);
    if (auto it = t->versions.find(key); it != t->versions.end()) {
      params.push_back(it->second);
      sql += QStringLiteral(" AND row_version = $%1").arg(params.size());
    }
    ServerResult r = conn.exec(sql + QStringLiteral(" RETURNING row_version"), params);
    if (r.rows() == 0) {
      setError(vt, L(QStringLiteral("This record was changed or deleted by another user."),
                     QStringLiteral("Cet enregistrement a été modifié ou supprimé par un autre "
                                    "utilisateur.")));
      return SQLITE_CONSTRAINT;
    }
    t->versions.erase(key);
    t->versions[sqlite3_value_int64(argv[1])] = r.int64(0, 0);
    return SQLITE_OK;
  } catch (const ServerError& e) {
    t->link->failed = true;
    setError(vt, QString::fromUtf8(e.what()));
    return e.sqlState == QLatin1String("23505") ? SQLITE_CONSTRAINT : SQLITE_ERROR;
  }
}

int xBegin(sqlite3_vtab* vt) {
  auto* t = static_cast<Table*>(vt);
  // Rows read ahead say nothing of what this write changes.
  t->target->kept.reset();
  ServerTables::Link* link = t->link;
  try {
    link->lockForWriting(t->schema);
  } catch (const ServerError& e) {
    if (PQtransactionStatus(link->conn->handle()) != PQTRANS_IDLE) link->txOpen = true;
    // Nobody goes on with a transaction whose write could not begin.
    if (link->txOpen && link->engineDepth == 0 && link->tablesWriting == 0 && link->cursors == 0)
      link->rollbackQuietly();
    else
      link->failed = true;
    setError(vt, QString::fromUtf8(e.what()));
    return SQLITE_ERROR;
  }
  t->inWrite = true;
  ++link->tablesWriting;
  return SQLITE_OK;
}

int xSync(sqlite3_vtab* vt) {
  auto* t = static_cast<Table*>(vt);
  ServerTables::Link* link = t->link;
  // The commit is made here, where a refusal can still undo SQLite's.
  if (link->txOpen && !link->committedInSync && link->engineDepth == 0 && link->cursors == 0) {
    if (link->failed) {
      setError(vt, QStringLiteral("a statement of the transaction failed"));
      return SQLITE_ERROR;
    }
    try {
      link->conn->exec(QStringLiteral("COMMIT"));
    } catch (const ServerError& e) {
      link->txOpen = false;
      setError(vt, QString::fromUtf8(e.what()));
      return SQLITE_ERROR;
    }
    link->committedInSync = true;
  }
  return SQLITE_OK;
}

void endWrite(Table* t) {
  t->inWrite = false;
  t->versions.clear();
  ServerTables::Link* link = t->link;
  if (--link->tablesWriting > 0) return;
  link->tablesWriting = 0;
  if (link->committedInSync) {
    link->committedInSync = false;
    link->txOpen = false;
  }
}

int xCommit(sqlite3_vtab* vt) {
  auto* t = static_cast<Table*>(vt);
  endWrite(t);
  try {
    t->link->settle();
  } catch (const ServerError&) {
  }
  return SQLITE_OK;
}

int xRollback(sqlite3_vtab* vt) {
  auto* t = static_cast<Table*>(vt);
  ServerTables::Link* link = t->link;
  if (link->txOpen && !link->committedInSync) link->rollbackQuietly();
  endWrite(t);
  return SQLITE_OK;
}

sqlite3_module makeModule() {
  sqlite3_module m{};
  m.iVersion = 1;
  m.xCreate = xConnect;
  m.xConnect = xConnect;
  m.xBestIndex = xBestIndex;
  m.xDisconnect = xDisconnect;
  m.xDestroy = xDisconnect;
  m.xOpen = xOpen;
  m.xClose = xClose;
  m.xFilter = xFilter;
  m.xNext = xNext;
  m.xEof = xEof;
  m.xColumn = xColumn;
  m.xRowid = xRowid;
  m.xUpdate = xUpdate;
  m.xBegin = xBegin;
  m.xSync = xSync;
  m.xCommit = xCommit;
  m.xRollback = xRollback;
  return m;
}

const sqlite3_module kModule = makeModule();

}  // namespace

ServerTables::ServerTables(sqlite3* db) : db_(db) {
  sqlite3_create_module_v2(db, "vdl_server", &kModule, this, nullptr);
}

ServerTables::~ServerTables() = default;

namespace {
QString linkKey(const ServerPlace& p) {
  return QStringList{p.service, p.host, p.port, p.dbname, p.user}.join(QChar(0x1f));
}
}  // namespace

ServerConnection& ServerTables::connection(const ServerPlace& place) {
  const QString key = linkKey(place);
  auto it = links_.find(key);
  if (it != links_.end() && PQstatus(it->second->conn->handle()) == CONNECTION_OK)
    return *it->second->conn;
  if (it != links_.end()) {
    // A connection the server dropped is opened again, unless it holds work.
    if (it->second->txOpen)
      throw ServerError(L(QStringLiteral("The connection to the server was lost."),
                          QStringLiteral("La connexion au serveur a été perdue.")));
    it->second->conn = std::make_unique<ServerConnection>(place);
    return *it->second->conn;
  }
  auto link = std::make_unique<Link>();
  link->engineDepth = engineDepth_;
  link->snapshot = snapshot_;
  link->conn = std::make_unique<ServerConnection>(place);
  ServerConnection& c = *link->conn;
  links_[key] = std::move(link);
  return c;
}

int ServerTables::tableArgument(const ServerPlace& place, TableId table) {
  connection(place);
  Link* link = links_[linkKey(place)].get();
  for (size_t i = 0; i < targets_.size(); ++i)
    if (targets_[i]->link == link && targets_[i]->schema == place.schema && targets_[i]->table == table)
      return int(i);
  targets_.push_back(std::make_unique<Target>(Target{link, place.schema, table, nullptr, -1}));
  return int(targets_.size() - 1);
}

void ServerTables::askRights(Target* asking) {
  // The six tables of the schema in one round trip, for the tables that
  // are attached later.
  std::vector<Target*> all;
  QStringList asked;
  std::vector<QVariant> names;
  for (int t = 0; t < TableCount; ++t) {
    Target* found = nullptr;
    for (auto& target : targets_)
      if (target->link == asking->link && target->schema == asking->schema && target->table == t)
        found = target.get();
    if (!found) {
      targets_.push_back(std::make_unique<Target>(Target{asking->link, asking->schema, TableId(t), nullptr, -1}));
      found = targets_.back().get();
    }
    all.push_back(found);
    names.push_back(qualifiedName(asking->schema, TableId(t)));
    asked << QStringLiteral("has_table_privilege($%1, 'UPDATE')").arg(t + 1);
  }
  asked << QStringLiteral("current_setting('server_encoding') = 'UTF8'");
  ServerResult r = asking->link->conn->exec(QStringLiteral("SELECT ") + asked.join(", "), names);
  for (size_t i = 0; i < all.size(); ++i)
    all[i]->mayWrite = r.rows() == 1 && r.text(0, int(i)) == QLatin1String("t");
  asking->link->utf8 = r.rows() == 1 && r.text(0, TableCount) == QLatin1String("t");
}

ServerTables::Target* ServerTables::target(int argument) const {
  return argument >= 0 && size_t(argument) < targets_.size() ? targets_[size_t(argument)].get()
                                                               : nullptr;
}

void ServerTables::engineBegin() {
  // The server's transaction begins with the first statement that reaches it.
  ++engineDepth_;
  for (auto& [key, link] : links_) ++link->engineDepth;
}

void ServerTables::engineCommit() {
  if (engineDepth_ > 0) --engineDepth_;
  std::exception_ptr failure;
  for (auto& [key, link] : links_) {
    if (link->engineDepth == 0) continue;
    if (--link->engineDepth > 0) continue;
    try {
      link->settle();
    } catch (...) {
      link->txOpen = false;
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

void ServerTables::engineRollback() {
  engineDepth_ = 0;
  for (auto& [key, link] : links_) {
    if (link->engineDepth == 0) continue;
    link->engineDepth = 0;
    if (link->txOpen) link->rollbackQuietly();
  }
}

void ServerTables::beginSnapshot() {
  engineBegin();
  snapshot_ = true;
  for (auto& [key, link] : links_) link->snapshot = true;
}

void ServerTables::endSnapshot() {
  snapshot_ = false;
  for (auto& [key, link] : links_) link->snapshot = false;
  engineCommit();
}

bool ServerTables::changedElsewhere(const ServerPlace& place, const TableId table) {
  auto it = links_.find(linkKey(place));
  if (it == links_.end()) return false;
  const QChar separator(0x1f);
  for (const QString& told : it->second->conn->changesTold()) {
    // "schema/TABLE", or a schema alone for all its tables (a restore).
    const int slash = told.lastIndexOf('/');
    const TableLayout* named = slash > 0 ? findLayout(told.mid(slash + 1)) : nullptr;
    QSet<QString>& tables = changed_[it->first + separator + (named ? told.left(slash) : told)];
    if (named) {
      tables.insert(QLatin1String(named->name));
    } else {
      for (int t = 0; t < TableCount; ++t) tables.insert(QLatin1String(layout(TableId(t)).name));
    }
  }
  const QString name = QLatin1String(layout(table).name);
  // What others did while the connection was being made again was not told.
  int& resets = resetsSeen_[it->first + separator + place.schema + separator + name];
  const bool missed = resets != it->second->conn->resets();
  resets = it->second->conn->resets();
  return changed_[it->first + separator + place.schema].remove(name) || missed;
}

void ServerTables::readNeighbourhood(const ServerPlace& place, int personId, int generationsUp,
                                     bool offspring) {
  forgetNeighbourhood();
  Target* persons = target(tableArgument(place, Persons));
  Target* families = target(tableArgument(place, Families));
  ServerConnection& conn = *persons->link->conn;
  const QString p = qualifiedName(place.schema, Persons), f = qualifiedName(place.schema, Families);
  // Up through each breed's family to its two parents, as far as asked;
  // a pedigree that loops stops at the depth like any other.
  const QString sql = QStringLiteral(
      "WITH RECURSIVE up(id, depth) AS ("
      " SELECT $1::float8, 0"
      " UNION SELECT x.id, up.depth + 1 FROM up"
      "  JOIN %1 p ON p.\"Person_id\" = up.id"
      "  JOIN %2 f ON f.\"Family_id\" = p.\"Famc\""
      "  CROSS JOIN LATERAL (VALUES (f.\"Husband_id\"), (f.\"Wife_id\")) AS x(id)"
      "  WHERE up.depth < $2 AND x.id > 0),"
      // Missing parents are looked up as 0: read whatever holds that id too.
      " ids AS (SELECT id FROM up UNION SELECT 0),"
      // Arrays rather than IN under OR, so that the server looks the rows up
      // by their indexes instead of reading the tables whole.
      " ps AS (SELECT * FROM %1 WHERE \"Person_id\" = ANY(ARRAY(SELECT id FROM ids))"
      "  OR ($3 AND (\"Father_id\" = $1::float8 OR \"Mother_id\" = $1::float8))),"
      " fs AS (SELECT * FROM %2 WHERE \"Family_id\" = ANY(ARRAY(SELECT 0::float8 UNION"
      "  SELECT \"Famc\" FROM ps WHERE \"Person_id\" = ANY(ARRAY(SELECT id FROM ids)))))"
      " SELECT 'P', to_jsonb(ps)::text FROM ps"
      " UNION ALL SELECT 'F', to_jsonb(fs)::text FROM fs"
      " UNION ALL SELECT 'I', id::text FROM ids")
                          .arg(p, f);
  ServerResult r = conn.exec(sql, {personId, generationsUp, offspring ? "true" : "false"});
  auto pk = std::make_shared<Rows>(), fk = std::make_shared<Rows>();
  std::vector<QByteArray> ids;
  for (int i = 0; i < r.rows(); ++i) {
    const QString kind = r.text(i, 0);
    if (kind == QLatin1String("I")) {
      ids.push_back(lookupKey(true, QByteArray(r.raw(i, 1))));
      continue;
    }
    Rows& into = kind == QLatin1String("P") ? *pk : *fk;
    const TableLayout& l = layout(kind == QLatin1String("P") ? Persons : Families);
    const QJsonObject o = QJsonDocument::fromJson(QByteArray(r.raw(i, 1), r.rawLength(i, 1))).object();
    Rows::Row row;
    row.key = o.value(QLatin1String(kRowKeyColumn)).toInteger();
    for (const auto& fd : l.fields) {
      const QJsonValue v = o.value(QLatin1String(fd.name));
      if (v.isNull() || v.isUndefined()) row.values.emplace_back(std::nullopt);
      else if (v.isDouble()) row.values.emplace_back(QByteArray::number(v.toDouble(), 'g', 17));
      else row.values.emplace_back(v.toString().toUtf8());
    }
    into.rows.push_back(std::move(row));
  }
  auto column = [](const TableLayout& l, const char* name) {
    for (size_t i = 0; i < l.fields.size(); ++i)
      if (qstrcmp(l.fields[i].name, name) == 0) return int(i);
    return -2;
  };
  // The rows whose number in column `col` is `key`.
  auto rowsWith = [](const Rows& rows, int col, const QByteArray& key) {
    std::vector<int> out;
    for (size_t i = 0; i < rows.rows.size(); ++i)
      if (const auto& v = rows.rows[i].values[size_t(col)]; v && lookupKey(true, *v) == key)
        out.push_back(int(i));
    return out;
  };
  for (Rows* rows : {pk.get(), fk.get()})
    for (size_t i = 0; i < rows->rows.size(); ++i)
      rows->complete[-1][QByteArray::number(rows->rows[i].key)].push_back(int(i));
  const TableLayout& pl = layout(Persons);
  const int idColumn = column(pl, "Person_id"), famc = column(pl, "Famc");
  const int familyId = column(layout(Families), "Family_id");
  // Every breed of the walk is there, found or not; so is every family of a
  // breed of the walk, and whatever holds the id 0 of a missing link. An
  // offspring's id says nothing of others.
  const QSet<QByteArray> walked(ids.begin(), ids.end());
  for (const QByteArray& id : walked) pk->complete[idColumn][id] = rowsWith(*pk, idColumn, id);
  QSet<QByteArray> familyIds{lookupKey(true, "0")};
  for (const auto& row : pk->rows) {
    const auto& id = row.values[size_t(idColumn)];
    const auto& family = row.values[size_t(famc)];
    if (id && family && walked.contains(lookupKey(true, *id))) familyIds.insert(lookupKey(true, *family));
  }
  for (const QByteArray& f : familyIds) fk->complete[familyId][f] = rowsWith(*fk, familyId, f);
  if (offspring) {
    // The offspring lookups of the root, by either parent.
    const QByteArray root = lookupKey(true, QByteArray::number(personId));
    for (const char* parent : {"Father_id", "Mother_id"})
      pk->complete[column(pl, parent)][root] = rowsWith(*pk, column(pl, parent), root);
  }
  persons->kept = pk;
  families->kept = fk;
}

std::vector<std::array<int, 3>> ServerTables::ancestorParents(const ServerPlace& place,
                                                             int personId) {
  ServerConnection& conn = connection(place);
  const QString p = qualifiedName(place.schema, Persons), f = qualifiedName(place.schema, Families);
  // Ids alone in the recursion, so that a pedigree that loops ends.
  const QString sql = QStringLiteral(
      "WITH RECURSIVE parents(id, pollen, seed) AS ("
      " SELECT u.id, f.\"Husband_id\", f.\"Wife_id\" FROM (SELECT $1::float8 AS id) u"
      "  LEFT JOIN LATERAL (SELECT f.* FROM %1 p JOIN %2 f ON f.\"Family_id\" = p.\"Famc\""
      "   WHERE p.\"Person_id\" = u.id AND p.\"Famc\" > 0 LIMIT 1) f ON true"
      " UNION"
      " SELECT x.id, f.\"Husband_id\", f.\"Wife_id\" FROM parents"
      "  CROSS JOIN LATERAL (VALUES (parents.pollen), (parents.seed)) AS x(id)"
      "  LEFT JOIN LATERAL (SELECT f.* FROM %1 p JOIN %2 f ON f.\"Family_id\" = p.\"Famc\""
      "   WHERE p.\"Person_id\" = x.id AND p.\"Famc\" > 0 LIMIT 1) f ON true"
      "  WHERE x.id > 0)"
      " SELECT id, coalesce(pollen, 0), coalesce(seed, 0) FROM parents")
                          .arg(p, f);
  ServerResult r = conn.exec(sql, {personId});
  std::vector<std::array<int, 3>> out;
  out.reserve(size_t(r.rows()));
  for (int i = 0; i < r.rows(); ++i)
    out.push_back({int(std::strtod(r.raw(i, 0), nullptr)), int(std::strtod(r.raw(i, 1), nullptr)),
                   int(std::strtod(r.raw(i, 2), nullptr))});
  return out;
}

void ServerTables::forgetNeighbourhood() {
  for (auto& t : targets_) t->kept.reset();
}

}  // namespace vdl
