#pragma once
// One object that tells the pages what happened to the data, so that they
// need not know each other: they subscribe to the signals they care about.
#include <QObject>

namespace vdl {

class Notifier : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 signals:
  // The open database is about to close (Close, Open, Create, Destroy,
  // quitting): whatever edits it must stop now, before its tables go.
  void databaseClosing();
  // The current record of the breed query (DM->Query4) is now another
  // breed, whatever moved it: a click, the keys, a locate, a reorder, a
  // deletion. Sent once per change, when the query is browsing again.
  void currentBreedChanged();
  // The pedigree state was recomputed for the selected breed: what draws
  // from it (the multimedia tab, an open chart) follows.
  void pedigreeRefreshed();
  // Breeds were added, changed or removed.
  void breedsChanged();
  // Another copy of the program (or another program) committed to the open
  // database, and the data sets over what it changed were read again. First
  // what shows the selected breed and its pedigree is redone, then what
  // shows the families; neither comes while the breed is being edited.
  void breedsChangedElsewhere();
  void familiesChangedElsewhere();
};

// The one notifier of the program.
Notifier& notifier();

}  // namespace vdl
