#include "chart/chart.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <map>

#include "platform/printer.h"
#include "platform/text_case.h"
#include "store/breeds.h"
#include "store/dm.h"
#include "store/session.h"

namespace vdl {

namespace {

const QColor kPollenText(223, 239, 253);
const QColor kSeedText(254, 204, 204);
const QColor kHeaderBand(223, 239, 253);
// What the ancestry list covers of its pages, with a margin below and right.
constexpr int kListHeight = 130 + 60 * 62 + 30, kListWidth = 2370 + 30;

QColor rootBackground(const QString& sex) {
  if (sex == "S") return kPollenText;
  if (sex == "P") return kSeedText;
  if (sex == "H") return QColor(160, 240, 160);
  return QColor(255, 203, 77);
}

QColor offspringBackground(const QString& sex) {
  if (sex == "S") return QColor(236, 246, 254);
  if (sex == "P") return QColor(253, 233, 233);
  if (sex == "H") return QColor(160, 240, 160);
  return QColor(255, 203, 77);
}

// The smallest legible face for 13-pixel rows; "MS Sans Serif" where it
// exists, its metric twin here.
QFont chartFont() {
  QFont f;
  f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")});
  f.setPixelSize(10);
  return f;
}

// The bitmap of each picture file, 36 x 36; a null image for one that is
// not shown.
std::map<QString, QImage>& pictureCache() {
  static std::map<QString, QImage> cache;
  return cache;
}

const QImage& pictureOf(const QString& file) {
  auto it = pictureCache().find(file);
  if (it != pictureCache().end()) return it->second;
  QImage img;
  // Only bitmaps, and only a lower-case extension: the chart's own rule.
  if (file.endsWith(QLatin1String(".bmp")) && QFileInfo(file).isFile()) {
    QImageReader reader(file, "bmp");
    img = reader.read();
    if (!img.isNull())
      img = img.scaled(36, 36, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return pictureCache().emplace(file, img).first->second;
}

class ChartPainter {
 public:
  ChartPainter(QPaintDevice& device, int scroll)
      : p_(&device), scroll_(scroll), ascent_(QFontMetrics(chartFont(), &device).ascent()) {
    p_.setFont(chartFont());
  }

  QPoint corner(int n) const { return BoxCorner(n) - QPoint(scroll_, 0); }

  // The window's first 2000 x 2000 pixels, whatever the scroll position.
  void clear() { p_.fillRect(0, 0, 2000, 2000, Qt::black); }

  void frames() {
    for (int g = kChartGenerations; g >= 0; --g) {
      p_.setPen(QPen(GenerationColour(g), 0));
      p_.setBrush(Qt::NoBrush);
      for (int n = 1 << g; n < 2 << g; ++n) {
        const QPoint c = corner(n);
        // The outline's right and bottom are the box's last pixels.
        p_.drawRect(c.x(), c.y(), kBoxWidth - 1, kBoxHeight - 1);
        p_.drawLine(c.x() + 130, c.y(), c.x() + 130, c.y() + kBoxHeight - 1);
      }
    }
  }

  void connectors() {
    for (int n = 1; n < 64; ++n) {
      p_.setPen(QPen(GenerationColour(GenerationOf(n) + 1), 0));
      const int top = BoxCorner(n).y();
      const int yb = top - 30, mid = yb + 15;
      const int pollen = BoxCentre(2 * n) - scroll_, seed = BoxCentre(2 * n + 1) - scroll_;
      const int child = BoxCentre(n) - scroll_;
      p_.drawLine(pollen, yb, pollen, mid);
      p_.drawLine(pollen, mid, seed, mid);
      p_.drawLine(seed, mid, seed, yb);
      p_.drawLine(child, mid, child, top);
    }
  }

  void pictures() {
    auto draw = [this](int n) {
      const QImage& img = pictureOf(AncestorTable[n].PictureFile);
      if (!img.isNull()) p_.drawImage(PictureSquare(corner(n)), img);
    };
    for (int g = kChartGenerations; g >= 1; --g)
      for (int n = 1 << g; n < 2 << g; ++n) draw(n);
    draw(1);
  }

  // An opaque text clipped to its cell, written from one pixel in.
  void cell(const QRect& r, const QColor& background, const QString& text) {
    p_.fillRect(r, background);
    p_.save();
    p_.setClipRect(r);
    p_.setPen(Qt::black);
    p_.drawText(r.left() + 1, r.top() + ascent_, text);
    p_.restore();
  }

  void boxTexts(int n, const QColor& background, const QString& surname, const QString& given,
                const QString& year) {
    const QPoint c = corner(n);
    cell(TextRow(c, 0), background, surname);
    cell(TextRow(c, 1), background, given);
    cell(TextRow(c, 2), background, year);
  }

  void rootTexts() {
    BreedSummary root;
    if (DM && DM->Query4->active()) root = BreedOfRow(*DM->Query4);
    boxTexts(1, rootBackground(CurrentSex), root.surname, root.given, root.year);
  }

  void ancestorTexts() {
    for (int g = 1; g <= kChartGenerations; ++g)
      for (int n = 1 << g; n < 2 << g; ++n) {
        const AncestorEntry& e = AncestorTable[n];
        if (e.Surname.isEmpty() && e.Given.isEmpty() && e.BirthDate.isEmpty()) continue;
        boxTexts(n, n % 2 == 0 ? kPollenText : kSeedText, e.Surname, e.Given, e.BirthDate);
      }
  }

  void offspring() {
    // A row left from an earlier breed must not answer a click.
    OffspringIds.fill(0);
    if (!DM || !DM->Query5->active()) return;
    DataSet* q = DM->Query5;
    const QPoint shift(-scroll_, 0);
    const int bottom = p_.device()->height();
    q->first();
    for (int u = 0; u < OffspringCount && !q->eof(); ++u) {
      if (u < kOffspringIdCount) OffspringIds[u] = q->fieldByName("Person_id").asInteger();
      // Rows below the device cannot be seen; the list is still walked to
      // its end, where the offspring grid then stands.
      if (OffspringNameCell(u).top() < bottom) {
        const QColor bg = offspringBackground(q->fieldByName("Sex").asString());
        cell(OffspringNameCell(u).translated(shift), bg, q->fieldByName("Given").asString());
        cell(OffspringYearCell(u).translated(shift), bg, q->fieldByName("Birth_date").asString());
      }
      q->next();
    }
  }

 private:
  QPainter p_;
  int scroll_;
  int ascent_;
};

}  // namespace

void WalkChartAncestors() {
  ForgetChartPictures();
  BreedSummary root;
  if (DM->Query4->active() && !DM->Query4->isEmpty()) root = BreedOfRow(*DM->Query4);
  // A database without breeds has no pedigree; the family of a breed shown
  // before it must not come back.
  WalkAncestors(*DM, root.id, root.found ? CurrentFamilyId : 0, root.pictureFile, AncestorTable);
}

void ForgetChartPictures() { pictureCache().clear(); }

void PaintChart(QPaintDevice& device, int scroll) {
  ChartPainter c(device, scroll);
  c.clear();
  c.frames();
  c.connectors();
  c.pictures();
  c.rootTexts();
  c.ancestorTexts();
  c.offspring();
}

void PrintAncestryList(Printer& printer, const QString& caption) {
  BreedSummary root;
  if (DM->Query4->active()) root = BreedOfRow(*DM->Query4);
  printer.beginDoc();
  // The two grids reach 3850 units down and 2370 across: on a page shorter
  // than that (A4 at 300 units an inch is 3508) the last rows would be lost,
  // so the whole list is drawn smaller to fit.
  const double fit = std::min({1.0, printer.pageHeight() / double(kListHeight),
                               printer.pageWidth() / double(kListWidth)});
  if (fit < 1) printer.setScale(fit);
  Canvas& c = printer.canvas();
  auto row = [&c](int y, const QString& surname, const QString& given, const QString& sex,
                  const QString& year) {
    c.textOut(200, y, surname);
    c.textOut(900, y, given);
    c.textOut(1300, y, sex);
    c.textOut(1500, y, year);
  };
  auto titles = [&c](bool withNames) {
    if (withNames) {
      c.textOut(50, 20, "Gen");
      c.textOut(200, 20, "Surname");
    }
    c.textOut(900, 20, "Given");
    c.textOut(1300, 20, "Sex");
    c.textOut(1500, 20, "Birth date");
  };
  // The letter of the parent's side stands also where the ancestor is missing.
  auto ancestor = [&](int n, int y) {
    const AncestorEntry& e = AncestorTable[n];
    row(y, e.Surname, e.Given, n % 2 == 0 ? "S" : "P", e.BirthDate);
  };

  // Page 1: the breed and generations 1 to 5 under a header band.
  c.brush.color = kHeaderBand;
  c.polygon({{10, 10}, {2370, 10}, {2370, 70}, {10, 70}});
  titles(true);
  for (int i = 0; i < 63; ++i) {
    c.moveTo(10, 70 + 60 * i);
    c.lineTo(10, 130 + 60 * i);
    const bool lastOfGeneration = ((i + 2) & (i + 1)) == 0;  // i = 0, 2, 6, 14, 30, 62
    c.pen.width = lastOfGeneration ? 2 : 1;
    c.moveTo(lastOfGeneration ? 10 : 200, 130 + 60 * i);
    c.lineTo(2370, 130 + 60 * i);
    c.lineTo(2370, 70 + 60 * i);
  }
  c.pen.width = 1;
  c.brush.color = Qt::white;
  for (int n = 1; n < 64; ++n) {
    const int y = 20 + 60 * n;
    if ((n & (n - 1)) == 0) c.textOut(50, y, QStringLiteral(" %1").arg(GenerationOf(n) + 1));
    if (n == 1)
      row(y, root.surname, root.given, CurrentSex, root.year);
    else
      ancestor(n, y);
  }

  // Page 2: generation 6, in the same grid without the band.
  printer.newPage();
  for (int i = 0; i < 64; ++i) {
    c.moveTo(10, 10 + 60 * i);
    c.lineTo(10, 70 + 60 * i);
    c.moveTo(i == 63 ? 10 : 200, 70 + 60 * i);
    c.lineTo(2370, 70 + 60 * i);
    c.lineTo(2370, 10 + 60 * i);
    if (i == 0) c.lineTo(10, 10);
  }
  for (int n = 64; n < 128; ++n) {
    const int y = 20 + 60 * (n - 64);
    if (n == 64) c.textOut(50, y, QStringLiteral(" 7"));
    ancestor(n, y);
  }

  // Page 3: every child, however long the list runs.
  printer.newPage();
  c.textOut(500, 20, "CHILDREN");
  c.brush.color = kHeaderBand;
  c.polygon({{860, 10}, {2370, 10}, {2370, 70}, {860, 70}});
  titles(false);
  c.brush.color = Qt::white;
  DataSet* q = DM->Query5;
  int rows = 0;
  if (q->active()) {
    q->first();
    for (; rows < OffspringCount && !q->eof(); ++rows) {
      const int top = 70 + 60 * rows;
      c.moveTo(860, top);
      c.lineTo(860, top + 60);
      c.lineTo(2370, top + 60);
      c.lineTo(2370, top);
      c.textOut(900, top + 10, q->fieldByName("Given").asString());
      c.textOut(1300, top + 10, q->fieldByName("Sex").asString());
      c.textOut(1500, top + 10, q->fieldByName("Birth_date").asString());
      q->next();
    }
  }
  c.font.color = Qt::red;
  c.font.style = fsBold;
  c.textOut(50, 200 + 60 * OffspringCount, "Verdanthelion database :  " + asciiUpper(caption));
  printer.endDoc();
}

}  // namespace vdl
