/*
 * Sets a window's fixed texts from a table and reports each row it cannot set. applyTexts finds a
 * row's control by object name and, by the row's role, writes a caption, tooltip, accessible name
 * or buddy link, or hands the text to a TextHolder. Each failure becomes a line that starts with
 * the window's object name; the line is returned and also appended to the shared TextFaults()
 * list. The file also switches the toolkit's French translator on and off, and at load it installs
 * an accessibility factory for the program's bare-widget windows.
 */
#include "platform/texts.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QDialog>
#include <QMainWindow>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTranslator>

#include "platform/settings.h"

namespace vdl {

namespace {

// A page of a tab control: its caption is the tab's.
QTabWidget* tabsOf(QWidget* page) {
  // Only the page itself matches: a tab widget keeps its pages in a QStackedWidget, so a page's
  // parent is the stack and the stack's parent is the tab widget.
  auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
  return stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

// Text of only spaces counts as none, so a picture button with a blank caption is still named by
// its hint.
bool hasOwnText(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return !l->text().trimmed().isEmpty();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return !b->text().trimmed().isEmpty();
  return false;
}

// The tab test comes first, so a label or button that is itself a tab page gets its tab's text,
// not its own. Any other kind of widget returns false, and the row is reported.
bool setCaption(QWidget* w, const QString& text) {
  if (QTabWidget* tabs = tabsOf(w)) {
    tabs->setTabText(tabs->indexOf(w), text);
    return true;
  }
  if (auto* l = qobject_cast<QLabel*>(w)) {
    l->setText(text);
    if (l->property("autoSize").toBool()) l->adjustSize();
    return true;
  }
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    b->setText(text);
    return true;
  }
  if (auto* g = qobject_cast<QGroupBox*>(w)) {
    g->setTitle(text);
    return true;
  }
  return false;
}

// The window itself matches first. Otherwise the name must be unique among all descendants, so
// alike-named controls are reported, as in "2 controls named okButton", and neither is picked.
QWidget* findControl(QWidget* window, const QString& name, QString* fault) {
  if (window->objectName() == name) return window;
  const auto found = window->findChildren<QWidget*>(name);
  if (found.size() == 1) return found.front();
  *fault = found.isEmpty() ? QStringLiteral("no control %1").arg(name)
                           : QStringLiteral("%1 controls named %2").arg(found.size()).arg(name);
  return nullptr;
}

// The program's own windows built on a bare widget would report the generic
// role of a plain area; a screen reader should hear a window. Dialogs and
// the main window have their roles already.
QAccessibleInterface* windowRole(const QString&, QObject* object) {
  auto* w = qobject_cast<QWidget*>(object);
  if (!w || !w->isWindow() || qobject_cast<QDialog*>(w) || qobject_cast<QMainWindow*>(w))
    return nullptr;
  const QMetaObject* meta = w->metaObject();
  // Only direct subclasses of QWidget whose class name starts with vdl:: qualify; a null result
  // leaves the object to the other factories.
  if (meta->superClass() != &QWidget::staticMetaObject ||
      !QLatin1String(meta->className()).startsWith(QLatin1String("vdl::")))
    return nullptr;
  return new QAccessibleWidget(w, QAccessible::Window);
}

void installWindowRole() { QAccessible::installFactory(windowRole); }
// Installs the factory at program load, before main runs, so every window created afterwards is
// covered.
Q_CONSTRUCTOR_FUNCTION(installWindowRole)

}  // namespace

bool useToolkitTranslations(bool french) {
  // The one translator this function installed, owned here. Asking for French again while it is in
  // place returns true without loading it again.
  static QTranslator* installed = nullptr;
  if (!french) {
    if (installed) QCoreApplication::removeTranslator(installed);
    delete installed;
    installed = nullptr;
    return true;
  }
  if (installed) return true;
  auto* t = new QTranslator;
  // A failed load installs nothing, and the caller keeps the English dialogs.
  if (!t->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete t;
    return false;
  }
  QCoreApplication::installTranslator(t);
  installed = t;
  return true;
}

void addBuddies(TextTable& t, std::initializer_list<std::pair<const char*, const char*>> pairs) {
  // A buddy row has empty English and French texts: only the label and the box named in key are
  // used.
  for (const auto& [label, box] : pairs) t.push_back({label, TextRole::Buddy, "", "", box});
}

QStringList& TextFaults() {
  static QStringList faults;
  return faults;
}

QStringList applyTexts(QWidget* window, const TextTable& table) {
  QStringList faults;
  for (const FixedText& row : table) {
    const QString name = QString::fromUtf8(row.control);
    const QString text = L(QString::fromUtf8(row.english), QString::fromUtf8(row.french));
    const QString key = row.key ? QString::fromUtf8(row.key) : QString();
    QString fault;
    QWidget* w = findControl(window, name, &fault);
    if (w) {
      bool ok = true;
      switch (row.role) {
        case TextRole::Caption:
          ok = setCaption(w, text);
          break;
        case TextRole::Hint:
          w->setToolTip(text);
          // A screen reader speaks the hint; a picture button, which has no
          // caption of its own, is named by it too.
          w->setAccessibleDescription(text);
          if (qobject_cast<QAbstractButton*>(w) && !hasOwnText(w)) w->setAccessibleName(text);
          break;
        case TextRole::Name:
          w->setAccessibleName(text);
          break;
        case TextRole::Buddy: {
          QString boxFault;
          auto* label = qobject_cast<QLabel*>(w);
          // A missing box or a control that is not a label fails through ok, so the row reads, for
          // example, "nameLabel has no nameBox"; boxFault is not used.
          QWidget* box = findControl(window, key, &boxFault);
          if (label && box) label->setBuddy(box);
          ok = label && box;
          break;
        }
        case TextRole::ColumnTitle:
        case TextRole::Item:
        case TextRole::Titles: {
          auto* holder = dynamic_cast<TextHolder*>(w);
          ok = holder && holder->setFixedText(row.role, key, text);
          break;
        }
      }
      if (!ok)
        fault = key.isEmpty() ? QStringLiteral("%1 takes no such text").arg(name)
                              : QStringLiteral("%1 has no %2").arg(name, key);
    }
    // A window named Editor with no control okButton gives "Editor: no control okButton".
    if (!fault.isEmpty()) faults << window->objectName() + QStringLiteral(": ") + fault;
  }
  // Only appended to here, so the list keeps the faults of every window set since the last clear.
  TextFaults() << faults;
  return faults;
}

}  // namespace vdl
