#pragma once
// One object that tells the pages what happened to the data, so that they
// need not know each other: whoever changes the data says what changed, the
// pages that show it subscribe and refresh themselves. A window that wants
// another breed shown asks here too, and the PEDIGREE page answers.
#include <QObject>

namespace vdl {

class Notifier : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 signals:
  // ---- The open database.
  // A database was opened and its breed list is ready.
  void databaseOpened();
  // The open database is about to close (Close, Open, Create, Destroy,
  // quitting): whatever edits it must stop now, before its tables go.
  void databaseClosing();

  // ---- Changes this program made, sent once the write is stored.
  void breedCreated(int id);
  void breedChanged(int id);
  void breedDeleted(int id);
  // Families were added, changed or removed.
  void familiesChanged();

  // The current record of the breed query (DM->Query4) is now another
  // breed, whatever moved it: a click, the keys, a locate, a reorder, a
  // deletion. Sent once per change, when the query is browsing again.
  void currentBreedChanged();
  // The pedigree state was recomputed for the selected breed: what draws
  // from it (the multimedia tab, an open chart) follows.
  void pedigreeRefreshed();

  // Another copy of the program (or another program) committed to the open
  // database, and the data sets over what it changed were read again. First
  // what shows the selected breed and its pedigree is redone, then what
  // shows the families; neither comes while the breed is being edited.
  void breedsChangedElsewhere();
  void familiesChangedElsewhere();

  // ---- Requests, answered by the PEDIGREE page before the signal returns.
  // Make breed `id` the selected breed of the breed lists, then refresh the
  // pedigree view (a jump, a multimedia link, a chart re-rooted). A breed
  // no longer there leaves the selection alone and, for an id above 0, is
  // told in a warning; the view is refreshed all the same.
  void selectBreedRequested(int id);
  // The same, the view shown only when that changed the selected breed (a
  // search hit: the search itself refreshes nothing).
  void followBreedRequested(int id);
  // Refresh the pedigree view for the selected breed now (a Validation, a
  // reorder of the breed list).
  void pedigreeRefreshRequested();
  // Show the selected breed now if it, or what it shows, changed since the
  // last refresh: for a command that must leave it shown when it returns,
  // without a second refresh when one came already.
  void showSelectionRequested();
};

// The one notifier of the program.
Notifier& notifier();

}  // namespace vdl
