# The preamble of the scripts (sourced, not run): the top folder of the
# checkout as the working folder, strict shell, and the number of build jobs.
#
#   . "$(dirname "$0")/lib.sh"        (from scripts/; adjust the path elsewhere)
#
# Environment: ZEB_JOBS, the parallel build and test jobs (default: the
# number of processors).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
jobs=${ZEB_JOBS:-$(nproc 2>/dev/null || echo 2)}
export CTEST_OUTPUT_ON_FAILURE=1

# zeb_configure DIR [CMAKE OPTIONS...]: configures the build folder DIR with
# these options. Each script builds in a folder of its own for its set of
# options, so that no script finds a folder configured otherwise by another
# (a cache with the tests off, say); a folder configured with other options
# is refused rather than silently reconfigured.
zeb_configure() {
  local dir=$1
  shift
  local want="$*"
  local stamp="$dir/.zeb-options"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" != "$want" ]; then
    echo "$dir was configured with other options ($(cat "$stamp")); remove it or use another folder" >&2
    exit 2
  fi
  cmake -S . -B "$dir" "$@" >/dev/null
  printf '%s' "$want" >"$stamp"
}
