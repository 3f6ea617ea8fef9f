/*
 * Builds the data module: six tables and eleven queries owned by this object, with one live query
 * whose posts are held in a cache and reach its table through an update object. The constructor
 * also joins seven data sources to their data sets, sets the dialogs' file filters, loads the
 * icons and installs the handlers. bindDatabase points every data set at a folder and names the
 * tables, and readHighestIds reuses three queries to read the largest identifiers. The breed
 * query's post handler writes a modification through ModifyBreed and then commits the cache. Its
 * watcher tells the notifier when the selected breed changes. HighestStored reads a maximum
 * through the engine without any data set.
 */
#include "store/dm.h"

#include <QDir>
#include <QFileInfo>

#include "store/breeds.h"
#include "store/notifier.h"
#include "store/session.h"

namespace vdl {

TDM::TDM() {
  setObjectName("DM");
  Table1 = new Table("Table1", this);
  Table1->setIndexFieldName("Person_id");
  Table2 = new Table("Table2", this);
  Table3 = new Table("Table3", this);
  Table4 = new Table("Table4", this);
  Table5 = new Table("Table5", this);
  Table6 = new Table("Table6", this);
  Query1 = new Query("Query1", this);
  Query2 = new Query("Query2", this);
  Query3 = new Query("Query3", this);
  Query4 = new Query("Query4", this);
  Query5 = new Query("Query5", this);
  Query6 = new Query("Query6", this);
  Query7 = new Query("Query7", this);
  Query8 = new Query("Query8", this);
  Query9 = new Query("Query9", this);
  Query10 = new Query("Query10", this);
  Query11 = new Query("Query11", this);

  UpdateSQL1 = new UpdateSQL(this);
  UpdateSQL1->setObjectName("UpdateSQL1");
  UpdateSQL1->setDataSet(Query4);
  // Query4 is live and caches its updates, so its posts stay held until commitUpdates writes them
  // through UpdateSQL1.
  Query4->setRequestLive(true);
  Query4->setCachedUpdates(true);
  Query4->setUpdateObject(UpdateSQL1);
  Query8->setRequestLive(true);
  // New families, sources and repositories get their number when stored.
  Table2->setNumberedField(QStringLiteral("Family_id"));
  Table5->setNumberedField(QStringLiteral("Source_id"));
  Table6->setNumberedField(QStringLiteral("Repository_id"));

  // Each source is a child of the module, so it is destroyed with it.
  auto source = [this](const char* name, DataSet* ds) {
    auto* s = new DataSource(name, this);
    s->setDataSet(ds);
    return s;
  };
  DataSource2 = source("DataSource2", Table2);
  DataSource4 = source("DataSource4", Query4);
  DataSource5 = source("DataSource5", Query1);
  DataSource8 = source("DataSource8", Query5);
  DataSource9 = source("DataSource9", Query6);
  DataSource10 = source("DataSource10", Table4);
  DataSource11 = source("DataSource11", Table5);

  OpenDialog2.filter = "Verdanthelion databases|*.vdl|*.*|*.*";
  OpenDialog3.filter = "*.jpg|*.jpg|*.bmp|*.bmp|*.*|*.*";
  OpenPictureDialog1.filter = "Jpeg + Bitmap|*.jpg;*.bmp|Jpeg (*.jpg)|*.jpg|Bitmap (*.bmp)|*.bmp";
  OpenPictureDialog1.picturePreview = true;
  OpenDialog4.filter = "Excel files|*.xls";
  OpenDialog5.filter = "*.zip|*.zip";

  // ToolButton<n>.svg goes on the button of that name, tab_<page>.svg on
  // the tab of page _<page>.
  const QDir icons(QStringLiteral(":/icons"));
  // Keys are the base names as they stand, e.g. ToolButton3.svg under "ToolButton3".
  for (const QFileInfo& f : icons.entryInfoList({QStringLiteral("ToolButton*.svg")}))
    ImageList1.insert(f.completeBaseName(), QIcon(f.filePath()));
  // mid(4) drops the "tab_" prefix: tab_Notes.svg is stored under "_Notes".
  for (const QFileInfo& f : icons.entryInfoList({QStringLiteral("tab_*.svg")}))
    ImageList2.insert(QLatin1Char('_') + f.completeBaseName().mid(4), QIcon(f.filePath()));

  Query4->afterPost = [this](DataSet& ds) { Query4AfterPost(ds); };
  Table4->afterInsert = [this](DataSet& ds) { Table4AfterInsert(ds); };
  // Both signals are watched: a move while browsing, and the return to Browse after an edit or
  // insert.
  connect(Query4, &DataSet::recordChanged, this, &TDM::watchSelectedBreed);
  connect(Query4, &DataSet::stateChanged, this, &TDM::watchSelectedBreed);
}

void TDM::watchSelectedBreed() {
  // An edit or insert is not a selection; closing the query for a reorder
  // is not one either: the breed it reopens on is compared with the last.
  if (!Query4->active() || Query4->state() != DataSetState::Browse) return;
  // An empty query or one without a Person_id column counts as breed 0.
  const Field* id = Query4->isEmpty() ? nullptr : Query4->findField(QStringLiteral("Person_id"));
  const int now = id ? id->asInteger() : 0;
  // Moving to another record of the same breed emits nothing.
  if (now == selectedBreed_) return;
  selectedBreed_ = now;
  emit notifier().currentBreedChanged();
}

TDM::~TDM() = default;

Table* TDM::table(int i) const {
  Table* t[] = {Table1, Table2, Table3, Table4, Table5, Table6};
  // Indexes are 1-based; anything outside 1..6 gives null.
  return i >= 1 && i <= 6 ? t[i - 1] : nullptr;
}

Query* TDM::query(int i) const {
  Query* q[] = {Query1, Query2, Query3, Query4,  Query5, Query6,
                Query7, Query8, Query9, Query10, Query11};
  return i >= 1 && i <= 11 ? q[i - 1] : nullptr;
}

void TDM::bindAll(const QString& dir) {
  for (int i = 1; i <= 6; ++i) table(i)->setDatabaseName(dir);
  for (int i = 1; i <= 11; ++i) query(i)->setDatabaseName(dir);
}

void TDM::bindDatabase(const QString& folder) {
  bindAll(folder);
  // Queries are closed and their SQL emptied so that none can run an old statement against the new
  // folder.
  for (int i = 1; i <= 11; ++i) {
    query(i)->close();
    query(i)->sql().clear();
  }
  Table1->setTableName(PersonsTableName);
  Table2->setTableName(FamiliesTableName);
  Table3->setTableName(EventsTableName);
  Table4->setTableName(MultimediaTableName);
  Table5->setTableName(SourcesTableName);
  Table6->setTableName(RepositoriesTableName);
}

void TDM::closeTables() {
  for (Table* t : {Table4, Table2, Table3, Table1, Table5, Table6})
    if (t->active()) t->close();
}

void TDM::readHighestIds() {
  // The query's previous statement is replaced and the query stays open on the one-row result; max
  // over an empty table is NULL, which asInteger reads as 0.
  auto highest = [](Query* q, const QString& column, const QString& table) {
    q->close();
    q->sql().clear();
    q->sql() << "select max(" + column + ") from " + sqlName(table);
    q->prepare();
    q->open();
    return q->field(0).asInteger();
  };
  MaxPersonId = highest(Query1, "Person_id", PersonsTableName);
  MaxFamilyId = highest(Query8, "Family_id", FamiliesTableName);
  MaxSourceId = highest(Query7, "Source_id", SourcesTableName);
}

void TDM::installUpdateStatements(const QString& personsTable) {
  InstallBreedStatements(*UpdateSQL1, personsTable);
}

void TDM::Query4AfterPost(DataSet&) {
  // Only a modification writes through the modify statement; creations and
  // deletions reach the table when the cache is committed.
  if (PersonEditMode == 1) {
    // The base belongs to the breed being posted, or to none.
    const int key = Query4->fieldIndex(QStringLiteral("Person_id"));
    // The base is used only when its Person_id equals the posted one: a base holding 7 with a
    // posted 7 is used, a posted 9 falls back to the post's old values.
    const bool based = key >= 0 && size_t(key) < BreedEditBase.size() &&
                       size_t(key) < Query4->lastPosted().size() &&
                       BreedEditBase[size_t(key)].toInt() == Query4->lastPosted()[size_t(key)].toInt();
    const std::vector<QVariant>& base = based ? BreedEditBase : Query4->lastPostedOld();
    switch (ModifyBreed(*this, Query4->lastPosted(), base)) {
      case BreedModified::ChangedElsewhere:
        // Throwing here skips commitUpdates, so the cache keeps what was posted.
        throw EditConflict(QStringLiteral("The breed was changed or deleted by another copy"));
      case BreedModified::Written:
        // The base moves to what was just written, so the next post of the same edit compares
        // against it.
        if (based) BreedEditBase = Query4->lastPosted();
        // Whichever post wrote it: a Validation or the cursor's move.
        if (key >= 0 && size_t(key) < Query4->lastPosted().size())
          emit notifier().breedChanged(Query4->lastPosted()[size_t(key)].toInt());
        break;
      case BreedModified::Unchanged:
        break;
    }
  }
  // Reached after any outcome but a conflict: writes held creations and deletions, empties the
  // cache and re-reads the rows.
  Query4->commitUpdates();
}

// A new multimedia row is tied to the current person before the user fills it.
void TDM::Table4AfterInsert(DataSet& ds) { ds.fieldByName("Person_id").setAsInteger(CurrentPersonId); }

int HighestStored(const QString& dir, const QString& table, const QString& column) {
  // resolve attaches the table file and Hold keeps the alias while the statement runs; no row or a
  // NULL maximum both give 0.
  Engine& eng = Engine::instance();
  const Engine::Resolved r =
      eng.resolve("select max(\"" + column + "\") from " + sqlName(table), dir);
  const Engine::Hold hold(eng, r);
  Statement st(eng.db(), r.sql);
  return st.step() ? st.column(0).toInt() : 0;
}

}  // namespace vdl
