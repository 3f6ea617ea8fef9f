// A writer to be killed: through the table engine, it adds the same number
// of rows to the breeds and the families table of a database in each
// transaction, over and over, until it is killed.
#include <QCoreApplication>
#include <cstdio>

#include "store/dataset.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) return 2;
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QString name = QString::fromLocal8Bit(argv[2]);
  vdl::Table persons("P"), families("F");
  for (auto [t, suffix] : {std::pair{&persons, "_P"}, std::pair{&families, "_F"}}) {
    t->setDatabaseName(folder);
    t->setTableName(name + suffix);
    t->open();
  }
  std::printf("ready\n");
  std::fflush(stdout);
  for (int id = persons.recordCount() + 1;; id += 50) {
    vdl::Engine::instance().transaction([&] {
      for (int i = id; i < id + 50; ++i) {
        persons.append();
        persons.fieldByName("Person_id").setAsInteger(i);
        persons.fieldByName("Given").setAsString(QStringLiteral("Seedling %1").arg(i));
        persons.post();
        families.append();
        families.fieldByName("Family_id").setAsInteger(i);
        families.fieldByName("Husband_id").setAsInteger(i);
        families.post();
      }
    });
  }
}
