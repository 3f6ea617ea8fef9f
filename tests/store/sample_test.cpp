// The sample database as the build made it, checked against the cultivars
// file it comes from; and the family rule it was made with.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <set>

#include "store/dm.h"
#include "store/families.h"
#include "store/session.h"
#include "tests/support/kinds.h"

namespace vdl {
namespace {

using Record = std::map<QString, QString>;

// The cultivars file read on its own here, so the test does not share the
// tool's reading of it.
std::vector<Record> readCultivars() {
  // Parses the CSV by hand, reading quoted cells, doubled quotes and line ends one character at a
  // time. If the file cannot be opened it returns an empty list, which SetUp's size check reports
  // as the file not being read.
  QFile f(QStringLiteral(VDL_SOURCE_DIR "data/apple_pedigrees.csv"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QString text = QString::fromUtf8(f.readAll());
  // Starts with one empty row so that lines.back() is valid from the first character on.
  std::vector<QStringList> lines(1);
  QString cell;
  bool inQuotes = false;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    // Inside quotes a doubled quote stands for one quote character: "a""b" gives a"b, and the
    // second quote is skipped.
    if (inQuotes && c == '"' && text.mid(i + 1, 1) == "\"") {
      cell += c;
      ++i;
    } else if (c == '"') {
      // A lone quote only switches quoting on or off, so the quote characters themselves never
      // reach the cell.
      inQuotes = !inQuotes;
    } else if (!inQuotes && c == ',') {
      lines.back() << cell;
      cell.clear();
    } else if (!inQuotes && c == '\n') {
      lines.back() << cell;
      cell.clear();
      lines.emplace_back();
    } else if (inQuotes || c != '\r') {
      cell += c;
    }
  }
  // Flushes a last row that has no line end. When the text ends in a newline, both the cell and
  // the last row are empty, so nothing is added and the empty row is popped.
  if (!cell.isEmpty() || !lines.back().isEmpty()) lines.back() << cell;
  if (lines.back().isEmpty()) lines.pop_back();
  std::vector<Record> out;
  // Row 0 is the header. Each later row maps header names to cells, up to the shorter of the two,
  // so a short row gives a record without the later keys.
  for (size_t r = 1; r < lines.size(); ++r) {
    Record rec;
    for (int c = 0; c < lines[0].size() && c < lines[r].size(); ++c) rec[lines[0][c]] = lines[r][c];
    out.push_back(rec);
  }
  return out;
}

// Columns and the fields whose English captions they name.
const std::pair<const char*, const char*> kMapped[] = {
    {"variety", "Given"},           {"designator", "Surname"},      {"species", "Prefix"},
    {"year", "Birth_date"},         {"country", "Birth_place"},     {"growth_habit", "Death_date"},
    {"fruit_color", "Death_place"}, {"breeder", "Ssn"},
};

// Returns the width of a Persons field, or -1 when no field has that name. Since no size is <= -1,
// a value mapped to an unknown field would be taken as overflowing.
int widthOf(const char* field) {
  for (const auto& f : layout(Persons).fields)
    if (qstrcmp(f.name, field) == 0) return f.width;
  return -1;
}

// Copies the built sample into a temporary folder, opens it as the program does, and snapshots the
// persons and families tables into string records that the tests read. kind() picks the database
// kind; SampleFiles does not override it, so it runs on the file kind only.
class SampleOf : public ::testing::Test {
 protected:
  virtual test::Kind kind() const { return test::Kind::File; }
  void SetUp() override {
    csv = readCultivars();
    ASSERT_GT(csv.size(), 50u) << "cultivars file not read";
    // The first record has one key per distinct header name it has a cell for, so 13 means the
    // file's layout is the one the mapping below expects.
    ASSERT_EQ(csv.front().size(), 13u);

    // A copy, so that opening never touches the built sample.
    const QDir built(QStringLiteral(VDL_STAGE_DIR "sample"));
    // The built folder must hold exactly fifteen files, but only those with the file set's
    // suffixes are copied.
    ASSERT_EQ(built.entryList(QDir::Files).size(), 15) << "the sample is the fifteen files only";
    for (const auto& e : databaseFileSet())
      ASSERT_TRUE(QFile::copy(built.filePath("Apple_pedigrees" + QLatin1String(e.suffix)),
                              withSeparator(dir.path()) + "Apple_pedigrees" + QLatin1String(e.suffix)))
          << e.suffix;
    dbs.setKind(kind());
    ASSERT_TRUE(dbs.takeToServer(dir.path(), "Apple_pedigrees"));

    // Opened as the program opens a picked database.
    const QString n = "Apple_pedigrees";
    // Table i gets the base name plus the i-th suffix, so Table1 is _P, Table2 _F, Table4 _M and
    // Table5 _S, as the tests below assume.
    PersonsTableName = n + "_P";
    FamiliesTableName = n + "_F";
    dm.bindAll(withSeparator(dir.path()));
    const char* suffixes[] = {"_P", "_F", "_E", "_M", "_S", "_R"};
    for (int i = 1; i <= 6; ++i) {
      dm.table(i)->setTableName(n + suffixes[i - 1]);
      dm.table(i)->open();
    }
    // Orders by the second and third persons columns; the first test checks that this reads as
    // Surname, then Given.
    dm.Query4->sql() = QStringList{"select * from " + PersonsTableName, "order by 2,3"};
    dm.Query4->prepare();
    dm.Query4->open();

    // Every field is kept as text, so ids compare as strings, such as "1", and an absent parent
    // reads "0".
    Table& t = *dm.Table1;
    for (t.first(); !t.eof(); t.next()) {
      Record r;
      for (int c = 0; c < t.fieldCount(); ++c) r[t.field(c).name()] = t.field(c).asString();
      breeds.push_back(r);
    }
    for (dm.Table2->first(); !dm.Table2->eof(); dm.Table2->next()) {
      Record r;
      for (const char* c : {"Family_id", "Husband_id", "Wife_id"})
        r[c] = dm.Table2->fieldByName(c).asString();
      families.push_back(r);
    }
  }

  // Finds the breed whose Given equals the variety, or nullptr. When more than one matches it
  // records a failure and returns the last.
  const Record* breedNamed(const QString& variety) const {
    const Record* found = nullptr;
    for (const auto& b : breeds)
      if (b.at("Given") == variety) {
        EXPECT_EQ(found, nullptr) << "two breeds named " << variety.toStdString();
        found = &b;
      }
    return found;
  }
  // Returns the first breed with that id, or nullptr. Since the ids start at 1, a parent id of "0"
  // finds nothing.
  const Record* breedWithId(const QString& id) const {
    for (const auto& b : breeds)
      if (b.at("Person_id") == id) return &b;
    return nullptr;
  }
  // When the variety is missing, it records a failure and returns a shared empty record, so the
  // caller still gets a reference.
  const Record& row(const QString& variety) const {
    for (const auto& r : csv)
      if (r.at("variety") == variety) return r;
    static const Record none;
    ADD_FAILURE() << variety.toStdString() << " is not in the cultivars file";
    return none;
  }

  QTemporaryDir dir;
  test::Databases dbs;
  TDM dm;
  std::vector<Record> csv, breeds, families;
};
using Sample = test::OnBothKinds<SampleOf>;
INSTANTIATE_TEST_SUITE_P(Kinds, Sample, test::BothKinds(), test::KindName);
// The install rewrites the sample's table files themselves.
class SampleFiles : public SampleOf {};

// A set as large as the list, with smallest id 1 and largest N, holds exactly 1..N; three distinct
// ids with min 1 and max 3 must be {1, 2, 3}.
TEST_P(Sample, OpensWithEveryCultivarAsOneBreedNumberedFromOne) {
  EXPECT_EQ(dm.Query4->recordCount(), int(csv.size()));
  ASSERT_EQ(breeds.size(), csv.size());
  std::set<int> ids;
  for (const auto& b : breeds) ids.insert(b.at("Person_id").toInt());
  EXPECT_EQ(ids.size(), breeds.size());
  EXPECT_EQ(*ids.begin(), 1);
  EXPECT_EQ(*ids.rbegin(), int(breeds.size()));
  for (const auto& r : csv) EXPECT_NE(breedNamed(r.at("variety")), nullptr) << r.at("variety").toStdString();

  // The breed list of the program reads them in designator, variety order.
  QStringList shown;
  for (dm.Query4->first(); !dm.Query4->eof(); dm.Query4->next())
    shown << dm.Query4->fieldByName("Surname").asString() + "|" + dm.Query4->fieldByName("Given").asString();
  // The order shown must equal its own sort by QString comparison of "Surname|Given".
  QStringList sorted = shown;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(shown, sorted);
}

// The seed parent column goes to Mother_id and the pollen parent column to Father_id. An empty
// column must give "0", and a filled one an id whose breed has that name.
TEST_P(Sample, ParentsAreInTheirRolesSeedAsMotherPollenAsFather) {
  // Well-known crosses first: the file must give both parents of these.
  for (const char* known : {"Fuji", "Honeycrisp", "Gala", "Jonagold", "Cosmic Crisp", "Pink Lady"}) {
    const Record& r = row(known);
    EXPECT_FALSE(r.at("seed_parent").isEmpty()) << known;
    EXPECT_FALSE(r.at("pollen_parent").isEmpty()) << known;
  }
  int withParents = 0;
  for (const auto& r : csv) {
    const Record* b = breedNamed(r.at("variety"));
    ASSERT_NE(b, nullptr);
    const std::pair<const char*, const char*> roles[] = {{"seed_parent", "Mother_id"},
                                                         {"pollen_parent", "Father_id"}};
    for (const auto& [column, field] : roles) {
      const QString parent = r.at(column);
      SCOPED_TRACE(r.at("variety").toStdString() + " " + column);
      if (parent.isEmpty()) {
        EXPECT_EQ(b->at(field), "0");
      } else {
        ++withParents;
        const Record* p = breedWithId(b->at(field));
        ASSERT_NE(p, nullptr) << "no breed " << b->at(field).toStdString();
        EXPECT_EQ(p->at("Given"), parent);
      }
    }
  }
  // Counts filled parent cells over both roles, so one cross with two parents adds 2.
  EXPECT_GT(withParents, 30);
}

// Checks that family ids are unique and never 0, that each (pollen, seed) pair occurs once with a
// single (0, 0) family, and that each breed's Famc names the family of its own parents.
TEST_P(Sample, EveryFamilyIsInStepWithItsBreedsParents) {
  std::map<QString, Record> byId;
  std::set<std::pair<QString, QString>> pairs;
  int unknownPairs = 0;
  for (const auto& f : families) {
    EXPECT_TRUE(byId.emplace(f.at("Family_id"), f).second) << "family id twice: " << f.at("Family_id").toStdString();
    EXPECT_NE(f.at("Family_id"), "0");
    EXPECT_TRUE(pairs.emplace(f.at("Husband_id"), f.at("Wife_id")).second) << "pair twice";
    if (f.at("Husband_id") == "0" && f.at("Wife_id") == "0") ++unknownPairs;
  }
  EXPECT_EQ(unknownPairs, 1);
  std::set<QString> used;
  for (const auto& b : breeds) {
    SCOPED_TRACE(b.at("Given").toStdString());
    auto it = byId.find(b.at("Famc"));
    ASSERT_NE(it, byId.end()) << "Famc " << b.at("Famc").toStdString();
    EXPECT_EQ(it->second.at("Husband_id"), b.at("Father_id"));
    EXPECT_EQ(it->second.at("Wife_id"), b.at("Mother_id"));
    used.insert(b.at("Famc"));
  }
  // Validation makes families only for breeds, so none is left unused.
  EXPECT_EQ(used.size(), families.size());
}

// First, every text field of every breed fits its width. Then each mapped column is either stored
// as it is, when it fits, or left empty in its field with the whole value in the note.
TEST_P(Sample, TextsFitTheirFieldsAndWhatDoesNotFitIsInTheNote) {
  for (const auto& b : breeds)
    for (const auto& f : layout(Persons).fields)
      if (f.type == FieldType::Text) {
        EXPECT_LE(b.at(f.name).size(), f.width) << b.at("Given").toStdString() << " " << f.name;
      }

  int overflowing = 0;
  for (const auto& r : csv) {
    const Record& b = *breedNamed(r.at("variety"));
    const QString note = b.at("Note");
    SCOPED_TRACE(r.at("variety").toStdString());
    for (const auto& [column, field] : kMapped) {
      const QString value = r.at(column);
      if (value.size() <= widthOf(field)) {
        EXPECT_EQ(b.at(field), value) << column;
      } else {
        ++overflowing;
        EXPECT_EQ(b.at(field), "") << column << " is cut, not moved";
        EXPECT_TRUE(note.contains(value)) << column << " missing from the note";
      }
    }
    const QString sex = r.at("sex");
    // Only S, P, H and ? are kept as they are; any other sex, such as "X", is stored as "?".
    EXPECT_EQ(b.at("Sex"), QStringList({"S", "P", "H", "?"}).contains(sex) ? sex : QString("?"));
    EXPECT_TRUE(note.contains(r.at("comment")));
    EXPECT_TRUE(note.contains(r.at("source_url")));
  }
  EXPECT_GT(overflowing, 0) << "the file has long values; none reached the note";
}

// The Sources tab shows the pages the facts come from: one source per page,
// each breed citing its own by number; crosses of two known parents carry a
// note naming them.
TEST_P(Sample, SourcesArePagesCitedByNumberAndCrossesAreNamed) {
  // Source numbers must be unique, and each source's text must hold its author. There must be one
  // source per distinct source_url, and each breed's Source must lead to its own row's page.
  std::map<QString, QString> pageOf;  // Source_id -> page
  Table& s = *dm.Table5;
  for (s.first(); !s.eof(); s.next()) {
    EXPECT_FALSE(pageOf.count(s.fieldByName("Source_id").asString())) << "two sources, one number";
    pageOf[s.fieldByName("Source_id").asString()] = s.fieldByName("Texte").asString();
    EXPECT_TRUE(s.fieldByName("Texte").asString().contains(s.fieldByName("Author").asString()));
  }
  std::set<QString> pages;
  for (const auto& r : csv) pages.insert(r.at("source_url"));
  EXPECT_EQ(pageOf.size(), pages.size());
  for (const auto& r : csv) {
    const Record& b = *breedNamed(r.at("variety"));
    SCOPED_TRACE(r.at("variety").toStdString());
    ASSERT_TRUE(pageOf.count(b.at("Source")));
    EXPECT_EQ(pageOf[b.at("Source")], r.at("source_url"));
  }

  // A family with a missing parent, id 0 included, has an empty note. Otherwise seed is Wife_id
  // and pollen is Husband_id, so seed Gala with pollen Fuji gives "Gala (seed parent) x Fuji
  // (pollen parent)".
  int named = 0;
  Table& f = *dm.Table2;
  for (f.first(); !f.eof(); f.next()) {
    const Record* pollen = breedWithId(f.fieldByName("Husband_id").asString());
    const Record* seed = breedWithId(f.fieldByName("Wife_id").asString());
    const QString note = f.fieldByName("Note").asString();
    if (!pollen || !seed) {
      EXPECT_TRUE(note.isEmpty());
      continue;
    }
    ++named;
    EXPECT_EQ(note, seed->at("Given") + " (seed parent) x " + pollen->at("Given") + " (pollen parent)");
  }
  EXPECT_GT(named, 5);
}

// Three breeds have a drawn picture as a link; the install writes its
// folder in place of the mark. Done here as the
// install does it, the pictures are found and read.
TEST_F(SampleFiles, DrawnPicturesAreLinkedAndTheInstallNamesTheirFolder) {
  const QString mark = "@SAMPLE_FOLDER@/";
  Table& links = *dm.Table4;
  ASSERT_EQ(links.recordCount(), 3);
  const QString installer = QStringLiteral(VDL_SOURCE_DIR "tools/install.sh");
  QFile script(installer);
  ASSERT_TRUE(script.open(QIODevice::ReadOnly));
  const QByteArray text = script.readAll();
  // The install's own rewrite, taken from the script so that it is the one tested.
  const int from = text.indexOf("<<'PY'");
  const int to = text.indexOf("\nPY\n", from);
  ASSERT_GT(from, 0);
  ASSERT_GT(to, from);
  const QByteArray rewrite = text.mid(text.indexOf('\n', from) + 1, to - text.indexOf('\n', from));
  // The tables are closed while python3 rewrites the files, and reopened only after the pictures
  // are copied beside them.
  dm.closeTables();
  QProcess py;
  // The script is given the copied folder as its first argument.
  py.start("/usr/bin/python3", {"-c", QString::fromUtf8(rewrite), dir.path()});
  ASSERT_TRUE(py.waitForFinished(30000));
  ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
  ASSERT_TRUE(QDir().mkpath(dir.path() + "/Apple_pictures"));
  for (const QString& f : QDir(QStringLiteral(VDL_STAGE_DIR "sample/Apple_pictures")).entryList(QDir::Files))
    QFile::copy(QStringLiteral(VDL_STAGE_DIR "sample/Apple_pictures/") + f,
                dir.path() + "/Apple_pictures/" + f);
  for (int i = 1; i <= 6; ++i) dm.table(i)->open();

  const QString folder = withSeparator(dir.path());
  for (links.first(); !links.eof(); links.next()) {
    const QString file = links.fieldByName("File_name").asString();
    SCOPED_TRACE(file.toStdString());
    EXPECT_TRUE(file.startsWith(folder + "Apple_pictures/"));
    EXPECT_FALSE(file.contains(mark));
    EXPECT_FALSE(QImage(file).isNull()) << "not a picture that can be read";
    EXPECT_EQ(links.fieldByName("Form").asString(), "jpg");
    const Record* breed = breedWithId(links.fieldByName("Person_id").asString());
    ASSERT_TRUE(breed);
    // The file name comes from the breed's name with apostrophes removed and spaces turned into
    // underscores, so "Cox's Orange Pippin" gives Coxs_Orange_Pippin.jpg.
    EXPECT_TRUE(file.endsWith(QString(breed->at("Given")).remove('\'').replace(' ', '_') + ".jpg"));
  }
}

// ------------------------------------------------------ FamilyOfParents

class Families : public ::testing::TestWithParam<test::Kind> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dbs.make(dir.path(), "Orchard"));
    FamiliesTableName = "Orchard_F";
    dm.bindAll(withSeparator(dir.path()));
    {
      // Two rows for the pair (1, 2), the later one with the lower id; a
      // row that carries family id 0. Written as an older program or an
      // import leaves them, by a table that takes the numbers it is given.
      Table seeded("Seed");
      // This table is scoped to the block, so it is destroyed before dm.Table2 opens the same
      // table.
      seeded.setDatabaseName(withSeparator(dir.path()));
      seeded.setTableName(FamiliesTableName);
      seeded.open();
      for (auto [id, pollen, seed] : {std::tuple{9, 1, 2}, {5, 1, 2}, {7, 3, 4}, {0, 6, 6}}) {
        seeded.append();
        seeded.fieldByName("Family_id").setAsInteger(id);
        seeded.fieldByName("Husband_id").setAsInteger(pollen);
        seeded.fieldByName("Wife_id").setAsInteger(seed);
        seeded.post();
      }
    }
    dm.Table2->setTableName(FamiliesTableName);
    dm.Table2->open();
    // Matches the highest seeded id, so the first family made gets 10.
    MaxFamilyId = 9;
  }

