// Reads Excel 97-2003 workbooks: the OLE2 compound file, its "Workbook"
// stream, and from it the sheet list, the shared strings and the cells as
// text. Every chain and offset in the file is checked before it is
// followed: a damaged file ends with WorkbookError, never a crash or a loop.
#include <QFile>
#include <QtEndian>
#include <cmath>
#include <cstring>

#include "exchange/workbook.h"

namespace vdl {

namespace {

[[noreturn]] void fail(const char* why) { throw WorkbookError(why); }

uint16_t get16(const QByteArray& b, qint64 at) {
  if (at < 0 || at + 2 > b.size()) fail("the workbook is cut short");
  return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8));
}
uint32_t get32(const QByteArray& b, qint64 at) {
  if (at < 0 || at + 4 > b.size()) fail("the workbook is cut short");
  return uint32_t(uint8_t(b[at])) | (uint32_t(uint8_t(b[at + 1])) << 8) |
         (uint32_t(uint8_t(b[at + 2])) << 16) | (uint32_t(uint8_t(b[at + 3])) << 24);
}

constexpr uint32_t kEnd = 0xFFFFFFFE;

// The compound file: sectors, allocation tables and the directory.
class CompoundFile {
 public:
  explicit CompoundFile(QByteArray file) : f_(std::move(file)) {
    static const unsigned char magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (f_.size() < 512 || std::memcmp(f_.constData(), magic, 8) != 0)
      fail("not an Excel 97-2003 workbook");
    const uint16_t shift = get16(f_, 30);
    if (shift != 9 && shift != 12) fail("the workbook's sector size is not valid");
    sector_ = 1 << shift;
    sectors_ = uint32_t((f_.size() - sector_ + sector_ - 1) / sector_);
    miniCutoff_ = get32(f_, 56);

    // The allocation table, from the header's slots and the extra
    // allocation sectors.
    const uint32_t fatCount = get32(f_, 44);
    if (fatCount > sectors_) fail("the workbook's allocation table is damaged");
    std::vector<uint32_t> fatSectors;
    for (int i = 0; i < 109 && fatSectors.size() < fatCount; ++i) fatSectors.push_back(get32(f_, 76 + 4 * i));
    uint32_t difat = get32(f_, 68);
    for (uint32_t steps = 0; fatSectors.size() < fatCount; ++steps) {
      if (difat >= sectors_ || steps > sectors_) fail("the workbook's allocation table is damaged");
      const qint64 base = offsetOf(difat);
      const int per = sector_ / 4 - 1;
      for (int i = 0; i < per && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(get32(f_, base + 4 * i));
      difat = get32(f_, base + 4 * per);
    }
    for (uint32_t s : fatSectors) {
      if (s >= sectors_) fail("the workbook's allocation table is damaged");
      const qint64 base = offsetOf(s);
      for (int i = 0; i < sector_ / 4; ++i) fat_.push_back(get32(f_, base + 4 * i));
    }

    directory_ = chain(fat_, get32(f_, 48), sector_, [this](uint32_t s) { return offsetOf(s); },
                       f_, -1);
  }

  // The stream of the directory entry named `name`; empty when none.
  bool stream(const QString& name, QByteArray* out) {
    for (qint64 at = 0; at + 128 <= directory_.size(); at += 128) {
      const uint8_t type = uint8_t(directory_[at + 66]);
      if (type != 2) continue;
      const int bytes = std::min<int>(get16(directory_, at + 64), 64);
      QString entry;
      for (int i = 0; i + 3 < bytes; i += 2) entry += QChar(get16(directory_, at + i));
      if (entry.compare(name, Qt::CaseInsensitive) != 0) continue;
      const uint32_t start = get32(directory_, at + 116);
      const qint64 size = get32(directory_, at + 120);
      if (size < miniCutoff_) {
        // Small streams live in the root entry's mini stream.
        const QByteArray mini = miniStream();
        std::vector<uint32_t> miniFat;
        const QByteArray mf = chain(fat_, get32(f_, 60), sector_,
                                    [this](uint32_t s) { return offsetOf(s); }, f_, -1);
        for (qint64 i = 0; i + 4 <= mf.size(); i += 4) miniFat.push_back(get32(mf, i));
        *out = chain(miniFat, start, 64, [](uint32_t s) { return qint64(s) * 64; }, mini, size);
      } else {
        *out = chain(fat_, start, sector_, [this](uint32_t s) { return offsetOf(s); }, f_, size);
      }
      if (out->size() < size) fail("the workbook is cut short");
      out->truncate(int(size));
      return true;
    }
    return false;
  }

 private:
  qint64 offsetOf(uint32_t s) const { return qint64(s + 1) * sector_; }

  QByteArray miniStream() {
    const uint32_t start = get32(directory_, 116);
    const qint64 size = get32(directory_, 120);
    return chain(fat_, start, sector_, [this](uint32_t s) { return offsetOf(s); }, f_, size);
  }

  // Follows a chain of sectors of `table` from `start`, taking `size`
  // bytes (or the whole chain for -1); a chain that runs out of the table
  // or comes back on itself is damage.
  template <class Offset>
  static QByteArray chain(const std::vector<uint32_t>& table, uint32_t start, int sectorSize,
                          Offset offset, const QByteArray& from, qint64 size) {
    QByteArray out;
    uint32_t s = start;
    std::vector<bool> seen(table.size());
    while (s != kEnd && (size < 0 || out.size() < size)) {
      // Each sector at most once: a chain that comes back is damage.
      if (s >= table.size() || seen[s]) fail("the workbook's sector chains are damaged");
      seen[s] = true;
      const qint64 at = offset(s);
      if (at < 0 || at + sectorSize > from.size()) {
        // A last sector cut short at the end of the file still counts.
        if (at >= 0 && at < from.size()) out.append(from.mid(at));
        else fail("the workbook is cut short");
        break;
      }
      out.append(from.constData() + at, sectorSize);
      s = table[s];
    }
    return out;
  }

  QByteArray f_;
  int sector_ = 512;
  uint32_t sectors_ = 0;
  qint64 miniCutoff_ = 4096;
  std::vector<uint32_t> fat_;
  QByteArray directory_;
};

// Record data of the shared string table, SST and CONTINUE records as
// segments: a string's characters carry on in the next segment after a
// byte that restates their width.
class Segments {
 public:
  void add(QByteArray b) { parts_.push_back(std::move(b)); }
  bool atEnd() const { return part_ >= parts_.size(); }
  uint8_t byte() {
    settle();
    return uint8_t(parts_[part_][pos_++]);
  }
  uint16_t u16() { return uint16_t(byte() | (byte() << 8)); }
  uint32_t u32() { return uint32_t(u16()) | (uint32_t(u16()) << 16); }
  void skip(uint32_t n) {
    while (n > 0) {
      settle();
      const uint32_t here = std::min<uint32_t>(n, uint32_t(parts_[part_].size() - pos_));
      pos_ += here;
      n -= here;
    }
  }
  // `count` characters, the first `wide` or not; the width is restated at
  // each new segment.
  QString chars(int count, bool wide) {
    QString s;
    s.reserve(count);
    while (s.size() < count) {
      if (pos_ >= parts_[part_].size()) {
        next();
        if (parts_[part_].isEmpty()) fail("the workbook's shared strings are damaged");
        wide = uint8_t(parts_[part_][pos_++]) & 1;
        continue;
      }
      // As many characters as this segment holds, in one piece.
      const QByteArray& p = parts_[part_];
      const int left = int(count - s.size());
      if (wide) {
        const int n = std::min<int>(left, int((p.size() - pos_) / 2));
        if (n == 0) fail("the workbook's shared strings are damaged");
        const qsizetype at = s.size();
        s.resize(at + n);
        qFromLittleEndian<char16_t>(p.constData() + pos_, n, reinterpret_cast<char16_t*>(s.data() + at));
        pos_ += 2 * n;
      } else {
        const int n = std::min<int>(left, int(p.size() - pos_));
        s += QLatin1String(p.constData() + pos_, n);
        pos_ += n;
      }
    }
    return s;
  }

