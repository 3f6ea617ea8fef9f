#pragma once
// Small helpers for windows laid out at fixed pixel places, as the program's
// windows are.
#include <QColor>
#include <QString>

class QImage;
class QLabel;
class QPushButton;
class QWidget;

namespace vdl {

// Without a width and height the label takes the size of its text, and keeps
// doing so when the language tables set its caption.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int x, int y,
                  int w = -1, int h = -1);
// A button with an optional picture from the program's icons (":/icons/<icon>.svg").
QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, int x, int y,
                        int w, int h, const char* icon = nullptr);
void setRedBold(QWidget* w);
void setTextColor(QWidget* w, const QColor& c);
void setBackground(QWidget* w, const QColor& c);
QColor rgb(int r, int g, int b);
// The button face colour of the desktop.
QColor buttonFace();
// Centres a window, frame included, on the primary screen's work area.
void centreOnScreen(QWidget* window);

// The picture of a breed or a link as the pages preview it: only an existing
// file whose name ends in exactly "jpg" or "bmp" is shown.
enum class PictureRead { NotShown, Unreadable, Read };
PictureRead readPicture(const QString& file, QImage* image);

// The hourglass while an object of this class lives.
class WaitCursor {
 public:
  WaitCursor();
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace vdl
