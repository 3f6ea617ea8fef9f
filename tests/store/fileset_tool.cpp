// Runs one command on a database's files, to be killed part way by the
// tests (see killshim.c):
//   fileset_tool rename <marker> <new name> <folder>
//   fileset_tool destroy <marker>
//   fileset_tool restore <archive> <folder>
#include <QString>

#include "store/backup.h"
#include "store/filesets.h"

int main(int argc, char** argv) {
  using namespace vdl;
  const QString command = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  auto arg = [&](int i) { return i < argc ? QString::fromLocal8Bit(argv[i]) : QString(); };
  if (command == "rename") return RenameDatabaseFiles(arg(2), arg(3), arg(4)).done() ? 0 : 1;
  if (command == "destroy") return DestroyDatabaseFiles(arg(2)).done() ? 0 : 1;
  if (command == "restore") return RestoreArchive(arg(2), arg(3)).done() ? 0 : 1;
  return 2;
}
