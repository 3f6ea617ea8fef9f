// vdl_bench_edit [--reps N] <folder> <name>
//
// Storing a breed as a breeder does it, through the real windows (offscreen),
// on a copy of the database:
//   - a modified breed: Modify, a field typed, Validation up to the window
//     hidden and the pedigree painted (the Validation timed);
//   - a new breed with its family: Create up to the editing window shown,
//     then both parents chosen from the lists by typing their names (not
//     timed), then Validation, which stores the new family of the pair;
// beside plain SQLite writing the same rows, each in its own transaction,
// on another copy. Every stored row is read back: a figure whose rows are
// not as the window was told is void.
#include <sqlite3.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <random>
#include <algorithm>

#include "bench/measure.h"
#include "bench/program.h"
#include "dbcontrols/dbcontrols.h"
#include "platform/seams.h"
#include "platform/system.h"
#include "shell/fp.h"
#include "store/dm.h"
#include "store/filesets.h"
#include "store/session.h"
#include "views/breed_text.h"
#include "views/fs2.h"
#include "views/pedigree_page.h"
#include "views/persons_page.h"

using namespace vdl;
using namespace vdl::bench;

namespace {

// Keys into a box as typed: what it held replaced.
void typeInto(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  for (const QChar c : text) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key(c.toUpper().unicode()), Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &key);
  }
  if (edit->text() != text) die("typing gave " + edit->text() + " for " + text);
}

// The parent lists' own way: the list dropped down, the item's text typed,
// Enter.
void chooseParent(QComboBox* box, const QString& item) {
  box->lineEdit()->clear();
  box->showPopup();
  pump();
  for (const QChar c : item) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key(c.toUpper().unicode()), Qt::NoModifier, QString(c));
    QApplication::sendEvent(box->view(), &key);
  }
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(box->view(), &enter);
  pump();
  if (box->currentText() != item) die("the parent list chose " + box->currentText() + " for " + item);
}

// The tables' files attached to one connection, as the generator named them.
class Plain {
 public:
  Plain(const QString& dir, const QString& name, bool writable) {
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) die("sqlite");
    exec("PRAGMA main.cache_size=-16384");
    for (const char* t : {"P", "F"}) {
      QString uri = QStringLiteral("file:%1%2_%3.db%4")
                        .arg(dir, name, QLatin1String(t), writable ? QString() : "?mode=ro");
      exec(QStringLiteral("ATTACH DATABASE '%1' AS %2").arg(uri, QLatin1String(t)));
      exec(QStringLiteral("PRAGMA %1.cache_size=-16384").arg(QLatin1String(t)));
    }
    persons_ = "P." + tableOf("P");
    families_ = "F." + tableOf("F");
  }
  Plain(const Plain&) = delete;
  ~Plain() { sqlite3_close(db_); }

  void exec(const QString& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK)
      die(QString::fromUtf8(err ? err : "sqlite error") + ": " + sql);
  }
  // The first column of the first row, as text ("" when there is none).
  // Numbers are stored as reals by the tables' column types: cast them.
  QString value(const QString& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
      die(QString::fromUtf8(sqlite3_errmsg(db_)) + ": " + sql);
    QString out;
    if (sqlite3_step(st) == SQLITE_ROW)
      out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
  }
  const QString& persons() const { return persons_; }
  const QString& families() const { return families_; }

 private:
  QString tableOf(const char* schema) {
    return '"' + value(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type='table'")
                           .arg(QLatin1String(schema))) + '"';
  }
  sqlite3* db_ = nullptr;
  QString persons_, families_;
};

// The row ids of breeds spread over the table, none of them twice.
std::vector<int> spreadBreeds(Plain& p, int count, std::mt19937& rng) {
  const long long maxId = p.value("select cast(max(Person_id) as integer) from " + p.persons()).toLongLong();
  std::uniform_int_distribution<long long> pick(1, maxId);
  std::vector<int> out;
  while (int(out.size()) < count) {
    const QString id = p.value(QStringLiteral("select cast(Person_id as integer) from %1 where Person_id >= %2 "
                                              "order by Person_id limit 1")
                                   .arg(p.persons())
                                   .arg(pick(rng)));
    if (!id.isEmpty() && std::find(out.begin(), out.end(), id.toInt()) == out.end())
      out.push_back(id.toInt());
  }
  return out;
}

QString referenceOf(Plain& p, int id) {
  const QString given = p.value(QStringLiteral("select coalesce(Given, '') from %1 where Person_id = %2")
                                    .arg(p.persons()).arg(id));
  const QString designator = p.value(
      QStringLiteral("select coalesce(Surname, '') from %1 where Person_id = %2").arg(p.persons()).arg(id));
  return BreedReferenceText(given, designator, id);
}

}  // namespace

