#pragma once
// Keeps the windows of an open database in step with what other copies of
// the program commit to it: about once a second, while the program waits
// for the user, the table files are looked at; the data sets over a changed
// table are read again as soon as nothing edits them, and the pages redo
// what they show.
#include <QObject>
#include <QTimer>
#include <set>

#include "store/watch.h"

namespace vdl {

class DataSet;

class CopyWatch : public QObject {
  Q_OBJECT
 public:
  explicit CopyWatch(QObject* parent = nullptr);

  // Starts on the tables the data module was just bound to, before they
  // are read: a commit made meanwhile is seen at the first look. Stops by
  // itself when the database closes.
  void start();
  void stop();
  // What each tick does; nothing unless the program is idle.
  void look();

  static constexpr int kIntervalMs = 1000;

 private:
  // Waiting for the user: no command in the middle of its work, no dialog,
  // no window that keeps the main window locked.
  bool idle() const;
  // Something edits the rows of `ds`: it is read again once that ends.
  bool held(DataSet* ds) const;
  void reread(DataSet* ds);

  QTimer timer_;
  TableWatch tables_;
  std::set<DataSet*> stale_;
  bool breedsStale_ = false;    // the pedigree and the breed windows' state
  bool familiesStale_ = false;  // the families page's details
  bool looking_ = false;
};

}  // namespace vdl
