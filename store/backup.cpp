#include "store/backup.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/dialogs.h"
#include "store/dm.h"
#include "store/engine.h"
#include "store/session.h"

namespace vdl {

namespace fs = std::filesystem;

namespace {

fs::path nativePath(const QString& path) { return fs::path(path.toStdU16String()); }

// Replaces `to` by `from` in one step, also when `to` exists.
bool replaceFile(const QString& from, const QString& to) {
  std::error_code ec;
  fs::rename(nativePath(from), nativePath(to), ec);
  return !ec;
}

// A table file with a journal beside it is in the middle of a write, or was
// left so by a crash: its bytes on disk are not a consistent table.
bool settled(const QString& file) {
  const QFileInfo journal(file + QStringLiteral("-journal"));
  return !(journal.exists() && journal.size() > 0);
}

// Only plain names in the target folder: no folder part, nothing absolute,
// no way up. A colon would name a drive or a data stream on Windows.
bool isBareFileName(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  return !name.contains('/') && !name.contains('\\') && !name.contains(':');
}

struct ArchiveReader {
  zip_t* za = nullptr;
  ~ArchiveReader() {
    if (za) zip_discard(za);
  }
};

// Writes one entry to `path`; true when it came out whole (size and
// checksum as the archive records them).
bool extractEntry(zip_t* za, zip_uint64_t index, const QString& path) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za, index, 0, &st) < 0) return false;
  zip_file_t* zf = zip_fopen_index(za, index, 0);
  if (!zf) return false;
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    zip_fclose(zf);
    return false;
  }
  QByteArray buffer(1 << 16, Qt::Uninitialized);
  zip_uint64_t total = 0;
  bool ok = true;
  for (;;) {
    const zip_int64_t n = zip_fread(zf, buffer.data(), zip_uint64_t(buffer.size()));
    if (n < 0) {
      ok = false;  // damaged data or a checksum that does not match
      break;
    }
    if (n == 0) break;
    if (out.write(buffer.constData(), n) != n) {
      ok = false;
      break;
    }
    total += zip_uint64_t(n);
  }
  if (zip_fclose(zf) != 0) ok = false;
  out.close();
  if (out.error() != QFileDevice::NoError) ok = false;
  if ((st.valid & ZIP_STAT_SIZE) && total != st.size) ok = false;
  return ok;
}

// Moves the files named `names` from `fromDir` into `toDir`. What they
// replace (with any journal of the replaced table) is first moved to
// `asideDir`; if one move fails every move is undone.
bool moveIntoPlace(const QString& fromDir, const QString& asideDir, const QString& toDir,
                   const QStringList& names) {
  std::vector<std::pair<QString, QString>> done;
  auto move = [&](const QString& from, const QString& to) {
    if (!replaceFile(from, to)) return false;
    done.emplace_back(from, to);
    return true;
  };
  bool ok = QDir().mkpath(asideDir);
  for (const QString& name : names) {
    for (const QString& file : {name, name + QStringLiteral("-journal")}) {
      if (ok && QFileInfo::exists(toDir + file)) ok = move(toDir + file, asideDir + file);
    }
  }
  for (const QString& name : names) {
    if (ok) ok = move(fromDir + name, toDir + name);
  }
  if (!ok) {
    for (auto it = done.rbegin(); it != done.rend(); ++it) replaceFile(it->second, it->first);
  }
  return ok;
}

// Unpacks the archive beside the database files first, so that a damaged
// archive or a refused entry leaves the database directory as it was.
// Returns the number of files restored, 0 when nothing was.
int restoreFiles(const QString& archivePath, const QString& dir) {
  QTemporaryDir scratch(dir + QStringLiteral(".restore-XXXXXX"));
  if (!scratch.isValid()) return 0;
  const QString fresh = withSeparator(scratch.filePath(QStringLiteral("new")));
  const QString aside = withSeparator(scratch.filePath(QStringLiteral("old")));
  if (!QDir().mkpath(fresh)) return 0;
  const int extracted = extractArchive(archivePath, fresh);
  if (extracted != kBackupFileCount) return 0;
  const QStringList names =
      QDir(fresh).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  if (names.size() != extracted) return 0;
  return moveIntoPlace(fresh, aside, dir, names) ? extracted : 0;
}

}  // namespace

