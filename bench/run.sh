#!/bin/sh
# Builds the release configuration with the benchmarks, runs every measurement, prints the table
# and writes it to bench/RESULTS.md. Takes about ten minutes; needs no terminal of its own.
set -e
cd "$(dirname "$0")/.."
root=$(pwd)

# The references and the tools that count: dialog and whiptail for their menus and lists,
# strace for write() calls, DOSBox for the compile through it, hyperfine for whole-process
# start-up where the registry has it.
sh scripts/install-deps.sh build dialog whiptail strace time dosbox
sh scripts/install-deps.sh hyperfine || echo "bench: no hyperfine; its section is left out"

# The build uses JOBS jobs when it is set (make bench passes its own), else one per core.
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKESTRO_BENCH=ON
cmake --build build-bench -j "$jobs"

work=$(mktemp -d "${TMPDIR:-/tmp}/kestro-bench.XXXXXX")
work=$(cd "$work" && pwd)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

bin="$root/build-bench"
set -- --kestro "$bin/kestro" --reference "$bin/bench/ref_screen" \
  --reference-shared "$bin/bench/ref_screen_shared" \
  --reference-terminfo "$bin/bench/ref_screen_terminfo" \
  --reference-locale "$bin/bench/ref_screen_locale" --reference-answer "$bin/bench/ref_answer" \
  --work "$work"
for tool in dialog whiptail strace; do
  path=$(command -v "$tool" || true)
  [ -n "$path" ] && set -- "$@" "--$tool" "$path"
done
[ -x /usr/bin/time ] && set -- "$@" --time /usr/bin/time
# A measure that did not happen fails the benchmark, after the table (which names it) is written.
status=0
"$bin/bench/kestro_bench" "$@" >"$work/table.md" || status=$?

# The floor alone, started and ended as a whole process, on the static and the shared C++
# runtime: the same comparison as in the table, by an outside timer.
hyperfine_section=""
if command -v hyperfine >/dev/null 2>&1; then
  screen="$work/main-screen.bin"
  if hyperfine -N --warmup 20 --runs 300 --export-csv "$work/hyperfine.csv" \
    "$bin/bench/ref_screen $screen --exit" \
    "$bin/bench/ref_screen_shared $screen --exit" >/dev/null 2>&1; then
    # Columns: command, mean, stddev, median, user, system, min, max (seconds).
    hyperfine_section=$(awk -F, 'NR == 2 { s = $4 } NR == 3 { d = $4 }
      END {
        printf "| Floor, whole process (hyperfine, median of 300) | static C++ runtime | shared C++ runtime | Ratio |\n"
        printf "| --- | --- | --- | --- |\n"
        printf "| start to exit | %.3f ms | %.3f ms | %.2fx |\n", s * 1000, d * 1000, d / s
      }' "$work/hyperfine.csv")
  fi
fi

cores=$(nproc)
{
  echo "# Kestro benchmarks"
  echo
  echo "Measured on $(date -u '+%Y-%m-%d %H:%M UTC') by \`make bench\`, on a machine with $cores cores" \
    "($(uname -m), Linux $(uname -r | cut -d- -f1)). Figures from another machine differ; the ratios" \
    "against the references run beside Kestro are what carries over."
  echo
  cat "$work/table.md"
  if [ -n "$hyperfine_section" ]; then
    echo
    echo "### Start-up of the floor alone"
    echo
    echo "$hyperfine_section"
  fi
} >bench/RESULTS.md
cat bench/RESULTS.md
if [ "$status" -ne 0 ]; then
  echo "bench: a measure did not happen (see above); the benchmark failed" >&2
fi
exit "$status"
