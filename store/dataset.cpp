/*
 * Presents SQLite data as a navigable record set with Browse, Edit and Insert states. A keyed set
 * holds only a list of rowids in keys_ and reads rows on demand through a bounded cache, filled
 * one row at a time or in batches of 64; an unkeyed set holds its whole result in rows_. Edits go
 * into cur_, with old_ as the snapshot they started from. post sends them through writeInsert,
 * writeUpdate or writeDelete: Query overrides these to hold changes in memory, and Table overrides
 * the placement of new rows to follow its ordering. Every move first posts any pending edit. Views
 * learn of changes through rowsReplaced, layoutChanged and recordChanged, which DataSource relays.
 */
#include "store/dataset.h"

#include <sqlite3.h>

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "store/sqltext.h"

namespace vdl {

namespace {
// Key that holds the place of the unsaved row in keys_ during an insert. Because it is negative,
// prefetch skips it and it never reaches a rowid lookup.
constexpr qint64 kInsertSentinel = std::numeric_limits<qint64>::min();

// Every type other than Number is handled as text.
bool isTextType(FieldType t) { return t != FieldType::Number; }

// Text columns hold '' rather than null, so comparisons such as Sex <> 'F'
// keep blank records.
QVariant storable(const Field& f, const QVariant& v) {
  // Only text fields are rewritten: null or invalid becomes an empty string, while numeric fields
  // keep their null.
  if (isTextType(f.type()) && (v.isNull() || !v.isValid())) return QVariant(QString());
  return v;
}
}  // namespace

// Whole doubles below 1e15 print without a fraction, so 3.0 gives "3" and 2.5 gives "2.5"; other
// doubles print with 15 significant digits. Null or invalid gives an empty string.
QString displayText(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return QString();
  if (v.typeId() == QMetaType::Double) {
    const double d = v.toDouble();
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
      return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', 15);
  }
  return v.toString();
}

// Parses trimmed text or converts the value, rounds half away from zero, then clamps to int. For
// example " 2.5 " gives 3, 3e10 gives INT_MAX, and text that is not a number gives 0.
int toInteger32(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return 0;
  bool ok = false;
  double d = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok)
                                              : v.toDouble(&ok);
  if (!ok || !std::isfinite(d)) return 0;
  d = std::round(d);
  if (d > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (d < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(d);
}

// -------------------------------------------------------------------- Field

QVariant Field::value() const { return ds_->currentValue(index_); }

// An empty string counts as null too, matching the '' that storable writes for blank text fields.
bool Field::isNull() const {
  const QVariant v = value();
  return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

QString Field::asString() const { return displayText(value()); }
int Field::asInteger() const { return toInteger32(value()); }

void Field::setValue(const QVariant& v) { ds_->setCurrentValue(index_, v); }

// Text fields take the string unchanged. Number fields turn blank input into null and throw on
// text that does not parse, so the record is left unchanged.
void Field::setAsString(const QString& s) {
  if (type_ != FieldType::Number) {
    setValue(s);
    return;
  }
  if (s.trimmed().isEmpty()) {
    setValue(QVariant());
    return;
  }
  bool ok = false;
  const double d = s.trimmed().toDouble(&ok);
  if (!ok) throw EngineError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
  setValue(d);
}

// Stored as a double or as decimal text, according to the field type.
void Field::setAsInteger(int v) {
  if (type_ == FieldType::Number)
    setValue(double(v));
  else
    setValue(QString::number(v));
}

// ------------------------------------------------------------------ DataSet

DataSet::DataSet(const QString& name, QObject* parent) : QObject(parent), name_(name) {
  setObjectName(name);
}

// Releasing the aliases also drops the prepared statements that refer to them.
DataSet::~DataSet() { releaseAliases(); }

// Table::fileName appends the table name directly to this directory.
void DataSet::setDatabaseName(const QString& dir) { dir_ = withSeparator(dir); }

// Any aliases held before are released first, so one data set never holds two sets at once.
void DataSet::holdAliases(std::vector<QString> aliases) {
  releaseAliases();
  aliases_ = std::move(aliases);
}

// The statements are destroyed before the aliases go, because they were prepared against the
// attached files.
void DataSet::releaseAliases() {
  fetchStmt_.reset();
  batchStmt_.reset();
  if (!aliases_.empty()) {
    // The list is emptied before release is called, so a failure inside release cannot lead to a
    // second release of the same aliases.
    auto a = std::move(aliases_);
    aliases_.clear();
    Engine::instance().release(a);
  }
}

// openCursor fills the fields and either keys_ or rows_. If it fails, the partial state is cleared
// and the data set stays Inactive. On success the first row becomes current, or -1 when there are
// no rows.
void DataSet::open() {
  if (active()) return;
  try {
    openCursor();
  } catch (...) {
    closeCursor();
    throw;
  }
  state_ = DataSetState::Browse;
  row_ = recordCount() > 0 ? 0 : -1;
  bof_ = true;
  eof_ = row_ < 0;
  loadCurrent();
  emit stateChanged();
  emit layoutChanged();
  emit recordChanged();
  if (afterOpen) afterOpen(*this);
}

// Closing does nothing when already inactive. Otherwise it leaves no current row, with both bof
// and eof set.
void DataSet::close() {
  if (!active()) return;
  closeCursor();
  state_ = DataSetState::Inactive;
  row_ = -1;
  eof_ = bof_ = true;
  cur_.clear();
  old_.clear();
  emit stateChanged();
  emit layoutChanged();
  emit recordChanged();
}

// shrink_to_fit returns the memory of a large key list or row map, not just its contents.
void DataSet::closeCursor() {
  releaseAliases();
  keys_.clear();
  keys_.shrink_to_fit();
  rowOfKey_.clear();
  rowOfKey_.shrink_to_fit();
  rows_.clear();
  cache_.clear();
  fetchSql_.clear();
  batchSql_.clear();
  writeTable_.clear();
  insertPending_ = false;
}

// While an insert is pending, the count includes the placeholder row.
int DataSet::recordCount() const {
  if (!active()) return 0;
  return static_cast<int>(keyed_ ? keys_.size() : rows_.size());
}

// Looks in three places in turn: rows held by a subclass (Query's pending changes), then the
// cache, then the one-row statement, which is prepared on first use. A rowid that matches no
// stored row gives a vector of invalid values, and that vector is cached too.
std::vector<QVariant> DataSet::fetch(qint64 key) const {
  {
    std::vector<QVariant> held;
    if (heldRow(key, &held)) return held;
  }
  auto it = cache_.find(key);
  if (it != cache_.end()) return it->second;
  std::vector<QVariant> row(fields_.size());
  if (fetchStmt_ == nullptr && !fetchSql_.isEmpty())
    fetchStmt_ = std::make_unique<Statement>(Engine::instance().db(), fetchSql_);
  if (fetchStmt_) {
    fetchStmt_->reset();
    fetchStmt_->bind(QStringLiteral("__vdl_rid"), key);
    if (fetchStmt_->step())
      for (size_t c = 0; c < row.size(); ++c) row[c] = fetchStmt_->column(int(c));
    fetchStmt_->reset();
  }
  // The cache is emptied all at once rather than evicted entry by entry, which keeps it at no more
  // than kCacheRows entries.
  if (cache_.size() >= size_t(kCacheRows)) cache_.clear();
  cache_.emplace(key, row);
  return row;
}

namespace {
constexpr int kBatch = 64;
}

// Gathers up to 64 uncached stored keys from row onward and reads them in one statement. Negative
// keys, such as the placeholder or pending temporary keys, are skipped because they are never
// stored.
void DataSet::prefetch(int row) const {
  if (batchSql_.isEmpty() || row < 0) return;
  // Emptied beforehand so that a full batch still fits under the limit.
  if (cache_.size() + kBatch > size_t(kCacheRows)) cache_.clear();
  std::vector<qint64> wanted;
  for (int r = row; r < int(keys_.size()) && int(wanted.size()) < kBatch; ++r)
    if (keys_[r] >= 0 && !cache_.count(keys_[r])) wanted.push_back(keys_[r]);
  if (wanted.empty()) return;
  // The batch statement is skipped when only one key is missing.
  if (wanted.size() == 1 && !fetchSql_.isEmpty()) {
    // A single row, as every lookup by identifier has: the one-row statement.
    fetch(wanted.front());
    return;
  }
  if (!batchStmt_) {
    QStringList marks;
    // The placeholders are ?1 to ?64, so one prepared statement serves every batch.
    for (int i = 1; i <= kBatch; ++i) marks << QStringLiteral("?%1").arg(i);
    batchStmt_ = std::make_unique<Statement>(Engine::instance().db(),
                                             batchSql_.arg(marks.join(',')));
  }
  batchStmt_->reset();
  for (int i = 0; i < kBatch; ++i)
    batchStmt_->bind(i + 1, i < int(wanted.size()) ? wanted[i] : wanted[0]);
  const int n = fieldCount();
  while (batchStmt_->step()) {
    std::vector<QVariant> values(n);
    for (int c = 0; c < n; ++c) values[c] = batchStmt_->column(c);
    // batchSql_ adds rowid after the field columns, so column n is the key the row is cached
    // under.
    cache_[sqlite3_column_int64(batchStmt_->handle(), n)] = std::move(values);
  }
  batchStmt_->reset();
}

// Out-of-range coordinates give an invalid value. The current row shows its unposted values while
// it is being edited or inserted, which also covers the placeholder row, since it has no stored
// data.
QVariant DataSet::cell(int row, int col) const {
  if (row < 0 || row >= recordCount() || col < 0 || col >= fieldCount()) return {};
  if (row == row_ && state_ != DataSetState::Browse) return cur_[col];
  if (!keyed_) return rows_[row][col];
  if (!cache_.count(keys_[row])) prefetch(row);
  return fetch(keys_[row])[col];
}

// old_ is reset to the loaded values, so every load starts a fresh baseline for a later edit and
// its conflict check.
void DataSet::loadCurrent() {
  if (row_ < 0 || row_ >= recordCount()) {
    cur_.assign(fields_.size(), QVariant());
  } else if (keyed_) {
    if (!cache_.count(keys_[row_])) prefetch(row_);
    cur_ = fetch(keys_[row_]);
  } else {
    cur_ = rows_[row_];
  }
  old_ = cur_;
}

QVariant DataSet::currentValue(int col) const {
  if (col < 0 || col >= int(cur_.size())) return {};
  return cur_[col];
}

// Writing outside Edit or Insert throws, but an out-of-range column is silently ignored.
void DataSet::setCurrentValue(int col, const QVariant& v) {
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
    throw EngineError(QStringLiteral("%1: data set not in edit or insert mode").arg(name_));
  if (col < 0 || col >= int(cur_.size())) return;
  cur_[col] = v;
  emit recordChanged();
}

void DataSet::setState(DataSetState s) {
  if (state_ == s) return;
  state_ = s;
  emit stateChanged();
}

Field* DataSet::findField(const QString& name) {
  const int i = fieldIndex(name);
  return i < 0 ? nullptr : fields_[i].get();
}

// Lookups are case-insensitive because names are upper-cased both here and where the map is built.
int DataSet::fieldIndex(const QString& name) const {
  auto it = fieldIndex_.find(name.toUpper());
  return it == fieldIndex_.end() ? -1 : it->second;
}

Field& DataSet::fieldByName(const QString& name) {
  Field* f = findField(name);
  if (!f) throw EngineError(QStringLiteral("%1: Field '%2' not found").arg(name_, name));
  return *f;
}

// The type comes from the column's declared type. When that cannot be parsed, it comes from the
// table layout for the alias; otherwise it defaults to Text with width 0.
void DataSet::setFieldsFromStatement(const Statement& st, int count, const QString& tableAlias) {
  // Field objects survive a re-read so that controls keep their masks.
  std::vector<std::unique_ptr<Field>> old = std::move(fields_);
  fields_.clear();
  fieldIndex_.clear();
  QString table = tableAlias.isEmpty() ? QString() : Engine::instance().tableIn(tableAlias);
  const TableLayout* lay = findLayout(table);
  for (int i = 0; i < count; ++i) {
    const QString name = st.columnName(i);
    FieldType type = FieldType::Text;
    int width = 0;
    if (!parseDeclaredType(st.columnDeclType(i), &type, &width) && lay) {
      // If several layout fields match, the last match wins.
      for (const auto& f : lay->fields)
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0) {
          type = f.type;
          width = f.width;
        }
    }
    auto field = std::make_unique<Field>(this, i, name, type, width);
    for (const auto& o : old)
      if (o && o->name() == name) field->editMask = o->editMask;
    // When two columns share a name regardless of case, the first one is what name lookups find.
    if (!fieldIndex_.count(name.toUpper())) fieldIndex_[name.toUpper()] = i;
    fields_.push_back(std::move(field));
  }
}

void DataSet::first() { moveTo(0); }

// On an empty set this calls moveTo(-1), which handles the empty case.
void DataSet::last() { moveTo(recordCount() - 1); }

// Any pending edit is posted even when the cursor is already on the last row. In that case only
// eof is set and the current row stays.
void DataSet::next() {
  checkBrowseMode();
  if (row_ + 1 >= recordCount()) {
    eof_ = true;
    return;
  }
  moveTo(row_ + 1);
}

void DataSet::prior() {
  checkBrowseMode();
  if (row_ <= 0) {
    bof_ = true;
    return;
  }
  moveTo(row_ - 1);
}

// The row is clamped into range, but bof and eof are judged on the requested value. With 5 rows,
// moveTo(7) lands on row 4 with eof set, and moveTo(-1) lands on row 0 with bof set.
void DataSet::moveTo(int row) {
  if (!active()) throw EngineError(QStringLiteral("%1: cannot perform this operation on a closed dataset").arg(name_));
  checkBrowseMode();
  const int n = recordCount();
  if (n == 0) {
    row_ = -1;
    eof_ = bof_ = true;
  } else {
    row_ = std::clamp(row, 0, n - 1);
    bof_ = row <= 0;
    eof_ = row >= n;
  }
  loadCurrent();
  emit recordChanged();
  if (afterScroll) afterScroll(*this);
}

// Posting here means that moving away commits an edit. If post throws, for example with an edit
// conflict, the move does not happen.
void DataSet::checkBrowseMode() {
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) post();
}

// The blank row goes before the current row, or at row 0 when there is none. The key-to-row map is
// cleared because every later position shifts by one.
void DataSet::insert() {
  if (!active()) throw EngineError(QStringLiteral("%1: cannot perform this operation on a closed dataset").arg(name_));
  checkBrowseMode();
  if (!canModify()) throw EngineError(QStringLiteral("%1: cannot modify a read-only dataset").arg(name_));
  insertRow_ = std::max(row_, 0);
  rowOfKey_.clear();
  if (keyed_)
    keys_.insert(keys_.begin() + insertRow_, kInsertSentinel);
  else
    rows_.insert(rows_.begin() + insertRow_, std::vector<QVariant>(fields_.size()));
  row_ = insertRow_;
  cur_.assign(fields_.size(), QVariant());
  old_ = cur_;
  insertPending_ = true;
  eof_ = bof_ = false;
  setState(DataSetState::Insert);
  // Tells the views that at insertRow_ zero rows were replaced by one.
  emit rowsReplaced(insertRow_, 0, 1);
  emit recordChanged();
  if (afterInsert) afterInsert(*this);
}

// Asking to edit an empty set starts an insert instead.
void DataSet::edit() {
  if (!active()) throw EngineError(QStringLiteral("%1: cannot perform this operation on a closed dataset").arg(name_));
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return;
  if (!canModify()) throw EngineError(QStringLiteral("%1: cannot modify a read-only dataset").arg(name_));
  if (recordCount() == 0) {
    insert();
    return;
  }
  old_ = cur_;
  setState(DataSetState::Edit);
}

// Insert: the placeholder is swapped for the stored row at the position positionForNewRow picks.
// The span covers every row between the old and new places; for example, a row inserted at 2 that
// sorts to 5 reports rows 2 to 5 as four rows replaced by four.
void DataSet::post() {
  if (state_ == DataSetState::Insert) {
    std::vector<QVariant> values = cur_;
    for (size_t i = 0; i < values.size(); ++i) values[i] = storable(*fields_[i], values[i]);
    qint64 key = 0;
    writeInsert(values, &key);
    // The sentinel row becomes the stored row, in its place in the order.
    int moved = insertRow_;
    if (keyed_) {
      rowOfKey_.clear();
      keys_.erase(keys_.begin() + insertRow_);
      const int pos = std::clamp(positionForNewRow(key, values), 0, int(keys_.size()));
      keys_.insert(keys_.begin() + pos, key);
      row_ = moved = pos;
    } else {
      rows_[insertRow_] = values;
    }
    insertPending_ = false;
    // Drops any copy already cached under the new key, so later reads use the current stored or
    // held row.
    cache_.erase(key);
    cur_ = values;
    old_ = std::vector<QVariant>(values.size());
    setState(DataSetState::Browse);
    const int span = std::abs(moved - insertRow_) + 1;
    emit rowsReplaced(std::min(moved, insertRow_), span, span);
  } else if (state_ == DataSetState::Edit) {
    std::vector<QVariant> values = cur_;
    for (size_t i = 0; i < values.size(); ++i) values[i] = storable(*fields_[i], values[i]);
    if (keyed_) {
      // writeUpdate may throw an edit conflict; the state then stays Edit, with cur_ merged as
      // changedElsewhere describes.
      writeUpdate(keys_[row_], values);
      cache_.erase(keys_[row_]);
    } else {
      // An unkeyed result is changed in memory only; nothing is written here.
      rows_[row_] = values;
    }
    cur_ = values;
    setState(DataSetState::Browse);
  } else {
    return;
  }
  emit recordChanged();
  if (afterPost) afterPost(*this);
}

// Cancelling an insert removes the placeholder. The row that took its place becomes current, or
// the one before it, or -1 when the set is now empty.
void DataSet::cancel() {
  if (state_ == DataSetState::Insert) {
    rowOfKey_.clear();
    if (keyed_)
      keys_.erase(keys_.begin() + insertRow_);
    else
      rows_.erase(rows_.begin() + insertRow_);
    insertPending_ = false;
    row_ = std::min(insertRow_, recordCount() - 1);
    setState(DataSetState::Browse);
    loadCurrent();
    emit rowsReplaced(insertRow_, 1, 0);
    emit recordChanged();
  } else if (state_ == DataSetState::Edit) {
    cur_ = old_;
    setState(DataSetState::Browse);
    emit recordChanged();
  }
}

// During an insert, deleting only discards the unsaved row. During an edit, the edit is cancelled
// first, and then the stored row is deleted.
void DataSet::deleteRecord() {
  if (!active()) throw EngineError(QStringLiteral("%1: cannot perform this operation on a closed dataset").arg(name_));
  if (state_ == DataSetState::Insert) {
    cancel();
    return;
  }
  if (state_ == DataSetState::Edit) cancel();
  if (row_ < 0 || recordCount() == 0) throw EngineError(QStringLiteral("%1: cannot perform this operation on an empty dataset").arg(name_));
  if (!canModify()) throw EngineError(QStringLiteral("%1: cannot modify a read-only dataset").arg(name_));
  const int deleted = row_;
  if (keyed_) {
    writeDelete(keys_[row_]);
    cache_.erase(keys_[row_]);
    rowOfKey_.clear();
    keys_.erase(keys_.begin() + row_);
  } else {
    rows_.erase(rows_.begin() + row_);
  }
  // The next record becomes current; the last one when the deleted was last.
  row_ = std::min(row_, recordCount() - 1);
  eof_ = row_ < 0;
  loadCurrent();
  emit rowsReplaced(deleted, 1, 0);
  emit recordChanged();
  if (afterDelete) afterDelete(*this);
}

// Any pending edit is posted first. For a Number field the target is parsed, and if it is not a
// number locate returns false without moving. The match is the first one in list order, not in
// table order.
bool DataSet::locate(const QString& fieldName, const QVariant& value, bool caseInsensitive) {
  checkBrowseMode();
  const int col = fieldIndex(fieldName);
  if (col < 0) throw EngineError(QStringLiteral("%1: Field '%2' not found").arg(name_, fieldName));
  const Field& f = *fields_[col];
  QVariant wanted = value;
  if (f.type() == FieldType::Number) {
    bool ok = false;
    const double d = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                          : value.toDouble(&ok);
    if (!ok) return false;
    wanted = d;
  }
  auto matches = [&](const QVariant& v) {
    if (f.type() == FieldType::Number) return !v.isNull() && v.toDouble() == wanted.toDouble();
    return displayText(v).compare(wanted.toString(),
                                  caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
  };
  int found = -1;
  // Requires a table to query: the table's = test, with the case-insensitive collation for text
  // when asked, finds the rowids, and the list positions come from the key map.
  if (keyed_ && !writeTable_.isEmpty()) {
    // Let the table's indexes find the candidates, then take the first in
    // the list's order.
    Statement st(Engine::instance().db(),
                 QStringLiteral("SELECT rowid FROM %1 WHERE \"%2\" = :v%3")
                     .arg(writeTable_, f.name(),
                          caseInsensitive && f.type() != FieldType::Number
                              ? QStringLiteral(" COLLATE ") + QLatin1String(kNoCaseCollation)
                              : QString()));
    st.bind(QStringLiteral("v"), wanted);
    std::unordered_set<qint64> hits;
    while (st.step()) hits.insert(st.column(0).toLongLong());
    bool indexed = true;
    for (qint64 hit : hits) {
      const int row = indexedRow(hit);
      if (row == -2) {
        indexed = false;
        break;
      }
      if (row >= 0 && (found < 0 || row < found)) found = row;
    }
    // The map could not be built, so keys_ is scanned in order for the first hit.
    if (!indexed) {
      found = -1;
      for (size_t i = 0; i < keys_.size(); ++i)
        if (hits.count(keys_[i])) {
          found = int(i);
          break;
        }
    }
  } else {
    // The slow path reads cells, which prefetches in batches as it goes.
    for (int i = 0; i < recordCount(); ++i)
      if (matches(cell(i, col))) {
        found = i;
        break;
      }
  }
  if (found < 0) return false;
  moveTo(found);
  return true;
}

// Returns the list row of a key, -1 when the key is not listed, or -2 when no map can serve,
// because the key is negative or the keys are too sparse. The map is a vector indexed by rowid and
// is rebuilt when it is empty or the list has changed size.
int DataSet::indexedRow(qint64 key) const {
  if (key < 0) return -2;
  for (int pass = 0; pass < 2; ++pass) {
    if (rowOfKey_.empty() || rowOfKeyFor_ != keys_.size()) {
      qint64 maxKey = -1;
      for (qint64 k : keys_) maxKey = std::max(maxKey, k);
      // Row keys are rowids, about as many as the rows.
      if (maxKey < 0 || maxKey > 4 * qint64(keys_.size()) + 4096) return -2;
      rowOfKey_.assign(size_t(maxKey) + 1, -1);
      // Filled from the end, so a key listed twice maps to its first row.
      for (size_t i = keys_.size(); i-- > 0;)
        if (keys_[i] >= 0) rowOfKey_[size_t(keys_[i])] = int(i);
      rowOfKeyFor_ = keys_.size();
    }
    const int row = key < qint64(rowOfKey_.size()) ? rowOfKey_[size_t(key)] : -1;
    if (row < 0) return -1;
    if (row < int(keys_.size()) && keys_[size_t(row)] == key) return row;
    // A same-size change can leave the map stale. The second pass rebuilds it once before giving
    // up.
    rowOfKey_.clear();  // out of step with the list: built again
  }
  return -1;
}

// Reopens the query and keeps the current record at keepKey when it is still listed, or else at
// the same row index, clamped.
void DataSet::requery(qint64 keepKey) {
  const int oldRow = row_;
  // The rows listed before, to tell the lists which rows came and went
  // rather than have them start over (and lose their place).
  const bool wasKeyed = keyed_;
  const int oldFields = fieldCount();
  // Taken before closeCursor empties keys_, for the diff below.
  const std::vector<qint64> before = std::move(keys_);
  closeCursor();
  try {
    openCursor();
  } catch (...) {
    // Rows gone with the current row kept would be a trap for the next
    // move, cancel or post: the data set closes instead.
    close();
    throw;
  }
  int row = -1;
  if (keyed_) {
    auto it = std::find(keys_.begin(), keys_.end(), keepKey);
    if (it != keys_.end()) row = int(it - keys_.begin());
  }
  if (row < 0) row = std::min(std::max(oldRow, 0), recordCount() - 1);
  row_ = recordCount() > 0 ? row : -1;
  eof_ = row_ < 0;
  bof_ = row_ <= 0;
  state_ = DataSetState::Browse;
  loadCurrent();
  // Everything outside the common head and tail of the two key lists is reported as replaced. For
  // example, [1,2,3,4] becoming [1,3,4] gives head 1 and tail 2, so rowsReplaced(1,1,0).
  if (wasKeyed && keyed_ && fieldCount() == oldFields) {
    const size_t n = before.size(), m = keys_.size();
    size_t head = 0, tail = 0;
    while (head < n && head < m && before[head] == keys_[head]) ++head;
    while (tail < n - head && tail < m - head && before[n - 1 - tail] == keys_[m - 1 - tail]) ++tail;
    emit rowsReplaced(int(head), int(n - head - tail), int(m - head - tail));
  } else {
    // The columns or the keying changed, so views must reset completely.
    emit layoutChanged();
  }
  emit recordChanged();
}

// Refuses during an edit or while a Query holds cached updates, because reopening runs
// closeCursor, which would discard those updates.
bool DataSet::refresh() {
  if (state_ != DataSetState::Browse) return false;
  if (const auto* q = qobject_cast<const Query*>(this); q && q->updatesPending()) return false;
  requery(row_ >= 0 && keyed_ ? keys_[row_] : -1);
  return true;
}

namespace {
// Names are double-quoted so that any column name can be used in SQL.
QString columnList(const std::vector<std::unique_ptr<Field>>& fields) {
  QStringList cols;
  for (const auto& f : fields) cols << QStringLiteral("\"%1\"").arg(f->name());
  return cols.join(QStringLiteral(", "));
}
}  // namespace

// When numbered_ names a field, that column is computed in SQL as max plus one, for example 42
// after 41, and 1 on an empty table, since the aggregate SELECT yields one row either way. Only
// the other columns are bound.
void DataSet::writeInsert(std::vector<QVariant>& values, qint64* newKey) {
  const int numbered = numbered_.isEmpty() ? -1 : fieldIndex(numbered_);
  QStringList marks;
  for (size_t i = 0; i < fields_.size(); ++i)
    marks << (int(i) == numbered ? QStringLiteral("coalesce(max(\"%1\"), 0) + 1").arg(numbered_)
                                 : QStringLiteral("?"));
  auto& eng = Engine::instance();
  eng.transaction([&] {
    // One statement reads the largest number and stores the row: it holds
    // the table's write lock from its start, so no other writer comes between.
    Statement st(eng.db(), numbered < 0
                               ? QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(writeTable_, columnList(fields_), marks.join(','))
                               : QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1")
                                     .arg(writeTable_, columnList(fields_), marks.join(',')));
    int mark = 1;
    for (size_t i = 0; i < values.size(); ++i)
      if (int(i) != numbered) st.bind(mark++, values[i]);
    st.step();
    *newKey = sqlite3_last_insert_rowid(eng.db());
    if (numbered >= 0) {
      Statement taken(eng.db(), QStringLiteral("SELECT \"%1\" FROM %2 WHERE rowid = ?")
                                    .arg(numbered_, writeTable_));
      taken.bind(1, *newKey);
      // The assigned number is read back into values, so the posted row shows it.
      if (taken.step()) values[size_t(numbered)] = taken.column(0);
    }
  });
}

// based means old_ holds one value per field and can serve as the row the edit started from.
void DataSet::writeUpdate(qint64 key, const std::vector<QVariant>& values) {
  // Written only over the row as the edit found it: another copy of the
  // program may have changed or deleted it meanwhile.
  const bool based = old_.size() == fields_.size();
  auto& eng = Engine::instance();
  if (based && std::equal(values.begin(), values.end(), old_.begin(),
                          [](const QVariant& a, const QVariant& b) {
                            return displayText(a) == displayText(b);
                          })) {
    // An edit that changed no field (the cursor leaving it, a Validation
    // with nothing typed) writes nothing: the row is only read, to tell
    // what another copy did to it, as a write would have.
    Statement st(eng.db(), QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                               .arg(columnList(fields_), writeTable_));
    st.bind(1, key);
    bool kept = st.step();
    for (size_t i = 0; kept && i < fields_.size(); ++i)
      kept = displayText(st.column(int(i))) == displayText(old_[i]);
    if (!kept) changedElsewhere(key);
    return;
  }
  QStringList sets, same;
  for (const auto& f : fields_) {
    sets << QStringLiteral("\"%1\" = ?").arg(f->name());
    // "is ?" is null-safe equality. The second clause lets null and '' count as equal, since blank
    // text is stored as ''.
    same << QStringLiteral("(\"%1\" is ? or coalesce(\"%1\", '') = '' and coalesce(?, '') = '')")
                .arg(f->name());
  }
  int changed = 0;
  eng.transaction([&] {
    Statement st(eng.db(), QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                               .arg(writeTable_, sets.join(QStringLiteral(", ")),
                                    based ? " AND " + same.join(QStringLiteral(" AND ")) : QString()));
    int mark = 1;
    for (const QVariant& v : values) st.bind(mark++, v);
    st.bind(mark++, key);
    // Each old value is bound twice, once for each placeholder in its column's test.
    if (based)
      for (const QVariant& v : old_) {
        st.bind(mark++, v);
        st.bind(mark++, v);
      }
    st.step();
    changed = sqlite3_changes(eng.db());
  });
  // No row changed: the row is gone or differs from old_.
  if (changed == 0) changedElsewhere(key);
}

namespace {
// The caption of a column of the table that `writeTable` names (alias."NAME").
std::pair<QString, QString> captionOf(const QString& writeTable, const QString& field) {
  QString table = writeTable.section('.', -1);
  table.remove('"');
  for (int t = 0; t < TableCount; ++t) {
    const TableLayout& l = layout(static_cast<TableId>(t));
    if (table.compare(QLatin1String(l.name), Qt::CaseInsensitive) != 0) continue;
    for (const auto& f : l.fields)
      if (field.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
        return {QString::fromUtf8(f.labelEnglish ? f.labelEnglish : f.english),
                QString::fromUtf8(f.labelFrench ? f.labelFrench : f.french)};
  }
  return {field, field};
}
}  // namespace

OtherWriter otherWriter(bool teamDatabase) {
  if (teamDatabase)
    return {QStringLiteral("Another user of this team database"),
            QStringLiteral("Un autre utilisateur de cette base d'équipe")};
  return {QStringLiteral("Another copy of the program"), QStringLiteral("Une autre copie du programme")};
}

// Always throws EditConflict. A deleted row cancels the edit and re-reads the list. A changed row
// lists each field whose stored value differs from old_, then merges the stored values into the
// edit.
void DataSet::changedElsewhere(qint64 key) {
  auto& eng = Engine::instance();
  std::vector<QVariant> stored;
  {
    Statement st(eng.db(), QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                               .arg(columnList(fields_), writeTable_));
    st.bind(1, key);
    if (st.step())
      for (size_t i = 0; i < fields_.size(); ++i) stored.push_back(st.column(int(i)));
  }
  cache_.erase(key);
  // On a team database the other writer is another user.
  const bool team = !aliases_.empty() && eng.serverOf(aliases_.front()).has_value();
  const auto [otherEn, otherFr] = otherWriter(team);
  if (stored.empty()) {
    // Nothing to write over any more: the edit goes, and so does the row.
    cancel();
    // Key 0 is normally not listed, so the current row stays at the same index, clamped.
    requery(0);
    throw EditConflict(L(otherEn + " deleted this record while you were editing it.\nYour changes "
                                   "were not stored.",
                         otherFr + " a supprimé cet enregistrement pendant que vous le "
                                   "modifiiez.\nVos modifications n'ont pas été enregistrées."));
  }
  QString en = otherEn + " changed this record while you were editing it:\n";
  QString fr = otherFr + " a modifié cet enregistrement pendant que vous le modifiiez :\n";
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (displayText(stored[i]) == displayText(old_[i])) continue;
    const auto [english, french] = captionOf(writeTable_, fields_[i]->name());
    const QString change =
        " : \"" + displayText(old_[i]) + "\" \u2192 \"" + displayText(stored[i]) + "\"";
    en += "\n- " + english + change;
    fr += "\n- " + french + change;
  }
  // The edit goes on from what is stored now: the fields it changed keep
  // their values, the others show the other copy's; the next post writes
  // over the stored row, the user having been told.
  for (size_t i = 0; i < fields_.size() && i < cur_.size(); ++i)
    if (displayText(cur_[i]) == displayText(old_[i])) cur_[i] = stored[i];
  // With old_ now equal to what is stored, the next post's match on the old values succeeds,
  // unless the row changes yet again.
  old_ = stored;
  emit recordChanged();
  throw EditConflict(
      L(en + "\n\nYour changes were not stored yet; the fields you did not change now show "
             "these values. Validate again to store your changes with them, or cancel to keep "
             "the stored record.",
        fr + "\n\nVos modifications ne sont pas encore enregistrées ; les champs que vous n'avez "
             "pas modifiés montrent maintenant ces valeurs. Validez de nouveau pour enregistrer "
             "vos modifications avec elles, ou annulez pour garder l'enregistrement tel qu'il "
             "est."));
}

// Deletes by rowid with no check on what the row holds now.
void DataSet::writeDelete(qint64 key) {
  auto& eng = Engine::instance();
  eng.transaction([&] {
    Statement st(eng.db(), QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(writeTable_));
    st.bind(1, key);
    st.step();
  });
}

// By default a new row stays where it was inserted.
int DataSet::positionForNewRow(qint64, const std::vector<QVariant>&) { return insertRow_; }

// -------------------------------------------------------------------- Table

QString Table::fileName() const { return dir_ + tableName_ + ".db"; }

// The list is re-read keeping the current key, or 0 when there is no current row.
void Table::setFiltered(bool on) {
  if (filtered_ == on) return;
  filtered_ = on;
  if (active()) requery(row_ >= 0 && keyed_ ? keys_[row_] : 0);
}

// Attaches the table's file and reads the column metadata from an unstepped SELECT *. It then
// lists the rowids, filtered and ordered. Rows themselves are read later through fetchSql_ and
// batchSql_.
void Table::openCursor() {
  if (tableName_.isEmpty()) throw EngineError(QStringLiteral("%1: no table name").arg(name_));
  auto& eng = Engine::instance();
  const QString alias = eng.attach(fileName());
  holdAliases({alias});
  writeTable_ = QStringLiteral("%1.\"%2\"").arg(alias, eng.tableIn(alias));
  keyed_ = true;
  fetchSql_ = QStringLiteral("SELECT * FROM %1 WHERE rowid = :__vdl_rid").arg(writeTable_);
  batchSql_ = QStringLiteral("SELECT *, rowid FROM %1 WHERE rowid IN (%2)").arg(writeTable_, "%1");
  {
    Statement st(eng.db(), fetchSql_);
    setFieldsFromStatement(st, st.columnCount(), alias);
  }
  // Filters read Column='value' [and ...]; the values are bound, never spliced.
  QString where;
  std::vector<QVariant> binds;
  if (filtered_ && !filter_.trimmed().isEmpty()) {
    static const QRegularExpression term(
        QStringLiteral("^\\s*\\[?(\\w+)\\]?\\s*(=|<>)\\s*(?:'((?:[^']|'')*)'|([-+0-9.]+))\\s*$"));
    QStringList conds;
    for (const QString& part :
         filter_.split(QRegularExpression(QStringLiteral("\\s+and\\s+"),
                                          QRegularExpression::CaseInsensitiveOption))) {
      const auto m = term.match(part);
      if (!m.hasMatch() || fieldIndex(m.captured(1)) < 0)
        throw EngineError(QStringLiteral("%1: invalid filter %2").arg(name_, filter_));
      const Field& f = *fields_[fieldIndex(m.captured(1))];
      // Group 3 is null when the number form matched.
      const QString text = m.captured(3).isNull() ? m.captured(4) : m.captured(3).replace("''", "'");
      conds << QStringLiteral("\"%1\" %2 ?").arg(f.name(), m.captured(2));
      binds.push_back(f.type() == FieldType::Number ? QVariant(text.toDouble()) : QVariant(text));
    }
    where = " WHERE " + conds.join(QStringLiteral(" AND "));
  }
  // rowid breaks ties, which gives a fixed order that positionForNewRow can reproduce.
  const QString order = orderBy_.isEmpty() ? QStringLiteral("rowid")
                                           : QStringLiteral("\"%1\", rowid").arg(orderBy_);
  Statement st(eng.db(),
               QStringLiteral("SELECT rowid FROM %1%2 ORDER BY %3").arg(writeTable_, where, order));
  for (size_t i = 0; i < binds.size(); ++i) st.bind(int(i) + 1, binds[i]);
  keys_.clear();
  while (st.step()) keys_.push_back(sqlite3_column_int64(st.handle(), 0));
}

// Binary search over the ordered list, which at this point no longer holds the placeholder. Nulls
// sort first, then values by number or by string, with ties broken by key. For example, in sorted
// values [10, 20, 30], a new 20 with a larger key lands at index 2.
int Table::positionForNewRow(qint64 key, const std::vector<QVariant>& values) {
  if (orderBy_.isEmpty()) return int(keys_.size());
  const int col = fieldIndex(orderBy_);
  if (col < 0) return int(keys_.size());
  const QVariant v = values[col];
  auto less = [&](const QVariant& a, const QVariant& b) {
    if (a.isNull()) return !b.isNull();
    if (b.isNull()) return false;
    if (fields_[col]->type() == FieldType::Number) return a.toDouble() < b.toDouble();
    return a.toString() < b.toString();
  };
  // Binary search in the ordered keys: a few fetches, not a re-read.
  int lo = 0, hi = int(keys_.size());
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    const auto row = fetch(keys_[mid]);
    if (less(v, row[col]) || (!less(row[col], v) && key < keys_[mid]))
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

// When open, the rows are deleted through the held alias and the list is re-read. When closed, the
// file is attached just for the delete and released whether or not it succeeds.
void Table::emptyTable() {
  auto& eng = Engine::instance();
  if (active()) {
    eng.transaction([&] { eng.exec(QStringLiteral("DELETE FROM %1").arg(writeTable_)); });
    requery(0);
    return;
  }
  const QString alias = eng.attach(fileName());
  try {
    eng.transaction([&] {
      eng.exec(QStringLiteral("DELETE FROM %1.\"%2\"").arg(alias, eng.tableIn(alias)));
    });
  } catch (...) {
    eng.release({alias});
    throw;
  }
  eng.release({alias});
}

// -------------------------------------------------------------------- Query

QVariant Query::param(const QString& name) const {
  // An unset parameter reads as an invalid value.
  auto it = params_.find(name);
  return it == params_.end() ? QVariant() : it->second;
}

// Binds by name only the parameters set in params_; the rest stay unbound.
void Query::bindParams(Statement& st) const {
  for (int i = 1; i <= st.parameterCount(); ++i) {
    const QString n = st.parameterName(i);
    auto it = params_.find(n);
    if (it != params_.end()) st.bind(i, it->second);
  }
}

// Compiles the resolved SQL and discards it without running it, holding the resolved files while
// it does.
void Query::prepare() {
  auto& eng = Engine::instance();
  auto resolved = eng.resolve(sql_.join('\n'), dir_);
  const Engine::Hold hold(eng, resolved);
  Statement st(eng.db(), resolved.sql);
}

// Runs the statement inside one transaction, stepping through every result row and discarding it.
void Query::execSql() {
  auto& eng = Engine::instance();
  auto resolved = eng.resolve(sql_.join('\n'), dir_);
  const Engine::Hold hold(eng, resolved);
  eng.transaction([&] {
    Statement st(eng.db(), resolved.sql);
    bindParams(st);
    while (st.step()) {
    }
  });
}

// A simple select becomes keyed. Only rowids are read now, through a wrapper that carries rowid as
// __vdl_rid past the query's own clauses, and the first resolved table is the one written to. Any
// other SQL is read in full into rows_.
void Query::openCursor() {
  auto& eng = Engine::instance();
  auto resolved = eng.resolve(sql_.join('\n'), dir_);
  holdAliases(resolved.aliases);
  const SimpleSelect sel = splitSimpleSelect(resolved.sql);
  keyed_ = sel.ok;
  if (keyed_) {
    // Only the row keys are read now; rows are fetched as they are shown.
    fetchSql_ = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = :__vdl_rid").arg(sel.columns, sel.from);
    batchSql_ = QStringLiteral("SELECT %1, rowid FROM %2 WHERE rowid IN (%3)").arg(sel.columns, sel.from, "%1");
    {
      Statement st(eng.db(), fetchSql_);
      setFieldsFromStatement(st, st.columnCount(), resolved.firstAlias);
    }
    Statement keys(eng.db(), QStringLiteral("SELECT __vdl_rid FROM (SELECT %1, rowid AS __vdl_rid "
                                            "FROM %2 %3)")
                                 .arg(sel.columns, sel.from, sel.rest));
    bindParams(keys);
    keys_.clear();
    while (keys.step()) keys_.push_back(sqlite3_column_int64(keys.handle(), 0));
    if (!resolved.firstAlias.isEmpty())
      writeTable_ = QStringLiteral("%1.\"%2\"").arg(resolved.firstAlias, resolved.firstTable);
  } else {
    Statement st(eng.db(), resolved.sql);
    bindParams(st);
    setFieldsFromStatement(st, st.columnCount(), resolved.firstAlias);
    rows_.clear();
    while (st.step()) {
      std::vector<QVariant> row(fields_.size());
      for (size_t c = 0; c < row.size(); ++c) row[c] = st.column(int(c));
      rows_.push_back(std::move(row));
    }
    // A materialised result needs its files no longer.
    releaseAliases();
  }
}

// Pending cached changes go with the cursor, which is why refresh refuses while any exist.
void Query::closeCursor() {
  pendingInserts_.clear();
  pendingDeletes_.clear();
  pendingEdits_.clear();
  DataSet::closeCursor();
}

// Pending inserts are found by their temporary key, and pending edits override the stored row.
bool Query::heldRow(qint64 key, std::vector<QVariant>* out) const {
  for (const auto& p : pendingInserts_)
    if (p.tempKey == key) {
      *out = p.values;
      return true;
    }
  auto it = pendingEdits_.find(key);
  if (it == pendingEdits_.end()) return false;
  *out = it->second;
  return true;
}

bool Query::updatesPending() const {
  return !pendingInserts_.empty() || !pendingDeletes_.empty() || !pendingEdits_.empty();
}

// With cached updates, the row gets the next negative temporary key and is only held in memory.
// fetch serves it through heldRow, since prefetch skips negative keys.
void Query::writeInsert(std::vector<QVariant>& values, qint64* newKey) {
  lastPosted_ = values;
  lastPostedOld_.assign(values.size(), QVariant());
  if (!cached_) {
    DataSet::writeInsert(values, newKey);
    return;
  }
  const qint64 key = nextTempKey_--;
  pendingInserts_.push_back({key, values});
  *newKey = key;
}

// An edit to a pending insert changes that insert in place. Any other edit is recorded over the
// stored row.
void Query::writeUpdate(qint64 key, const std::vector<QVariant>& values) {
  lastPosted_ = values;
  lastPostedOld_ = old_;
  if (!cached_) {
    DataSet::writeUpdate(key, values);
    return;
  }
  for (auto& p : pendingInserts_)
    if (p.tempKey == key) {
      p.values = values;
      return;
    }
  pendingEdits_[key] = values;
}

// Deleting a pending insert just forgets it. Otherwise any held edit is dropped and the row is
// queued for deletion with its values as last read, for an UpdateSQL delete statement.
void Query::writeDelete(qint64 key) {
  if (!cached_) {
    DataSet::writeDelete(key);
    return;
  }
  for (auto it = pendingInserts_.begin(); it != pendingInserts_.end(); ++it)
    if (it->tempKey == key) {
      pendingInserts_.erase(it);
      return;
    }
  pendingEdits_.erase(key);
  pendingDeletes_.push_back({key, fetch(key)});
}

// Posts any edit, then applies the queued inserts and deletes in one transaction, through the
// UpdateSQL statements when set or directly otherwise. Afterwards it re-reads the list, keeping
// the current record.
void Query::commitUpdates() {
  if (!active()) return;
  checkBrowseMode();
  qint64 keep = row_ >= 0 && keyed_ ? keys_[row_] : 0;
  auto& eng = Engine::instance();
  eng.transaction([&] {
    for (auto& p : pendingInserts_) {
      if (update_ && !update_->insertSql().isEmpty()) {
        update_->applyValues(UpdateSQL::Insert, p.values, p.values);
      } else {
        qint64 k = 0;
        DataSet::writeInsert(p.values, &k);
      }
      // When the current row was a pending insert, its temporary key is replaced by the rowid just
      // assigned.
      if (p.tempKey == keep) keep = sqlite3_last_insert_rowid(eng.db());
    }
    for (auto& [key, oldValues] : pendingDeletes_) {
      if (update_ && !update_->deleteSql().isEmpty())
        update_->applyValues(UpdateSQL::Delete, oldValues, oldValues);
      else
        DataSet::writeDelete(key);
    }
  });
  pendingInserts_.clear();
  pendingDeletes_.clear();
  pendingEdits_.clear();
  requery(keep);
}

// A temporary key is not found after the re-read, so the current row falls back to the same index.
void Query::cancelUpdates() {
  if (!active()) return;
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) cancel();
  const qint64 keep = row_ >= 0 && keyed_ ? keys_[row_] : 0;
  pendingInserts_.clear();
  pendingDeletes_.clear();
  pendingEdits_.clear();
  requery(keep);
}

// ---------------------------------------------------------------- UpdateSQL

int UpdateSQL::applyValues(Kind kind, const std::vector<QVariant>& values,
                           const std::vector<QVariant>& oldValues) {
  // Runs the statement for the given kind, binding each parameter to the field of the same name.
  // An OLD_ prefix selects the value before the change, and a name that matches no field throws.
  // Returns the number of rows changed.
  if (!query_) throw EngineError(QStringLiteral("UpdateSQL: no data set"));
  const QStringList& lines = kind == Modify ? modify_ : kind == Insert ? insert_ : delete_;
  auto& eng = Engine::instance();
  auto resolved = eng.resolve(lines.join('\n'), query_->databaseName());
  const Engine::Hold hold(eng, resolved);
  Statement st(eng.db(), resolved.sql);
  for (int i = 1; i <= st.parameterCount(); ++i) {
    QString n = st.parameterName(i);
    const bool old = n.startsWith(QStringLiteral("OLD_"), Qt::CaseInsensitive);
    if (old) n = n.mid(4);
    const int col = query_->fieldIndex(n);
    if (col < 0) throw EngineError(QStringLiteral("UpdateSQL: unknown parameter %1").arg(n));
    const auto& src = old ? oldValues : values;
    st.bind(i, col < int(src.size()) ? src[col] : QVariant());
  }
  st.step();
  return sqlite3_changes(eng.db());
}

// --------------------------------------------------------------- DataSource

void DataSource::setDataSet(DataSet* ds) {
  // Connections to the previous data set are dropped before the new set's four signals are
  // relayed. If the set is destroyed, the pointer becomes null.
  if (ds_ == ds) return;
  for (const auto& c : links_) disconnect(c);
  links_.clear();
  ds_ = ds;
  if (ds_) {
    links_ << connect(ds_, &DataSet::layoutChanged, this, &DataSource::layoutChanged);
    links_ << connect(ds_, &DataSet::rowsReplaced, this, &DataSource::rowsReplaced);
    links_ << connect(ds_, &DataSet::recordChanged, this, &DataSource::recordChanged);
    links_ << connect(ds_, &DataSet::stateChanged, this, &DataSource::stateChanged);
    links_ << connect(ds_, &QObject::destroyed, this, [this] { ds_ = nullptr; });
  }
  emit dataSetChanged();
}

}  // namespace vdl
