#pragma once
// The tables of team databases as virtual tables of the engine's SQLite
// connection. Each statement that names one becomes statements on the
// server: constraints on the row key and on columns, the order of a list
// and a limit go to the server, so that a lookup is one round trip and a
// list is read keys first; what the server cannot judge as SQLite would
// (our case-insensitive LIKE and collation) is left to SQLite.
#include <QString>
#include <QSet>
#include <QStringList>
#include <array>
#include <map>
#include <vector>
#include <memory>

#include "store/schema.h"
#include "store/server.h"

struct sqlite3;

namespace vdl {

class ServerTables {
 public:
  explicit ServerTables(sqlite3* db);
  ~ServerTables();
  ServerTables(const ServerTables&) = delete;
  ServerTables& operator=(const ServerTables&) = delete;

  // The connection to `place`'s server, opened on first use and kept: one
  // per server, user and database, whatever the schema. Throws ServerError.
  ServerConnection& connection(const ServerPlace& place);
  // True once a team database's table was attached.
  bool inUse() const { return !links_.empty(); }
  // The module argument that makes a virtual table of `table` in `place`.
  int tableArgument(const ServerPlace& place, TableId table);

  // The engine's transactions: reads and writes between begin and commit
  // are one transaction on every server in use.
  void engineBegin();
  void engineCommit();  // throws ServerError when a server refuses the commit
  void engineRollback();

  // Reads of every server in use from beginSnapshot() to endSnapshot() see
  // the data as it was at their first read, whatever others commit
  // meanwhile: a backup's six tables belong together.
  void beginSnapshot();
  void endSnapshot();

  // True when other sessions changed `table` (a layout name) of `place`'s
  // schema since the last look at that table.
  bool changedElsewhere(const ServerPlace& place, const TableId table);


  // Reads in one round trip the breeds and families that a pedigree
  // (generationsUp 2, with the offspring) or the ancestor chart (6) looks
  // up around `personId`, and answers those lookups from them until
  // forgetNeighbourhood(). For the breeds and families tables of `place`.
  void readNeighbourhood(const ServerPlace& place, int personId, int generationsUp,
                         bool offspring);
  void forgetNeighbourhood();
  // Every ancestor of `personId` with its family's two parents (0 when
  // unknown), the breed itself first, in one round trip: the breed, pollen
  // parent, seed parent of each.
  std::vector<std::array<int, 3>> ancestorParents(const ServerPlace& place, int personId);

  struct Link;
  struct Rows;
  struct Target {
    Link* link;
    QString schema;
    TableId table;
    std::shared_ptr<Rows> kept;  // rows of a neighbourhood read ahead
    int mayWrite = -1;           // asked of the server once: -1 not yet
  };
  Target* target(int argument) const;
  // Asks the server once which of the schema's tables this user may write.
  void askRights(Target* asking);

 private:
  sqlite3* db_;
  std::map<QString, std::unique_ptr<Link>> links_;  // by server, user, database
  std::vector<std::unique_ptr<Target>> targets_;
  std::map<QString, QSet<QString>> changed_;  // per link and schema: the tables told
  std::map<QString, int> resetsSeen_;  // per link and schema
  int engineDepth_ = 0;
  bool snapshot_ = false;  // schemas told, per link, not yet asked for
};

}  // namespace vdl
