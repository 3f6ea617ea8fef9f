#pragma once
// Keeps the user's clicks and keys away while a long pass runs on the
// window thread: the windows repaint, but nothing can start another command
// (or close the database) in the middle of the pass.
#include <QObject>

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

}  // namespace vdl
