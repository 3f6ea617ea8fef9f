// The workbook reader on files made to hurt it, and on cells whose text is
// not stored as text: numbers shown as dates, formulas and their results.
#include <QFile>
#include <QTemporaryDir>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "exchange/workbook.h"
#include "platform/settings.h"
#include "tests/exchange/peers.h"
#include "tests/exchange/qstring_print.h"

namespace vdl::test {
namespace {

QByteArray u16(int v) {
  const char b[2] = {char(v & 0xFF), char((v >> 8) & 0xFF)};
  return QByteArray(b, 2);
}
QByteArray u32(uint32_t v) { return u16(int(v & 0xFFFF)) + u16(int(v >> 16)); }
QByteArray f64(double v) {
  QByteArray b(8, '\0');
  std::memcpy(b.data(), &v, 8);
  return b;
}
QByteArray record(int type, const QByteArray& data) { return u16(type) + u16(int(data.size())) + data; }
QByteArray bof(int kind) { return record(0x0809, u16(0x0600) + u16(kind) + QByteArray(12, '\0')); }
QByteArray eof() { return record(0x000A, {}); }
QByteArray number(int row, int col, double v) { return record(0x0203, u16(row) + u16(col) + u16(0) + f64(v)); }
QByteArray sheetOf(const QByteArray& cells) { return bof(0x0010) + cells + eof(); }

// A workbook stream: the globals with one sheet entry per `places` (each a
// place counted from the end of the globals) and the `extra` records, then
// `body`.
QByteArray workbookStream(const std::vector<qint64>& places, const QByteArray& extra,
                          const QByteArray& body) {
  auto globals = [&](qint64 base) {
    QByteArray g = bof(0x0005);
    for (qint64 place : places)
      g += record(0x0085, u32(uint32_t(base + place)) + QByteArray(2, '\0') + QByteArray("\x01\x00S", 3));
    return g + extra + eof();
  };
  return globals(globals(0).size()) + body;
}

// A compound file of 512-byte sectors holding `stream` as its Workbook
// stream, built by hand so that the stream may say anything.
QByteArray compoundFile(QByteArray stream) {
  if (stream.size() < 4096) stream.append(QByteArray(4096 - stream.size(), '\0'));  // no mini stream
  const uint32_t size = uint32_t(stream.size());
  stream.append(QByteArray((512 - stream.size() % 512) % 512, '\0'));
  const uint32_t sectors = uint32_t(stream.size() / 512);
  uint32_t fat = 1;
  while ((sectors + fat + 1 + 127) / 128 > fat) ++fat;
  EXPECT_LE(fat, 109u) << "no extra allocation sectors here";
  QByteArray header(512, '\0');
  header.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  header.replace(24, 8, u16(0x3E) + u16(3) + u16(0xFFFE) + u16(9));
  header.replace(32, 2, u16(6));
  header.replace(44, 24, u32(fat) + u32(sectors + fat) + u32(0) + u32(4096) + u32(0xFFFFFFFE) + u32(0));
  header.replace(68, 8, u32(0xFFFFFFFE) + u32(0));
  for (uint32_t i = 0; i < 109; ++i) header.replace(76 + 4 * int(i), 4, u32(i < fat ? sectors + i : 0xFFFFFFFF));
  QByteArray table;
  for (uint32_t s = 0; s < fat * 128; ++s)
    table += u32(s < sectors ? (s + 1 == sectors ? 0xFFFFFFFE : s + 1)
                 : s < sectors + fat ? 0xFFFFFFFD
                 : s == sectors + fat ? 0xFFFFFFFE
                                      : 0xFFFFFFFF);
  auto entry = [](const QString& name, int type, uint32_t child, uint32_t start, uint32_t bytes) {
    QByteArray e(128, '\0');
    for (int i = 0; i < name.size(); ++i) e.replace(2 * i, 2, u16(name[i].unicode()));
    e.replace(64, 4, u16(int(name.size() + 1) * 2) + QByteArray(1, char(type)) + QByteArray(1, '\1'));
    e.replace(68, 12, u32(0xFFFFFFFF) + u32(0xFFFFFFFF) + u32(child));
    e.replace(116, 8, u32(start) + u32(bytes));
    return e;
  };
  const QByteArray directory = entry("Root Entry", 5, 1, 0xFFFFFFFE, 0) + entry("Workbook", 2, 0xFFFFFFFF, 0, size) +
                               QByteArray(256, '\0');
  return header + stream + table + directory;
}

// What reading a file comes to: the error's text, or what `look` sees.
using Look = std::function<QString(const Workbook&)>;
QString outcomeOf(const QString& path, const Look& look) {
  try {
    return look(*Workbook::open(path));
  } catch (const WorkbookError& e) {
    return QString::fromUtf8(e.what());
  } catch (const std::bad_alloc&) {
    return "out of memory";
  }
}

qint64 addressSpace() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmSize:")) return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
  return -1;
}

// Run in a child process: reads `path` with the address space held to what
// it is now plus `budget`, then ends with 0 when the outcome is `expected`.
[[noreturn]] void readWithin(qint64 budget, const QString& path, const Look& look, const QString& expected) {
  rlimit old{};
  getrlimit(RLIMIT_AS, &old);
  const rlimit limit{rlim_t(addressSpace() + budget), old.rlim_max};
  if (addressSpace() < 0 || setrlimit(RLIMIT_AS, &limit) != 0) {
    std::fprintf(stderr, "no limit could be set\n");
    std::_Exit(2);
  }
  const QString outcome = outcomeOf(path, look);
  std::fprintf(stderr, "outcome: %s\n", outcome.toUtf8().constData());
  std::_Exit(outcome == expected ? 0 : 1);
}

// Files that announce or repeat far more than they hold: each is read in a
// child process whose memory may grow by a few times the file's size only.
// Before, every sheet entry pointing at one sheet read that sheet again,
// and a cell far down and right made each reading hold a whole empty
// sheet: gigabytes from a file of a few dozen kilobytes.
TEST(WorkbookReading, HostileFilesCostMemoryInProportionToTheirSize) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Language = 'E';
  QTemporaryDir dir;
  const QByteArray farCell = sheetOf(number(65535, 255, 7));

