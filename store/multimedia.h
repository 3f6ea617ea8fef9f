#pragma once
// The rules over multimedia links: MULTIMED rows of the data module's
// Table4, each naming a file for one breed.
#include <QString>

#include "store/dm.h"

namespace vdl {

// The per-breed filter of the links table: Person_id='<id>'.
QString MultimediaFilter(int personId);

// Opens dm.Query6 on the links of breed `personId` (Form, File_name, Title,
// Note), as the picture's window and the breed sheet list them.
void OpenLinksOfBreed(TDM& dm, int personId);

// Lists only the links of breed `personId` in dm.Table4 (the per-breed
// filter switched on), reading the table again only when the filter changes.
void FilterLinksOf(TDM& dm, int personId);

// True when the current link has a Form, File_name, Title or Note that is
// not empty: only such a link can be modified.
bool LinkHasContent(DataSet& links);

// A link needs its breed: whether breed `personId` can take a link.
enum class LinkBreed {
  Present,
  None,  // no breed: an id below 1
  Gone,  // no breed of the breeds table has the id (any more)
};
LinkBreed LinkBreedOf(TDM& dm, int personId);

// What AddMultimediaLink did.
enum class LinkAdded { Written, NoBreed, BreedGone, Refused };

// Adds a link for breed `personId` and writes it at once, if the breed can
// take it (LinkBreedOf). Refused when the table refused it; nothing of it
// is kept then.
LinkAdded AddMultimediaLink(TDM& dm, int personId, const QString& form, const QString& fileName,
                            const QString& title, const QString& note);

// Writes what was typed into the current link, if anything was. A link
// that another copy changed or deleted meanwhile throws EditConflict, the
// data set left as its post leaves it; a refusal throws too.
void ModifyCurrentLink(TDM& dm);

// Puts `fileName` into the current link and writes it at once. False when
// the table refused it; the link keeps its stored value then. A link that
// another copy changed or deleted meanwhile throws EditConflict, the data
// set left as its post leaves it.
bool SetLinkFileName(TDM& dm, const QString& fileName);

// Deletes the current link (never the file it names). False when the table
// refused it.
bool DeleteCurrentLink(TDM& dm);

}  // namespace vdl
