#!/usr/bin/env bash
# Runs every fuzz target of a build for a while each; any crash fails the run.
set -eu
build=$1
seconds=$2
# Stack traces through uninstrumented Qt code grew the sanitizer's memory to 1 GB in 3 minutes,
# which would end longer runs as false out-of-memory: allocations keep no stack.
export ASAN_OPTIONS="malloc_context_size=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
# The framing targets read past their limits, so that the "too large" branches run: libFuzzer's
# own cap on an input's length is 4096 bytes.
options() {
  case $1 in
    relay_framing_fuzz | lan_framing_fuzz) echo -max_len=110000 ;;
    live_read_path_fuzz) echo -max_len=220000 ;;
    frame_stream_parser_fuzz) echo -max_len=2100000 ;;
    # A download's reply head may be 4,000 bytes, after the byte that picks the operation.
    card_client_fuzz) echo -max_len=5000 ;;
  esac
}
for f in "$build"/fuzz/*_fuzz; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="build/fuzz-corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/${name%_fuzz}"
  echo "== $name (${seconds}s)"
  dirs=("$corpus")
  [ -d "$seeds" ] && dirs+=("$seeds")
  # shellcheck disable=SC2046 # the options are separate words
  "$f" -max_total_time="$seconds" -print_final_stats=1 $(options "$name") "${dirs[@]}"
done
