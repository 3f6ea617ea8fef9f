/*
 * Moves the six tables of the open database to and from an Excel 97-2003 workbook, one sheet per
 * table at a fixed position. Each SheetLayout ties a sheet column heading to a table field and
 * says whether the value is handled as a whole number or as text. Export first checks every
 * table's row count and text lengths, then builds the whole workbook in memory through
 * WorkbookWriter and saves it once, so that a refusal or a cancel leaves no file. Import takes the
 * new database's name from the file name, reads the workbook whole, checks the sheet names and
 * looks for formulas without a stored result, creates the database files under an ImportMark, and
 * then stores the sheets one after another through importSheet, keeping the rows already stored if
 * it stops. Both functions report through LongWork phases, steps and counters, and end early
 * through failed or cancelled.
 */
#include "exchange/workbook_exchange.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <sqlite3.h>

#include "exchange/workbook.h"
#include "platform/settings.h"
#include "store/dm.h"
#include "store/engine.h"
#include "store/filesets.h"
#include "store/fs5.h"
#include "store/schema.h"
#include "store/session.h"

namespace vdl {

namespace {

// Integer columns are exported as cellText's whole number and imported through identifier; Text
// columns pass through as text both ways.
enum class Kind { Integer, Text };

struct Column {
  // `header` is the sheet's column heading in row 0; `field` is the table column it carries.
  const char* header;
  const char* field;
  Kind kind;
};

struct SheetLayout {
  // The position sets the sheet's place in the workbook for both directions: the export writes the
  // sheets in the order that ends with this place, and the import reads the sheet found here.
  int position;  // 1 to 6
  TableId table;  // the table it exchanges
  std::vector<Column> columns;
};

using K = Kind;

// Column 0 of every layout is a record identifier. On import, dataEnd stops at the first empty
// cell in column A, so a row without an identifier ends that sheet's data. tooLongText reads
// columns 1 and 2 of this layout to name a breed.
const SheetLayout kBreeds{
    1,
    Persons,
    {{"Breed id", "Person_id", K::Integer},   {"Designator", "Surname", K::Text},
     {"Variety", "Given", K::Text},           {"Species", "Prefix", K::Text},
     {"Clone", "Suffix", K::Text},            {"Alias", "Nickname", K::Text},
     {"Sex", "Sex", K::Text},                 {"Year", "Birth_date", K::Text},
     {"Country", "Birth_place", K::Text},     {"Growth habit", "Death_date", K::Text},
     {"Fruit color", "Death_place", K::Text}, {"Fruit size", "Burial_date", K::Text},
     {"Vigor", "Burial_place", K::Text},      {"Season", "Afn", K::Text},
     {"Breeder", "Ssn", K::Text},             {"Bud break", "Reference", K::Text},
     {"Famc", "Famc", K::Integer},            {"Change date", "Change_date", K::Text},
     {"Description", "Description", K::Text}, {"Main uses", "Residence", K::Text},
     {"Hardiness", "Resid_date", K::Text},    {"Comment", "Resid_place", K::Text},
     {"Note", "Note", K::Text},               {"Source", "Source", K::Text},
     {"Form object", "Form_objet", K::Text},  {"File object", "File_objet", K::Text},
     {"Title object", "Title_objet", K::Text}, {"Pollen id", "Father_id", K::Integer},
     {"Seed id", "Mother_id", K::Integer}}};

const SheetLayout kEvents{2,
                          Events,
                          {{"Breed id", "Person_id", K::Integer},
                           {"Event", "Event", K::Text},
                           {"Date", "Date", K::Text},
                           {"Place", "Place", K::Text},
                           {"Note", "Note", K::Text},
                           {"Source", "Source", K::Text},
                           {"Spouse id", "Spouse", K::Integer},
                           {"Text", "Libelle", K::Text}}};

// The Note column is exported, but importSheet and formulaWithoutResult look only at the first
// three columns of this sheet.
const SheetLayout kFamilies{3,
                            Families,
                            {{"Family id", "Family_id", K::Integer},
                             {"Pollen id", "Husband_id", K::Integer},
                             {"Seed id", "Wife_id", K::Integer},
                             {"Note", "Note", K::Text}}};

const SheetLayout kMultimedia{4,
                              Multimedia,
                              {{"Breed id", "Person_id", K::Integer},
                               {"Form", "Form", K::Text},
                               {"File_name", "File_name", K::Text},
                               {"Title", "Title", K::Text},
                               {"Note", "Note", K::Text}}};

const SheetLayout kSources{5,
                           Sources,
                           {{"Source id", "Source_id", K::Integer},
                            {"Author", "Author", K::Text},
                            {"Publication", "Publication", K::Text},
                            {"Repository", "Repository", K::Text},
                            {"Texte", "Texte", K::Text},
                            {"Abbreviation", "Abbreviation", K::Text},
                            {"Title", "Title", K::Text},
                            {"Note", "Note", K::Text}}};

const SheetLayout kRepositories{6,
                                Repositories,
                                {{"Repository id", "Repository_id", K::Integer},
                                 {"Name", "Name", K::Text},
                                 {"Address", "Address", K::Text},
                                 {"Phone", "Phone", K::Text}}};

// Decodes both texts from UTF-8 and lets L choose between them, for the phase and counter texts
// kept as plain C strings.
QString tr(const char* english, const char* french) {
  return L(QString::fromUtf8(english), QString::fromUtf8(french));
}

// ------------------------------------------------------------------ export

struct ExportSheet {
  const SheetLayout& layout;
  QString table;
  // The ORDER BY of the export; the sheet rows follow it.
  const char* order;
  const char* phaseEnglish;
  const char* phaseFrench;
  const char* counterEnglish;
  const char* counterFrench;
  // The sheet's name in the workbook, also used to name the table in refusals.
  const char* name;
};

// A stored value as its cell's text: identifiers as whole numbers (0 for
// none), other fields as their text.
QString cellText(sqlite3_stmt* st, int i, Kind kind) {
  const int type = sqlite3_column_type(st, i);
  // The kind is checked before the stored type, so an identifier column always gives a number,
  // even for a null.
  if (kind == Kind::Integer) return QString::number(toInteger32(fromSqlite(st, i)));
  // For a text column, a null gives an empty cell. A stored text is read as UTF-8 using its byte
  // count. Any other stored type goes through displayText.
  if (type == SQLITE_NULL) return {};
  if (type == SQLITE_TEXT)
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                             sqlite3_column_bytes(st, i));
  return displayText(fromSqlite(st, i));
}

// A table too large for a sheet: nothing is written.
QString tooManyRows(const ExportSheet& s, int count) {
  // The limit shown is kSheetRows - 1 = 65,535, because row 0 holds the headings.
  return L(QStringLiteral("The table %1 holds %2 records, more than the %3 rows a sheet of an "
                          "Excel file can hold.\n\nNothing was exported.")
               .arg(QLatin1String(s.name))
               .arg(count)
               .arg(kSheetRows - 1),
           QStringLiteral("La table %1 contient %2 enregistrements, plus que les %3 lignes "
                          "que peut contenir une feuille d'un fichier Excel.\n\nRien n'a été "
                          "exporté.")
               .arg(QLatin1String(s.name))
               .arg(count)
               .arg(kSheetRows - 1));
}

// A text too long for a cell: cut, it would come back shorter without a
// word, so nothing is written. The record is named as the breeder knows it.
QString tooLongText(const ExportSheet& s, sqlite3_stmt* st, int column, qsizetype length) {
  // The identifier comes from column 0, which is the identifier in every layout.
  const QString id = cellText(st, 0, Kind::Integer);
  QString english, french;
  switch (s.layout.position) {
    case 1: {
      // Only the breeds sheet names a record by more than its identifier: "12 (name)" when the
      // variety or designator is there, otherwise just "12".
      QString name = cellText(st, 2, Kind::Text);  // the variety, else the designator
      if (name.isEmpty()) name = cellText(st, 1, Kind::Text);
      const QString shown = name.isEmpty() ? id : id + " (" + name + ")";
      english = "the breed " + shown;
      french = "la personne " + shown;
      break;
    }
    case 2:
      english = "an event of the breed " + id;
      french = QString::fromUtf8("un événement de la personne ") + id;
      break;
    case 3:
      english = "the family " + id;
      french = "la famille " + id;
      break;
    case 4:
      english = "a multimedia link of the breed " + id;
      french = QString::fromUtf8("un lien multimédia de la personne ") + id;
      break;
    case 5:
      english = "the source " + id;
      french = "la source " + id;
      break;
    // Position 6, the repositories, falls here.
    default:
      english = "the repository " + id;
      french = "le conservatoire " + id;
      break;
  }
  // `column` indexes the layout in the same order as the select, so the heading matches the field
  // that is too long.
  const QString field = QLatin1String(s.layout.columns[size_t(column)].header);
  return L(QStringLiteral("In the table %1, %2 has %3 characters in the field \"%4\", more than the "
                          "%5 a cell of an Excel file can hold.\n\nShorten that text, then export "
                          "again. Nothing was exported.")
               .arg(QLatin1String(s.name), english)
               .arg(length)
               .arg(field)
               .arg(kCellCharacters),
           QStringLiteral("Dans la table %1, %2 a %3 caractères dans le champ \"%4\", plus que les "
                          "%5 que peut contenir une cellule d'un fichier Excel.\n\nRaccourcissez ce "
                          "texte, puis exportez de nouveau. Rien n'a été exporté.")
               .arg(QLatin1String(s.name), french)
               .arg(length)
               .arg(field)
               .arg(kCellCharacters));
}

// The refusal for the first text of a table too long for a cell; empty
// when every text fits. A character is one or two UTF-16 units, so the
// database's count of characters finds every candidate.
QString firstTooLongText(const ExportSheet& s) {
  const auto& cols = s.layout.columns;
  QStringList names, longer;
  for (const Column& c : cols) {
    names << QLatin1String(c.field);
    if (c.kind == Kind::Text)
      longer << "length(" + QLatin1String(c.field) + ") > " + QString::number(kCellCharacters / 2);
  }
  Engine& eng = Engine::instance();
  // The select lists every layout field in the layout's order, so result column c is layout column
  // c for cellText and tooLongText.
  const auto r = eng.resolve("select " + names.join(", ") + " from " + sqlName(s.table) + " where " +
                                 longer.join(" or ") + " order by " + QLatin1String(s.order),
                             DM->Query1->databaseName());
  const Engine::Hold hold(eng, r);
  Statement st(eng.db(), r.sql);
  while (st.step())
    for (int c = 0; c < int(cols.size()); ++c) {
      if (cols[size_t(c)].kind != Kind::Text) continue;
      // The exact test is in UTF-16 units, the measure setCell refuses on. Of the rows the filter
      // returns, the first in the sheet's order that really exceeds the limit is the one reported.
      const qsizetype length = cellText(st.handle(), c, Kind::Text).size();
      if (length > kCellCharacters) return tooLongText(s, st.handle(), c, length);
    }
  return {};
}

int countOf(const QString& table) {
  Engine& eng = Engine::instance();
  const auto r = eng.resolve("select count(*) from " + sqlName(table), DM->Query1->databaseName());
  const Engine::Hold hold(eng, r);
  Statement st(eng.db(), r.sql);
  // With no result row, the count is 0.
  return st.step() ? int(st.columnInt64(0)) : 0;
}

}  // namespace

