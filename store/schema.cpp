/*
 * Holds the six record layouts in one array indexed by TableId and turns them into SQL text.
 * findLayout finds a layout by its generic name. declaredType and parseDeclaredType convert
 * between a field's type and width and the column declaration kept in the table files.
 * createStatements builds a layout's CREATE TABLE and CREATE INDEX statements, which it returns
 * without running them. A declaration that declaredType writes reads back through
 * parseDeclaredType as the same type and width, so a table's layout can be recovered from its
 * stored columns.
 */
#include "store/schema.h"

#include <QRegularExpression>

namespace vdl {

namespace {
using F = FieldType;

// The entries must keep the order of TableId, because layout() indexes this array by id and
// TableCount sizes it. Number fields carry width 0, which declaredType ignores. Label captions
// that are left out stay nullptr. Each layout ends with its order column (only PERSONS has one)
// and whether it has an index file and a memo file.
const TableLayout kLayouts[TableCount] = {
    {"PERSONS",
     "_P",
     {
         {"Person_id", F::Number, 0, "Breed id", "Id personne"},
         {"Surname", F::Text, 30, "Designator", "Nom", "Designator", "Nom"},
         {"Given", F::Text, 30, "Variety", "Prénom", "Variety", "Prénom"},
         {"Prefix", F::Text, 30, "Species", "Préfixe", "Species", "Préfixe"},
         {"Suffix", F::Text, 10, "Clone", "Suffixe", "Clone", "Suffixe"},
         {"Nickname", F::Text, 30, "Alias", "Surnom", "Alias", "Surnom"},
         {"Sex", F::Text, 1, "Sex", "Sexe", "Sex", "Sexe"},
         {"Birth_date", F::Text, 4, "Year", "Date naissance", "Year", "Date de naissance"},
         {"Birth_place", F::Text, 30, "Country", "Lieu naissance", "Country", "Lieu de naissance"},
         {"Death_date", F::Text, 20, "Growth habit", "Date décès", "Growth habit", "Date de décés"},
         {"Death_place", F::Text, 20, "Fruit color", "Lieu décès", "Fruit color", "Lieu de décés"},
         {"Burial_date", F::Text, 10, "Fruit size", "Date inhumation", "Fruit size", "Date d'inhumation"},
         {"Burial_place", F::Text, 10, "Vigor", "Lieu inhumation", "Vigor", "Lieu d'inhumation"},
         {"Afn", F::Text, 10, "Season", "Afn", "Season", "Afn"},
         {"Ssn", F::Text, 30, "Breeder", "Ssn", "Breeder", "Ssn"},
         {"Reference", F::Text, 10, "Bud break", "Reference", "Bud break", "Référence"},
         {"Famc", F::Number, 0, "Family", "Famille"},
         {"Change_date", F::Text, 40, "Change date", "Date modification", "Change date", "Date modification"},
         {"Description", F::Text, 30, "Description", "Description", "Description", "Description"},
         {"Residence", F::Text, 30, "Main uses", "Residence", "Main uses", "Résidence"},
         {"Resid_date", F::Text, 10, "Hardiness", "Date residence", "Hardiness", "Dates résidence"},
         {"Resid_place", F::Text, 100, "Comment", "Lieu residence", "Comment", "Lieu de résidence"},
         {"Note", F::Memo, 50, "Note", "Note", "Note", "Note"},
         {"Source", F::Text, 20, "Source", "Source", "Source", "Source"},
         {"Form_objet", F::Text, 20, "Form object", "Type objet"},
         {"File_objet", F::Text, 60, "File object", "Fichier objet", "File", "Fichier"},
         {"Title_objet", F::Text, 60, "Title object", "Titre objet"},
         {"Father_id", F::Number, 0, "Pollen id", "Id père"},
         {"Mother_id", F::Number, 0, "Seed id", "Id mère"},
     },
     {
         {"Table1Index1", {"Person_id"}, true},
         {"PersonsFamc", {"Famc"}, false},
         {"PersonsFather", {"Father_id"}, false},
         {"PersonsMother", {"Mother_id"}, false},
         // The breed list is shown in designator, variety order.
         {"PersonsDesignator", {"Surname", "Given"}, false},
         // The parent lists (Sex <> 'F' or 'M', so never a null Sex), ordered
         // and filtered from the index alone. Partial, so that the lists
         // without a condition on Sex keep the designator index. Databases
         // made before it list the same, only slower.
         {"PersonsParentList", {"Surname", "Given", "Birth_date", "Person_id", "Sex"}, false,
          "\"Sex\" IS NOT NULL"},
     },
     "Person_id",
     true,
     true},
    {"FAMILIES",
     "_F",
     {
         {"Family_id", F::Number, 0, "Family id", "ID Famille"},
         {"Husband_id", F::Number, 0, "Pollen id", "ID Homme"},
         {"Wife_id", F::Number, 0, "Seed id", "ID Femme"},
         {"Note", F::Memo, 50, "Note", "Note"},
     },
     {
         {"FamiliesPrimary", {"Family_id"}, true},
         {"FamiliesParents", {"Husband_id", "Wife_id"}, false},
         // Offspring of a seed parent, for the descendants of a breed.
         // Two columns, so that a list of the table's rows keeps reading
         // the smaller family number index. Databases made before it find
         // the offspring too, only slower.
         {"FamiliesSeedParent", {"Wife_id", "Husband_id"}, false},
     },
     nullptr,
     true,
     true},
    {"EVENTS",
     "_E",
     {
         {"Person_id", F::Number, 0, "Person id", "Id personne"},
         {"Event", F::Text, 15, "Event", "Evénement"},
         {"Date", F::Text, 40, "Date", "Date"},
         {"Place", F::Text, 70, "Place", "Lieu"},
         {"Note", F::Memo, 50, "Note", "Note"},
         {"Source", F::Text, 30, "Source", "Source"},
         {"Spouse", F::Number, 0, "Spouse ID", "ID Conjoint"},
         {"Libelle", F::Text, 80, "Text", "Texte"},
     },
     {{"EventsPerson", {"Person_id"}, false}},
     nullptr,
     false,
     true},
    {"MULTIMED",
     "_M",
     {
         {"Person_id", F::Number, 0, "Breed id", "Id personne"},
         {"Form", F::Text, 10, "Form", "Type"},
         {"File_name", F::Text, 100, "File name", "Fichier"},
         {"Title", F::Text, 100, "Title", "Titre"},
         {"Note", F::Text, 255, "Note", "Note"},
     },
     {{"MultimedPerson", {"Person_id"}, false}},
     nullptr,
     false,
     false},
    {"SOURCE",
     "_S",
     {
         {"Source_id", F::Number, 0, "Source id", "Id Source"},
         {"Author", F::Text, 100, "Author", "Auteur"},
         {"Publication", F::Text, 100, "Publication", "Publication"},
         {"Repository", F::Text, 10, "Repository", "Conservatoire"},
         {"Texte", F::Text, 255, "Text", "Texte"},
         {"Abbreviation", F::Text, 100, "Abbreviation", "Abréviation"},
         {"Title", F::Text, 100, "Title", "Titre"},
         {"Note", F::Memo, 20, "Note", "Note"},
     },
     {{"SourcePrimary", {"Source_id"}, false}},
     nullptr,
     true,
     true},
    {"REPOSIT",
     "_R",
     {
         {"Repository_id", F::Number, 0, "Repository id", "Id conservatoire"},
         {"Name", F::Text, 80, "Name", "Nom"},
         {"Address", F::Text, 255, "Address", "Adresse"},
         {"Phone", F::Text, 25, "Phone", "Téléphone"},
     },
     {{"RepositPrimary", {"Repository_id"}, false}},
     nullptr,
     true,
     false},
};
}  // namespace

// The id must be below TableCount, since it indexes kLayouts directly.
const TableLayout& layout(TableId id) { return kLayouts[id]; }

const TableLayout* findLayout(const QString& name) {
  // This is a linear search in which the first name that matches ignoring case wins. For example,
  // "persons" finds PERSONS, and a name matching no layout gives nullptr.
  for (const auto& t : kLayouts)
    if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) return &t;
  return nullptr;
}

