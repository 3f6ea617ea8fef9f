// Reads Excel 97-2003 workbooks: the OLE2 compound file, its "Workbook"
// stream, and from it the sheet list, the shared strings and the cells as
// text. Every chain and offset in the file is checked before it is
// followed: a damaged file ends with WorkbookError, never a crash or a loop.
// Nothing is allocated from a size or count the file announces, only from
// what it holds, and each byte of the stream is read once, so a crafted
// file costs memory and time in proportion to its size.
#include <QDate>
#include <QStringList>
#include <QTime>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "exchange/workbook.h"
#include "platform/settings.h"

namespace vdl {

namespace {

struct Why {
  const char* english;
  const char* french;
};
constexpr Why kCutShort{"the workbook is cut short", "le classeur est tronqué"};
constexpr Why kNotWorkbook{"not an Excel workbook", "ce n'est pas un classeur Excel"};
constexpr Why kTooOld{"the workbook is in a format older than Excel 97",
                      "le classeur est dans un format antérieur à Excel 97"};
constexpr Why kAllocation{"the workbook's allocation table is damaged",
                          "la table d'allocation du classeur est endommagée"};
constexpr Why kChains{"the workbook's sector chains are damaged",
                      "les chaînes de secteurs du classeur sont endommagées"};
constexpr Why kSharedStrings{"the workbook's shared strings are damaged",
                             "les textes partagés du classeur sont endommagés"};
constexpr Why kRecords{"the workbook's records are damaged",
                       "les enregistrements du classeur sont endommagés"};
constexpr Why kSheetList{"the workbook's sheet list is damaged",
                         "la liste des feuilles du classeur est endommagée"};
constexpr Why kSheetTwice{"the workbook's list of sheets points more than once into the same sheet",
                          "la liste des feuilles du classeur renvoie plusieurs fois dans la même "
                          "feuille"};
constexpr Why kSheetOutside{"the workbook's list of sheets points outside the file",
                            "la liste des feuilles du classeur renvoie hors du fichier"};
constexpr Why kNoSheet{"the workbook has no such sheet", "le classeur n'a pas cette feuille"};

[[noreturn]] void fail(const Why& why) {
  throw WorkbookError(L(QString::fromUtf8(why.english), QString::fromUtf8(why.french)).toStdString());
}

uint16_t get16(const QByteArray& b, qint64 at) {
  if (at < 0 || at + 2 > b.size()) fail(kCutShort);
  return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8));
}
uint32_t get32(const QByteArray& b, qint64 at) {
  if (at < 0 || at + 4 > b.size()) fail(kCutShort);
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
      fail({"not an Excel 97-2003 workbook", "ce n'est pas un classeur Excel 97-2003"});
    const uint16_t shift = get16(f_, 30);
    if (shift != 9 && shift != 12)
      fail({"the workbook's sector size is not valid",
            "la taille des secteurs du classeur n'est pas valable"});
    sector_ = 1 << shift;
    sectors_ = uint32_t((f_.size() - sector_ + sector_ - 1) / sector_);
    miniCutoff_ = get32(f_, 56);

    // The allocation table, from the header's slots and the extra
    // allocation sectors.
    const uint32_t fatCount = get32(f_, 44);
    if (fatCount > sectors_) fail(kAllocation);
    std::vector<uint32_t> fatSectors;
    for (int i = 0; i < 109 && fatSectors.size() < fatCount; ++i) fatSectors.push_back(get32(f_, 76 + 4 * i));
    uint32_t difat = get32(f_, 68);
    for (uint32_t steps = 0; fatSectors.size() < fatCount; ++steps) {
      if (difat >= sectors_ || steps > sectors_) fail(kAllocation);
      const qint64 base = offsetOf(difat);
      const int per = sector_ / 4 - 1;
      for (int i = 0; i < per && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(get32(f_, base + 4 * i));
      difat = get32(f_, base + 4 * per);
    }
    for (uint32_t s : fatSectors) {
      if (s >= sectors_) fail(kAllocation);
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
      if (out->size() < size) fail(kCutShort);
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
      if (s >= table.size() || seen[s]) fail(kChains);
      seen[s] = true;
      const qint64 at = offset(s);
      if (at < 0 || at + sectorSize > from.size()) {
        // A last sector cut short at the end of the file still counts.
        if (at >= 0 && at < from.size()) out.append(from.mid(at));
        else fail(kCutShort);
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

// Record data of a string and the CONTINUE records it runs on into, as
// segments of the stream: a string's characters carry on in the next
// segment after a byte that restates their width.
class Segments {
 public:
  void add(const char* data, qsizetype size) { parts_.emplace_back(data, size); }
  // No byte left in this segment or the ones after.
  bool atEnd() const {
    for (size_t k = part_; k < parts_.size(); ++k)
      if ((k == part_ ? pos_ : 0) < parts_[k].size()) return false;
    return true;
  }
  uint8_t byte() {
    settle();
    return uint8_t(parts_[part_].data()[pos_++]);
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
  // Appends `count` characters to `out`, the first `wide` or not; the
  // width is restated at each new segment.
  void chars(int count, bool wide, QString& out) {
    while (count > 0) {
      if (atEnd()) fail(kSharedStrings);
      if (pos_ >= parts_[part_].size()) {
        next();
        if (parts_[part_].isEmpty()) fail(kSharedStrings);
        wide = uint8_t(parts_[part_].data()[pos_++]) & 1;
        continue;
      }
      // As many characters as this segment holds, in one piece.
      const QByteArrayView p = parts_[part_];
      if (wide) {
        const int n = std::min<int>(count, int((p.size() - pos_) / 2));
        if (n == 0) fail(kSharedStrings);
        const qsizetype at = out.size();
        out.resize(at + n);
        qFromLittleEndian<char16_t>(p.data() + pos_, n, reinterpret_cast<char16_t*>(out.data() + at));
        pos_ += 2 * n;
        count -= n;
      } else {
        const int n = std::min<int>(count, int(p.size() - pos_));
        out += QLatin1String(p.data() + pos_, n);
        pos_ += n;
        count -= n;
      }
    }
  }

 private:
  void settle() {
    while (part_ < parts_.size() && pos_ >= parts_[part_].size()) next();
    if (part_ >= parts_.size()) fail(kSharedStrings);
  }
  void next() {
    ++part_;
    pos_ = 0;
    if (part_ >= parts_.size()) fail(kSharedStrings);
  }
  std::vector<QByteArrayView> parts_;
  size_t part_ = 0;
  qint64 pos_ = 0;
};

// A string with its length, flags, and the rich-text and phonetic parts
// that readers skip, appended to `out`.
void unicodeString(Segments& in, bool longLength, QString& out) {
  const int count = longLength ? in.u16() : in.byte();
  const uint8_t flags = in.byte();
  uint16_t runs = 0;
  uint32_t ext = 0;
  if (flags & 0x08) runs = in.u16();
  if (flags & 0x04) ext = in.u32();
  in.chars(count, flags & 1, out);
  in.skip(uint32_t(runs) * 4 + ext);
}

QString unicodeString(Segments& in, bool longLength) {
  QString s;
  unicodeString(in, longLength, s);
  return s;
}

// A number as a spreadsheet shows it in a text: whole numbers without a
// decimal part.
QString plainNumber(double v) {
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
  if (at + 8 > b.size()) fail(kCutShort);
  double v;
  // Through a view of the eight bytes: GCC takes a plain pointer into the
  // array for one into an empty array's single shared byte.
  std::memcpy(&v, QByteArrayView(b).sliced(at, 8).data(), 8);
  return v;
}

}  // namespace

class WorkbookReader {
 public:
  struct Stopped {};  // the caller's progress asked to stop

  static std::unique_ptr<Workbook> read(const QByteArray& file, const Workbook::Progress& progress) {
    QByteArray s;
    {
      CompoundFile cf(file);
      if (!cf.stream(QStringLiteral("Workbook"), &s)) {
        if (cf.stream(QStringLiteral("Book"), &s)) fail(kTooOld);
        fail(kNotWorkbook);
      }
    }
    auto wb = std::unique_ptr<Workbook>(new Workbook);
    WorkbookReader r(s, *wb, progress);
    try {
      r.globals();
    } catch (const Stopped&) {
      return nullptr;
    }
    return wb;
  }

 private:
  WorkbookReader(const QByteArray& s, Workbook& wb, const Workbook::Progress& progress)
      : s_(s), wb_(wb), progress_(progress) {}

  struct Record {
    uint16_t type;
    qint64 data;
    int size;
  };
  static void need(const Record& r, int least) {
    if (r.size < least) fail(kRecords);
  }
  bool recordAt(qint64 at, Record* r) const {
    if (at + 4 > s_.size()) return false;
    r->type = get16(s_, at);
    r->size = get16(s_, at + 2);
    r->data = at + 4;
    if (r->data + r->size > s_.size()) fail(kCutShort);
    return true;
  }

  // Tells the caller where the reading is, at once or every few thousand
  // steps, so that a long read keeps the window alive and can be stopped.
  void report(qint64 at) {
    if (progress_ && !progress_(at, s_.size())) throw Stopped{};
  }
  void step(qint64 at) {
    if (++steps_ % 4096 == 0) report(at);
  }

  // Reads a string into the shared text, returns its index.
  uint32_t addString(Segments& in, bool longLength) {
    const qsizetype start = wb_.text_.size();
    unicodeString(in, longLength, wb_.text_);
    wb_.strings_.emplace_back(uint32_t(start), uint32_t(wb_.text_.size() - start));
    return uint32_t(wb_.strings_.size() - 1);
  }

  struct SheetEntry {
    uint32_t offset;
    bool worksheet;
    size_t index;  // among the worksheets, in the list's order
  };

  void globals() {
    Record r;
    if (!recordAt(0, &r) || r.type != 0x0809 || r.size < 4) fail(kNotWorkbook);
    if (get16(s_, r.data) != 0x0600) fail(kTooOld);
    std::vector<SheetEntry> entries;
    qint64 at = r.data + r.size;
    while (recordAt(at, &r)) {
      at = r.data + r.size;
      step(at);
      if (r.type == 0x000A) break;  // EOF
      switch (r.type) {
        case 0x0085: {  // a sheet
          need(r, 8);
          const uint32_t offset = get32(s_, r.data);
          const bool worksheet = uint8_t(s_[r.data + 5]) == 0;  // not a chart or macros
          Segments name;
          name.add(s_.constData() + r.data + 6, r.size - 6);
          entries.push_back({offset, worksheet, wb_.sheets_.size()});
          if (worksheet) wb_.sheets_.push_back({unicodeString(name, false), {}});
          break;
        }
        case 0x00FC: {  // shared strings and their continuations
          Segments sst;
          sst.add(s_.constData() + r.data, r.size);
          Record c;
          while (recordAt(at, &c) && c.type == 0x003C) {
            sst.add(s_.constData() + c.data, c.size);
            at = c.data + c.size;
          }
          sst.u32();
          // The count announced is only a bound: the strings are read as
          // long as the records hold them.
          const uint32_t unique = sst.u32();
          for (uint32_t i = 0; i < unique && !sst.atEnd(); ++i) {
            addString(sst, true);
            step(at);
          }
          break;
        }
        case 0x0022:  // the date system
          need(r, 2);
          wb_.dates1904_ = get16(s_, r.data) == 1;
          break;
        case 0x041E: {  // a number format
          need(r, 5);
          Segments code;
          code.add(s_.constData() + r.data + 2, r.size - 2);
          formats_[get16(s_, r.data)] = shownByCode(unicodeString(code, true));
          break;
        }
        case 0x00E0:  // a cell format
          need(r, 4);
          xfFormats_.push_back(get16(s_, r.data + 2));
          break;
        default:
          break;
      }
    }
    shared_ = uint32_t(wb_.strings_.size());

    // Each sheet has a place of its own after the globals: entries that
    // share a place, or point inside another sheet, would read the same
    // cells again and again.
    std::vector<SheetEntry> byPlace = entries;
    std::sort(byPlace.begin(), byPlace.end(),
              [](const SheetEntry& a, const SheetEntry& b) { return a.offset < b.offset; });
    for (size_t k = 0; k < byPlace.size(); ++k) {
      const SheetEntry& e = byPlace[k];
      if (qint64(e.offset) + 4 > s_.size()) fail(kSheetOutside);
      if (qint64(e.offset) < at) fail(kSheetList);
      if (k + 1 < byPlace.size() && byPlace[k + 1].offset == e.offset) fail(kSheetTwice);
    }
    for (size_t k = 0; k < byPlace.size(); ++k) {
      const SheetEntry& e = byPlace[k];
      if (!e.worksheet) continue;
      const qint64 end = k + 1 < byPlace.size() ? qint64(byPlace[k + 1].offset) : s_.size();
      report(e.offset);
      sheet(e.offset, end, wb_.sheets_[e.index]);
    }
  }

  // How a number format code shows its number: as a date, a time, both, or
  // a plain number. Quoted text, escaped characters, colours and locales are
  // not codes; "m" is a month unless hours or seconds stand beside it.
  static uint8_t shownByCode(const QString& code) {
    bool date = false, time = false, month = false, seconds = false;
    const QString c = code.toLower();
    for (qsizetype i = 0; i < c.size(); ++i) {
      const QChar ch = c[i];
      if (ch == '"') {
        const qsizetype close = c.indexOf('"', i + 1);
        if (close < 0) break;
        i = close;
      } else if (ch == '\\' || ch == '_' || ch == '*') {
        ++i;
      } else if (ch == '[') {
        const qsizetype close = c.indexOf(']', i + 1);
        if (close < 0) break;
        const QString inside = c.mid(i + 1, close - i - 1);
        // Elapsed hours or minutes count time, not a time of day.
        if (!inside.isEmpty() && (inside.count(inside[0]) == inside.size()) &&
            (inside[0] == 'h' || inside[0] == 'm' || inside[0] == 's'))
          return Workbook::AsNumber;
        i = close;
      } else if (ch == ';') {
        break;  // the first section shows positive numbers
      } else if (c.mid(i, 5) == QLatin1String("am/pm")) {
        time = true;
        i += 4;
      } else if (c.mid(i, 3) == QLatin1String("a/p")) {
        time = true;
        i += 2;
      } else if (ch == 'd' || ch == 'y') {
        date = true;
      } else if (ch == 'h') {
        time = true;
      } else if (ch == 's') {
        time = seconds = true;
      } else if (ch == 'm') {
        month = true;
      }
    }
    if (month && !time) date = true;
    uint8_t shown = Workbook::AsNumber;
    if (date) shown |= Workbook::AsDate;
    if (time) shown |= Workbook::AsTime;
    if (seconds) shown |= Workbook::WithSeconds;
    return shown;
  }

  // The formats every workbook has without writing them.
  static uint8_t builtInShown(uint16_t format) {
    switch (format) {
      case 14: case 15: case 16: case 17: return Workbook::AsDate;
      case 18: case 20: return Workbook::AsTime;
      case 19: case 21: case 45: case 47: return Workbook::AsTime | Workbook::WithSeconds;
      case 22: return Workbook::AsDate | Workbook::AsTime;
      default: return Workbook::AsNumber;
    }
  }

  uint8_t shownOf(uint16_t xf) const {
    if (xf >= xfFormats_.size()) return Workbook::AsNumber;
    const uint16_t format = xfFormats_[xf];
    const auto it = formats_.find(format);
    return it != formats_.end() ? it->second : builtInShown(format);
  }

  static bool inSheet(int row, int col) { return row >= 0 && row < kSheetRows && col >= 0 && col <= 255; }
  static void put(Workbook::Sheet& sheet, int row, int col, Workbook::Kind kind, uint8_t shown = 0,
                  double number = 0) {
    if (!inSheet(row, col)) return;
    Workbook::Cell c{uint32_t(row) * 256 + uint32_t(col), kind, shown, {}};
    c.number = number;
    sheet.cells.push_back(c);
  }
  static void putString(Workbook::Sheet& sheet, int row, int col, uint32_t string) {
    if (!inSheet(row, col)) return;
    Workbook::Cell c{uint32_t(row) * 256 + uint32_t(col), Workbook::Kind::Text, 0, {}};
    c.string = string;
    sheet.cells.push_back(c);
  }

  // The records of a sheet from `offset`; its end must come before `end`,
  // where the next sheet starts.
  void sheet(qint64 offset, qint64 end, Workbook::Sheet& sh) {
    Record r;
    if (!recordAt(offset, &r) || r.type != 0x0809) fail(kSheetList);
    qint64 at = r.data + r.size;
    int depth = 0;  // charts and other substreams inside the sheet
    // A formula whose text result must follow in a STRING record.
    int pendingRow = -1, pendingCol = -1;
    auto settlePending = [&] {
      if (pendingRow >= 0) put(sh, pendingRow, pendingCol, Workbook::Kind::NoResult);
      pendingRow = -1;
    };
    bool ended = false;
    while (!ended) {
      if (at >= end || !recordAt(at, &r)) {
        if (end == s_.size()) break;  // the last sheet may lack its end
        fail(kSheetTwice);
      }
      at = r.data + r.size;
      if (at > end) fail(kSheetTwice);
      step(at);
      const qint64 d = r.data;
      if (r.type == 0x0809) {
        ++depth;
        continue;
      }
      if (r.type == 0x000A) {
        if (depth-- == 0) ended = true;
        continue;
      }
      if (depth > 0) continue;
      static const std::pair<uint16_t, int> kLeast[] = {
          {0x00FD, 10}, {0x0204, 8}, {0x00D6, 8}, {0x0203, 14}, {0x027E, 10},
          {0x00BD, 6},  {0x0205, 8}, {0x0006, 20}, {0x0207, 3}};
      for (const auto& [type, least] : kLeast)
        if (r.type == type) need(r, least);
      // What may stand between a formula and the STRING record of its text.
      if (r.type != 0x0207 && r.type != 0x04BC && r.type != 0x0221 && r.type != 0x0236 &&
          r.type != 0x003C)
        settlePending();
      switch (r.type) {
        case 0x00FD: {  // a cell of the shared strings
          const uint32_t i = get32(s_, d + 6);
          if (i < shared_) putString(sh, get16(s_, d), get16(s_, d + 2), i);
          break;
        }
        case 0x0204:    // a cell of its own text
        case 0x00D6: {  // rich text
          Segments text;
          text.add(s_.constData() + d + 6, r.size - 6);
          putString(sh, get16(s_, d), get16(s_, d + 2), addString(text, true));
          break;
        }
        case 0x0203:  // a number
          put(sh, get16(s_, d), get16(s_, d + 2), Workbook::Kind::Number, shownOf(get16(s_, d + 4)),
              doubleAt(s_, d + 6));
          break;
        case 0x027E:  // a number in its compact form
          put(sh, get16(s_, d), get16(s_, d + 2), Workbook::Kind::Number, shownOf(get16(s_, d + 4)),
              rkValue(get32(s_, d + 6)));
          break;
        case 0x00BD: {  // several compact numbers in a row
          const int row = get16(s_, d), first = get16(s_, d + 2);
          const int count = (r.size - 6) / 6;
          for (int k = 0; k < count; ++k)
            put(sh, row, first + k, Workbook::Kind::Number, shownOf(get16(s_, d + 4 + 6 * k)),
                rkValue(get32(s_, d + 4 + 6 * k + 2)));
          break;
        }
        case 0x0205: {  // a boolean or an error
          const uint8_t v = uint8_t(s_[d + 6]), isError = uint8_t(s_[d + 7]);
          put(sh, get16(s_, d), get16(s_, d + 2),
              isError ? Workbook::Kind::Error : Workbook::Kind::Boolean, 0, v ? 1 : 0);
          break;
        }
        case 0x0006: {  // a formula: its last computed value
          const int row = get16(s_, d), col = get16(s_, d + 2);
          if (uint8_t(s_[d + 12]) == 0xFF && uint8_t(s_[d + 13]) == 0xFF) {
            switch (uint8_t(s_[d + 6])) {
              case 0:  // the text follows in a STRING record
                pendingRow = row;
                pendingCol = col;
                break;
              case 1:
                put(sh, row, col, Workbook::Kind::Boolean, 0, s_[d + 8] ? 1 : 0);
                break;
              case 2:
                put(sh, row, col, Workbook::Kind::Error);
                break;
              default:
                // Scripts write formulas with this empty result and leave
                // the computing to the spreadsheet that opens the file.
                put(sh, row, col, Workbook::Kind::NoResult);
                break;
            }
          } else {
            put(sh, row, col, Workbook::Kind::Number, shownOf(get16(s_, d + 4)), doubleAt(s_, d + 6));
          }
          break;
        }
        case 0x0207: {  // the text result of the formula before
          if (pendingRow >= 0) {
            Segments text;
            text.add(s_.constData() + d, r.size);
            Record c;
            while (at < end && recordAt(at, &c) && c.type == 0x003C) {
              if (c.data + c.size > end) fail(kSheetTwice);
              text.add(s_.constData() + c.data, c.size);
              at = c.data + c.size;
            }
            putString(sh, pendingRow, pendingCol, addString(text, true));
          }
          pendingRow = -1;
          break;
        }
        default:
          break;
      }
    }
    settlePending();
    // By address, the last record of a cell winning, as it does in a
    // spreadsheet.
    auto& cells = sh.cells;
    const auto byAddress = [](const Workbook::Cell& a, const Workbook::Cell& b) { return a.at < b.at; };
    if (!std::is_sorted(cells.begin(), cells.end(), byAddress))
      std::stable_sort(cells.begin(), cells.end(), byAddress);
    size_t kept = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
      if (kept > 0 && cells[kept - 1].at == cells[i].at) cells[kept - 1] = cells[i];
      else cells[kept++] = cells[i];
    }
    cells.resize(kept);
  }

  const QByteArray& s_;
  Workbook& wb_;
  const Workbook::Progress& progress_;
  uint32_t shared_ = 0;
  uint64_t steps_ = 0;
  std::vector<uint16_t> xfFormats_;                 // number format of each cell format
  std::unordered_map<uint16_t, uint8_t> formats_;  // formats the file writes
};

std::unique_ptr<Workbook> Workbook::open(const QString& path, const Progress& progress) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw WorkbookError(L("cannot read " + path + ": " + f.errorString(),
                          "impossible de lire " + path + " : " + f.errorString())
                            .toStdString());
  return WorkbookReader::read(f.readAll(), progress);
}

const Workbook::Sheet& Workbook::sheet(int position) const {
  if (position < 1 || position > sheetCount()) fail(kNoSheet);
  return sheets_[size_t(position - 1)];
}

QString Workbook::sheetName(int position) const { return sheet(position).name; }

// Dates and times as the program writes them: "dd MM yyyy", "hh:mm".
QString Workbook::numberText(double v, uint8_t shown) const {
  if (shown == AsNumber || !std::isfinite(v) || v < 0 || v >= 1e7) return plainNumber(v);
  qint64 seconds = std::llround(v * 86400);
  qint64 days = seconds / 86400;
  seconds %= 86400;
  QStringList parts;
  if (shown & AsDate) {
    if (!dates1904_ && days == 60) {
      parts << QStringLiteral("29 02 1900");  // a day the 1900 system counts and the calendar lacks
    } else {
      // Day 0 of the 1900 system and days after 9999 are no dates.
      const QDate date = dates1904_ ? QDate(1904, 1, 1).addDays(days)
                                    : QDate(1899, 12, days < 60 ? 31 : 30).addDays(days);
      if ((!dates1904_ && days < 1) || date.year() > 9999) return plainNumber(v);
      parts << date.toString(QStringLiteral("dd MM yyyy"));
    }
  }
  if (shown & AsTime)
    parts << QTime(0, 0).addSecs(int(seconds)).toString(shown & WithSeconds ? QStringLiteral("hh:mm:ss")
                                                                           : QStringLiteral("hh:mm"));
  return parts.join(QLatin1Char(' '));
}

QString Workbook::cell(int position, int row, int column) const {
  const Sheet& s = sheet(position);
  if (row < 0 || row >= kSheetRows || column < 0 || column > 255) return {};
  const uint32_t at = uint32_t(row) * 256 + uint32_t(column);
  const auto it = std::lower_bound(s.cells.begin(), s.cells.end(), at,
                                   [](const Cell& c, uint32_t a) { return c.at < a; });
  if (it == s.cells.end() || it->at != at) return {};
  switch (it->kind) {
    case Kind::Text: {
      const auto& [start, length] = strings_[it->string];
      return text_.mid(start, length);
    }
    case Kind::Number:
      return numberText(it->number, it->shown);
    case Kind::Boolean:
      return it->number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Kind::Error:
      return QStringLiteral("#ERROR");
    case Kind::NoResult:
      break;
  }
  return {};
}

QString Workbook::cell(int position, const QString& address) const {
  int row = 0, column = 0;
  if (!cellAddress(address, &row, &column)) return {};
  return cell(position, row, column);
}

std::vector<std::pair<int, int>> Workbook::formulasWithoutResult(int position) const {
  std::vector<std::pair<int, int>> out;
  for (const Cell& c : sheet(position).cells)
    if (c.kind == Kind::NoResult) out.emplace_back(int(c.at / 256), int(c.at % 256));
  return out;
}

}  // namespace vdl