  // The rows as stored in the file, read by a table of its own.
  std::vector<std::tuple<int, int, int, QString>> stored() {
    // Reads through a table of its own rather than dm.Table2, so only rows that reached the file
    // are counted.
    Table t("Check");
    t.setDatabaseName(withSeparator(dir.path()));
    t.setTableName("Orchard_F");
    t.open();
    std::vector<std::tuple<int, int, int, QString>> out;
    for (t.first(); !t.eof(); t.next())
      out.emplace_back(t.fieldByName("Family_id").asInteger(), t.fieldByName("Husband_id").asInteger(),
                       t.fieldByName("Wife_id").asInteger(), t.fieldByName("Note").asString());
    return out;
  }

  QTemporaryDir dir;
  test::Databases dbs{GetParam()};
  TDM dm;
};
INSTANTIATE_TEST_SUITE_P(Kinds, Families, test::BothKinds(), test::KindName);

TEST_P(Families, FindsTheFirstRowOfThePairOrAddsOneWithTheNextId) {
  struct Case {
    int pollen, seed, family, maxAfter, rowsAfter;
    const char* why;
  };
  // The cases share state and run in order. (4, 3) is not stored, so it is made as 10 with 5 rows;
  // (6, 6) only matches id 0, so 11 is made; (0, 0) is made as 12 and then found again; (4, 3) is
  // found as 10 and max stays 12.
  const Case cases[] = {
      {3, 4, 7, 9, 4, "found"},
      {1, 2, 9, 9, 4, "two rows: the first stored, not the lowest id"},
      {4, 3, 10, 10, 5, "the same breeds in the other roles are another cross"},
      {6, 6, 11, 11, 6, "a row with family id 0 is no family"},
      {0, 0, 12, 12, 7, "no parents: the (0, 0) family is made"},
      {0, 0, 12, 12, 7, "and then shared"},
      {4, 3, 10, 12, 7, "a made family is found next time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(FamilyOfParents(dm, c.pollen, c.seed), c.family);
    EXPECT_EQ(MaxFamilyId, c.maxAfter);
    EXPECT_EQ(int(stored().size()), c.rowsAfter);
  }
  const auto rows = stored();
  // The last three stored rows are the made families, in the order they were made, each with an
  // empty note.
  const std::vector<std::tuple<int, int, int, QString>> made(rows.end() - 3, rows.end());
  const std::vector<std::tuple<int, int, int, QString>> expected = {
      {10, 4, 3, ""}, {11, 6, 6, ""}, {12, 0, 0, ""}};
  EXPECT_EQ(made, expected);
}

}  // namespace
}  // namespace vdl
