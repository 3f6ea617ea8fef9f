#pragma once
// Configuration: program directory from the registry, language letter and
// database directory from the 300-byte configuration file.
#include <QByteArray>
#include <QString>

#include "platform/settings.h"

namespace vdl {

inline QString StartDate;
inline QString StartTime;
// Mirror of the directory field of the configuration file (255 bytes + 0).
inline QByteArray DirectoryBuffer(256, '\0');

inline constexpr int kLanguageOffset = 40;
inline constexpr int kDirectoryOffset = 45;
inline constexpr int kDirectoryFieldSize = 255;

inline const QString kRegistryKey =
    QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Verdanthelion_V1.0");

// Start-up: registry, configuration file, start date and time.
void ReadStartupConfiguration();

// Writes the language letter and the directory field back in place.
// Returns false when the file cannot be opened.
bool WriteConfiguration(const QString& path, char language, const QByteArray& directoryField);

}  // namespace vdl
