#pragma once
// Keeps the user's clicks and keys away while a long pass runs on the
// window thread: the windows repaint, but nothing can start another command
// (or close the database) in the middle of the pass.
#include <QElapsedTimer>
#include <QObject>

#include "platform/long_work.h"

namespace vdl {

class InputBlocker : public QObject {
 public:
  InputBlocker();
  ~InputBlocker() override;
  InputBlocker(const InputBlocker&) = delete;
  InputBlocker& operator=(const InputBlocker&) = delete;

  // True while some blocker is in place.
  static bool active();

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override;
};

// Long work that a page or window shows on its own controls: input is kept
// away for as long as it lives. The controls follow each whole percent (a
// bar steps by them); the repaint (and nothing else) is let through at most
// every 40 ms, as letting it through a hundred times would cost more than a
// short pass.
class BlockingWork : public LongWork {
 public:
  explicit BlockingWork(bool cancellable = false);

 protected:
  // Sets the controls from the state.
  virtual void paint() = 0;
  void show() final;

 private:
  InputBlocker blocker_;
  QElapsedTimer sincePump_;
};

}  // namespace vdl
