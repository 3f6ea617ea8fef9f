// Build tool: makes the sample database "Apple_pedigrees" from the apple
// cultivars file, through the program's own tables and family rule, so the
// sample is exactly what the program itself would have stored.
//
//   vdl_mksample <cultivars.csv> <template folder> <output folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QUrl>
#include <cstdio>
#include <map>
#include <vector>

#include "store/dm.h"
#include "store/engine.h"
#include "store/families.h"
#include "store/filesets.h"
#include "store/schema.h"
#include "store/session.h"

namespace vdl {
namespace {

const QString kName = QStringLiteral("Apple_pedigrees");

using Row = std::map<QString, QString>;

// Comma-separated values with double-quoted fields ("" inside for a quote);
// quoted fields may hold commas and line breaks.
std::vector<QStringList> parseCsv(const QString& text) {
  std::vector<QStringList> rows;
  QStringList row;
  QString cell;
  bool quoted = false, any = false;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ',') {
      row << cell;
      cell.clear();
      any = true;
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (any || !cell.isEmpty()) rows.push_back(row << cell);
      row.clear();
      cell.clear();
      any = false;
    } else {
      cell += c;
      any = true;
    }
  }
  if (quoted) throw EngineError(QStringLiteral("unterminated quoted field at the end of the file"));
  if (any || !cell.isEmpty()) rows.push_back(row << cell);
  return rows;
}

std::vector<Row> readCultivars(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw EngineError("Cannot read " + path);
  QString text = QString::fromUtf8(f.readAll());
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  const auto table = parseCsv(text);
  if (table.empty()) throw EngineError(path + " is empty");
  const QStringList header = table.front();
  std::vector<Row> out;
  for (size_t r = 1; r < table.size(); ++r) {
    if (table[r].size() != header.size())
      throw EngineError(QStringLiteral("%1: record %2 has %3 fields, the header %4")
                            .arg(path)
                            .arg(r + 1)
                            .arg(table[r].size())
                            .arg(header.size()));
    Row row;
    for (int c = 0; c < header.size(); ++c) row[header[c].trimmed()] = table[r][c].trimmed();
    out.push_back(std::move(row));
  }
  return out;
}

// Columns that land in a field, each named by the field's English caption.
struct Mapping {
  const char* column;
  const char* field;
};
const Mapping kMappings[] = {
    {"variety", "Given"},          {"designator", "Surname"},   {"species", "Prefix"},
    {"sex", "Sex"},                {"year", "Birth_date"},      {"country", "Birth_place"},
    {"growth_habit", "Death_date"}, {"fruit_color", "Death_place"}, {"breeder", "Ssn"},
};
const char* const kSeedColumn = "seed_parent";
const char* const kPollenColumn = "pollen_parent";
const char* const kCommentColumn = "comment";
const char* const kSourceColumn = "source_url";

const FieldDef& personField(const char* name) {
  for (const auto& f : layout(Persons).fields)
    if (qstrcmp(f.name, name) == 0) return f;
  throw EngineError(QStringLiteral("PERSONS has no column %1").arg(QLatin1String(name)));
}

// The mapping must follow the captions: "growth_habit" names "Growth habit".
void checkMappings() {
  for (const auto& m : kMappings) {
    const QString caption = QString::fromUtf8(personField(m.field).english).trimmed();
    const QString column = QString::fromLatin1(m.column).replace('_', ' ');
    if (caption.compare(column, Qt::CaseInsensitive) != 0)
      throw EngineError(QStringLiteral("column %1 does not name the caption %2 of %3")
                            .arg(QLatin1String(m.column), caption, QLatin1String(m.field)));
  }
}

// The four flower types the breed window offers; anything else is unknown.
QString sexCode(const QString& text) {
  const QString t = text.trimmed().toLower();
  if (t == "s" || t == "staminate") return "S";
  if (t == "p" || t == "pistillate") return "P";
  if (t == "h" || t == "hermaphrodite") return "H";
  return "?";
}

struct Breed {
  int id = 0;
  QString name;                       // variety as written in the file
  std::map<QString, QString> fields;  // mapped column -> value
  QStringList note;                   // comment and columns without a field
  QString source;
  QString seedName, pollenName;
};

// The folder of the sample's pictures beside its files, and the mark that
// stands for the folder the sample is installed in: the install writes the
// real folder in its place.
const QString kPictures = QStringLiteral("Apple_pictures");
const QString kInstalledFolder = QStringLiteral("@SAMPLE_FOLDER@/");

