#include "store/breeds.h"

#include <algorithm>

#include "platform/settings.h"
#include "store/ancestry.h"
#include "store/engine.h"
#include "store/families.h"
#include "store/schema.h"
#include "store/notifier.h"
#include "store/session.h"

namespace vdl {

void OpenLookup(Query* q, const QString& select, const QString& where, int param) {
  q->close();
  q->sql().clear();
  q->sql() << select << where;
  q->clearParams();
  q->setParam("param1", param);
  q->prepare();
  q->open();
}

BreedSummary BreedOfRow(DataSet& row) {
  BreedSummary b;
  auto text = [&row](const char* name) {
    Field* f = row.findField(QLatin1String(name));
    return f ? f->asString() : QString();
  };
  auto number = [&row](const char* name) {
    Field* f = row.findField(QLatin1String(name));
    return f ? f->asInteger() : 0;
  };
  b.found = row.active() && !row.isEmpty();
  b.id = number("Person_id");
  b.given = text("Given");
  b.surname = text("Surname");
  b.sex = text("Sex");
  b.year = text("Birth_date");
  b.country = text("Birth_place");
  b.habit = text("Death_date");
  b.colour = text("Death_place");
  b.familyId = number("Famc");
  b.pictureFile = text("File_objet");
  return b;
}

struct BreedReader::Impl {
  Engine& eng = Engine::instance();
  Engine::Resolved resolved;
  std::unique_ptr<Statement> st;
};

BreedReader::BreedReader(TDM& dm) : d_(std::make_unique<Impl>()) {
  d_->resolved = d_->eng.resolve(
      "select Person_id, Given, Surname, Sex, Birth_date, Birth_place, Death_date, Death_place, "
      "Famc, File_objet from " + sqlName(PersonsTableName) + " where Person_id=:param1",
      dm.Table1->databaseName());
  try {
    d_->st = std::make_unique<Statement>(d_->eng.db(), d_->resolved.sql);
  } catch (...) {
    d_->eng.release(d_->resolved.aliases);
    throw;
  }
}

BreedReader::~BreedReader() {
  d_->st.reset();
  d_->eng.release(d_->resolved.aliases);
}

BreedSummary BreedReader::operator()(int id) {
  BreedSummary b;
  Statement& st = *d_->st;
  st.reset();
  st.bind(QStringLiteral("param1"), id);
  if (st.step()) {
    // The values as the fields of a query give them.
    b.found = true;
    b.id = toInteger32(st.column(0));
    b.given = displayText(st.column(1));
    b.surname = displayText(st.column(2));
    b.sex = displayText(st.column(3));
    b.year = displayText(st.column(4));
    b.country = displayText(st.column(5));
    b.habit = displayText(st.column(6));
    b.colour = displayText(st.column(7));
    b.familyId = toInteger32(st.column(8));
    b.pictureFile = displayText(st.column(9));
  }
  st.reset();
  return b;
}

BreedSummary ReadBreed(TDM& dm, int id) { return BreedReader(dm)(id); }

namespace {

// The two parents of a family; zeros when it is not there.
void parentsOf(TDM& dm, int familyId, int* husband, int* wife) {
  *husband = *wife = 0;
  OpenLookup(dm.Query2, "select * from " + sqlName(FamiliesTableName), "where Family_id=:param1",
            familyId);
  if (dm.Query2->isEmpty()) return;
  *husband = dm.Query2->fieldByName("Husband_id").asInteger();
  *wife = dm.Query2->fieldByName("Wife_id").asInteger();
}

}  // namespace

Pedigree PedigreeOf(TDM& dm, const BreedSummary& breed) {
  // On a server, the lookups below are one round trip.
  Engine::Neighbourhood near(Engine::instance(), dm.Table1->databaseName(), PersonsTableName,
                             breed.id, 2, true);
  Pedigree p;
  p.breed = breed;
  parentsOf(dm, breed.familyId, &p.fatherId, &p.motherId);

  p.father = ReadBreed(dm, p.fatherId);
  p.fatherFamilyId = p.father.found ? p.father.familyId : 0;
  parentsOf(dm, p.fatherFamilyId, &p.paternalGrandfatherId, &p.paternalGrandmotherId);
  p.paternalGrandfather = ReadBreed(dm, p.paternalGrandfatherId);
  p.paternalGrandmother = ReadBreed(dm, p.paternalGrandmotherId);

  p.mother = ReadBreed(dm, p.motherId);
  p.motherFamilyId = p.mother.found ? p.mother.familyId : 0;
  parentsOf(dm, p.motherFamilyId, &p.maternalGrandfatherId, &p.maternalGrandmotherId);
  p.maternalGrandfather = ReadBreed(dm, p.maternalGrandfatherId);
  p.maternalGrandmother = ReadBreed(dm, p.maternalGrandmotherId);

  QString where;
  if (breed.sex == "P")
    where = "where Mother_id=:param1";
  else if (breed.sex == "S")
    where = "where Father_id=:param1";
  else if (breed.sex == "H" || breed.sex == "?")
    where = "where Father_id=:param1 or Mother_id=:param1";
  if (!where.isEmpty()) {
    OpenLookup(dm.Query5,
              "select Given, Sex, Birth_date, Birth_place, Note, Person_id, Death_date, "
              "Death_place from " + sqlName(PersonsTableName),
              where, breed.id);
    p.offspringListed = true;
    p.offspringCount = dm.Query5->recordCount();
  }
  return p;
}

int CreateBreed(TDM& dm) {
  Query* q = dm.Query4;
  try {
    q->insert();
    // Shown until the row is stored, which takes the real number.
    q->fieldByName("Person_id").setAsInteger(MaxPersonId + 1);
    PersonEditMode = 2;
    q->post();
  } catch (const std::exception& e) {
    // Keep nothing of a record the table refused: held in the cache, it would
    // be retried by every later post, and the modify statement of a
    // Validation would write it over the breed that already holds its id.
    try {
      q->cancelUpdates();
    } catch (const std::exception&) {
    }
    // A full disk is the user's to know, not a refusal.
    if (dynamic_cast<const EngineDiskFull*>(&e)) throw;
    return 0;
  }
  const int id = q->fieldByName("Person_id").asInteger();
  MaxPersonId = std::max(MaxPersonId, id);
  // The editing window that follows starts from the breed as stored.
  BeginBreedEdit(dm);
  emit notifier().breedCreated(id);
  return id;
}

namespace {

std::vector<QVariant> currentValues(Query* q) {
  std::vector<QVariant> out;
  for (int i = 0; i < q->fieldCount(); ++i) out.push_back(q->currentValue(i));
  return out;
}

// Two values the same once stored: numbers by value, an empty text as none.
bool sameStored(const QVariant& a, const QVariant& b) {
  const QString x = a.isNull() ? QString() : a.toString();
  const QString y = b.isNull() ? QString() : b.toString();
  return x == y;
}

// The breed `id` as stored now, in the columns of `q`; empty when there is
// none.
std::vector<QVariant> storedBreed(Query* q, int id) {
  Engine& eng = Engine::instance();
  const Engine::Resolved r = eng.resolve(
      "select * from " + sqlName(PersonsTableName) + " where Person_id = :id", q->databaseName());
  const Engine::Hold hold(eng, r);
  Statement st(eng.db(), r.sql);
  st.bind(QStringLiteral("id"), id);
  std::vector<QVariant> out;
  if (!st.step()) return out;
  out.resize(size_t(q->fieldCount()));
  for (int c = 0; c < st.columnCount(); ++c) {
    const int i = q->fieldIndex(st.columnName(c));
    if (i >= 0) out[size_t(i)] = st.column(c);
  }
  return out;
}

}  // namespace

void InstallBreedStatements(UpdateSQL& u, const QString& personsTable) {
  QStringList cols;
  QStringList sets;
  QStringList params;
  for (const auto& f : layout(Persons).fields) {
    const QString name = QLatin1String(f.name);
    cols << name;
    sets << name + " = :" + name;
    params << ":" + name;
  }
  // Written only over the row the edit started from: when another copy
  // changed or deleted it, no row is changed and the edit is told so.
  QStringList same;
  for (const auto& f : layout(Persons).fields)
    same << QStringLiteral("(\"%1\" is :OLD_%1 or coalesce(\"%1\", '') = '' and "
                           "coalesce(:OLD_%1, '') = '')")
                .arg(QLatin1String(f.name));
  u.modifySql() = QStringList{"update " + sqlName(personsTable),
                              "set " + sets.join(QStringLiteral(", ")),
                              "where Person_id = :OLD_Person_id",
                              "and " + same.join(QStringLiteral(" and "))};
  // A new breed's number is the largest stored plus one, read by the
  // statement that stores it: two copies never give out one number twice.
  params[0] = QStringLiteral("coalesce(max(Person_id), 0) + 1");
  u.insertSql() = QStringList{"insert into " + sqlName(personsTable),
                              "(" + cols.join(QStringLiteral(", ")) + ")",
                              "select " + params.join(QStringLiteral(", ")),
                              "from " + sqlName(personsTable)};
  u.deleteSql() =
      QStringList{"delete from " + sqlName(personsTable), "where Person_id = :OLD_Person_id"};
}

BreedModified ModifyBreed(TDM& dm, const std::vector<QVariant>& values,
                          const std::vector<QVariant>& base) {
  // A post that changed nothing (the cursor leaving an edit that typed
  // nothing in the end) has nothing to write; what another copy did to the
  // row is still told, as a write would have found it.
  const auto same = [](const std::vector<QVariant>& a, const std::vector<QVariant>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameStored);
  };
  if (same(values, base)) {
    const int key = dm.Query4->fieldIndex(QStringLiteral("Person_id"));
    const bool kept = key >= 0 && size_t(key) < base.size() &&
                      same(storedBreed(dm.Query4, base[size_t(key)].toInt()), base);
    return kept ? BreedModified::Unchanged : BreedModified::ChangedElsewhere;
  }
  return dm.UpdateSQL1->applyValues(UpdateSQL::Modify, values, base) == 0
             ? BreedModified::ChangedElsewhere
             : BreedModified::Written;
}