const QStringList& backupSuffixes() {
  static const QStringList suffixes = {".vdl",  "_E.db", "_F.db", "_M.db", "_P.db",
                                       "_R.db", "_S.db", "_E.mb", "_F.mb", "_P.mb",
                                       "_S.mb", "_F.px", "_P.px", "_R.px", "_S.px"};
  return suffixes;
}

int addToArchive(const QString& archivePath, const QStringList& files,
                 const ZipSettings& settings) {
  int error = 0;
  zip_t* za =
      zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!za) return 0;
  int added = 0;
  for (const QString& file : files) {
    const QFileInfo info(file);
    // The library would take a missing file for an empty one.
    if (!info.isFile() || !info.isReadable()) continue;
    zip_source_t* source = zip_source_file(za, QFile::encodeName(file).constData(), 0, 0);
    if (!source) continue;
    const zip_int64_t index =
        zip_file_add(za, info.fileName().toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      continue;
    }
    const bool store = settings.storedExtensions.contains(info.suffix(), Qt::CaseInsensitive);
    if (zip_set_file_compression(za, zip_uint64_t(index), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 store ? 0 : zip_uint32_t(settings.level)) < 0) {
      zip_delete(za, zip_uint64_t(index));
      continue;
    }
    ++added;
  }
  // The files are read here; the library writes a temporary file beside the
  // archive and renames it only when everything went in.
  if (added == 0 || zip_close(za) < 0) {
    zip_discard(za);
    return 0;
  }
  return added;
}

int extractArchive(const QString& archivePath, const QString& targetDir) {
  ArchiveReader reader;
  int error = 0;
  reader.za =
      zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!reader.za) return 0;
  const zip_int64_t count = zip_get_num_entries(reader.za, 0);
  if (count <= 0) return 0;
  QStringList names;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(reader.za, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
    if (!raw) return 0;
    const QString name = QString::fromUtf8(raw);
    if (!isBareFileName(name)) return 0;
    names << name;
  }
  const QString dir = withSeparator(targetDir);
  QStringList written;
  for (zip_int64_t i = 0; i < count; ++i) {
    const QString path = dir + names[int(i)];
    const bool existed = QFileInfo::exists(path);
    if (!existed) written << path;
    if (existed || !extractEntry(reader.za, zip_uint64_t(i), path)) {
      for (const QString& w : written) QFile::remove(w);
      return 0;
    }
  }
  return int(count);
}

namespace {

QString text(bool french, const QString& english, const QString& frenchText) {
  return french ? frenchText : english;
}

}  // namespace

