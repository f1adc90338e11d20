#!/usr/bin/env bash
# The build's step that makes the empty database for a first start
# (cmake/EmptyDatabase.cmake), run as the build runs it, by the test's own
# user and, under root, by an ordinary user: it leaves nothing in the
# builder's temporary folder (no kolvara-<user>, no engine folder with its
# fb_init) and nothing of its own work folder, and the database it makes is
# readable by everyone.
set -euo pipefail
root=$1
program=$2
test_root=$(mktemp -d "${TMPDIR:-/tmp}/kv-emptydb.XXXXXX")
trap 'rm -rf "$test_root"' EXIT
chmod 0755 "$test_root"

failed=0
# run_step WHO [COMMAND PREFIX...]: the step in a folder of WHO's own
run_step() {
  local who=$1; shift
  local dir=$test_root/$who
  mkdir -p "$dir/tmp" "$dir/build"
  if [ "$#" -gt 0 ]; then chown -R "$who:$who" "$dir"; fi
  chmod 0700 "$dir/tmp"
  if ! "$@" env TMPDIR="$dir/tmp" cmake -DPROGRAM="$program" -DDATABASE="$dir/build/kolvara-empty.fdb" \
       -DWORK="$dir/build/empty-database" -P "$root/cmake/EmptyDatabase.cmake"; then
    echo "$who: the step failed"; failed=1; return
  fi
  local left
  left=$(cd "$dir/tmp" && find . -mindepth 1)
  if [ -n "$left" ]; then
    echo "$who: the step left in the builder's temporary folder:"; echo "$left"; failed=1
  fi
  if [ -e "$dir/build/empty-database" ]; then
    echo "$who: the step's own work folder is left"; failed=1
  fi
  local mode
  mode=$(stat -c %a "$dir/build/kolvara-empty.fdb" 2>/dev/null || echo none)
  if [ "$mode" != 644 ]; then
    echo "$who: the database's mode is $mode, not 644"; failed=1
  fi
}

run_step "$(id -un)"
if [ "$(id -u)" = 0 ]; then
  # an ordinary user, as a builder who is not root: the ids of no account
  run_step 4711 setpriv --reuid=4711 --regid=4711 --clear-groups
else
  echo "(an ordinary user other than the test's own needs root; the test's own user is one)"
fi
exit $failed
