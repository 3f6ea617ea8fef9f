// The printouts through the buttons that start them, read back from the
// recording printer; the search report through its preview window and the
// PDF it saves, read with pdftotext.
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include "dbcontrols/dbcontrols.h"
#include "platform/printer.h"
#include "reports/preview.h"
#include "reports/printouts.h"
#include "reports/search_report.h"
#include "search/search_page.h"
#include "views/families_page.h"
#include "views/fs6.h"
#include "views/pedigree_page.h"
#include "views/sources_page.h"
#include "tests/views/views_fixture.h"

// Lets googletest show a QString in a failed comparison as quoted text instead of raw bytes; it
// sits at global scope, beside QString, where googletest's lookup of PrintTo finds it.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

#include <sys/resource.h>

#include <csignal>

namespace vdl::test {
namespace {

// Fixture helpers that press a print button with the dialogs scripted, then read back what was
// drawn: from the recording printer by exact position and pen width, or from a saved PDF as words
// with boxes.
class ReportsOf : public OpenDatabase {
 protected:
  // Closes and opens the database again, so that the breed list reads
  // what was written behind its back.
  void reopen() {
    // The scripted dialogs answer the open-file chooser with Orchard.vdl and only live for this
    // reopen.
    ScriptedDialogs quiet;
    // ToolButton20 closes the database; the file pick must be queued before ToolButton2 opens its
    // chooser.
    QTest::mouseClick(Form1->ToolButton20, Qt::LeftButton);
    quiet.pick(data + "Orchard.vdl");
    QTest::mouseClick(Form1->ToolButton2, Qt::LeftButton);
    // A failed assertion here only leaves this helper; the calling test goes on and fails later on
    // stale data.
    ASSERT_TRUE(DatabaseIsOpen);
  }

  // Presses `button` with its page in front and returns what was printed.
  std::shared_ptr<PrintedDocument> printWith(QAbstractButton* button) {
    // Climbs from the button to the tab page that holds it and brings that page to the front, so
    // the click lands on a shown page; a button outside PageControl1, such as one on Form7,
    // changes no tab.
    for (QWidget* w = button; w; w = w->parentWidget())
      if (Form1->PageControl1->indexOf(w) >= 0) Form1->PageControl1->setCurrentWidget(w);
    ScriptedDialogs d;
    // The Record answer accepts the print dialog and captures the drawing on the recording printer
    // instead of a device.
    d.print({seam::PrintAnswer::Record, {}});
    QTest::mouseClick(button, Qt::LeftButton);
    // Exactly one document per press; when none came, a blank document is returned so the caller's
    // reads fail as mismatches instead of touching an empty list.
    EXPECT_EQ(d.state().printed.size(), 1u);
    if (d.state().printed.empty()) return std::make_shared<PrintedDocument>();
    auto doc = d.state().printed.back();
    // The job must have been finished, not only started.
    EXPECT_TRUE(doc->ended);
    return doc;
  }

  // Positions are compared exactly, with no tolerance, so a text one unit off is not found.
  static std::vector<const PrintedText*> textsAt(const PrintedDocument& doc, int x, int y,
                                                 int page = 1) {
    std::vector<const PrintedText*> out;
    for (const auto& t : doc.texts)
      if (t.page == page && t.pos == QPoint(x, y)) out.push_back(&t);
    return out;
  }
  static QString textAt(const PrintedDocument& doc, int x, int y, int page = 1) {
    const auto found = textsAt(doc, x, y, page);
    // Anything but one match becomes a count such as "<0 texts>" or "<2 texts>", so a missing or
    // doubled text shows in the failure message.
    return found.size() == 1 ? found.front()->text : QStringLiteral("<%1 texts>").arg(found.size());
  }
  // Presses `button` with the print dialog answered by the PDF file `pdf`.
  void pdfWith(QAbstractButton* button, const QString& pdf) {
    // Brings the button's tab forward, as in printWith.
    for (QWidget* w = button; w; w = w->parentWidget())
      if (Form1->PageControl1->indexOf(w) >= 0) Form1->PageControl1->setCurrentWidget(w);
    ScriptedDialogs d;
    // The print dialog is answered as if the user chose PDF output to this file.
    d.print({seam::PrintAnswer::Pdf, pdf});
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(QFileInfo::exists(pdf));
  }

