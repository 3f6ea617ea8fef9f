#include "reports/printouts.h"

#include "platform/controls.h"
#include "platform/printer.h"
#include "platform/settings.h"
#include "platform/text_case.h"
#include "store/breeds.h"
#include "store/dm.h"
#include "store/multimedia.h"
#include "store/session.h"

namespace vdl {

namespace {

constexpr int kRow = 60;
constexpr int kLeft = 50, kRight = 2400;
// Where rows go on the pages after the first, as the family list has it.
constexpr int kContinuedTop = 80;

// Places rows down the sheet. A row that would run past the foot of the
// printable area starts a new page and goes on from near its top.
class Flow {
 public:
  explicit Flow(Printer& p) : p_(p) {}
  // The page's y for a row (or line) at `y` on one endless sheet.
  int at(int y, int height = kRow) {
    if (y - offset_ + height > p_.pageHeight()) {
      p_.newPage();
      offset_ = y - kContinuedTop;
    }
    return y - offset_;
  }
  void text(int x, int y, const QString& s) { p_.canvas().textOut(x, at(y), s); }
  void line(int y) {
    const int py = at(y, 6);
    p_.canvas().moveTo(kLeft, py);
    p_.canvas().lineTo(kRight, py);
  }
  void thickLine(int y) {
    Canvas& c = p_.canvas();
    c.pen.width = 6;
    line(y);
    c.pen.width = 1;
  }

