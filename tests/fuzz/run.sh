#!/usr/bin/env bash
# Builds the fuzz targets (clang's libFuzzer, with the game's own code built under
# AddressSanitizer and UndefinedBehaviorSanitizer) into build-fuzz/ and runs them one at a
# time, niced, on one core each, within a budget. Not part of the default test run.
#
#   tests/fuzz/run.sh [-t SECONDS] [-n EXECUTIONS] [-m] [TARGET...]
#     -t SECONDS     time budget per target (default 60 when -n is not given)
#     -n EXECUTIONS  execution budget per target; with -t too, whichever comes first
#     -m             afterwards, minimise each target's corpus back into
#                    tests/fuzz/corpus/TARGET (libFuzzer's -merge=1 by edges alone, so the
#                    committed seeds stay few; the finer corpus stays in build-fuzz/)
#     TARGET         chart_file, save_data, field_reader, picture_header, pictures,
#                    midi_music, mp3_music, settings, song_ini, notes_midi, notes_chart,
#                    step_chart_text, vorbis_stem, opus_stem, step_file, beatmap (default: all)
#
# clang and the sanitizer runtimes are Debian's clang and libclang-rt-14-dev packages,
# installed here through scripts/install-deps. The targets that write files work in
# /dev/shm when it is there. Each run's log is build-fuzz/TARGET.log; inputs that fail
# land in build-fuzz/artifacts/TARGET/, emptied at the start of each run (turn them into
# fixtures of the ordinary tests). The exit status is 0 only when every target ran clean.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="$root/build-fuzz"

seconds="" runs="" merge=0
while getopts "t:n:m" option; do
    case "$option" in
    t) seconds="$OPTARG" ;;
    n) runs="$OPTARG" ;;
    m) merge=1 ;;
    *) sed -n '2,20p' "$0"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
if [ -z "$seconds" ] && [ -z "$runs" ]; then seconds=60; fi
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(chart_file save_data field_reader picture_header pictures midi_music mp3_music settings
    song_ini notes_midi notes_chart step_chart_text vorbis_stem opus_stem step_file beatmap)

"$root/scripts/install-deps" clang libclang-rt-14-dev
cmake -S "$root" -B "$out" -DVQ_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
for target in "${targets[@]}"; do
    if ! nice cmake --build "$out" -j"$(nproc)" --target "fuzz_$target" >"$out/build.log" 2>&1; then
        grep -E "error" "$out/build.log" || tail -20 "$out/build.log"
        exit 1
    fi
done

scratch=/dev/shm
[ -w "$scratch" ] || scratch="${TMPDIR:-/tmp}"

declare -A max_len=([chart_file]=16384 [save_data]=16384 [field_reader]=4096 [picture_header]=8192 [pictures]=1048576
    [midi_music]=65536 [mp3_music]=65536 [settings]=4096 [song_ini]=8192 [notes_midi]=65536 [notes_chart]=65536
    [step_chart_text]=16384 [vorbis_stem]=32768 [opus_stem]=32768 [step_file]=65536 [beatmap]=65536)
# The targets whose code names every refused file or passes on the libraries' messages have
# their standard error closed (libFuzzer keeps its own reports and the sanitizers').
declare -A quiet=([pictures]=1 [midi_music]=1 [mp3_music]=1)
# Seconds one input may take. A picture input of a few hundred bytes can describe millions
# of pixels, which the instrumented decoders and checks go over several times: seconds on a
# busy machine, not a hang.
declare -A timeout=([pictures]=60)
# Leaks of the system's decoder libraries themselves, on files they refuse (see the file).
# They are told apart by the function that was opening the file, which only the slower
# unwinder finds in libraries built without frame pointers: the stem targets use it.
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
declare -A full_unwind=([vorbis_stem]=1 [opus_stem]=1)
summary=()
for target in "${targets[@]}"; do
    corpus="$out/corpus/$target"
    artifacts="$out/artifacts/$target"
    seeds="$here/corpus/$target"
    rm -rf "$artifacts"
    mkdir -p "$corpus" "$artifacts" "$seeds"
    budget=()
    [ -n "$seconds" ] && budget+=(-max_total_time="$seconds")
    [ -n "$runs" ] && budget+=(-runs="$runs")
    [ -n "${quiet[$target]:-}" ] && budget+=(-close_fd_mask=2)
    echo "== fuzz_$target ${budget[*]}"
    status=0
    # New inputs go to the working corpus; the committed seeds are only read.
    unwind=""
    [ -n "${full_unwind[$target]:-}" ] && unwind="fast_unwind_on_malloc=0"
    (cd "$out" && ASAN_OPTIONS="$unwind${ASAN_OPTIONS:+:$ASAN_OPTIONS}" TMPDIR="$scratch" \
        nice "./fuzz_$target" "${budget[@]}" -max_len="${max_len[$target]}" \
        -timeout="${timeout[$target]:-10}" -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" \
        "$corpus" "$seeds") >"$out/$target.log" 2>&1 || status=$?
    executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/$target.log" | grep -o '[0-9]*$' || echo "?")
    coverage=$(grep -E '^#[0-9]+' "$out/$target.log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[^ ]+' || echo "?")
    seconds_used=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$out/$target.log" | grep -oE '[0-9]+ second' | grep -oE '[0-9]+' || echo "?")
    findings=$(find "$artifacts" -type f | wc -l)
    line="fuzz_$target: exit $status, $executions executions in ${seconds_used}s, $coverage, $findings finding(s)"
    echo "$line"
    summary+=("$line")
    if [ "$status" -ne 0 ]; then tail -40 "$out/$target.log"; fi
    if [ "$merge" -eq 1 ]; then
        minimised="$out/minimised/$target"
        rm -rf "$minimised" && mkdir -p "$minimised"
        (cd "$out" && TMPDIR="$scratch" "./fuzz_$target" -merge=1 -use_counters=0 -max_len="${max_len[$target]}" \
            "$minimised" "$seeds" "$corpus") >"$out/$target.merge.log" 2>&1
        rm -rf "$seeds" && cp -r "$minimised" "$seeds"
        echo "   corpus minimised: $(find "$seeds" -type f | wc -l) files, $(du -sh "$seeds" | cut -f1)"
    fi
done
echo "== summary"
printf '%s\n' "${summary[@]}"
for line in "${summary[@]}"; do
    case "$line" in *"exit 0,"*", 0 finding(s)") ;; *) exit 1 ;; esac
done
