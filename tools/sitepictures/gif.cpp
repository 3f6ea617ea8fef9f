/*
 * Turns a QImage into the bytes of a single-frame GIF89a. Pixels with alpha under 128 become
 * transparent; the rest are blended over `matte`. The distinct colours are cut down by median cut,
 * and each pixel is mapped to its nearest palette entry. The resulting indices are LZW-coded by
 * `lzw`, which packs its codes through BitWriter, and then split into length-prefixed blocks.
 */
#include "gif.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace {

struct Box {
  std::vector<QRgb> colours;
};

// Channel 0 is red, 1 is green and any other value is blue.
int channel(QRgb c, int ch) { return ch == 0 ? qRed(c) : ch == 1 ? qGreen(c) : qBlue(c); }

// Median cut down to `wanted` colours.
std::vector<QRgb> palette(const std::vector<QRgb>& unique, int wanted) {
  // With no more distinct colours than wanted, they are returned unchanged and not averaged.
  if (int(unique.size()) <= wanted) return unique;
  std::vector<Box> boxes{{unique}};
  while (int(boxes.size()) < wanted) {
    // Each round looks across every box that holds at least two colours and finds the box and
    // channel with the widest spread. Because the test is strictly greater, the first one found
    // wins a tie.
    int best = -1, bestRange = 0, bestCh = 0;
    for (int b = 0; b < int(boxes.size()); ++b) {
      if (boxes[b].colours.size() < 2) continue;
      for (int ch = 0; ch < 3; ++ch) {
        int lo = 255, hi = 0;
        for (QRgb c : boxes[b].colours) {
          lo = std::min(lo, channel(c, ch));
          hi = std::max(hi, channel(c, ch));
        }
        if (hi - lo > bestRange) best = b, bestRange = hi - lo, bestCh = ch;
      }
    }
    // Stops early, with fewer than `wanted` colours, when no box can be split.
    if (best < 0) break;
    auto& v = boxes[best].colours;
    std::sort(v.begin(), v.end(),
              [&](QRgb a, QRgb b) { return channel(a, bestCh) < channel(b, bestCh); });
    // Splits at the median of the sorted channel: five colours leave two in this box and move
    // three to the new one.
    Box upper{{v.begin() + v.size() / 2, v.end()}};
    v.resize(v.size() / 2);
    boxes.push_back(std::move(upper));
  }
  std::vector<QRgb> out;
  // Each box becomes the plain average of its colours, not weighted by how many pixels use them.
  for (const Box& b : boxes) {
    long r = 0, g = 0, bl = 0;
    for (QRgb c : b.colours) r += qRed(c), g += qGreen(c), bl += qBlue(c);
    const long n = long(b.colours.size());
    out.push_back(qRgb(int(r / n), int(g / n), int(bl / n)));
  }
  return out;
}

class BitWriter {
 public:
  // New bits go above the pending ones, and whole bytes leave low end first: after one 9-bit code,
  // one byte is out and one bit waits.
  void put(int code, int size) {
    acc_ |= quint32(code) << bits_;
    bits_ += size;
    while (bits_ >= 8) {
      bytes_ += char(acc_ & 0xFF);
      acc_ >>= 8;
      bits_ -= 8;
    }
  }
  QByteArray finish() {
    // Leftover bits are zero-padded into a last byte.
    if (bits_ > 0) bytes_ += char(acc_ & 0xFF);
    return bytes_;
  }

 private:
  QByteArray bytes_;
  quint32 acc_ = 0;
  int bits_ = 0;
};

QByteArray lzw(const std::vector<uchar>& pixels) {
  const int clear = 256, end = 257;
  BitWriter w;
  QHash<quint32, int> dict;
  // Codes 256 and 257 are taken by clear and end, so widths start at 9 and new codes at 258.
  int size = 9, next = 258;
  w.put(clear, size);
  // With no pixels, code 0 is still written between clear and end.
  int prefix = pixels.empty() ? 0 : pixels[0];
  for (size_t i = 1; i < pixels.size(); ++i) {
    const quint32 key = (quint32(prefix) << 8) | pixels[i];
    const auto it = dict.constFind(key);
    if (it != dict.constEnd()) {
      prefix = *it;
      continue;
    }
    w.put(prefix, size);
    dict.insert(key, next);
    // The width grows when `next` reaches 2^size: at 512 codes become 10 bits wide, never more
    // than 12.
    if (next == (1 << size) && size < 12) ++size;
    ++next;
    // Once 4096 codes exist, a clear is sent and the dictionary restarts.
    if (next == 4096) {
      w.put(clear, size);
      dict.clear();
      size = 9;
      next = 258;
    }
    prefix = pixels[i];
  }
  w.put(prefix, size);
  w.put(end, size);
  return w.finish();
}

