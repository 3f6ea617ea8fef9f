// The printer canvas: what a recording shows, what lands in a PDF, and the
// print dialog's seam.
#include "platform/printer.h"
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QPrintDialog>
#include <QTemporaryDir>
#include <QTimer>

#include "support/dialogs.h"

using namespace vdl;

namespace {

// Fill colour for header bands; it differs from white so a test can tell whether a text was
// recorded or painted on a band or on the default white background.
const QColor kBand(223, 239, 253);

// Runs an external tool and returns its standard output. A timeout after 20 seconds or a non-zero
// exit adds a non-fatal test failure with the tool's stderr and returns an empty string, so
// callers then simply find no matches.
QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(20000) || p.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

// A word as poppler finds it on the page, in points from the top-left corner.
struct Word {
  int page;
  QString text;
  // Bounding box as pdftotext -bbox reports it, in PDF points, with y growing downwards from the
  // top edge.
  double xMin, yMin, xMax, yMax;
};

std::vector<Word> words(const QString& pdf) {
  std::vector<Word> out;
  // Splitting the XHTML output on "<page " leaves everything before the first page at index 0, so
  // the split index itself, from 1, is the page number.
  const QStringList pages = run("pdftotext", {"-bbox", pdf, "-"}).split("<page ");
  // Static, so the pattern is compiled once across calls; captures 1 to 4 are xMin, yMin, xMax,
  // yMax and capture 5 is the word text.
  static const QRegularExpression re(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  for (int page = 1; page < pages.size(); ++page)
    for (const auto& m : re.globalMatch(pages[page]))
      out.push_back({page, m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                     m.captured(3).toDouble(), m.captured(4).toDouble()});
  return out;
}

// Returns the first word with exactly this text, in page and then document order, or nullptr; the
// pointer points into ws and is valid only while that vector lives.
const Word* findWord(const std::vector<Word>& ws, const QString& text) {
  for (const auto& w : ws)
    if (w.text == text) return &w;
  return nullptr;
}

// Device units to PDF points at 72 points per inch: a count equal to kPrinterDpi is one inch and
// gives 72.0.
double toPoints(int units) { return units * 72.0 / kPrinterDpi; }

}  // namespace

// ------------------------------------------------------------ recording

TEST(RecordingPrinter, ListsTextsLinesShapesAndPages) {
  RecordingPrinter printer;
  printer.setTitle("Ancestry");
  printer.beginDoc();
  Canvas& c = printer.canvas();
  // The brush colour in force at textOut becomes the recorded background of the text, which is how
  // "Gen" is checked to sit on the band.
  c.brush.color = kBand;
  c.polygon({{10, 10}, {2370, 10}, {2370, 70}, {10, 70}});
  c.textOut(50, 20, "Gen");
  c.brush.color = Qt::white;
  c.textOut(200, 80, "Surname");
  // Taken right after textOut: the pen ends just past the text, on the same y, as checked against
  // the recorded width further down.
  const QPoint afterText = c.penPos();
  c.pen.width = 2;
  c.moveTo(10, 130);
  c.lineTo(2370, 130);
  // lineTo starts at the end of the previous lineTo, so this line runs from (2370, 130) and is
  // recorded as a second, separate line.
  c.lineTo(2370, 70);
  c.pen.width = 1;
  // Later drawing lands on page 2; the polygon and both lines stay on page 1.
  printer.newPage();
  c.font.color = Qt::red;
  c.font.style = fsBold;
  c.font.size = 12;
  c.font.name = "Arial";
  // The trailing spaces are part of the text; findText below matches the whole string including
  // them.
  c.textOut(50, 200, "Verdanthelion database :  ");
  c.brush.color = Qt::yellow;
  c.pen.color = Qt::blue;
  c.rectangle(100, 300, 400, 500);
  printer.endDoc();

  const PrintedDocument& doc = printer.document();
  EXPECT_EQ(doc.title, "Ancestry");
  EXPECT_EQ(doc.pages, 2);
  EXPECT_TRUE(doc.ended);
  EXPECT_FALSE(doc.aborted);

  const PrintedText* gen = doc.findText("Gen");
  ASSERT_NE(gen, nullptr);
  EXPECT_EQ(gen->page, 1);
  EXPECT_EQ(gen->pos, QPoint(50, 20));
  EXPECT_EQ(gen->background, kBand);  // written on the band, not on white
  EXPECT_EQ(gen->font, CanvasFont());
  // The second argument limits the search to one page; the page-1 lookup of the title further down
  // returns nullptr for that reason.
  const PrintedText* surname = doc.findText("Surname", 1);
  ASSERT_NE(surname, nullptr);
  EXPECT_EQ(surname->background, QColor(Qt::white));
  // The pen advances by exactly the recorded width: 200 plus the width of "Surname", y unchanged
  // at 80.
  EXPECT_EQ(afterText, QPoint(200 + surname->size.width(), 80));

  const PrintedText* title = doc.findText("Verdanthelion database :  ");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->page, 2);
  EXPECT_EQ(title->font.name, "Arial");
  EXPECT_EQ(title->font.size, 12);
  EXPECT_TRUE(title->font.bold());
  EXPECT_FALSE(title->font.italic());
  EXPECT_EQ(title->font.color, QColor(Qt::red));
  EXPECT_EQ(doc.findText("Verdanthelion database :  ", 1), nullptr);

