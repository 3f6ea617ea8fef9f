#pragma once
// The standard workbook: the whole open database written as six sheets, and
// a workbook of six sheets turned into a new database. Both are long work:
// they report through a LongWork and return what the user is to be told;
// whoever runs them shows the progress and the message.
#include <QString>

#include "exchange/outcome.h"
#include "platform/long_work.h"

namespace vdl {

struct ExportOutcome : ExchangeOutcome {
  QString path;
  int breeds = 0;  // rows of the sheet "Breeds"
};

struct ImportOutcome : ExchangeOutcome {
  // The rows stored, also after a cancel or a failure (they stay).
  int families = 0, breeds = 0, events = 0, sources = 0, repositories = 0;
};

// The sheets in their places, the names that the import checks.
inline constexpr const char* kStandardSheets[6] = {"Breeds",     "Events",  "Families",
                                                   "Multimedia", "Sources", "Repositories"};

// The import's counters, named by table, each announced once the new
// database is made and counted from its sheet's start.
inline constexpr const char* kImportCounters[5] = {"families", "breeds", "events", "sources",
                                                   "repositories"};

// The new database's name for a chosen workbook: the file's name without
// its folder and its last four characters, spaces and hyphens made
// underscores. `display` gets the name before that replacement.
QString ImportedDatabaseName(const QString& chosenPath, QString* display = nullptr);

// Writes DatabaseDirectory + DatabaseName + ".xls" of the open database.
// What cannot go into a workbook whole is refused before anything starts.
// Each sheet is a phase (its text, its rows as steps) with a counter named
// by its caption, announced when the sheet begins; an empty phase saves.
// Cancellable until the save: a cancelled export writes nothing.
ExportOutcome ExportWorkbook(LongWork& work);

// Makes the workbook `chosen` a new database, left closed. The reading is a
// phase without a text (bytes as steps); the counters are announced when
// the database is made; each sheet then is a phase (its text, its rows as
// steps; Multimedia keeps the events' text). A cancel keeps the rows stored.
ImportOutcome ImportWorkbook(const QString& chosen, LongWork& work);

}  // namespace vdl
