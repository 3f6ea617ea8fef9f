#include "views/parent_list.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "store/dataset.h"
#include "store/engine.h"
#include "views/breed_text.h"

namespace vdl {

namespace {

// The list's order. The covering index of the template (PersonsParentList)
// gives it without reading the table; Person_id settles equal names.
const QLatin1String kOrder(" order by Surname, Given, Birth_date, Person_id");

// `text` as a LIKE pattern matching itself. LIKE folds only ASCII letters;
// any other character, and the letters that Unicode also folds from a
// non-ASCII one (the kelvin sign to k, the long s to s), match any single
// character here and are checked afterwards.
QString likeText(const QString& text) {
  QString pattern;
  for (const char32_t c : text.toUcs4()) {
    if (c == U'%' || c == U'_' || c == U'\\') {
      pattern += QLatin1Char('\\');
      pattern += QChar(c);
    } else if (c >= 0x80 || c == U'k' || c == U'K' || c == U's' || c == U'S') {
      pattern += QLatin1Char('_');
    } else {
      pattern += QChar(c);
    }
  }
  return pattern;
}

QString withoutTrailingSpaces(QString s) {
  while (s.endsWith(QLatin1Char(' '))) s.chop(1);
  return s;
}

// A condition that every breed whose item (variety, three spaces,
// designator, id) starts with `typed`, ignoring case, meets, and that lets
// few others through. Without three spaces the text stays within the
// variety but for one or two spaces after it. With them, at the first three
// spaces either the variety ends and the designator starts, or the variety
// itself goes on with three spaces; a designator ends where the typed text
// has two spaces (the id follows seven).
struct Condition {
  QString sql;
  QVariantList binds;
};

// The same start of the variety as a plain LIKE, without an escape
// character: an escaped character matches any one here. Looser than the
// condition it goes with, but a table on a server can be asked for it.
Condition withVarietyStart(Condition c, const QString& start) {
  QString loose;
  for (int i = 0; i < start.size(); ++i) {
    if (start[i] == QLatin1Char('\\') && i + 1 < start.size()) {
      loose += QLatin1Char('_');
      ++i;
    } else {
      loose += start[i];
    }
  }
  // A variety may be empty only when nothing of it was typed.
  if (loose.isEmpty()) return c;
  c.sql = QStringLiteral("(%1) and Given like ?").arg(c.sql);
  c.binds << loose + '%';
  return c;
}

Condition typedCondition(const QString& typed, bool onServer) {
  const QLatin1String given("ifnull(Given, '') like ? escape '\\'");
  const QLatin1String surname("ifnull(Surname, '') like ? escape '\\'");
  const int gap = typed.indexOf(QLatin1String("   "));
  if (gap < 0) {
    const QString start = likeText(withoutTrailingSpaces(typed));
    return onServer ? withVarietyStart({given, {start + '%'}}, start) : Condition{given, {start + '%'}};
  }
  QString designator = typed.mid(gap + 3);
  const int end = designator.indexOf(QLatin1String("  "));
  if (end >= 0) designator.truncate(end);
  Condition c{QStringLiteral("(%1 and %2 or %1)").arg(given, surname),
              {likeText(typed.left(gap)), likeText(withoutTrailingSpaces(designator)) + '%',
               likeText(typed.left(gap + 3)) + '%'}};
  return onServer ? withVarietyStart(c, likeText(typed.left(gap))) : c;
}

}  // namespace

template <class Fn>
void ParentListModel::query(const QString& sql, Fn&& fn) const {
  Engine& eng = Engine::instance();
  const Engine::Resolved r = eng.resolve(sql, dir_);
  const Engine::Hold hold(eng, r);
  Statement st(eng.db(), r.sql);
  fn(st);
}

template <class Fn>
void ParentListModel::forEachItem(const QString& sql, const QVariantList& binds, Fn&& fn) const {
  query(sql, [&](Statement& st) {
    for (int i = 0; i < binds.size(); ++i) st.bind(i + 1, binds[i]);
    while (st.step()) {
      const QString text = BreedReferenceText(displayText(st.column(3)), displayText(st.column(2)),
                                              toInteger32(st.column(1)));
      if (!fn(st.columnInt64(0), text)) break;
    }
  });
}

void ParentListModel::load(const QString& dir, const QString& table, const QString& condition,
                           int self, const QString& lastItem) {
  beginResetModel();
  dir_ = dir;
  // Quoted once here: every statement names the table by it.
  table_ = table.isEmpty() ? QString() : sqlName(table);
  condition_ = condition;
  lastItem_ = lastItem;
  keys_.clear();
  blocks_.clear();
  denseRow_.clear();
  hashedRow_.clear();
  rowIndexBuilt_ = false;
  if (table.isEmpty()) {
    endResetModel();
    return;
  }
  try {
    {
      const Engine::Resolved r = Engine::instance().resolve("select 1 from " + table_, dir_);
      const Engine::Hold hold(Engine::instance(), r);
      onServer_ = !r.aliases.empty() && Engine::instance().serverOf(r.aliases.front()).has_value();
    }
    // The breed being edited cannot be its own parent. Found first by its id,
    // so that the long listing reads nothing but the row keys.
    std::vector<qint64> leftOut;
    if (self != 0)
      forEachItem("select rowid, Person_id, Surname, Given from " + table_ +
                      " where Person_id between ? and ?",
                  QVariantList{self - 0.5, self + 0.5}, [&](qint64 key, const QString& text) {
                    if (BreedIdOfReferenceText(text) == self) leftOut.push_back(key);
                    return true;
                  });
    query("select rowid from " + table_ + " where " + condition + kOrder, [&](Statement& st) {
      while (st.step()) {
        const qint64 key = st.columnInt64(0);
        if (leftOut.empty() || std::find(leftOut.begin(), leftOut.end(), key) == leftOut.end())
          keys_.push_back(key);
      }
    });
  } catch (...) {
    keys_.clear();
    endResetModel();
    throw;
  }
  endResetModel();
}

void ParentListModel::clear() {
  beginResetModel();
  dir_.clear();
  table_.clear();
  lastItem_.clear();
  keys_.clear();
  keys_.shrink_to_fit();
  blocks_.clear();
  denseRow_ = {};
  hashedRow_ = {};
  rowIndexBuilt_ = false;
  endResetModel();
}

int ParentListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || lastItem_.isEmpty()) return 0;
  return int(keys_.size()) + 1;
}