// A small picture of an apple, drawn here, so that the sample shows its
// picture links and breed pictures without borrowing anyone's photograph.
void drawApple(const QString& path, const QColor& skin, const QColor& flush) {
  QImage img(240, 180, QImage::Format_RGB32);
  img.fill(QColor(247, 244, 232));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(214, 208, 190));
  p.drawEllipse(QRectF(62, 146, 120, 18));  // shadow
  QRadialGradient g(QPointF(100, 70), 90);
  g.setColorAt(0, skin.lighter(135));
  g.setColorAt(0.6, skin);
  g.setColorAt(1, flush);
  p.setBrush(g);
  QPainterPath body;
  body.moveTo(120, 46);
  body.cubicTo(160, 20, 205, 50, 196, 100);
  body.cubicTo(188, 150, 150, 160, 120, 148);
  body.cubicTo(90, 160, 52, 150, 44, 100);
  body.cubicTo(35, 50, 80, 20, 120, 46);
  p.drawPath(body);
  p.setPen(QPen(QColor(92, 64, 40), 5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(120, 50), QPointF(126, 22));  // stalk
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(76, 140, 60));
  QPainterPath leaf;
  leaf.moveTo(127, 30);
  leaf.cubicTo(140, 12, 165, 14, 172, 22);
  leaf.cubicTo(160, 36, 140, 38, 127, 30);
  p.drawPath(leaf);
  p.setBrush(QColor(255, 255, 255, 90));
  p.drawEllipse(QRectF(78, 62, 26, 36));  // shine
  p.end();
  if (!img.save(path, "JPEG", 88)) throw EngineError("Cannot write the picture " + path);
}

// Three breeds get a drawn picture as a link. (A full path is too long for
// a breed's own picture field once the sample is installed.)
void addPictures(TDM& dm, const std::vector<Breed>& breeds, const QString& folder) {
  struct Drawn {
    const char* variety;
    QColor skin, flush;
  };
  const Drawn drawn[] = {{"Golden Delicious", QColor(226, 202, 74), QColor(176, 160, 40)},
                         {"Red Delicious", QColor(180, 30, 38), QColor(110, 12, 20)},
                         {"Cox's Orange Pippin", QColor(222, 150, 60), QColor(176, 60, 30)}};
  QDir().mkpath(folder + kPictures);
  Table& links = *dm.Table4;
  Engine::instance().transaction([&] {
    for (const Drawn& d : drawn) {
      const QString variety = QLatin1String(d.variety);
      const Breed* b = nullptr;
      for (const Breed& x : breeds)
        if (x.name == variety) b = &x;
      if (!b) throw EngineError("No breed " + variety + " for its picture");
      QString file = variety;
      file.replace(' ', '_').remove('\'');
      file += QStringLiteral(".jpg");
      drawApple(folder + kPictures + '/' + file, d.skin, d.flush);
      const QString stored = kInstalledFolder + kPictures + '/' + file;
      CurrentPersonId = b->id;
      links.append();
      links.fieldByName("Form").setAsString(QStringLiteral("jpg"));
      links.fieldByName("File_name").setAsString(stored);
      links.fieldByName("Title").setAsString(variety + " (drawing)");
      links.fieldByName("Note").setAsString(QStringLiteral("Drawn for the sample database"));
      links.post();
    }
  });
}

// The name a site goes by: its host without the generic endings
// ("en.m.wikipedia.org" is "wikipedia").
QString siteName(const QString& host) {
  static const QStringList generic = {"com", "org", "net", "edu", "gov", "uk", "au", "nz",
                                      "co", "wiki", "info"};
  QStringList parts = host.split('.', Qt::SkipEmptyParts);
  while (parts.size() > 1 && generic.contains(parts.last())) parts.removeLast();
  return parts.isEmpty() ? host : parts.last();
}

