// vdl_bench_site <folder> <name>
//
// The web site of a copy of a generated database through the toolbar of the
// real main window, into a scratch database folder; the reference, in the
// same run: `cp -r` of the site folder it wrote. With VDL_SITE_KEEP=<dir>
// the site is also left in <dir> for a look in a browser.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "bench/measure.h"
#include "bench/program.h"
#include "exchange/site_pages.h"
#include "platform/seams.h"
#include "platform/system.h"
#include "shell/config.h"
#include "shell/fp.h"
#include "store/dm.h"
#include "store/filesets.h"
#include "store/session.h"

using namespace vdl;
using namespace vdl::bench;

namespace {

QString quoted(const QString& path) { return "'" + QString(path).replace("'", "'\\''") + "'"; }

void run(const QString& command) {
  if (std::system(command.toLocal8Bit().constData()) != 0) fail("failed: " + command);
}

}  // namespace

int main(int argc, char** argv) {
  WindowBench bench;
  if (!startWindowBench(argc, argv, &bench)) return 2;
  const QString& folder = bench.folder;
  const QString& name = bench.name;
  try {
    // Scratch in the temporary folder: the databases folder is only read.
    QTemporaryDir tmp(QDir::tempPath() + "/vdl-site-bench-XXXXXX");
    if (!tmp.isValid()) fail("no scratch folder");
    const QString data = withSeparator(tmp.path() + "/data");
    QDir().mkpath(data);
    for (const auto& e : databaseFileSet())
      if (!QFile::copy(folder + name + QLatin1String(e.suffix),
                       data + name + QLatin1String(e.suffix)))
        fail("cannot copy " + name + QLatin1String(e.suffix));
    installProgram(tmp.path(), data);
    const QString prog = tmp.path() + "/prog/";
    for (const QString& f : SiteFixedFiles())
      if (!QFile::copy(QStringLiteral(VDL_STAGE_DIR) + f, prog + f)) fail("no site file " + f);

    if (!openInMainWindow(data + name + ".vdl")) fail("the database did not open");
    auto& seam = seam::state();
    const int breeds = DM->Query4->recordCount();
    seam.messages.clear();
    seam.answers.push_back(mbOK);
    const Memory before = readMemory();
    resetPeak();
    const double siteMs = secondsOf([&] {
                            Form1->ToolButton16->click();
                            QCoreApplication::processEvents();
                          }) *
                          1e3;
    const Memory after = readMemory();
    if (seam.messages.size() != 1 || seam.messages[0].kind != MsgKind::Information ||
        !seam.problems.empty())
      fail("the site did not end with its counts");

    int files = 0;
    qint64 bytes = 0;
    for (QDirIterator it(data + "html", QDir::Files); it.hasNext();) {
      it.next();
      ++files;
      bytes += it.fileInfo().size();
    }
    const double copyMs =
        secondsOf(
            [&] { run("cp -r " + quoted(data + "html") + " " + quoted(data + "html-copy")); }) *
        1e3;
    std::printf("| %-9d | %7d | %8.1f | %10.1f | %10.1f | %5.2f | %8.1f |\n", breeds, files,
                bytes / 1048576.0, siteMs, copyMs, ratio(siteMs, copyMs),
                (after.hwmKb - before.rssKb) / 1024.0);
    const QString keep = qEnvironmentVariable("VDL_SITE_KEEP");
    if (!keep.isEmpty())
      run("rm -rf " + quoted(keep) + " && cp -r " + quoted(data + "html") + " " + quoted(keep));
    // rm -rf clears a million pages in a fraction of the time the
    // temporary folder's own removal takes.
    run("rm -rf " + quoted(data + "html") + " " + quoted(data + "html-copy"));
    seam.active = false;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vdl_bench_site: %s\n", e.what());
    return 1;
  }
  return 0;
}
