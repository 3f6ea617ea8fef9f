#pragma once
// The standard workbook: the whole open database written as six sheets, and
// a workbook of six sheets turned into a new database.
#include <QString>
#include <functional>

namespace vdl {

// Set by the abort button; each command clears its own when it starts.
inline bool ExportAbortRequested = false;
inline bool ImportAbortRequested = false;

// What the commands need of the main window.
struct ExchangeWindow {
  std::function<void(bool)> setDatabaseTabsVisible;
  std::function<void()> closeDatabase;
  std::function<void()> showPedigreePage;
};

// The sheets in their places, the names that the import checks.
inline constexpr const char* kStandardSheets[6] = {"Breeds",     "Events",  "Families",
                                                   "Multimedia", "Sources", "Repositories"};

// The new database's name for a chosen workbook: the file's name without
// its folder and its last four characters, spaces and hyphens made
// underscores. `display` gets the name before that replacement.
QString ImportedDatabaseName(const QString& chosenPath, QString* display = nullptr);

// DatabaseDirectory + DatabaseName + ".xls" of the open database.
void ExportWorkbook(const ExchangeWindow& window);
// Asks for a workbook and makes it a new database, left closed.
void ImportWorkbook(const ExchangeWindow& window);

}  // namespace vdl