int main(int argc, char** argv) {
  WindowBench bench;
  if (!startWindowBench(argc, argv, &bench)) return 2;
  const int reps = bench.args.reps > 0 ? bench.args.reps : 7;
  const QString& name = bench.name;
  ScratchCopies copies;
  makeScratchCopies(bench, &copies);
  const QString& work = copies.work;
  const QString& plainDir = copies.plain;

  std::mt19937 rng(20261213);
  std::vector<double> modifyMs, createMs, validateMs, plainUpdateMs, plainCreateMs;
  long breeds = 0;
  try {
    if (!openInMainWindow(work + name + ".vdl")) die("the database did not open");
    checkNoMessages("the open");
    Form1->PageControl1->setCurrentWidget(Form1->_persons);
    pump();
    breeds = DM->Query4->recordCount();

    Plain seen(work, name, false);
    const std::vector<int> edited = spreadBreeds(seen, reps, rng);
    const std::vector<int> parents = spreadBreeds(seen, 2 * reps, rng);

    // A modified breed: another country each time.
    for (int k = 0; k < reps; ++k) {
      const int id = edited[size_t(k)];
      if (!DM->Query4->locate("Person_id", id, LocateOptions)) die(QStringLiteral("no breed %1").arg(id));
      RefreshPedigree();
      pump();
      PersonsView->BitBtn2->click();  // Modify
      pump();
      if (!Form3->isVisible()) die("Modify did not show the breed window");
      const QString country = QStringLiteral("Country %1").arg(k);
      typeInto(Form3->DBEdit8, country);
      modifyMs.push_back(msPainted([] { Form3->BitBtn1->click(); }));
      if (Form3->isVisible()) die("Validation left the window open");
      checkNoMessages("a modified breed's Validation");
      const QString stored = seen.value(
          QStringLiteral("select Birth_place from %1 where Person_id = %2").arg(seen.persons()).arg(id));
      if (stored != country) die(QStringLiteral("breed %1 stored country %2").arg(id).arg(stored));
    }

    // A new breed of a pair that has no family yet.
    for (int k = 0; k < reps; ++k) {
      const int pollen = parents[size_t(2 * k)], seed = parents[size_t(2 * k + 1)];
      if (!seen.value(QStringLiteral("select 1 from %1 where Husband_id = %2 and Wife_id = %3")
                          .arg(seen.families()).arg(pollen).arg(seed))
               .isEmpty())
        die("the pair already has a family: choose another seed");
      createMs.push_back(msPainted([] { PersonsView->BitBtn3->click(); }));  // Create
      if (!Form3->isVisible()) die("Create did not show the breed window");
      checkNoMessages("a Create");
      const int id = Form3->DBEdit22->text().toInt();
      typeInto(Form3->DBEdit1, QStringLiteral("Seedling %1").arg(k));
      chooseParent(Form3->ComboBox3, referenceOf(seen, pollen));
      chooseParent(Form3->ComboBox4, referenceOf(seen, seed));
      validateMs.push_back(msPainted([] { Form3->BitBtn1->click(); }));
      if (Form3->isVisible()) die("Validation left the window open");
      checkNoMessages("a new breed's Validation");
      const QString family = seen.value(
          QStringLiteral("select cast(f.Husband_id as integer) || '/' || cast(f.Wife_id as integer) from %1 p join %2 f on "
                         "f.Family_id = p.Famc where p.Person_id = %3 and p.Given = 'Seedling %4'")
              .arg(seen.persons(), seen.families()).arg(id).arg(k));
      if (family != QStringLiteral("%1/%2").arg(pollen).arg(seed))
        die(QStringLiteral("new breed %1 stored with the family of %2").arg(id).arg(family));
    }
  } catch (const std::exception& e) {
    die(QString::fromUtf8(e.what()));
  }

  // Plain SQLite: the same writes by key, each its own transaction; the new
  // numbers taken from what is stored, in the statement.
  {
    Plain plain(plainDir, name, true);
    const std::vector<int> edited = spreadBreeds(plain, reps, rng);
    for (int k = 0; k < reps; ++k)
      plainUpdateMs.push_back(secondsOf([&] {
                                plain.exec(QStringLiteral("UPDATE %1 SET Birth_place = 'Country %2' "
                                                          "WHERE Person_id = %3")
                                               .arg(plain.persons()).arg(k).arg(edited[size_t(k)]));
                              }) * 1e3);
    for (int k = 0; k < reps; ++k)
      plainCreateMs.push_back(secondsOf([&] {
                                plain.exec("BEGIN");
                                plain.exec(QStringLiteral("INSERT INTO %1 (Family_id, Husband_id, Wife_id) "
                                                          "SELECT coalesce(max(Family_id), 0) + 1, 1, 2 FROM %1")
                                               .arg(plain.families()));
                                plain.exec(QStringLiteral("INSERT INTO %1 (Person_id, Given, Famc, Father_id, "
                                                          "Mother_id) SELECT coalesce(max(Person_id), 0) + 1, "
                                                          "'Seedling', (SELECT max(Family_id) FROM %2), 1, 2 "
                                                          "FROM %1")
                                               .arg(plain.persons(), plain.families()));
                                plain.exec("COMMIT");
                              }) * 1e3);
  }

  const double modify = median(modifyMs), create = median(createMs), validate = median(validateMs);
  const double plainUpdate = median(plainUpdateMs), plainCreate = median(plainCreateMs);
  std::printf("\nStoring breeds in %s: %ld breeds, medians of %d\n", qPrintable(name), breeds, reps);
  std::printf("| %-46s | %10s | %10s | %8s |\n", "figure", "ms", "SQL ms", "/SQL");
  std::printf("|%s|%s|%s|%s|\n", std::string(48, '-').c_str(), std::string(12, '-').c_str(),
              std::string(12, '-').c_str(), std::string(10, '-').c_str());
  std::printf("| %-46s | %10.1f | %10.2f | %8.1f |\n", "modified breed: Validation", modify, plainUpdate,
              ratio(modify, plainUpdate));
  std::printf("| %-46s | %10.1f | %10s | %8s |\n", "new breed: Create, window shown", create, "", "");
  std::printf("| %-46s | %10.1f | %10s | %8s |\n", "new breed: Validation with a new family", validate, "",
              "");
  std::printf("| %-46s | %10.1f | %10.2f | %8.1f |\n", "new breed with its family: both", create + validate,
              plainCreate, ratio(create + validate, plainCreate));
  return 0;
}
