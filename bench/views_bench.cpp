// vdl_bench_views [--reps N] [--only refresh,jump,reorder,list,multimedia] <folder> <name> [<name> ...]
//
// The breed views as a breeder waits for them, through the real windows
// (offscreen): the program directory registered as the installer does, each
// database opened through the toolbar with the file dialog answered by the
// seam, then
//   - the pedigree refresh of breeds that have parents and grandparents,
//   - a reorder through each ordering title of the three breed grids, up to
//     the first row of the new order painted and the pedigree refreshed,
//     beside SQLite alone listing the row keys in the same order,
//   - the pollen parent list of the breed window dropped down and painted,
//     and a key typed in its edit box with the list down, the list moved to
//     the first item starting with the text (a breed's name, and a name that
//     is not there),
//   - a jump to a parent,
//   - the MULTIMEDIA tab shown on a breed, switched to every link of the
//     database and back, and a click on a link (which selects its breed).
// Every figure is the median of several runs and includes the painting that
// follows it. With several databases (smallest first) each figure is also
// given as the ratio of one size to the previous.
#include <sqlite3.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <set>
#include <string>

#include "bench/measure.h"
#include "bench/program.h"
#include "dbcontrols/dbcontrols.h"
#include "platform/seams.h"
#include "platform/system.h"
#include "shell/config.h"
#include "shell/fp.h"
#include "store/dm.h"
#include "store/filesets.h"
#include "store/session.h"
#include "views/breed_text.h"
#include "views/fs2.h"
#include "views/grid_ordering.h"
#include "views/multimedia_page.h"
#include "views/pedigree_page.h"
#include "views/persons_page.h"

using namespace vdl;
using namespace vdl::bench;

namespace {

// Parts asked for with --only (all when empty): refresh, jump, reorder, list.
std::set<std::string> onlyParts;
bool wanted(const char* part) { return onlyParts.empty() || onlyParts.count(part); }

// ------------------------------------------------------------ plain SQLite

class Plain {
 public:
  Plain(const QString& persons, const QString& families) {
    if (sqlite3_open_v2(QFile::encodeName(persons).constData(), &db_, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK)
      die("cannot open " + persons);
    exec(("ATTACH DATABASE '" + families + "' AS f").toUtf8());
    // The same page cache as the engine gives each table file.
    exec("PRAGMA main.cache_size=-16384");
    sqlite3_stmt* st = prepare("SELECT name FROM pragma_table_info('PERSONS') ORDER BY cid");
    while (sqlite3_step(st) == SQLITE_ROW)
      columns_ << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
  }
  ~Plain() { sqlite3_close(db_); }

  // "order by 8 DESC, 2, 3" with the column numbers of select * as names.
  QString namedClause(const QString& clause) const {
    QStringList terms = clause.mid(QStringLiteral("order by ").size()).split(", ");
    for (QString& t : terms) {
      const int n = t.section(' ', 0, 0).toInt();
      if (n < 1 || n > columns_.size()) die("clause " + clause);
      t = '"' + columns_[n - 1] + '"' + (t.contains(' ') ? " " + t.section(' ', 1) : QString());
    }
    return "order by " + terms.join(", ");
  }

  // Steps through the row keys in that order; returns how many.
  long long keysInOrder(const QString& namedClause) {
    sqlite3_stmt* st = prepare(("select rowid from PERSONS " + namedClause).toUtf8());
    long long n = 0, sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      ++n;
      sum += sqlite3_column_int64(st, 0);
    }
    sqlite3_finalize(st);
    return sum > 0 ? n : 0;
  }

