#!/usr/bin/env bash
# Times the application's start to first frame against a bare Qt window, as whole processes, and
# compares their peak memory. Usage: bench/run_startup_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build="${1:-build/release}"
runs="${2:-20}"
app="$build/bench/velmora_startup_bench"
bare="$build/bench/velmora_bare_window_bench"
export QT_QPA_PLATFORM=offscreen

time_runs() {
  local bin="$1" start end
  start=$(date +%s%N)
  for _ in $(seq "$runs"); do "$bin" >/dev/null 2>&1; done
  end=$(date +%s%N)
  echo $(( (end - start) / runs / 1000000 ))
}
peak_kb() { /usr/bin/time -f '%M' "$1" 2>&1 >/dev/null | tail -1; }

"$bare" >/dev/null 2>&1; "$app" >/dev/null 2>&1   # warm the file cache
bare_ms=$(time_runs "$bare"); app_ms=$(time_runs "$app")
bare_kb=$(peak_kb "$bare"); app_kb=$(peak_kb "$app")
echo "bare window: ${bare_ms} ms, ${bare_kb} KiB peak"
echo "velmora:     ${app_ms} ms, ${app_kb} KiB peak"
awk -v a="$app_ms" -v b="$bare_ms" -v am="$app_kb" -v bm="$bare_kb" \
  'BEGIN { printf "time ratio %.2f, memory ratio %.2f (goal: both within 1.30)\n", a / b, am / bm }'
