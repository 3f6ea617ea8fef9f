#!/usr/bin/env bash
# Builds the benchmarks, generates the databases of 10,000, 100,000 and
# 1,000,000 breeds once (kept in build/bench/databases and reused), runs the
# benchmarks and prints their figures beside the references of the same run.
# Not part of the test run. At 1,000,000 breeds the backup figure alone takes
# several minutes (zip -9 and the backup each pack some 300 MB per run).
#
#   bench/run.sh              all three sizes
#   bench/run.sh 10k 100k     chosen sizes
#
# VDL_BUILD_LOCK=<file> makes the configure and build steps wait for that lock
# (for machines where several builds share the processors).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/bench"
data="$build/databases"
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(10k 100k 1M)

lock=()
[ -n "${VDL_BUILD_LOCK:-}" ] && lock=(flock "$VDL_BUILD_LOCK")
"${lock[@]}" cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVDL_BUILD_BENCH=ON -DVDL_BUILD_TESTS=OFF >/dev/null
"${lock[@]}" cmake --build "$build" -j2 --target vdl_bench_generate vdl_bench_open \
  vdl_bench_backup vdl_bench_views vdl_bench_families vdl_bench_doubles vdl_bench_search vdl_bench_workbook \
  vdl_bench_chart vdl_bench_site vdl_bench_ancestry vdl_bench_edit vdl_bench_team >/dev/null

export QT_QPA_PLATFORM=offscreen
mkdir -p "$data"
for s in "${sizes[@]}"; do
  if [ ! -f "$data/Apples_$s.vdl" ]; then
    echo "== generating Apples_$s"
    "$build/bench/vdl_bench_generate" "$data" "Apples_$s" "$s"
  fi
done

rows=()
backups=()
for s in "${sizes[@]}"; do
  echo "== open: Apples_$s"
  out="$("$build/bench/vdl_bench_open" "$data" "Apples_$s" 2>&1 | grep -v '^QStandardPaths')"
  printf '%s\n' "$out" | grep -v '^|'
  rows+=("$(printf '%s\n' "$out" | grep '^|')")
  echo "== backup and restore: Apples_$s"
  out="$("$build/bench/vdl_bench_backup" "$data" "Apples_$s" 2>&1 | grep -v '^QStandardPaths')"
  printf '%s\n' "$out" | grep -v '^|'
  backups+=("$(printf '%s\n' "$out" | grep '^|')")
done

echo
echo "Open: breed query in designator order, moved to its last row (times in ms, memory in MB; ratios to the references)"
echo "| breeds    |    engine |  SQL rows | ratio |  SQL keys | ratio |  open all | ratio | peak RSS | row copy |  ratio |"
echo "|-----------|-----------|-----------|-------|-----------|-------|-----------|-------|----------|----------|--------|"
printf '%s\n' "${rows[@]}"

echo
echo "Backup and restore of the fifteen files beside zip -9 -j and unzip -o (times in ms; ratios to the references)"
echo "| breeds    |     MB   |    backup |    zip -9 | ratio |   restore |  unzip -o | ratio |"
echo "|-----------|----------|-----------|-----------|-------|-----------|-----------|-------|"
printf '%s\n' "${backups[@]}"

# One benchmark on every generated database, its figures without the
# platform's chatter.
on_every_size() {
  for s in "${sizes[@]}"; do
    "$build/bench/$1" "$data" "Apples_$s" 2>&1 | grep -v '^QStandardPaths'
  done
}

# The breed views through the real windows, every size in one process so that
# each figure's growth from one size to the next is printed beside it.
echo
echo "== breed views: ${sizes[*]}"
names=()
for s in "${sizes[@]}"; do names+=("Apples_$s"); done
"$build/bench/vdl_bench_views" "$data" "${names[@]}"

# The Families tab, on a copy of each database (the cleaning removes families).
for s in "${sizes[@]}"; do
  echo
  echo "== families: Apples_$s"
  "$build/bench/vdl_bench_families" "$data" "Apples_$s"
done

# Storing a modified breed and a new breed with its family, on a copy of each
# database.
for s in "${sizes[@]}"; do
  echo
  echo "== storing breeds: Apples_$s"
  "$build/bench/vdl_bench_edit" "$data" "Apples_$s" 2>&1 | grep -v '^QStandardPaths'
done

