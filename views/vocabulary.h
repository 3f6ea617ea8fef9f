#pragma once
// Grid column titles of the record layouts, in the current language.
#include <QString>

#include "platform/settings.h"
#include "store/schema.h"

namespace vdl {

inline QString ColumnTitle(TableId table, const QString& field) {
  for (const auto& f : layout(table).fields)
    if (field.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
      return L(QString::fromUtf8(f.english), QString::fromUtf8(f.french));
  return field;
}

}  // namespace vdl
