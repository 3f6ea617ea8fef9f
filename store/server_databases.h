#pragma once
// Create, rename and destroy of a team database: its schema on the server
// and its marker file in the database folder change together, all or
// nothing. The schema's own change is one transaction on the server; the
// marker is written whole under its final name or not at all, and the
// server step is undone when the marker step fails.
#include <QString>
#include <optional>

#include "store/filesets.h"
#include "store/server.h"
#include "store/server_schema.h"

namespace vdl {

struct ServerCreateOutcome {
  enum Problem { None, NameUsed, ServerRefused, MarkerFailed } problem = None;
  ServerRefusal refusal;  // for ServerRefused
  bool done() const { return problem == None; }
};
// Creates the schema `place.schema` and then the marker `markerPath`
// naming it. When a file of the name is there (marker or table), nothing
// is overwritten and the server is not asked.
ServerCreateOutcome CreateServerDatabase(const ServerPlace& place, const QString& markerPath);

// Renames the team database of `markerPath` (which names `place`): the
// schema becomes `newName`, and the marker `newMarker` names it. False with
// `refusal` set when the server refused; false alone when a marker could
// not be written or removed (nothing changed on either side).
bool RenameServerDatabase(const QString& markerPath, const ServerPlace& place,
                          const QString& newName, const QString& newMarker,
                          ServerRefusal* refusal);

// Destroys the schema that `markerPath` names, then the marker. The
// marker is first moved aside, so that it comes back if the server
// refuses, and a kill cannot leave it naming a dropped schema.
// A schema already gone is no reason to keep its marker.
bool DestroyServerDatabase(const QString& markerPath, const ServerPlace& place,
                           ServerRefusal* refusal);

// The rights of the current user on a team database, asked on the
// engine's connection to its server; nullopt with `refusal` set when the
// server cannot be asked.
std::optional<ServerRights> RightsOnServer(const ServerPlace& place, ServerRefusal* refusal);

// A marker file's text that starts like a team database's but cannot be
// read as one; empty when it is not, or when it reads well.
QString BrokenServerMarker(const QString& markerPath);

// Writes `text` as the new file `path`, whole or not at all: through a
// hidden file beside it, flushed, linked under its name only if that name
// is free.
bool WriteNewFileWhole(const QString& path, const QByteArray& text);

// The sentence that tells a read-only user why the commands that write
// are off.
QString ReadOnlyRightsText();
// Why the server refused, after `what` (in the user's language), then
// `outcome` (what was left as it was), then the server's own words.
QString ServerRefusalText(const QString& what, const ServerRefusal& refusal,
                          const QString& outcome);
// "server host/dbname", for the caption and the status line.
QString ServerLocationText(const ServerPlace& place);

}  // namespace vdl
