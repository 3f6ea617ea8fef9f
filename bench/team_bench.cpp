// vdl_bench_team [--reps N] [--marks] [--cluster <dir>] [--delayed <ms>:<port> ...] <folder> <name>
//
// A team database beside the file database of the same breeds, through the
// real windows (offscreen). The file database <folder>/<name> is loaded
// into a schema of the cluster that tests/support/pg_cluster.sh started in
// <dir> (by default the one bench/team.sh starts); the load is not
// measured. Then, on the file database and on the team database
// reached directly and through each delaying port (bench/delay_proxy.py,
// whose round trip is given in ms):
//   - the open through the toolbar, up to the breed list's first screen,
//   - the pedigree refresh of a breed, and a breed selected the first time,
//   - the walk of the 127-box ancestor chart with its paint,
//   - the inbreeding of a deep breed on a fresh object,
//   - a search by designator S% through the search tab, first rows shown,
//   - a reorder of the breed list by a click on a title,
//   - a key typed in the pollen parent list of the breed window,
// each in milliseconds (median) and in round trips to the server (the
// statements sent for one of them). The search's count, the chart's boxes
// and the inbreeding must be the file database's on every kind, or the run
// stops.
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>

#include "bench/measure.h"
#include "bench/program.h"
#include "chart/chart.h"
#include "chart/fs9.h"
#include "dbcontrols/dbcontrols.h"
#include "platform/seams.h"
#include "search/search_page.h"
#include "shell/fp.h"
#include "store/ancestry.h"
#include "store/dm.h"
#include "store/engine.h"
#include "store/schema.h"
#include "store/server.h"
#include "store/server_schema.h"
#include "store/server_tables.h"
#include "store/session.h"
#include "views/breed_text.h"
#include "views/fs2.h"
#include "views/grid_ordering.h"
#include "views/pedigree_page.h"
#include "views/persons_page.h"
#include "tests/support/server_fixture.h"

using namespace vdl;
using namespace vdl::bench;

namespace {

// ------------------------------------------------------------ the load

// A value of a table file in COPY's text form.
void appendCopyValue(QByteArray& line, sqlite3_stmt* st, int col, FieldType type) {
  switch (sqlite3_column_type(st, col)) {
    case SQLITE_NULL:
      line += "\\N";
      return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      if (type == FieldType::Number) {
        line += QByteArray::number(sqlite3_column_double(st, col), 'g', 17);
        return;
      }
      break;
    default:
      break;
  }
  const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
  for (int i = 0, n = sqlite3_column_bytes(st, col); i < n; ++i) {
    switch (text[i]) {
      case '\\': line += "\\\\"; break;
      case '\t': line += "\\t"; break;
      case '\n': line += "\\n"; break;
      case '\r': line += "\\r"; break;
      default: line += text[i];
    }
  }
}

// Copies one table file into its table of `schema` with COPY, in rowid
// order so that the row keys follow the file's; returns the rows.
qint64 copyTable(ServerConnection& conn, const QString& schema, const QString& file,
                 const TableLayout& lay) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK)
    fail("cannot open " + file);
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> guard(db, sqlite3_close);
  QStringList sqliteNames, serverNames;
  for (const FieldDef& f : lay.fields) {
    sqliteNames << '"' + QLatin1String(f.name) + '"';
    serverNames << serverName(QLatin1String(f.name));
  }
  sqlite3_stmt* st = nullptr;
  const QByteArray select = QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                .arg(sqliteNames.join(", "), QLatin1String(lay.name))
                                .toUtf8();
  if (sqlite3_prepare_v2(db, select.constData(), -1, &st, nullptr) != SQLITE_OK)
    fail(QString::fromUtf8(sqlite3_errmsg(db)) + " in " + file);
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> rows(st, sqlite3_finalize);

  PGconn* pg = conn.handle();
  const QByteArray copy = QStringLiteral("COPY %1.%2 (%3) FROM STDIN")
                              .arg(serverName(schema), serverName(QLatin1String(lay.name)),
                                   serverNames.join(", "))
                              .toUtf8();
  PGresult* r = PQexec(pg, copy.constData());
  const bool started = PQresultStatus(r) == PGRES_COPY_IN;
  PQclear(r);
  if (!started) fail("COPY refused: " + QString::fromUtf8(PQerrorMessage(pg)));
  qint64 n = 0;
  QByteArray buffer;
  const int fields = int(lay.fields.size());
  auto send = [&] {
    if (PQputCopyData(pg, buffer.constData(), int(buffer.size())) != 1)
      fail("COPY failed: " + QString::fromUtf8(PQerrorMessage(pg)));
    buffer.clear();
  };
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int i = 0; i < fields; ++i) {
      if (i > 0) buffer += '\t';
      appendCopyValue(buffer, st, i, lay.fields[size_t(i)].type);
    }
    buffer += '\n';
    ++n;
    if (buffer.size() > (1 << 20)) send();
  }
  send();
  if (PQputCopyEnd(pg, nullptr) != 1) fail("COPY failed: " + QString::fromUtf8(PQerrorMessage(pg)));
  bool ok = true;
  while ((r = PQgetResult(pg)) != nullptr) {
    ok = ok && PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
  }
  if (!ok) fail("COPY failed: " + QString::fromUtf8(PQerrorMessage(pg)));
  return n;
}

