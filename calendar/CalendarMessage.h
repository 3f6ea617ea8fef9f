#pragma once
// The calendar's own message box. It links nothing of the main program, so
// the seam that lets tests answer for the user lives here too.
#include <QString>
#include <deque>
#include <vector>

namespace vdl::calendar {

// Shown as the caption of every message box, like the application title.
inline const QString kApplicationTitle = QStringLiteral("Brivolt Perpetual calendar");

enum class MessageKind { Plain, Error };

// Shows a modal message box with an OK button.
void showMessage(const QString& text, MessageKind kind = MessageKind::Plain);

struct ShownMessage {
  MessageKind kind;
  QString title;
  QString text;
};

// While active nothing is shown on screen: every message is recorded and takes
// the next queued answer; one that finds no answer is a problem for the test.
struct MessageSeam {
  bool active = false;
  std::deque<MessageKind> answers;  // OK for the next message, of this kind
  std::vector<ShownMessage> shown;
  std::vector<QString> problems;

  void reset() { *this = MessageSeam(); }
};

MessageSeam& messageSeam();

}  // namespace vdl::calendar
