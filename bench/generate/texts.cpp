/*
 * Turns a generated pedigree into the text columns of each table row: breeds, multimedia, events,
 * families, sources and repositories. Every method seeds its own Rng from key(id, salt), so a row
 * depends only on the database seed, the id and the method, never on the order in which rows are
 * asked for. A breed that duplicates another takes its variety and designator from that breed,
 * found through the id index built by the constructor. Columns are filled with the chosen pieces,
 * with text cut by fitWidth to the column widths used here.
 */
#include "bench/generate/texts.h"

#include <cstdio>
#include <iterator>

namespace vdl::bench {

namespace {

// Draws one element uniformly; N is the array length known at compile time.
template <class T, size_t N>
const T& pick(Rng& r, const T (&list)[N]) {
  return list[r.range(0, int(N))];
}

// The prefix starts bred designators, the breeder fills a breed's breeder column and source
// titles, the country is a breed's usual country and the station names the programme in source
// texts.
struct Programme {
  const char* prefix;
  const char* breeder;
  const char* country;
  const char* station;
};

// Invented breeding programmes; the first ones raise most of the crosses.
const Programme kProgrammes[kPrograms] = {
    {"VH", "Verlac Fruit Station", "France", "Verlac"},
    {"GRT", "Gartenau Obstbau Institut", "Germany", "Gartenau"},
    {"KLN", "Kellan Orchard Research", "United Kingdom", "Kellan"},
    {"NW", "Northwold Agric. Station", "USA", "Northwold"},
    {"MOR", "Moravec Pomology Centre", "Czech Republic", "Moravec"},
    {"SEV", "Severn Valley Nurseries", "United Kingdom", "Severn"},
    {"ATL", "Atlantic Tree Fruit Trust", "Canada", "Halbrook"},
    {"BRX", "Station de Brévanne", "Belgium", "Brévanne"},
    {"CDF", "Coudrefeuille INRA unit", "France", "Coudrefeuille"},
    {"HOK", "Hokuto Apple Experiment Stn", "Japan", "Hokuto"},
    {"OST", "Ostrand Horticultural Inst.", "Sweden", "Ostrand"},
    {"PLV", "Pleven Fruit Growing Inst.", "Bulgaria", "Pleven"},
    {"TAS", "Tasman Pipfruit Breeding", "New Zealand", "Motueka"},
    {"SKR", "Skierbin Orchard Institute", "Poland", "Skierbin"},
    {"ALM", "Almatin Wild Fruit Reserve", "Kazakhstan", "Almatin"},
    {"RDH", "Rødhavn Frugtforsøg", "Denmark", "Rødhavn"},
    {"VAL", "Valtellina Frutticoltura", "Italy", "Sondrello"},
    {"MNX", "Minnetaska University", "USA", "Minnetaska"},
    {"WCP", "Western Cape Deciduous Fruit", "South Africa", "Elgin Vale"},
    {"LAT", "Dobeles Darzs Selection", "Latvia", "Dobele"},
    {"HUN", "Újfehér Research Station", "Hungary", "Újfehér"},
    {"CHL", "Curicó Fruit Programme", "Chile", "Curicó"},
    {"SWZ", "Wädenberg Agroscope Site", "Switzerland", "Wädenberg"},
    {"NOR", "Njøs Fruit Research", "Norway", "Njøs"},
};

const char* const kAdjectives[] = {
    "Golden", "Red",    "Early",  "Late",   "Winter", "Summer", "Sweet",  "Crimson",
    "Royal",  "Belle",  "Reine",  "Petit",  "Grand",  "Old",    "New",    "Wild",
    "Silver", "Rosy",   "Bright", "Autumn", "Sunny",  "Honey",  "Frosty", "Little",
    "Scarlet", "Amber", "Russet", "Noble",  "Blushing", "Snow", "Velvet", "Copper"};
const char* const kNouns[] = {
    "Pippin",  "Reinette", "Russet", "Pearmain", "Beauty", "Queen",   "King",    "Jewel",
    "Crisp",   "Star",     "Glory",  "Blush",    "Delight", "Spice",  "Gem",     "Bell",
    "Heart",   "Dawn",     "Sun",    "Flame",    "Pride",  "Favourite", "Wonder", "Rose",
    "Lady",    "Prince",   "Duchess", "Baron",   "Codlin", "Calville", "Nonpareil", "Seedling"};
// All syllables start with a lowercase ASCII letter, which syllableWord relies on when it
// capitalises the first character.
const char* const kSyllables[] = {"ka", "lo", "mi", "ra", "ven", "dor", "bel", "sa", "ti",
                                  "mar", "no", "vi", "ro", "an", "el", "ju", "ko", "li"};
const char* const kPlaces[] = {
    "Verlac",   "Hollin",  "Marbury",  "Kestle",  "Ostrand", "Brévanne", "Sainte-Colombe",
    "Orléans",  "Gartenau", "Wenlock", "Tarrow",  "Pleven",  "Dobele",   "Halbrook",
    "Coudrefeuille", "Ashby", "Lindau", "Mézières", "Boskhoven", "Elmsford"};
const char* const kCountries[] = {
    "France",    "Belgium", "Germany", "Netherlands", "United Kingdom", "Ireland", "Switzerland",
    "Italy",     "Spain",   "Poland",  "Czech Republic", "Sweden",     "Norway",  "Denmark",
    "Russia",    "Kazakhstan", "USA",  "Canada",  "Japan",   "China",   "New Zealand",
    "Australia", "South Africa", "Chile", "Hungary", "Romania", "Latvia", "Ukraine"};
const char* const kPeople[] = {"Marchand", "Whitfield", "Kessler", "Van Dorne", "Lindqvist",
                               "Okada",    "Brennan",   "Duval",   "Hartmann",  "Novak",
                               "Ferreira", "Castell",   "Moreau",  "Halvorsen", "Petrov",
                               "Tanaka",   "Lefèvre",   "Szabó",   "Dubois",    "Ashworth"};
const char* const kInitials[] = {"A.", "B.", "C.", "D.", "E.", "F.", "G.", "H.", "J.", "K.",
                                 "L.", "M.", "N.", "P.", "R.", "S.", "T.", "W."};

struct Weighted {
  const char* text;
  double weight;
};
// The weights add up to 1.0, so a uniform draw falls into exactly one band.
const Weighted kSpecies[] = {
    {"Malus domestica", 0.88},  {"Malus sieversii", 0.03}, {"Malus sylvestris", 0.02},
    {"Malus floribunda", 0.015}, {"Malus x robusta", 0.015}, {"Malus baccata", 0.01},
    {"Malus prunifolia", 0.01}, {"Malus x zumi", 0.005},   {"Malus fusca", 0.005},
    {"Malus ioensis", 0.005},   {"Malus hupehensis", 0.005}};
const Weighted kSex[] = {{"H", 0.85}, {"P", 0.06}, {"S", 0.03}, {"?", 0.06}};

// Walks the bands in order, subtracting each weight; with kSex and u = 0.9, 0.9 is not below 0.85,
// leaves 0.05, which is below 0.06 and gives "P". The first entry is the fallback if rounding
// leaves u past the last band.
const char* pickWeighted(Rng& r, const Weighted* list, size_t n) {
  double u = r.uniform();
  for (size_t i = 0; i < n; ++i) {
    if (u < list[i].weight) return list[i].text;
    u -= list[i].weight;
  }
  return list[0].text;
}

const char* const kHabits[] = {"Spreading", "Upright", "Columnar", "Weeping", "Spur type",
                               "Tip bearer", "Compact", "Open spreading"};
const char* const kColours[] = {"Red",       "Yellow",      "Green",   "Red blush",
                                "Striped",   "Russeted",    "Orange-red", "Dark red",
                                "Yellow-green", "Pink flush"};
const char* const kSizes[] = {"Small", "Medium", "Large", "Very large"};
const char* const kVigour[] = {"Low", "Medium", "High", "Very high"};
const char* const kSeasons[] = {"Summer", "Early fall", "Fall", "Late fall", "Winter"};
const char* const kBudBreak[] = {"Early", "Mid", "Late", "Very late"};
const char* const kDescriptions[] = {
    "Scab resistant (Rvi6)", "Mildew tolerant",  "Good keeper",      "Fire blight tolerant",
    "Low chill",             "Self-fertile",     "Triploid",         "Columnar habit",
    "Red flesh",             "Biennial bearer",  "Dwarfing rootstock", "Heavy cropper",
    "Frost hardy",           "Aromatic",         "Resistant to woolly aphid"};
const char* const kUses[] = {"Dessert",   "Cooking",   "Cider",           "Dessert, cooking",
                             "Juice",     "Rootstock", "Ornamental",      "Pollinizer",
                             "Breeding parent", "Drying", "Dessert, cider"};
const char* const kQualities[] = {"firm, juicy flesh",     "keeps until March",
                                  "prone to bitter pit",   "very productive",
                                  "susceptible to canker", "fine aromatic flavour",
                                  "good pollinizer",       "regular cropper",
                                  "thin-skinned, bruises easily", "sharp acidity"};
const char* const kNotes[] = {
    "Trial planting on M9 and MM106; evaluation continued for ten seasons.",
    "Virus tested. Budwood available from the repository on request.",
    "Fruit samples sent for storage trials; loses firmness after four months in air store.",
    "Flowering is abundant and early; frost damage recorded in cold springs.",
    "Parentage confirmed by SSR markers. Earlier records gave another pollen parent.",
    "Described in the station's annual report with fruit measurements and photographs.",
};

// Two or three syllables, since range excludes its upper bound; the first letter is capitalised by
// ASCII offset.
std::string syllableWord(Rng& r) {
  std::string w;
  const int n = r.range(2, 4);
  for (int i = 0; i < n; ++i) w += pick(r, kSyllables);
  w[0] = char(w[0] - 'a' + 'A');
  return w;
}

// Day 1 to 28, month 1 to 12 and the year inclusive of toYear, written without padding, as in
// "7/3/2011".
std::string date(Rng& r, int fromYear, int toYear) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d/%d/%d", r.range(1, 29), r.range(1, 13),
                r.range(fromYear, toYear + 1));
  return buf;
}