// The six tables of the file database in a fresh schema `schema` of the
// server, the history triggers left out (a bulk load is nobody's change),
// the planner's statistics taken.
void loadIntoServer(const ServerPlace& place, const QString& folder, const QString& name) {
  ServerConnection conn(place);
  if (ServerSchemaExists(conn, place.schema)) DestroyServerSchema(conn, place.schema);
  CreateServerSchema(conn, place.schema);
  conn.exec(QStringLiteral("SET session_replication_role = replica"));
  QStringList counts;
  for (int t = 0; t < TableCount; ++t) {
    const TableLayout& lay = layout(TableId(t));
    const qint64 n = copyTable(conn, place.schema, folder + name + lay.suffix + ".db", lay);
    counts << QStringLiteral("%1 %2").arg(n).arg(QLatin1String(lay.name));
  }
  conn.exec(QStringLiteral("SET session_replication_role = DEFAULT"));
  for (int t = 0; t < TableCount; ++t)
    conn.exec(QStringLiteral("ANALYZE %1.%2")
                  .arg(serverName(place.schema), serverName(QLatin1String(layout(TableId(t)).name))));
  std::printf("  loaded into schema %s: %s\n", qPrintable(place.schema), qPrintable(counts.join(", ")));
}

// ------------------------------------------------------------ plain SQLite