QVariant ParentListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
  const int row = index.row();
  if (row < 0 || row >= rowCount()) return {};
  if (row == int(keys_.size())) return lastItem_;
  try {
    const QStringList& texts = block(row / kBlockRows);
    return texts.value(row % kBlockRows);
  } catch (const std::exception&) {
    // The list is being painted: a table gone meanwhile shows a blank line.
    return QString();
  }
}

const QStringList& ParentListModel::block(int b) const {
  if (const QStringList* cached = blocks_.object(b)) return *cached;
  const int first = b * kBlockRows;
  const int count = std::min<int>(kBlockRows, int(keys_.size()) - first);
  // One statement text for every block: the last one binds nulls for the
  // rows it lacks.
  static const QString marks = [] {
    QStringList m;
    for (int i = 0; i < kBlockRows; ++i) m << QStringLiteral("?");
    return m.join(QLatin1Char(','));
  }();
  QVariantList keys;
  for (int i = 0; i < kBlockRows; ++i)
    keys << (i < count ? QVariant(keys_[size_t(first + i)]) : QVariant());
  auto texts = std::make_unique<QStringList>();
  texts->resize(count);
  forEachItem("select rowid, Person_id, Surname, Given from " + table_ + " where rowid in (" +
                  marks + ")",
              keys, [&](qint64 key, const QString& text) {
                for (int i = 0; i < count; ++i)
                  if (keys_[size_t(first + i)] == key) (*texts)[i] = text;
                return true;
              });
  blocks_.insert(b, texts.release());
  return *blocks_.object(b);
}

