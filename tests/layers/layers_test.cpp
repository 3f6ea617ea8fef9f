// The shape of the code: each folder includes only its own floor and those
// below, the settings need Qt Core alone, and only the ground floor talks to
// the desktop's boxes, dialogs, printers and processes.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QStringList>
#include <map>

namespace {

const std::map<QString, int> kFloor = {
    {"platform", 1}, {"store", 2},   {"dbcontrols", 3}, {"views", 4}, {"search", 4},
    {"exchange", 4}, {"chart", 4},   {"reports", 4},    {"shell", 5}};

struct Include {
  QString file;
  int line;
  QString target;
};

std::vector<Include> includesOf(const QString& folder, const QRegularExpression& pattern) {
  std::vector<Include> out;
  const QString root = QStringLiteral(VDL_SOURCE_DIR) + folder;
  QDirIterator it(root, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) continue;
    int n = 0;
    while (!f.atEnd()) {
      ++n;
      const QString line = QString::fromUtf8(f.readLine());
      const auto m = pattern.match(line);
      if (m.hasMatch()) out.push_back({path.mid(QStringLiteral(VDL_SOURCE_DIR).size()), n, m.captured(1)});
    }
  }
  return out;
}

std::string where(const Include& i) {
  return (i.file + ":" + QString::number(i.line) + " includes " + i.target).toStdString();
}

TEST(Layers, NoFolderIncludesAFloorAboveItsOwn) {
  const QRegularExpression projectInclude(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""));
  for (const auto& [folder, floor] : kFloor) {
    for (const Include& i : includesOf(folder, projectInclude)) {
      const QString top = i.target.section('/', 0, 0);
      if (!i.target.contains('/')) continue;  // generated or local headers
      ASSERT_TRUE(kFloor.count(top)) << where(i) << ": not a folder of the program";
      EXPECT_LE(kFloor.at(top), floor) << where(i) << ", a floor above " << folder.toStdString();
    }
  }
}

TEST(Layers, SettingsNeedQtCoreAlone) {
  const QRegularExpression anyInclude(QStringLiteral("^\\s*#\\s*include\\s+[<\"]([^>\"]+)[>\"]"));
  for (const Include& i : includesOf("platform", anyInclude)) {
    if (!i.file.startsWith("platform/settings.")) continue;
    const bool allowed = i.target == "platform/settings.h" || i.target.startsWith("QString") ||
                         i.target.startsWith("QDir") || i.target.startsWith("QFileInfo") ||
                         !i.target.startsWith('Q');
    EXPECT_TRUE(allowed) << where(i);
  }
}

// The long-work service runs where no window exists (a test, a server
// connection): Qt Core alone, and nothing else of the program.
TEST(Layers, LongWorkNeedsQtCoreAlone) {
  const QRegularExpression anyInclude(QStringLiteral("^\\s*#\\s*include\\s+[<\"]([^>\"]+)[>\"]"));
  const QString core = QLibraryInfo::path(QLibraryInfo::HeadersPath) + "/QtCore/";
  ASSERT_TRUE(QFileInfo::exists(core + "QString")) << core.toStdString();
  int seen = 0;
  for (const Include& i : includesOf("platform", anyInclude)) {
    if (!i.file.startsWith("platform/long_work.")) continue;
    ++seen;
    if (i.target.startsWith('Q')) {
      EXPECT_TRUE(QFileInfo::exists(core + i.target)) << where(i) << ", not of Qt Core";
    } else if (i.target.contains('/')) {
      EXPECT_EQ(i.target, "platform/long_work.h") << where(i);
    }
  }
  EXPECT_GT(seen, 0);
}

// The exchange's export, import and site are work that whoever runs them
// shows: nothing of the pages or windows.
TEST(Layers, ExchangeIncludesNothingOfViews) {
  const QRegularExpression projectInclude(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""));
  for (const Include& i : includesOf("exchange", projectInclude))
    EXPECT_FALSE(i.target.startsWith("views/")) << where(i);
}

TEST(Layers, OnlyTheGroundFloorUsesTheDesktopsBoxesDialogsPrintersAndProcesses) {
  const QRegularExpression desktop(QStringLiteral(
      "^\\s*#\\s*include\\s+<(QMessageBox|QFileDialog|QPrinter|QPrintDialog|QProcess)>"));
  for (const auto& [folder, floor] : kFloor) {
    if (folder == "platform") continue;
    for (const Include& i : includesOf(folder, desktop)) ADD_FAILURE() << where(i);
  }
}

// Search, the chart and the printouts hear of the pages through the
// notifier and are given the data they draw: of views/ they use the shared
// helpers alone, never a page's or a window's header.
TEST(Layers, SearchChartAndReportsIncludeNoPageOrWindow) {
  const QRegularExpression viewsInclude(QStringLiteral("^\\s*#\\s*include\\s+\"(views/[^\"]+)\""));
  const QStringList helpers = {"views/grid_ordering.h", "views/breed_text.h", "views/vocabulary.h",
                               "views/input_blocker.h"};
  for (const char* folder : {"search", "chart", "reports"})
    for (const Include& i : includesOf(folder, viewsInclude))
      EXPECT_TRUE(helpers.contains(i.target)) << where(i) << ", a page or window of views/";
}

TEST(Layers, TheCalendarLinksNothingOfTheMainProgram) {
  const QRegularExpression projectInclude(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""));
  for (const Include& i : includesOf("calendar", projectInclude))
    EXPECT_TRUE(!i.target.contains('/') || i.target.startsWith("calendar/")) << where(i);
}

}  // namespace
