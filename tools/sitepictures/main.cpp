// Draws the pictures of the web site delivered with the program: the letter
// buttons, the banner icons, the pins, the arrows, the background and the
// badge, in one palette of orchard greens, apple reds and cream.
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>

#include "gif.h"

namespace {

// The one palette of every picture. kBanner is the matte of the three banner icons, so their
// partly transparent edge pixels are blended toward it before they go into the GIF. kCream, the
// fill of the background tile, is the matte of the pins and arrows.
const QColor kLeafDark(0x1E, 0x56, 0x31), kLeaf(0x3C, 0x8D, 0x40), kLeafLight(0x7C, 0xB3, 0x42),
    kApple(0xB3, 0x26, 0x1E), kAppleLight(0xE0, 0x53, 0x45), kAppleDark(0x7A, 0x14, 0x0E),
    kCream(0xFB, 0xF6, 0xE9), kGold(0xE8, 0xB9, 0x4A), kBanner(0xFF, 0x00, 0x00),
    kInk(0x10, 0x10, 0x10);

// The output folder, set from the command line in main before any picture is drawn; save joins it
// to each file name with a slash.
QString out;

// Chooses the format by the end of the name. A .gif keeps its transparency through gifBytes; any
// other name is flattened onto matte and written as JPG at quality 95 when it ends in .jpg,
// otherwise as BMP. Each call prints wrote or FAILED with the path and never stops the run, so one
// failed file leaves the others written.
void save(const QImage& img, const QString& name, QColor matte = Qt::black) {
  const QString path = out + "/" + name;
  bool ok = false;
  if (name.endsWith(".gif")) {
    QFile f(path);
    // A failed open skips the write; a write of zero or fewer bytes also counts as a failure.
    ok = f.open(QIODevice::WriteOnly) && f.write(gifBytes(img, matte)) > 0;
  } else {
    // JPG and BMP hold no alpha, so the picture is painted over an opaque copy filled with matte:
    // a fully transparent pixel takes the matte colour, and a half transparent one is half matte.
    QImage flat(img.size(), QImage::Format_RGB32);
    flat.fill(matte);
    QPainter p(&flat);
    p.drawImage(0, 0, img);
    p.end();
    ok = name.endsWith(".jpg") ? flat.save(path, "JPG", 95) : flat.save(path, "BMP");
  }
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
}

// Premultiplied ARGB that starts fully transparent: only what is drawn is opaque. Everything else
// ends up transparent in a GIF, or the matte colour in a flattened file.
QImage canvas(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

// Sizes are in pixels, not points, so the text covers the same pixels of the picture whatever the
// screen's resolution.
QFont font(const char* family, int px, bool bold, bool italic = false) {
  QFont f(family);
  f.setPixelSize(px);
  f.setBold(bold);
  f.setItalic(italic);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

// A letter button: a rounded tile with the letter in cream.
void letterTile(const QString& text, QColor top, QColor bottom, const QString& name) {
  QImage img = canvas(32, 32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Half-pixel edges put the 1-pixel outline on pixel centres. The rectangle spans 1.5 to 30.5, so
  // the outline fills pixel rows and columns 1 and 30 crisply and leaves a one-pixel margin on the
  // 32-pixel tile.
  QRectF r(1.5, 1.5, 29, 29);
  QLinearGradient g(0, 0, 0, 32);
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  // The outline is a darker shade of the bottom colour, so it stays close to the lower end of the
  // gradient.
  p.setPen(QPen(bottom.darker(170), 1));
  p.setBrush(g);
  p.drawRoundedRect(r, 6, 6);
  // A soft light along the top edge.
  p.setPen(QPen(QColor(255, 255, 255, 70), 1));
  p.drawLine(QPointF(6, 3), QPointF(26, 3));
  p.setFont(font("Liberation Serif", 20, true));
  // A translucent black copy of the letter, one pixel right and one down and drawn first, becomes
  // a shadow under the cream letter.
  p.setPen(QColor(0, 0, 0, 110));
  p.drawText(QRectF(1, 2, 32, 30), Qt::AlignCenter, text);
  p.setPen(kCream);
  p.drawText(QRectF(0, 1, 32, 30), Qt::AlignCenter, text);
  p.end();
  // Flattened onto black: the letter tiles are .jpg files, and only their rounded corners show the
  // matte.
  save(img, name, Qt::black);
}

// The round cream badge every banner icon sits in.
QImage iconBadge() {
  QImage img = canvas(40, 40);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // The shadow disc spans 3 to 38 across and 4 to 39 down. It sits one pixel right and two down
  // from the badge drawn over it, so only its lower-right rim stays visible.
  p.setBrush(QColor(0x80, 0, 0, 120));
  p.drawEllipse(QRectF(3, 4, 35, 35));
  // The gradient's centre lies up and left of the badge's centre at (19, 19), which puts the white
  // highlight toward the top-left.
  QRadialGradient g(QPointF(16, 14), 22);
  g.setColorAt(0, Qt::white);
  g.setColorAt(1, kCream.darker(106));
  p.setBrush(g);
  p.setPen(QPen(kAppleDark, 1.5));
  p.drawEllipse(QRectF(2, 2, 34, 34));
  return img;
}

void homeIcon() {
  // Each icon is drawn on a fresh badge, whose own painter has already ended on return.
  QImage img = iconBadge();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath roof;
  roof.moveTo(9, 19);
  roof.lineTo(19, 10);
  roof.lineTo(29, 19);
  // The roof is a stroked open path; round caps and joins soften its three-pixel corners.
  p.setPen(QPen(kApple, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(roof);
  p.setPen(Qt::NoPen);
  p.setBrush(kApple);
  p.drawRect(QRectF(12, 18, 14, 10));
  p.setBrush(kCream);
  p.drawRect(QRectF(17, 21, 4, 7));
  p.setBrush(kLeaf);
  // The chimney is drawn last and sits on the right slope of the roof.
  p.drawRect(QRectF(24, 11, 3, 5));
  p.end();
  save(img, "icone07.gif", kBanner);
}

void aboutIcon() {
  QImage img = iconBadge();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kLeafDark);
  // A dot above a rounded stem with a foot and a short left serif, all in dark leaf.
  p.drawEllipse(QRectF(16.5, 8, 5, 5));
  p.drawRoundedRect(QRectF(16.8, 15, 4.4, 13), 1.5, 1.5);
  p.drawRect(QRectF(14, 26, 10, 2.5));
  p.drawRect(QRectF(14.5, 15, 4, 2.2));
  p.end();
  save(img, "icone08.gif", kBanner);
}

void mailIcon() {
  QImage img = iconBadge();
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF env(8.5, 12.5, 21, 14);
  p.setPen(QPen(kAppleDark, 1.4));
  p.setBrush(Qt::white);
  p.drawRoundedRect(env, 1.5, 1.5);
  QPainterPath flap;
  flap.moveTo(env.topLeft());
  // The flap's point lies at x 19, the envelope's centre, and at y 20.5, eight pixels below its
  // top edge, so the flap meets both top corners.
  flap.lineTo(env.center().x(), env.top() + 8);
  flap.lineTo(env.topRight());
  p.setPen(QPen(kApple, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(flap);
  p.end();
  save(img, "icone02.gif", kBanner);
}

void pin(QColor colour, const QString& name) {
  // On the 20 by 28 canvas the head covers 3 to 17 across and 1 to 15 down. The needle runs from
  // 14 to 27 down and narrows from 2.4 to 0.4 pixels, so the head hides its top.
  QImage img = canvas(20, 28);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The needle, then the head casting a little shade on it.
  QLinearGradient steel(8, 0, 12, 0);
  // The steel gradient runs across the needle, dark at both edges and bright along x 10, so the
  // needle looks round.
  steel.setColorAt(0, QColor(0x60, 0x60, 0x60));
  steel.setColorAt(0.5, QColor(0xD0, 0xD0, 0xD0));
  steel.setColorAt(1, QColor(0x70, 0x70, 0x70));
  QPainterPath needle;
  needle.moveTo(8.8, 14);
  needle.lineTo(11.2, 14);
  needle.lineTo(10.2, 27);
  needle.lineTo(9.8, 27);
  needle.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(steel);
  p.drawPath(needle);
  // The light centre at (7.5, 6) lies up and left of the head's centre at (10, 8). The head is
  // lightest there, has the colour itself at 45 percent of the 9-pixel radius and is darker at the
  // rim.
  QRadialGradient head(QPointF(7.5, 6), 9);
  head.setColorAt(0, colour.lighter(175));
  head.setColorAt(0.45, colour);
  head.setColorAt(1, colour.darker(160));
  p.setBrush(head);
  p.setPen(QPen(colour.darker(220), 0.8));
  p.drawEllipse(QRectF(3, 1, 14, 14));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 200));
  // A small white glint sits over the lit side of the head.
  p.drawEllipse(QRectF(6.5, 4, 3.5, 2.5));
  p.end();
  // Cream matte: the partly transparent rim of the head is blended toward the colour the pin is
  // shown on.
  save(img, name, kCream);
}

void arrow(QColor colour, const QString& name) {
  // A 19-pixel disc centred at (11, 11), then a cream arrow pointing right whose tip at (16.5, 11)
  // lies on the disc's horizontal centre line.
  QImage img = canvas(22, 22);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, 22);
  g.setColorAt(0, colour.lighter(135));
  g.setColorAt(1, colour.darker(135));
  p.setBrush(g);
  p.setPen(QPen(colour.darker(190), 1));
  p.drawEllipse(QRectF(1.5, 1.5, 19, 19));
  QPainterPath head;
  head.moveTo(6, 8.5);
  head.lineTo(11, 8.5);
  head.lineTo(11, 5.5);
  head.lineTo(16.5, 11);
  head.lineTo(11, 16.5);
  head.lineTo(11, 13.5);
  head.lineTo(6, 13.5);
  head.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(kCream);
  p.drawPath(head);
  p.end();
  // Saved over the same cream matte as the pins.
  save(img, name, kCream);
}

// One leaf outline, pointing along `angle` degrees.
void leaf(QPainter& p, QPointF at, double angle, double length) {
  // The painter's state is saved and restored, so the caller's transform, pen and brush are the
  // same after the call.
  p.save();
  p.translate(at);
  p.rotate(angle);
  QPainterPath path;
  path.moveTo(0, 0);
  // Two mirrored cubic curves run from the origin to (length, 0), one along each edge. With length
  // 26 the upper control points are (7.8, -9.1) and (19.5, -7.8), which makes the leaf about 13
  // pixels at its widest.
  path.cubicTo(length * 0.3, -length * 0.35, length * 0.75, -length * 0.3, length, 0);
  path.cubicTo(length * 0.75, length * 0.3, length * 0.3, length * 0.35, 0, 0);
  p.drawPath(path);
  // The midrib stops at 85 percent of the length, short of the tip.
  p.drawLine(QPointF(0, 0), QPointF(length * 0.85, 0));
  p.restore();
}

void background() {
  const int size = 128;
  // The tile is filled with opaque cream instead of starting from a transparent canvas, so it has
  // no transparent pixel and the cream matte changes nothing.
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(kCream);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0xEC, 0xE2, 0xC6), 1.2));
  p.setBrush(QColor(0xF5, 0xEE, 0xDA));
  // Position, angle in degrees and length of each of the six leaves inside one 128-pixel tile.
  const struct {
    double x, y, angle, length;
  } leaves[] = {{18, 30, -35, 26}, {70, 18, 20, 22},  {100, 70, -70, 28},
                {40, 88, 140, 24}, {88, 112, 10, 20}, {10, 120, -100, 18}};
  // Every leaf also drawn one tile over, so that the tiles join unseen.
  for (const auto& l : leaves)
    for (int dx : {-size, 0, size})
      for (int dy : {-size, 0, size}) leaf(p, QPointF(l.x + dx, l.y + dy), l.angle, l.length);
  // Each leaf is drawn at nine places, shifted by -128, 0 and 128 each way. Any part that runs
  // past one edge reappears at the opposite edge, and the 54 leaf calls hide the seams when the
  // tile repeats.
  p.end();
  save(img, "Backgr_pict3.gif", kCream);
}

void badge() {
  // A 180 by 60 plaque: a green gradient panel with a gold rim, an apple on the left and the text
  // from x 50 onward.
  QImage img = canvas(180, 60);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, 60);
  g.setColorAt(0, kLeaf);
  g.setColorAt(1, kLeafDark);
  p.setBrush(g);
  p.setPen(QPen(kGold, 1.5));
  p.drawRoundedRect(QRectF(1.5, 1.5, 177, 57), 10, 10);
  // An apple with its leaf.
  QRadialGradient apple(QPointF(24, 29), 17);
  apple.setColorAt(0, kAppleLight.lighter(120));
  apple.setColorAt(0.6, kApple);
  apple.setColorAt(1, kAppleDark);
  p.setPen(Qt::NoPen);
  p.setBrush(apple);
  QPainterPath fruit;
  // Four cubic curves close the fruit, from the top dip at (29, 21) round the right side to the
  // bottom dip at (29, 46) and back up the left side. Every point mirrors about x 29, so the fruit
  // is symmetric.
  fruit.moveTo(29, 21);
  fruit.cubicTo(38, 16, 45, 26, 41, 36);
  fruit.cubicTo(38, 45, 32, 48, 29, 46);
  fruit.cubicTo(26, 48, 20, 45, 17, 36);
  fruit.cubicTo(13, 26, 20, 16, 29, 21);
  p.drawPath(fruit);
  p.setPen(QPen(QColor(0x5A, 0x3A, 0x1A), 2, Qt::SolidLine, Qt::RoundCap));
  // The stem rises from the fruit's top dip at (29, 21) to (31, 13), and the leaf starts just
  // below its end.
  p.drawLine(QPointF(29, 21), QPointF(31, 13));
  p.setPen(QPen(kLeafDark, 0.8));
  p.setBrush(kLeafLight);
  leaf(p, QPointF(31, 15), -25, 13);
  p.setPen(QColor(255, 255, 255, 150));
  p.setBrush(Qt::NoBrush);
  // Angles are in sixteenths of a degree: the arc starts at 100 degrees and spans 70, so it runs
  // over the upper-left of its 9 by 12 ellipse.
  p.drawArc(QRectF(20, 24, 9, 12), 100 * 16, 70 * 16);
  // The name and what it is.
  p.setFont(font("Liberation Serif", 21, true, true));
  // Shadow text, one pixel right and down, drawn before the cream name.
  p.setPen(QColor(0, 0, 0, 120));
  p.drawText(QRectF(51, 9, 130, 28), Qt::AlignLeft | Qt::AlignVCenter, "Verdanthelion");
  p.setPen(kCream);
  p.drawText(QRectF(50, 8, 130, 28), Qt::AlignLeft | Qt::AlignVCenter, "Verdanthelion");
  p.setFont(font("Liberation Sans", 10, true));
  p.setPen(kGold);
  p.drawText(QRectF(51, 35, 125, 16), Qt::AlignLeft | Qt::AlignVCenter, "PLANT PEDIGREES");
  p.end();
  // The same plaque is written twice: a GIF with transparent corners, and a BMP with the corners
  // flattened onto black.
  save(img, "_www1.gif", Qt::black);
  save(img, "_www1.bmp", Qt::black);
}

}  // namespace

