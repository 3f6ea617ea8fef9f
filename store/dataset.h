#pragma once
// Data sets in the manner of the class library the program was designed on:
// tables and queries with a current record, edit states and field objects,
// and data sources that join them to data-aware controls.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "store/engine.h"
#include "store/schema.h"

namespace vdl {

enum class DataSetState { Inactive, Browse, Edit, Insert };

class DataSet;

class Field {
 public:
  Field(DataSet* ds, int index, QString name, FieldType type, int width)
      : ds_(ds), index_(index), name_(std::move(name)), type_(type), width_(width) {}
  const QString& name() const { return name_; }
  FieldType type() const { return type_; }
  int width() const { return width_; }
  int index() const { return index_; }

  QVariant value() const;
  bool isNull() const;
  QString asString() const;
  int asInteger() const;  // 0 when empty or not a number
  void setValue(const QVariant& v);
  void setAsString(const QString& s);
  void setAsInteger(int v);
  void clear() { setValue(QVariant()); }

  // Display mask of the field, kept for the controls that show it.
  QString editMask;

 private:
  DataSet* ds_;
  int index_;
  QString name_;
  FieldType type_;
  int width_;
};

// Text of a stored value as the program shows it: whole numbers without
// decimals, empty for null.
QString displayText(const QVariant& v);

// Who else wrote a record meanwhile, as the messages name them: another copy
// of the program, or on a team database another user.
struct OtherWriter {
  QString english, french;
};
OtherWriter otherWriter(bool teamDatabase);
int toInteger32(const QVariant& v);

class DataSet : public QObject {
  Q_OBJECT
 public:
  explicit DataSet(const QString& name, QObject* parent = nullptr);
  ~DataSet() override;

  // Folder in which the tables named by this data set are found.
  void setDatabaseName(const QString& dir);
  const QString& databaseName() const { return dir_; }

  void open();
  void close();
  bool active() const { return state_ != DataSetState::Inactive; }
  DataSetState state() const { return state_; }

  int recordCount() const;
  bool isEmpty() const { return recordCount() == 0; }
  int recNo() const { return row_; }  // 0-based current row, -1 when empty
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  void first();
  void last();
  void next();
  void prior();
  void moveTo(int row);

  int fieldCount() const { return static_cast<int>(fields_.size()); }
  Field& field(int i) { return *fields_.at(i); }
  Field* findField(const QString& name);
  Field& fieldByName(const QString& name);  // throws when unknown
  int fieldIndex(const QString& name) const;

  void insert();
  void append() { insert(); }
  void edit();
  void post();
  void cancel();
  void deleteRecord();
  // Posts a pending edit or insert; used before moving away, as the class
  // library does.
  void checkBrowseMode();

  // Reads the rows again, as another writer may have changed them, and
  // stays on the current record while it is still listed. Only a browsing
  // data set without cached updates does: an edit keeps the rows it started
  // from, and false says nothing was read.
  bool refresh();

  // Moves to the first record whose column equals value. Leaves the current
  // record alone and returns false when none does.
  bool locate(const QString& fieldName, const QVariant& value, bool caseInsensitive);

  // Value of a column in any row, for grids. Row is 0-based.
  QVariant cell(int row, int col) const;

  QVariant currentValue(int col) const;
  void setCurrentValue(int col, const QVariant& v);

  // A column that numbers the rows: a posted new row gets the largest
  // stored number plus one, read by the statement that stores it, so that
  // two copies of the program never give out one number twice. The value
  // held before the post is a guess for display only.
  void setNumberedField(const QString& name) { numbered_ = name; }

  // Event handlers, named after the class library's events.
  std::function<void(DataSet&)> afterPost;
  std::function<void(DataSet&)> afterInsert;
  std::function<void(DataSet&)> afterOpen;
  std::function<void(DataSet&)> afterScroll;
  std::function<void(DataSet&)> afterDelete;

