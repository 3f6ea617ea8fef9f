// Writes Excel 97-2003 workbooks: a BIFF8 workbook stream (globals with
// fonts, cell formats, sheet list and shared strings, then one substream
// per sheet) inside an OLE2 compound file of 512-byte sectors.
//
// Compound file layout written here, in sectors after the 512-byte header:
//   the Workbook stream (at least 4096 bytes, so no mini stream is needed),
//   the allocation table (FAT) sectors, the extra allocation (DIFAT)
//   sectors once the FAT outgrows the header's 109 slots (files of about
//   7 MB and more), and one directory sector (root entry and "Workbook").
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStorageInfo>
#include <QtEndian>
#include <cerrno>
#include <cstring>

#include "exchange/workbook.h"

namespace vdl {

namespace {

void put16(QByteArray& b, uint16_t v) {
  const char c[2] = {char(v & 0xFF), char(v >> 8)};
  b.append(c, 2);
}
void put32(QByteArray& b, uint32_t v) {
  const char c[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
  b.append(c, 4);
}
void set32(QByteArray& b, int at, uint32_t v) {
  b[at] = char(v & 0xFF);
  b[at + 1] = char((v >> 8) & 0xFF);
  b[at + 2] = char((v >> 16) & 0xFF);
  b[at + 3] = char(v >> 24);
}

// One BIFF record: type, length, data.
void record(QByteArray& out, uint16_t type, const QByteArray& data) {
  put16(out, type);
  put16(out, uint16_t(data.size()));
  out.append(data);
}

constexpr int kMaxRecordData = 8224;

bool fitsLatin1(const QString& s) {
  for (QChar c : s)
    if (c.unicode() > 0xFF) return false;
  return true;
}

// Characters of `s` from `from`, `count` of them, compressed (one byte) or
// not (UTF-16LE).
void appendChars(QByteArray& b, const QString& s, int from, int count, bool compressed) {
  if (compressed) {
    b.append(QStringView(s).mid(from, count).toLatin1());
    return;
  }
  const qsizetype at = b.size();
  b.resize(at + 2 * count);
  qToLittleEndian<char16_t>(s.utf16() + from, count, b.data() + at);
}

// A short string with a one-byte length, as sheet names are stored.
QByteArray shortString(const QString& s) {
  QByteArray b;
  const bool compressed = fitsLatin1(s);
  b.append(char(s.size()));
  b.append(char(compressed ? 0 : 1));
  appendChars(b, s, 0, int(s.size()), compressed);
  return b;
}

QByteArray bof(uint16_t kind) {
  QByteArray d;
  put16(d, 0x0600);  // BIFF8
  put16(d, kind);    // 0x0005 globals, 0x0010 worksheet
  put16(d, 0x0DBB);  // build
  put16(d, 0x07CC);  // year
  put32(d, 0x00000041);
  put32(d, 0x00000006);
  QByteArray r;
  record(r, 0x0809, d);
  return r;
}

QByteArray font(bool bold) {
  QByteArray d;
  put16(d, 200);            // 10 points in twips
  put16(d, 0);              // plain
  put16(d, 0x7FFF);         // automatic colour
  put16(d, bold ? 700 : 400);
  put16(d, 0);              // no escapement
  d.append(char(0));        // no underline
  d.append(char(0));        // family
  d.append(char(0));        // character set
  d.append(char(0));
  d.append(shortString(QStringLiteral("Arial")));
  QByteArray r;
  record(r, 0x0031, d);
  return r;
}

// A cell format: style formats (0 to 14) and cell formats (15 onwards).
QByteArray xf(bool style, bool wrap) {
  QByteArray d;
  put16(d, 0);  // font 0
  put16(d, 0);  // number format "General"
  put16(d, style ? 0xFFF5 : 0x0001);  // style xf, or cell xf of style 0
  d.append(char(wrap ? 0x28 : 0x20));  // bottom aligned, wrapped text when asked
  d.append(char(0));
  d.append(char(0));
  d.append(char(style ? 0xF4 : (wrap ? 0x10 : 0x00)));  // which attributes the xf sets
  put32(d, 0);           // no borders
  put32(d, 0);
  put16(d, 0x20C0);      // pattern colours: automatic
  QByteArray r;
  record(r, 0x00E0, d);
  return r;
}

// The shared string table and the index of each string.
class SharedStrings {
 public:
  uint32_t index(const QString& s) {
    auto it = index_.constFind(s);
    if (it != index_.constEnd()) return it.value();
    const uint32_t i = uint32_t(strings_.size());
    strings_.push_back(s);
    index_.insert(s, i);
    return i;
  }
  uint32_t total = 0;  // cells that refer to a string

  // The SST record and its CONTINUE records, then EXTSST, as bytes that
  // start at `streamOffset` in the workbook stream.
  QByteArray records(int streamOffset) const {
    QByteArray out;
    QByteArray rec;  // data of the record being filled
    bool first = true;
    const int bucket = std::max<int>(8, int((strings_.size() + 127) / 128));
    QByteArray ext;
    put16(ext, uint16_t(bucket));
    auto flush = [&]() {
      record(out, first ? 0x00FC : 0x003C, rec);
      first = false;
      rec.clear();
    };
    put32(rec, total);
    put32(rec, uint32_t(strings_.size()));
    for (size_t n = 0; n < strings_.size(); ++n) {
      const QString& s = strings_[n];
      const bool compressed = fitsLatin1(s);
      const int charSize = compressed ? 1 : 2;
      // The length and flags of a string stay in one record with at least
      // its first whole character.
      const int first = s.isEmpty() ? 0 : s[0].isHighSurrogate() && s.size() > 1 ? 2 : 1;
      if (rec.size() + 3 + first * charSize > kMaxRecordData) flush();
      if (n % bucket == 0) {
        // Where this string starts, for readers that seek into the table.
        const int inRecord = int(rec.size()) + 4;
        put32(ext, uint32_t(streamOffset + int(out.size()) + inRecord));
        put16(ext, uint16_t(inRecord));
        put16(ext, 0);
      }
      put16(rec, uint16_t(s.size()));
      rec.append(char(compressed ? 0 : 1));
      int done = 0;
      while (done < s.size()) {
        const int room = (kMaxRecordData - int(rec.size())) / charSize;
        if (room <= 0) {
          flush();
          rec.append(char(compressed ? 0 : 1));  // a continued string restates its width
          continue;
        }
        int count = std::min<int>(room, int(s.size()) - done);
        // A character of two UTF-16 units stays whole: readers decode each
        // record's part of a string on its own.
        if (count < int(s.size()) - done && s[done + count - 1].isHighSurrogate()) --count;
        if (count == 0) {
          flush();
          rec.append(char(compressed ? 0 : 1));
          continue;
        }
        appendChars(rec, s, done, count, compressed);
        done += count;
      }
    }
    flush();
    record(out, 0x00FF, ext);
    return out;
  }

 private:
  std::vector<QString> strings_;
  QHash<QString, uint32_t> index_;
};

// ----------------------------------------------------------- compound file

constexpr uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD,
                   kDifatSector = 0xFFFFFFFC, kNoStream = 0xFFFFFFFF;
constexpr int kSector = 512, kPerSector = kSector / 4, kHeaderSlots = 109;

QByteArray directoryEntry(const QString& name, uint8_t type, uint32_t child, uint32_t start,
                          uint32_t size) {
  QByteArray e(128, '\0');
  if (!name.isEmpty()) {
    for (int i = 0; i < name.size(); ++i) {
      e[2 * i] = char(name[i].unicode() & 0xFF);
      e[2 * i + 1] = char(name[i].unicode() >> 8);
    }
    const uint16_t bytes = uint16_t((name.size() + 1) * 2);
    e[64] = char(bytes & 0xFF);
    e[65] = char(bytes >> 8);
  }
  e[66] = char(type);
  e[67] = char(1);  // black
  set32(e, 68, kNoStream);
  set32(e, 72, kNoStream);
  set32(e, 76, child);
  set32(e, 116, start);
  set32(e, 120, size);
  return e;
}

}  // namespace

// ------------------------------------------------------------------ writer

struct WorkbookWriter::Impl {
  struct Sheet {
    QString name;
    QByteArray cells;  // LABELSST records
    int lastRow = -1, maxColumn = -1;
    bool wrapped = false;
  };
  std::vector<std::unique_ptr<Sheet>> sheets;  // in workbook order
  Sheet* current = nullptr;
  SharedStrings strings;
};

WorkbookWriter::WorkbookWriter() : d_(std::make_unique<Impl>()) {}
WorkbookWriter::~WorkbookWriter() = default;

void WorkbookWriter::addSheet(const QString& name) {
  auto sheet = std::make_unique<Impl::Sheet>();
  sheet->name = name.left(31);
  d_->current = sheet.get();
  d_->sheets.insert(d_->sheets.begin(), std::move(sheet));
}

void WorkbookWriter::setCell(const QString& address, const QString& text) {
  int row = 0, column = 0;
  if (!cellAddress(address, &row, &column))
    throw WorkbookError("not a cell address: " + address.toStdString());
  setCell(row, column, text);
}

void WorkbookWriter::setCell(int row, int column, const QString& text) {
  Impl::Sheet* s = d_->current;
  if (!s) throw WorkbookError("no sheet to write in");
  if (row < 0 || row >= kSheetRows || column < 0 || column > 255)
    throw WorkbookError("cell outside a sheet");
  if (text.isEmpty()) return;
  // Cutting would lose text without a word: the caller must say so.
  if (text.size() > kCellCharacters)
    throw WorkbookError(QStringLiteral("a cell holds at most %1 characters, not %2")
                            .arg(kCellCharacters)
                            .arg(text.size())
                            .toStdString());
  const bool wrap = text.contains(QLatin1Char('\n'));
  const uint32_t sst = d_->strings.index(text);
  // LABELSST: row, column, cell format (the wrapped one keeps line breaks
  // visible), string.
  const uint16_t xf = wrap ? 16 : 15;
  const unsigned char rec[14] = {0xFD, 0x00, 10, 0,
                                 uint8_t(row), uint8_t(row >> 8), uint8_t(column), uint8_t(column >> 8),
                                 uint8_t(xf), uint8_t(xf >> 8),
                                 uint8_t(sst), uint8_t(sst >> 8), uint8_t(sst >> 16), uint8_t(sst >> 24)};
  s->cells.append(reinterpret_cast<const char*>(rec), 14);
  ++d_->strings.total;
  s->lastRow = std::max(s->lastRow, row);
  s->maxColumn = std::max(s->maxColumn, column);
}

namespace {

QByteArray sheetHead(int rows, int columns) {
  QByteArray out = bof(0x0010);
  QByteArray dim;
  put32(dim, 0);
  put32(dim, uint32_t(rows));     // one past the last row
  put16(dim, 0);
  put16(dim, uint16_t(columns));  // one past the last column
  put16(dim, 0);
  record(out, 0x0200, dim);
  return out;
}

QByteArray sheetTail(bool selected) {
  QByteArray out;
  QByteArray w;
  put16(w, selected ? 0x06B6 : 0x00B6);  // gridlines, headers, zeros, outline; first one selected
  put16(w, 0);                           // top row
  put16(w, 0);                           // left column
  put32(w, 64);                          // gridline colour: automatic
  put16(w, 0);
  put16(w, 0);
  put32(w, 0);
  record(out, 0x023E, w);
  record(out, 0x000A, {});
  return out;
}

// Ends a save that failed with the system's reason `error` (an errno
// taken right after the call that failed, 0 for none): a write cut short
// leaves the file without a reason of its own, and dropping the file puts
// a text of its own in place.
[[noreturn]] void failedWriting(QSaveFile& out, const QString& path, int error) {
  const QString why = error ? qt_error_string(error) : out.errorString();
  if (out.isOpen()) out.cancelWriting();
  const QString folder = QFileInfo(path).absolutePath();
  if (error == ENOSPC || error == EDQUOT || why == qt_error_string(ENOSPC) ||
      QStorageInfo(folder).bytesAvailable() == 0)
    throw DiskFullError(("the disk holding " + folder + " is full: " + why).toStdString());
  throw WorkbookError(("cannot write " + path + ": " + why).toStdString());
}

}  // namespace

void WorkbookWriter::save(const QString& path) {
  // Sheet substreams, less their cells, to know the offsets.
  std::vector<QByteArray> heads, tails;
  for (size_t i = 0; i < d_->sheets.size(); ++i) {
    const auto& s = d_->sheets[i];
    heads.push_back(sheetHead(s->lastRow + 1, s->maxColumn + 1));
    tails.push_back(sheetTail(i == 0));
  }

  // Globals: everything up to the sheet list has a fixed size; the sheet
  // list's offsets are filled in once the shared strings are laid out.
  QByteArray globals = bof(0x0005);
  {
    QByteArray d;
    put16(d, 1200);  // UTF-16 code page
    record(globals, 0x0042, d);
  }
  {
    QByteArray d;
    put16(d, 0);
    put16(d, 0);
    put16(d, 0x3A5C);
    put16(d, 0x23BE);
    put16(d, 0x0038);
    put16(d, 0);  // first sheet active
    put16(d, 0);
    put16(d, 1);
    put16(d, 0x0258);
    record(globals, 0x003D, d);  // WINDOW1
  }
  for (int i = 0; i < 5; ++i) globals.append(font(false));
  for (int i = 0; i < 15; ++i) globals.append(xf(true, false));
  globals.append(xf(false, false));  // 15: plain cell
  globals.append(xf(false, true));   // 16: wrapped cell
  {
    QByteArray d;
    put16(d, 0x8000);  // built-in style of xf 0: Normal
    d.append(char(0));
    d.append(char(0xFF));
    record(globals, 0x0293, d);
  }
  std::vector<int> sheetOffsetAt;
  for (const auto& s : d_->sheets) {
    QByteArray d;
    put32(d, 0);  // filled in below
    d.append(char(0));  // visible
    d.append(char(0));  // worksheet
    d.append(shortString(s->name));
    sheetOffsetAt.push_back(int(globals.size()) + 4);
    record(globals, 0x0085, d);
  }
  globals.append(d_->strings.records(int(globals.size())));
  record(globals, 0x000A, {});

  qint64 offset = globals.size();
  for (size_t i = 0; i < d_->sheets.size(); ++i) {
    set32(globals, sheetOffsetAt[i], uint32_t(offset));
    offset += heads[i].size() + d_->sheets[i]->cells.size() + tails[i].size();
  }
  const qint64 streamSize = std::max<qint64>(offset, 4096);
  if (streamSize > 0x7FFFFFFF) throw WorkbookError("workbook too large");

  // Sectors: stream, FAT, DIFAT, directory.
  const uint32_t streamSectors = uint32_t((streamSize + kSector - 1) / kSector);
  uint32_t fat = 1, difat = 0;
  for (;;) {
    difat = fat > kHeaderSlots ? (fat - kHeaderSlots + kPerSector - 2) / (kPerSector - 1) : 0;
    const uint32_t needed = (streamSectors + fat + difat + 1 + kPerSector - 1) / kPerSector;
    if (needed <= fat) break;
    fat = needed;
  }
  const uint32_t fatStart = streamSectors, difatStart = fatStart + fat,
                 dirSector = difatStart + difat, total = dirSector + 1;

  QByteArray header(kSector, '\0');
  const unsigned char magic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(header.data(), magic, 8);
  header[24] = 0x3E;  // minor version
  header[26] = 0x03;  // major version 3: 512-byte sectors
  header[28] = char(0xFE);
  header[29] = char(0xFF);
  header[30] = 0x09;  // sector size 2^9
  header[32] = 0x06;  // mini sector size 2^6
  set32(header, 44, fat);
  set32(header, 48, dirSector);
  set32(header, 56, 4096);  // mini stream cutoff
  set32(header, 60, kEnd);  // no mini FAT
  set32(header, 64, 0);
  set32(header, 68, difat ? difatStart : kEnd);
  set32(header, 72, difat);
  for (int i = 0; i < kHeaderSlots; ++i)
    set32(header, 76 + 4 * i, uint32_t(i) < fat ? fatStart + uint32_t(i) : kFree);

  // Written beside the file and moved into place only when whole.
  QSaveFile out(path);
  errno = 0;
  if (!out.open(QIODevice::WriteOnly)) failedWriting(out, path, errno);
  auto write = [&](const QByteArray& b) {
    errno = 0;
    if (out.write(b) != b.size()) failedWriting(out, path, errno);
  };
  write(header);
  write(globals);
  for (size_t i = 0; i < d_->sheets.size(); ++i) {
    write(heads[i]);
    write(d_->sheets[i]->cells);
    write(tails[i]);
  }
  const qint64 padding = qint64(streamSectors) * kSector - offset;
  write(QByteArray(int(padding), '\0'));

  QByteArray table;
  table.reserve(int(fat) * kSector);
  for (uint32_t s = 0; s < fat * kPerSector; ++s) {
    uint32_t v = kFree;
    if (s < streamSectors) v = s + 1 == streamSectors ? kEnd : s + 1;
    else if (s < difatStart) v = kFatSector;
    else if (s < dirSector) v = kDifatSector;
    else if (s == dirSector) v = kEnd;
    put32(table, v);
  }
  write(table);
  for (uint32_t k = 0; k < difat; ++k) {
    QByteArray sector;
    for (int i = 0; i < kPerSector - 1; ++i) {
      const uint32_t n = kHeaderSlots + k * (kPerSector - 1) + uint32_t(i);
      put32(sector, n < fat ? fatStart + n : kFree);
    }
    put32(sector, k + 1 < difat ? difatStart + k + 1 : kEnd);
    write(sector);
  }
  QByteArray dir = directoryEntry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0);
  dir.append(directoryEntry(QStringLiteral("Workbook"), 2, kNoStream, 0, uint32_t(streamSize)));
  dir.append(directoryEntry(QString(), 0, kNoStream, 0, 0));
  dir.append(directoryEntry(QString(), 0, kNoStream, 0, 0));
  write(dir);
  // A full disk or a size limit can cut a buffered write without the write
  // reporting it: the file must hold every sector before it takes the name.
  const qint64 expected = qint64(total + 1) * kSector;
  errno = 0;
  if (!out.flush() || out.size() != expected) failedWriting(out, path, errno);
  errno = 0;
  if (!out.commit()) failedWriting(out, path, errno);
}

// --------------------------------------------------------------- addresses

bool cellAddress(const QString& address, int* row, int* column) {
  int i = 0, col = 0;
  while (i < address.size() && address[i].isLetter() && address[i].unicode() < 128) {
    col = col * 26 + (address[i].toUpper().unicode() - 'A' + 1);
    if (col > 16384) return false;
    ++i;
  }
  if (i == 0 || i == address.size()) return false;
  bool ok = false;
  const int r = address.mid(i).toInt(&ok);
  if (!ok || r < 1) return false;
  *row = r - 1;
  *column = col - 1;
  return true;
}

QString columnLetters(int column) {
  QString s;
  for (int c = column + 1; c > 0; c = (c - 1) / 26) s.prepend(QChar('A' + (c - 1) % 26));
  return s;
}

}  // namespace vdl
