/*
 * Polls the six tables of the open database once a second and rereads the data sets over any table
 * another program changed, deferring the ones being edited. A changed table marks its data sets in
 * stale_, and a change to breeds or families also sets breedsStale_ and familiesStale_. Each tick
 * rereads every stale set that is not held and keeps the held ones for a later tick. The pages are
 * told through the notifier only once the breed list Query4 is free, and families only once Table2
 * is free as well. A closing database stops the timer and drops all pending state.
 */
#include "shell/copy_watch.h"

#include <QApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QThread>

#include "platform/system.h"
#include "shell/database_commands.h"
#include "shell/fp.h"
#include "store/dm.h"
#include "store/notifier.h"
#include "store/session.h"
#include "views/fs2.h"
#include "views/input_blocker.h"
#include "views/multimedia_page.h"
#include "views/sources_page.h"

namespace vdl {

CopyWatch::CopyWatch(QObject* parent) : QObject(parent) {
  // The timer is only configured here; start() arms it. Because the closing signal stops the
  // watch, no tick can read tables that were just closed.
  timer_.setInterval(kIntervalMs);
  connect(&timer_, &QTimer::timeout, this, &CopyWatch::look);
  connect(&notifier(), &Notifier::databaseClosing, this, &CopyWatch::stop);
}

void CopyWatch::start() {
  // Stopping first clears any stale marks left from a previous database before the new watch
  // begins.
  stop();
  tables_.watch(DM->Table1->databaseName(),
                {PersonsTableName, FamiliesTableName, EventsTableName, MultimediaTableName,
                 SourcesTableName, RepositoriesTableName});
  timer_.start();
}

void CopyWatch::stop() {
  timer_.stop();
  tables_.stop();
  stale_.clear();
  breedsStale_ = familiesStale_ = false;
}

bool CopyWatch::idle() const {
  // Each test rules out a moment when rereading could disturb the user: messages being pumped,
  // blocked input, a modal dialog or popup, a nested event loop (loop level above 1), or a missing
  // or disabled main window.
  return !pumpingMessages() && !InputBlocker::active() && !QApplication::activeModalWidget() &&
         !QApplication::activePopupWidget() && QThread::currentThread()->loopLevel() <= 1 &&
         Form1 && Form1->isEnabled();
}

bool CopyWatch::held(DataSet* ds) const {
  // A data set in any state but Browse counts as held, so rows being inserted or edited are never
  // replaced under the user.
  if (ds->state() != DataSetState::Browse) return true;
  // The breed list is also held while it has pending updates or while Form3 is visible.
  if (ds == DM->Query4)
    return DM->Query4->updatesPending() || (Form3 && Form3->isVisible());
  if (ds == DM->Table5) return SourcesView && SourcesView->editing();
  if (ds == DM->Table4) return MultimediaEditMode == 2;
  return false;
}

void CopyWatch::reread(DataSet* ds) {
  // Other data sets refresh in place; only the breed query needs its current row restored.
  if (ds != DM->Query4) {
    ds->refresh();
    return;
  }
  // The selected breed stays selected, known by its number.
  Query* q = DM->Query4;
  // The id is taken before the refresh. A value of 0 means the list was empty, and then nothing is
  // relocated.
  const int id = q->isEmpty() ? 0 : q->fieldByName("Person_id").asInteger();
  q->refresh();
  // locate runs only when the refresh left the cursor on a different breed.
  if (id > 0 && !q->isEmpty() && q->fieldByName("Person_id").asInteger() != id)
    q->locate("Person_id", id, false);
}

void CopyWatch::look() {
  // looking_ keeps a tick that fires while a reread or a message box pumps events from starting a
  // second pass. The scope guard clears it on every exit, including an exception.
  if (looking_ || !DatabaseIsOpen || !DM || !tables_.watching() || !idle()) return;
  looking_ = true;
  const auto done = qScopeGuard([this] { looking_ = false; });

  // Changed names are matched to the six tables by name. The persons table also marks the breed
  // query that reads it.
  for (const QString& table : tables_.changed()) {
    for (int i = 1; i <= 6; ++i)
      if (DM->table(i)->tableName() == table) stale_.insert(DM->table(i));
    if (table == PersonsTableName) stale_.insert(DM->Query4);
    // A pedigree is made of breeds and of the families that join them.
    if (table == PersonsTableName || table == FamiliesTableName) breedsStale_ = familiesStale_ = true;
  }

  // The count is taken before any reread so that a change in the number of breeds can be shown.
  const int breedsBefore = DM->Table1->recordCount();
  for (auto it = stale_.begin(); it != stale_.end();) {
    DataSet* ds = *it;
    // Held sets stay in stale_ and are tried again at the next tick. Inactive sets are dropped
    // without being read.
    if (ds->active() && held(ds)) {
      ++it;
      continue;
    }
    it = stale_.erase(it);
    if (!ds->active()) continue;
    try {
      reread(ds);
    } catch (const std::exception& e) {
      // A failed reread is shown and the loop goes on. The set has already left stale_, so it is
      // tried again only when its table changes again.
      showException(e);
    }
  }
  // The count that the status line gave at the open follows.
  const int breedsNow = DM->Table1->recordCount();
  // The status line changes only while it still shows the loaded text for the old count, so any
  // other message stays on screen. For example, with 120 breeds before and 121 now, the text for
  // 120 becomes the text for 121.
  if (breedsNow != breedsBefore && Form1->Label15->text() == Form1->statusShown(DatabaseLoadedText(breedsBefore)))
    Form1->setStatus(DatabaseLoadedText(breedsNow), QColor(0, 128, 0));

  // The flags stay set until the breed list has been reread and is not held, so the pages rebuild
  // from current rows.
  const bool breedsFree = !stale_.count(DM->Query4) && !held(DM->Query4);
  if (breedsStale_ && breedsFree) {
    breedsStale_ = false;
    emit notifier().breedsChangedElsewhere();
  }
  if (familiesStale_ && breedsFree && !stale_.count(DM->Table2) && !held(DM->Table2)) {
    familiesStale_ = false;
    emit notifier().familiesChangedElsewhere();
  }
}

}  // namespace vdl