  std::vector<qint64> same(1500, 0), nested, apart;
  QByteArray nestedBody, apartBody;
  for (int k = 0; k < 1000; ++k) {
    nested.push_back(nestedBody.size());
    nestedBody += bof(0x0010);
  }
  nestedBody += number(65535, 255, 7);
  for (int k = 0; k < 1000; ++k) nestedBody += eof();
  for (int k = 0; k < 1000; ++k) {
    apart.push_back(apartBody.size());
    apartBody += farCell;
  }
  // Shared strings announcing four thousand million strings of which two
  // are there, and a cell of the second.
  const QByteArray manyStrings =
      record(0x00FC, u32(1) + u32(0xFFFFFFFF) + u16(3) + QByteArray(1, '\0') + "one" + u16(3) +
                         QByteArray(1, '\0') + "two");
  const QByteArray longString = record(0x00FC, u32(1) + u32(1) + u16(65535) + QByteArray(1, '\1') + "ab");

  const auto sheets = [](const Workbook& b) {
    return QString("%1 sheets, last far cell %2").arg(b.sheetCount()).arg(b.cell(b.sheetCount(), 65535, 255));
  };
  const auto secondString = [](const Workbook& b) { return b.cell(1, "B2"); };
  struct Case {
    const char* what;
    QByteArray stream;
    Look look;
    QString outcome;
  };
  const Case cases[] = {
      {"every entry names one sheet", workbookStream(same, {}, farCell), sheets,
       "the workbook's list of sheets points more than once into the same sheet"},
      {"entries point inside one another's sheets", workbookStream(nested, {}, nestedBody), sheets,
       "the workbook's list of sheets points more than once into the same sheet"},
      {"an entry points beyond the data", workbookStream({0x7FFFFF00}, {}, farCell), sheets,
       "the workbook's list of sheets points outside the file"},
      {"a thousand sheets of one far cell each", workbookStream(apart, {}, apartBody), sheets,
       "1000 sheets, last far cell 7"},
      {"a string count far beyond the strings", workbookStream({0}, manyStrings,
                                                              sheetOf(record(0x00FD, u16(1) + u16(1) + u16(0) + u32(1)))),
       secondString, "two"},
      {"a string announcing more characters than it has", workbookStream({0}, longString, farCell), sheets,
       "the workbook's shared strings are damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = dir.filePath(QString(c.what).replace(' ', '_') + ".xls");
    const QByteArray bytes = compoundFile(c.stream);
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    const qint64 budget = 64 * 1024 * 1024 + 16 * bytes.size();
    EXPECT_EXIT(readWithin(budget, path, c.look, c.outcome), testing::ExitedWithCode(0), "outcome");
  }
  // The refusal speaks the language in force.
  Language = 'F';
  const QString path = dir.filePath("french.xls");
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(compoundFile(cases[0].stream));
  out.close();
  EXPECT_EQ(outcomeOf(path, sheets),
            QString::fromUtf8("la liste des feuilles du classeur renvoie plusieurs fois dans la même feuille"));
  Language = 'E';
}

// The reading asks whether to go on as it goes and stops when told.
TEST(WorkbookReading, ProgressCanStopTheReading) {
  QTemporaryDir dir;
  std::vector<qint64> places;
  QByteArray body;
  for (int k = 0; k < 6; ++k) {
    places.push_back(body.size());
    body += sheetOf(number(k, 0, k));
  }
  const QString path = dir.filePath("six.xls");
  QFile out(path);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(compoundFile(workbookStream(places, {}, body)));
  out.close();
  std::vector<std::pair<qint64, qint64>> told;
  const auto read = Workbook::open(path, [&](qint64 done, qint64 total) {
    told.emplace_back(done, total);
    return true;
  });
  ASSERT_TRUE(read);
  EXPECT_EQ(read->cell(6, 5, 0), "5");
  ASSERT_GE(told.size(), 6u) << "told at least as each sheet begins";
  for (size_t i = 1; i < told.size(); ++i) {
    EXPECT_GT(told[i].first, told[i - 1].first);
    EXPECT_LE(told[i].first, told[i].second);
  }
  int asked = 0;
  EXPECT_EQ(Workbook::open(path, [&](qint64, qint64) { return ++asked < 3; }), nullptr);
  EXPECT_EQ(asked, 3) << "nothing more is read once told to stop";
}

// A number whose format shows a date reads as the program writes dates,
// in either date system of the workbook; other numbers stay numbers.
TEST(WorkbookReading, NumbersShownAsDatesReadAsTheProgramWritesDates) {
  QTemporaryDir dir;
  struct Case {
    const char* what;
    QJsonObject cell;
    const char* in1900;
    const char* in1904;  // nullptr: no such date in that system
  };
  const auto date = [](const char* iso, const char* format) { return QJsonObject{{"date", iso}, {"format", format}}; };
  const auto value = [](double v, const char* format) { return QJsonObject{{"number", v}, {"format", format}}; };
  const Case cases[] = {
      {"a date in a format of its own", date("2024-03-15", "DD/MM/YYYY"), "15 03 2024", "15 03 2024"},
      {"a built-in date format", date("1999-12-31", "M/D/YY"), "31 12 1999", "31 12 1999"},
      {"the day before the 1900 system's leap day", date("1900-02-28", "D-MMM-YY"), "28 02 1900", nullptr},
      {"the day after it", date("1900-03-01", "D-MMM-YY"), "01 03 1900", nullptr},
      {"a date in a locale's long form", date("2024-03-15", "[$-40C]dddd d mmmm yyyy"), "15 03 2024", "15 03 2024"},
      {"a date and a time", QJsonObject{{"datetime", "2024-03-15T10:30:00"}, {"format", "DD/MM/YYYY HH:MM"}},
       "15 03 2024 10:30", "15 03 2024 10:30"},
      {"a time of day", QJsonObject{{"time", "06:15:30"}, {"format", "h:mm:ss"}}, "06:15:30", "06:15:30"},
      {"minutes and seconds", QJsonObject{{"time", "00:12:34"}, {"format", "mm:ss"}}, "00:12:34", "00:12:34"},
      {"a number with decimals", value(45366, "0.00"), "45366", "45366"},
      {"letters in quotes", value(12, "\"day\" 0"), "12", "12"},
      {"elapsed hours", value(1.5, "[h]:mm"), "1.5", "1.5"},
  };
  for (bool in1904 : {false, true}) {
    SCOPED_TRACE(in1904 ? "1904" : "1900");
    QJsonArray rows;
    for (const Case& c : cases) rows.append(QJsonArray{c.what, c.cell});
    const QString path = dir.filePath(in1904 ? "1904.xls" : "1900.xls");
    writeWithXlwt(path, {QJsonObject{{"name", "Breeds"}, {"rows", rows}}}, in1904);
    const auto book = Workbook::open(path);
    for (int r = 0; r < int(std::size(cases)); ++r) {
      const char* expected = in1904 ? cases[r].in1904 : cases[r].in1900;
      if (!expected) continue;
      EXPECT_EQ(book->cell(1, r, 1), QString::fromUtf8(expected)) << cases[r].what;
    }
  }
}

// A formula's text is its stored result; the ones saved without a result,
// as xlwt writes every formula, are told apart from empty cells.
TEST(WorkbookReading, FormulaCellsReadAsTheirStoredResults) {
  QTemporaryDir dir;
  const QString path = dir.filePath("formulas.xls");
  QJsonArray rows;
  for (int r = 0; r < 4; ++r) rows.append(QJsonArray{QJsonObject{{"formula", QString("%1+1").arg(r)}}, "after"});
  writeWithXlwt(path, {QJsonObject{{"name", "Breeds"}, {"rows", rows}}});
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray bytes = f.readAll();
  f.close();
  // xlwt leaves every result "empty"; a spreadsheet would have stored one
  // of these in its place.
  const QByteArray kinds[] = {f64(42.5), QByteArray("\x01\x00\x01\x00\x00\x00\xFF\xFF", 8),
                              QByteArray("\x02\x00\x07\x00\x00\x00\xFF\xFF", 8)};
  for (int r = 0; r < 3; ++r) {
    const QByteArray head = u16(0x0006);
    const QByteArray none("\x03\x00\x00\x00\x00\x00\xFF\xFF", 8);
    qint64 at = -1;
    for (qint64 from = 0; (from = bytes.indexOf(head, from)) >= 0; ++from)
      if (bytes.mid(from + 4, 4) == u16(r) + u16(0) && bytes.mid(from + 10, 8) == none) at = from;
    ASSERT_GE(at, 0) << "formula of row " << r;
    bytes.replace(at + 10, 8, kinds[r]);
  }
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  f.close();
  const auto book = Workbook::open(path);
  EXPECT_EQ(book->cell(1, "A1"), "42.5");
  EXPECT_EQ(book->cell(1, "A2"), "TRUE");
  EXPECT_EQ(book->cell(1, "A3"), "#ERROR");
  EXPECT_EQ(book->cell(1, "A4"), "");
  EXPECT_EQ(book->cell(1, "B4"), "after");
  EXPECT_EQ(book->formulasWithoutResult(1), (std::vector<std::pair<int, int>>{{3, 0}}));
}

}  // namespace
}  // namespace vdl::test
