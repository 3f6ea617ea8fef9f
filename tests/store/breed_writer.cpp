// A copy of the program adding breeds as the breed window does, for the
// tests that run two at once on one database:
//   breed_writer <folder> <database name> <tag> <breeds>
// Each breed is created (the Create button), given a variety and two parents
// and validated, which finds or adds the family of the two parents. Once a
// Validation has stored its breed, a line says so:
//   <breed id> <family id> <pollen parent> <seed parent> <variety>
// A write that fails prints "! <what>" and the writer stops. It says "ready"
// once the database is open and begins at the line its input then gives, so
// that two copies begin together.
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>

#include "store/breeds.h"
#include "store/dm.h"
#include "store/session.h"

namespace {

using namespace vdl;

// The open of the main window, without the window.
void openDatabase(TDM& dm, const QString& folder, const QString& name) {
  SetDatabaseNames(name);
  dm.bindDatabase(folder);
  for (int i = 1; i <= 6; ++i) dm.table(i)->open();
  Query* q = dm.Query4;
  q->sql() << "select * from " + sqlName(PersonsTableName) << "order by 2,3";
  q->prepare();
  q->open();
  dm.installUpdateStatements(PersonsTableName);
  dm.readHighestIds();
  DatabaseIsOpen = true;
}

int addBreeds(TDM& dm, const QString& tag, int breeds) {
  Query* q = dm.Query4;
  // Parents among the breeds there at the start and those this copy adds:
  // mostly a new pair, so mostly a new family, now and then one the other
  // copy may be adding at the same moment.
  std::vector<int> parents;
  for (int id = 1; id <= MaxPersonId; ++id) parents.push_back(id);
  QRandomGenerator pick(qHash(tag));
  for (int n = 1; n <= breeds; ++n) {
    const int id = CreateBreed(dm);
    if (id == 0) {
      std::printf("! create\n");
      return 1;
    }
    // The user types into the window between Create and Validation, and
    // the other copy gets its turn at the tables.
    QThread::msleep(2);
    const int pollen = parents[pick.bounded(int(parents.size()))];
    const int seed = parents[pick.bounded(int(parents.size()))];
    const QString variety = QStringLiteral("%1-%2").arg(tag).arg(n);
    // What the boxes and the parent lists of the window put into the breed.
    q->edit();
    q->fieldByName("Given").setAsString(variety);
    q->fieldByName("Surname").setAsString(tag);
    q->fieldByName("Sex").setAsString(n % 2 ? "S" : "P");
    q->fieldByName("Father_id").setAsInteger(pollen);
    q->fieldByName("Mother_id").setAsInteger(seed);
    const BreedWrite written = ValidateBreed(dm, pollen, seed, QString());
    if (written.result != BreedWrite::Stored) {
      std::printf("! validation %d\n", int(written.result));
      return 1;
    }
    std::printf("%d %d %d %d %s\n", q->fieldByName("Person_id").asInteger(),
                q->fieldByName("Famc").asInteger(), pollen, seed, qPrintable(variety));
    std::fflush(stdout);
    parents.push_back(id);
    QThread::msleep(2);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 5) return 2;
  try {
    TDM dm;
    DM = &dm;
    openDatabase(dm, QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    std::printf("ready\n");
    std::fflush(stdout);
    for (int c = std::getchar(); c != '\n' && c != EOF;) c = std::getchar();
    return addBreeds(dm, QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]).toInt());
  } catch (const std::exception& e) {
    std::printf("! %s\n", e.what());
    return 1;
  }
}
