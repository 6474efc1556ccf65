#!/usr/bin/env bash
# Runs the short-write unit test under a file size limit smaller than its archive, natively or under
# Wine: the system then writes part of a copy and refuses the rest.
# Usage: short-write.sh <karvelo_tests>
set -u
trap '' XFSZ
ulimit -f 16
export KARVELO_FILE_SIZE_LIMIT=16384
filter=--gtest_filter=EmbeddedArchiveTest.AShortWriteLeavesNoDamagedCopy
if [ "${KARVELO_WINDOWS:-0}" = 1 ]; then
  exec timeout 120 "$KARVELO_SOURCE_DIR/scripts/wine-run" "$1" "$filter"
else
  exec timeout 120 "$1" "$filter"
fi