  // Variety and designator of a breed.
  std::pair<QString, QString> namesOf(int id) {
    sqlite3_stmt* st = prepare("select Given, Surname from PERSONS where Person_id = ?1");
    sqlite3_bind_int(st, 1, id);
    std::pair<QString, QString> names;
    if (sqlite3_step(st) == SQLITE_ROW)
      names = {QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
               QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)))};
    sqlite3_finalize(st);
    return names;
  }

  // Breeds with both parents and all four grandparents present: for each
  // sex letter one without and one with offspring, the first at or after
  // evenly spread ids.
  std::vector<int> breedsWithGrandparents() {
    sqlite3_stmt* mx = prepare("select max(Person_id) from PERSONS");
    sqlite3_step(mx);
    const long long maxId = sqlite3_column_int64(mx, 0);
    sqlite3_finalize(mx);
    sqlite3_stmt* st = prepare(
        "select c.Person_id from PERSONS c "
        "join f.FAMILIES fc on fc.Family_id = c.Famc "
        "join PERSONS fa on fa.Person_id = fc.Husband_id "
        "join PERSONS mo on mo.Person_id = fc.Wife_id "
        "join f.FAMILIES ff on ff.Family_id = fa.Famc "
        "join f.FAMILIES fm on fm.Family_id = mo.Famc "
        "where c.Person_id >= ?1 and c.Famc > 0 and c.Sex = ?2 "
        "and exists (select 1 from PERSONS g where g.Person_id = ff.Husband_id) "
        "and exists (select 1 from PERSONS g where g.Person_id = ff.Wife_id) "
        "and exists (select 1 from PERSONS g where g.Person_id = fm.Husband_id) "
        "and exists (select 1 from PERSONS g where g.Person_id = fm.Wife_id) "
        "and ?3 = (exists (select 1 from PERSONS k where k.Father_id = c.Person_id) "
        "          or exists (select 1 from PERSONS k where k.Mother_id = c.Person_id)) "
        "order by c.Person_id limit 1");
    std::vector<int> out;
    const char* sexes[] = {"H", "P", "S", "?"};
    const int count = 2 * int(std::size(sexes));
    for (int i = 0; i < count; ++i) {
      sqlite3_reset(st);
      sqlite3_bind_int64(st, 1, maxId * (i + 1) / (count + 1));
      sqlite3_bind_text(st, 2, sexes[i / 2], -1, SQLITE_STATIC);
      sqlite3_bind_int(st, 3, i % 2);
      if (sqlite3_step(st) == SQLITE_ROW) out.push_back(sqlite3_column_int(st, 0));
    }
    sqlite3_finalize(st);
    return out;
  }

 private:
  void exec(const QByteArray& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK)
      die(QString::fromUtf8(err ? err : "sqlite error"));
  }
  sqlite3_stmt* prepare(const QByteArray& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
      die(QString::fromUtf8(sqlite3_errmsg(db_)) + ": " + QString::fromUtf8(sql));
    return st;
  }
  sqlite3* db_ = nullptr;
  QStringList columns_;
};

// ------------------------------------------------------------ the figures

struct Figure {
  std::string name;
  std::string goal;           // printed beside the value
  double goalMs = 0;          // checked at 100,000 breeds when > 0
  double ms = 0;              // median
  double referenceMs = -1;    // plain SQLite in the same run, when there is one
};

struct Report {
  QString database;
  long breeds = 0;
  double openMs = 0;
  std::vector<Figure> figures;
};

void add(Report& r, std::string name, std::string goal, double goalMs, double ms,
         double referenceMs = -1) {
  r.figures.push_back({std::move(name), std::move(goal), goalMs, ms, referenceMs});
}

template <class W>
W* control(const char* name) {
  W* w = Form1->findChild<W*>(name);
  if (!w) w = Form3 ? Form3->findChild<W*>(name) : nullptr;
  if (!w) die(QStringLiteral("no control %1").arg(QLatin1String(name)));
  return w;
}

struct Ordering {
  const char* grid;
  QWidget* page;
  int column;  // 0-based, the indicator not counted
  Qt::MouseButton button;
  QString clause;
};