  // Rows cached for display; the whole result is never copied.
  static constexpr int kCacheRows = 512;

 signals:
  void layoutChanged();   // opened, closed or reordered: any row may differ
  // Rows first .. first + removed - 1 of the list were replaced by
  // `inserted` rows (a row added, posted, cancelled or deleted, the rows
  // another copy added or removed read again); the rows before and after
  // are the same rows, though their values may have changed.
  void rowsReplaced(int first, int removed, int inserted);
  void recordChanged();   // current record moved or its values changed
  void stateChanged();

 protected:
  // Runs the statement that lists the rows: fills keys_ (or rows_ when the
  // result cannot be addressed by row keys) and fields_.
  virtual void openCursor() = 0;
  virtual void closeCursor();
  // Writes of a posted record; the default writes the bound table directly.
  virtual void writeInsert(std::vector<QVariant>& values, qint64* newKey);
  virtual void writeUpdate(qint64 key, const std::vector<QVariant>& values);
  virtual void writeDelete(qint64 key);
  // A modification found its row changed or deleted by another copy: says
  // so (EditConflict), the edit going on from the stored row.
  [[noreturn]] void changedElsewhere(qint64 key);
  virtual bool canModify() const { return !writeTable_.isEmpty(); }
  // Where a newly posted row goes in the list.
  virtual int positionForNewRow(qint64 key, const std::vector<QVariant>& values);
  // Values held for a row that differ from the stored ones (cached updates).
  virtual bool heldRow(qint64, std::vector<QVariant>*) const { return false; }

  std::vector<QVariant> fetch(qint64 key) const;
  // Reads the rows from `row` on in one statement, as lists and scans go on.
  void prefetch(int row) const;
  void loadCurrent();
  void setFieldsFromStatement(const Statement& st, int count, const QString& tableAlias);
  void setState(DataSetState s);
  void requery(qint64 keepKey);
  void holdAliases(std::vector<QString> aliases);
  void releaseAliases();

  QString name_;
  QString dir_;
  DataSetState state_ = DataSetState::Inactive;
  std::vector<std::unique_ptr<Field>> fields_;
  std::map<QString, int> fieldIndex_;  // by upper-case name

  bool keyed_ = false;  // rows addressed by storage keys
  std::vector<qint64> keys_;
  std::vector<std::vector<QVariant>> rows_;  // when not keyed
  // Row of each key, indexed by key, so that a locate need not scan the
  // list; built by the first locate on a list, dropped when rows are added
  // or removed.
  mutable std::vector<int> rowOfKey_;
  mutable size_t rowOfKeyFor_ = 0;  // rows listed when it was built
  // The row of `key`; -1 when it is not listed, -2 when the keys are too
  // sparse to index (the caller scans instead).
  int indexedRow(qint64 key) const;
  QString fetchSql_;                        // one row by key
  QString batchSql_;                        // rows by keys, the key last
  mutable std::unique_ptr<Statement> fetchStmt_;
  mutable std::unique_ptr<Statement> batchStmt_;
  mutable std::unordered_map<qint64, std::vector<QVariant>> cache_;

  // Table that posts write into, as resolved alias."table".
  QString writeTable_;
  std::vector<QString> aliases_;

  QString numbered_;
  int row_ = -1;
  bool eof_ = true;
  bool bof_ = true;
  std::vector<QVariant> cur_;
  std::vector<QVariant> old_;
  bool insertPending_ = false;
  int insertRow_ = -1;
};

// A table bound to a folder and a table name.
class Table : public DataSet {
  Q_OBJECT
 public:
  using DataSet::DataSet;
  void setTableName(const QString& n) { tableName_ = n; }
  const QString& tableName() const { return tableName_; }
  // Column that orders the table; empty for storage order.
  void setIndexFieldName(const QString& f) { orderBy_ = f; }

  // A filter of the form Column='value' (or several joined by "and").
  void setFilter(const QString& f) { filter_ = f; }
  const QString& filter() const { return filter_; }
  void setFiltered(bool on);
  bool filtered() const { return filtered_; }

