# Sourced by the scripts that say how long each step took. Set `script_name` first; it begins
# every line they write on standard error.
#   log TEXT    one line
#   fail TEXT   "FAILED: TEXT", then exit 1
#   step TEXT   TEXT and the seconds since the step before (or since sourcing)
# shellcheck shell=bash
log() { echo "$script_name: $*" >&2; }
fail() {
  log "FAILED: $*"
  exit 1
}
step_started=$SECONDS
step() {
  log "$1 ($((SECONDS - step_started)) s)"
  step_started=$SECONDS
}
