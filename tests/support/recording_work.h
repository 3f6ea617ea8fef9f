#pragma once
// Long work that a test watches: every state the work shows is recorded
// (phase, steps, counters), and the test may act at any of them, to ask for
// a stop at a given step or to make the work fail there.
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

#include "platform/long_work.h"

namespace vdl::test {

class RecordingWork : public LongWork {
 public:
  struct Shown {
    QString phase;
    qint64 steps = 0;
    qint64 done = 0;
    std::vector<std::pair<QString, qint64>> counters;
  };

  explicit RecordingWork(bool cancellable = false) : LongWork(cancellable) { showEveryChange(); }

  // Asks for a stop once `step` steps of phase `phase` (any phase when
  // empty) are done.
  RecordingWork& cancelAt(qint64 step, const QString& phase = QString()) {
    onShow = [step, phase](RecordingWork& w) {
      if ((phase.isEmpty() || w.phaseText() == phase) && w.done() >= step) w.requestCancel();
    };
    return *this;
  }

  // The phases in the order they began (a counter set before the first
  // phase shows under no phase text, which is none).
  QStringList phases() const {
    QStringList out;
    for (const Shown& s : shown)
      if (!s.phase.isEmpty() && (out.isEmpty() || out.back() != s.phase)) out << s.phase;
    return out;
  }
  // Every value a counter showed, in order, without repeats in a row.
  std::vector<qint64> values(const QString& counter) const {
    std::vector<qint64> out;
    for (const Shown& s : shown)
      for (const auto& [name, value] : s.counters)
        if (name == counter && (out.empty() || out.back() != value)) out.push_back(value);
    return out;
  }

  std::vector<Shown> shown;
  // Runs after each state is recorded.
  std::function<void(RecordingWork&)> onShow;

 protected:
  void show() override {
    shown.push_back({phaseText(), steps(), done(), counters()});
    if (onShow) onShow(*this);
  }
};

}  // namespace vdl::test