// Spaces, slashes, apostrophes and commas become underscores, so "VH 87042-3" becomes
// "VH_87042-3".
std::string fileStem(std::string s) {
  for (char& c : s)
    if (c == ' ' || c == '/' || c == '\'' || c == ',') c = '_';
  return s;
}

}  // namespace

// Counts characters, not bytes: UTF-8 continuation bytes (10xxxxxx) are skipped, and the string is
// cut at the first byte of the character after the limit, so no multibyte character is split.
// "Brévanne" at width 3 keeps "Bré", four bytes.
std::string fitWidth(std::string s, int width) {
  int chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (chars == width) {
      s.resize(i);
      break;
    }
    ++chars;
  }
  return s;
}

// index_ maps each Person_id to its position in the breed list; index 0 and deleted ids stay -1.
Texts::Texts(const Pedigree& pedigree, std::uint64_t seed, int sources, int repositories)
    : ped_(pedigree), seed_(seed), sources_(sources), repositories_(repositories) {
  index_.assign(size_t(ped_.maxId) + 1, -1);
  for (size_t i = 0; i < ped_.breeds.size(); ++i) index_[ped_.breeds[i].id] = int(i);
}

// Null for an unknown parent (0), an id past maxId or a deleted id, so callers must check before
// use.
const Breed* Texts::find(int id) const {
  if (id <= 0 || id >= int(index_.size()) || index_[id] < 0) return nullptr;
  return &ped_.breeds[index_[id]];
}

