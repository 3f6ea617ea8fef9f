// vdl_bench_generate [--seed N] [--templates DIR] <folder> <name> <breeds>
// Writes a database of <breeds> breeds (10000, 100k, 1M ...) and checks what
// it wrote.
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "bench/generate/generate.h"

namespace {

// Exit status 2 marks a bad command line; a failed generation or check returns 1 from main.
int usage(const char* prog) {
  std::fprintf(stderr, "usage: %s [--seed N] [--templates DIR] <folder> <name> <breeds>\n", prog);
  return 2;
}

// "100000", "100k", "1M".
long parseCount(const std::string& s) {
  // strtod takes a decimal, so "1.5k" gives 1500; one k/K or m/M suffix is then stepped over, and
  // anything left after it, a zero or negative value, or more than two billion, returns -1.
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  long mult = 1;
  if (end && (*end == 'k' || *end == 'K')) mult = 1000, ++end;
  else if (end && (*end == 'm' || *end == 'M')) mult = 1000000, ++end;
  if (!end || *end != '\0' || v <= 0) return -1;
  const double n = v * double(mult);
  return n > 2e9 ? -1 : long(n);
}

}  // namespace

int main(int argc, char** argv) {
  vdl::bench::GenerateOptions o;
  std::string positional[3];
  int np = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // A flag given as the last argument has no value and falls through to the dash test below,
    // which reports usage.
    if (a == "--seed" && i + 1 < argc) {
      o.seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (a == "--templates" && i + 1 < argc) {
      o.templateDir = QString::fromLocal8Bit(argv[++i]);
    } else if (!a.empty() && a[0] == '-') {
      return usage(argv[0]);
    } else if (np < 3) {
      positional[np++] = a;
    } else {
      return usage(argv[0]);
    }
  }
  // Exactly three positionals are needed: folder, name and breed count.
  if (np != 3) return usage(argv[0]);
  o.folder = QString::fromLocal8Bit(positional[0].c_str());
  o.name = QString::fromLocal8Bit(positional[1].c_str());
  const long breeds = parseCount(positional[2]);
  // parseCount returns -1 on any bad count, so this also catches text like "ten" or "5x".
  if (breeds <= 0) return usage(argv[0]);
  o.breeds = int(breeds);
  try {
    const auto s = vdl::bench::generateDatabase(o);
    std::printf("%s: %d breeds, %d families, %d events, %d multimedia, %d sources, %d repositories\n"
                "  %d generations laid out; pedigree %.2f s, files %.2f s\n",
                o.name.toLocal8Bit().constData(), s.breeds, s.families, s.events, s.multimedia,
                s.sources, s.repositories, s.generations, s.shapeSeconds, s.writeSeconds);
    // Only the read-back check is timed here; generation reports its own two timings in the
    // summary.
    const auto t0 = std::chrono::steady_clock::now();
    const auto check = vdl::bench::checkDatabase(o.folder, o.name);
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("  check (%.2f s):\n  %s\n", secs, check.text().c_str());
    // ok() also expects loops and dangling parents once the collection has a thousand breeds.
    if (!check.ok()) {
      std::fprintf(stderr, "the written database is not what was meant\n");
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
