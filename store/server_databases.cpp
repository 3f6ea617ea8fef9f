/*
 * Creates, renames and destroys team databases by changing the server schema and the marker file
 * in an order that lets each step be undone: the schema first, then the marker, with the schema
 * step reversed when the marker step fails. New markers go through WriteNewFileWhole, so a marker
 * never appears half-written or over another file. Destroy moves the marker aside before dropping
 * the schema. The other functions ask the user's rights and turn refusals and broken markers into
 * text for the user.
 */
#include "store/server_databases.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "platform/settings.h"
#include "store/engine.h"
#include "store/server_tables.h"
#include "store/filesets.h"

namespace vdl {

namespace {

// SQLSTATE invalid_schema_name: the schema is not there.
constexpr const char* kNoSuchSchema = "3F000";

// Keeps the server's message without surrounding whitespace, and its SQLSTATE, which
// ServerRefusalText and DestroyServerDatabase test.
ServerRefusal refusalOf(const ServerError& e) {
  return {QString::fromUtf8(e.what()).trimmed(), e.sqlState};
}

}  // namespace

bool WriteNewFileWhole(const QString& path, const QByteArray& text) {
  const QFileInfo target(path);
  // A dangling symlink does not exist to QFileInfo, hence the second test; either way nothing is
  // written.
  if (target.exists() || target.isSymLink()) return false;
  QTemporaryFile tmp(target.absolutePath() + QStringLiteral("/.vdl-new-XXXXXX"));
  if (!tmp.open()) return false;
  tmp.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  // A short write, failed flush or failed sync leaves no file under the name; the hidden file goes
  // when tmp is destroyed.
  if (tmp.write(text) != text.size() || !tmp.flush() || !syncFile(tmp.fileName())) return false;
#ifdef Q_OS_UNIX
  // A link is refused when the name is taken, where a rename would replace.
  const bool linked = ::link(QFile::encodeName(tmp.fileName()).constData(),
                             QFile::encodeName(path).constData()) == 0;
#else
  tmp.close();
  const bool linked = QFile::copy(tmp.fileName(), path);
#endif
  syncFolder(target.absolutePath());
  return linked;
}

ServerCreateOutcome CreateServerDatabase(const ServerPlace& place, const QString& markerPath) {
  ServerCreateOutcome out;
  // A table file left under the name would stand for the server's table.
  const QString base = markerPath.chopped(4);
  for (const auto& e : databaseFileSet()) {
    const QFileInfo f(base + QLatin1String(e.suffix));
    if (f.exists() || f.isSymLink()) {
      out.problem = ServerCreateOutcome::NameUsed;
      return out;
    }
  }
  try {
    ServerConnection conn(place);
    CreateServerSchema(conn, place.schema);
    if (WriteNewFileWhole(markerPath, ServerMarkerText(place))) return out;
    // No marker names the schema: it goes again.
    try {
      DestroyServerSchema(conn, place.schema);
    } catch (const ServerError&) {
    }
    // The link also fails when another process took the name meanwhile, which counts as NameUsed
    // rather than a failed write.
    out.problem = QFileInfo::exists(markerPath) ? ServerCreateOutcome::NameUsed
                                                : ServerCreateOutcome::MarkerFailed;
  } catch (const ServerError& e) {
    out.problem = ServerCreateOutcome::ServerRefused;
    out.refusal = refusalOf(e);
  }
  return out;
}

bool RenameServerDatabase(const QString& markerPath, const ServerPlace& place,
                          const QString& newName, const QString& newMarker,
                          ServerRefusal* refusal) {
  ServerPlace renamed = place;
  renamed.schema = newName;
  try {
    ServerConnection conn(place);
    RenameServerSchema(conn, place.schema, newName);
    const auto putBack = [&] {
      try {
        RenameServerSchema(conn, newName, place.schema);
      } catch (const ServerError&) {
      }
    };
    if (!WriteNewFileWhole(newMarker, ServerMarkerText(renamed))) {
      putBack();
      return false;
    }
    // The old marker goes only after the new one exists; if removal fails, the new marker and the
    // schema name are both put back, and putBack swallows its own error.
    if (!QFile::remove(markerPath)) {
      QFile::remove(newMarker);
      putBack();
      return false;
    }
    syncFolder(QFileInfo(markerPath).absolutePath());
    return true;
  } catch (const ServerError& e) {
    *refusal = refusalOf(e);
    return false;
  }
}

bool DestroyServerDatabase(const QString& markerPath, const ServerPlace& place,
                           ServerRefusal* refusal) {
  const QFileInfo marker(markerPath);
  const QString folder = withSeparator(marker.absolutePath());
  QTemporaryDir scratch(folder + QLatin1String(kDestroyPrefix) + QStringLiteral("XXXXXX"));
  if (!scratch.isValid()) return false;
  // Removed by hand below: the marker may be in it.
  scratch.setAutoRemove(false);
  const QString aside = scratch.filePath(marker.fileName());
  // If the marker cannot be moved, the empty scratch folder is removed and the schema is left
  // untouched.
  if (!QFile::rename(marker.absoluteFilePath(), aside)) {
    QDir().rmdir(scratch.path());
    return false;
  }
  syncFolder(folder);
  try {
    ServerConnection conn(place);
    DestroyServerSchema(conn, place.schema);
  } catch (const ServerError& e) {
    // 3F000 means the schema is already gone, so destruction carries on as if the drop had
    // succeeded.
    if (e.sqlState != QLatin1String(kNoSuchSchema)) {
      // A kill from here on brings the marker back too (RecoverInterruptedWork).
      if (QFile::rename(aside, marker.absoluteFilePath())) QDir().rmdir(scratch.path());
      syncFolder(folder);
      *refusal = refusalOf(e);
      return false;
    }
  }
  // The decided file is written and synced only once the schema is gone, before the scratch folder
  // holding the marker is removed.
  QFile decided(scratch.filePath(QLatin1String(kDestroyDecided)));
  if (decided.open(QIODevice::WriteOnly)) decided.close();
  syncFile(decided.fileName());
  syncFolder(scratch.path());
  removePlanFolder(scratch.path(), QLatin1String(kDestroyDecided));
  return true;
}

std::optional<ServerRights> RightsOnServer(const ServerPlace& place, ServerRefusal* refusal) {
  try {
    // The connection the tables will use: asking costs no connection more.
    return QueryServerRights(Engine::instance().servers().connection(place), place.schema);
  } catch (const ServerError& e) {
    *refusal = refusalOf(e);
    return std::nullopt;
  }
}

QString BrokenServerMarker(const QString& markerPath) {
  QFile f(markerPath);
  if (!f.open(QIODevice::ReadOnly)) return {};
  // At most 64 KiB is read; text without the header is a file database's marker and yields empty
  // text, as does a marker that parses.
  const QByteArray text = f.read(1 << 16);
  if (!text.startsWith(kServerMarkerHeader)) return {};
  QString why;
  if (ParseServerMarker(text, &why)) return {};
  return why.isEmpty() ? L("it cannot be read.", "il ne peut pas être lu.") : why;
}

QString ReadOnlyRightsText() {
  return L("The server gives this user read-only rights on this database: the commands that "
           "write are off.",
           "Le serveur ne donne à cet utilisateur que le droit de lire cette base de données : "
           "les commandes qui écrivent sont désactivées.");
}

QString ServerRefusalText(const QString& what, const ServerRefusal& refusal,
                          const QString& outcome) {
  const QString& state = refusal.sqlState;
  QString why;
  // An empty state means the error did not come from the server, so it is told as the server not
  // being reached.
  if (state == QLatin1String("42P06"))
    why = L("the server already holds a database of this name.",
            "le serveur contient déjà une base de ce nom.");
  else if (state == QLatin1String("42501"))
    why = L("the server does not give this user the right to do it.",
            "le serveur ne donne pas à cet utilisateur le droit de le faire.");
  else if (state.isEmpty())
    why = L("the server could not be reached.", "le serveur n'a pas pu être joint.");
  else
    why = L("the server refused it.", "le serveur l'a refusé.");
  // The result reads: what and why on one line, the outcome on the next, then a blank line and the
  // server's own message.
  return what + why + "\n" + outcome + L("\n\nThe server says:\n", "\n\nLe serveur répond :\n") +
         refusal.message;
}

QString ServerLocationText(const ServerPlace& place) {
  return L("server ", "serveur ") + ServerPlaceText(place);
}

}  // namespace vdl