std::vector<Ordering> everyOrdering() {
  std::vector<Ordering> out;
  std::set<QString> seen;
  const std::pair<const char*, QWidget*> grids[] = {
      {"DBGrid4", Form1->_pedigree}, {"DBGrid7", Form1->_persons}, {"DBGrid8", Form1->_persons}};
  for (const auto& [name, page] : grids) {
    DBGrid* g = control<DBGrid>(name);
    for (int i = 0; i < g->gridColumnCount(); ++i)
      for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton}) {
        if (g->isColumnHidden(i)) continue;
        const QString clause = OrderClause(name, g->gridColumn(i).field, b);
        if (clause.isEmpty() || !seen.insert(clause).second) continue;
        out.push_back({name, page, i, b, clause});
      }
  }
  return out;
}

// The order of an open: a left click on the designator title of the list.
Ordering designatorOrdering() {
  return {"DBGrid4", Form1->_pedigree, control<DBGrid>("DBGrid4")->columnOfField("Surname"),
          Qt::LeftButton, "order by 2, 3"};
}

// A click on the title of `o`, scrolled into view first as a user would.
void clickTitle(const Ordering& o) {
  DBGrid* g = control<DBGrid>(o.grid);
  QHeaderView* h = g->horizontalHeader();
  auto inView = [&] {
    const int x = h->sectionViewportPosition(o.column);
    return x >= 0 && x + 6 < h->viewport()->width();
  };
  if (!inView()) {
    g->scrollTo(g->model()->index(std::max(0, DM->Query4->recNo()), o.column));
    pump();
    if (!inView()) die(QStringLiteral("title %1 of %2 out of view").arg(o.column).arg(o.grid));
  }
  click(h->viewport(), o.button, QPoint(h->sectionViewportPosition(o.column) + 5, h->height() / 2));
}

// Runs of each figure: --reps, or by default many of the quick ones and fewer
// reorders of a million rows.
struct Reps {
  int quick = 15, list = 5, reorder = 5;
};

