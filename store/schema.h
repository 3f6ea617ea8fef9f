#pragma once
// The six record layouts. They are the one source of truth for the table
// templates, the field objects, grid captions and the workbook sheets.
#include <QString>
#include <vector>

namespace vdl {

enum class FieldType { Number, Text, Memo };

struct FieldDef {
  const char* name;
  FieldType type;
  int width;  // characters for text, bytes kept in the record for memo
  const char* english;  // caption giving the column's meaning
  const char* french;
  // Caption of the field's label in the breed windows and the search page,
  // where it differs in French from the column title; nullptr for none.
  const char* labelEnglish = nullptr;
  const char* labelFrench = nullptr;
};

struct IndexDef {
  const char* name;
  std::vector<const char*> columns;
  bool unique;
  const char* where = nullptr;  // condition of a partial index
};

struct TableLayout {
  const char* name;      // generic name, also the table's name inside its file
  const char* suffix;    // "_P", "_F", ...
  std::vector<FieldDef> fields;
  std::vector<IndexDef> indexes;
  const char* orderColumn;  // order of the table component; nullptr = storage order
  bool hasIndexFile;
  bool hasMemoFile;
};

enum TableId { Persons, Families, Events, Multimedia, Sources, Repositories, TableCount };

const TableLayout& layout(TableId id);
// Layout whose generic name is `name` (case-insensitive), or nullptr.
const TableLayout* findLayout(const QString& name);

// Column declaration as stored in the table files.
QString declaredType(const FieldDef& f);
// Reverse of declaredType: recovers type and width from a stored declaration.
bool parseDeclaredType(const QString& decl, FieldType* type, int* width);

// CREATE TABLE and CREATE INDEX statements of a layout.
std::vector<QString> createStatements(const TableLayout& t);

}  // namespace vdl
