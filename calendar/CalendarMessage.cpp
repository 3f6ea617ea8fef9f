/*
 * Shows the calendar's messages in a modal box or, while the shared seam is active, records each
 * one and matches it against the queued answers instead of opening a box.
 */
#include "calendar/CalendarMessage.h"

#include <QApplication>
#include <QMessageBox>

namespace vdl::calendar {

MessageSeam& messageSeam() {
  static MessageSeam seam;
  return seam;
}

void showMessage(const QString& text, MessageKind kind) {
  MessageSeam& seam = messageSeam();
  if (seam.active) {
    seam.shown.push_back({kind, kApplicationTitle, text});
    if (seam.answers.empty()) {
      seam.problems.push_back(QStringLiteral("unexpected message: ") + text);
    } else {
      // An answer of the wrong kind is still used up, so later messages keep their own answers.
      if (seam.answers.front() != kind)
        seam.problems.push_back(QStringLiteral("message of another kind: ") + text);
      seam.answers.pop_front();
    }
    return;
  }
  QMessageBox box(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                  kApplicationTitle, text, QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
}

}  // namespace vdl::calendar