ExportOutcome ExportWorkbook(LongWork& work) {
  ExportOutcome out;
  // With no open database, the outcome is a cancel, not a failure.
  if (!DatabaseIsOpen || !DM) return cancelled(out);
  const QString path = DatabaseDirectory + DatabaseName + ".xls";
  out.path = path;
  // An existing workbook of the same name is never replaced; the export stops before reading
  // anything.
  if (QFileInfo::exists(path))
    return failed(out, L("The file \n\n" + path +
                      "\n\ncannot be created because a file with the same name\nalready exist in the "
                      "same directory.\n\nMove, rename or destroy the pre-existing file.",
                  "Le fichier " + path +
                      "\nne peut pas être créè car un fichier portant ce nom\nexiste déja dans le "
                      "même repertoire.\n\nDéplacez, renommez ou supprimez ce fichier préexistant."));

  for (int i = 3; i <= 6; ++i) DM->table(i)->setFiltered(false);
  // The sheets are listed from position 6 down to 1 because addSheet puts each new sheet before
  // the others. After all six, Breeds is first and Repositories sixth, matching the layouts'
  // positions and the sheet names the import checks.
  const ExportSheet sheets[] = {
      {kRepositories, RepositoriesTableName, "rowid", "Exporting REPOSITORIES toward Excel...",
       "Exportation des REPOSITORIES vers Excel...", "Repositories exported",
       "Conservatoires exportés", "Repositories"},
      {kSources, SourcesTableName, "rowid", "Exporting SOURCES toward Excel...",
       "Exportation des SOURCES vers Excel...", "Source exported", "Sources exportées", "Sources"},
      {kMultimedia, MultimediaTableName, "rowid", "Exporting MULTIMEDIA toward Excel...",
       "Exportation MULTIMEDIA vers Excel...", "Multimedia exported", "Multimedia exportés",
       "Multimedia"},
      {kFamilies, FamiliesTableName, "Family_id", "Exporting FAMILIES toward Excel...",
       "Exportation des FAMILLES vers Excel...", "Families exported", "Familles exportées",
       "Families"},
      {kEvents, EventsTableName, "Person_id", "Exporting EVENTS toward Excel...",
       "Exportation des EVÉNEMENTS vers Excel...", "Events exported", "Evénements exportés",
       "Events"},
      {kBreeds, PersonsTableName, "Person_id", "Exporting BREEDS toward Excel...",
       "Exportation des PERSONNES vers Excel...", "Breeds exported", "Personnes exportées",
       "Breeds"},
  };

  // A sheet holds 65,535 records under its header and a cell 32,767
  // characters: what does not fit cannot go into the workbook whole, so
  // nothing is written.
  std::vector<int> counts;
  // Every count is checked before any text, and both checks finish before anything is written, so
  // an oversized table refuses the export at once.
  for (const ExportSheet& s : sheets) {
    counts.push_back(countOf(s.table));
    if (counts.back() > kSheetRows - 1) return failed(out, tooManyRows(s, counts.back()));
  }
  for (const ExportSheet& s : sheets) {
    const QString refusal = firstTooLongText(s);
    if (!refusal.isEmpty()) return failed(out, refusal);
  }

  // The sheets are built in memory and the file is written whole at the
  // end: a cancel or a refusal on the way leaves no file.
  WorkbookWriter book;
  Engine& eng = Engine::instance();
  for (size_t n = 0; n < std::size(sheets); ++n) {
    const ExportSheet& s = sheets[n];
    const QString counter = tr(s.counterEnglish, s.counterFrench);
    // The counter is announced before the phase starts so that it is shown while the rows are
    // read.
    work.announce(counter);
    book.addSheet(QLatin1String(s.name));
    const auto& cols = s.layout.columns;
    QStringList names;
    for (int c = 0; c < int(cols.size()); ++c) {
      // Row 0 of each sheet holds the headings; the records start at row 1.
      book.setCell(0, c, QLatin1String(cols[c].header));
      names << QLatin1String(cols[c].field);
    }
    work.phase(tr(s.phaseEnglish, s.phaseFrench), counts[n]);

    // The rows read straight from the table, in the sheet's order.
    const Engine::Resolved select =
        eng.resolve("select " + names.join(", ") + " from " + sqlName(s.table) + " order by " +
                        QLatin1String(s.order),
                    DM->Query1->databaseName());
    int m = 0;
    // Another copy of the program may have changed the table since the
    // checks: what no longer fits is refused all the same.
    QString refusal;
    bool tooMany = false;
    {
      const Engine::Hold hold(eng, select);
      Statement st(eng.db(), select.sql);
      // The loop stops on the first refusal, on a cancel, or when the table has no more rows.
      while (refusal.isEmpty() && !work.cancelled() && st.step()) {
        // Records 1 to m sit in rows 1 to m. When m reaches 65,535 the next row would be 65,536,
        // past the last row a sheet has; for example, a table grown to 65,540 rows stops after its
        // first 65,535.
        if (m + 1 >= kSheetRows) {
          tooMany = true;
          break;
        }
        for (int c = 0; c < int(cols.size()); ++c) {
          const QString text = cellText(st.handle(), c, cols[c].kind);
          // The check is repeated per cell so that a text grown since firstTooLongText gets the
          // worded refusal rather than setCell's WorkbookError.
          if (text.size() > kCellCharacters) {
            refusal = tooLongText(s, st.handle(), c, text.size());
            break;
          }
          book.setCell(m + 1, c, text);
        }
        // The counter follows every few hundred records; setting a box's
        // text for each would cost more than the records. The bar counts
        // the record just written.
        if (++m % 256 == 0) work.count(counter, m, true);
        work.step(m - 1);
      }
    }
    // The counter is set once more after the loop so that it shows the exact total when the count
    // is not a multiple of 256.
    work.count(counter, m, true);
    // The table is counted again so that the refusal gives its current size rather than the 65,535
    // rows written.
    if (tooMany) refusal = tooManyRows(s, countOf(s.table));
    // A cancel is checked before a refusal, so cancelling during a refused sheet is reported as a
    // cancel.
    if (work.cancelled()) return cancelled(out);
    if (!refusal.isEmpty()) return failed(out, refusal);
    // The last sheet in the list is Breeds, so out.breeds holds the number of breeds written.
    if (n + 1 == std::size(sheets)) out.breeds = m;
  }

  work.phase(QString());
  try {
    book.save(path);
  } catch (const DiskFullError&) {
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    return failed(out, L("The disk holding " + folder + " is full: the Excel file could not be written, "
                      "and no file was left behind.\n\nFree some space on that disk, then export "
                      "again.",
                  "Le disque qui contient " + folder + " est plein : le fichier Excel n'a pas pu "
                      "être écrit, et aucun fichier n'a été laissé.\n\nLibérez de la place sur ce "
                      "disque, puis exportez de nouveau."),
                true);
  } catch (const std::exception& e) {
    return failed(out, L("The Excel file could not be written; no file was left behind.\n\n",
                  "Le fichier Excel n'a pas pu être écrit ; aucun fichier n'a été laissé.\n\n") +
                    QString::fromUtf8(e.what()),
                true);
  }
  out.message = L("File \n\n" + path + " \n\nsuccessfully created.",
                  "Fichier  " + path + " créè\n\nIl contient " + QString::number(out.breeds) +
                      " entrées");
  return out;
}

