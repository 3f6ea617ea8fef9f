#pragma once
// One way for long work. A command that takes long (an export, an import,
// the site, a backup, the cleaning of families) is a function that takes a
// LongWork and returns its outcome: it names its phases, sets its counters,
// reports its steps and asks whether to stop. Who runs it decides what a
// person sees: a window subclasses LongWork and paints the state in show(),
// a test records it. Qt Core only, so that the work runs without a window
// and, later, on a server connection.
#include <QElapsedTimer>
#include <QString>
#include <utility>
#include <vector>

namespace vdl {

class LongWork {
 public:
  explicit LongWork(bool cancellable = false);
  virtual ~LongWork();
  LongWork(const LongWork&) = delete;
  LongWork& operator=(const LongWork&) = delete;

  // A new phase: its text and how many steps make it whole (0: unknown).
  // Always shown.
  void phase(const QString& text, qint64 steps = 0);
  // Steps done in the current phase. Shown when due and at the last step,
  // and at each whole percent gained where the window asks for it.
  void step(qint64 done);
  // A counter the window shows beside the phase (rows of a sheet, pages).
  // Shown when due, or at once with `now`.
  void count(const QString& counter, qint64 value, bool now = false);
  // Names a counter before it counts: shown at once, without a value
  // (counter() gives -1 until the first count).
  void announce(const QString& counter);
  // Shows the state now, whatever the clock says (the end of a sheet).
  void showNow();

  const QString& phaseText() const { return phase_; }
  qint64 steps() const { return steps_; }
  qint64 done() const { return done_; }
  // Whole percent of the current phase, 0 to 100 (0 while unknown).
  int percent() const;
  // The counter's last value, -1 when never set.
  qint64 counter(const QString& counter) const;
  const std::vector<std::pair<QString, qint64>>& counters() const { return counters_; }

  // The user asks to stop (an abort button). Honoured only when the command
  // allows it; the work sees it at its next check.
  void requestCancel();
  bool cancellable() const { return cancellable_; }
  void setCancellable(bool on) { cancellable_ = on; }
  // Checked by the work between steps: true once a stop was asked and allowed.
  bool cancelled() const { return cancellable_ && cancelRequested_; }

 protected:
  // Paints the state. Called at each phase and at most every 40 ms between:
  // doing it for each of many thousand rows would cost more than the rows,
  // while many times a second keeps counters moving and an abort button live.
  // A window repaints here and lets events through; this is the one place
  // long work lets them through.
  virtual void show() {}
  // Shows at every step and count, not only when due: for a recorder that
  // must see each of them (and stop at a given one).
  void showEveryChange() { everyChange_ = true; }
  // Shows at each whole percent gained too: for a bar that moves by them
  // (about a hundred shows a phase, whatever the clock says).
  void showEachPercent() { eachPercent_ = true; }

 private:
  void showIfDue(bool now);

  QString phase_;
  qint64 steps_ = 0;
  qint64 done_ = 0;
  std::vector<std::pair<QString, qint64>> counters_;
  bool cancellable_ = false;
  bool cancelRequested_ = false;
  bool everyChange_ = false;
  bool eachPercent_ = false;
  QElapsedTimer sinceShown_;
};

// Long work that nobody watches: the state is kept, nothing is shown.
class QuietWork : public LongWork {
 public:
  using LongWork::LongWork;
};

}  // namespace vdl