  ASSERT_EQ(doc.polygons.size(), 1u);
  EXPECT_EQ(doc.polygons[0].points, (QList<QPoint>{{10, 10}, {2370, 10}, {2370, 70}, {10, 70}}));
  EXPECT_EQ(doc.polygons[0].fill, kBand);
  EXPECT_EQ(doc.polygons[0].page, 1);

  ASSERT_EQ(doc.lines.size(), 2u);  // the second line goes on from the first
  EXPECT_EQ(doc.lines[0].from, QPoint(10, 130));
  EXPECT_EQ(doc.lines[0].to, QPoint(2370, 130));
  EXPECT_EQ(doc.lines[1].from, QPoint(2370, 130));
  EXPECT_EQ(doc.lines[1].to, QPoint(2370, 70));
  EXPECT_EQ(doc.lines[1].pen.width, 2);

  ASSERT_EQ(doc.rectangles.size(), 1u);
  EXPECT_EQ(doc.rectangles[0].page, 2);
  EXPECT_EQ(doc.rectangles[0].points, (QList<QPoint>{{100, 300}, {400, 500}}));
  EXPECT_EQ(doc.rectangles[0].pen.color, QColor(Qt::blue));
  EXPECT_EQ(doc.rectangles[0].fill, QColor(Qt::yellow));
}

TEST(RecordingPrinter, EveryJobStartsOnAFreshDocumentWithPlainTools) {
  RecordingPrinter printer;
  printer.beginDoc();
  Canvas& c = printer.canvas();
  c.font.style = fsBold | fsItalic;
  c.font.color = Qt::red;
  c.pen.width = 6;
  c.brush.color = Qt::yellow;
  c.textOut(0, 0, "first");
  printer.endDoc();

  // Same printer and same canvas reference as the first job; the new job must drop the first job's
  // texts and bring the font, pen and brush back to their defaults.
  printer.beginDoc();
  c.textOut(50, 20, "second");
  c.moveTo(50, 100);
  c.lineTo(2400, 100);
  printer.endDoc();

  const PrintedDocument& doc = printer.document();
  EXPECT_EQ(doc.findText("first"), nullptr);
  ASSERT_EQ(doc.texts.size(), 1u);
  EXPECT_EQ(doc.texts[0].font, CanvasFont());
  EXPECT_EQ(doc.texts[0].font.color, QColor(Qt::black));
  EXPECT_EQ(doc.texts[0].font.style, 0u);
  EXPECT_EQ(doc.texts[0].background, QColor(Qt::white));
  ASSERT_EQ(doc.lines.size(), 1u);
  EXPECT_EQ(doc.lines[0].pen, CanvasPen());
  EXPECT_EQ(doc.lines[0].pen.width, 1);
}