// ------------------------------------------------------------------ import

QString ImportedDatabaseName(const QString& chosenPath, QString* display) {
  QString base = chosenPath;
  // The name is cut after the last separator of either kind; for example "C:\data\my breeds.xls"
  // leaves "my breeds.xls".
  const int cut = std::max(base.lastIndexOf('\\'), base.lastIndexOf('/'));
  base = base.mid(cut + 1);
  // Removes the last four characters, the ".xls", giving "my breeds".
  base.chop(4);
  // The display name keeps its spaces and hyphens; only the database name gets underscores, giving
  // "my_breeds".
  if (display) *display = base;
  base.replace(' ', '_');
  base.replace('-', '_');
  return base;
}

namespace {

struct ImportSheet {
  const SheetLayout& layout;
  // `counter` and `count` are both null for Multimedia, and importSheet tests `count` before
  // counting.
  const char* counter;  // none for Multimedia
  int* count;
  const char* english;
  const char* french;
};

// A cell as an identifier: a whole number, 0 for anything else.
int identifier(const QString& text) {
  bool ok = false;
  const int v = text.toInt(&ok);
  // Only a whole text read as a number counts: "12" gives 12, while "12a" and "" give 0.
  return ok ? v : 0;
}

// 1-based row of the first empty A cell of a sheet: its data end there.
int dataEnd(const Workbook& book, int position) {
  // Row 0 holds the headings and is counted as row 1. With headings and three data rows, rows 0 to
  // 3 are filled, the loop stops at end = 5, and the data are the 1-based rows 2 to 4.
  int end = 1;
  while (end <= kSheetRows && !book.cell(position, end - 1, 0).isEmpty()) ++end;
  return end;
}

// The refusal for the first cell that the import would read and the file
// holds no text for: a formula saved without its result (scripts write
// them so) would end a sheet's data early or be stored empty, both without
// a word. Empty when there is none.
QString formulaWithoutResult(const Workbook& book, const QString& chosen) {
  for (const SheetLayout* layout : {&kBreeds, &kEvents, &kFamilies, &kMultimedia, &kSources, &kRepositories}) {
    const int position = layout->position;
    // A missing sheet is skipped here; the import loop refuses it later with its own message.
    if (position > book.sheetCount()) continue;
    const auto cells = book.formulasWithoutResult(position);
    if (cells.empty()) continue;
    const int end = dataEnd(book, position);
    // Only the first three columns of the families sheet are read, so a formula in its Note column
    // is not reported.
    const int columns = position == 3 ? 3 : int(layout->columns.size());
    for (const auto& [row, column] : cells) {
      // With end = 5, a formula at 0-based row 4 of column A is the empty cell that ended the
      // data. The read cells are those in 0-based rows 1 to 3 and in the columns the import reads.
      const bool endsData = column == 0 && row == end - 1;
      const bool read = row >= 1 && row < end - 1 && column < columns;
      if (!endsData && !read) continue;
      // The address is 1-based as a spreadsheet shows it; for example (4, 0) gives "A5".
      const QString cell = columnLetters(column) + QString::number(row + 1);
      const QLatin1String sheet(kStandardSheets[position - 1]);
      return L(QStringLiteral("Sorry, this file :\n\n%1\n\ncannot be imported: the cell %2 of the "
                              "sheet \"%3\" holds a formula whose result is not stored in the file, "
                              "as programs other than spreadsheets often write them.\n\nOpen the "
                              "file in a spreadsheet program and save it, so that the results are "
                              "stored, then import it again.\n\nNothing was imported.")
                   .arg(chosen, cell, sheet),
               QStringLiteral("Désolé, ce fichier :\n\n%1\n\nne peut pas être importé : la "
                              "cellule %2 de la feuille \"%3\" contient une formule dont le "
                              "résultat n'est pas enregistré dans le fichier, comme l'écrivent "
                              "souvent les programmes autres que les tableurs.\n\nOuvrez le "
                              "fichier dans un tableur et enregistrez-le pour que les résultats y "
                              "soient enregistrés, puis importez-le de nouveau.\n\nRien n'a été "
                              "importé.")
                   .arg(chosen, cell, sheet));
    }
  }
  return {};
}

// Stores the rows of one sheet, in transactions of a few hundred rows.
// Returns false when the user cancelled; throws with the sheet and row named
// when a row cannot be stored, the rows before it kept.
bool importSheet(const Workbook& book, const ImportSheet& s, const QString& name,
                 const QString& phase, LongWork& work) {
  const SheetLayout& layout = s.layout;
  // The breed count starts at 0, and the counter shows 0 before the first row is stored.
  if (s.count) {
    *s.count = 0;
    work.count(QLatin1String(s.counter), 0);
  }

  const int end = dataEnd(book, layout.position);
  // The phase has `end` steps, and work.step(row) moves it with the 1-based row just stored.
  work.phase(phase, end);

  QStringList names, marks;
  for (const Column& c : layout.columns) {
    names << QLatin1String(c.field);
    marks << QStringLiteral("?");
  }
  // The families' notes are not read back.
  const int columns = layout.position == 3 ? 3 : int(layout.columns.size());
  names = names.mid(0, columns);
  marks = marks.mid(0, columns);
  Engine& eng = Engine::instance();
  // The table is the new database's own, so the statement is resolved against DatabaseDirectory
  // rather than the open database.
  const QString table = name + QLatin1String(vdl::layout(layout.table).suffix);
  const Engine::Resolved insert =
      eng.resolve("INSERT INTO " + sqlName(table) + " (" +
                      names.join(", ") + ") VALUES (" + marks.join(", ") + ")",
                  DatabaseDirectory);
  bool cancelled = false;
  QString failure;
  // `row` is the 1-based sheet row, and the first data row is 2. Cells are read at `row - 1`, the
  // 0-based row WorkBook::cell expects.
  int row = 2;
  QElapsedTimer batch;
  {
    const Engine::Hold hold(eng, insert);
    // Each pass of this loop is one transaction, holding as many rows as fit in half a second.
    while (row < end && !cancelled && failure.isEmpty()) {
      // A commit every half second: each costs a flush to the disk, and a
      // crash still leaves whole rows only.
      batch.start();
      eng.transaction([&] {
        // The statement is prepared again inside each transaction and lives only as long as that
        // transaction.
        Statement st(eng.db(), insert.sql);
        for (; row < end && batch.elapsed() < 500; ++row) {
          for (int c = 0; c < columns; ++c) {
            const QString text = book.cell(layout.position, row - 1, c);
            // SQLite parameters count from 1, so column c binds to parameter c + 1. Integer
            // columns bind identifier's number, so a text in an identifier cell is stored as 0.
            st.bind(c + 1, layout.columns[size_t(c)].kind == Kind::Integer
                               ? QVariant(identifier(text))
                               : QVariant(text));
          }
          try {
            st.step();
          } catch (const std::exception& e) {
            // `row` is not moved past the failed row, so the message below names the row that
            // could not be stored.
            failure = QString::fromUtf8(e.what());
            return;  // the rows before this one are committed
          }
          // Resetting lets the same prepared statement take the next row's values.
          st.reset();
          // Like the export, the counter is updated every 256 rows rather than for each row.
          if (s.count && ++*s.count % 256 == 0) work.count(QLatin1String(s.counter), *s.count, true);
          work.step(row);
          if (work.cancelled()) {
            cancelled = true;
            // The return skips the for loop's own increment. Moving `row` here keeps it just past
            // the last stored row, and stops the outer loop too.
            ++row;
            return;
          }
        }
      });
    }
  }
  if (s.count) work.count(QLatin1String(s.counter), *s.count, true);
  if (!failure.isEmpty())
    throw WorkbookError(
        L(QStringLiteral("Row %1 of the sheet \"%2\" could not be stored:\n%3\n\nThe rows before it "
                         "are kept in the new database.")
              .arg(row)
              .arg(QLatin1String(kStandardSheets[layout.position - 1]), failure),
          QStringLiteral("La ligne %1 de la feuille \"%2\" n'a pas pu être enregistrée :\n%3\n\nLes "
                         "lignes précédentes sont gardées dans la nouvelle base.")
              .arg(row)
              .arg(QLatin1String(kStandardSheets[layout.position - 1]), failure))
            .toStdString());
  // Returns false only on a cancel; a storage failure has already been thrown above.
  return !cancelled;
}

}  // namespace

