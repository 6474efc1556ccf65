#!/usr/bin/env bash
# The launcher's manifest asks for UTF-8 as the code page of the ANSI functions. Wine follows it (as
# Windows 10 1903 and later do): a program carrying that manifest, started from a directory whose
# name is outside every ANSI code page, gets code page 65001 and its own path in UTF-8.
# Usage: wine_codepage.sh <build dir>
set -u
build=$1
source "$(dirname "$0")/lib.sh"
kit_at_exit e2e_stop_prefix
e2e_prefix "$build" codepage
dir='Zoë 山田'
mkdir -p "$C/$dir"
cp "$build/e2e_codepage_probe.exe" "$C/$dir/probe.exe"
kit_case="started from C:\\$dir"
output=$(e2e_wine "C:\\$dir\\probe.exe" 2>/dev/null | tr -d '\r')
expected_path=$(printf '%s' "C:\\$dir\\probe.exe" | od -An -tx1 | tr -d ' \n')
kit_expect_equal "what the probe says" "ACP=65001"$'\n'"module=$expected_path" "$output"
kit_finish
