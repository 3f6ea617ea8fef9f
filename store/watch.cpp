#include "store/watch.h"

#include <sqlite3.h>

#include "store/engine.h"

namespace vdl {

namespace {

// The file's commit counter as this connection sees it; false when the file
// is locked by a writer or cannot be read.
bool dataVersion(const QString& alias, qint64* out) {
  try {
    Statement st(Engine::instance().db(), QStringLiteral("PRAGMA %1.data_version").arg(alias));
    if (!st.step()) return false;
    *out = st.columnInt64(0);
    return true;
  } catch (const EngineError&) {
    return false;
  }
}

// The engine waits seconds for a busy file; a look does not wait at all.
class NoWaiting {
 public:
  NoWaiting() : db_(Engine::instance().db()) {
    Statement st(db_, QStringLiteral("PRAGMA busy_timeout"));
    if (st.step()) timeout_ = int(st.columnInt64(0));
    sqlite3_busy_timeout(db_, 0);
  }
  ~NoWaiting() { sqlite3_busy_timeout(db_, timeout_); }
  NoWaiting(const NoWaiting&) = delete;
  NoWaiting& operator=(const NoWaiting&) = delete;

 private:
  sqlite3* db_;
  int timeout_ = 0;
};

}  // namespace

TableWatch::~TableWatch() { stop(); }

void TableWatch::watch(const QString& dir, const QStringList& tables) {
  stop();
  Engine& eng = Engine::instance();
  try {
    for (const QString& table : tables) {
      // Held attached while watched: a counter is only comparable with
      // itself, and a file detached and attached again starts a new one.
      Watched w{table, eng.attach(withSeparator(dir) + table + ".db")};
      watched_.push_back(w);
      dataVersion(w.alias, &watched_.back().version);
    }
  } catch (...) {
    stop();
    throw;
  }
}

void TableWatch::stop() {
  std::vector<QString> aliases;
  for (const Watched& w : watched_) aliases.push_back(w.alias);
  watched_.clear();
  if (!aliases.empty()) Engine::instance().release(aliases);
}

QStringList TableWatch::changed() {
  QStringList out;
  // Inside a transaction every file shows what the transaction began with.
  if (watched_.empty() || sqlite3_get_autocommit(Engine::instance().db()) == 0) return out;
  const NoWaiting quick;
  Engine& eng = Engine::instance();
  for (Watched& w : watched_) {
    // A team database's tables are told by the server's notifications.
    if (eng.serverOf(w.alias)) {
      if (eng.serverChangedElsewhere(w.alias)) out << w.table;
      continue;
    }
    qint64 now = 0;
    if (!dataVersion(w.alias, &now) || now == w.version) continue;
    w.version = now;
    out << w.table;
  }
  return out;
}

}  // namespace vdl
