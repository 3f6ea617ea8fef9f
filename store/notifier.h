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
  // The selected breed changed and the pedigree state was recomputed.
  void currentBreedChanged();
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