// The id is spread by a multiplier and the salt goes into the top byte, so each method (salts 1 to
// 8) gets its own stream for the same id.
std::uint64_t Texts::key(int id, int salt) const {
  return seed_ ^ (std::uint64_t(std::uint32_t(id)) * 0x9E3779B97F4A7C15ull) ^
         (std::uint64_t(salt) << 56);
}

// Seeded by the breed whose names this one carries, falling back to the breed itself when that one
// is not found. Bred seedlings get a name only 12% of the time and otherwise return empty; other
// breeds always get one: 55% adjective and noun, 20% noun "de"/"of" a place, 15% a syllable word,
// 10% a person's noun.
std::string Texts::variety(const Breed& b) const {
  const Breed* n = find(b.nameOf);
  if (!n) n = &b;
  Rng r(key(n->id, 1));
  // Most seedlings of a programme stay numbered; some are released under a name.
  if (n->origin == Origin::Bred && !r.chance(0.12)) return {};
  std::string s;
  const double u = r.uniform();
  if (u < 0.55) {
    s = std::string(pick(r, kAdjectives)) + ' ' + pick(r, kNouns);
  } else if (u < 0.75) {
    s = std::string(pick(r, kNouns)) + (r.chance(0.5) ? " de " : " of ") + pick(r, kPlaces);
  } else if (u < 0.9) {
    s = syllableWord(r);
  } else {
    s = std::string(pick(r, kPeople)) + "'s " + pick(r, kNouns);
  }
  return fitWidth(s, 30);
}

