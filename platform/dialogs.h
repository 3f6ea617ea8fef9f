#pragma once
// Message boxes, file dialogs and the directory chooser. Every window of the
// program asks through these functions so that tests can answer for the user.
#include <QString>
#include <QStringList>

#include "platform/long_work.h"

class QWidget;
class QProgressDialog;

namespace vdl {

enum class MsgKind { Error, Warning, Information, Confirmation, Plain };

enum MsgButton : unsigned {
  mbNone = 0,
  mbOK = 1,
  mbCancel = 2,
  mbYes = 4,
  mbNo = 8,
  mbAbort = 16,
  mbRetry = 32,
  mbIgnore = 64,
};
using MsgButtons = unsigned;

// Shows a modal message box and returns the button pressed. An empty title
// takes the kind's usual caption ("Error", "Warning", ...; the application
// title for a plain message). `defaultButton`, one of `buttons`, is the one
// that Return presses and that has the focus; mbNone leaves the choice to
// the toolkit.
MsgButton messageBox(MsgKind kind, const QString& text, MsgButtons buttons = mbOK,
                     const QString& title = QString(), MsgButton defaultButton = mbNone);

// The question before a deletion: a warning with Yes and Cancel, where
// Return, like Escape, answers Cancel. True when the user chose Yes.
bool askBeforeDeleting(const QString& text);

// A plain message with an OK button.
void showMessage(const QString& text);

struct FileDialogOptions {
  QString title;
  QString filter;      // "Description|*.a;*.b|Other|*.c"
  QString initialDir;
  QString fileName;
  bool picturePreview = false;
};

// Returns the picked path, or an empty text when the user cancelled.
QString openFileDialog(const FileDialogOptions& options, QWidget* parent = nullptr);

// Asks where to save a file; a file that exists is replaced only after the
// dialog's own question. Returns the path, or an empty text when cancelled.
QString saveFileDialog(const FileDialogOptions& options, QWidget* parent = nullptr);
// Lets the user pick or type a folder; a typed folder that does not exist is
// created after a confirmation. Returns the folder without a trailing
// separator, or an empty text when cancelled.
QString chooseDirectory(const QString& startDir, QWidget* parent = nullptr);

// A small window that shows how a long command stands (a label and a bar),
// repainted as the work shows its state while the command runs on the
// window thread. It is modal: nothing else takes clicks or keys meanwhile.
// By itself it shows the phase and its percent; a command that says more
// overrides show().
class ProgressWindow : public LongWork {
 public:
  ProgressWindow(const QString& title, QWidget* parent = nullptr);
  ~ProgressWindow() override;
  // Paints `text` and the bar at `percent` (0 to 100) and lets events through.
  void update(const QString& text, int percent);

 protected:
  void show() override;

 private:
  QProgressDialog* dialog_ = nullptr;
  QString title_;
  int lastPercent_ = -1;
  QString lastText_;
};

// Converts "Description|pattern|..." into the Qt filter list.
QStringList qtFilters(const QString& filter);

}  // namespace vdl

namespace vdl {

// A file dialog kept as an object, as the data module holds them: commands
// set its folder, name and title, then execute it.
struct OpenDialog {
  QString filter;
  QString initialDir;
  QString fileName;
  QString title;
  bool picturePreview = false;
  // Shows the dialog; on OK `fileName` holds the picked path.
  bool execute(QWidget* parent = nullptr) {
    const QString picked =
        openFileDialog({title, filter, initialDir, fileName, picturePreview}, parent);
    if (picked.isEmpty()) return false;
    fileName = picked;
    return true;
  }
};

}  // namespace vdl