Report measure(const QString& folder, const QString& name, int asked) {
  Report r;
  r.database = name;
  const QString dir = withSeparator(folder);
  Plain plain(dir + name + "_P.db", dir + name + "_F.db");

  r.openMs = openThroughToolbar(folder, name);
  r.breeds = DM->Query4->recordCount();
  Reps reps;
  if (asked > 0) reps = {asked, asked, asked};
  else if (r.breeds > 200000) reps.reorder = 3;
  std::printf("%s: %ld breeds, opened through the toolbar in %.0f ms; medians of %d runs"
              " (parent list %d, reorders %d)\n",
              qPrintable(name), r.breeds, r.openMs, reps.quick, reps.list, reps.reorder);

  const std::vector<int> breeds = plain.breedsWithGrandparents();
  if (breeds.empty()) die("no breed with parents and grandparents in " + name);

  // Pedigree refresh of the selected breed, on the PEDIGREE tab.
  showPage(Form1->_pedigree);
  if (wanted("refresh")) {
    std::vector<double> all, painting;
    QStringList picked;
    for (int id : breeds) {
      selectBreed(id);
      if (PaternalGrandfatherId < 1 || MaternalGrandmotherId < 1)
        die(QStringLiteral("breed %1 shows no grandparents").arg(id));
      picked << QStringLiteral("%1 (%2, %3 offspring)").arg(id).arg(CurrentSex).arg(OffspringCount);
      for (int k = 0; k < reps.quick; ++k) {
        double paint = 0;
        all.push_back(secondsOf([&] {
                        RefreshPedigree();
                        paint = secondsOf(pump);
                      }) *
                      1e3);
        painting.push_back(paint * 1e3);
      }
    }
    std::printf("  breeds refreshed: %s\n", qPrintable(picked.join(", ")));
    add(r, "pedigree refresh", "< 5 ms", 5, median(all));
    std::printf("  pedigree refresh %.2f ms, of which painting %.2f ms\n", median(all),
                median(painting));
  }

  // A jump to the pollen or seed parent from each of those breeds.
  if (wanted("jump")) {
    std::vector<double> jumps;
    for (int k = 0; k < reps.quick; ++k)
      for (size_t i = 0; i < breeds.size(); ++i) {
        selectBreed(breeds[i]);
        const int parent = i % 2 ? PedigreeMotherId : PedigreeFatherId;
        jumps.push_back(msPainted([&] { Form1->pedigreePage->JumpTo(parent); }));
        if (CurrentPersonId != parent) die(QStringLiteral("the jump to %1 failed").arg(parent));
      }
    add(r, "jump to a parent", "flat", 0, median(jumps));

    // The first jump after the list was ordered again also builds the list's
    // row index, once per order.
    std::vector<double> first;
    for (int k = 0; k < reps.list; ++k) {
      clickTitle(designatorOrdering());
      pump();
      const int target = breeds[size_t(k) % breeds.size()];
      first.push_back(msPainted([&] { Form1->pedigreePage->JumpTo(target); }));
      if (CurrentPersonId != target) die(QStringLiteral("the jump to %1 failed").arg(target));
    }
    add(r, "first jump after a reorder", "flat", 0, median(first));
  }
  checkNoMessages("the refreshes and jumps");

  // Every ordering clause through its title, beside SQLite listing the keys
  // in the same order.
  if (wanted("reorder")) {
    const std::vector<Ordering> orderings = everyOrdering();
    std::vector<double> engineAll, plainAll;
    std::printf("  reorders (engine ms | plain SQLite ms | ratio):\n");
    for (const Ordering& o : orderings) {
      showPage(o.page);
      const QString named = plain.namedClause(o.clause);
      std::vector<double> engine, ref;
      for (int k = 0; k < reps.reorder; ++k) {
        engine.push_back(msPainted([&] { clickTitle(o); }));
        if (DM->Query4->sql().last() != o.clause || DM->Query4->recNo() != 0 ||
            CurrentPersonId != DM->Query4->fieldByName("Person_id").asInteger())
          die("the title click did not give " + o.clause);
        long long rows = 0;
        ref.push_back(secondsOf([&] { rows = plain.keysInOrder(named); }) * 1e3);
        if (rows != r.breeds) die("plain SQLite listed another number of rows");
      }
      const double e = median(engine), p = median(ref);
      std::printf("    %-7s %-26s %9.1f | %9.1f | %5.2f\n", o.grid, qPrintable(o.clause), e, p,
                  ratio(e, p));
      add(r, std::string("reorder ") + o.grid + " " + o.clause.toStdString(), "as SQLite", 0, e, p);
      engineAll.push_back(e);
      plainAll.push_back(p);
    }
    add(r, "reorder, median of all clauses", "as SQLite", 0, median(engineAll), median(plainAll));
    // Back to the order of an open.
    showPage(Form1->_pedigree);
    clickTitle(designatorOrdering());
    pump();
  }
  checkNoMessages("the reorders");

  // The pollen parent list of the breed window, opened by Modify on BREEDS.
  if (wanted("list")) {
    showPage(Form1->_persons);
    if (!DM->Query4->locate("Person_id", breeds.front(), LocateOptions)) die("breed gone");
    pump();
    PersonsView->BitBtn2->click();
    pump();
    if (!Form3->isVisible()) die("Modify did not show the breed window");
    QComboBox* list = Form3->ComboBox3;
    std::vector<double> drop, fill;
    for (int k = 0; k <= reps.list; ++k) {
      const double ms = msPainted([&] { list->showPopup(); });
      if (list->count() < 2 || !list->view()->isVisible()) die("the parent list did not drop down");
      list->hidePopup();
      pump();
      if (k > 0) drop.push_back(ms);  // the first builds the popup window
      fill.push_back(secondsOf([] { Form3->ComboBox3DropDown(); }) * 1e3);
    }
    std::printf("  pollen parent list: %d items, %.1f ms, of which the items read and set %.1f ms\n",
                list->count(), median(drop), median(fill));
    add(r, "pollen parent list dropped down", "< 300 ms", 300, median(drop));

    // Keys typed with the list down go on in the edit box; each moves the
    // list. Every key of the start of a breed's item (its variety, most
    // often empty, then the first characters of its designator), and of a
    // name that is not there (the whole list looked through).
    const auto [given, designator] = plain.namesOf(breeds.back());
    // The start of the breed's item as the list shows it.
    const QString name = BreedReferenceText(given, designator, 0).left(given.size() + 3 + 6);
    auto typed = [&](const QString& text, bool there) {
      std::vector<double> keys;
      for (int k = 0; k < reps.list; ++k) {
        list->lineEdit()->clear();
        list->showPopup();
        pump();
        for (const QChar c : text)
          keys.push_back(msPainted([&] {
            QKeyEvent key(QEvent::KeyPress, Qt::Key(c.toUpper().unicode()), Qt::NoModifier,
                          QString(c));
            QApplication::sendEvent(list->view(), &key);
          }));
        const QString at = list->view()->currentIndex().data().toString();
        if (list->currentText() != text || at.startsWith(text, Qt::CaseInsensitive) != there)
          die(QStringLiteral("typing %1 moved the list to %2").arg(text, at));
        list->hidePopup();
        pump();
      }
      return median(keys);
    };
    const double found = typed(name, true), absent = typed(QStringLiteral("qxzw"), false);
    std::printf("  typed in the parent list: \"%s\" %.1f ms a key, \"qxzw\" %.1f ms a key\n",
                qPrintable(name), found, absent);
    add(r, "parent list, key typed (a breed's name)", "< 100 ms", 100, found);
    add(r, "parent list, key typed (name not there)", "< 100 ms", 100, absent);
    Form3->BitBtn2->click();  // Cancel
    pump();
    showPage(Form1->_pedigree);
  }
  checkNoMessages("the parent list");

  // The MULTIMEDIA tab reads the links of one breed through the index, the
  // whole table only when every link is asked for.
  if (wanted("multimedia")) {
    MultimediaPage* page = Form1->multimediaPage;
    std::vector<double> shown, all, back, clicked;
    for (int k = 0; k < reps.quick; ++k) {
      showPage(Form1->_pedigree);
      const int id = breeds[size_t(k) % breeds.size()];
      selectBreed(id);
      shown.push_back(msPainted([&] { Form1->PageControl1->setCurrentWidget(Form1->_multimedia); }));
      if (!page->Label111->text().endsWith(QStringLiteral("= %1)").arg(id)))
        die(QStringLiteral("the multimedia tab does not name breed %1").arg(id));
      all.push_back(msPainted([&] { page->RadioGroup2->item(1)->click(); }));
      // A link of any breed, which becomes the selected breed.
      DBGrid* g = page->DBGrid3;
      const int rows = g->model()->rowCount();
      if (rows == 0) die("no multimedia link in " + name);
      const int row = (k * 37) % std::min(rows, 30);
      g->scrollTo(g->model()->index(row, 2));
      pump();
      clicked.push_back(msPainted([&] {
        click(g->viewport(), Qt::LeftButton, g->visualRect(g->model()->index(row, 2)).center());
      }));
      if (CurrentPersonId != DM->Table4->fieldByName("Person_id").asInteger())
        die("a click on a link did not select its breed");
      back.push_back(msPainted([&] { page->RadioGroup2->item(0)->click(); }));
    }
    add(r, "multimedia tab shown", "< 50 ms", 50, median(shown));
    add(r, "multimedia, every link listed", "< 100 ms", 100, median(all));
    add(r, "multimedia, back to the breed's links", "< 50 ms", 50, median(back));
    add(r, "multimedia link clicked, breed selected", "< 50 ms", 50, median(clicked));
    showPage(Form1->_pedigree);
  }
  checkNoMessages("the multimedia tab");
  return r;
}

