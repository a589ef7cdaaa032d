#!/bin/sh
# Builds the fuzz targets with clang and runs each for FUZZ_SECONDS seconds (60 by default)
# on its corpus in build-fuzz, seeded from fuzz/corpus/<target>. Prints one line per target and
# fails when any target finds a crash, a leak, a timeout or runs out of memory; the input that
# did it is kept in build-fuzz/artifacts/<target>.
set -e
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${FUZZ_SECONDS:-60}
jobs=$(nproc 2>/dev/null || echo 2)

# libFuzzer comes with clang's compiler runtime, packaged per clang version: the one of the
# installed clang is added when the compiler cannot find its libFuzzer.
sh scripts/install-deps.sh build fuzz
arch=$(uname -m)
runtime=$(clang++ --print-file-name="libclang_rt.fuzzer-$arch.a")
if [ ! -f "$runtime" ]; then
  major=$(clang++ -dumpversion | cut -d. -f1)
  sh scripts/install-deps.sh "libclang-rt-$major-dev"
fi
CXX=clang++ cmake -S . -B build-fuzz -DKESTRO_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build-fuzz -j "$jobs" --target fuzz_targets

# Absolute paths throughout: a target may change its working directory when it starts.
failed=0
summary=""
for target in text text_file key_decoder mask terminfo locale; do
  corpus="$root/build-fuzz/corpus/$target"
  artifacts="$root/build-fuzz/artifacts/$target"
  log="$root/build-fuzz/$target.log"
  mkdir -p "$corpus" "$artifacts"
  cp "$root/fuzz/corpus/$target"/* "$corpus"/
  dictionary=""
  [ -f "$root/fuzz/$target.dict" ] && dictionary="-dict=$root/fuzz/$target.dict"
  echo "Fuzzing $target for $seconds s (log: build-fuzz/$target.log)"
  before=$(ls "$artifacts" | wc -l)
  start=$(date +%s)
  if "$root/build-fuzz/fuzz/${target}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 \
      -timeout=30 -print_final_stats=1 -artifact_prefix="$artifacts/" $dictionary \
      "$corpus" >"$log" 2>&1; then
    result="no crash"
  else
    failed=1
    found=$(ls -t "$artifacts" | head -n "$(($(ls "$artifacts" | wc -l) - before))" | tr '\n' ' ' | sed 's/ $//')
    result="FAILED: ${found:-no input saved} (see build-fuzz/$target.log)"
  fi
  elapsed=$(($(date +%s) - start))
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  [ -n "$runs" ] || runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log" | tail -n 1)
  inputs=$(ls "$corpus" | wc -l)
  line="$target: ${runs:-?} runs in $elapsed s, corpus $inputs inputs, $result"
  echo "$line"
  summary="$summary$line
"
done

echo
echo "Fuzzing summary:"
printf '%s' "$summary"
exit "$failed"
