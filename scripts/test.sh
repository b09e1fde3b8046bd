#!/usr/bin/env bash
# Builds and runs every test suite: each stage in scripts/stages runs in order, and the run
# fails when any stage fails. Run scripts/install-deps.sh first on a fresh machine.
set -euo pipefail
cd "$(dirname "$0")/.."
export WPG_JOBS="${WPG_JOBS:-$(nproc)}"

failed=()
for stage in scripts/stages/*.sh; do
  echo "=== $(basename "$stage")"
  start=$(date +%s)
  if bash "$stage"; then
    echo "=== $(basename "$stage"): passed in $(( $(date +%s) - start )) s"
  else
    echo "=== $(basename "$stage"): FAILED after $(( $(date +%s) - start )) s"
    failed+=("$(basename "$stage")")
  fi
done

if [ "${#failed[@]}" -gt 0 ]; then
  echo "failed stages: ${failed[*]}"
  exit 1
fi
echo "all stages passed"
