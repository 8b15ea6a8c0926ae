#!/usr/bin/env bash
# Runs every fuzz target of a build for a while each; any crash fails the run.
set -eu
build=$1
seconds=$2
for f in "$build"/fuzz/*_fuzz; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="build/fuzz-corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/${name%_fuzz}"
  echo "== $name (${seconds}s)"
  if [ -d "$seeds" ]; then
    "$f" -max_total_time="$seconds" -print_final_stats=1 "$corpus" "$seeds"
  else
    "$f" -max_total_time="$seconds" -print_final_stats=1 "$corpus"
  fi
done