// Each case gets a fresh RecordingPrinter, so no case sees state left by another; after the throw,
// nothing may have been recorded.
TEST(Printer, RefusesWhatDoesNotFitTheJobsState) {
  struct Case {
    const char* what;
    std::function<void(Printer&)> act;
  };
  // In "a second begin" only the second beginDoc is expected to throw; the first one legitimately
  // opens the job.
  const Case cases[] = {
      {"text before the job", [](Printer& p) { p.canvas().textOut(0, 0, "x"); }},
      {"line before the job", [](Printer& p) { p.canvas().lineTo(10, 10); }},
      {"end without a job", [](Printer& p) { p.endDoc(); }},
      {"new page without a job", [](Printer& p) { p.newPage(); }},
      {"a second begin", [](Printer& p) { p.beginDoc(); p.beginDoc(); }},
      {"text after the end",
       [](Printer& p) { p.beginDoc(); p.endDoc(); p.canvas().textOut(0, 0, "x"); }},
      {"polygon after an abort",
       [](Printer& p) { p.beginDoc(); p.abort(); p.canvas().polygon({{0, 0}, {5, 5}, {0, 5}}); }},
  };
  for (const auto& c : cases) {
    RecordingPrinter p;
    // Only PrinterError satisfies the check; any other exception type, or no throw at all, fails
    // the case.
    EXPECT_THROW(c.act(p), PrinterError) << c.what;
    EXPECT_TRUE(p.document().texts.empty() && p.document().polygons.empty() &&
                p.document().lines.empty())
        << c.what;
  }
}

// No beginDoc here: measuring must work with no job open.
TEST(Printer, MeasuresTextOutsideAJobAndByTheFont) {
  RecordingPrinter p;
  Canvas& c = p.canvas();
  for (int size : {8, 10, 20}) {
    c.font.size = size;
    // One em in device units: the point size times kPrinterDpi over 72 points per inch.
    const double em = size * kPrinterDpi / 72.0;
    // Ten H of Arial's metrics, 0.722 em each; the em is rounded to a whole
    // device unit.
    EXPECT_NEAR(c.textWidth("HHHHHHHHHH"), 10 * 0.7222 * em, 5) << size;
    EXPECT_NEAR(c.textHeight("H"), 1.117 * em, 2) << size;  // ascent + descent
  }
  c.font.style = fsBold;
  // Wide letters measure wider than narrow i and j in bold, so widths come from per-glyph metrics
  // and not from a fixed pitch.
  EXPECT_GT(c.textWidth("abcdefghij"), c.textWidth("ijijijijij"));
}

TEST(Printer, AbortMarksTheRecordedJob) {
  RecordingPrinter p;
  p.beginDoc();
  p.canvas().textOut(50, 20, "partial");
  p.abort();
  EXPECT_FALSE(p.printing());
  EXPECT_TRUE(p.aborted());
  EXPECT_TRUE(p.document().aborted);
  EXPECT_FALSE(p.document().ended);
  // A new job after an abort clears the aborted flag.
  p.beginDoc();  // the printer can be used again
  EXPECT_FALSE(p.aborted());
  p.endDoc();
}

// -------------------------------------------------------------- painter

