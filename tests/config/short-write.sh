#!/usr/bin/env bash
# Runs the short-write unit test under a file size limit smaller than its archive, natively or under
# Wine: the system then writes part of a copy and refuses the rest.
# Usage: short-write.sh <karvelo_tests>
set -u
source "$KARVELO_SOURCE_DIR/tests/helpers/kit.sh"
trap '' XFSZ
ulimit -f 16
export KARVELO_FILE_SIZE_LIMIT=16384
timeout 120 "${kit_runner[@]}" "$1" --gtest_filter=EmbeddedArchiveTest.AShortWriteLeavesNoDamagedCopy