// Surname, a Text of width 30, gives VARCHAR(30). The PERSONS Note, a Memo of width 50, gives
// MEMOTEXT(50). Every Number gives DOUBLE with no width.
QString declaredType(const FieldDef& f) {
  switch (f.type) {
    case FieldType::Number: return QStringLiteral("DOUBLE");
    case FieldType::Text: return QStringLiteral("VARCHAR(%1)").arg(f.width);
    case FieldType::Memo: return QStringLiteral("MEMOTEXT(%1)").arg(f.width);
  }
  return {};
}

bool parseDeclaredType(const QString& decl, FieldType* type, int* width) {
  // Reads a leading word and an optional count in parentheses, and ignores anything after them, so
  // "VARCHAR(30) NOT NULL" reads as VARCHAR with 30.
  static const QRegularExpression re(QStringLiteral("^\\s*(\\w+)\\s*(?:\\(\\s*(\\d+)\\s*\\))?"));
  const auto m = re.match(decl);
  // Fails only when the declaration does not start with a word, such as an empty string. Neither
  // output is written then.
  if (!m.hasMatch()) return false;
  // Comparing in upper case accepts any letter case. A missing count leaves an empty capture,
  // which toInt turns into 0.
  const QString kind = m.captured(1).toUpper();
  *width = m.captured(2).toInt();
  // Any numeric kind, including INTEGER or BIGINT through the INT test, becomes Number with width
  // 0, as declaredType writes it. MEMOTEXT keeps its count as the memo width. Any other word
  // becomes Text with the count: "varchar(100)" gives Text 100, and a bare "TEXT" gives Text 0.
  if (kind == "DOUBLE" || kind == "REAL" || kind == "FLOAT" || kind == "NUMBER" ||
      kind.contains("INT")) {
    *type = FieldType::Number;
    *width = 0;
  } else if (kind == "MEMOTEXT") {
    *type = FieldType::Memo;
  } else {
    *type = FieldType::Text;
  }
  return true;
}