 private:
  Printer& p_;
  int offset_ = 0;
};

struct SheetRow {
  const char* field;
  bool integer;
  const char* english;
  const char* french;
};

const SheetRow kSheetRows[] = {
    {"Person_id", true, "Breed id : ", "ID personne : "},
    {"Surname", false, "Designator : ", "Nom : "},
    {"Given", false, "Variety : ", "Prénom : "},
    {"Prefix", false, "Species : ", "Préfixe : "},
    {"Suffix", false, "Clone : ", "Suffixe : "},
    {"Nickname", false, "Alias : ", "Surnom : "},
    {"Sex", false, "Sex : ", "Sexe : "},
    {"Birth_date", false, "Year : ", "Date naissance : "},
    {"Birth_place", false, "Country : ", "Lieu naissance : "},
    {"Death_date", false, "Growth habit : ", "Date décés : "},
    {"Death_place", false, "Fruit color : ", "Lieu décés : "},
    {"Burial_date", false, "Fruit size : ", "Date inhumation : "},
    {"Burial_place", false, "Vigor : ", "Lieu inhumation : "},
    {"Afn", false, "Season : ", "Afn : "},
    {"Ssn", false, "Breeder : ", "Ssn : "},
    {"Reference", false, "Bud break : ", "Référence : "},
    {"Famc", true, "Famc : ", "Famille : "},
    {"Change_date", false, "Change date : ", "Date modification : "},
    {"Description", false, "Description : ", "Description : "},
    {"Residence", false, "Main uses : ", "Résidence : "},
    {"Resid_date", false, "Hardiness : ", "Date de résidence : "},
    {"Resid_place", false, "Comment : ", "Lieu de résidence : "},
    {"Source", false, "Source : ", "Source : "},
    {"Form_objet", false, "Form object : ", "Type objet : "},
    {"File_objet", false, "File object : ", "Fichier objet : "},
    {"Title_objet", false, "Title object : ", "Titre objet : "},
    {"Father_id", true, "Pollen id : ", "ID père : "},
    {"Mother_id", true, "Seed id : ", "ID mère : "},
};

// A value on one printed line: a line break would print as nothing and run
// the words on either side together.
QString oneLine(QString text) {
  text.replace(QLatin1String("\r\n"), QLatin1String(" "));
  for (QChar& c : text)
    if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
      c = u' ';
  return text;
}

// Cuts `text` into lines no wider than `width` on the canvas, after a space
// or a path separator where one comes near, anywhere in a word too long for
// a line.
QStringList wrapped(const Canvas& canvas, const QString& text, int width) {
  QStringList lines;
  QString rest = text;
  while (!rest.isEmpty()) {
    if (canvas.textWidth(rest) <= width) {
      lines << rest;
      break;
    }
    int fit = 1;  // at least one character a line, however narrow
    while (fit < rest.size() && canvas.textWidth(rest.left(fit + 1)) <= width) ++fit;
    int cut = fit;
    for (int i = fit; i > fit / 2; --i) {
      const QChar c = rest.at(i - 1);
      if (c == u' ' || c == u'/' || c == u'\\' || c == u'_' || c == u'-') {
        cut = i;
        break;
      }
    }
    lines << rest.left(cut);
    rest = rest.mid(cut);
  }
  if (lines.isEmpty()) lines << QString();
  return lines;
}

QString tr(const char* english, const char* french) {
  return L(QString::fromUtf8(english), QString::fromUtf8(french));
}

// A parent as the sheet names it: lower-case variety, three spaces,
// upper-case designator; only the spaces when no breed has that id.
QString parentName(TDM& dm, int id) {
  const BreedSummary b = ReadBreed(dm, id);
  if (!b.found) return QStringLiteral("   ");
  return asciiLower(b.given) + QStringLiteral("   ") + asciiUpper(b.surname);
}

// Runs `draw` on a printer the user picks; nothing when the dialog is
// cancelled.
template <class Draw>
void printOnChosen(const QString& title, Draw draw) {
  std::unique_ptr<Printer> printer = choosePrinter(title);
  if (!printer) return;
  WaitCursor busy;
  draw(*printer);
}

}  // namespace

void DrawBreedSheet(Printer& printer, TDM& dm) {
  Query* breed = dm.Query4;
  printer.beginDoc();
  Flow flow(printer);

  // Values first: the parents' lookups reuse a query of their own.
  std::vector<QString> values;
  for (const SheetRow& r : kSheetRows) {
    Field& f = breed->fieldByName(QLatin1String(r.field));
    values.push_back(r.integer ? QString::number(f.asInteger()) : f.asString());
  }
  const int fatherId = breed->fieldByName("Father_id").asInteger();
  const int motherId = breed->fieldByName("Mother_id").asInteger();
  const QString note = oneLine(breed->fieldByName("Note").asString());

  for (int k = 0; k < int(std::size(kSheetRows)); ++k) {
    const int y = 20 + kRow * k;
    flow.text(50, y, tr(kSheetRows[k].english, kSheetRows[k].french));
    flow.text(380, y, oneLine(values[k]));
  }
  flow.text(600, 1580, parentName(dm, fatherId));
  flow.text(600, 1640, parentName(dm, motherId));
  flow.line(1700);

  flow.text(50, 1760, tr("Note : ", "Note : "));
  int pieces = 0;
  for (int at = 0; at < note.size(); at += 100, ++pieces)
    flow.text(380, 1760 + kRow * pieces, note.mid(at, 100));
  int u = 1820 + kRow * pieces;
  flow.thickLine(u);

  // Offspring, from the pedigree view's list.
  const std::pair<int, const char*> offspringTitles[][2] = {
      {{50, "OFFSPRING"}, {50, "ENFANT"}},      {{350, "SEX"}, {350, "SEXE"}},
      {{500, "YEAR"}, {500, "NAISSANCE"}},      {{900, "COUNTRY"}, {900, "LIEU"}},
      {{1600, "GROWTH"}, {1600, "DÉCES"}},      {{2000, "FRUIT COLOR"}, {2000, "LIEU"}}};
  for (const auto& t : offspringTitles) flow.text(t[0].first, u + 60, tr(t[0].second, t[1].second));
  flow.line(u + 120);
  Query* offspring = dm.Query5;
  int rows = 0;
  if (offspring->active()) {
    const char* fields[] = {"Given", "Sex", "Birth_date", "Birth_place", "Death_date", "Death_place"};
    const int xs[] = {50, 350, 500, 900, 1600, 2000};
    std::vector<int> index;
    for (const char* f : fields) index.push_back(offspring->fieldIndex(QLatin1String(f)));
    rows = offspring->recordCount();
    for (int v = 1; v <= rows; ++v) {
      const int y = u + 120 + kRow * v;
      for (int i = 0; i < 6; ++i)
        if (index[i] >= 0) flow.text(xs[i], y, oneLine(displayText(offspring->cell(v - 1, index[i]))));
    }
    offspring->last();
  }
  u += kRow * (rows + 1) + 120;
  flow.thickLine(u);

  // Multimedia links of the breed.
  OpenLinksOfBreed(dm, CurrentPersonId);
  flow.text(50, u + 60, QStringLiteral("MULTIMEDIA"));
  flow.text(350, u + 60, tr("FILE NAME", "FICHIER"));
  flow.text(1100, u + 60, tr("TITLE", "TITRE"));
  flow.text(1500, u + 60, QStringLiteral("NOTE"));
  flow.line(u + 120);
  Query* links = dm.Query6;
  const int linkRows = links->recordCount();
  // A file path is wider than its column: each value wraps within its own
  // column, and the row takes as many lines as its longest value.
  const int xs[] = {50, 350, 1100, 1500, kRight};
  constexpr int kGap = 20;
  int linkLines = 0;
  for (int w = 1; w <= linkRows; ++w) {
    const int y = u + 120 + kRow * (linkLines + 1);
    int lines = 1;
    for (int i = 0; i < 4; ++i) {
      const QStringList cell = wrapped(printer.canvas(), oneLine(displayText(links->cell(w - 1, i))),
                                       xs[i + 1] - xs[i] - kGap);
      for (int l = 0; l < cell.size(); ++l) flow.text(xs[i], y + kRow * l, cell[l]);
      lines = std::max(lines, int(cell.size()));
    }
    linkLines += lines;
  }
  u += kRow * (linkLines + 1) + 120;
  flow.thickLine(u);
  printer.endDoc();
}

void PrintBreedSheet() {
  if (!DatabaseIsOpen || !DM || !DM->Query4->active() || DM->Query4->isEmpty()) return;
  printOnChosen(DM->Query4->fieldByName("Given").asString(),
                [](Printer& p) { DrawBreedSheet(p, *DM); });
}

void DrawSourcesList(Printer& printer, TDM& dm) {
  printer.beginDoc();
  Flow flow(printer);
  const std::tuple<int, const char*, const char*> titles[] = {
      {50, "Source id", "ID source"},   {250, "Author", "Auteur"},
      {550, "Publication", "Publication"}, {850, "Repository", "Conservatoire"},
      {1150, "Text", "Texte"},          {1550, "Abbreviation", "Abréviation"},
      {1850, "Title", "Titre"}};
  for (const auto& [x, english, french] : titles) flow.text(x, 80, tr(english, french));
  flow.line(160);

  Query* q = dm.Query7;
  q->close();
  q->sql().clear();
  q->sql() << "select * from " + sqlName(SourcesTableName);
  q->prepare();
  q->open();
  q->first();
  const char* fields[] = {"Source_id", "Author", "Publication", "Repository", "Texte",
                          "Abbreviation", "Title"};
  std::vector<int> index;
  for (const char* f : fields) index.push_back(q->fieldIndex(QLatin1String(f)));
  const int rows = q->recordCount();
  for (int i = 1; i <= rows; ++i) {
    const int y = 160 + kRow * i;
    for (int k = 0; k < 7; ++k) {
      if (index[k] < 0) continue;
      const QVariant v = q->cell(i - 1, index[k]);
      flow.text(std::get<0>(titles[k]), y, k == 0 ? QString::number(toInteger32(v)) : oneLine(displayText(v)));
    }
  }
  flow.thickLine(160 + kRow * (rows + 1));
  printer.endDoc();
}

void PrintSourcesList() {
  if (!DatabaseIsOpen || !DM) return;
  printOnChosen(L("Sources", "Sources"), [](Printer& p) { DrawSourcesList(p, *DM); });
}

void DrawFamilyList(Printer& printer, const FamilyListText& grid) {
  printer.beginDoc();
  Canvas& c = printer.canvas();
  c.brush.color = QColor(255, 255, 0);
  c.polygon({{10, 10}, {2370, 10}, {2370, 70}, {10, 70}});
  const int xs[] = {50, 350, 1350};
  for (int col = 0; col < 3; ++col) c.textOut(xs[col], 20, grid.cell(col, 0));
  c.brush.color = Qt::white;
  // A page takes the rows that fit whole on its printable height, measured
  // with the font's real line height; a row never runs off the foot.
  const int page = printer.pageHeight();
  const int lineHeight = c.textHeight(QStringLiteral("Mg"));
  auto rowBottom = [&](int b) { return std::max(130 + kRow * b, 80 + kRow * b + lineHeight); };
  int b = 0;
  for (int r = 1; r < grid.rows; ++r) {
    if (b > 0 && rowBottom(b) > page) {
      printer.newPage();
      b = 0;
    }
    c.moveTo(10, 70 + kRow * b);
    c.lineTo(10, 130 + kRow * b);
    c.lineTo(2370, 130 + kRow * b);
    c.lineTo(2370, 70 + kRow * b);
    for (int col = 0; col < 3; ++col) c.textOut(xs[col], 80 + kRow * b, oneLine(grid.cell(col, r)));
    ++b;
  }
  c.font.color = Qt::red;
  c.font.style |= fsBold;
  if (b > 0 && 200 + kRow * b + c.textHeight(DatabaseTitle) > page) {
    printer.newPage();
    b = 0;
  }
  c.textOut(50, 200 + kRow * b, DatabaseTitle);
  printer.endDoc();
}

void PrintFamilyList(const FamilyListText& list) {
  printOnChosen(DatabaseTitle, [&list](Printer& p) { DrawFamilyList(p, list); });
}

}  // namespace vdl
