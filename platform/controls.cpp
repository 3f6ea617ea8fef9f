/*
 * Builds labels and buttons at fixed pixel places, colours widgets through their palettes and
 * centres windows on the primary screen. It also holds the wait cursor for a scope and loads
 * preview pictures. The functions keep no state of their own. WaitCursor pairs one override-cursor
 * push in its constructor with one pop in its destructor, so nested objects stack.
 */
#include "platform/controls.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace vdl {

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int x, int y, int w,
                  int h) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  // Either size being negative is enough: makeLabel(p, "x", "t", 10, 10, 100) leaves h at -1, so
  // the label is autosized and the width 100 is ignored.
  if (w < 0 || h < 0) {
    // Sized by its text, as a label of the class library is: a caption set
    // later (another language) resizes it too.
    l->setProperty("autoSize", true);
    l->adjustSize();
    l->move(x, y);
  } else {
    l->setGeometry(x, y, w, h);
  }
  return l;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, int x, int y,
                        int w, int h, const char* icon) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setGeometry(x, y, w, h);
  if (icon) {
    b->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(icon))));
    b->setIconSize(QSize(16, 16));
  }
  return b;
}

void setRedBold(QWidget* w) {
  QFont f = w->font();
  f.setBold(true);
  w->setFont(f);
  setTextColor(w, Qt::red);
}

void setTextColor(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  // Three roles are set so that one call colours a label (WindowText), a button caption
  // (ButtonText) and an edit field's text (Text).
  p.setColor(QPalette::WindowText, c);
  p.setColor(QPalette::ButtonText, c);
  p.setColor(QPalette::Text, c);
  w->setPalette(p);
}

void setBackground(QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, c);
  p.setColor(QPalette::Base, c);
  p.setColor(QPalette::Button, c);
  w->setPalette(p);
  // Without auto-fill, a plain widget does not paint its Window colour.
  w->setAutoFillBackground(true);
}

QColor rgb(int r, int g, int b) { return QColor(r, g, b); }

QColor buttonFace() { return QApplication::palette().color(QPalette::Button); }

void centreOnScreen(QWidget* window) {
  // The frame centre is moved onto the work-area centre, and adding pos() turns that offset into a
  // move target. For example, work centre (960,520), frame centre (400,300) and pos (100,50) give
  // (660,270).
  if (QScreen* screen = QGuiApplication::primaryScreen())
    window->move(screen->availableGeometry().center() - window->frameGeometry().center() +
                 window->pos());
}

}  // namespace vdl

namespace vdl {

WaitCursor::WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursor::~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }

PictureRead readPicture(const QString& file, QImage* image) {
  // Only the last three characters are tested, so "photo.jpeg" gives "peg" and is NotShown.
  const QString ext = file.right(3);  // JPG is not shown
  if (file.isEmpty() || !QFileInfo::exists(file) || (ext != "jpg" && ext != "bmp"))
    return PictureRead::NotShown;
  QImageReader reader(file, ext == "jpg" ? "jpeg" : "bmp");
  reader.setAutoTransform(true);
  *image = reader.read();
  return image->isNull() ? PictureRead::Unreadable : PictureRead::Read;
}

}  // namespace vdl