ImportOutcome ImportWorkbook(const QString& chosen, LongWork& work) {
  ImportOutcome out;
  QString display;
  const QString name = ImportedDatabaseName(chosen, &display);
  const QString marker = DatabaseDirectory + name + ".vdl";
  // The name is checked before anything is read or created.
  if (checkDatabaseName(name) != NameProblem::None)
    return failed(out, L("The name \"" + name + "\" taken from the file\n" + chosen +
                      "\ncannot name a database.\n\nRename the Excel file to be imported.",
                  "Le nom \"" + name + "\" tiré du fichier\n" + chosen +
                      "\nne peut pas servir de nom de base de données.\n\nRenommez le fichier "
                      "Excel à importer."));
  // An existing marker file of that name refuses the import before the workbook is read.
  if (QFileInfo::exists(marker))
    return failed(out, L("The database \n\n" + marker +
                      "\n\ncannot be created because a file with the same name\nalready exist in the "
                      "same directory.\n\nDestroy the pre-existing database, or rename your Excel "
                      "file to be imported.",
                  "Le fichier " + marker +
                      "\nne peut pas être créè car un fichier portant ce nom\nexiste déja dans le "
                      "même repertoire.\n\nDéplacez, renommez ou supprimez ce fichier préexistant."));

  // A long read shows its progress and can be cancelled like the rest.
  std::unique_ptr<Workbook> book;
  // The phase starts with no step count; the progress callback sets the total once the reader
  // reports it.
  work.phase(QString());
  try {
    book = Workbook::open(chosen, [&](qint64 done, qint64 total) {
      // The phase is restarted only when the reported total changes, not on every call.
      if (work.steps() != total) work.phase(QString(), total);
      work.step(done);
      // Returning false stops the reading, and open then returns nullptr, which is handled just
      // below.
      return !work.cancelled();
    });
  } catch (const WorkbookError& e) {
    return failed(out, L("Sorry, this file :\n\n" + chosen + "\n\ncannot be read as an Excel file (" +
                      QString::fromStdString(e.what()) + ").\n\nNothing was imported.",
                  "Désolé, ce fichier :\n\n" + chosen + "\n\nne peut pas être lu comme un fichier "
                      "Excel (" + QString::fromStdString(e.what()) + ").\n\nRien n'a été importé."));
  }
  if (!book) return cancelled(out);  // while reading: nothing was made

  // Only the first six sheets are compared with the standard names. Extra sheets are ignored, and
  // a workbook with fewer sheets passes here but fails later at the first missing one.
  for (int k = 1; k <= book->sheetCount() && k <= 6; ++k)
    if (book->sheetName(k) != QLatin1String(kStandardSheets[k - 1]))
      return failed(out, L("Sorry, this Excel file :\n\n" + chosen +
                        "\n\ndoes not have the Verdanthelion standard format",
                    "Désolé, ce fichier Excel :\n\n" + chosen +
                        "\n\n\n'est pas au format standard Verdanthelion"));

  // Formulas are checked before any file is created, so this refusal leaves nothing behind.
  const QString unreadable = formulaWithoutResult(*book, chosen);
  if (!unreadable.isEmpty()) return failed(out, unreadable);

  // All the import counters are announced at once, before any sheet is stored.
  for (const char* counter : kImportCounters) work.announce(QLatin1String(counter));

  // Marked before its first file: a kill from here on is told at the next start.
  ImportMark mark(DatabaseDirectory, name);
  const CreateOutcome created =
      mark.ok() ? CreateDatabaseFiles(name) : CannotWriteIn(DatabaseDirectory);
  // Every problem except NameUsed gets the wording from CreateProblemText; a name already in use
  // gets its own message below.
  if (!created.done() && created.problem != CreateOutcome::NameUsed)
    return failed(out, CreateProblemText(name, created));
  if (!created.done())
    return failed(out, L("The database \"" + DatabaseDirectory + name +
                      "\" cannot be created\nbecause this name is already used. \n\nDestroy or move "
                      "the already existing database, or rename the file to import.",
                  "La base \"" + DatabaseDirectory + name +
                      "\" n'a pas pu etre créèe. \nDétruisez l'ancienne base de données ou renommez "
                      "le fichier à importer."));

  // Only the opening quote is added here; each phase text closes it, with ".xls" in the English
  // text.
  const QString quoted = "\"" + display;
  // Families are stored first and repositories last; each sheet is stored whole before the next
  // one starts.
  const ImportSheet sheets[] = {
      {kFamilies, kImportCounters[0], &out.families, "Importing families from ",
       "Importation des familles du fichier EXCEL  "},
      {kBreeds, kImportCounters[1], &out.breeds, "Importing breeds from ",
       "Importation des personnes du fichier EXCEL  "},
      {kEvents, kImportCounters[2], &out.events, "Importing events from ",
       "Importation des événements du fichier EXCEL  "},
      // The events' text stays while the links are stored.
      {kMultimedia, nullptr, nullptr, "Importing events from ",
       "Importation des événements du fichier EXCEL  "},
      {kSources, kImportCounters[3], &out.sources, "Importing sources from ",
       "Importation des sources du fichier EXCEL  "},
      {kRepositories, kImportCounters[4], &out.repositories, "Importing repositories from ",
       "Importation des repositories du fichier EXCEL  "},
  };
  try {
    for (const ImportSheet& s : sheets) {
      // A missing sheet stops the import only when its turn comes, after the earlier sheets have
      // been stored.
      if (s.layout.position > book->sheetCount())
        throw WorkbookError(L(QStringLiteral("The Excel file has no sheet %1 (\"%2\").\n\nThe rows "
                                             "imported before are kept in the new database.")
                                  .arg(s.layout.position)
                                  .arg(QLatin1String(kStandardSheets[s.layout.position - 1])),
                              QStringLiteral("Le fichier Excel n'a pas de feuille %1 (\"%2\").\n\nLes "
                                             "lignes importées auparavant sont gardées dans la "
                                             "nouvelle base.")
                                  .arg(s.layout.position)
                                  .arg(QLatin1String(kStandardSheets[s.layout.position - 1])))
                                .toStdString());
      const QString phase = L(QString::fromUtf8(s.english) + quoted + ".xls\"",
                              QString::fromUtf8(s.french) + quoted + "\"");
      // On a cancel, the rows already stored stay in the new database.
      if (!importSheet(*book, s, name, phase, work)) return cancelled(out);  // the rows stored stay
    }
  } catch (const WorkbookError& e) {
    // A WorkbookError from this loop already carries a complete message, either from the
    // missing-sheet check above or from importSheet.
    return failed(out, QString::fromStdString(e.what()));  // already worded for the breeder
  } catch (const std::exception& e) {
    return failed(out, L("The import stopped on an error; the rows imported before it are kept.\n\n",
                  "L'importation s'est arrêtée sur une erreur ; les lignes importées avant sont "
                  "gardées.\n\n") +
                QString::fromUtf8(e.what()));
  }

  // Reports the five counts; the multimedia links have no count.
  out.message =
      L(QStringLiteral("The EXCEL file\n%1\nhas been imported successfully.\n\nIt made "
                       "reference to : \n- %2 families,\n- %3 breeds,\n- %4 events,\n- %5 "
                       "sources,\n- %6 repositories.")
            .arg(chosen)
            .arg(out.families)
            .arg(out.breeds)
            .arg(out.events)
            .arg(out.sources)
            .arg(out.repositories),
        QStringLiteral("Le fichier EXCEL\n\"%1\" \na été importé.\n\nIl comprenait : \n- %2 "
                       "familles,\n- %3 personnes,\n- %4 évenements,\n- %5 sources,\n- %6 "
                       "repositories")
            .arg(chosen)
            .arg(out.families)
            .arg(out.breeds)
            .arg(out.events)
            .arg(out.sources)
            .arg(out.repositories));
  return out;
}

}  // namespace vdl