TEST(PainterCanvas, TextSitsOnACellOfTheBrushColour) {
  // The image stands in for the page in device units; dots per metre is kPrinterDpi divided by
  // 0.0254 metres per inch, so fonts scale on it as on the printer.
  QImage img(600, 200, QImage::Format_RGB32);
  const int dpm = qRound(kPrinterDpi / 0.0254);
  img.setDotsPerMeterX(dpm);
  img.setDotsPerMeterY(dpm);
  // Red marks every pixel that no text cell touched.
  img.fill(Qt::red);
  QPainter painter(&img);
  PainterCanvas c(painter);
  c.font.size = 10;
  c.textOut(20, 20, "Hi");
  // The cell that textOut paints is expected to match what textWidth and textHeight measure; the
  // first "Hi" uses the default white brush.
  const QSize cell(c.textWidth("Hi"), c.textHeight("Hi"));
  c.brush.color = kBand;
  c.textOut(300, 20, "Hi");
  painter.end();

  // The bottom corners of the cells hold no ink of "Hi".
  EXPECT_EQ(img.pixelColor(20, 20 + cell.height() - 1), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(20 + cell.width() - 1, 20 + cell.height() - 1), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(300 + cell.width() - 1, 20 + cell.height() - 1), kBand);
  // Two pixels right of the cell, and below it on the next line, the image is still red, so the
  // painted cell is not larger than measured.
  EXPECT_EQ(img.pixelColor(20 + cell.width() + 2, 30), QColor(Qt::red));
  EXPECT_EQ(img.pixelColor(20, 20 + cell.height() + 2), QColor(Qt::red));
  // The glyphs themselves are black.
  int dark = 0;
  // Counts near-black pixels (gray level under 60) inside the first cell as glyph ink.
  for (int y = 20; y < 20 + cell.height(); ++y)
    for (int x = 20; x < 20 + cell.width(); ++x) dark += qGray(img.pixel(x, y)) < 60;
  EXPECT_GT(dark, 50);
}

// ------------------------------------------------------------------ PDF