 private:
  void settle() {
    while (part_ < parts_.size() && pos_ >= parts_[part_].size()) next();
    if (part_ >= parts_.size()) fail("the workbook's shared strings are damaged");
  }
  void next() {
    ++part_;
    pos_ = 0;
    if (part_ >= parts_.size()) fail("the workbook's shared strings are damaged");
  }
  std::vector<QByteArray> parts_;
  size_t part_ = 0;
  qint64 pos_ = 0;
};

// A string with its length, flags, and the rich-text and phonetic parts
// that readers skip.
QString unicodeString(Segments& in, bool longLength) {
  const int count = longLength ? in.u16() : in.byte();
  const uint8_t flags = in.byte();
  uint16_t runs = 0;
  uint32_t ext = 0;
  if (flags & 0x08) runs = in.u16();
  if (flags & 0x04) ext = in.u32();
  QString s = in.chars(count, flags & 1);
  in.skip(uint32_t(runs) * 4 + ext);
  return s;
}

// A number as a spreadsheet shows it in a text: whole numbers without a
// decimal part.
QString numberText(double v) {
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
    return QString::number(qint64(v));
  return QString::number(v, 'g', 15);
}

double rkValue(uint32_t rk) {
  double v;
  if (rk & 2) {
    v = double(int32_t(rk) >> 2);
  } else {
    const uint64_t bits = uint64_t(rk & 0xFFFFFFFC) << 32;
    std::memcpy(&v, &bits, 8);
  }
  return rk & 1 ? v / 100 : v;
}

double doubleAt(const QByteArray& b, qint64 at) {
  if (at + 8 > b.size()) fail("the workbook is cut short");
  double v;
  std::memcpy(&v, b.constData() + at, 8);
  return v;
}

}  // namespace

