#include "store/families.h"

#include <algorithm>
#include <memory>

#include "platform/long_work.h"
#include "platform/text_case.h"
#include "store/breeds.h"
#include "store/engine.h"
#include "store/notifier.h"
#include "store/session.h"

namespace vdl {

int FamilyOfParents(TDM& dm, int pollenId, int seedId) {
  Query& q = *dm.Query8;
  q.close();
  q.sql().clear();
  q.clearParams();
  q.sql() << "select * from " + sqlName(FamiliesTableName)
          << QStringLiteral("where Husband_id=:param1 and Wife_id=:param2");
  q.setParam(QStringLiteral("param1"), pollenId);
  q.setParam(QStringLiteral("param2"), seedId);
  q.prepare();
  q.open();
  if (!q.isEmpty()) {
    q.first();
    const int id = q.fieldByName(QStringLiteral("Family_id")).asInteger();
    if (id != 0) return id;
  }

  Table& t = *dm.Table2;
  t.append();
  try {
    // A guess: the row takes the real number when it is stored.
    t.fieldByName(QStringLiteral("Family_id")).setAsInteger(MaxFamilyId + 1);
    t.fieldByName(QStringLiteral("Husband_id")).setAsInteger(pollenId);
    t.fieldByName(QStringLiteral("Wife_id")).setAsInteger(seedId);
    t.fieldByName(QStringLiteral("Note")).setAsString(QString());
    t.post();
  } catch (...) {
    // Leave the table browsing, not stuck on a row that was never written.
    t.cancel();
    throw;
  }
  const int id = t.fieldByName(QStringLiteral("Family_id")).asInteger();
  MaxFamilyId = std::max(MaxFamilyId, id);
  emit notifier().familiesChanged();
  return id;
}

std::vector<int> DuplicateFamilyNumbers(TDM& dm, int most) {
  std::vector<int> out;
  Engine& eng = Engine::instance();
  const QString file = dm.Table2->fileName();
  const QString alias = eng.attach(file);
  const Engine::Hold hold(eng, Engine::Resolved{{}, {alias}, {}, {}});
  {
    // A table that keeps the numbers unique holds no double: no need to look.
    Statement unique(eng.db(), "select count(*) from " + alias +
                                   ".sqlite_master where type = 'index' and sql like "
                                   "'CREATE UNIQUE INDEX%(\"Family_id\")%'");
    if (unique.step() && unique.columnInt64(0) > 0) return out;
  }
  Statement st(eng.db(), "select Family_id from " + alias + "." + sqlName(eng.tableIn(alias)) +
                             " group by Family_id having count(*) > 1 order by Family_id limit ?");
  st.bind(1, most);
  while (st.step()) out.push_back(int(st.columnInt64(0)));
  return out;
}

namespace {

const QString kBlank = QStringLiteral("   ");

// Thrown out of the cleaning's transaction when a stop is asked for, so
// that the transaction rolls back.
struct Stopped {};

QString parentText(const QString& given, const QString& surname) {
  return given + kBlank + asciiUpper(surname);
}

// A parent as the family lists name it.
QString parentText(const BreedSummary& b) {
  return b.found ? parentText(b.given, b.surname) : kBlank;
}

}  // namespace

QString FamilyParentText(TDM& dm, int personId) {
  return parentText(ReadBreed(dm, personId));
}

int OpenMarriagesOfPair(TDM& dm, int pollenId, int seedId) {
  Query& q = *dm.Query9;
  q.close();
  q.sql().clear();
  q.clearParams();
  q.sql() << "select * from " + sqlName(EventsTableName)
          << QStringLiteral(
                 "where Person_id=:param1 and Spouse=:param2 and (Event=:param3 or Event=:param4)");
  q.setParam(QStringLiteral("param1"), pollenId);
  q.setParam(QStringLiteral("param2"), seedId);
  q.setParam(QStringLiteral("param3"), QStringLiteral("Marriage"));
  q.setParam(QStringLiteral("param4"), QStringLiteral("Mariage"));
  q.prepare();
  q.open();
  return q.recordCount();
}

int OpenFamilyOffspring(TDM& dm, int familyId) {
  OpenLookup(dm.Query5,
             "select Given, Sex, Birth_date, Birth_place, Note, Person_id, Death_date, "
             "Death_place from " +
                 sqlName(PersonsTableName),
             QStringLiteral("where Famc=:param1"), familyId);
  return dm.Query5->recordCount();
}

FamilyCleaning CleanUnusedFamilies(TDM& dm) {
  QuietWork quiet;
  return CleanUnusedFamilies(dm, quiet);
}

FamilyCleaning CleanUnusedFamilies(TDM& dm, LongWork& work) {
  Table& t = *dm.Table2;
  t.checkBrowseMode();
  FamilyCleaning r;
  // Whether a family is used depends on breeds and events alone, never on
  // the other families: one statement tells it for every family, in table
  // order, and the unused ones go by row key. The same families as a
  // lookup of each family's breeds and marriages, without a lookup each.
  Engine& eng = Engine::instance();
  const QString dir = t.databaseName();
  const Engine::Resolved used = eng.resolve(
      "select f.rowid, exists (select 1 from " + sqlName(PersonsTableName) +
          " p where p.Famc = coalesce(f.Family_id, 0))"
          " or exists (select 1 from " + sqlName(EventsTableName) +
          " e where e.Person_id = coalesce(f.Husband_id, 0) and e.Spouse = coalesce(f.Wife_id, 0)"
          " and (e.Event = :marriage or e.Event = :mariage))"
          " from " + sqlName(FamiliesTableName) + " f order by f.rowid",
      dir);
  Engine::Resolved removal;
  bool stopped = false;
  try {
    // Attached before the transaction begins: SQLite attaches nothing inside one.
    removal = eng.resolve("delete from " + sqlName(FamiliesTableName) + " where rowid = :key", dir);
    eng.transaction([&] {
      std::vector<std::pair<qint64, bool>> families;
      {
        Statement st(eng.db(), used.sql);
        st.bind(QStringLiteral("marriage"), QStringLiteral("Marriage"));
        st.bind(QStringLiteral("mariage"), QStringLiteral("Mariage"));
        while (st.step())
          families.emplace_back(st.column(0).toLongLong(), st.column(1).toLongLong() != 0);
      }
      Statement del(eng.db(), removal.sql);
      work.phase(QString(), qint64(families.size()));
      for (const auto& [key, inUse] : families) {
        ++r.examined;
        if (!inUse) {
          del.reset();
          del.bind(QStringLiteral("key"), key);
          del.step();
          ++r.removed;
        }
        work.count(cleaning_counter::removed, r.removed);
        work.count(cleaning_counter::examined, r.examined);
        work.step(r.examined);
        if (work.cancelled()) throw Stopped{};
      }
    });
  } catch (const Stopped&) {
    stopped = true;  // the rollback kept every family
  } catch (...) {
    eng.release(used.aliases);
    eng.release(removal.aliases);
    // The rollback brought the rows back; the list must show them again.
    t.close();
    t.open();
    throw;
  }
  eng.release(used.aliases);
  eng.release(removal.aliases);
  t.close();
  t.open();
  if (stopped) {
    r.removed = 0;
    r.cancelled = true;
  } else {
    t.last();  // where a pass through the rows ends
  }
  r.kept = t.recordCount();
  return r;
}

int ListFamilies(TDM& dm, LongWork& work, const std::function<void(const FamilyListRow&)>& row) {
  Query& q = *dm.Query8;
  q.close();
  q.sql().clear();
  q.clearParams();
  // By number, which a table file's index gives and a server must be asked for.
  q.sql() << "select * from " + sqlName(FamiliesTableName) + " order by Family_id";
  q.prepare();
  q.open();
  const int n = q.recordCount();
  // One prepared lookup for all the parents: a query per parent costs many
  // times more.
  BreedReader read(dm);
  auto parentOf = [&read](int id) { return parentText(read(id)); };
  q.first();
  work.phase(QString(), n);
  for (int i = 1; i <= n; ++i) {
    FamilyListRow r;
    r.familyId = q.fieldByName(QStringLiteral("Family_id")).asInteger();
    const int pollen = q.fieldByName(QStringLiteral("Husband_id")).asInteger();
    const int seed = q.fieldByName(QStringLiteral("Wife_id")).asInteger();
    r.pollen = parentOf(pollen);
    r.seed = parentOf(seed);
    if (row) row(r);
    work.step(i);
    q.next();
  }
  return n;
}

void ModifyCurrentFamily(TDM& dm) {
  if (dm.Table2->active()) dm.Table2->checkBrowseMode();
}

}  // namespace vdl
