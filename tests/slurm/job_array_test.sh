#!/usr/bin/env bash
# The Slurm recipe of docs/batch.md on a real one-node cluster: the job list
# of one long video's segments, docs/burn-task.sh submitted as a job array
# exactly as the docs write it, one task killed while it writes its
# segment, the same array submitted again, and the join compared frame for
# frame with a whole lossless burn.
#
#   job_array_test.sh BUILD_DIR SOURCE_DIR
#
# Needs root, slurm-wlm and munge (scripts/install-deps --slurm). Prints
# "slurm: ok: ..." for each check that passed; exits non-zero on the first
# that fails.
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/subburn-slurm-XXXXXX")
# shellcheck source=tests/slurm/cluster.sh
source "$source_dir/tests/slurm/cluster.sh"
finish() {
  local status=$?
  if [ "$status" -ne 0 ]; then
    cluster_log
    tail -n 5 "$work"/run/subburn-*.log >&2 2>/dev/null || true
  fi
  if [ -n "${SLURM_CONF:-}" ]; then
    scancel --quiet --full --user=root 2>/dev/null || true
    cluster_wait 30 queue_empty || true
  fi
  cluster_stop
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT

fail() {
  echo "slurm: FAILED: $*" >&2
  exit 1
}
ok() { echo "slurm: ok: $*"; }

# The bash block after "<!-- recipe: NAME -->" in docs/batch.md.
recipe() {
  awk -v mark="<!-- recipe: $1 -->" '
    $0 == mark { found = 1; next }
    found && !inside && $0 == "```bash" { inside = 1; next }
    inside && $0 == "```" { exit }
    inside { print }' "$source_dir/docs/batch.md"
}

queue_empty() { [ -z "$(squeue -h -o %i)" ]; }

# The job id of "Submitted batch job N".
submit() {
  local out
  out=$(bash -euo pipefail -c "$1")
  echo "$out" >&2
  sed -n 's/^Submitted batch job \([0-9][0-9]*\)$/\1/p' <<<"$out"
}

# A process id of the task burning OUTPUT once it has the output open for
# writing (an unnamed file, or a temporary name beside it).
writing_pid() {
  local output=$1 pid
  for pid in $(pgrep -f "subburn burn .* $output " || true); do
    if ls -l "/proc/$pid/fd" 2>/dev/null | grep -q "$work/run/parts/"; then
      echo "$pid"
      return 0
    fi
  done
  return 1
}

# Frame times and hashes of the video stream, to compare two files by.
frames_of() {
  ffmpeg -nostdin -v error -i "$1" -map 0:v -f framemd5 - | grep -v '^#' |
    awk -F', *' '{ print $3, $6 }'
}

cluster_start "$work/cluster" || fail "the cluster did not start"
ok "one-node cluster up ($(sinfo -h -o '%N %c CPUs'))"

mkdir -p "$work/run/docs"
cp "$source_dir/docs/burn-task.sh" "$work/run/docs/"
cd "$work/run"
export PATH="$build:$PATH"
# 30 s of 720p with sound, three segments of 10 s; a cue across each cut.
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=1280x720:rate=25:duration=30 \
  -f lavfi -i sine=frequency=440:duration=30 -c:v ffv1 -c:a flac movie.mkv
cat > movie.srt <<'SRT'
1
00:00:09,000 --> 00:00:11,000
Across the first cut

2
00:00:19,500 --> 00:00:20,500
Across the second
SRT

len=10 bash -euo pipefail -c "$(recipe jobs-segments)"
[ "$(wc -l < jobs.tsv)" -eq 3 ] || fail "the job list has $(wc -l < jobs.tsv) lines, not 3"
ok "job list of 3 segments from the docs' recipe"

export SUBBURN_OPTIONS="--encoder ffv1"
sbatch_line=$(recipe slurm)
job=$(submit "$sbatch_line")
[ -n "$job" ] || fail "sbatch gave no job id"

# Task 1 is killed while it writes its segment.
victim=""
for _ in $(seq 600); do
  if victim=$(writing_pid parts/1.mkv); then break; fi
  sleep 0.05
done
[ -n "$victim" ] || fail "task 1 never started writing parts/1.mkv"
scancel "${job}_1"
cluster_wait 120 queue_empty || fail "the array did not finish"
[ ! -e parts/1.mkv ] || fail "the killed task left parts/1.mkv behind"
if ls parts/ | grep -v -E '^([0-9]+\.mkv(\.json)?|list\.txt)$'; then
  fail "the killed task left a temporary file in parts/"
fi
[ -s parts/0.mkv ] && [ -s parts/2.mkv ] || fail "tasks 0 and 2 did not write their segments"
state=$(scontrol -o show job "${job}_1" | grep -o 'JobState=[A-Z]*')
[ "$state" = JobState=CANCELLED ] || fail "task 1 is $state, not CANCELLED"
grep -q '"outcome": "interrupted"' parts/1.mkv.json ||
  fail "task 1's report does not say it was interrupted: $(cat parts/1.mkv.json)"
ok "task 1 cancelled while writing: no output, its report says interrupted"

first=$(stat -c %Y.%s parts/0.mkv)
job=$(submit "$sbatch_line")
cluster_wait 120 queue_empty || fail "the second array did not finish"
for index in 0 1 2; do
  code=$(scontrol -o show job "${job}_$index" | grep -o 'ExitCode=[0-9:]*')
  [ "$code" = ExitCode=0:0 ] || fail "task $index of the second array: $code"
done
grep -q '"outcome": "skipped"' parts/0.mkv.json || fail "segment 0 was burnt again"
grep -q '"outcome": "skipped"' parts/2.mkv.json || fail "segment 2 was burnt again"
grep -q '"outcome": "done"' parts/1.mkv.json || fail "segment 1 was not burnt the second time"
[ "$(stat -c %Y.%s parts/0.mkv)" = "$first" ] || fail "segment 0 was replaced"
ok "the array submitted again burnt only task 1, skipped 0 and 2"

ffmpeg -nostdin -v error -f concat -i parts/list.txt -map 0 -c copy joined.mkv
subburn burn movie.mkv movie.srt whole.mkv --encoder ffv1 --quiet
frames_of joined.mkv > joined.txt
frames_of whole.mkv > whole.txt
[ "$(wc -l < whole.txt)" -eq 750 ] || fail "the whole burn has $(wc -l < whole.txt) frames"
cmp -s joined.txt whole.txt || fail "the join differs from the whole burn: $(diff joined.txt whole.txt | head -n 4)"
ok "the join equals the whole lossless burn, frame for frame ($(wc -l < whole.txt) frames)"