class PdfPrinterTest : public ::testing::Test {
 protected:
  // QTemporaryDir deletes its files when each test ends; path() only builds names inside it.
  QTemporaryDir dir;
  QString path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(PdfPrinterTest, WritesA4PagesWithTheTextWhereItWasPut) {
  const QString pdf = path("list.pdf");
  // Creates a printer that writes the given file, with this document title.
  auto p = pdfPrinter(pdf, "Ancestry list");
  // The page size is reported in device units; pdfinfo below checks that it comes out as 595 x 842
  // points.
  EXPECT_EQ(p->pageWidth(), kA4Width);
  EXPECT_EQ(p->pageHeight(), kA4Height);
  p->beginDoc();
  Canvas& c = p->canvas();
  c.brush.color = kBand;
  c.polygon({{10, 10}, {2370, 10}, {2370, 70}, {10, 70}});
  c.textOut(200, 20, "Surname");
  c.textOut(900, 20, "Given");
  c.brush.color = Qt::white;
  c.textOut(1500, 3400, "Bottom");
  p->newPage();
  c.textOut(300, 80, "Second");
  p->newPage();
  c.textOut(500, 20, "CHILDREN");
  p->endDoc();
  EXPECT_FALSE(p->printing());

  const QString info = run("pdfinfo", {pdf});
  EXPECT_TRUE(info.contains(QRegularExpression(R"(Pages:\s+3\n)"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression(R"(Page size:\s+595 x 842 pts \(A4\))")));
  EXPECT_TRUE(info.contains(QRegularExpression(R"(Title:\s+Ancestry list\n)")));

  // Two texts on one line stay on one line, in order, apart; their exact
  // places are checked below.
  const QString layout = run("pdftotext", {"-layout", "-f", "1", "-l", "1", pdf, "-"});
  // With -layout, pdftotext keeps horizontal spacing, so two or more spaces between the words show
  // that they did not run together.
  EXPECT_TRUE(layout.contains(QRegularExpression(R"((?m)^\s*Surname {2,}Given\s*$)")))
      << layout.toStdString();

  const auto ws = words(pdf);
  struct Expect {
    const char* text;
    int page, x, y;
  };
  for (const Expect& e : {Expect{"Surname", 1, 200, 20}, Expect{"Given", 1, 900, 20},
                          Expect{"Bottom", 1, 1500, 3400}, Expect{"Second", 2, 300, 80},
                          Expect{"CHILDREN", 3, 500, 20}}) {
    const Word* w = findWord(ws, e.text);
    ASSERT_NE(w, nullptr) << e.text;
    EXPECT_EQ(w->page, e.page) << e.text;
    EXPECT_NEAR(w->xMin, toPoints(e.x), 0.5) << e.text;
    // textOut's y is the top of the text, so it is compared with the word box's yMin, with a
    // one-point tolerance.
    EXPECT_NEAR(w->yMin, toPoints(e.y), 1.0) << e.text;  // the top of the text
  }
}

TEST_F(PdfPrinterTest, AScaledJobDrawsSmallerOnEveryPage) {
  const QString pdf = path("scaled.pdf");
  auto p = pdfPrinter(pdf);
  p->beginDoc();
  // The scale is set after beginDoc and must still hold after newPage, on the second page.
  p->setScale(0.5);
  Canvas& c = p->canvas();
  c.textOut(1000, 4000, "Below");
  p->newPage();
  c.textOut(2000, 600, "Second");
  p->endDoc();
  const auto ws = words(pdf);
  struct Expect {
    const char* text;
    int page, x, y;
  };
  // Expected places are the requested ones halved: 1000 and 4000 become 500 and 2000.
  for (const Expect& e : {Expect{"Below", 1, 500, 2000}, Expect{"Second", 2, 1000, 300}}) {
    const Word* w = findWord(ws, e.text);
    ASSERT_NE(w, nullptr) << e.text;
    EXPECT_EQ(w->page, e.page) << e.text;
    EXPECT_NEAR(w->xMin, toPoints(e.x), 0.5) << e.text;
    EXPECT_NEAR(w->yMin, toPoints(e.y), 1.0) << e.text;
  }
  // The next job starts at full size again.
  RecordingPrinter rec;
  rec.beginDoc();
  rec.setScale(0.8);
  EXPECT_EQ(rec.document().scale, 0.8);
  rec.endDoc();
  rec.beginDoc();
  // beginDoc resets the scale to 1 on both the printer and the new recorded document.
  EXPECT_EQ(rec.scale(), 1);
  EXPECT_EQ(rec.document().scale, 1);
  rec.endDoc();
}

TEST_F(PdfPrinterTest, FontsComeOutAtTheirPointSizeAndFace) {
  struct Case {
    const char* name;
    int size;
    FontStyles style;
    const char* text;
    const char* embedded;  // the font file the PDF carries
  };
  // The embedded column lists the Liberation faces that the PDF must carry for each requested font
  // name and style.
  const Case cases[] = {
      {"MS Sans Serif", 8, 0, "HHHHHHHHHH", "LiberationSans"},
      {"Arial", 10, fsBold, "HHHHHHHHHH", "LiberationSans-Bold"},
      {"Arial", 20, 0, "HHHHHHHHHH", "LiberationSans"},
      {"Arial", 36, 0, "HHHHHHHHHH", "LiberationSans"},
      {"Times New Roman", 12, fsItalic, "Roman", "LiberationSerif-Italic"},
      {"Courier New", 10, 0, "Courier", "LiberationMono"},
  };
  const QString pdf = path("fonts.pdf");
  auto p = pdfPrinter(pdf);
  p->beginDoc();
  Canvas& c = p->canvas();
  std::vector<int> widths;
  int y = 100;
  for (const auto& k : cases) {
    c.font.name = k.name;
    c.font.size = k.size;
    c.font.style = k.style;
    c.textOut(100, y, k.text);
    // Measured right after drawing, with the same font settings, so the width can be compared with
    // the word box in the PDF.
    widths.push_back(c.textWidth(k.text));
    // Rows are 300 units apart, so each word can be found by its y even when the text repeats.
    y += 300;
  }
  p->endDoc();

  const auto ws = words(pdf);
  const QString fonts = run("pdffonts", {pdf});
  y = 100;
  for (size_t i = 0; i < std::size(cases); ++i, y += 300) {
    const Case& k = cases[i];
    const Word* w = nullptr;
    for (const auto& cand : ws)
      if (cand.text == k.text && std::abs(cand.yMin - toPoints(y)) < 2) w = &cand;
    ASSERT_NE(w, nullptr) << k.name << " " << k.size;
    // What the canvas measured is what the paper shows.
    EXPECT_NEAR(w->xMax - w->xMin, toPoints(widths[i]), 0.5) << k.name << " " << k.size;
    if (QLatin1String(k.text) == QLatin1String("HHHHHHHHHH")) {
      // H advances 0.722 em in Arial's metrics, regular and bold; the em is
      // a whole number of device units, as with the printer drivers.
      EXPECT_NEAR((w->xMax - w->xMin) / (10 * 0.7222), k.size, 72.0 / kPrinterDpi)
          << k.name << " " << k.size;
    }
    // pdffonts may prefix a subset font with six characters and "+", so that prefix is optional
    // before the font name.
    EXPECT_TRUE(fonts.contains(QRegularExpression(QStringLiteral("(?m)^(\\w{6}\\+)?%1 ")
                                                      .arg(k.embedded))))
        << k.embedded << "\n" << fonts.toStdString();
  }
}

TEST_F(PdfPrinterTest, AbortLeavesNoFile) {
  const QString pdf = path("aborted.pdf");
  auto p = pdfPrinter(pdf);
  p->beginDoc();
  p->canvas().textOut(50, 20, "partial");
  p->newPage();
  p->abort();
  EXPECT_TRUE(p->aborted());
  // An aborted job, even after content and a new page, must leave no file behind.
  EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PdfPrinterTest, AnUnwritableFileStopsTheJobAtItsStart) {
  // The folder does not exist, so the file cannot be created.
  const QString file = path("no such folder/list.pdf");
  auto p = pdfPrinter(file);
  EXPECT_THROW(p->beginDoc(), PrinterError);
  EXPECT_FALSE(p->printing());
  // After the failed start the printer is not printing, so drawing is refused too.
  EXPECT_THROW(p->canvas().textOut(50, 20, "x"), PrinterError);
  // The failure is shown to the user, in the language in force.
  const char saved = Language;
  for (char language : {'E', 'F'}) {
    Language = language;
    auto again = pdfPrinter(file);
    try {
      again->beginDoc();
      ADD_FAILURE() << "printed on " << file.toStdString();
    } catch (const PrinterError& e) {
      // The message follows Language: 'F' gives the French text, any other value the English one.
      EXPECT_EQ(QString::fromUtf8(e.what()),
                (language == 'F' ? QString::fromUtf8("Impossible d'imprimer sur \"%1\"")
                                 : QString("Cannot print on \"%1\""))
                    .arg(file));
    }
  }
  Language = saved;
}

// ----------------------------------------------------------------- seam

namespace {

// A printout as the program's commands do it: ask, then draw.
bool printSheet(const QString& title) {
  auto printer = choosePrinter(title);
  // A null printer means the dialog was cancelled; nothing is drawn and false is returned.
  if (!printer) return false;
  printer->beginDoc();
  printer->canvas().textOut(50, 20, "Breed id : ");
  printer->canvas().textOut(380, 20, "17");
  printer->endDoc();
  return true;
}

}  // namespace

TEST_F(PdfPrinterTest, PrintDialogAnswersComeFromTheSeam) {
  using A = seam::PrintAnswer;
  struct Case {
    A answer;
    bool printed;
  };
  const QString pdf = path("sheet.pdf");
  // Cancel gives no printer, Pdf writes the named file, and Record keeps a RecordingPrinter's
  // document in the scripted dialogs' state.
  const Case cases[] = {
      {{A::Cancel, {}}, false},
      {{A::Pdf, pdf}, true},
      {{A::Record, {}}, true},
  };
  for (const auto& k : cases) {
    // Removed first, so the existence check reflects only this case.
    QFile::remove(pdf);
    // A fresh ScriptedDialogs for each case, so printDialogs holds just this case's single title.
    test::ScriptedDialogs d;
    d.print(k.answer);
    EXPECT_EQ(printSheet("Breed sheet"), k.printed) << k.answer.kind;
    EXPECT_EQ(d.state().printDialogs, std::vector<QString>{"Breed sheet"});
    EXPECT_EQ(QFile::exists(pdf), k.answer.kind == A::Pdf) << k.answer.kind;
    EXPECT_EQ(d.state().printed.size(), k.answer.kind == A::Record ? 1u : 0u);
    if (k.answer.kind == A::Pdf) {
      EXPECT_TRUE(run("pdftotext", {"-layout", pdf, "-"})
                      .contains(QRegularExpression("Breed id :\\s+17")));
    }
    if (k.answer.kind == A::Record) {
      const PrintedDocument& doc = *d.state().printed[0];
      EXPECT_EQ(doc.title, "Breed sheet");
      EXPECT_TRUE(doc.ended);
      ASSERT_NE(doc.findText("17"), nullptr);
      EXPECT_EQ(doc.findText("17")->pos, QPoint(380, 20));
    }
  }
  // The Pdf case's file was removed at the start of the Record case, which wrote none, so the
  // folder ends up empty.
  EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::Files));
}