std::string Texts::designator(const Breed& b) const {
  const Breed* n = find(b.nameOf);
  if (!n) n = &b;
  Rng r(key(n->id, 2));
  char buf[48];
  if (n->origin != Origin::Bred) {
    // Old cultivars go by their name; some accessions only by a number.
    if (r.chance(0.7)) {
      // Only ASCII letters are raised to capitals; accented letters stay as they are.
      std::string v = variety(*n);
      for (char& c : v)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
      return v;
    }
    // Unnamed accessions are numbered from the id modulo 100000, zero-padded to five digits.
    std::snprintf(buf, sizeof buf, "MAL %05d", n->id % 100000);
    return buf;
  }
  // Programme prefix, last two digits of the cross year, cross serial modulo 1000 and seedling
  // number: programme 0, cross year 1987, cross 42, seedling 3 gives "VH 87042-3".
  const Programme& p = kProgrammes[n->program % kPrograms];
  std::snprintf(buf, sizeof buf, "%s %02d%03d-%d", p.prefix, n->crossYear % 100, n->cross % 1000,
                n->seedling);
  return fitWidth(buf, 30);
}

// Fills 29 columns. The random stream is seeded from this breed's own id, while names and
// programme come from the breed it duplicates, so duplicates share names but not descriptions.
// Every draw shifts the ones after it, so adding or reordering columns changes all later values
// for a given seed.
void Texts::breed(const Breed& b, Row& row) const {
  row.resize(29);
  Rng r(key(b.id, 3));
  const Breed* n = find(b.nameOf);
  if (!n) n = &b;
  const Programme* prog = n->program >= 0 ? &kProgrammes[n->program % kPrograms] : nullptr;
  // The chance is always drawn; make runs, and draws from r, only when it succeeds.
  auto maybe = [&](double p, auto&& make) -> std::string { return r.chance(p) ? make() : ""; };

  const std::string name = variety(b);
  row[0].set(double(b.id));
  row[1].set(designator(b));
  row[2].set(name);
  row[3].set(pickWeighted(r, kSpecies, std::size(kSpecies)));
  // The kinds list is local to the lambda and picked from only for the 8% of breeds that get this
  // column.
  row[4].set(maybe(0.08, [&] {
    const char* kinds[] = {"cl. 2", "cl. 7", "Sport", "Spur", "4x", "Mutant", "A", "B"};
    return std::string(pick(r, kinds));
  }));
  row[5].set(maybe(0.2, [&] {
    if (!name.empty() && r.chance(0.5)) return fitWidth("Syn. " + name, 30);
    return fitWidth(std::string(pick(r, kAdjectives)) + ' ' + syllableWord(r), 30);
  }));
  row[6].set(pickWeighted(r, kSex, std::size(kSex)));
  row[7].set(maybe(0.95, [&] { return std::to_string(b.year); }));
  // The chance is drawn only when a programme exists; founders and landraces always get a random
  // country.
  row[8].set(prog && r.chance(0.9) ? prog->country : pick(r, kCountries));
  row[9].set(maybe(0.7, [&] { return std::string(pick(r, kHabits)); }));
  row[10].set(maybe(0.8, [&] { return std::string(pick(r, kColours)); }));
  row[11].set(maybe(0.7, [&] { return std::string(pick(r, kSizes)); }));
  row[12].set(maybe(0.6, [&] { return std::string(pick(r, kVigour)); }));
  row[13].set(maybe(0.7, [&] { return std::string(pick(r, kSeasons)); }));
  // A programme's breeder is always written; others get an initial and surname half the time.
  row[14].set(prog ? std::string(prog->breeder)
                   : maybe(0.5, [&] {
                       return fitWidth(std::string(pick(r, kInitials)) + ' ' + pick(r, kPeople), 30);
                     }));
  row[15].set(maybe(0.5, [&] { return std::string(pick(r, kBudBreak)); }));
  row[16].set(double(b.famc));
  row[17].set(maybe(0.9, [&] { return date(r, 1998, 2024); }));
  row[18].set(maybe(0.5, [&] { return std::string(pick(r, kDescriptions)); }));
  row[19].set(maybe(0.85, [&] { return std::string(pick(r, kUses)); }));
  row[20].set(maybe(0.6, [&] { return "Zone " + std::to_string(r.range(3, 9)); }));
  row[21].set(maybe(0.4, [&] {
    std::string s;
    const Breed* m = find(b.mother);
    // Open-pollinated means bred with pollen parent 0 and a seed parent still present; if the
    // mother was deleted, the cross-year text below is used instead.
    if (b.origin == Origin::Bred && m && b.father == 0) {
      std::string mn = variety(*m);
      s = "Open-pollinated seedling of " + (mn.empty() ? designator(*m) : mn) + "; ";
    } else if (b.origin == Origin::Bred) {
      s = "Selected in " + std::to_string(b.year) + " from a cross made in " +
          std::to_string(b.crossYear) + "; ";
    } else if (b.origin == Origin::Landrace) {
      s = "Chance seedling found near " + std::string(pick(r, kPlaces)) + "; ";
    } else {
      // Reads back the country set in column 8 above, so that column must be filled first.
      s = "Old cultivar of " + row[8].text + "; ";
    }
    return fitWidth(s + pick(r, kQualities) + '.', 100);
  }));
  row[22].set(maybe(0.1, [&] {
    const int first = r.range(0, int(std::size(kNotes)));
    std::string s = kNotes[first];
    if (r.chance(0.4))
      s += std::string(" ") + kNotes[(first + r.range(1, int(std::size(kNotes)))) % std::size(kNotes)];
    return s;
  }));
  // A source reference from 1 to sources_ for 30% of breeds, left empty when there are no sources.
  row[23].set(sources_ > 0 && r.chance(0.3) ? std::to_string(r.range(1, sources_ + 1)) : "");
  // Only 8% of breeds have a picture; its extension, path and caption are all empty otherwise.
  const bool picture = r.chance(0.08);
  const std::string stem = fileStem(designator(b));
  row[24].set(picture ? (r.chance(0.85) ? "jpg" : "bmp") : "");
  row[25].set(picture ? fitWidth("pictures/" + stem + '.' + row[24].text, 60) : "");
  row[26].set(picture ? fitWidth((name.empty() ? designator(b) : name) + " - fruit", 60) : "");
  // Parent ids are written as stored, including deleted ids and a breed entered as its own father.
  row[27].set(double(b.father));
  row[28].set(double(b.mother));
}

