#pragma once
// The program as the benchmarks that go through its windows run it: a
// program directory installed in a scratch folder, and the offscreen
// platform's chatter kept out of the figures.
#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QFont>
#include <QMouseEvent>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "bench/measure.h"
#include "platform/seams.h"
#include "platform/system.h"
#include "shell/config.h"
#include "shell/fp.h"
#include "store/dm.h"
#include "store/filesets.h"
#include "store/session.h"
#include "views/pedigree_page.h"

namespace vdl::bench {

// The offscreen platform says so each time a window asks to come forward.
inline void quietOffscreen(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (text.startsWith(QLatin1String("This plugin does not support"))) return;
  if (text.startsWith(QLatin1String("QStandardPaths:"))) return;
  std::fprintf(stderr, "%s\n", qPrintable(text));
  if (type == QtFatalMsg) std::abort();
}

// Ends the run at once, saying why.
[[noreturn]] inline void die(const QString& why) {
  std::fprintf(stderr, "%s\n", qPrintable(why));
  std::exit(1);
}

// Lets the painting and the other work that events bring happen.
inline void pump() { QCoreApplication::processEvents(); }

// Milliseconds of fn followed by the painting it caused.
template <class Fn>
double msPainted(Fn&& fn) {
  return secondsOf([&] {
           fn();
           pump();
         }) *
         1e3;
}

// Any message box would have stopped a user: a figure taken past one is void.
inline void checkNoMessages(const char* during) {
  auto& s = seam::state();
  if (s.messages.empty() && s.problems.empty()) return;
  for (const auto& m : s.messages) std::fprintf(stderr, "message: %s\n", qPrintable(m.text));
  for (const auto& p : s.problems) std::fprintf(stderr, "problem: %s\n", qPrintable(p));
  die(QStringLiteral("unexpected message during %1").arg(QLatin1String(during)));
}

// The files of database `name` copied from folder `from` into `to` (made
// when missing), for a benchmark that changes them.
inline void copyDatabase(const QString& from, const QString& to, const QString& name) {
  QDir().mkpath(to);
  for (const auto& e : databaseFileSet()) {
    const QString file = name + QLatin1String(e.suffix);
    if (!QFile::copy(from + file, to + file)) die("cannot copy " + from + file);
  }
}

// Ends a benchmark run: its main catches, says why and leaves its scratch
// folder to be removed.
[[noreturn]] inline void fail(const QString& what) { throw std::runtime_error(what.toStdString()); }

// What every benchmark through the windows starts with: its arguments, the
// offscreen platform without its chatter, and the program's application
// and font.
struct WindowBench {
  Args args;
  QString folder;  // the databases folder, ending with a separator
  QString name;    // the database's name
  std::unique_ptr<Application> app;
};

// False when the arguments are wrong.
inline bool startWindowBench(int& argc, char** argv, WindowBench* b) {
  if (!parseArgs(argc, argv, &b->args)) return false;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(quietOffscreen);
  b->app = std::make_unique<Application>(argc, argv);
  b->app->setApplicationName(QStringLiteral("Verdanthelion"));
  b->app->setFont(QFont(QStringLiteral("Liberation Sans"), 9));
  b->folder = withSeparator(QDir(QString::fromStdString(b->args.folder)).absolutePath());
  b->name = QString::fromStdString(b->args.name);
  return true;
}

// Templates, configuration file (English, `databaseDir`) and the registry
// entry that names the program directory `root`/prog. A benchmark cannot go
// on without them: a failure ends the process.
inline void installProgram(const QString& root, const QString& databaseDir) {
  auto die = [](const QString& why) {
    std::fprintf(stderr, "%s\n", qPrintable(why));
    std::exit(1);
  };
  auto write = [&](const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
      die("cannot write " + path);
  };
  const QString prog = withSeparator(root + "/prog");
  QDir().mkpath(prog);
  for (const auto& e : databaseFileSet())
    if (!QFile::copy(QStringLiteral(VDL_STAGE_DIR) + QLatin1String(e.templ), prog + e.templ))
      die(QStringLiteral("no template %1 in %2").arg(QLatin1String(e.templ), VDL_STAGE_DIR));
  QByteArray conf(300, '\0');
  conf[kLanguageOffset] = 'E';
  const QByteArray dir = QDir::toNativeSeparators(databaseDir).toLocal8Bit();
  if (dir.size() >= kDirectoryFieldSize) die("database folder name too long");
  conf.replace(kDirectoryOffset, dir.size(), dir);
  write(prog + "Verdanthelion.conf", conf);
  const QString registry = root + "/registry.ini";
  write(registry, ("[HKEY_LOCAL_MACHINE\\" + kRegistryKey + "]\nPath=" + prog + "\n").toUtf8());
  setRegistryFile(registry);
}

// Two copies of the bench's database in a scratch folder, for a benchmark
// that changes them: `work`, which the installed program opens, and
// `plain`, which plain SQLite changes beside it.
struct ScratchCopies {
  QTemporaryDir tmp;
  QString work, plain;
};

inline void makeScratchCopies(const WindowBench& bench, ScratchCopies* c) {
  if (!QFile::exists(bench.folder + bench.name + ".vdl"))
    die("no database " + bench.folder + bench.name);
  if (!c->tmp.isValid()) die("no temporary folder");
  c->work = withSeparator(c->tmp.path() + "/db");
  c->plain = withSeparator(c->tmp.path() + "/plain");
  copyDatabase(bench.folder, c->work, bench.name);
  copyDatabase(bench.folder, c->plain, bench.name);
  installProgram(c->tmp.path(), c->work);
}

// Shows the main window with the platform seam answering for the user and
// opens the database of `marker` through the toolbar, as the user does.
// False when it did not open.
inline bool openInMainWindow(const QString& marker) {
  auto& seam = seam::state();
  seam.reset();
  seam.active = true;
  CreateForms();
  Form1->show();
  QCoreApplication::processEvents();
  seam.pickedPaths.push_back(marker);
  Form1->ToolButton2->click();
  return DatabaseIsOpen;
}

// Press and release through the application, so that the grids' event
// filters see them as they see a real click.
inline void click(QWidget* w, Qt::MouseButton b, QPoint at) {
  const QPointF local(at), global(w->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, b, b, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, b, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

inline void showPage(QWidget* page) {
  if (Form1->PageControl1->currentWidget() != page) Form1->PageControl1->setCurrentWidget(page);
  pump();
}

// Breed `id` made the current one of the breed list and its pedigree shown.
inline void selectBreed(int id) {
  if (!DM->Query4->locate("Person_id", id, LocateOptions)) fail(QStringLiteral("no breed %1").arg(id));
  RefreshPedigree();
  pump();
  if (CurrentPersonId != id) fail(QStringLiteral("breed %1 not selected").arg(id));
}

// Opens database `name` of `folder` through the toolbar in the window that
// openInMainWindow or CreateForms showed; milliseconds up to the list painted.
inline double openThroughToolbar(const QString& folder, const QString& name) {
  seam::state().pickedPaths.push_back(withSeparator(folder) + name + ".vdl");
  const double ms = msPainted([] { Form1->ToolButton2->click(); });
  if (!DatabaseIsOpen || DatabaseName != name) die("the database did not open: " + name);
  if (!seam::state().pickedPaths.empty()) die("the open did not ask for the file");
  checkNoMessages("the open");
  return ms;
}

}  // namespace vdl::bench