void BackupDatabase(const BackupContext& context) {
  const bool fr = context.french;
  const QString dir = withSeparator(context.databaseDirectory);
  const QString archive = dir + DatabaseName + QStringLiteral(".zip");

  if (QFileInfo::exists(archive) &&
      messageBox(MsgKind::Warning,
                 text(fr,
                      QStringLiteral("WARNING !!! The file :\n") + archive +
                          QStringLiteral("\nalready exists.\n\nDo you want to continue ?"),
                      QStringLiteral("ATTENTION !!! Le fichier :\n") + archive +
                          QStringLiteral("\nexiste déja.\n\nVoulez vous continuer ?")),
                 mbOK | mbAbort) != mbOK)
    return;

  QStringList files;
  for (const QString& suffix : backupSuffixes()) {
    const QString file = dir + DatabaseName + suffix;
    if (settled(file)) files << file;
  }

  // The previous archive stays until the new one is complete.
  const QString partial = archive + QStringLiteral(".part");
  QFile::remove(partial);
  int processed = 0;
  try {
    processed = addToArchive(partial, files, DM->ZipBuilder1);
    if (processed == kBackupFileCount && !replaceFile(partial, archive)) processed = 0;
  } catch (const std::exception&) {
    QFile::remove(partial);
    showMessage(text(fr, QStringLiteral("Error in Add; Fatal DLL Exception in Main"),
                     QStringLiteral("Erreur dans Add; Fatal DLL Exception dans Main")));
    return;
  }
  QFile::remove(partial);

  if (processed == kBackupFileCount) {
    messageBox(MsgKind::Information,
               text(fr,
                    QStringLiteral("The back-up of database\n\n\"") + DatabaseTitle +
                        QStringLiteral("\" \n\nhas been successfully done."),
                    QStringLiteral("La sauvegarde de la base de données\n\n\"") + DatabaseTitle +
                        QStringLiteral("\" \n\na été effectuée avec succès.")),
               mbOK);
  } else {
    messageBox(MsgKind::Error,
               text(fr,
                    QStringLiteral("There was a problem while trying to back-up database\n\n\"") +
                        DatabaseTitle + QStringLiteral("."),
                    QStringLiteral("Il y a eu un problème lors de la sauvegarde de la base de "
                                   "données\n\n\"") +
                        DatabaseTitle + QStringLiteral(".")),
               mbOK);
  }
}

void RestoreDatabase(const BackupContext& context) {
  const bool fr = context.french;
  const QString dir = withSeparator(context.databaseDirectory);
  QDir::setCurrent(dir);

  OpenDialog& dialog = DM->OpenDialog5;
  dialog.initialDir = dir;
  dialog.fileName.clear();
  dialog.title = text(fr, QStringLiteral("Zip file to restore"),
                      QStringLiteral("Choix du fichier Zip à restaurer"));
  if (!dialog.execute(context.parent)) return;
  const QString archive = dialog.fileName;
  if (!QFileInfo(archive).isFile()) return;

  // The database it may overwrite is told by the archive's own name and place.
  const QString marker = archive.left(archive.size() - 4) + QStringLiteral(".vdl");
  if (QFileInfo::exists(marker) &&
      messageBox(MsgKind::Warning,
                 text(fr,
                      QStringLiteral("WARNING !!! The database :\n") + marker +
                          QStringLiteral("\nalready exists.\n\nDo you want to overwrite it "
                                         "?\n\nWARNING : THE CURRENT DATA WILL DEFINITLY BE "
                                         "LOST."),
                      QStringLiteral("ATTENTION !!! La base de données :\n") + marker +
                          QStringLiteral("\nexiste déja.\n\nVoulez vous l'écraser ?\n\nATTENTION "
                                         ": LES DONNÉES ACTUELLES SERONT DÉFINITIVEMENT "
                                         "PERDUES.")),
                 mbOK | mbAbort) != mbOK)
    return;

  int processed = 0;
  try {
    processed = restoreFiles(archive, dir);
  } catch (const std::exception&) {
    showMessage(text(fr, QStringLiteral("Error in Extract; Fatal DLL Exception in Main"),
                     QStringLiteral("Erreur dans Extract; Fatal DLL Exception dans Main")));
    return;
  }

  if (processed == kBackupFileCount) {
    messageBox(MsgKind::Information,
               text(fr,
                    QStringLiteral("Restoration of backed-up database\n\n\"") + archive +
                        QStringLiteral("\" \n\nsuccessfully done."),
                    QStringLiteral("Restauration de la sauvegarde\n\n\"") + archive +
                        QStringLiteral("\" \n\ncorrectement effectuée.")),
               mbOK);
  } else {
    messageBox(
        MsgKind::Error,
        text(fr,
             QStringLiteral("There was a problem while trying to restore the back-up\n\n\"") +
                 archive + QStringLiteral("."),
             QStringLiteral("Il y a eu un problème durant la restauration de la sauvegarde\n\n\"") +
                 archive + QStringLiteral(".")),
        mbOK);
  }
}

}  // namespace vdl
