#!/usr/bin/env bash
# A real VST3 host on Linux indexes the bundle: Ardour's headless scanner loads it, creates the plug-in,
# reads its buses and writes what it found. The scanner exits 0 even when it rejects a plug-in, so its
# output is what counts.
set -euo pipefail

bundle=$1
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [ ! -x "$scanner" ]; then
  echo "$scanner is missing; scripts/install-deps installs it"
  exit 77
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
output=$(HOME="$home" LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "$scanner" -v -f "$bundle" 2>&1)
echo "$output"

fail() {
  echo "FAILED: $1"
  exit 1
}
grep -q "Found Plugin: TarvikX8VBusCompressor" <<<"$output" || fail "the scanner did not accept the plug-in"
info=$(grep -o '<VST3Info [^>]*>' <<<"$output") || fail "no plug-in description in the scanner's index"
for field in 'name="TarvikX8VBusCompressor"' 'vendor="Tarvik"' 'category="Fx|Dynamics"' \
  'n_inputs="2"' 'n_outputs="2"' 'n_aux_inputs="0"' 'n_midi_inputs="0"'; do
  grep -qF "$field" <<<"$info" || fail "the index lacks $field"
done
echo "indexed as expected"