int usage(const char* prog) {
  std::fprintf(stderr, "usage: %s [--reps N] [--only refresh,jump,reorder,list,multimedia] <folder> <name> [<name> ...]\n", prog);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int reps = 0;
  QString folder;
  QStringList names;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--reps" && i + 1 < argc) reps = std::atoi(argv[++i]);
    else if (a == "--only" && i + 1 < argc)
      for (const QString& part : QString::fromLocal8Bit(argv[++i]).split(','))
        onlyParts.insert(part.toStdString());
    else if (!a.empty() && a[0] == '-') return usage(argv[0]);
    else if (folder.isEmpty()) folder = QString::fromLocal8Bit(argv[i]);
    else names << QString::fromLocal8Bit(argv[i]);
  }
  if (names.isEmpty()) return usage(argv[0]);
  // The program's start makes its own directory the current one.
  folder = withSeparator(QDir(folder).absolutePath());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(quietOffscreen);
  Application app(argc, argv);
  app.setApplicationName("Verdanthelion");
  app.setFont(QFont("Liberation Sans", 9));
  for (const QString& n : names)
    if (!QFile::exists(withSeparator(folder) + n + ".vdl"))
      die("no database " + withSeparator(folder) + n);

  QTemporaryDir tmp;
  if (!tmp.isValid()) die("no temporary folder");
  installProgram(tmp.path(), folder);
  // Message boxes and file dialogs answered by the seam; nothing waits on screen.
  seam::state().reset();
  seam::state().active = true;

  std::vector<Report> reports;
  try {
    CreateForms();
    Form1->show();
    pump();
    checkNoMessages("the start");
    for (const QString& n : names) reports.push_back(measure(folder, n, reps));
  } catch (const std::exception& e) {
    die(QString::fromUtf8(e.what()));
  }

  // Summary: one row per figure; per size its median and, where there is a
  // reference, its ratio to plain SQLite; then the growth from one size to
  // the next, of the figure and of the reference.
  std::printf("\nBreed views through the real windows (ms, medians, painting included;"
              " /SQL = ratio to plain SQLite listing the same order)\n");
  std::printf("| %-42s | %-9s |", "figure", "goal");
  for (const Report& r : reports) std::printf(" %7ld ms |  /SQL |", r.breeds);
  for (size_t i = 1; i < reports.size(); ++i) {
    const QString step = QStringLiteral("%1/%2").arg(reports[i].breeds).arg(reports[i - 1].breeds);
    std::printf(" growth %-15s | SQL growth |", qPrintable(step));
  }
  std::printf("\n|%s|%s|", std::string(44, '-').c_str(), std::string(11, '-').c_str());
  for (size_t i = 0; i < reports.size(); ++i) std::printf("------------|-------|");
  for (size_t i = 1; i < reports.size(); ++i) std::printf("------------------------|------------|");
  std::printf("\n");
  bool missed = false;
  const size_t nFigures = reports.empty() ? 0 : reports.front().figures.size();
  for (size_t f = 0; f < nFigures; ++f) {
    const Figure& first = reports.front().figures[f];
    const bool hasRef = first.referenceMs >= 0;
    std::printf("| %-42s | %-9s |", first.name.c_str(), first.goal.c_str());
    for (const Report& r : reports) {
      const Figure& x = r.figures[f];
      if (hasRef) std::printf(" %10.1f | %5.2f |", x.ms, ratio(x.ms, x.referenceMs));
      else std::printf(" %10.1f |       |", x.ms);
      if (r.breeds == 100000 && x.goalMs > 0 && x.ms >= x.goalMs) missed = true;
    }
    for (size_t i = 1; i < reports.size(); ++i) {
      const Figure &a = reports[i - 1].figures[f], &b = reports[i].figures[f];
      if (hasRef) std::printf(" %22.2f | %10.2f |", ratio(b.ms, a.ms), ratio(b.referenceMs, a.referenceMs));
      else std::printf(" %22.2f |            |", ratio(b.ms, a.ms));
    }
    std::printf("\n");
  }
  if (missed) std::printf("\nA goal set at 100,000 breeds was missed.\n");
  return 0;
}
