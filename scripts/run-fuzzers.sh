#!/usr/bin/env bash
# Runs every fuzz target of a build for a while each. Any finding fails the run: a crash, a
# sanitizer report, a leak, an input that takes longer than the timeout, memory past the limit.
# Each target runs however the ones before it ended; the failed ones are named at the end, and
# their inputs are kept in build/fuzz-findings/<target>/.
# FUZZ_TARGETS, when set, names the targets to run (e.g. "lock_answer_fuzz picture_fuzz").
set -u
build=$1
seconds=$2
only=" ${FUZZ_TARGETS:-} "
here=$(cd "$(dirname "$0")" && pwd)

# Leaks are looked for after every input that allocated more than it freed. Each allocation keeps
# two frames of its stack, taken by the frame-pointer unwinder: full stacks through Qt grew the
# sanitizer's memory to 1 GB in 3 minutes; -rss_limit_mb below ends a run that grows anyway.
# For a leak's whole stack, run the program on the kept input with
# ASAN_OPTIONS=malloc_context_size=30:fast_unwind_on_malloc=0.
export ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=1:malloc_context_size=2${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
# Leaks inside system libraries the code does not own, as in the tests.
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# The runtime does not find clang 16's symbolizer by itself; without it a report has no names.
export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-/usr/lib/llvm-16/bin/llvm-symbolizer}
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

# The framing targets read past their limits, so that the "too large" branches run: libFuzzer's
# own cap on an input's length is 4096 bytes.
options() {
  case $1 in
    relay_framing_fuzz | lan_framing_fuzz) echo -max_len=110000 ;;
    live_read_path_fuzz) echo -max_len=220000 ;;
    frame_stream_parser_fuzz) echo -max_len=2100000 ;;
    # A download's reply head may be 4,000 bytes, after the byte that picks the operation.
    card_client_fuzz) echo -max_len=5000 ;;
    # A second start's line may be 64 KiB.
    hand_over_fuzz) echo -max_len=70000 ;;
  esac
}

failed=()
for f in "$build"/fuzz/*_fuzz; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  [ "$only" = "  " ] || [[ $only == *" $name "* ]] || continue
  corpus="build/fuzz-corpus/$name"
  findings="build/fuzz-findings/$name"
  mkdir -p "$corpus" "$findings"
  seeds="fuzz/seeds/${name%_fuzz}"
  echo "== $name (${seconds}s)"
  dirs=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  # shellcheck disable=SC2046 # the options are separate words
  "$f" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$findings/" $(options "$name") "${dirs[@]}" || failed+=("$name")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found something in: ${failed[*]} (inputs in build/fuzz-findings/)"
  exit 1
fi
