#!/usr/bin/env bash
# scripts/install-deps as a user with sudo: sudo resets the environment
# (env_reset), so whatever the script exports does not reach apt-get that
# way. The package tools are stand-ins here that write down what they were
# given; every package counts as missing.
set -euo pipefail
root=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/kv-installdeps.XXXXXX")
trap 'rm -rf "$work"' EXIT
bin=$work/bin
mkdir "$bin"
log=$work/apt.log
: > "$log"

stub() { printf '#!/usr/bin/env bash\n%s\n' "$2" > "$bin/$1"; chmod +x "$bin/$1"; }
stub id 'if [ "${1:-}" = -u ]; then echo 1000; else exec /usr/bin/id "$@"; fi'
stub dpkg-query 'exit 1'
# sudo as Debian's default configuration runs it: a fresh environment
stub sudo 'exec env -i PATH="$PATH" HOME="$HOME" "$@"'
stub apt-get "echo \"\$1 DEBIAN_FRONTEND=\${DEBIAN_FRONTEND:-}\" >> '$log'"
stub tee 'cat > /dev/null'
stub chmod 'exit 0'
stub rm 'exit 0'
stub locale 'echo lv_LV.utf8'

PATH="$bin:$PATH" bash "$root/scripts/install-deps"

expected=$'update DEBIAN_FRONTEND=noninteractive\ninstall DEBIAN_FRONTEND=noninteractive'
if [ "$(cat "$log")" != "$expected" ]; then
  echo "apt-get was started so:"; cat "$log"
  echo "expected:"; echo "$expected"
  exit 1
fi
echo "apt-get asked nothing: $(tr '\n' ';' < "$log")"
