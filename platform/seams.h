#pragma once
// Test seams of the platform layer. When a seam is active nothing is shown on
// screen: message boxes and file dialogs take their answers from queues and
// record what the user would have seen.
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/dialogs.h"

namespace vdl {
struct PrintedDocument;
}

namespace vdl::seam {

struct ShownMessage {
  MsgKind kind;
  QString title;
  QString text;
  MsgButtons buttons;
  MsgButton defaultButton = mbNone;  // what Return would press; mbNone: the toolkit's choice
};

struct ShownFileDialog {
  enum Kind { OpenFile, Directory, SaveFile } kind;
  QString title;
  QString filter;
  QString initialDir;
  QString fileName;  // the file proposed
};

struct ShellRequest {
  QString path;
};

// An answer to the print dialog: cancel, print to the PDF file `path`, or
// print on a recording printer whose documents land in `printed`.
struct PrintAnswer {
  enum Kind { Cancel, Pdf, Record } kind = Cancel;
  QString path;
};

struct Dialogs {
  bool active = false;
  std::deque<MsgButton> answers;    // next answers to message boxes
  std::deque<QString> pickedPaths;  // next answers to file dialogs ("" = cancel)
  std::vector<ShownMessage> messages;
  std::vector<ShownFileDialog> fileDialogs;
  std::vector<QString> problems;  // messages or dialogs nobody answered
  // Called with each message as it is shown, before the answer is taken.
  std::function<void(const ShownMessage&)> onMessage;

  // Progress windows: the title of each shown, and every text and percent
  // they showed, in order.
  std::vector<QString> progressWindows;
  std::vector<std::pair<QString, int>> progressUpdates;

  std::vector<QString> helpFiles;  // help files opened
  std::vector<ShellRequest> shellRequests;
  bool shellSucceeds = true;  // only used when interceptShell is set
  bool interceptShell = false;
  int beeps = 0;
  int sleptMs = 0;
  int pumps = 0;

  std::deque<PrintAnswer> printAnswers;  // next answers to print dialogs
  std::vector<QString> printDialogs;     // the title of each job asked for
  std::vector<std::shared_ptr<PrintedDocument>> printed;  // recorded jobs

  void reset() { *this = Dialogs(); }
};

Dialogs& state();

}  // namespace vdl::seam
