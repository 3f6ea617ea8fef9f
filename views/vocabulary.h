#pragma once
// Grid column titles and field labels of the record layouts, in the current
// language, and as rows of the windows' text tables.
#include <QString>
#include <initializer_list>
#include <utility>

#include "platform/settings.h"
#include "platform/texts.h"
#include "store/schema.h"

namespace vdl {

inline QString ColumnTitle(TableId table, const QString& field) {
  for (const auto& f : layout(table).fields)
    if (field.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
      return L(QString::fromUtf8(f.english), QString::fromUtf8(f.french));
  return field;
}

// Rows titling a grid's columns from the layout: the fields given, or every
// field of the table.
inline void addColumnTitles(TextTable& t, const char* grid, TableId table,
                            std::initializer_list<const char*> fields = {}) {
  for (const auto& f : layout(table).fields) {
    bool shown = fields.size() == 0;
    for (const char* name : fields) shown = shown || QLatin1String(name) == QLatin1String(f.name);
    if (shown) t.push_back({grid, TextRole::ColumnTitle, f.english, f.french, f.name});
  }
}

// Rows giving labels the field labels of PERSONS: (label, field) pairs.
inline void addFieldLabels(TextTable& t,
                           std::initializer_list<std::pair<const char*, const char*>> labels) {
  for (const auto& [label, field] : labels)
    for (const auto& f : layout(Persons).fields)
      if (f.labelEnglish && QLatin1String(field) == QLatin1String(f.name))
        t.push_back({label, TextRole::Caption, f.labelEnglish, f.labelFrench});
}

}  // namespace vdl
