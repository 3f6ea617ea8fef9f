#include "calendar/CalendarApp.h"

#include <exception>

#include "calendar/CalendarMessage.h"

namespace vdl::calendar {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  // The name, not the display name: Qt would append a display name to the
  // window caption.
  setApplicationName(kApplicationTitle);
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    showMessage(QString::fromLocal8Bit(e.what()), MessageKind::Error);
  } catch (...) {
    showMessage(QStringLiteral("Unknown error"), MessageKind::Error);
  }
  return false;
}

}  // namespace vdl::calendar