void BeginBreedEdit(TDM& dm) {
  dm.BreedEditBase = dm.Query4->active() ? currentValues(dm.Query4) : std::vector<QVariant>();
}

void RebaseBreedEdit(TDM& dm) {
  Query* q = dm.Query4;
  std::vector<QVariant>& base = dm.BreedEditBase;
  const int key = q->fieldIndex(QStringLiteral("Person_id"));
  if (base.empty() || key < 0) return;
  const std::vector<QVariant> stored = storedBreed(q, base[size_t(key)].toInt());
  if (stored.empty()) return;
  const std::vector<QVariant> mine = currentValues(q);
  q->edit();
  for (size_t i = 0; i < stored.size(); ++i)
    if (sameStored(mine[i], base[i])) q->setCurrentValue(int(i), stored[i]);
  base = stored;
}

QString ParentLoopText(const QString& dir, int self, int pollen, int seed) {
  Ancestry a(dir);
  for (int parent : {pollen, seed}) {
    const std::vector<int> path = ParentLoop(a, self, parent);
    if (path.empty()) continue;
    if (path.size() == 1)
      return L(a.nameOf(parent) + " cannot be its own parent.",
               a.nameOf(parent) + " ne peut pas être son propre parent.");
    return L(a.nameOf(parent) + " is a descendant of " + a.nameOf(self) + ": " + PathText(a, path),
             a.nameOf(parent) + " est un descendant de " + a.nameOf(self) + " : " +
                 PathText(a, path));
  }
  return {};
}

