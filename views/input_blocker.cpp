/*
 * While at least one blocker lives, an application-wide filter swallows mouse, key, shortcut,
 * wheel and context-menu events and refuses window closes. BlockingWork repaints its controls at
 * every show, but lets events through at most every 40 ms.
 */
#include "views/input_blocker.h"

#include <QCoreApplication>
#include <QEvent>

#include "platform/system.h"

namespace vdl {

namespace {
int blockers = 0;
}

InputBlocker::InputBlocker() {
  ++blockers;
  // With no application there is nothing to filter, yet the count still rises.
  if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

InputBlocker::~InputBlocker() { --blockers; }

bool InputBlocker::active() { return blockers > 0; }

bool InputBlocker::eventFilter(QObject* obj, QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
      return true;
    case QEvent::Close:
      // The close is ignored, so the window stays open.
      e->ignore();
      return true;
    default:
      return QObject::eventFilter(obj, e);
  }
}

BlockingWork::BlockingWork(bool cancellable) : LongWork(cancellable) { showEachPercent(); }

void BlockingWork::show() {
  paint();
  // The first call pumps at once, because the timer is not yet started.
  if (sincePump_.isValid() && sincePump_.elapsed() < 40) return;
  sincePump_.restart();
  processMessages();
}

}  // namespace vdl