  // The words pdftotext finds in a PDF, with their box in printer units
  // (300 a inch) from the sheet's top-left corner.
  struct Word {
    int page;
    double xMin, yMin, xMax, yMax;
    QString text;
  };
  struct PdfText {
    std::vector<Word> words;
    std::vector<double> pageHeights;  // printer units
  };
  // Runs pdftotext with -bbox, which writes XHTML to standard output, and walks its page and word
  // tags in document order. Each word gets the count of pages seen so far, so words of the first
  // page get 1.
  static PdfText pdfWords(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-bbox", pdf, "-"});
    // Waits at most 30 seconds; if pdftotext is absent or fails, the output is empty and so are
    // the lists, which callers assert against.
    p.waitForFinished(30000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // One pattern with two alternatives: groups 1 and 2 match a page tag, groups 3 to 7 a word
    // tag, so a non-empty group 2 marks a page.
    static const QRegularExpression tag(
        R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="([\d.]+)" )re"
        R"re(xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    PdfText found;
    // PDF coordinates are points, 72 to the inch; multiplying by 300/72 gives printer units, e.g.
    // an A4 height of 841.89 points becomes about 3508 units.
    const double unit = 300.0 / 72;
    for (auto it = tag.globalMatch(out); it.hasNext();) {
      const auto m = it.next();
      if (!m.captured(2).isEmpty()) {
        found.pageHeights.push_back(m.captured(2).toDouble() * unit);
        continue;
      }
      QString w = m.captured(7);
      // Turns the character escapes pdftotext writes inside word text back into the characters.
      w.replace("&amp;", "&").replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"");
      // The page number is the size of pageHeights at the time, starting at 1 after the first page
      // tag.
      found.words.push_back({int(found.pageHeights.size()), m.captured(3).toDouble() * unit,
                            m.captured(4).toDouble() * unit, m.captured(5).toDouble() * unit,
                            m.captured(6).toDouble() * unit, w});
    }
    return found;
  }