int ParentListModel::rowOfKey(qint64 key) const {
  if (!rowIndexBuilt_) {
    rowIndexBuilt_ = true;
    qint64 lowest = 0, highest = 0;
    for (const qint64 k : keys_) {
      lowest = std::min(lowest, k);
      highest = std::max(highest, k);
    }
    if (lowest >= 0 && highest <= 2 * qint64(keys_.size()) + 1024) {
      denseRow_.assign(size_t(highest) + 1, -1);
      for (size_t i = 0; i < keys_.size(); ++i) denseRow_[size_t(keys_[i])] = int(i);
    } else {
      hashedRow_.reserve(keys_.size());
      for (size_t i = 0; i < keys_.size(); ++i) hashedRow_.emplace(keys_[i], int(i));
    }
  }
  if (!denseRow_.empty())
    return key >= 0 && key < qint64(denseRow_.size()) ? denseRow_[size_t(key)] : -1;
  const auto it = hashedRow_.find(key);
  return it == hashedRow_.end() ? -1 : it->second;
}

int ParentListModel::findRow(const QString& text, bool prefix, Qt::CaseSensitivity cs, int from,
                             bool wrap) const {
  const int rows = rowCount();
  if (rows == 0) return -1;
  from = std::clamp(from, 0, rows);
  if (text.isEmpty()) {
    // Every item starts with nothing; none is empty.
    if (!prefix) return -1;
    return from < rows ? from : wrap ? 0 : -1;
  }
  auto matches = [&](const QString& item) {
    return prefix ? item.startsWith(text, cs) : item.compare(text, cs) == 0;
  };
  int first = -1;  // the first match of all
  int after = -1;  // the first match from `from` on
  auto found = [&](int row) {
    if (row < 0) return;
    if (first < 0 || row < first) first = row;
    if (row >= from && (after < 0 || row < after)) after = row;
  };
  if (!keys_.empty()) {
    const QString select = "select rowid, Person_id, Surname, Given from " + table_ + " where " +
                           condition_;
    if (prefix) {
      // Read in list order, so the first match from `from` on ends it.
      const Condition typed = typedCondition(text, onServer_);
      forEachItem(select + " and " + typed.sql + kOrder, typed.binds,
                  [&](qint64 key, const QString& item) {
                    if (matches(item)) found(rowOfKey(key));
                    return after < 0;
                  });
    } else {
      // The whole text names its breed by id: the id's index finds it.
      const int id = BreedIdOfReferenceText(text);
      forEachItem(select + " and Person_id between ? and ?", QVariantList{id - 0.5, id + 0.5},
                  [&](qint64 key, const QString& item) {
                    if (matches(item)) found(rowOfKey(key));
                    return true;
                  });
    }
  }
  if (matches(lastItem_)) found(rows - 1);
  if (after >= 0) return after;
  return wrap ? first : -1;
}

QModelIndexList ParentListModel::match(const QModelIndex& start, int role, const QVariant& value,
                                       int hits, Qt::MatchFlags flags) const {
  const Qt::MatchFlags how = flags & ~Qt::MatchFlags(Qt::MatchCaseSensitive | Qt::MatchWrap);
  const bool exact = how == Qt::MatchExactly || how == Qt::MatchFixedString;
  if (hits != 1 || (role != Qt::DisplayRole && role != Qt::EditRole) ||
      (!exact && how != Qt::MatchStartsWith) || value.typeId() != QMetaType::QString)
    return QAbstractListModel::match(start, role, value, hits, flags);
  // MatchExactly compares the values themselves: letter case counts.
  const Qt::CaseSensitivity cs = how == Qt::MatchExactly || (flags & Qt::MatchCaseSensitive)
                                     ? Qt::CaseSensitive
                                     : Qt::CaseInsensitive;
  try {
    const int row = findRow(value.toString(), !exact, cs, start.isValid() ? start.row() : 0,
                            flags & Qt::MatchWrap);
    if (row >= 0) return {index(row)};
  } catch (const std::exception&) {
    // Called from the widgets' own searches, which cannot report an error.
  }
  return {};
}

}  // namespace vdl
