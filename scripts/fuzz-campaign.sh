#!/usr/bin/env bash
# One round of a fuzz campaign over one target of the native build: the target
# runs from its committed corpus on 4 workers (libFuzzer's fork mode) for the
# given time, then the grown corpus is minimised into a fresh folder, which
# replaces fuzz/corpus/<target>. Prints the edges (cov) of the committed corpus
# before and of the minimised one after, and the executions per second.
#   usage: scripts/fuzz-campaign.sh <target> <seconds> [extra libFuzzer flags]
#   e.g.   scripts/fuzz-campaign.sh socket_chain_fuzz 600 -use_value_profile=1
# Run from the worktree after building build-native; the work folders are
# under ${ORV_FUZZ_WORK:-/tmp/orv-fuzz-campaign}/<target>. A finding stops the
# run and is left there as crash-*, timeout-*, leak-* or oom-*.
# ORV_FUZZ_FINISH_ONLY=1: only the minimising and the figures of a run made
# before (its folder, program copy and run.log kept).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
target=$1
seconds=$2
shift 2
seeds="$top/fuzz/corpus/$target"
work=${ORV_FUZZ_WORK:-/tmp/orv-fuzz-campaign}/$target
bin="$work/$target"
if [ -z "${ORV_FUZZ_FINISH_ONLY:-}" ]; then
  rm -rf "$work"
  mkdir -p "$work/grown" "$seeds"
  # Fork mode starts the program again for every job: a copy of it, so that
  # a rebuild meanwhile changes nothing under the run.
  cp "$top/build-native/test-bin/$target" "$bin"
  cp -r "$seeds/." "$work/grown/"
fi
[ -f "$bin" ] || cp "$top/build-native/test-bin/$target" "$bin"
rm -rf "$work/merged"
mkdir -p "$work/merged"

edges() {  # the edges a replay of folder $1 reaches
  "$bin" -runs=0 "$@" 2>&1 | grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)' | grep -o 'cov: [0-9]*' | tail -1 | cut -d' ' -f2
}

before=$(edges "$seeds")
status=0
[ -n "${ORV_FUZZ_FINISH_ONLY:-}" ] ||
(cd "$work" && "$bin" -fork=4 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
   -print_final_stats=1 -artifact_prefix="$work/" "$@" grown >"$work/run.log" 2>&1) || status=$?
(cd "$work" && "$bin" -merge=1 "$@" merged grown >"$work/merge.log" 2>&1)
after=$(edges "$work/merged")
# Executions per second over the run: fork mode's last status line gives the
# executions so far and the time.
execs=$(grep -E '^#[0-9]+: cov:' "$work/run.log" | tail -1 |
        sed -E 's/^#([0-9]+):.* time: ([0-9]+)s.*/\1 \2/' | awk '$2 > 0 { printf "%d", $1 / $2 }')
# Fork mode goes on past time-outs and out-of-memory runs; they are findings.
oom_timeout_crash=$(grep -oE 'oom/timeout/crash: [0-9/]+' "$work/run.log" | tail -1 | cut -d' ' -f2)
findings=$(ls "$work" | grep -cE '^(crash|timeout|leak|oom|slow-unit)-' || true)
# A committed seed the minimised corpus kept keeps its name (it says what it
# plays); the merge names every file by the SHA-1 of its bytes.
for seed in "$seeds"/*; do
  [ -f "$seed" ] || continue
  kept="$work/merged/$(sha1sum "$seed" | cut -d' ' -f1)"
  if [ -f "$kept" ] && [ "$kept" != "$work/merged/$(basename "$seed")" ]; then
    mv "$kept" "$work/merged/$(basename "$seed")"
  fi
done
rm -rf "$seeds" && mkdir -p "$seeds" && cp -r "$work/merged/." "$seeds/"
echo "$target edges_before=$before edges_after=$after exec_per_s=$execs seconds=$seconds" \
     "workers=4 findings=$findings oom/timeout/crash=${oom_timeout_crash:-?} files=$(ls "$seeds" | wc -l) status=$status $*"