// Each page a cultivar's facts come from becomes a source of the
// bibliography, cited by number in the breeds' Source field; each cross whose
// two parents are known gets a note naming them, so that a newcomer finds
// the Sources and Families tabs filled.
void addSourcesAndFamilyNotes(TDM& dm, std::vector<Breed>& breeds) {
  Table& sources = *dm.Table5;
  Table& persons = *dm.Table1;
  Table& families = *dm.Table2;
  Engine::instance().transaction([&] {
    QHash<QString, int> sourceOf;  // page -> Source_id
    for (Breed& b : breeds) {
      if (b.source.isEmpty()) continue;
      if (!sourceOf.contains(b.source)) {
        const QUrl url(b.source);
        QString site = url.host();
        if (site.startsWith(QLatin1String("www."))) site = site.mid(4);
        const int id = ++MaxSourceId;
        sourceOf.insert(b.source, id);
        sources.append();
        sources.fieldByName("Source_id").setAsInteger(id);
        sources.fieldByName("Author").setAsString(site);
        sources.fieldByName("Publication").setAsString(QStringLiteral("Web page"));
        sources.fieldByName("Repository").setAsString(QStringLiteral("Internet"));
        sources.fieldByName("Texte").setAsString(b.source.left(255));
        sources.fieldByName("Abbreviation").setAsString(siteName(site).left(100));
        sources.fieldByName("Title").setAsString(("About " + b.name).left(100));
        sources.fieldByName("Note").setAsString(QString());
        sources.post();
      }
      const int id = sourceOf.value(b.source);
      if (!persons.locate("Person_id", b.id, LocateOptions))
        throw EngineError(QStringLiteral("Breed %1 was not stored").arg(b.id));
      persons.edit();
      persons.fieldByName("Source").setAsString(QString::number(id));
      persons.post();
      // The varieties that cite a page are listed in its note.
      if (sources.locate("Source_id", id, LocateOptions)) {
        const QString note = sources.fieldByName("Note").asString();
        sources.edit();
        sources.fieldByName("Note").setAsString(note.isEmpty() ? "Cited for " + b.name
                                                               : note + ", " + b.name);
        sources.post();
      }
    }

    QHash<int, QString> nameOf;
    for (const Breed& b : breeds) nameOf.insert(b.id, b.name);
    for (families.first(); !families.eof(); families.next()) {
      const int pollen = families.fieldByName("Husband_id").asInteger();
      const int seed = families.fieldByName("Wife_id").asInteger();
      if (pollen == 0 || seed == 0) continue;
      families.edit();
      families.fieldByName("Note").setAsString(nameOf.value(seed) + " (seed parent) x " +
                                               nameOf.value(pollen) + " (pollen parent)");
      families.post();
    }
  });
}

