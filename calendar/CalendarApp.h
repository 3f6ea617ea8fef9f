#pragma once
// The calendar's application object: titled, and showing an exception that
// escapes an event handler in an error box instead of ending the program.
#include <QApplication>

namespace vdl::calendar {

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace vdl::calendar
