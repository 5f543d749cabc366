# Sourced by scripts/test.sh, scripts/main-job.sh and bench/run.sh (they set
# $top): use_wineserver PREFIX starts the prefix's persistent wineserver, or
# uses the one that already runs for it (wine-prefix.sh start: status 3). A
# server started here is stopped when the script exits; one that ran before
# is left running for whoever started it.
use_wineserver() {
  local status=0
  "$top/scripts/wine-prefix.sh" start "$1" || status=$?
  if [ "$status" -eq 0 ]; then
    trap "\"$top/scripts/wine-prefix.sh\" stop \"$1\"" EXIT
  elif [ "$status" -ne 3 ]; then
    exit "$status"
  fi
}