void le16(QByteArray& b, int v) {
  b += char(v & 0xFF);
  b += char((v >> 8) & 0xFF);
}

}  // namespace

QByteArray gifBytes(const QImage& source, QColor matte) {
  const QImage img = source.convertToFormat(QImage::Format_ARGB32);
  const int w = img.width(), h = img.height();
  std::vector<QRgb> flat(size_t(w) * h);
  std::vector<bool> clear(flat.size());
  bool anyClear = false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QRgb p = img.pixel(x, y);
      const int a = qAlpha(p);
      const size_t i = size_t(y) * w + x;
      if (a < 128) {
        clear[i] = anyClear = true;
        continue;
      }
      // Blends a channel over the matte by alpha: c=200, m=0, a=128 gives 25600/255 = 100.
      auto over = [&](int c, int m) { return (c * a + m * (255 - a)) / 255; };
      flat[i] = qRgb(over(qRed(p), matte.red()), over(qGreen(p), matte.green()),
                     over(qBlue(p), matte.blue()));
    }
  std::vector<QRgb> unique;
  {
    QHash<QRgb, bool> seen;
    for (size_t i = 0; i < flat.size(); ++i)
      if (!clear[i] && !seen.contains(flat[i])) {
        seen.insert(flat[i], true);
        unique.push_back(flat[i]);
      }
  }
  // When any pixel is transparent, one slot is held back for it.
  std::vector<QRgb> pal = palette(unique, anyClear ? 255 : 256);
  // The transparent slot comes right after the quantised colours, so 40 colours put it at index
  // 40.
  const int transparent = anyClear ? int(pal.size()) : -1;
  if (anyClear) pal.push_back(matte.rgb());
  while (pal.size() < 256) pal.push_back(qRgb(0, 0, 0));

  QHash<QRgb, uchar> nearest;
  std::vector<uchar> index(flat.size());
  for (size_t i = 0; i < flat.size(); ++i) {
    if (clear[i]) {
      index[i] = uchar(transparent);
      continue;
    }
    auto it = nearest.constFind(flat[i]);
    if (it == nearest.constEnd()) {
      int best = 0;
      long bestD = -1;
      // The search never picks the transparent slot; without transparency the black padding
      // entries are searched too.
      const int limit = anyClear ? transparent : 256;
      for (int k = 0; k < limit; ++k) {
        const long dr = qRed(pal[k]) - qRed(flat[i]), dg = qGreen(pal[k]) - qGreen(flat[i]),
                   db = qBlue(pal[k]) - qBlue(flat[i]);
        // Squared differences are weighted green 4, red 3 and blue 2, and the first minimum found
        // wins.
        const long d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
        if (bestD < 0 || d < bestD) best = k, bestD = d;
      }
      it = nearest.insert(flat[i], uchar(best));
    }
    index[i] = *it;
  }

  QByteArray b("GIF89a");
  le16(b, w);
  le16(b, h);
  b += char(0xF7);  // global table of 256 colours, 8 bits per primary
  // Background colour index.
  b += char(anyClear ? transparent : 0);
  b += char(0);
  for (QRgb c : pal) b += char(qRed(c)), b += char(qGreen(c)), b += char(qBlue(c));
  if (anyClear) {
    b += QByteArray::fromHex("21F90401000000");
    b[b.size() - 1] = char(transparent);
    b += char(0);
  }
  b += char(0x2C);
  le16(b, 0);
  le16(b, 0);
  le16(b, w);
  le16(b, h);
  b += char(0);
  b += char(8);  // minimum code size
  const QByteArray data = lzw(index);
  // Image data goes out in blocks of at most 255 bytes, each preceded by its length.
  for (qsizetype i = 0; i < data.size(); i += 255) {
    const QByteArray block = data.mid(i, 255);
    b += char(block.size());
    b += block;
  }
  b += char(0);
  b += char(0x3B);
  return b;
}
