#pragma once
// The items of a parent list: the breeds that may be chosen, in designator
// order, then the "parent unknown" item. Only the ordered row keys are kept;
// the texts are read through the engine a block at a time as the list shows
// them, so that a list of a million breeds drops down at once.
#include <QAbstractListModel>
#include <QCache>
#include <QStringList>
#include <QVariantList>
#include <unordered_map>
#include <vector>

namespace vdl {

class Statement;

class ParentListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;

  // Lists the breeds of `table` in folder `dir` that meet `condition` (fixed
  // SQL such as "Sex <> 'F'"), in the order Surname, Given, Birth_date,
  // Person_id, leaving out breed `self` (none when 0); `lastItem` comes last.
  void load(const QString& dir, const QString& table, const QString& condition, int self,
            const QString& lastItem);
  void clear();

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // The first row from `from` on (then from the top when `wrap`) whose text
  // equals `text`, or starts with it when `prefix`; -1 when none. Answered
  // by the engine: a row's text is composed only when its breed could match.
  int findRow(const QString& text, bool prefix, Qt::CaseSensitivity cs, int from = 0,
              bool wrap = false) const;
  // The combo box's findText and the list's keyboard search come here, so
  // that neither reads every item.
  QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                        Qt::MatchFlags flags) const override;

 private:
  static constexpr int kBlockRows = 64;
  static constexpr int kCachedBlocks = 64;

  template <class Fn>
  void query(const QString& sql, Fn&& fn) const;
  // Runs `sql`, whose rows are rowid, Person_id, Surname, Given, and gives
  // fn the rowid and the item text of each; fn returns false to stop.
  template <class Fn>
  void forEachItem(const QString& sql, const QVariantList& binds, Fn&& fn) const;
  const QStringList& block(int b) const;
  // Row of a listed breed by its row key; -1 when it is not listed.
  int rowOfKey(qint64 key) const;

  QString dir_, table_, condition_, lastItem_;
  // The table is a team database's, on a server: a key typed is looked up
  // with a condition the server can judge too.
  bool onServer_ = false;
  std::vector<qint64> keys_;  // listed breeds, in list order
  mutable QCache<int, QStringList> blocks_{kCachedBlocks};
  // Built by the first search; dense when the keys are, else hashed.
  mutable std::vector<int> denseRow_;
  mutable std::unordered_map<qint64, int> hashedRow_;
  mutable bool rowIndexBuilt_ = false;
};

}  // namespace vdl