// Breeds picked on the file database: ids of breeds with a family, spread
// over the ids, and the youngest (which carry the deepest pedigrees).
std::vector<int> breedIds(const QString& persons, const char* sql, int count) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(QFile::encodeName(persons).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK)
    die("cannot open " + persons);
  std::vector<int> out;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
    die(QString::fromUtf8(sqlite3_errmsg(db)));
  sqlite3_bind_int(st, 1, count);
  while (sqlite3_step(st) == SQLITE_ROW) out.push_back(sqlite3_column_int(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// ------------------------------------------------------------ the windows

// A click on column `column`'s title of the breed list, scrolled into view.
void clickTitle(int column, Qt::MouseButton button) {
  DBGrid* g = Form1->pedigreePage->DBGrid4;
  QHeaderView* h = g->horizontalHeader();
  if (h->sectionViewportPosition(column) < 0 ||
      h->sectionViewportPosition(column) + 6 >= h->viewport()->width()) {
    g->scrollTo(g->model()->index(std::max(0, DM->Query4->recNo()), column));
    pump();
  }
  click(h->viewport(), button, QPoint(h->sectionViewportPosition(column) + 5, h->height() / 2));
}

// ------------------------------------------------------------ the figures

struct Kind {
  QString label;   // "file", "team 0 ms" ...
  QString folder;  // where its marker is, ending with a separator
  QString name;    // its marker's name
  std::optional<ServerPlace> place;  // where a team database's tables are
  double pingMs = 0;                 // a SELECT 1 through it, measured
};

struct Figure {
  double ms = 0;
  qint64 trips = 0;
};

// With --marks, each measured run is preceded by a statement naming its
// figure on a connection of its own, so that the server's statement log
// (log_statement = all) shows which statements each figure sends.
std::unique_ptr<ServerConnection> marks;

// Figures by name, in the order first measured.
using Figures = std::vector<std::pair<std::string, Figure>>;

class Run {
 public:
  explicit Run(const Kind& k) : kind(k) {}
  const Kind& kind;
  Figures figures;

  qint64 trips() const {
    return kind.place ? Engine::instance().servers().connection(*kind.place).roundTrips() : 0;
  }
  // Times and round trips of one run of fn, painting included, kept for
  // the figure that add() gives.
  void take(const std::function<void()>& fn) {
    if (marks && kind.place) marks->exec(QStringLiteral("SELECT $1"), {QString::fromStdString(next_)});
    const qint64 before = trips();
    ms_.push_back(msPainted(fn));
    trips_.push_back(double(trips() - before));
  }
  // The figure that the runs taken from now on make.
  void start(const std::string& figure) { next_ = "bench: " + kind.label.toStdString() + ", " + figure; }
  void add(const std::string& figure) {
    figures.push_back({figure, {median(ms_), qint64(median(trips_))}});
    ms_.clear();
    trips_.clear();
  }
  // The median of `runs` runs of fn(i), each after prepare(i) unmeasured.
  void measure(const std::string& figure, int runs, const std::function<void(int)>& fn,
               const std::function<void(int)>& prepare = {}) {
    start(figure);
    for (int i = 0; i < runs; ++i) {
      if (prepare) prepare(i);
      take([&] { fn(i); });
    }
    add(figure);
  }

 private:
  std::vector<double> ms_, trips_;
  std::string next_;
};

struct Picks {
  std::vector<int> deep;      // deepest pedigrees: refresh, chart, inbreeding
  std::vector<int> spread;    // selected once each, per kind
  QString typed;              // the start of a breed's item in the parent list
  int reorderColumn = -1;     // a title of the breed list other than the designator
};

// What the user sees at the end of some figures, the same on every kind or
// the figures are void.
struct Seen {
  int hits = 0, boxes = 0;
  double f = 0;
  bool operator==(const Seen&) const = default;
};

Figures measureKind(const Kind& k, const Picks& p, int reps, Seen* seen) {
  Run run(k);
  // Once unmeasured: the connection made and the caches of both sides warmed alike.
  openThroughToolbar(k.folder, k.name);
  const int slow = k.place && k.pingMs > 10 ? std::max(2, reps / 2) : reps;
  run.measure("open, breed list shown", slow, [&](int) { openThroughToolbar(k.folder, k.name); });
  const int breeds = DM->Query4->recordCount();
  if (breeds < 1) die("no breeds in " + k.name);

  showPage(Form1->_pedigree);
  selectBreed(p.deep.front());
  // The refresh alone, the breed already shown.
  run.measure("pedigree refresh", reps, [](int) { RefreshPedigree(); },
              [&](int i) { selectBreed(p.deep[size_t(i) % p.deep.size()]); });
  run.measure("breed selected, first time", int(p.spread.size()),
              [&](int i) { selectBreed(p.spread[size_t(i)]); });

  // The chart: opened on a deep breed, then walked and painted again.
  selectBreed(p.deep.front());
  Form1->pedigreePage->BitBtn39->click();
  pump();
  if (!Form10->isVisible()) fail("the chart did not open");
  run.measure("chart: 127-box walk and paint", reps, [](int) {
    WalkChartAncestors();
    Form10->repaint();
  });
  for (int i = 1; i <= kAncestorCount; ++i) seen->boxes += AncestorTable[i].PersonId > 0;
  Form10->hide();
  pump();

  run.measure("inbreeding of a deep breed", reps, [&](int) {
    Ancestry a(DM->Query4->databaseName());
    seen->f = a.inbreedingOf(p.deep.front()).f;
  });
  checkNoMessages("the pedigree, chart and inbreeding");

  // Search by designator, up to the first rows painted and the count shown.
  showPage(Form1->_seek);
  SeekPage* seek = Form1->seekPage;
  seek->BitBtn6Click();
  seek->Edit_[1]->setText(QStringLiteral("S%"));
  run.measure("search designator S%", slow, [&](int) {
    seek->BitBtn5->click();
    seek->DBGrid1->viewport()->repaint();
    pump();
    seen->hits = seek->Label49->text().toInt();
  });
  seek->BitBtn6Click();
  checkNoMessages("the search");

  // A reorder: another title, then back to the designator's, each a figure.
  showPage(Form1->_pedigree);
  const int designator = Form1->pedigreePage->DBGrid4->columnOfField("Surname");
  run.measure("reorder of the breed list", slow, [&](int i) {
    if (i % 2 == 0) clickTitle(p.reorderColumn, Qt::LeftButton);
    else clickTitle(designator, Qt::LeftButton);
  });
  if (slow % 2) clickTitle(designator, Qt::LeftButton), pump();
  checkNoMessages("the reorders");

  // A key typed with the pollen parent list of the breed window down.
  showPage(Form1->_persons);
  if (!DM->Query4->locate("Person_id", p.deep.front(), LocateOptions)) fail("breed gone");
  pump();
  PersonsView->BitBtn2->click();
  pump();
  if (!Form3->isVisible()) fail("Modify did not show the breed window");
  QComboBox* list = Form3->ComboBox3;
  run.start("parent list, key typed");
  for (int r = 0; r < std::max(1, slow / 2); ++r) {
    list->lineEdit()->clear();
    list->showPopup();
    pump();
    for (const QChar c : p.typed)
      run.take([&] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key(c.toUpper().unicode()), Qt::NoModifier, QString(c));
        QApplication::sendEvent(list->view(), &key);
      });
    const QString at = list->view()->currentIndex().data().toString();
    if (!at.startsWith(p.typed, Qt::CaseInsensitive))
      fail(QStringLiteral("typing %1 moved the list to %2").arg(p.typed, at));
    list->hidePopup();
    pump();
  }
  run.add("parent list, key typed");
  Form3->BitBtn2->click();  // Cancel
  pump();
  showPage(Form1->_pedigree);
  checkNoMessages("the parent list");
  return run.figures;
}

