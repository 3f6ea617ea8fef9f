/*
 * Platform services routed through the test seam: registry reads, opening files with the system,
 * help, beeps, sleeps and event pumping. Each service checks seam::state() first; while the seam
 * is active it records the request and skips the screen or the system. The seam state is one
 * function-local static shared by every caller. Application wraps event delivery, so a
 * std::exception thrown from a handler is shown as an error message instead of leaving the event
 * loop.
 */
#include "platform/system.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTextStream>
#include <QThread>
#include <QVBoxLayout>

#include "platform/dialogs.h"
#include "platform/seams.h"

namespace vdl {

namespace seam {
Dialogs& state() {
  // Built on first use and shared for the program's life; reset() clears it between tests.
  static Dialogs s;
  return s;
}
}  // namespace seam

namespace {
QString& registryPathOverride() {
  static QString p;
  return p;
}
}  // namespace

QString registryFile() {
  // A non-empty override wins; otherwise the file sits under the user's generic configuration
  // folder.
  if (!registryPathOverride().isEmpty()) return registryPathOverride();
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         "/Verdanthelion/registry.ini";
}

void setRegistryFile(const QString& path) { registryPathOverride() = path; }

std::optional<QString> readRegistryString(const QString& keyPath, const QString& valueName,
                                          bool* keyExists) {
  // Cleared first, so every early return reports the key as missing unless it was seen.
  if (keyExists) *keyExists = false;
#ifdef Q_OS_WIN
  // On Windows the real registry is read unless a file was set; a key counts as existing when it
  // has values or subkeys.
  if (registryPathOverride().isEmpty()) {
    QSettings reg("HKEY_LOCAL_MACHINE\\" + keyPath, QSettings::NativeFormat);
    if (reg.childKeys().isEmpty() && reg.childGroups().isEmpty()) return std::nullopt;
    if (keyExists) *keyExists = true;
    if (!reg.contains(valueName)) return std::nullopt;
    return reg.value(valueName).toString();
  }
#endif
  // Parsed by hand: QSettings would turn the backslashes of key paths into
  // groups and escape spaces, which an installer script cannot easily write.
  QFile f(registryFile());
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
  QTextStream in(&f);
  const QString wanted = "HKEY_LOCAL_MACHINE\\" + keyPath;
  bool inKey = false;
  std::optional<QString> found;
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    // A section header selects the key, compared case-insensitively; a later matching section
    // turns reading on again, and a repeated value name overwrites the earlier one, so the last
    // wins.
    if (line.startsWith('[') && line.endsWith(']')) {
      inKey = line.mid(1, line.size() - 2).compare(wanted, Qt::CaseInsensitive) == 0;
      if (inKey && keyExists) *keyExists = true;
      continue;
    }
    if (!inKey) continue;
    // eq > 0 skips lines with no '=' or nothing before it; the value after '=' is trimmed and kept
    // as written, quotes included.
    const int eq = line.indexOf('=');
    if (eq > 0 && line.left(eq).trimmed().compare(valueName, Qt::CaseInsensitive) == 0)
      found = line.mid(eq + 1).trimmed();
  }
  return found;
}

bool shellOpen(const QString& path) {
  auto& seam = seam::state();
  // interceptShell records and answers without launching even when the seam is off; an active seam
  // without it records the request and still opens the path.
  if (seam.active || seam.interceptShell) {
    seam.shellRequests.push_back({path});
    if (seam.interceptShell) return seam.shellSucceeds;
  }
  QFileInfo fi(path);
  if (!fi.exists()) return false;
  // An executable file is started itself; anything else, folders included, goes to xdg-open.
  if (fi.isExecutable() && fi.isFile())
    return QProcess::startDetached(path, {}, QString());
  return QProcess::startDetached(QStringLiteral("xdg-open"), {path}, QString());
}

QString executableSuffix() {
#ifdef Q_OS_WIN
  return QStringLiteral(".exe");
#else
  return QString();
#endif
}

namespace {

class HelpViewer : public QDialog {
 public:
  HelpViewer() {
    setObjectName("HelpViewer");
    resize(760, 640);
    auto* lay = new QVBoxLayout(this);
    browser = new QTextBrowser(this);
    browser->setObjectName("HelpBrowser");
    browser->setOpenExternalLinks(true);
    lay->addWidget(browser);
  }
  QTextBrowser* browser;
};

}  // namespace

bool showHelp(const QString& helpFile) {
  auto& seam = seam::state();
  QFile f(helpFile);
  // Opened before the seam check, so under the seam the result still tells whether the file is
  // readable.
  const bool ok = f.open(QIODevice::ReadOnly);
  if (seam.active) {
    seam.helpFiles.push_back(helpFile);
    return ok;
  }
  if (!ok) return false;
  // One viewer is made on first use and kept for the program's life; each call reloads it with the
  // new file.
  static HelpViewer* viewer = nullptr;
  if (!viewer) viewer = new HelpViewer;
  viewer->setWindowTitle(QFileInfo(helpFile).fileName());
  // The help file's folder is the search path, so relative images and links in the page resolve.
  viewer->browser->setSearchPaths({QFileInfo(helpFile).absolutePath()});
  viewer->browser->setHtml(QString::fromUtf8(f.readAll()));
  viewer->browser->scrollToAnchor(QStringLiteral("contents"));
  viewer->browser->moveCursor(QTextCursor::Start);
  viewer->show();
  viewer->raise();
  viewer->activateWindow();
  return true;
}

void beep() {
  auto& seam = seam::state();
  if (seam.active) {
    ++seam.beeps;
    return;
  }
  QApplication::beep();
}

void sleepMs(int ms) {
  auto& seam = seam::state();
  if (seam.active) {
    // Under the seam the time is only added up, so tests run without waiting.
    seam.sleptMs += ms;
    return;
  }
  QThread::msleep(ms);
}

namespace {
int pumpDepth = 0;
}

void processMessages() {
  auto& seam = seam::state();
  if (seam.active) ++seam.pumps;
  // The depth lets pumpingMessages tell a caller it runs inside a nested processEvents; the scope
  // guard lowers it even when a handler throws.
  ++pumpDepth;
  const auto done = qScopeGuard([] { --pumpDepth; });
  QCoreApplication::processEvents();
}

bool pumpingMessages() { return pumpDepth > 0; }

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

void showException(const std::exception& e) {
  messageBox(MsgKind::Error, QString::fromUtf8(e.what()), mbOK);
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    // Any std::exception escaping a handler is shown and the event reported as unhandled; other
    // exception types are not caught here.
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    showException(e);
  }
  return false;
}

}  // namespace vdl
