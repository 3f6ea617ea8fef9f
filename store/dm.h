#pragma once
// The data module: the one owner of every table, query, data source, update
// object and file dialog of the program.
#include <QIcon>
#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>

#include "platform/dialogs.h"
#include "store/dataset.h"

namespace vdl {

// Settings of the archive component used by backup and restore.
struct ZipSettings {
  int level = 9;
  // Files with these extensions are stored without compression.
  QStringList storedExtensions = {"gif", "png", "z",   "zip", "zoo", "arc", "lzh", "arj", "taz",
                                  "tgz", "lha", "rar", "ace", "cab", "gz",  "gzip", "jar"};
};

class TDM : public QObject {
  Q_OBJECT
 public:
  TDM();
  ~TDM() override;

  Table *Table1, *Table2, *Table3, *Table4, *Table5, *Table6;
  Query *Query1, *Query2, *Query3, *Query4, *Query5, *Query6, *Query7, *Query8, *Query9, *Query10,
      *Query11;
  DataSource *DataSource2, *DataSource4, *DataSource5, *DataSource8, *DataSource9, *DataSource10,
      *DataSource11;
  UpdateSQL* UpdateSQL1;

  OpenDialog OpenDialog2, OpenDialog3, OpenPictureDialog1, OpenDialog4, OpenDialog5;
  // The pictures by the name of what shows them: the toolbar's buttons and
  // the page tabs, so that their order is the main window's alone.
  QMap<QString, QIcon> ImageList1;  // toolbar buttons
  QMap<QString, QIcon> ImageList2;  // page tabs
  ZipSettings ZipBuilder1;

  Table* table(int i) const;   // 1..6
  Query* query(int i) const;   // 1..11
  // Binds every table and query to a folder.
  void bindAll(const QString& dir);
  // Binds the tables and queries to the database of the current table names
  // in `folder`, the queries closed and emptied.
  void bindDatabase(const QString& folder);
  // Closes the six tables, in the order the program always closes them.
  void closeTables();
  // The highest identifiers of the open database into the id counters.
  void readHighestIds();
  // Installs the modify, insert and delete statements for the breeds table.
  void installUpdateStatements(const QString& personsTable);

  void Query4AfterPost(DataSet& ds);
  // The breed as the edit in the breed window started from: a modification
  // is written only if the stored row still holds it (another copy of the
  // program may have changed it meanwhile). Empty outside such an edit.
  std::vector<QVariant> BreedEditBase;
  void Table4AfterInsert(DataSet& ds);

 private:
  // Tells the notifier when the breed query's current record becomes
  // another breed.
  void watchSelectedBreed();
  int selectedBreed_ = 0;  // Person_id of the breed query's current record
};

inline TDM* DM = nullptr;

// The largest number stored in `column` of table `table` of the database
// in `dir`, read now (0 for an empty table).
int HighestStored(const QString& dir, const QString& table, const QString& column);

}  // namespace vdl