TEST(PrintSeam, AnUnansweredDialogIsAProblemAndPrintsNothing) {
  test::ScriptedDialogs d;
  // No print answer was scripted, so the dialog goes unanswered and choosePrinter gives no
  // printer.
  EXPECT_FALSE(printSheet("Sources"));
  ASSERT_EQ(d.state().problems.size(), 1u);
  EXPECT_EQ(d.state().problems[0], "unanswered print dialog: Sources");
  EXPECT_TRUE(d.state().printed.empty());
  // This problem is expected here, so it is cleared once it has been checked.
  d.state().problems.clear();
}

// The real print dialog proposes its PDF file in the database folder, not
// in the program's folder that is current, and leaves the current folder as
// it found it.
TEST(PrintDialog, ProposesItsFileInTheDatabaseFolder) {
  // Clearing the seam state makes choosePrinter show the real QPrintDialog instead of a scripted
  // answer.
  seam::state().reset();  // the dialog itself, not the seam
  QTemporaryDir home;
  const QByteArray oldHome = qgetenv("HOME");
  qputenv("HOME", QFile::encodeName(home.path()));
  const QString program = home.path() + "/program/", bases = home.path() + "/Verdanthelion/";
  QDir().mkpath(program);
  QDir().mkpath(bases);
  const QString oldCurrent = QDir::currentPath();
  // The current folder is set to a program folder distinct from the database folder, so the
  // proposed file shows which one the dialog used.
  QDir::setCurrent(program);
  const QString oldBases = DatabaseDirectory;
  DatabaseDirectory = bases;

  QString proposed;
  bool found = false;
  QTimer look;
  // With a zero interval, the timer fires once the modal dialog's event loop runs; it reads the
  // "filename" field and rejects the dialog, so choosePrinter returns nullptr.
  QObject::connect(&look, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dlg = qobject_cast<QPrintDialog*>(w); dlg && dlg->isVisible()) {
        if (auto* file = dlg->findChild<QLineEdit*>("filename")) proposed = file->text();
        found = true;
        look.stop();
        dlg->reject();
      }
  });
  look.start(0);
  EXPECT_EQ(choosePrinter("Breeding"), nullptr);
  look.stop();
  // Read before restoring, to check that the dialog left the current folder as it found it.
  const QString after = QDir::currentPath();
  QDir::setCurrent(oldCurrent);
  DatabaseDirectory = oldBases;
  qputenv("HOME", oldHome);

  ASSERT_TRUE(found);
  EXPECT_TRUE(proposed.startsWith(bases)) << proposed.toStdString();
  // currentPath has no trailing slash, while program ends with one.
  EXPECT_EQ(after + "/", program);
}