class WorkbookReader {
 public:
  static std::unique_ptr<Workbook> read(const QByteArray& file) {
    CompoundFile cf(file);
    QByteArray s;
    if (!cf.stream(QStringLiteral("Workbook"), &s)) {
      if (cf.stream(QStringLiteral("Book"), &s)) fail("the workbook is in a format older than Excel 97");
      fail("not an Excel workbook");
    }
    auto wb = std::unique_ptr<Workbook>(new Workbook);
    WorkbookReader r(s, *wb);
    r.globals();
    return wb;
  }

 private:
  WorkbookReader(const QByteArray& s, Workbook& wb) : s_(s), wb_(wb) {}

  struct Record {
    uint16_t type;
    qint64 data;
    int size;
  };
  static void need(const Record& r, int least) {
    if (r.size < least) fail("the workbook's records are damaged");
  }
  bool recordAt(qint64 at, Record* r) const {
    if (at + 4 > s_.size()) return false;
    r->type = get16(s_, at);
    r->size = get16(s_, at + 2);
    r->data = at + 4;
    if (r->data + r->size > s_.size()) fail("the workbook is cut short");
    return true;
  }

  void globals() {
    Record r;
    if (!recordAt(0, &r) || r.type != 0x0809 || r.size < 4) fail("not an Excel workbook");
    if (get16(s_, r.data) != 0x0600) fail("the workbook is in a format older than Excel 97");
    std::vector<std::pair<uint32_t, QString>> sheets;
    qint64 at = r.data + r.size;
    while (recordAt(at, &r)) {
      at = r.data + r.size;
      if (r.type == 0x000A) break;  // EOF
      if (r.type == 0x0085) {       // a sheet
        need(r, 8);
        const uint32_t offset = get32(s_, r.data);
        const uint8_t kind = uint8_t(s_[r.data + 5]);
        Segments name;
        name.add(s_.mid(r.data + 6, r.size - 6));
        const QString n = unicodeString(name, false);
        if (kind == 0) sheets.emplace_back(offset, n);  // worksheets, not charts or macros
      } else if (r.type == 0x00FC) {  // shared strings and their continuations
        Segments sst;
        sst.add(s_.mid(r.data, r.size));
        Record c;
        while (recordAt(at, &c) && c.type == 0x003C) {
          sst.add(s_.mid(c.data, c.size));
          at = c.data + c.size;
        }
        sst.u32();
        const uint32_t unique = sst.u32();
        for (uint32_t i = 0; i < unique && !sst.atEnd(); ++i)
          wb_.strings_.push_back(unicodeString(sst, true));
      }
    }
    shared_ = int32_t(wb_.strings_.size());
    for (const auto& [offset, name] : sheets) sheet(offset, name);
  }

  void put(Workbook::Sheet& sheet, int row, int col, int32_t string) {
    if (row < 0 || row >= kSheetRows || col < 0 || col > 255) return;
    if (sheet.rows.size() <= size_t(row)) sheet.rows.resize(size_t(row) + 1);
    auto& cells = sheet.rows[size_t(row)];
    if (cells.size() <= size_t(col)) cells.resize(size_t(col) + 1, -1);
    cells[size_t(col)] = string;
  }
  void putText(Workbook::Sheet& sheet, int row, int col, const QString& text) {
    wb_.strings_.push_back(text);
    put(sheet, row, col, int32_t(wb_.strings_.size() - 1));
  }

