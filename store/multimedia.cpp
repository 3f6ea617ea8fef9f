#include "store/multimedia.h"

#include "store/breeds.h"
#include "store/session.h"

namespace vdl {

QString MultimediaFilter(int personId) {
  return QStringLiteral("Person_id='%1'").arg(personId);
}

void OpenLinksOfBreed(TDM& dm, int personId) {
  OpenLookup(dm.Query6, "select Form, File_name, Title, Note from " + sqlName(MultimediaTableName),
             "where Person_ID=:param1", personId);
}

void FilterLinksOf(TDM& dm, int personId) {
  Table* t = dm.Table4;
  const QString filter = MultimediaFilter(personId);
  if (t->filtered() && t->filter() == filter) return;
  if (t->filtered() && t->active()) {
    // A new filter on a filtered table: read it once, not first unfiltered.
    t->close();
    t->setFilter(filter);
    t->open();
    return;
  }
  t->setFilter(filter);
  t->setFiltered(true);
}

bool LinkHasContent(DataSet& links) {
  if (!links.active() || links.isEmpty()) return false;
  for (const char* name : {"Form", "File_name", "Title", "Note"}) {
    Field* f = links.findField(QLatin1String(name));
    if (f && !f->asString().isEmpty()) return true;
  }
  return false;
}

LinkBreed LinkBreedOf(TDM& dm, int personId) {
  if (personId < 1) return LinkBreed::None;
  return ReadBreed(dm, personId).found ? LinkBreed::Present : LinkBreed::Gone;
}

LinkAdded AddMultimediaLink(TDM& dm, int personId, const QString& form, const QString& fileName,
                            const QString& title, const QString& note) {
  // Whoever adds it (the tab, an import), a link never names no breed.
  switch (LinkBreedOf(dm, personId)) {
    case LinkBreed::None: return LinkAdded::NoBreed;
    case LinkBreed::Gone: return LinkAdded::BreedGone;
    case LinkBreed::Present: break;
  }
  Table* t = dm.Table4;
  try {
    t->insert();
    t->fieldByName("Person_id").setAsInteger(personId);
    t->fieldByName("Form").setAsString(form);
    t->fieldByName("File_name").setAsString(fileName);
    t->fieldByName("Title").setAsString(title);
    t->fieldByName("Note").setAsString(note);
    t->post();
    return LinkAdded::Written;
  } catch (const EngineError& e) {
    if (t->active()) t->cancel();
    if (dynamic_cast<const EngineDiskFull*>(&e)) throw;  // the user's to know
    return LinkAdded::Refused;
  }
}

void ModifyCurrentLink(TDM& dm) {
  if (dm.Table4->state() == DataSetState::Edit) dm.Table4->post();
}

bool SetLinkFileName(TDM& dm, const QString& fileName) {
  Table* t = dm.Table4;
  // Values typed into an open edit go with the file name; a refusal must
  // not throw them away.
  const bool wasEditing = t->state() == DataSetState::Edit;
  QVariant before;
  try {
    t->edit();
    Field& f = t->fieldByName("File_name");
    before = f.value();
    f.setAsString(fileName);
    t->post();
    return true;
  } catch (const EditConflict&) {
    // Not a refusal: the user is told what another copy did, and the edit
    // goes on from it with the chosen name (or is gone with the link).
    throw;
  } catch (const EngineError& e) {
    if (!t->active()) return false;
    if (wasEditing)
      t->fieldByName("File_name").setValue(before);
    else
      t->cancel();
    if (dynamic_cast<const EngineDiskFull*>(&e)) throw;  // the user's to know
    return false;
  }
}

bool DeleteCurrentLink(TDM& dm) {
  try {
    dm.Table4->deleteRecord();
    return true;
  } catch (const EngineDiskFull&) {
    throw;  // the user's to know, not a refusal
  } catch (const EngineError&) {
    return false;
  }
}

}  // namespace vdl
