// The export, the import and the site as functions, without any window: a
// recording long-work object sees their phases and counters and stops them
// at a given row; what they leave on disk is checked from outside.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "exchange/site.h"
#include "exchange/workbook.h"
#include "exchange/workbook_exchange.h"
#include "platform/seams.h"
#include "platform/settings.h"
#include "store/dm.h"
#include "store/filesets.h"
#include "store/session.h"
#include "tests/exchange/qstring_print.h"
#include "tests/support/kinds.h"
#include "tests/support/recording_work.h"

namespace vdl::test {
namespace {

class ExchangeWorkOf : public ::testing::Test {
 protected:
  virtual Kind kind() const { return Kind::File; }
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    ASSERT_EQ(QApplication::topLevelWidgets().size(), 0) << "no window is needed";
    prog = withSeparator(tmp.path() + "/prog");
    data = withSeparator(tmp.path() + "/data");
    QDir().mkpath(prog);
    QDir().mkpath(data);
    for (const auto& e : databaseFileSet())
      ASSERT_TRUE(QFile::copy(QStringLiteral(VDL_STAGE_DIR) + e.templ, prog + e.templ));
    ProgramDirectory = prog;
    DatabaseDirectory = data;
    Language = 'E';
    seam::state().reset();
    dbs.setKind(kind());
    ASSERT_TRUE(dbs.make(data, "Orchard"));
  }
  void TearDown() override {
    dm.reset();
    DM = nullptr;
    DatabaseIsOpen = false;
    DatabaseName.clear();
    DatabaseTitle.clear();
    ProgramDirectory.clear();
    DatabaseDirectory.clear();
  }

  // The open of the main window, without the window.
  void open() {
    dm = std::make_unique<TDM>();
    DM = dm.get();
    SetDatabaseNames("Orchard");
    DatabaseTitle = "Orchard";
    dm->bindDatabase(data);
    for (int i = 1; i <= 6; ++i) dm->table(i)->open();
    DatabaseIsOpen = true;
  }

  // Runs a statement on one table file of the folder, from outside; the
  // first cell of its first row.
  QString sql(const QString& file, const QString& statement) {
    return sqlOn(data + file, statement.toUtf8().constData());
  }
  // The same on a table of the database the work runs on, whatever its kind.
  QString orchard(const QString& table, const QString& statement) {
    return dbs.other(data, table, statement);
  }

  // Three breeds under two designators, two families, an event and a source.
  void small() {
    orchard("Orchard_P",
            "insert into PERSONS (Person_id, Surname, Given, Famc) values "
            "(1, 'COX', 'Orange', 0), (2, 'COX', 'Queen', 0), (3, 'APPLE', 'Golden', 10)");
    orchard("Orchard_F",
            "insert into FAMILIES (Family_id, Husband_id, Wife_id) values (10, 1, 2), (11, 2, 1)");
    orchard("Orchard_E", "insert into EVENTS (Person_id, Event) values (3, 'Grafted')");
    orchard("Orchard_S", "insert into SOURCE (Source_id, Author) values (7, 'Leroy')");
  }
  void manyBreeds(int n) {
    orchard("Orchard_P",
            QStringLiteral("with recursive k(i) as (select 1 union all select i + 1 from k "
                           "where i < %1) insert into PERSONS (Person_id, Surname, Given) "
                           "select i, 'ORCHARD', 'Variety ' || i from k")
                .arg(n));
    orchard("Orchard_F", "insert into FAMILIES (Family_id, Husband_id, Wife_id) values (1, 1, 2)");
  }

