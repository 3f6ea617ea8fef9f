#pragma once
// Notices what other connections committed to table files: another copy of
// the program on the same database, or any other program. SQLite counts
// such commits per file (data_version) without the tables being read, and
// never counts the engine's own.
#include <QString>
#include <QStringList>
#include <vector>

namespace vdl {

class TableWatch {
 public:
  TableWatch() = default;
  ~TableWatch();
  TableWatch(const TableWatch&) = delete;
  TableWatch& operator=(const TableWatch&) = delete;

  // Starts watching the tables of `dir` named `tables`; what they hold now
  // is what later looks compare with. Throws when a table cannot be attached,
  // watching none then.
  void watch(const QString& dir, const QStringList& tables);
  void stop();
  bool watching() const { return !watched_.empty(); }

  // The tables another connection committed to since the last look, in the
  // order they were named. A table that another writer holds locked at this
  // moment is looked at again next time: a look never waits.
  QStringList changed();

 private:
  struct Watched {
    QString table;
    QString alias;
    qint64 version = 0;
  };
  std::vector<Watched> watched_;
};

}  // namespace vdl
