#pragma once
// Process-wide values of the open database, set when a database is opened
// or closed and read everywhere.
#include <QString>

#include "store/schema.h"

namespace vdl {

inline bool DatabaseIsOpen = false;
inline QString DatabaseFilePath;
inline QString DatabaseName;
inline QString DatabaseTitle;
inline QString PersonsTableName, FamiliesTableName, EventsTableName, MultimediaTableName,
    SourcesTableName, RepositoriesTableName;
inline int MaxPersonId = 0, MaxFamilyId = 0, MaxSourceId = 0;
// A team database: where it lives ("server host/dbname"), empty for a file
// database; and whether the server lets this user only read it, which
// turns every command that writes off.
inline QString DatabaseServerText;
inline bool DatabaseReadOnly = false;

// The database name and the six table names made from it.
inline void SetDatabaseNames(const QString& name) {
  DatabaseName = name;
  PersonsTableName = name + layout(Persons).suffix;
  FamiliesTableName = name + layout(Families).suffix;
  EventsTableName = name + layout(Events).suffix;
  MultimediaTableName = name + layout(Multimedia).suffix;
  SourcesTableName = name + layout(Sources).suffix;
  RepositoriesTableName = name + layout(Repositories).suffix;
}

// What the last post of the breed query was for: 1 modification, 2 creation,
// 3 deletion. Read by the data module's after-post handler.
inline int PersonEditMode = 0;

// The pedigree state, recomputed by the pedigree refresh from the selected
// breed and read by the breed windows, multimedia, chart and reports.
inline int CurrentPersonId = 0;
inline QString CurrentSex;
inline int CurrentFamilyId = 0;
inline int PedigreeFatherId = 0, PedigreeMotherId = 0;
inline int FatherFamilyId = 0, MotherFamilyId = 0;
inline int PaternalGrandfatherId = 0, PaternalGrandmotherId = 0;
inline int MaternalGrandfatherId = 0, MaternalGrandmotherId = 0;
inline int OffspringCount = 0;

// Every locate of a breed by identifier ignores letter case.
inline bool LocateOptions = true;

}  // namespace vdl
