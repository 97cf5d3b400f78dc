#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and AddressSanitizer and runs each for a
# bounded time. Not part of the default test run.
#   tests/fuzz/run.sh [SECONDS]     (default 60 per target; FUZZ_JOBS not used: one core each)
set -euo pipefail

seconds="${1:-60}"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="$root/build-fuzz"
mkdir -p "$out"

flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$root/src")

build() {
    local target="$1"; shift
    echo "== building $target"
    clang++ "${flags[@]}" "$here/$target.cpp" "$@" -o "$out/$target"
}

build fuzz_chart_text \
    "$root/src/chart/FieldReader.cpp" "$root/src/chart/ChartScrambler.cpp" "$root/src/chart/ChartText.cpp"
build fuzz_save_data \
    "$root/src/records/SaveFile.cpp" "$root/src/records/Catalogue.cpp" "$root/src/records/ProductTexts.cpp"

run() {
    local target="$1" seeds="$2"
    local corpus="$out/corpus-$target"
    mkdir -p "$corpus"
    echo "== running $target for $seconds s"
    # New inputs go to the working corpus; the committed seeds are only read.
    (cd "$out" && "./$target" -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "$corpus" "$here/corpus/$seeds")
}

run fuzz_chart_text chart_text
run fuzz_save_data save_data
echo "== both targets ran $seconds s without a fault"
