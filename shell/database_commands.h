#pragma once
// The toolbar commands that act on whole databases. The work on the files
// is done in the store; these ask the questions and show the outcome.

#include <QString>

namespace vdl {

// Closes the open database and returns the main window to its no-database
// state.
void CloseDatabase();
// Asks for a database's marker file and opens it.
void OpenDatabase();
void CreateDatabaseCommand();
void RenameDatabaseCommand();
// At start: finishes or undoes what a kill interrupted in the database
// folder, and asks what to do with a database whose import was cut short.
void RecoverInterruptedCommands();
void DestroyDatabaseCommand();
// Backs the open database up into its zip archive.
void BackupDatabaseCommand();
// Lets the user pick an archive and restores the database it holds.
void RestoreDatabaseCommand();
// The status line of a database just opened that holds `breeds` breeds.
QString DatabaseLoadedText(int breeds);

}  // namespace vdl
