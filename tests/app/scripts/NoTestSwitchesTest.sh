#!/usr/bin/env bash
# The program as it is installed holds no function only the tests use: what
# the tests set of it (its settings and data folders, how long its progress
# dialog waits) is stood in for when a test binary is linked
# (tests/support/ProgramSeams.h), as the used-up quota is. Each one found is
# named. The program's own functions the tests stand in for must be there,
# by the names the test binaries' link hands to the stand-ins.
set -euo pipefail
program=$1
symbols=$(nm --defined-only "$program")
named=$(nm -C --defined-only "$program")

failed=0
found=$(grep -E 'ForTests|kv::test::|__wrap_|__real_|kv::settings::setRoot\(|kv::settings::setDataFolder\(' <<<"$named" || true)
if [ -n "$found" ]; then
  echo "The program holds what only the tests use:"
  echo "$found"
  failed=1
fi
for own in _ZN2kv8settings4rootEv _ZN2kv8settings10dataFolderEv _ZN2kv2ui19ProgressShowDelayMsEv; do
  if ! grep -qE " T $own\$" <<<"$symbols"; then
    echo "The program has no $own, which the test binaries' link stands in for"
    failed=1
  fi
done
exit $failed
