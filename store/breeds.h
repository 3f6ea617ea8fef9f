#pragma once
// The rules over breeds, as functions over ids and values that the breed
// pages and windows call: creating, validating and deleting a breed of the
// breed query, and the pedigree of a breed.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "store/dm.h"

namespace vdl {

// Gives a scratch query the statement `select` + `where` with :param1 bound
// to `param`, and opens it.
void OpenLookup(Query* q, const QString& select, const QString& where, int param);

// What the program shows of a breed in a panel or a list.
struct BreedSummary {
  bool found = false;
  int id = 0;
  QString given, surname, sex;
  QString year, country, habit, colour;  // Birth_date, Birth_place, Death_date, Death_place
  int familyId = 0;                      // Famc
  QString pictureFile;                   // File_objet
};

// The breed of a data set's current row.
BreedSummary BreedOfRow(DataSet& row);

// Reads breeds by id straight from the breeds table of the open database,
// through a statement of its own: no query of the data module moves, so
// that Query1 keeps the last search's result for its grid and report.
class BreedReader {
 public:
  explicit BreedReader(TDM& dm);
  ~BreedReader();
  BreedReader(const BreedReader&) = delete;
  BreedReader& operator=(const BreedReader&) = delete;
  // found is false, and the rest empty, when no breed has the id.
  BreedSummary operator()(int id);

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

// One breed read as BreedReader does.
BreedSummary ReadBreed(TDM& dm, int id);

// A breed with its parents, grandparents, their families and its offspring.
struct Pedigree {
  BreedSummary breed;
  int fatherId = 0, motherId = 0;  // of the breed's family
  BreedSummary father, mother;
  int fatherFamilyId = 0, motherFamilyId = 0;
  int paternalGrandfatherId = 0, paternalGrandmotherId = 0;
  int maternalGrandfatherId = 0, maternalGrandmotherId = 0;
  BreedSummary paternalGrandfather, paternalGrandmother, maternalGrandfather, maternalGrandmother;
  // The offspring are listed in dm.Query5 (by seed parent for a pistillate
  // breed, by pollen parent for a staminate one, by either otherwise);
  // false when the breed's sex lists none.
  bool offspringListed = false;
  int offspringCount = 0;
};

// Computes the pedigree of `breed` with the lookups of the pedigree view
// (Query2 and Query5 of `dm`, the breeds read as ReadBreed does), one after
// the other, letting no events through.
Pedigree PedigreeOf(TDM& dm, const BreedSummary& breed);

// Installs in `u` the modify, insert and delete statements of the breeds
// table `personsTable`, through which the breed query's cached changes
// reach it.
void InstallBreedStatements(UpdateSQL& u, const QString& personsTable);

// What ModifyBreed did.
enum class BreedModified {
  Written,
  Unchanged,         // the values are those stored: nothing was written
  ChangedElsewhere,  // the stored row no longer holds `base`: nothing was written
};

// Writes a breed's `values` (the breed query's columns) through the modify
// statement over the row stored as `base` (the values its edit started
// from, by whose Person_id it is found), only if the stored row still
// holds `base`. Values that are `base` write nothing, and are only checked
// against the stored row.
BreedModified ModifyBreed(TDM& dm, const std::vector<QVariant>& values,
                          const std::vector<QVariant>& base);

// Adds a breed to the breed query and posts it at once; the write that
// stores it gives it the largest stored identifier plus one, and
// MaxPersonId follows. Returns its id, or 0 when the table refused it
// (nothing of it is kept).
int CreateBreed(TDM& dm);

// Starts an edit of the selected breed in the breed window: remembers the
// breed as shown, which the edit's Validation expects to find stored.
void BeginBreedEdit(TDM& dm);

// What a Validation of the breed window did.
struct BreedWrite {
  enum Result {
    Stored,
    Refused,           // the table refused the write
    ChangedElsewhere,  // another copy changed the breed since the edit began
    DeletedElsewhere,  // another copy deleted it
    ParentLoop,        // a parent is the breed itself or one of its descendants
  } result = Stored;
  // With ParentLoop, what the user is told, in the language in force.
  QString loop;
  // With ChangedElsewhere, each field the other copy changed: the value the
  // edit started from and the stored one.
  struct Change {
    QString english, french;  // the field's caption
    QString was, now;
  };
  std::vector<Change> theirs;
};

// The breeds each parent list offers, as an SQL condition on the breeds
// table: a pollen parent is any breed but a female one, a seed parent any
// but a male one.
inline const char* const kPollenParentCondition = "Sex <> 'F'";
inline const char* const kSeedParentCondition = "Sex <> 'M'";

// Why `pollen` or `seed` cannot be a parent of breed `self` (the breed
// itself, or one of its descendants, which would make it its own ancestor),
// in the language in force; empty when both can. Breeds in the table files
// of `dir`.
QString ParentLoopText(const QString& dir, int self, int pollen, int seed);

// Validates the edit of the selected breed: parents that would make it its
// own ancestor are refused before anything is written; an empty sex becomes
// "?", the family of the two parents is found or added, and the whole record
// is written through the modify statement, only if the stored row still
// holds what the edit started from.
BreedWrite ValidateBreed(TDM& dm, int pollenId, int seedId, const QString& pictureFile);

// After ChangedElsewhere: the edit goes on from what is stored now, the
// fields it changed keeping its values and the others taking the stored
// ones. A Validation then writes it.
void RebaseBreedEdit(TDM& dm);

// Cancels the edit of the selected breed; a breed added by CreateBreed
// (`createdId`, 0 for none) is removed again and its identifier given back.
// False when that removal failed.
bool CancelBreedEdit(TDM& dm, int createdId);

// Deletes the selected breed from the breeds table at once (nothing else is
// touched). False when the table refused it.
bool DeleteSelectedBreed(TDM& dm);

}  // namespace vdl
