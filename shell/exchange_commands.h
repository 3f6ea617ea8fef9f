#pragma once
// The toolbar commands of the exchange: the workbook export and import and
// the web site. The work is done in exchange/; these ask the questions, show
// the progress on the PEDIGREE tab and tell the outcome.

namespace vdl {

// Set by the abort button BitBtn34, the one abort button of the export and
// the import; each command clears its own when it starts.
inline bool ExportAbortRequested = false;
inline bool ImportAbortRequested = false;

// Writes the open database's standard workbook beside its files.
void ExportWorkbookCommand();
// Asks for a workbook and makes it a new database, left closed.
void ImportWorkbookCommand();
// Writes the web site of the open database's breeds.
void GenerateSiteCommand();

}  // namespace vdl