int main(int argc, char** argv) {
  // The application object is created first, because fonts and text painting need it.
  QGuiApplication app(argc, argv);
  // Exactly one argument, the output folder. Anything else prints the usage and exits with 2
  // before any file is written.
  if (argc != 2) {
    std::fprintf(stderr, "usage: sitepictures FOLDER\n");
    return 2;
  }
  // Command-line arguments arrive in the local 8-bit encoding and are decoded from it.
  out = QString::fromLocal8Bit(argv[1]);
  // Twenty-six letter tiles in leaf greens, named __A.jpg to __Z.jpg.
  for (char c = 'A'; c <= 'Z'; ++c)
    letterTile(QString(QChar(c)), kLeaf, kLeafDark, QStringLiteral("__%1.jpg").arg(QChar(c)));
  // An extra tile shows the ellipsis character in apple reds and is named with three underscores.
  letterTile(QString(QChar(0x2026)), kAppleLight, kAppleDark, "___.jpg");
  homeIcon();
  aboutIcon();
  mailIcon();
  pin(QColor(0xD0, 0x20, 0x20), "_red_pin.gif");
  pin(QColor(0x2E, 0x9D, 0x3A), "_green_pin.gif");
  pin(QColor(0x2A, 0x5D, 0xC8), "_blue_pin.gif");
  pin(QColor(0xF2, 0xC4, 0x1B), "_yellow_pin.gif");
  arrow(kLeaf, "fleched.gif");
  arrow(kApple, "fleched_R.gif");
  background();
  badge();
  // The program returns 0 even when a save printed FAILED.
  return 0;
}
