#pragma once
// Plausible texts for the generated rows: variety names, designators of the
// breeding programmes, species, years, countries, descriptions, pictures,
// sources and repositories.
#include <cstdint>
#include <string>
#include <vector>

#include "bench/generate/pedigree.h"

namespace vdl::bench {

// One value of a row, in the column order of the table's layout.
struct Cell {
  bool isNumber = false;
  double number = 0;
  std::string text;
  void set(double v) {
    isNumber = true;
    number = v;
  }
  void set(std::string v) {
    isNumber = false;
    text = std::move(v);
  }
};
using Row = std::vector<Cell>;

class Texts {
 public:
  Texts(const Pedigree& pedigree, std::uint64_t seed, int sources, int repositories);

  // The 29 columns of a PERSONS row.
  void breed(const Breed& b, Row& row) const;
  // MULTIMED rows of a breed (often none).
  void multimedia(const Breed& b, std::vector<Row>& rows) const;
  // EVENTS rows of a breed (often none).
  void events(const Breed& b, std::vector<Row>& rows) const;
  void family(const Family& f, Row& row) const;
  void source(int id, Row& row) const;
  void repository(int id, Row& row) const;

  std::string designator(const Breed& b) const;
  std::string variety(const Breed& b) const;  // empty for an unnamed seedling

 private:
  const Breed* find(int id) const;
  std::uint64_t key(int id, int salt) const;

  const Pedigree& ped_;
  std::uint64_t seed_;
  int sources_, repositories_;
  std::vector<int> index_;  // position in ped_.breeds by id, -1 when absent
};

// Cuts a UTF-8 text to at most `width` characters, as a field of that width holds.
std::string fitWidth(std::string s, int width);

}  // namespace vdl::bench
