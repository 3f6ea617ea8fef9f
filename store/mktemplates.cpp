// Build tool: writes the fifteen table templates and a default configuration
// file into the program directory.
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "store/engine.h"
#include "store/filesets.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <program directory>\n", argv[0]);
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  try {
    vdl::writeTemplates(dir);
    vdl::writeDefaultConfig(vdl::withSeparator(dir) + "Verdanthelion.conf", 'E');
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