// The table statement comes first, followed by one statement per IndexDef in layout order, so
// running them in the returned order creates each table before its indexes.
std::vector<QString> createStatements(const TableLayout& t) {
  std::vector<QString> out;
  QStringList cols;
  for (const auto& f : t.fields)
    cols << QStringLiteral("\"%1\" %2").arg(QLatin1String(f.name), declaredType(f));
  // Names are put in double quotes so that their mixed case is kept. For example, FAMILIES gives
  // CREATE TABLE "FAMILIES" ("Family_id" DOUBLE, "Husband_id" DOUBLE, "Wife_id" DOUBLE, "Note"
  // MEMOTEXT(50)).
  out.push_back(QStringLiteral("CREATE TABLE \"%1\" (%2)")
                    .arg(QLatin1String(t.name), cols.join(QStringLiteral(", "))));
  for (const auto& ix : t.indexes) {
    QStringList ic;
    for (const char* c : ix.columns) ic << QStringLiteral("\"%1\"").arg(QLatin1String(c));
    // UNIQUE is added only for unique indexes, and a WHERE clause only for a partial one.
    // FamiliesPrimary gives CREATE UNIQUE INDEX "FamiliesPrimary" ON "FAMILIES" ("Family_id"),
    // while PersonsParentList ends in WHERE "Sex" IS NOT NULL.
    out.push_back(QStringLiteral("CREATE %1INDEX \"%2\" ON \"%3\" (%4)%5")
                      .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(),
                           QLatin1String(ix.name), QLatin1String(t.name),
                           ic.join(QStringLiteral(", ")),
                           ix.where ? QStringLiteral(" WHERE %1").arg(QLatin1String(ix.where))
                                    : QString()));
  }
  return out;
}

}  // namespace vdl