  void emptyTable();
  QString fileName() const;

 protected:
  void openCursor() override;
  int positionForNewRow(qint64 key, const std::vector<QVariant>& values) override;

 private:
  QString tableName_;
  QString orderBy_;
  QString filter_;
  bool filtered_ = false;
};

class UpdateSQL;

class Query : public DataSet {
  Q_OBJECT
 public:
  using DataSet::DataSet;

  QStringList& sql() { return sql_; }
  void prepare();
  // Named parameters, without the colon.
  void setParam(const QString& name, const QVariant& value) { params_[name] = value; }
  QVariant param(const QString& name) const;
  void clearParams() { params_.clear(); }
  // Runs a statement that returns no rows.
  void execSql();

  void setRequestLive(bool on) { live_ = on; }
  void setCachedUpdates(bool on) { cached_ = on; }
  void setUpdateObject(UpdateSQL* u) { update_ = u; }

  // Cached updates: writes what is held, empties the cache and re-reads the
  // rows. Edits are not written here: only the modify statement writes them.
  void commitUpdates();
  void cancelUpdates();
  bool updatesPending() const;

  // The last posted record, new values and values before the change.
  const std::vector<QVariant>& lastPosted() const { return lastPosted_; }
  const std::vector<QVariant>& lastPostedOld() const { return lastPostedOld_; }

 protected:
  void openCursor() override;
  void closeCursor() override;
  void writeInsert(std::vector<QVariant>& values, qint64* newKey) override;
  void writeUpdate(qint64 key, const std::vector<QVariant>& values) override;
  void writeDelete(qint64 key) override;
  bool canModify() const override { return live_ && DataSet::canModify(); }
  bool heldRow(qint64 key, std::vector<QVariant>* out) const override;

 private:
  void bindParams(Statement& st) const;

  QStringList sql_;
  std::map<QString, QVariant> params_;
  bool live_ = false;
  bool cached_ = false;
  UpdateSQL* update_ = nullptr;

  struct PendingInsert {
    qint64 tempKey;
    std::vector<QVariant> values;
  };
  std::vector<PendingInsert> pendingInserts_;
  std::vector<std::pair<qint64, std::vector<QVariant>>> pendingDeletes_;  // key, old values
  std::map<qint64, std::vector<QVariant>> pendingEdits_;
  qint64 nextTempKey_ = -1;
  std::vector<QVariant> lastPosted_, lastPostedOld_;
  friend class UpdateSQL;
};

// The three statements through which the cached changes of a live query
// reach its table.
class UpdateSQL : public QObject {
  Q_OBJECT
 public:
  enum Kind { Modify, Insert, Delete };
  using QObject::QObject;
  QStringList& modifySql() { return modify_; }
  QStringList& insertSql() { return insert_; }
  QStringList& deleteSql() { return delete_; }
  void setDataSet(Query* q) { query_ = q; }
  // Runs one statement over `values`: parameters named after columns take
  // them, OLD_ ones `oldValues`. Returns the number of rows it changed.
  int applyValues(Kind kind, const std::vector<QVariant>& values,
                  const std::vector<QVariant>& oldValues);

 private:
  QStringList modify_, insert_, delete_;
  Query* query_ = nullptr;
};

// Joins a data set to the controls that show it.
class DataSource : public QObject {
  Q_OBJECT
 public:
  explicit DataSource(const QString& name, QObject* parent = nullptr) : QObject(parent) {
    setObjectName(name);
  }
  void setDataSet(DataSet* ds);
  DataSet* dataSet() const { return ds_; }

 signals:
  void dataSetChanged();
  void layoutChanged();
  void rowsReplaced(int first, int removed, int inserted);
  void recordChanged();
  void stateChanged();

 private:
  DataSet* ds_ = nullptr;
  QList<QMetaObject::Connection> links_;
};

}  // namespace vdl
