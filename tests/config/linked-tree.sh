#!/usr/bin/env bash
# Lists a tree holding a Unix link back into itself with the unit test made for it, natively or
# under Wine (a Windows program cannot make such a link there itself).
# Usage: linked-tree.sh <karvelo_tests>
set -u
source "$KARVELO_SOURCE_DIR/tests/helpers/kit.sh"
work=$kit_work/tree
mkdir -p "$work/sub"
touch "$work/a.jar" "$work/sub/b.jar"
ln -s "$work" "$work/sub/loop.jar"
KARVELO_LINKED_TREE=$(kit_path "$work") timeout 120 "${kit_runner[@]}" "$1" \
  --gtest_filter=FileToolsTest.ListFilesOfATreeWithAUnixLinkBackIntoIt
