#include "store/families.h"

#include <memory>

#include "store/breeds.h"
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

  MaxFamilyId = MaxFamilyId + 1;
  Table& t = *dm.Table2;
  t.append();
  try {
    t.fieldByName(QStringLiteral("Family_id")).setAsInteger(MaxFamilyId);
    t.fieldByName(QStringLiteral("Husband_id")).setAsInteger(pollenId);
    t.fieldByName(QStringLiteral("Wife_id")).setAsInteger(seedId);
    t.fieldByName(QStringLiteral("Note")).setAsString(QString());
    t.post();
  } catch (...) {
    // Leave the table browsing, not stuck on a row that was never written.
    t.cancel();
    throw;
  }
  return MaxFamilyId;
}

namespace {

// Only the ASCII letters change case, as everywhere the program shows names.
QString asciiUpper(const QString& s) {
  QString out = s;
  for (QChar& c : out)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - ('a' - 'A'));
  return out;
}

const QString kBlank = QStringLiteral("   ");

QString parentText(const QString& given, const QString& surname) {
  return given + kBlank + asciiUpper(surname);
}

// The parents of a whole list of families through one prepared lookup: a
// query opened per parent costs many times more.
class ParentNames {
 public:
  explicit ParentNames(const QString& dir)
      : eng_(Engine::instance()),
        resolved_(eng_.resolve("select Given, Surname from " + sqlName(PersonsTableName) +
                                   QStringLiteral(" where Person_id = :id"),
                               dir)) {
    try {
      st_ = std::make_unique<Statement>(eng_.db(), resolved_.sql);
    } catch (...) {
      eng_.release(resolved_.aliases);
      throw;
    }
  }
  ~ParentNames() {
    st_.reset();
    eng_.release(resolved_.aliases);
  }
  ParentNames(const ParentNames&) = delete;
  ParentNames& operator=(const ParentNames&) = delete;

  QString operator()(int personId) {
    st_->reset();
    st_->bind(QStringLiteral("id"), personId);
    const QString text =
        st_->step() ? parentText(st_->column(0).toString(), st_->column(1).toString()) : kBlank;
    st_->reset();
    return text;
  }

 private:
  Engine& eng_;
  Engine::Resolved resolved_;
  std::unique_ptr<Statement> st_;
};

}  // namespace

QString FamilyParentText(TDM& dm, int personId) {
  OpenLookup(dm.Query1, "select * from " + sqlName(PersonsTableName),
             QStringLiteral("where Person_id=:param1"), personId);
  if (dm.Query1->isEmpty()) return kBlank;
  return parentText(dm.Query1->fieldByName(QStringLiteral("Given")).asString(),
                    dm.Query1->fieldByName(QStringLiteral("Surname")).asString());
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

FamilyCleaning CleanUnusedFamilies(TDM& dm, const std::function<void(int, int)>& progress) {
  Table& t = *dm.Table2;
  FamilyCleaning r;
  // The lookups' files are attached before the transaction begins: SQLite
  // attaches nothing inside one.
  OpenMarriagesOfPair(dm, 0, 0);
  OpenFamilyOffspring(dm, 0);
  try {
    Engine::instance().transaction([&] {
      t.checkBrowseMode();
      // By position: a removed row's follower takes its place.
      int row = 0;
      while (row < t.recordCount()) {
        t.moveTo(row);
        const int marriages =
            OpenMarriagesOfPair(dm, t.fieldByName(QStringLiteral("Husband_id")).asInteger(),
                                t.fieldByName(QStringLiteral("Wife_id")).asInteger());
        const int offspring =
            OpenFamilyOffspring(dm, t.fieldByName(QStringLiteral("Family_id")).asInteger());
        ++r.examined;
        if (marriages == 0 && offspring == 0) {
          t.deleteRecord();
          ++r.removed;
        } else {
          ++row;
        }
        if (progress) progress(r.examined, r.removed);
      }
    });
  } catch (...) {
    // The rollback brought the rows back; the list must show them again.
    t.close();
    t.open();
    throw;
  }
  r.kept = t.recordCount();
  return r;
}

int ListFamilies(TDM& dm, const std::function<void(int, int, const FamilyListRow&)>& row) {
  Query& q = *dm.Query8;
  q.close();
  q.sql().clear();
  q.clearParams();
  q.sql() << "select * from " + sqlName(FamiliesTableName);
  q.prepare();
  q.open();
  const int n = q.recordCount();
  ParentNames parentOf(q.databaseName());
  q.first();
  for (int i = 1; i <= n; ++i) {
    FamilyListRow r;
    r.familyId = q.fieldByName(QStringLiteral("Family_id")).asInteger();
    const int pollen = q.fieldByName(QStringLiteral("Husband_id")).asInteger();
    const int seed = q.fieldByName(QStringLiteral("Wife_id")).asInteger();
    r.pollen = parentOf(pollen);
    r.seed = parentOf(seed);
    if (row) row(i, n, r);
    q.next();
  }
  return n;
}

}  // namespace vdl
