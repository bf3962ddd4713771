#!/usr/bin/env bash
# One task of a batch: burns line N+1 of a job list, N being the task's
# index from Slurm (SLURM_ARRAY_TASK_ID) or Kubernetes (JOB_COMPLETION_INDEX).
# Each line of the list holds tab-separated fields:
#   INPUT  SUBTITLES  OUTPUT  [START  DURATION]
# The report goes beside the output as OUTPUT.json. A rerun of the batch
# skips what is finished.
#
# Slurm:       sbatch --array=0-$(( $(wc -l < jobs.tsv) - 1 )) docs/burn-task.sh jobs.tsv
# Kubernetes:  the container command of docs/burn-job.yaml
#
#SBATCH --job-name=subburn
#SBATCH --cpus-per-task=4
#SBATCH --mem=2G
#SBATCH --output=subburn-%A_%a.log
set -euo pipefail

jobs=${1:-${SUBBURN_JOBS:-jobs.tsv}}
index=${SLURM_ARRAY_TASK_ID:-${JOB_COMPLETION_INDEX:-}}
if [ -z "$index" ]; then
  echo "burn-task: no task index (SLURM_ARRAY_TASK_ID or JOB_COMPLETION_INDEX)" >&2
  exit 2
fi

line=$(sed -n "$((index + 1))p" "$jobs")
if [ -z "$line" ]; then
  echo "burn-task: $jobs has no line for index $index" >&2
  exit 2
fi
IFS=$'\t' read -r input subtitles output start duration <<< "$line"

span=()
if [ -n "${start:-}" ]; then span+=(--start "$start"); fi
if [ -n "${duration:-}" ]; then span+=(--duration "$duration"); fi

mkdir -p "$(dirname "$output")"
exec subburn burn "$input" "$subtitles" "$output" "${span[@]}" ${SUBBURN_OPTIONS:-} \
  --skip-existing --report "$output.json" --quiet