  // The y of each full-width line of pen width `width`, in order.
  static std::vector<int> linesOf(const PrintedDocument& doc, int width, int page = 1) {
    std::vector<int> ys;
    for (const auto& l : doc.lines)
      if (l.page == page && l.pen.width == width && l.from.x() == 50 && l.to.x() == 2400)
        ys.push_back(l.from.y());
    return ys;
  }
};

// Printouts read the database through the engine: the same on either kind.
using Reports = OnBothKinds<ReportsOf>;
INSTANTIATE_TEST_SUITE_P(Kinds, Reports, BothKinds(), KindName);

TEST_P(Reports, BreedSheetRowsNoteOffspringAndLinks) {
  open(
      {
          {1, "Golden Delicious", "Golden", "H", 10, 0, 3, "1914", "USA", "upright", "yellow"},
          {3, "Grimes Golden", "Grimes", "P"},
          {4, "Gala", "GALA", "H", 0, 1, 0, "1965", "New Zealand"},
          {5, "Bare", "NOTE", "H"},
      },
      {{10, 0, 3}});
  // A 250-character note of 100 a, 100 b and 50 c, expected on three printed lines at y 1760, 1820
  // and 1880, i.e. 100 characters a line. Ssn carries the text printed after "Breeder : ".
  exec("update Orchard_P set Note = '" + QString(100, 'a') + QString(100, 'b') + QString(50, 'c') +
       "', Ssn = 'A. H. Mullins' where Person_id = 1");
  exec("insert into Orchard_M (Person_id, Form, File_name, Title) values (1, 'jpg', 'golden.jpg', 'Fruit')");
  // The breed list was opened before these writes; reopening makes it read them.
  reopen();

  struct Case {
    const char* what;
    char language;
    int breed;
    std::vector<std::tuple<int, int, QString>> texts;  // x, y, text on page 1
    std::vector<int> thick;                              // y of the thick lines
  };
  // Without a note, offspring or link the thick lines come 180 apart (1820, 2000, 2180), against
  // 240 apart when the section holds one row (2000, 2240, 2480).
  const Case cases[] = {
      {"a note in three pieces, one offspring, one link",
       'E',
       1,
       {{50, 20, "Breed id : "}, {380, 20, "1"}, {50, 80, "Designator : "}, {380, 80, "Golden"},
        {50, 860, "Breeder : "}, {380, 860, "A. H. Mullins"}, {50, 980, "Famc : "}, {380, 980, "10"},
        {50, 1580, "Pollen id : "}, {380, 1580, "0"}, {600, 1580, "   "},
        {50, 1640, "Seed id : "}, {380, 1640, "3"}, {600, 1640, "grimes golden   GRIMES"},
        {50, 1760, "Note : "}, {380, 1760, QString(100, 'a')}, {380, 1820, QString(100, 'b')},
        {380, 1880, QString(50, 'c')},
        // u = 2000: offspring titles at u + 60, the one child at u + 180.
        {50, 2060, "OFFSPRING"}, {2000, 2060, "FRUIT COLOR"}, {50, 2180, "Gala"},
        {500, 2180, "1965"}, {900, 2180, "New Zealand"},
        // u = 2000 + 120 + 120 = 2240: links.
        {50, 2300, "MULTIMEDIA"}, {350, 2300, "FILE NAME"}, {50, 2420, "jpg"},
        {350, 2420, "golden.jpg"}, {1100, 2420, "Fruit"}},
       {2000, 2240, 2480}},
      {"no note, no offspring, no link, in French",
       'F',
       5,
       {{50, 20, "ID personne : "}, {50, 80, "Nom : "}, {50, 560, "Date décés : "},
        {50, 1220, "Date de résidence : "}, {50, 1580, "ID père : "}, {380, 1580, "0"},
        {600, 1580, "   "}, {50, 1760, "Note : "}, {50, 1880, "ENFANT"}, {1600, 1880, "DÉCES"},
        {50, 2060, "MULTIMEDIA"}, {350, 2060, "FICHIER"}, {1100, 2060, "TITRE"}},
       {1820, 2000, 2180}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Language is global state; it is put back to English after the loop so later tests print in
    // English.
    Language = c.language;
    select(c.breed);
    auto doc = printWith(Form1->pedigreePage->BitBtn37);
    for (const auto& [x, y, text] : c.texts) EXPECT_EQ(textAt(*doc, x, y), text) << x << "," << y;
    // Thick rules are drawn with pen width 6, the one thin rule with width 1 at y 1700 in both
    // cases.
    EXPECT_EQ(linesOf(*doc, 6), c.thick);
    EXPECT_EQ(linesOf(*doc, 1).front(), 1700);
    EXPECT_EQ(doc->pages, 1);
  }
  Language = 'E';
}

TEST_P(Reports, BreedSheetGoesOnToNewPagesForManyOffspring) {
  std::vector<Breed> breeds = {{1, "Father", "MANY", "S"}};
  // Names are padded to three digits, so Child 010 follows Child 009 in text order as well as in
  // number.
  for (int i = 0; i < 150; ++i)
    breeds.push_back({100 + i, QString("Child %1").arg(i + 1, 3, 10, QChar('0')), "KIDS", "H", 0, 1});
  open(breeds, {});
  select(1);
  auto doc = printWith(Form1->pedigreePage->BitBtn37);
  ASSERT_GT(doc->pages, 1);
  // Every child once, none below the sheet, in order from page to page.
  int lastPage = 1, lastY = 0;
  // Each child must be found, its 60-unit row must end within the sheet height, and it must come
  // after the previous one, either lower on the same page or on a later page.
  for (int i = 1; i <= 150; ++i) {
    const QString name = QString("Child %1").arg(i, 3, 10, QChar('0'));
    const PrintedText* t = doc->findText(name);
    ASSERT_TRUE(t) << name.toStdString();
    EXPECT_LE(t->pos.y() + 60, kA4Height) << name.toStdString();
    EXPECT_TRUE(t->page > lastPage || (t->page == lastPage && t->pos.y() > lastY)) << name.toStdString();
    lastPage = t->page;
    lastY = t->pos.y();
  }
  // The first child that does not fit starts the second page near its top.
  EXPECT_EQ(doc->findText("Child 025")->page, 1);
  EXPECT_EQ(doc->findText("Child 026")->page, 2);
  EXPECT_EQ(doc->findText("Child 026")->pos.y(), 80);
  // The multimedia section follows all the offspring, on the last page.
  EXPECT_EQ(doc->findText("MULTIMEDIA")->page, doc->pages);
}

TEST_P(Reports, SourcesListEmptyAndFilled) {
  open({{1, "Gala", "GALA", "H"}}, {});
  {
    // With no source rows the thick rule sits at 220, straight below the thin rule at 160 that
    // underlines the headers.
    auto doc = printWith(Form1->sourcesPage->BitBtn7);
    EXPECT_EQ(textAt(*doc, 50, 80), "Source id");
    EXPECT_EQ(textAt(*doc, 1850, 80), "Title");
    EXPECT_EQ(linesOf(*doc, 1), std::vector<int>{160});
    EXPECT_EQ(linesOf(*doc, 6), std::vector<int>{220});
  }
  {
    // A cancelled print dialog prints nothing.
    ScriptedDialogs d;
    d.print({seam::PrintAnswer::Cancel, {}});
    QTest::mouseClick(Form1->sourcesPage->BitBtn7, Qt::LeftButton);
    EXPECT_TRUE(d.state().printed.empty());
    EXPECT_TRUE(d.messages().empty());
  }
  exec("insert into Orchard_S (Source_id, Author, Title) values (7, 'Beach', 'The apples of New York')");
  // Source 8 fills Texte instead of Title; its text prints in the column at x 1150, while source
  // 7's title prints at x 1850.
  exec("insert into Orchard_S (Source_id, Author, Texte) values (8, 'Morgan', 'Book of apples')");
  // Switched to French just for this printout, to check the translated column headers.
  Language = 'F';
  auto doc = printWith(Form1->sourcesPage->BitBtn7);
  Language = 'E';
  EXPECT_EQ(textAt(*doc, 550, 80), "Publication");
  EXPECT_EQ(textAt(*doc, 850, 80), "Conservatoire");
  EXPECT_EQ(textAt(*doc, 50, 220), "7");
  EXPECT_EQ(textAt(*doc, 250, 220), "Beach");
  EXPECT_EQ(textAt(*doc, 1850, 220), "The apples of New York");
  EXPECT_EQ(textAt(*doc, 50, 280), "8");
  EXPECT_EQ(textAt(*doc, 1150, 280), "Book of apples");
  // Two rows at y 220 and 280 push the thick rule to 340, i.e. 220 + 2 * 60.
  EXPECT_EQ(linesOf(*doc, 6), std::vector<int>{340});
}

// A line break in a note prints as a space; each value of a multimedia
// link stays under its own caption, wrapped within its column. Read back
// from the PDF as words with their places.
TEST_P(Reports, BreedSheetOnPaperNoteLineBreaksAndLinkColumns) {
  open({{1, "Golden Delicious", "Golden", "H"}}, {});
  const QString path =
      "/home/breeder/Orchards/Pictures/2024/Golden_Delicious_in_full_bloom_early_may_north_row.jpg";
  const QString title = "Blossom on the north row, second week of May";
  const QString linkNote = "Taken in the morning after a frost; the petals had browned at the edge";
  // The C++ literal holds real line breaks, one "\n" and one "\r\n"; each is expected to print as
  // a single space.
  exec("update Orchard_P set Note = 'The core was empty.\nBreeder: unknown\r\nSeed from Iowa' "
       "where Person_id = 1");
  // The path is longer than its column is wide, so it must wrap inside the column instead of
  // running into the title's.
  exec("insert into Orchard_M (Person_id, Form, File_name, Title, Note) values (1, 'jpg', '" + path +
       "', '" + title + "', '" + linkNote + "')");
  reopen();
  select(1);
  const QString pdf = data + "sheet.pdf";
  pdfWith(Form1->pedigreePage->BitBtn37, pdf);
  const PdfText text = pdfWords(pdf);
  ASSERT_FALSE(text.words.empty());

  // Joining every word with spaces makes the check indifferent to where pdftotext starts new
  // lines.
  QStringList all;
  for (const Word& w : text.words) all << w.text;
  EXPECT_TRUE(all.join(' ').contains("The core was empty. Breeder: unknown Seed from Iowa"))
      << all.join(' ').toStdString();

  // The words below the captions of the links, by column.
  const Word* caption = nullptr;
  // Takes the last MULTIMEDIA word in the document, the caption of the link section.
  for (const Word& w : text.words)
    if (w.text == "MULTIMEDIA") caption = &w;
  ASSERT_TRUE(caption);
  // Column edges in printer units: a word belongs to the column whose range holds its left edge,
  // with 2 units of slack before the edge for rounding; 2400 closes the last column.
  const int columns[] = {50, 350, 1100, 1500, 2400};
  QStringList values[4];
  for (const Word& w : text.words) {
    // Only words on the caption's page at least 20 units below its bottom are taken, which leaves
    // out the caption row itself.
    if (w.page != caption->page || w.yMin < caption->yMax + 20) continue;
    int col = -1;
    for (int i = 0; i < 4; ++i)
      if (w.xMin >= columns[i] - 2 && w.xMin < columns[i + 1]) col = i;
    ASSERT_GE(col, 0) << w.text.toStdString();
    // A word wider than its column would reach past the next column's left edge.
    EXPECT_LE(w.xMax, columns[col + 1]) << w.text.toStdString() << " runs into the next column";
    values[col] << w.text;
  }
  EXPECT_EQ(values[0].join(' '), "jpg");
  // The path has no spaces, so pdftotext splits it only where it wrapped; joining without a
  // separator rebuilds it.
  EXPECT_EQ(values[1].join(""), path);
  EXPECT_GT(values[1].size(), 1) << "the path is wider than its column";
  EXPECT_EQ(values[2].join(' '), title);
  EXPECT_EQ(values[3].join(' '), linkNote);
}

// The family list takes on each page the rows that fit whole on the
// printable height; every family reaches the paper once, the title after
// them. On the recording printer, on a PDF of the whole sheet and on a
// printer whose printable area leaves margins.
TEST_P(Reports, FamilyListEveryRowWholeOnPaperThenTheTitle) {
  std::vector<Breed> breeds = {{1, "Pollen", "P", "S"}, {2, "Seed", "S", "P"}};
  std::vector<std::tuple<int, int, int>> families;
  // 130 families, all with the same two parents.
  for (int i = 1; i <= 130; ++i) families.emplace_back(i, 1, 2);
  open(breeds, families);
  Form1->PageControl1->setCurrentWidget(Form1->_families);
  // BitBtn36 fills Form7's grid: one header row plus a row for each family, 131 in all.
  QTest::mouseClick(Form1->familiesPage->BitBtn36, Qt::LeftButton);
  ASSERT_EQ(Form7->SG1->rowCount(), 131);

  // Recorded: 57 rows fit on 3508 units (the 57th ends at 130 + 56 * 60).
  auto doc = printWith(Form7->BitBtn1);
  // 130 rows as 57 + 57 + 16: page 1 holds grid rows 1 to 57, page 2 rows 58 to 114, page 3 rows
  // 115 to 130.
  EXPECT_EQ(doc->pages, 3);
  // One yellow polygon, drawn on the first page only.
  ASSERT_EQ(doc->polygons.size(), 1u);
  EXPECT_EQ(doc->polygons[0].fill, QColor(255, 255, 0));
  EXPECT_EQ(doc->polygons[0].page, 1);
  EXPECT_EQ(textAt(*doc, 50, 20), Form7->SG1->cell(0, 0));
  EXPECT_EQ(textAt(*doc, 50, 80), Form7->SG1->cell(0, 1));
  EXPECT_EQ(textAt(*doc, 50, 80 + 56 * 60), Form7->SG1->cell(0, 57));
  EXPECT_EQ(textAt(*doc, 50, 80, 2), Form7->SG1->cell(0, 58));
  EXPECT_EQ(textAt(*doc, 50, 80, 3), Form7->SG1->cell(0, 115));
  // No text box and no line end may pass the bottom of the A4 sheet.
  for (const PrintedText& t : doc->texts)
    EXPECT_LE(t.pos.y() + t.size.height(), kA4Height) << t.text.toStdString();
  for (const PrintedLine& l : doc->lines) EXPECT_LE(std::max(l.from.y(), l.to.y()), kA4Height);
  const PrintedText* title = doc->findText("Orchard", 3);
  ASSERT_TRUE(title);
  // After the 16 rows on page 3 the title goes to y 200 + 16 * 60 = 1160, in bold red.
  EXPECT_EQ(title->pos, QPoint(50, 200 + 16 * 60));
  EXPECT_EQ(title->font.color, QColor(Qt::red));
  EXPECT_TRUE(title->font.bold());

  // On paper: each family number once in the first column, no word below
  // the printable area.
  struct Case {
    const char* what;
    double marginMm;  // 0: the PDF of the print dialog, the whole sheet
  };
  // The same list printed twice to PDF: once through the print dialog onto the whole sheet, once
  // straight onto a printer with 12.7 mm margins all round.
  for (const Case& c : {Case{"the whole sheet", 0}, Case{"a printer's margins", 12.7}}) {
    SCOPED_TRACE(c.what);
    const QString pdf = data + QStringLiteral("families%1.pdf").arg(c.marginMm);
    if (c.marginMm == 0) {
      pdfWith(Form7->BitBtn1, pdf);
    } else {
      // A high-resolution QPrinter set to 300 dpi A4 PDF with margins, wrapped in DevicePrinter
      // and drawn on directly from the grid's texts, without any dialog.
      auto q = std::make_unique<QPrinter>(QPrinter::HighResolution);
      q->setOutputFormat(QPrinter::PdfFormat);
      q->setOutputFileName(pdf);
      q->setPageSize(QPageSize(QPageSize::A4));
      q->setResolution(300);
      q->setPageMargins(QMarginsF(c.marginMm, c.marginMm, c.marginMm, c.marginMm),
                        QPageLayout::Millimeter);
      DevicePrinter printer(std::move(q));
      DrawFamilyList(printer, FamilyListText::of(*Form7->SG1));
    }
    const PdfText text = pdfWords(pdf);
    ASSERT_FALSE(text.pageHeights.empty());
    // The lowest y a word may reach: the sheet height less the bottom margin, e.g. 12.7 mm * 300 /
    // 25.4 = 150 units, giving about 3508 - 150 = 3358.
    const double bottom = text.pageHeights[0] - c.marginMm * 300 / 25.4;
    std::map<int, int> seen;
    int lastPage = 0;
    for (const Word& w : text.words) {
      // One unit of slack for rounding of the word boxes.
      EXPECT_LE(w.yMax, bottom + 1) << w.text.toStdString() << " on page " << w.page;
      bool number = false;
      const int n = w.text.toInt(&number);
      // A number counts as a family number only when it starts left of x 350, moved right by the
      // left margin, i.e. in the first column.
      if (number && w.xMin < 350 + c.marginMm * 300 / 25.4) ++seen[n];
      if (w.text == "Orchard") lastPage = w.page;
    }
    // Each family exactly once: none dropped at a page break, none printed twice.
    for (int i = 1; i <= 130; ++i) EXPECT_EQ(seen[i], 1) << "family " << i;
    // The last Orchard word found must be on the last page.
    EXPECT_EQ(lastPage, int(text.pageHeights.size())) << "the title on the last page";
  }
}

// Fixture for the search report: 30 breeds named Variety01 to Variety30, all matching Variety%,
// opened with the seek tab in front.
class SearchReportOf : public ReportsOf {
 protected:
  void SetUp() override {
    ReportsOf::SetUp();
    std::vector<Breed> breeds;
    for (int i = 1; i <= 30; ++i)
      breeds.push_back({i, QString("Variety%1").arg(i, 2, 10, QChar('0')), "ORCHARD", "H", 5, 0, 0,
                        QString::number(1900 + i), "France", "spreading", "red"});
    open(breeds, {});
    Form1->PageControl1->setCurrentWidget(Form1->_seek);
  }

  // The first visible report preview among the top-level windows, or nullptr when none is shown.
  ReportPreview* previewWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<ReportPreview*>(w); p && p->isVisible()) return p;
    return nullptr;
  }

