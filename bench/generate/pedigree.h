#pragma once
// The shape of a generated breeding collection: who descends from whom, and
// the crosses (families) that join them. Texts are added by texts.h.
#include <cstdint>
#include <vector>

namespace vdl::bench {

// A small, fast, seedable generator; the same seed gives the same database.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double uniform() { return double(next() >> 11) * 0x1.0p-53; }
  // In [lo, hi).
  int range(int lo, int hi) { return hi <= lo ? lo : lo + int(next() % std::uint64_t(hi - lo)); }
  bool chance(double p) { return uniform() < p; }

 private:
  std::uint64_t s_;
};

enum class Origin : std::uint8_t {
  Founder,   // old cultivar or wild accession at the start of the collection
  Landrace,  // chance seedling found later, parents unknown
  Bred,      // raised from a cross of a breeding programme
};

struct Breed {
  int id = 0;  // Person_id
  int father = 0, mother = 0;  // pollen and seed parent, 0 when unknown
  int famc = 0;
  int generation = 0;
  int year = 0;       // year of selection or registration
  int crossYear = 0;  // year the cross was made, 0 when not bred
  int program = -1;   // breeding programme, -1 for founders and landraces
  int cross = 0;      // serial of the cross within its programme
  int seedling = 0;   // number of the seedling within its cross
  int nameOf = 0;     // breed whose names it carries (itself, or the one it duplicates)
  Origin origin = Origin::Founder;
};

struct Family {
  int id = 0;  // Family_id
  int husband = 0, wife = 0;
};

struct Pedigree {
  std::vector<Breed> breeds;      // the rows written, by Person_id
  std::vector<Family> families;   // one per parent pair, by Family_id
  std::vector<int> deletedIds;    // ids still named as parents but no longer present
  std::vector<int> loopBreeds;    // breeds made their own ancestor
  int generations = 0;
  int programs = 0;
  int maxId = 0;
};

// Number of breeding programmes the generator draws crosses from.
constexpr int kPrograms = 24;

// Builds the pedigree of `breeds` rows: founders with unknown parents, then
// many generations of crosses between recent generations with favourite
// parents used again and again, siblings from the same cross, open-pollinated
// seedlings (pollen parent unknown), chance seedlings, a few re-entered
// duplicates, a few parents deleted after use and a few loops.
Pedigree shapePedigree(int breeds, std::uint64_t seed);

}  // namespace vdl::bench