void build(const QString& csvPath, const QString& templateDir, const QString& outDir) {
  checkMappings();
  const std::vector<Row> rows = readCultivars(csvPath);
  for (const char* required : {"variety", kSeedColumn, kPollenColumn, kCommentColumn, kSourceColumn})
    if (!rows.empty() && !rows.front().count(QLatin1String(required)))
      throw EngineError(csvPath + " has no column " + QLatin1String(required));

  // A fresh set of the fifteen files, as Create makes it.
  QDir().mkpath(outDir);
  const QString folder = withSeparator(outDir);
  for (const auto& e : databaseFileSet()) {
    const QString target = folder + kName + QLatin1String(e.suffix);
    QFile::remove(target);
    if (!QFile::copy(withSeparator(templateDir) + QLatin1String(e.templ), target))
      throw EngineError("Cannot copy the template " + QLatin1String(e.templ) + " to " + target);
  }

  // Bound as the program's open binds a picked database.
  SetDatabaseNames(kName);
  TDM dm;
  dm.bindDatabase(folder);
  for (int i = 1; i <= 6; ++i) dm.table(i)->open();
  dm.readHighestIds();

  // Every cultivar becomes a breed with the next id, in file order.
  std::vector<Breed> breeds;
  for (const Row& row : rows) {
    Breed b;
    b.id = ++MaxPersonId;
    b.name = row.at("variety");
    if (!row.at(kCommentColumn).isEmpty()) b.note << row.at(kCommentColumn);
    b.source = row.at(kSourceColumn);
    b.seedName = row.at(kSeedColumn);
    b.pollenName = row.at(kPollenColumn);
    for (const auto& [column, value] : row) {
      bool mapped = false;
      for (const auto& m : kMappings) mapped = mapped || column == QLatin1String(m.column);
      if (mapped) {
        b.fields[column] = value;
      } else if (column != kSeedColumn && column != kPollenColumn && column != kCommentColumn &&
                 column != kSourceColumn && !value.isEmpty()) {
        // A column the layout has no field for is kept in the note, not dropped.
        b.note << column + ": " + value;
      }
    }
    breeds.push_back(std::move(b));
  }

  // Parents are named by variety, or else by designator; case is not minded.
  QHash<QString, int> byName;
  for (int i = 0; i < int(breeds.size()); ++i)
    if (!byName.contains(breeds[i].name.toLower())) byName.insert(breeds[i].name.toLower(), i);
  for (int i = 0; i < int(breeds.size()); ++i) {
    const QString d = breeds[i].fields["designator"].toLower();
    if (!d.isEmpty() && !byName.contains(d)) byName.insert(d, i);
  }
  // A parent named without a record of its own becomes a breed too, with
  // what is known of it: its name.
  auto parentIndex = [&](const QString& name, const QString& child) -> int {
    if (name.isEmpty()) return -1;
    auto it = byName.find(name.toLower());
    if (it != byName.end()) return *it;
    Breed p;
    p.id = ++MaxPersonId;
    p.name = name;
    p.fields["variety"] = name;
    p.fields["designator"] = name;
    p.note << "Named as a parent of " + child + "; no record of its own in the sample data.";
    breeds.push_back(std::move(p));
    byName.insert(name.toLower(), int(breeds.size()) - 1);
    return int(breeds.size()) - 1;
  };
  std::vector<std::pair<int, int>> parents;  // pollen, seed: indexes in breeds, -1 unknown
  for (size_t i = 0; i < rows.size(); ++i) {
    const int pollen = parentIndex(breeds[i].pollenName, breeds[i].name);
    const int seed = parentIndex(breeds[i].seedName, breeds[i].name);
    parents.emplace_back(pollen, seed);
  }
  parents.resize(breeds.size(), {-1, -1});

  Table& persons = *dm.Table1;
  Engine::instance().transaction([&] {
    for (Breed& b : breeds) {
      persons.append();
      persons.fieldByName("Person_id").setAsInteger(b.id);
      QStringList overflow;
      for (const auto& m : kMappings) {
        const QString value = b.fields[QLatin1String(m.column)];
        const FieldDef& def = personField(m.field);
        if (qstrcmp(m.field, "Sex") == 0) {
          persons.fieldByName(m.field).setAsString(sexCode(value));
          // An unknown flower type is stored as "?"; what the file said is kept.
          if (sexCode(value) == "?" && !value.isEmpty() && value != "?")
            overflow << QStringLiteral("%1: %2").arg(QString::fromUtf8(def.english), value);
        } else if (value.size() <= def.width) {
          persons.fieldByName(m.field).setAsString(value);
        } else {
          // Too long for the field: kept whole in the note, never cut.
          overflow << QStringLiteral("%1: %2").arg(QString::fromUtf8(def.english), value);
        }
      }
      QStringList note = b.note + overflow;
      if (!b.source.isEmpty()) note << "Source: " + b.source;
      persons.fieldByName("Note").setAsString(note.join('\n'));
      persons.post();
    }

    // Then each breed is validated with its parents, as the breed window does.
    for (size_t i = 0; i < breeds.size(); ++i) {
      const int f = parents[i].first < 0 ? 0 : breeds[parents[i].first].id;
      const int m = parents[i].second < 0 ? 0 : breeds[parents[i].second].id;
      if (!persons.locate("Person_id", breeds[i].id, LocateOptions))
        throw EngineError(QStringLiteral("Breed %1 was not stored").arg(breeds[i].id));
      persons.edit();
      if (persons.fieldByName("Sex").asString().isEmpty()) persons.fieldByName("Sex").setAsString("?");
      persons.fieldByName("Father_id").setAsInteger(f);
      persons.fieldByName("Mother_id").setAsInteger(m);
      persons.fieldByName("Famc").setAsInteger(FamilyOfParents(dm, f, m));
      persons.post();
    }
  });

  addSourcesAndFamilyNotes(dm, breeds);
  addPictures(dm, breeds, folder);

  for (int i = 1; i <= 11; ++i) dm.query(i)->close();
  for (int i = 1; i <= 6; ++i) dm.table(i)->close();
  std::printf("%s: %d breeds, %d families\n", qPrintable(folder + kName), int(breeds.size()),
              MaxFamilyId);
}

}  // namespace
}  // namespace vdl

int main(int argc, char** argv) {
  // The pictures are drawn without a screen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <cultivars.csv> <template folder> <output folder>\n", argv[0]);
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[3]);
  try {
    vdl::build(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vdl_mksample: %s\n", e.what());
    // No half-built sample is left for the install to pick up.
    for (const auto& f : vdl::databaseFileSet())
      QFile::remove(vdl::withSeparator(out) + vdl::kName + QLatin1String(f.suffix));
    return 1;
  }
  return 0;
}
