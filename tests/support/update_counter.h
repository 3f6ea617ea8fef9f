#pragma once
// Counts the UPDATE statements the program's engine runs, by the engine's
// own trace, while it lives: a write that should not happen is seen even
// when it would change no row.
#include <sqlite3.h>

#include <QString>

#include "store/engine.h"

namespace vdl::test {

class UpdateCounter {
 public:
  UpdateCounter() {
    sqlite3_trace_v2(Engine::instance().db(), SQLITE_TRACE_STMT, &UpdateCounter::seen, this);
  }
  ~UpdateCounter() { sqlite3_trace_v2(Engine::instance().db(), 0, nullptr, nullptr); }
  UpdateCounter(const UpdateCounter&) = delete;
  UpdateCounter& operator=(const UpdateCounter&) = delete;
  int updates = 0;

 private:
  static int seen(unsigned, void* self, void*, void* sql) {
    if (QString::fromUtf8(static_cast<const char*>(sql)).trimmed().startsWith(
            QStringLiteral("update"), Qt::CaseInsensitive))
      ++static_cast<UpdateCounter*>(self)->updates;
    return 0;
  }
};

}  // namespace vdl::test