  void sheet(uint32_t offset, const QString& name) {
    Workbook::Sheet sh;
    sh.name = name;
    Record r;
    if (!recordAt(offset, &r) || r.type != 0x0809) fail("the workbook's sheet list is damaged");
    qint64 at = r.data + r.size;
    int depth = 0;  // charts and other substreams inside the sheet
    int pendingRow = -1, pendingCol = -1;  // a formula whose text result follows
    while (recordAt(at, &r)) {
      at = r.data + r.size;
      const qint64 d = r.data;
      if (r.type == 0x0809) {
        ++depth;
        continue;
      }
      if (r.type == 0x000A) {
        if (depth-- == 0) break;
        continue;
      }
      if (depth > 0) continue;
      static const std::pair<uint16_t, int> kLeast[] = {
          {0x00FD, 10}, {0x0204, 8}, {0x00D6, 8}, {0x0203, 14}, {0x027E, 10},
          {0x00BD, 6},  {0x0205, 8}, {0x0006, 20}, {0x0207, 3}};
      for (const auto& [type, least] : kLeast)
        if (r.type == type) need(r, least);
      switch (r.type) {
        case 0x00FD: {  // a cell of the shared strings
          const uint32_t i = get32(s_, d + 6);
          if (i < uint32_t(shared_)) put(sh, get16(s_, d), get16(s_, d + 2), int32_t(i));
          break;
        }
        case 0x0204:    // a cell of its own text
        case 0x00D6: {  // rich text
          Segments text;
          text.add(s_.mid(d + 6, r.size - 6));
          putText(sh, get16(s_, d), get16(s_, d + 2), unicodeString(text, true));
          break;
        }
        case 0x0203:  // a number
          putText(sh, get16(s_, d), get16(s_, d + 2), numberText(doubleAt(s_, d + 6)));
          break;
        case 0x027E:  // a number in its compact form
          putText(sh, get16(s_, d), get16(s_, d + 2), numberText(rkValue(get32(s_, d + 6))));
          break;
        case 0x00BD: {  // several compact numbers in a row
          const int row = get16(s_, d), first = get16(s_, d + 2);
          const int count = (r.size - 6) / 6;
          for (int k = 0; k < count; ++k)
            putText(sh, row, first + k, numberText(rkValue(get32(s_, d + 4 + 6 * k + 2))));
          break;
        }
        case 0x0205: {  // a boolean or an error
          const uint8_t v = uint8_t(s_[d + 6]), isError = uint8_t(s_[d + 7]);
          putText(sh, get16(s_, d), get16(s_, d + 2),
                  isError ? QStringLiteral("#ERROR") : v ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
          break;
        }
        case 0x0006: {  // a formula: its last computed value
          const int row = get16(s_, d), col = get16(s_, d + 2);
          if (uint8_t(s_[d + 12]) == 0xFF && uint8_t(s_[d + 13]) == 0xFF) {
            const uint8_t kind = uint8_t(s_[d + 6]);
            if (kind == 0) {
              pendingRow = row;  // the text follows in a STRING record
              pendingCol = col;
            } else if (kind == 1) {
              putText(sh, row, col, s_[d + 8] ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
            }
          } else {
            putText(sh, row, col, numberText(doubleAt(s_, d + 6)));
          }
          break;
        }
        case 0x0207: {  // the text result of the formula before
          if (pendingRow >= 0) {
            Segments text;
            text.add(s_.mid(d, r.size));
            putText(sh, pendingRow, pendingCol, unicodeString(text, true));
          }
          pendingRow = -1;
          break;
        }
        default:
          break;
      }
    }
    wb_.sheets_.push_back(std::move(sh));
  }

  const QByteArray& s_;
  Workbook& wb_;
  int32_t shared_ = 0;
};

std::unique_ptr<Workbook> Workbook::open(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw WorkbookError(("cannot read " + path + ": " + f.errorString()).toStdString());
  return WorkbookReader::read(f.readAll());
}

QString Workbook::sheetName(int position) const {
  if (position < 1 || position > sheetCount()) throw WorkbookError("the workbook has no such sheet");
  return sheets_[size_t(position - 1)].name;
}

QString Workbook::cell(int position, int row, int column) const {
  if (position < 1 || position > sheetCount()) throw WorkbookError("the workbook has no such sheet");
  const Sheet& s = sheets_[size_t(position - 1)];
  if (row < 0 || size_t(row) >= s.rows.size()) return {};
  const auto& cells = s.rows[size_t(row)];
  if (column < 0 || size_t(column) >= cells.size() || cells[size_t(column)] < 0) return {};
  return strings_[size_t(cells[size_t(column)])];
}

QString Workbook::cell(int position, const QString& address) const {
  int row = 0, column = 0;
  if (!cellAddress(address, &row, &column)) return {};
  return cell(position, row, column);
}

}  // namespace vdl
