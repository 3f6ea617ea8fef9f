#pragma once
// The fifteen files of a database and the templates they are made from.
#include <QString>
#include <array>

namespace vdl {

struct FileSetEntry {
  const char* suffix;    // appended to the database name
  const char* templ;     // template file in the program directory
  int table;             // TableId of the table file, -1 for index, memo, marker
};

// In creation order.
const std::array<FileSetEntry, 15>& databaseFileSet();

// Writes the fifteen template files into `dir`.
void writeTemplates(const QString& dir);

// Writes a fresh 300-byte configuration file with `language` at offset 40
// and an empty directory field.
void writeDefaultConfig(const QString& path, char language);

}  // namespace vdl