// Milliseconds of one statement's round trip to the server of `place`.
double pingMs(const ServerPlace& place) {
  ServerConnection conn(place);
  std::vector<double> ms;
  for (int i = 0; i < 20; ++i) ms.push_back(secondsOf([&] { conn.exec("SELECT 1"); }) * 1e3);
  return median(ms);
}

int usage(const char* prog) {
  std::fprintf(stderr,
               "usage: %s [--reps N] [--marks] [--cluster <dir>] [--delayed <ms>:<port> ...] <folder> <name>\n",
               prog);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int reps = 6;
  bool withMarks = false;
  QString clusterDir, folder, name;
  std::vector<std::pair<QString, QString>> delayed;  // round trip, port
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--reps" && i + 1 < argc) reps = std::max(1, std::atoi(argv[++i]));
    else if (a == "--marks") withMarks = true;
    else if (a == "--cluster" && i + 1 < argc) clusterDir = QString::fromLocal8Bit(argv[++i]);
    else if (a == "--delayed" && i + 1 < argc) {
      const QString delayAndPort = QString::fromLocal8Bit(argv[++i]);
      delayed.push_back({delayAndPort.section(':', 0, 0), delayAndPort.section(':', 1)});
    } else if (!a.empty() && a[0] == '-') return usage(argv[0]);
    else if (folder.isEmpty()) folder = QString::fromLocal8Bit(argv[i]);
    else if (name.isEmpty()) name = QString::fromLocal8Bit(argv[i]);
    else return usage(argv[0]);
  }
  if (name.isEmpty()) return usage(argv[0]);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(quietOffscreen);
  Application app(argc, argv);
  app.setApplicationName("Verdanthelion");
  app.setFont(QFont("Liberation Sans", 9));
  folder = withSeparator(QDir(folder).absolutePath());
  if (!QFile::exists(folder + name + ".vdl")) die("no database " + folder + name);

  QTemporaryDir tmp;
  if (!tmp.isValid()) die("no temporary folder");
  const QString markers = withSeparator(tmp.path() + "/team");
  QDir().mkpath(markers);
  std::vector<Kind> kinds{{QStringLiteral("file"), folder, name, std::nullopt}};
  try {
    if (!clusterDir.isEmpty()) qputenv("VDL_PG_CLUSTER_DIR", QFile::encodeName(clusterDir));
    ServerPlace server = test::TestClusterPlace();
    server.schema = name;
    const double loadMs = secondsOf([&] { loadIntoServer(server, folder, name); }) * 1e3;
    std::printf("  load (not measured further): %.0f ms\n", loadMs);
    auto addTeam = [&](const QString& label, const ServerPlace& place) {
      const QString marker = name + "_team_" + label;
      QFile f(markers + marker + ".vdl");
      if (!f.open(QIODevice::WriteOnly) || f.write(ServerMarkerText(place)) < 0) die("no marker");
      f.close();
      kinds.push_back({"team " + label + " ms", markers, marker, place, pingMs(place)});
    };
    addTeam(QStringLiteral("0"), server);
    if (withMarks) marks = std::make_unique<ServerConnection>(server);
    for (const auto& [ms, port] : delayed) {
      ServerPlace through = server;
      through.host = QStringLiteral("127.0.0.1");
      through.port = port;
      addTeam(ms, through);
    }
  } catch (const std::exception& e) {
    die(QStringLiteral("the server: ") + e.what());
  }

  installProgram(tmp.path(), folder);
  seam::state().reset();
  seam::state().active = true;
  std::vector<Figures> results;
  try {
    CreateForms();
    Form1->show();
    pump();
    checkNoMessages("the start");

    // What to measure, picked on the file database.
    Picks picks;
    openThroughToolbar(kinds.front().folder, kinds.front().name);
    const QString persons = folder + name + "_P.db";
    {
      std::vector<std::pair<int, int>> depth;  // generations, id
      Ancestry a(DM->Query4->databaseName());
      for (int id : breedIds(persons,
                             "select Person_id from PERSONS where Famc > 0 "
                             "order by Person_id desc limit ?1", 200))
        depth.emplace_back(a.inbreedingOf(id).generations, id);
      std::sort(depth.rbegin(), depth.rend());
      for (size_t i = 0; i < std::min<size_t>(3, depth.size()); ++i) picks.deep.push_back(depth[i].second);
      if (picks.deep.empty()) die("no breed with parents");
    }
    picks.spread = breedIds(persons,
                            "select Person_id from PERSONS where Famc > 0 and "
                            "Person_id % (select max(Person_id) / ?1 from PERSONS) = 7 limit 8",
                            8);
    if (picks.spread.empty()) die("no spread breeds");
    if (!DM->Query4->locate("Person_id", picks.spread.back(), LocateOptions)) die("no listed breed");
    picks.typed = BreedReferenceText(DM->Query4->fieldByName("Given").asString(),
                                     DM->Query4->fieldByName("Surname").asString(), 0)
                      .left(DM->Query4->fieldByName("Given").asString().size() + 3 + 4);
    {
      DBGrid* g = Form1->pedigreePage->DBGrid4;
      for (int i = 0; i < g->gridColumnCount() && picks.reorderColumn < 0; ++i) {
        if (g->isColumnHidden(i)) continue;
        const QString clause = OrderClause("DBGrid4", g->gridColumn(i).field, Qt::LeftButton);
        if (!clause.isEmpty() && clause != QLatin1String("order by 2, 3")) picks.reorderColumn = i;
      }
      if (picks.reorderColumn < 0) die("no other order of the breed list");
      std::printf("  reorder by %s and back\n",
                  qPrintable(OrderClause("DBGrid4", g->gridColumn(picks.reorderColumn).field,
                                         Qt::LeftButton)));
    }

    Seen first;
    for (const Kind& k : kinds) {
      std::fprintf(stderr, "  measuring %s\n", qPrintable(k.label));
      Seen seen;
      results.push_back(measureKind(k, picks, reps, &seen));
      if (&k == &kinds.front()) first = seen;
      if (!(seen == first) || seen.hits < 1)
        fail(QStringLiteral("%1 shows %2 hits, %3 boxes, F %4 where the file database shows %5, %6, %7")
                 .arg(k.label).arg(seen.hits).arg(seen.boxes).arg(seen.f)
                 .arg(first.hits).arg(first.boxes).arg(first.f));
    }
  } catch (const std::exception& e) {
    die(QString::fromUtf8(e.what()));
  }

  std::printf("\n%s: %d breeds; round trip of one statement:", qPrintable(name),
              DM->Query4->recordCount());
  for (const Kind& k : kinds)
    if (k.place) std::printf(" %s %.2f ms;", qPrintable(k.label), k.pingMs);
  std::printf("\n| %-30s |", "figure (ms, round trips)");
  for (const Kind& k : kinds) std::printf(" %-17s |", qPrintable(k.label));
  std::printf("\n|%s|", std::string(32, '-').c_str());
  for (size_t i = 0; i < kinds.size(); ++i) std::printf("%s|", std::string(19, '-').c_str());
  std::printf("\n");
  for (size_t f = 0; f < results.front().size(); ++f) {
    std::printf("| %-30s |", results.front()[f].first.c_str());
    for (size_t k = 0; k < results.size(); ++k) {
      const Figure& x = results[k][f].second;
      if (kinds[k].place) std::printf(" %9.1f %7lld |", x.ms, x.trips);
      else std::printf(" %9.1f       - |", x.ms);
    }
    std::printf("\n");
  }
  seam::state().active = false;
  return 0;
}