// rows is cleared first, so an empty vector means no multimedia; 4% of breeds get one to three
// files.
void Texts::multimedia(const Breed& b, std::vector<Row>& rows) const {
  rows.clear();
  Rng r(key(b.id, 4));
  if (!r.chance(0.04)) return;
  const int n = r.range(1, 4);
  const std::string stem = fileStem(designator(b));
  const char* what[] = {"Fruit in section", "Blossom", "Tree habit", "Fruit on the tree",
                        "Leaf with scab lesions", "Storage trial"};
  for (int i = 1; i <= n; ++i) {
    Row row(5);
    // 80% jpg, then half of the rest bmp and half pdf.
    const char* form = r.chance(0.8) ? "jpg" : r.chance(0.5) ? "bmp" : "pdf";
    row[0].set(double(b.id));
    row[1].set(form);
    row[2].set(fitWidth("pictures/" + stem + '_' + std::to_string(i) + '.' + form, 100));
    row[3].set(fitWidth(std::string(pick(r, what)) + ", " + std::to_string(b.year + r.range(0, 20)),
                        100));
    row[4].set(r.chance(0.5) ? fitWidth("Photo taken at the " + std::string(pick(r, kPlaces)) +
                                            " orchard on " + date(r, 1998, 2024) + '.',
                                        255)
                             : "");
    rows.push_back(std::move(row));
  }
}