  // Each phase as it began, with its steps.
  static QStringList phaseStarts(const RecordingWork& work) {
    QStringList out;
    QString previous = QStringLiteral("(none)");
    for (const auto& s : work.shown)
      if (s.phase != previous) {
        previous = s.phase;
        out << s.phase + " / " + QString::number(s.steps);
      }
    return out;
  }
  static QStringList counterNames(const RecordingWork& work) {
    QStringList out;
    for (const auto& [name, v] : work.counters()) out << name;
    return out;
  }
  QStringList leftIn(const QString& pattern) {
    return QDir(data).entryList({pattern}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  QTemporaryDir tmp;
  QString prog, data;
  Databases dbs;
  std::unique_ptr<TDM> dm;
};
using ExchangeWork = OnBothKinds<ExchangeWorkOf>;
INSTANTIATE_TEST_SUITE_P(Kinds, ExchangeWork, BothKinds(), KindName);

TEST_P(ExchangeWork, ExportShowsEachSheetAsAPhaseWithItsCounterAndWritesTheWorkbook) {
  small();
  open();
  RecordingWork work(true);
  const ExportOutcome out = ExportWorkbook(work);
  EXPECT_EQ(out.ending, ExchangeOutcome::Done);
  EXPECT_EQ(out.breeds, 3);
  EXPECT_EQ(out.message, "File \n\n" + data + "Orchard.xls \n\nsuccessfully created.");
  // The sheets in the order they are written, their records as steps, and
  // the save at the end.
  EXPECT_EQ(phaseStarts(work), QStringList({" / 0", "Exporting REPOSITORIES toward Excel... / 0",
                                            "Exporting SOURCES toward Excel... / 1",
                                            "Exporting MULTIMEDIA toward Excel... / 0",
                                            "Exporting FAMILIES toward Excel... / 2",
                                            "Exporting EVENTS toward Excel... / 1",
                                            "Exporting BREEDS toward Excel... / 3", " / 0"}));
  EXPECT_EQ(counterNames(work),
            QStringList({"Repositories exported", "Source exported", "Multimedia exported",
                         "Families exported", "Events exported", "Breeds exported"}));
  const std::pair<const char*, qint64> finals[] = {
      {"Repositories exported", 0}, {"Source exported", 1}, {"Multimedia exported", 0},
      {"Families exported", 2},     {"Events exported", 1}, {"Breeds exported", 3}};
  for (const auto& [name, count] : finals) {
    SCOPED_TRACE(name);
    // Named before its sheet begins, without a value, then counted.
    EXPECT_EQ(work.values(name), (std::vector<qint64>{-1, count}));
  }
  const auto book = Workbook::open(data + "Orchard.xls");
  ASSERT_EQ(book->sheetCount(), 6);
  EXPECT_EQ(book->cell(1, "C4"), "Golden");
  EXPECT_EQ(seam::state().pumps, 0) << "the work lets no event through itself";
  EXPECT_TRUE(seam::state().messages.empty()) << "nor tells anything itself";
}

// A stop asked at a given record of a sheet ends the export there: no later
// sheet begins, and no file, whole or partial, is left.
TEST_P(ExchangeWork, ExportStoppedAtARowWritesNothing) {
  manyBreeds(300);
  open();
  struct Case {
    const char* phase;
    qint64 step;     // the bar counts the record just written
    qint64 written;  // shown by the sheet's counter at the stop
    const char* counter;
  };
  const Case cases[] = {
      {"Exporting FAMILIES toward Excel...", 0, 0, "Families exported"},  // as it begins
      {"Exporting BREEDS toward Excel...", 99, 100, "Breeds exported"},
      {"Exporting BREEDS toward Excel...", 299, 300, "Breeds exported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("%1 at %2").arg(c.phase).arg(c.step).toStdString());
    RecordingWork work(true);
    work.cancelAt(c.step, c.phase);
    const ExportOutcome out = ExportWorkbook(work);
    EXPECT_EQ(out.ending, ExchangeOutcome::Cancelled);
    EXPECT_TRUE(out.message.isEmpty());
    EXPECT_EQ(work.phaseText(), c.phase) << "nothing begins after the stop, not even the save";
    EXPECT_EQ(work.counter(c.counter), c.written);
    EXPECT_EQ(leftIn("*.xls*"), QStringList());
  }
  // Not cancellable: the same request is not honoured.
  RecordingWork work(false);
  work.cancelAt(99, "Exporting BREEDS toward Excel...");
  EXPECT_EQ(ExportWorkbook(work).ending, ExchangeOutcome::Done);
  EXPECT_TRUE(QFileInfo::exists(data + "Orchard.xls"));
}

TEST_P(ExchangeWork, ImportShowsTheReadingThenEachSheetAndCountsWhatItStores) {
  small();
  open();
  QuietWork quiet;
  ASSERT_EQ(ExportWorkbook(quiet).ending, ExchangeOutcome::Done);
  const QString chosen = data + "Old apples-2.xls";
  ASSERT_TRUE(QFile::copy(data + "Orchard.xls", chosen));

  RecordingWork work(true);
  const ImportOutcome out = ImportWorkbook(chosen, work);
  EXPECT_EQ(out.ending, ExchangeOutcome::Done);
  EXPECT_EQ(out.message, "The EXCEL file\n" + chosen +
                             "\nhas been imported successfully.\n\nIt made reference to : \n- 2 "
                             "families,\n- 3 breeds,\n- 1 events,\n- 1 sources,\n- 0 repositories.");
  EXPECT_EQ((std::vector<int>{out.families, out.breeds, out.events, out.sources, out.repositories}),
            (std::vector<int>{2, 3, 1, 1, 0}));
  // The reading has no text of its own; the multimedia links are stored
  // under the events' text.
  EXPECT_EQ(work.phases(), QStringList({"Importing families from \"Old apples-2.xls\"",
                                        "Importing breeds from \"Old apples-2.xls\"",
                                        "Importing events from \"Old apples-2.xls\"",
                                        "Importing sources from \"Old apples-2.xls\"",
                                        "Importing repositories from \"Old apples-2.xls\""}));
  EXPECT_TRUE(std::any_of(work.shown.begin(), work.shown.end(),
                          [](const auto& s) { return s.phase.isEmpty() && s.steps > 0 && s.done > 0; }))
      << "the reading counts its bytes";
  EXPECT_EQ(counterNames(work), QStringList({"families", "breeds", "events", "sources", "repositories"}));
  EXPECT_EQ(work.values("breeds"), (std::vector<qint64>{-1, 0, 3}));
  EXPECT_EQ(work.values("repositories"), (std::vector<qint64>{-1, 0}));
  EXPECT_EQ(sql("Old_apples_2_P.db", "select count(*) from PERSONS"), "3");
  EXPECT_EQ(sql("Old_apples_2_P.db", "select Given from PERSONS where Person_id = 3"), "Golden");
  EXPECT_EQ(seam::state().pumps, 0);
  EXPECT_TRUE(seam::state().messages.empty());
}

// A stop while the workbook is read makes nothing; a stop at a row keeps
// the rows stored before it, whole, in a database that is no longer marked
// as being filled.
TEST_P(ExchangeWork, ImportStoppedKeepsWhatItStoredAndNothingElse) {
  manyBreeds(300);
  open();
  QuietWork quiet;
  ASSERT_EQ(ExportWorkbook(quiet).ending, ExchangeOutcome::Done);
  const QString breeds = "Importing breeds from \"Part.xls\"";
  struct Case {
    const char* what;
    QString phase;
    qint64 step;  // 1-based row of the sheet just stored
    bool made;
    QString stored;  // breeds
  };
  const Case cases[] = {
      {"while reading", "", 1, false, {}},
      {"at the first breed", breeds, 2, true, "1"},
      {"at the 100th breed", breeds, 101, true, "100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString chosen = data + "Part.xls";
    ASSERT_TRUE(QFile::copy(data + "Orchard.xls", chosen));
    RecordingWork work(true);
    work.cancelAt(c.step, c.phase);
    const ImportOutcome out = ImportWorkbook(chosen, work);
    EXPECT_EQ(out.ending, ExchangeOutcome::Cancelled);
    EXPECT_TRUE(out.message.isEmpty());
    EXPECT_TRUE(InterruptedImports(data).isEmpty());
    EXPECT_EQ(leftIn(".import-*"), QStringList());
    EXPECT_EQ(QFileInfo::exists(data + "Part.vdl"), c.made);
    if (c.made) {
      EXPECT_EQ(work.phaseText(), breeds) << "no later sheet begins";
      EXPECT_EQ(QString::number(out.breeds), c.stored);
      EXPECT_EQ(QString::number(work.counter("breeds")), c.stored);
      EXPECT_EQ(sql("Part_P.db", "select count(*) from PERSONS"), c.stored);
      EXPECT_EQ(sql("Part_F.db", "select count(*) from FAMILIES"), "1");
      EXPECT_EQ(sql("Part_P.db", "select cast(max(Person_id) as integer) from PERSONS"), c.stored);
    } else {
      EXPECT_EQ(leftIn("Part*"), QStringList{"Part.xls"});
    }
    for (const QString& f : leftIn("Part*")) ASSERT_TRUE(QFile::remove(data + f));
  }
}

TEST_P(ExchangeWork, SiteCountsItsDesignatorsInTwoPassesAndAsksBeforeReplacing) {
  small();
  orchard("Orchard_P",
          "insert into PERSONS (Person_id, Surname, Given) values (4, 'egremont', 'Russet'), "
          "(5, '', 'Nameless')");
  for (const QString& f : SiteFixedFiles())
    ASSERT_TRUE(QFile::copy(QStringLiteral(VDL_STAGE_DIR) + f, prog + f)) << f.toStdString();
  open();
  int asked = 0;
  SiteRun run{"13/12/2026", "10:11:12", [&](const QString&) {
                ++asked;
                return true;
              }};
  RecordingWork work;
  const SiteOutcome out = GenerateSite(run, work);
  EXPECT_EQ(out.ending, ExchangeOutcome::Done);
  EXPECT_EQ(asked, 0) << "nothing to replace the first time";
  EXPECT_EQ(out.total, 3);
  std::array<int, kSiteLetterPages> counts{};
  counts[0] = counts[2] = counts[kSiteOthersPage] = 1;
  EXPECT_EQ(out.counts, counts);
  EXPECT_TRUE(out.message.startsWith("Html files written with success\n\n3  distinct designators found"));
  EXPECT_EQ(work.phases(), QStringList({"Creating topics for html", "Creating htm files"}));
  // Each pass counts the five rows it reads, and ends on them.
  for (const QString& phase : work.phases()) {
    qint64 last = -1;
    for (const auto& s : work.shown)
      if (s.phase == phase && !s.counters.empty()) last = s.counters.front().second;
    EXPECT_EQ(last, 5) << phase.toStdString();
  }
  EXPECT_TRUE(QFileInfo::exists(data + "html/COX.htm"));
  EXPECT_EQ(seam::state().pumps, 0);

  // A second run asks first; no leaves the site as it is.
  const auto before = snapshot(data + "html");
  orchard("Orchard_P", "update PERSONS set Surname = 'PIPPIN' where Person_id = 3");
  QString question;
  run.overwrite = [&](const QString& q) {
    question = q;
    return false;
  };
  RecordingWork again;
  EXPECT_EQ(GenerateSite(run, again).ending, ExchangeOutcome::Cancelled);
  EXPECT_EQ(question, "The file \n" + QDir::toNativeSeparators(data + "html") + QDir::separator() +
                          "index.htm\nalready exist.\n\nDo you want to overwrite the html files "
                          "already existing in the html directory ?");
  EXPECT_TRUE(again.shown.empty()) << "nothing began";
  EXPECT_EQ(snapshot(data + "html"), before);
}

}  // namespace
}  // namespace vdl::test