# The check for doubles, on a copy of each database with 1% entered twice.
echo
echo "Check for doubles through the toolbar beside plain SQLite comparing neighbours (ms; peak memory growth in MB)"
echo "| breeds    | doubles |      check |     SQLite | ratio |   memory |"
echo "|-----------|---------|------------|------------|-------|----------|"
on_every_size vdl_bench_doubles

# Searches through the <SEEK> tab, on each database as it stands.
echo
echo "Searches through the search tab (first rows painted, count shown) beside plain SQLite stepping through the same statement's rows (ms; peak memory growth in MB)"
echo "| breeds    | search                 |     hits |    search |    SQLite | ratio |   memory |"
echo "|-----------|------------------------|----------|-----------|-----------|-------|----------|"
on_every_size vdl_bench_search

# The ancestor chart of the deepest pedigrees among spread breeds.
echo
echo "Ancestor chart through its window (ms, medians): walk of the 127 boxes, one paint, both (goal under 20 ms, flat in breeds), a re-rooting click to the repainted chart, beside the pedigree refresh of the same breed (ratio: walk+paint to refresh) and plain SQLite running the walk's lookups (ratio: walk to SQLite)"
echo "| breeds    | boxes |    walk |   paint | walk+paint | re-root | refresh | ratio |  SQLite | ratio |"
echo "|-----------|-------|---------|---------|------------|---------|---------|-------|---------|-------|"
on_every_size vdl_bench_chart

# The standard workbook, on a copy of the 100,000-breed database cut to the
# 65,535 records a sheet holds.
if [ -f "$data/Apples_100k.vdl" ]; then
  echo
  echo "Workbook export and import through the toolbar beside Python's xlwt writing and xlrd reading the same cells (ms; peak memory growth in MB)"
  echo "(read: the reader alone, every cell taken as text, beside xlrd)"
  echo "| breeds    |  file MB |    export |      xlwt | ratio |    import |      xlrd | ratio |      read | ratio | exp. MB | imp. MB |"
  echo "|-----------|----------|-----------|-----------|-------|-----------|-----------|-------|-----------|-------|---------|---------|"
  "$build/bench/vdl_bench_workbook" "$data" "Apples_100k" 2>&1 | grep -v '^QStandardPaths'
fi

# The web site through the toolbar, on a copy of each database, beside cp -r
# of the folder it wrote. At 1,000,000 breeds that is close to a million
# pages: some three minutes for the two and their removal.
echo
echo "Web site through the toolbar beside cp -r of the site folder (ms; peak memory growth in MB)"
echo "| breeds    |   files |       MB |       site |      cp -r | ratio |   memory |"
echo "|-----------|---------|----------|------------|------------|-------|----------|"
on_every_size vdl_bench_site

# Relatedness on each database (goal: each under 50 ms).
echo
echo "Relatedness (ms, medians of five fresh runs): inbreeding of the deepest pedigree among the 200 youngest breeds, coancestry of the two deepest, descendants of the founder with most descendants among 40, the parent check from that founder"
echo "| database  | gens. | ancestors |        F | F ms     | coancest.| ms       | descendants | ms       | check ms |"
echo "|-----------|-------|-----------|----------|----------|----------|----------|-------------|----------|----------|"
on_every_size vdl_bench_ancestry

# Inbreeding at the end of long lines of descent (32,000 and 65,000
# generations), each written into a small database of its own, made once.
echo
echo "Inbreeding at the end of lines of descent (ms, medians): fresh object, and a later refresh on the object the pedigree page keeps"
echo "| line          | length | gens.  |        F |     fresh |      kept |"
echo "|---------------|--------|--------|----------|-----------|-----------|"
for n in 32000 65000; do
  if [ ! -f "$data/Chains_$n.vdl" ]; then
    "$build/bench/vdl_bench_generate" "$data" "Chains_$n" 1k >/dev/null
  fi
  "$build/bench/vdl_bench_ancestry" --chain "$n" "$data" "Chains_$n" 2>&1 | grep -v '^QStandardPaths'
done

# A team database on a PostgreSQL cluster of the run's own, beside the file
# database, at the server's own round trip and at 2 ms and 20 ms through the
# delaying proxy: milliseconds and round trips of each figure.
echo
echo "Team database beside the file database (ms, medians, painting included; round trips of one run)"
"$root/bench/team.sh" "$build" "$data" "${sizes[@]}"