// One event row for 3% of breeds, none otherwise; its year falls within ten years after the
// breed's year.
void Texts::events(const Breed& b, std::vector<Row>& rows) const {
  rows.clear();
  Rng r(key(b.id, 5));
  if (!r.chance(0.03)) return;
  const char* kinds[] = {"Selection", "Release", "Patent", "Trial", "Award"};
  Row row(8);
  const char* kind = pick(r, kinds);
  row[0].set(double(b.id));
  row[1].set(kind);
  row[2].set(std::to_string(b.year + r.range(0, 10)));
  row[3].set(fitWidth(std::string(pick(r, kPlaces)) + ", " + pick(r, kCountries), 70));
  row[4].set(r.chance(0.3) ? pick(r, kNotes) : "");
  row[5].set(sources_ > 0 && r.chance(0.5) ? std::to_string(r.range(1, sources_ + 1)) : "");
  row[6].set(0.0);
  row[7].set(fitWidth(std::string(kind) + " recorded by the station", 80));
  rows.push_back(std::move(row));
}

// Only 5% of families get a note, with a sowing date and seed count.
void Texts::family(const Family& f, Row& row) const {
  row.resize(4);
  Rng r(key(f.id, 6));
  row[0].set(double(f.id));
  row[1].set(double(f.husband));
  row[2].set(double(f.wife));
  row[3].set(r.chance(0.05) ? fitWidth("Cross made in " + date(r, 1950, 2020) + ", " +
                                           std::to_string(r.range(40, 2000)) + " seeds sown",
                                       200)
                            : "");
}

// Source ids are not breeds, so the programme is drawn at random rather than taken from a pedigree
// row.
void Texts::source(int id, Row& row) const {
  row.resize(8);
  Rng r(key(id, 7));
  const Programme& p = kProgrammes[r.range(0, kPrograms)];
  const int year = r.range(1880, 2024);
  row[0].set(double(id));
  row[1].set(fitWidth(std::string(pick(r, kInitials)) + ' ' + pick(r, kPeople) +
                          (r.chance(0.4) ? std::string(", ") + pick(r, kInitials) + ' ' + pick(r, kPeople) : ""),
                      100));
  row[2].set(fitWidth(std::string(p.breeder) + " annual report " + std::to_string(year), 100));
  // A repository from 1 to repositories_, or empty when there are none.
  row[3].set(repositories_ > 0 ? std::to_string(r.range(1, repositories_ + 1)) : "");
  row[4].set(fitWidth("Descriptions and parentage of the selections of the " +
                          std::string(p.station) + " programme, with fruit measurements.",
                      255));
  row[5].set(fitWidth(std::string(p.prefix) + " Rep. " + std::to_string(year), 100));
  row[6].set(fitWidth("Pomological notes " + std::to_string(year), 100));
  row[7].set(r.chance(0.3) ? "Copy kept in the library." : "");
}

// The place cycles with the id through the twenty places: ids 1 and 21 both use "Verlac".
void Texts::repository(int id, Row& row) const {
  row.resize(4);
  Rng r(key(id, 8));
  const char* place = kPlaces[(id - 1) % std::size(kPlaces)];
  row[0].set(double(id));
  row[1].set(fitWidth(std::string("National Fruit Collection of ") + place, 80));
  row[2].set(fitWidth(std::to_string(r.range(1, 200)) + " Orchard Road, " + place + ", " +
                          pick(r, kCountries),
                      255));
  char phone[32];
  // Country code 1 to 89, then two three-digit groups from 100 to 998 and a four-digit group from
  // 0000 to 9998.
  std::snprintf(phone, sizeof phone, "+%d %03d %03d %04d", r.range(1, 90), r.range(100, 999),
                r.range(100, 999), r.range(0, 9999));
  row[3].set(phone);
}

}  // namespace vdl::bench
