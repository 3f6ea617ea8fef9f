#pragma once
// Timing and memory of the benchmark process. Every figure is printed beside
// a reference measured in the same run, as a ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace vdl::bench {

template <class Fn>
double secondsOf(Fn&& fn) {
  const auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Memory {
  long rssKb = 0;  // resident now
  long hwmKb = 0;  // resident at the peak
  long anonKb = 0;  // resident data (heap, stacks), without code and mapped files
};

inline Memory readMemory() {
  Memory m;
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "VmRSS:") in >> m.rssKb;
    else if (key == "VmHWM:") in >> m.hwmKb;
    else if (key == "RssAnon:") in >> m.anonKb;
    else in.ignore(1 << 12, '\n');
  }
  return m;
}

// Lets the peak start again from the present resident size (Linux 4.0 and
// later); false when the kernel refuses.
inline bool resetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return bool(out);
}

inline double ratio(double value, double reference) { return reference > 0 ? value / reference : 0; }

// The command line "[--reps N] <folder> <name>"; false, with the usage
// printed, when it is anything else.
struct Args {
  int reps = 0;
  std::string folder, name;
};

inline bool parseArgs(int argc, char** argv, Args* out) {
  int positional = 0;
  bool ok = true;
  for (int i = 1; i < argc && ok; ++i) {
    const std::string a = argv[i];
    if (a == "--reps" && i + 1 < argc)
      out->reps = std::atoi(argv[++i]);
    else if (!a.empty() && a[0] == '-')
      ok = false;
    else if (positional == 0)
      out->folder = a, ++positional;
    else if (positional == 1)
      out->name = a, ++positional;
    else
      ok = false;
  }
  if (ok && positional == 2) return true;
  std::fprintf(stderr, "usage: %s [--reps N] <folder> <name>\n", argv[0]);
  return false;
}

}  // namespace vdl::bench
