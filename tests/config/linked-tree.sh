#!/usr/bin/env bash
# Lists a tree holding a Unix link back into itself with the unit test made for it, natively or
# under Wine (a Windows program cannot make such a link there itself).
# Usage: linked-tree.sh <karvelo_tests>
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/sub"
touch "$work/a.jar" "$work/sub/b.jar"
ln -s "$work" "$work/sub/loop.jar"
filter=--gtest_filter=FileToolsTest.ListFilesOfATreeWithAUnixLinkBackIntoIt
if [ "${KARVELO_WINDOWS:-0}" = 1 ]; then
  root="Z:$work"
  KARVELO_LINKED_TREE=${root//\//\\} timeout 120 "$KARVELO_SOURCE_DIR/scripts/wine-run" "$1" "$filter"
else
  KARVELO_LINKED_TREE=$work timeout 120 "$1" "$filter"
fi
