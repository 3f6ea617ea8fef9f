#pragma once
// Writes a generated breeding collection as a real database: the fifteen
// files copied from the templates, their tables filled directly through
// SQLite in one transaction each.
#include <QString>
#include <cstdint>
#include <string>

namespace vdl::bench {

struct GenerateOptions {
  QString folder;
  QString name;
  int breeds = 10000;
  std::uint64_t seed = 20240611;
  QString templateDir;  // empty: the program directory of this build
};

struct GenerateSummary {
  int breeds = 0, families = 0, events = 0, multimedia = 0, sources = 0, repositories = 0;
  int generations = 0;
  double shapeSeconds = 0, writeSeconds = 0;
};

// Refuses to overwrite a database whose marker file exists; the marker is
// written last, so a database cut short by an interruption is written again.
GenerateSummary generateDatabase(const GenerateOptions& options);

// What the written files hold, read back through SQLite alone.
struct CheckReport {
  long long breeds = 0, families = 0;
  long long famcMismatches = 0;      // breeds whose family is not their parent pair
  long long duplicatePairs = 0;      // parent pairs with more than one family
  long long unknownParentsFamilies = 0;  // the (0,0) families
  long long halfKnownFamilies = 0;   // one parent 0
  long long unusedFamilies = 0;
  long long danglingParents = 0;     // breeds naming a parent that is not there
  long long breedsOnLoops = 0;       // breeds that are their own ancestor
  int deepestLine = 0;               // generations on the longest line of descent
  long long mostOffspring = 0;       // children of the most used parent
  long long largestFamily = 0;       // breeds from one cross
  bool ok() const {
    // Collections under a thousand breeds get no deleted parents and no loops.
    return famcMismatches == 0 && duplicatePairs == 0 && unknownParentsFamilies == 1 &&
           (breeds < 1000 || (danglingParents > 0 && breedsOnLoops > 0));
  }
  std::string text() const;
};
CheckReport checkDatabase(const QString& folder, const QString& name);

}  // namespace vdl::bench
