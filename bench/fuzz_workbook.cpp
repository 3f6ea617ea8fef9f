// vdl_fuzz_workbook <workbook.xls> [seconds] [seed]
// vdl_fuzz_workbook --make <seed.xls>     writes a seed workbook
//
// Reads mutated copies of a workbook for a while: bytes flipped, runs
// overwritten, the file cut, sector numbers and lengths bent toward the
// values that damage does. Every copy must end in a workbook or a
// WorkbookError; a crash, a hang or any other exception is a fault. Not part
// of the test run.
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

#include "exchange/workbook.h"

using namespace vdl;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: vdl_fuzz_workbook <workbook.xls> [seconds] [seed]\n");
    return 2;
  }
  if (QString::fromLocal8Bit(argv[1]) == "--make" && argc > 2) {
    // A seed workbook of our own writer: six sheets, long and wide texts.
    WorkbookWriter w;
    for (const char* name : {"Repositories", "Sources", "Multimedia", "Families", "Events", "Breeds"}) {
      w.addSheet(QString::fromLatin1(name));
      for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 6; ++c)
          w.setCell(r, c, r % 7 == 3 ? QString(3000 + r, QChar(0x4E00 + c)) : QString("cell %1 %2 é").arg(r).arg(c));
    }
    w.save(QString::fromLocal8Bit(argv[2]));
    return 0;
  }
  QFile in(QString::fromLocal8Bit(argv[1]));
  if (!in.open(QIODevice::ReadOnly)) return 2;
  const QByteArray original = in.readAll();
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
  std::mt19937 rng(argc > 3 ? unsigned(std::atoi(argv[3])) : 1u);
  QTemporaryDir tmp;
  const QString path = tmp.path() + "/case.xls";

  const uint32_t bent[] = {0, 1, 2, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFC, 0xFFFFFFFF, 0x7FFFFFFF, 109, 127, 128};
  QElapsedTimer clock;
  clock.start();
  long cases = 0, read = 0, refused = 0;
  while (clock.elapsed() < seconds * 1000LL) {
    QByteArray b = original;
    const int edits = 1 + int(rng() % 8);
    for (int e = 0; e < edits && !b.isEmpty(); ++e) {
      const int at = int(rng() % uint32_t(b.size()));
      switch (rng() % 5) {
        case 0: b[at] = char(rng()); break;
        case 1:
          for (int i = 0; i < 16 && at + i < b.size(); ++i) b[at + i] = char(rng());
          break;
        case 2: b.truncate(at); break;
        case 3: {  // a 32-bit field bent to a telling value, aligned as the formats align them
          const int a = at & ~3;
          if (a + 4 <= b.size()) {
            const uint32_t v = bent[rng() % (sizeof(bent) / sizeof(bent[0]))];
            for (int i = 0; i < 4; ++i) b[a + i] = char((v >> (8 * i)) & 0xFF);
          }
          break;
        }
        default: {  // a 16-bit record length or count bent
          const int a = at & ~1;
          if (a + 2 <= b.size()) {
            const uint16_t v = uint16_t(rng());
            b[a] = char(v & 0xFF);
            b[a + 1] = char(v >> 8);
          }
        }
      }
    }
    QFile out(path);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(b);
    out.close();
    ++cases;
    try {
      auto wb = Workbook::open(path);
      for (int s = 1; s <= wb->sheetCount(); ++s) {
        (void)wb->sheetName(s);
        for (int r = 0; r < 50; ++r) (void)wb->cell(s, r, 0);
      }
      ++read;
    } catch (const WorkbookError&) {
      ++refused;
    }
  }
  std::printf("%ld mutated workbooks in %d s: %ld read, %ld refused with an error\n", cases, seconds,
              read, refused);
  return 0;
}
