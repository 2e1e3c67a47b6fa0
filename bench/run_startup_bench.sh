#!/usr/bin/env bash
# Times the application's start to its first frame (the complete patient sign-in) against a bare
# Qt window, as whole processes run side by side, and compares their peak memory. Prints the
# medians. Usage: bench/run_startup_bench.sh [BUILD_DIR] [RUNS]
# Without BUILD_DIR it configures and builds its own release folder, build/bench, which is apart
# from build/release (where scripts/run-app.sh turns the tests, and with them the benchmark, off).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-}"
runs="${2:-20}"
if [[ -z "$build" ]]; then
  build="$root/build/bench"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=ON >/dev/null
  cmake --build "$build" --target velmora_startup_bench velmora_bare_window_bench
fi
app="$build/bench/velmora_startup_bench"
bare="$build/bench/velmora_bare_window_bench"
for bin in "$app" "$bare"; do
  [[ -x "$bin" ]] || { echo "missing $bin: build it in a folder configured with -DVELMORA_BUILD_TESTS=ON" >&2; exit 2; }
done
export QT_QPA_PLATFORM=offscreen
# Each program ends itself after its first frame or fails after 10 s; this is the outer guard.
limit=30

run_ms() {
  local start end
  start=$(date +%s%N)
  timeout "$limit" "$1" >/dev/null 2>&1 || { echo "$1 failed or timed out" >&2; exit 1; }
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}
peak_kb() {
  local out
  out=$(timeout "$limit" /usr/bin/time -f '%M' "$1" 2>&1 >/dev/null) || { echo "$1 failed or timed out" >&2; exit 1; }
  echo "$out" | tail -1
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

run_ms "$bare" >/dev/null; run_ms "$app" >/dev/null   # warm the file cache
bare_us=(); app_us=(); bare_kb=(); app_kb=()
for _ in $(seq "$runs"); do
  bare_us+=("$(run_ms "$bare")"); app_us+=("$(run_ms "$app")")
  bare_kb+=("$(peak_kb "$bare")"); app_kb+=("$(peak_kb "$app")")
done
bt=$(printf '%s\n' "${bare_us[@]}" | median); at=$(printf '%s\n' "${app_us[@]}" | median)
bm=$(printf '%s\n' "${bare_kb[@]}" | median); am=$(printf '%s\n' "${app_kb[@]}" | median)
awk -v bt="$bt" -v at="$at" -v bm="$bm" -v am="$am" -v n="$runs" 'BEGIN {
  printf "medians of %d runs each\n", n
  printf "bare window: %.1f ms, %d KiB peak\n", bt / 1000, bm
  printf "velmora:     %.1f ms, %d KiB peak\n", at / 1000, am
  printf "time ratio %.2f (goal 2.00), memory ratio %.2f (goal 1.25)\n", at / bt, am / bm
}'
