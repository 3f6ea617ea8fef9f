#pragma once
// The toolbar commands that act on whole databases.

namespace vdl {

// Closes the open database and returns the main window to its no-database
// state.
void CloseDatabase();
// Asks for a database's marker file and opens it.
void OpenDatabase();
void CreateDatabaseCommand();
void RenameDatabaseCommand();
void DestroyDatabaseCommand();

}  // namespace vdl