  // -layout keeps the columns' order on each line; -f and -l read just the one page.
  static QString pdfText(const QString& pdf, int page) {
    QProcess p;
    p.start("pdftotext", {"-layout", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
  }
};

using SearchReport = OnBothKinds<SearchReportOf>;
INSTANTIATE_TEST_SUITE_P(Kinds, SearchReport, BothKinds(), KindName);

TEST_P(SearchReport, PreviewPagesThroughAndSavesAPdf) {
  Form1->seekPage->findChild<QLineEdit*>("Edit_1")->setText("Variety%");
  // BitBtn5 runs the search; Label49 shows the number of hits.
  QTest::mouseClick(Form1->seekPage->BitBtn5, Qt::LeftButton);
  ASSERT_EQ(Form1->seekPage->Label49->text(), "30");
  // Created before the preview opens, so the dialogs it shows are scripted.
  ScriptedDialogs d;
  QTest::mouseClick(Form1->seekPage->BitBtn1, Qt::LeftButton);
  ReportPreview* preview = previewWindow();
  ASSERT_TRUE(preview);
  // On the first page the back button is off, on the last page the forward button.
  EXPECT_EQ(preview->pageLabel->text(), "Page 1 of 2");
  EXPECT_FALSE(preview->priorPage->isEnabled());
  QTest::mouseClick(preview->nextPage, Qt::LeftButton);
  EXPECT_EQ(preview->pageLabel->text(), "Page 2 of 2");
  EXPECT_FALSE(preview->nextPage->isEnabled());
  const QSize before = preview->pageImage().size();
  QTest::mouseClick(preview->zoomIn, Qt::LeftButton);
  EXPECT_GT(preview->pageImage().width(), before.width());
  // The column header band is aqua on the page shown.
  const QImage& page = preview->pageImage();
  // A point in page units, scaled by the zoom in use, that falls in the column header band.
  const double s = preview->zoom();
  EXPECT_EQ(page.pixelColor(int(200 * s), int(180 * s)), QColor(0, 255, 255));

  const QString pdf = data + "hits.pdf";
  // The save chooser is answered with this path; the call that shows it is recorded in
  // fileDialogs.
  d.pick(pdf);
  QTest::mouseClick(preview->pdfButton, Qt::LeftButton);
  ASSERT_EQ(d.state().fileDialogs.size(), 1u);
  EXPECT_EQ(d.state().fileDialogs[0].kind, seam::ShownFileDialog::SaveFile);
  EXPECT_EQ(d.state().fileDialogs[0].initialDir, DatabaseDirectory);
  EXPECT_EQ(d.state().fileDialogs[0].fileName, DatabaseDirectory + "Breeding.pdf");
  ASSERT_TRUE(QFileInfo::exists(pdf));
  // No file with ".part" appended may be left beside the saved one.
  EXPECT_FALSE(QFileInfo::exists(pdf + ".part"));

  // Saved again on a disk that fills half way: the first file stays whole.
  QFile first(pdf);
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  const QByteArray saved = first.readAll();
  first.close();
  {
    // The file-size limit is lowered to half the size of the first save, so the second write stops
    // halfway. SIGXFSZ is ignored, since by default going over the limit ends the process;
    // ignored, the write fails with an error instead.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    rlimit small{rlim_t(saved.size() / 2), old.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ScriptedDialogs full;
    full.pick(pdf).answer(mbOK);
    QTest::mouseClick(preview->pdfButton, Qt::LeftButton);
    // Limit and handler are restored before any assertion, so a failure below runs with the usual
    // limits.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    ASSERT_EQ(full.messages().size(), 1u);
    EXPECT_TRUE(full.messages()[0].text.startsWith("Cannot write the file"));
  }
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  // The failed save must leave the first file byte for byte as it was.
  EXPECT_EQ(first.readAll(), saved);
  first.close();
  EXPECT_FALSE(QFileInfo::exists(pdf + ".part"));
  QTest::mouseClick(preview->closeButton, Qt::LeftButton);
  QApplication::processEvents();

  // The saved PDF is read after the preview is closed.
  const QString one = pdfText(pdf, 1), two = pdfText(pdf, 2);
  EXPECT_TRUE(one.contains("Breeding"));
  EXPECT_TRUE(one.contains(QDate::currentDate().toString("dd/MM/yyyy")));
  for (const char* label : {"Variety", "Designator", "Growth habit", "Fruit color", "Season"})
    EXPECT_TRUE(one.contains(label) && two.contains(label)) << label << ": headers on every page";
  // The report's own count of first-page rows decides where each name is expected: up to it on
  // page one only, past it on page two only.
  const int firstPageRows = TQuickReport1::rowsOnFirstPage();
  for (int i = 1; i <= 30; ++i) {
    const QString name = QString("Variety%1").arg(i, 2, 10, QChar('0'));
    EXPECT_TRUE((i <= firstPageRows ? one : two).contains(name)) << name.toStdString();
    EXPECT_FALSE((i <= firstPageRows ? two : one).contains(name)) << name.toStdString();
  }
  EXPECT_TRUE(one.contains("spreading"));
  EXPECT_FALSE(two.contains("Breeding")) << "the title band is on the first page only";
  // The page number is the last text on each page.
  EXPECT_TRUE(one.trimmed().endsWith("1"));
  EXPECT_TRUE(two.trimmed().endsWith("2")) << "the page number on the last page too";
}

// The chooser itself, as the breeder sees it: open on the database folder
// with Breeding.pdf proposed there, never at the root of the disk.
TEST_P(SearchReport, SaveAsPdfOpensOnTheDatabaseFolder) {
  Form1->seekPage->findChild<QLineEdit*>("Edit_1")->setText("Variety%");
  QTest::mouseClick(Form1->seekPage->BitBtn5, Qt::LeftButton);
  ScriptedDialogs d;
  QTest::mouseClick(Form1->seekPage->BitBtn1, Qt::LeftButton);
  ReportPreview* preview = previewWindow();
  ASSERT_TRUE(preview);
  QString folder, file;
  bool found = false;
  // A zero-interval timer fires inside the modal chooser's event loop; it notes the chooser's
  // folder and proposed file, then rejects it so the click returns.
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* chooser = qobject_cast<QFileDialog*>(w); chooser && chooser->isVisible()) {
        folder = withSeparator(chooser->directory().absolutePath());
        file = chooser->selectedFiles().value(0);
        found = true;
        look.stop();
        chooser->reject();
      }
  });
  look.start(0);
  // With the seam off the button shows the real file chooser; it is switched back on as soon as
  // the click returns.
  seam::state().active = false;
  QTest::mouseClick(preview->pdfButton, Qt::LeftButton);
  seam::state().active = true;
  look.stop();
  ASSERT_TRUE(found);
  EXPECT_EQ(folder, DatabaseDirectory);
  EXPECT_EQ(file, DatabaseDirectory + "Breeding.pdf");
  // A rejected chooser saves nothing.
  EXPECT_FALSE(QFileInfo::exists(DatabaseDirectory + "Breeding.pdf"));
  QTest::mouseClick(preview->closeButton, Qt::LeftButton);
}

TEST_P(SearchReport, NothingToPreviewSaysSo) {
  // Two ways to an empty grid: a search that finds nothing, and an empty search box with the tab
  // left and shown again.
  for (const char* search : {"none%", ""}) {
    SCOPED_TRACE(search);
    ScriptedDialogs d;
    if (*search) {
      Form1->seekPage->findChild<QLineEdit*>("Edit_1")->setText(search);
      QTest::mouseClick(Form1->seekPage->BitBtn5, Qt::LeftButton);
    } else {
      // Back on the tab the grid is empty, whatever the query last held.
      Form1->PageControl1->setCurrentWidget(Form1->_pedigree);
      Form1->PageControl1->setCurrentWidget(Form1->_seek);
    }
    // The one box is answered with OK.
    d.answer(mbOK);
    QTest::mouseClick(Form1->seekPage->BitBtn1, Qt::LeftButton);
    ASSERT_EQ(d.messages().size(), 1u);
    EXPECT_EQ(d.lastMessage().text, "There is no record to preview.");
    EXPECT_FALSE(previewWindow());
  }
}

}  // namespace
}  // namespace vdl::test
