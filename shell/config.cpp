/*
 * Reads the start-up settings. The program folder comes from the registry entry's Path value, or
 * from a default when the key or the value is missing, and it becomes the current directory. The
 * configuration file in that folder supplies the language letter at byte 40 and the database
 * folder from the 255-byte field at byte 45. DirectoryBuffer mirrors that field, so a folder that
 * does not exist is replaced by the program folder both in memory and in the file.
 * WriteConfiguration later writes both fields back in place. The start date and time are taken
 * last, even when the file could not be opened.
 */
#include "shell/config.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>

#include "platform/dialogs.h"
#include "platform/system.h"
#include "store/engine.h"

namespace vdl {

namespace {

// On Windows this is a fixed install folder, elsewhere the executable's own folder. The Windows
// literal ends with a backslash and the other path goes through withSeparator, because callers
// append file names directly, as ConfigFilePath does below.
QString defaultProgramDirectory() {
#ifdef Q_OS_WIN
  return QStringLiteral("c:\\Program files\\Verdanthelion_V1.0\\");
#else
  // The Windows folder cannot exist here: the running program's own folder.
  return withSeparator(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
#endif
}

// The field is padded with zeros, so the text stops at the first zero byte, or runs to the end of
// the buffer when there is none, and is decoded with the local 8-bit codec. For a 256-byte buffer
// holding an 8-character path followed by zeros, end is 8 and only those 8 bytes are decoded.
QString textOfBuffer(const QByteArray& buffer) {
  const int end = buffer.indexOf('\0');
  return QString::fromLocal8Bit(end < 0 ? buffer : buffer.left(end));
}

}  // namespace

void ReadStartupConfiguration() {
  bool keyExists = false;
  // keyExists tells a missing key apart from a key without a usable Path value. Each failure shows
  // its own message, then falls back to the default folder.
  const auto path = readRegistryString(kRegistryKey, QStringLiteral("Path"), &keyExists);
  if (!keyExists) {
    // The language is not known yet, so this is shown in French.
    showMessage(L("The registry key App Paths\\Verdanthelion_V1.0 does not exist",
                  "La clé App Paths\\Verdanthelion_V1.0 n'existe pas"));
    ProgramDirectory = defaultProgramDirectory();
  } else if (!path || path->trimmed().isEmpty()) {
    // Without a path the configuration would be read from wherever the
    // program happened to start: say where the entry is missing.
    QString where;
#ifndef Q_OS_WIN
    where = L(" (registry file " + registryFile() + ")", " (fichier de registre " + registryFile() + ")");
#endif
    showMessage(L("The registry key App Paths\\Verdanthelion_V1.0 has no value \"Path\"" + where,
                  "La clé App Paths\\Verdanthelion_V1.0 n'a pas de valeur \"Path\"" + where));
    ProgramDirectory = defaultProgramDirectory();
  } else {
    // absolutePath drops the trailing separator, so it is added back. A relative Path resolves
    // against whatever directory is current at this moment.
    ProgramDirectory = withSeparator(QDir(*path).absolutePath());
  }
  // This is set before any file is read, so relative names used afterwards resolve inside the
  // program folder.
  QDir::setCurrent(ProgramDirectory);
  ConfigFilePath = ProgramDirectory + "Verdanthelion.conf";

  QFile file(ConfigFilePath);
  // ExistingOnly keeps a missing file from being created empty. ReadWrite is needed because the
  // directory field may be rewritten below.
  if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
    messageBox(MsgKind::Error,
               L("Cannot open file \"Verdanthelion.conf\" for reading",
                 "Impossible d'ouvrir le fichier \"Verdanthelion.conf\" en lecture"),
               mbOK);
  } else {
    // A field is taken only when both its seek and its read succeed. A short file leaves Language
    // and the buffer as they were.
    if (file.seek(kLanguageOffset)) {
      char c;
      if (file.read(&c, 1) == 1) Language = c;
    }
    if (file.seek(kDirectoryOffset)) {
      const QByteArray field = file.read(kDirectoryFieldSize);
      // Only the bytes actually read are replaced. On a short read the rest of the 256-byte
      // buffer, including its final zero, stays unchanged.
      DirectoryBuffer.replace(0, field.size(), field);
    }
    // A hand-edited folder without its separator would put the files beside
    // it, under names that begin with the folder's.
    DatabaseDirectory = absoluteFolder(textOfBuffer(DirectoryBuffer));
    // An empty field means the program folder.
    if (DatabaseDirectory.isEmpty()) DatabaseDirectory = ProgramDirectory;
    if (!QDir(DatabaseDirectory).exists()) {
      messageBox(MsgKind::Warning,
                 L("The directory indicated in the configuration file is : \n" + DatabaseDirectory +
                       "\n\nTHIS DIRECTORY DOES NOT EXIST !! \n\nThe default directory : \n" +
                       ProgramDirectory + "\nwill be used.",
                   "Le répertoire indiqué dans le fichier de configuration est : \n" +
                       DatabaseDirectory +
                       "\n\nCE REPERTOIRE N'EXISTE PAS !! \n\nUtilisation du répertoire par "
                       "défaut : \n" +
                       ProgramDirectory),
                 mbYes);
      DatabaseDirectory = ProgramDirectory;
      // At most 254 bytes are kept, so the terminating zero at index text.size() stays inside the
      // 255-byte field that is written back.
      const QByteArray text = DatabaseDirectory.toLocal8Bit().left(kDirectoryFieldSize - 1);
      DirectoryBuffer.replace(0, text.size(), text);
      DirectoryBuffer[text.size()] = '\0';
      // The whole field is written, padding included, so the file no longer names the missing
      // folder.
      if (file.seek(kDirectoryOffset)) file.write(DirectoryBuffer.constData(), kDirectoryFieldSize);
    }
    file.close();
  }

  const QDateTime now = QDateTime::currentDateTime();
  // Both are formatted with the system locale: the date in its short form, the time in its long
  // form.
  StartDate = QLocale::system().toString(now.date(), QLocale::ShortFormat);
  StartTime = QLocale::system().toString(now.time(), QLocale::LongFormat);
}

bool WriteConfiguration(const QString& path, char language, const QByteArray& directoryField) {
  QFile file(path);
  // Written in place: the bytes outside the two fields are never touched.
  if (!file.open(QIODevice::ReadWrite)) return false;
  // A failed language write skips the directory write through the && chain. directoryField must
  // hold at least kDirectoryFieldSize bytes, since that many are written from its data. A failed
  // seek or write also returns false.
  bool ok = file.seek(kLanguageOffset) && file.write(&language, 1) == 1;
  ok = ok && file.seek(kDirectoryOffset) &&
       file.write(directoryField.constData(), kDirectoryFieldSize) == kDirectoryFieldSize;
  file.close();
  return ok;
}

}  // namespace vdl