BreedWrite ValidateBreed(TDM& dm, int pollenId, int seedId, const QString& pictureFile) {
  BreedWrite out;
  Query* q = dm.Query4;
  // Whoever validates (the window, an import, a test), a breed never
  // becomes its own ancestor.
  out.loop = ParentLoopText(q->databaseName(), q->fieldByName("Person_id").asInteger(), pollenId,
                            seedId);
  if (!out.loop.isEmpty()) {
    out.result = BreedWrite::ParentLoop;
    return out;
  }
  if (q->fieldByName("Sex").asString().isEmpty()) {
    q->edit();
    q->fieldByName("Sex").setAsString(QStringLiteral("?"));
  }
  int family = 0;
  try {
    family = FamilyOfParents(dm, pollenId, seedId);
  } catch (const EngineDiskFull&) {
    throw;
  } catch (const std::exception&) {
    // The cross could not be stored: nothing of the breed is written either.
    out.result = BreedWrite::Refused;
    return out;
  }
  q->edit();
  q->fieldByName("Famc").setAsInteger(family);
  // An unknown parent is stored as 0, never left blank.
  q->fieldByName("Father_id").setAsInteger(pollenId);
  q->fieldByName("Mother_id").setAsInteger(seedId);
  q->fieldByName("File_objet").setAsString(pictureFile);
  PersonEditMode = 1;
  try {
    q->post();
  } catch (const EngineDiskFull&) {
    throw;  // the user's to know, not a refusal
  } catch (const EditConflict&) {
    const std::vector<QVariant>& base = dm.BreedEditBase;
    const int key = q->fieldIndex(QStringLiteral("Person_id"));
    const std::vector<QVariant> stored =
        base.empty() || key < 0 ? std::vector<QVariant>() : storedBreed(q, base[size_t(key)].toInt());
    if (stored.empty()) {
      out.result = BreedWrite::DeletedElsewhere;
      return out;
    }
    out.result = BreedWrite::ChangedElsewhere;
    const auto& fields = layout(Persons).fields;
    for (const auto& f : fields) {
      const int i = q->fieldIndex(QLatin1String(f.name));
      if (i < 0 || sameStored(base[size_t(i)], stored[size_t(i)])) continue;
      out.theirs.push_back({QString::fromUtf8(f.labelEnglish ? f.labelEnglish : f.english),
                            QString::fromUtf8(f.labelFrench ? f.labelFrench : f.french),
                            base[size_t(i)].isNull() ? QString() : base[size_t(i)].toString(),
                            stored[size_t(i)].isNull() ? QString() : stored[size_t(i)].toString()});
    }
    return out;
  } catch (const std::exception&) {
    out.result = BreedWrite::Refused;
    return out;
  }
  // The post's modification told the pages, if it wrote anything.
  return out;
}

bool DeleteSelectedBreed(TDM& dm) {
  Query* q = dm.Query4;
  const int id = q->isEmpty() ? 0 : q->fieldByName(QStringLiteral("Person_id")).asInteger();
  try {
    q->deleteRecord();
    PersonEditMode = 3;
    // The after-post handler commits the deletion; with no record left there
    // is nothing to post, so it is committed directly.
    if (q->isEmpty()) {
      q->commitUpdates();
    } else {
      q->edit();
      q->post();
    }
  } catch (const EngineDiskFull&) {
    throw;  // the user's to know, not a refusal
  } catch (const std::exception&) {
    return false;
  }
  emit notifier().breedDeleted(id);
  return true;
}

bool CancelBreedEdit(TDM& dm, int createdId) {
  Query* q = dm.Query4;
  q->cancelUpdates();
  if (PersonEditMode != 2) return true;
  // The breed made by Create goes again, wherever the selection is now.
  bool removed = true;
  if (createdId > 0 && q->locate(QStringLiteral("Person_id"), createdId, LocateOptions))
    removed = DeleteSelectedBreed(dm);
  if (removed) MaxPersonId = MaxPersonId - 1;
  return removed;
}

}  // namespace vdl
