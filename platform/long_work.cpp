/*
 * Tracks a phase, its step count and named counters for a long command, and throttles calls to the
 * overridden show(). A change that does not force display is shown only after 40 ms have passed
 * since the last show, unless everyChange_ is set. The first show always happens because the timer
 * starts invalid.
 */
#include "platform/long_work.h"

#include <algorithm>

namespace vdl {

LongWork::LongWork(bool cancellable) : cancellable_(cancellable) {}

LongWork::~LongWork() = default;

void LongWork::phase(const QString& text, qint64 steps) {
  phase_ = text;
  steps_ = std::max<qint64>(steps, 0);
  done_ = 0;
  showIfDue(true);
}

void LongWork::step(qint64 done) {
  const int before = percent();
  done_ = done;
  // A step forces display when eachPercent_ is set and the percent rose, or when the last step is
  // reached.
  showIfDue((eachPercent_ && percent() > before) || (steps_ > 0 && done_ >= steps_));
}

void LongWork::count(const QString& counter, qint64 value, bool now) {
  auto it = std::find_if(counters_.begin(), counters_.end(),
                         [&](const auto& c) { return c.first == counter; });
  if (it == counters_.end())
    counters_.emplace_back(counter, value);
  else
    it->second = value;
  showIfDue(now);
}

void LongWork::announce(const QString& counter) { count(counter, -1, true); }

void LongWork::showNow() { showIfDue(true); }

int LongWork::percent() const {
  if (steps_ <= 0) return 0;
  // For example, 250 of 1000 steps gives 25; a phase with no steps gives 0.
  return int(std::clamp<qint64>(done_ * 100 / steps_, 0, 100));
}

qint64 LongWork::counter(const QString& counter) const {
  for (const auto& [name, value] : counters_)
    if (name == counter) return value;
  // Returns -1 for an unknown counter, the same value announce() stores.
  return -1;
}

void LongWork::requestCancel() { cancelRequested_ = true; }

void LongWork::showIfDue(bool now) {
  if (!now && !everyChange_ && sinceShown_.isValid() && sinceShown_.elapsed() < 40) return;
  sinceShown_.restart();
  show();
}

}  // namespace vdl
