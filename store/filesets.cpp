#include "store/filesets.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include "store/engine.h"
#include "store/schema.h"

namespace vdl {

const std::array<FileSetEntry, 15>& databaseFileSet() {
  static const std::array<FileSetEntry, 15> set = {{
      {".vdl", "VDL.ref", -1},
      {"_F.db", "FAMILIES_DB.ref", Families},
      {"_F.px", "FAMILIES_PX.ref", -1},
      {"_F.mb", "FAMILIES_MB.ref", -1},
      {"_P.db", "PERSONS_DB.ref", Persons},
      {"_P.px", "PERSONS_PX.ref", -1},
      {"_P.mb", "PERSONS_MB.ref", -1},
      {"_E.db", "EVENTS_DB.ref", Events},
      {"_E.mb", "EVENTS_MB.ref", -1},
      {"_M.db", "MULTIMED_DB.ref", Multimedia},
      {"_S.db", "SOURCE_DB.ref", Sources},
      {"_S.mb", "SOURCE_MB.ref", -1},
      {"_S.px", "SOURCE_PX.ref", -1},
      {"_R.db", "REPOSIT_DB.ref", Repositories},
      {"_R.px", "REPOSIT_PX.ref", -1},
  }};
  return set;
}

namespace {
void writeSmall(const QString& path, const QByteArray& content) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content) != content.size())
    throw EngineError(QStringLiteral("Cannot write %1").arg(path));
}
}  // namespace

void writeTemplates(const QString& dir) {
  QDir().mkpath(dir);
  const QString base = withSeparator(dir);
  for (const auto& e : databaseFileSet()) {
    const QString path = base + QLatin1String(e.templ);
    const QString suffix = QLatin1String(e.suffix);
    if (e.table >= 0) {
      createTableFile(path, layout(static_cast<TableId>(e.table)));
    } else if (suffix == ".vdl") {
      writeSmall(path, "Verdanthelion database\r\n");
    } else if (suffix.endsWith(".px")) {
      // Indexes live inside the table files; this file keeps the set's name.
      writeSmall(path, "Verdanthelion index (kept in the table file)\r\n");
    } else {
      writeSmall(path, "Verdanthelion memo (kept in the table file)\r\n");
    }
  }
}

void writeDefaultConfig(const QString& path, char language) {
  QByteArray bytes(300, '\0');
  bytes[40] = language;
  writeSmall(path, bytes);
}

}  // namespace vdl
