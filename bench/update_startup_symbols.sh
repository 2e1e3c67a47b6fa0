#!/usr/bin/env bash
# Writes cmake/startup_symbols.txt: the functions of the program that run from its start to the
# first frame of the sign-in screen, which optimised builds link side by side (see CMakeLists.txt).
# Run it after a change that moves much of the start-up work into other functions; a stale list
# only costs memory, never correctness. Needs valgrind. Usage: bench/update_startup_symbols.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=ON >/dev/null
cmake --build "$build" --target velmora_startup_bench
bin="$build/bench/velmora_startup_bench"
profile="$(mktemp)"
trap 'rm -f "$profile"' EXIT
# One run first keeps its rendered pictures (see RenderDiskCache), so the list is the one of every
# start after the first, which reads them back instead of drawing them.
QT_QPA_PLATFORM=offscreen "$bin" >/dev/null 2>&1
QT_QPA_PLATFORM=offscreen valgrind -q --tool=callgrind --demangle=no --callgrind-out-file="$profile" "$bin" >/dev/null
# Every function of the program itself that ran, by its linker name; sorted so that a new list
# differs from the old one only where the start-up changed.
callgrind_annotate --threshold=100 "$profile" |
  sed -nE "s|^ *[0-9,]+ \([^)]*\)  [^:]*:(_Z[^ ]*\|_GLOBAL__sub_I_[^ ]*\|main) \[${bin}\]\$|\1|p" |
  LC_ALL=C sort -u >"$root/cmake/startup_symbols.txt"
echo "$(wc -l <"$root/cmake/startup_symbols.txt") functions written to cmake/startup_symbols.txt"
