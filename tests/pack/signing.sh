#!/usr/bin/env bash
# Releases are signed after packing: packed win64 and win32 launchers signed with osslsigncode and a
# throw-away certificate made here, the signature verified, the signed win64 launcher run under Wine
# with a stand-in VM, a damaged signed file refused, and a signed launcher packed again (its signature
# dropped with a warning, the output unsigned and still working).
# Usage: signing.sh <host karvelo-pack> <win64 karvelo.exe> <win32 karvelo.exe> <jar> <Windows build dir>
set -u
packer=$1 launcher64=$2 launcher32=$3 jar=$4 build=$5
source "$KARVELO_SOURCE_DIR/tests/e2e/lib.sh"
KARVELO_STANDIN_VM=${KARVELO_STANDIN_VM:-$build/standin_vm.exe}
work=$kit_work
kit_case=setup
for tool in openssl osslsigncode; do
  command -v $tool >/dev/null || { echo "FAIL: $tool is missing; scripts/packages installs it"; exit 1; }
done

# The throw-away signer: a self-signed code-signing certificate whose key is encrypted with a random
# password; all three live in the temporary directory only.
head -c 32 /dev/urandom | base64 >"$work/password"
openssl req -x509 -newkey rsa:2048 -sha256 -days 1 -subj "/CN=Karvelo throw-away test signer" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
  -keyout "$work/key.pem" -passout "file:$work/password" -out "$work/cert.pem" >"$work/openssl.log" 2>&1 ||
  { echo "FAIL: openssl could not make the certificate:"$'\n'"$(cat "$work/openssl.log")"; exit 1; }

sign() {  # sign <in> <out>
  osslsigncode sign -certs "$work/cert.pem" -key "$work/key.pem" -readpass "$work/password" -h sha256 \
    -n "Karvelo signing test" -in "$1" -out "$2" >"$work/sign.log" 2>&1 ||
    kit_fail "osslsigncode could not sign $(basename "$1"):"$'\n'"$(cat "$work/sign.log")"
}

# Runs osslsigncode verify with the throw-away certificate as the trusted root; sets verify_status
# and verify_log.
verify() {  # verify <file>
  osslsigncode verify -in "$1" -CAfile "$work/cert.pem" >"$work/verify.log" 2>&1
  verify_status=$?
  verify_log=$(tr -d '\r' <"$work/verify.log")
}

digest() {  # digest <Current|Calculated>: the message digest verify printed under that name
  sed -n "s/^$1 message digest *: *\([0-9A-Fa-f]*\).*/\1/p" <<<"$verify_log"
}

expect_signed() {  # expect_signed <file>: a SHA-256 signature whose digest is the file's own
  verify "$1"
  local current calculated
  current=$(digest Current) calculated=$(digest Calculated)
  if [ $verify_status -ne 0 ] || [ -z "$current" ] || [ "$current" != "$calculated" ] ||
    ! grep -qE '^Message digest algorithm *: SHA256' <<<"$verify_log" ||
    ! grep -qE '^Signature verification: ok *$' <<<"$verify_log"; then
    kit_fail "osslsigncode verify does not accept $(basename "$1") (status $verify_status):"$'\n'"$verify_log"
  fi
}

expect_refused() {  # expect_refused <file> <the line verify must print>
  verify "$1"
  if [ $verify_status -eq 0 ] || grep -qE '^Signature verification: ok' <<<"$verify_log" ||
    ! grep -qF -- "$2" <<<"$verify_log"; then
    kit_fail "osslsigncode verify should refuse $(basename "$1") with '$2' (status $verify_status):"$'\n'"$verify_log"
  fi
}

# A console launcher: the stand-in VM's output reaches the launcher's standard output and its exit
# code is the launcher's, and the recorded command line shows the configuration's class and arguments.
printf 'mainclassname=signed.Main\narguments=from-the-configuration\njvmsearch=javahome\nembedjar=true\nskel_Console=1\n' \
  >"$work/first.properties"
sed 's/^arguments=.*/arguments=from-the-second-configuration/' "$work/first.properties" >"$work/second.properties"

for bits in 64 32; do
  launcher=launcher$bits
  launcher=${!launcher}
  kit_case="win$bits"
  "$packer" --launcher "$launcher" --config "$work/first.properties" --jar "$jar" -o "$work/app$bits.exe" \
    2>"$work/pack.err" || { kit_fail "packing failed: $(cat "$work/pack.err")"; continue; }

  kit_case="win$bits signed"
  sign "$work/app$bits.exe" "$work/signed$bits.exe"
  expect_signed "$work/signed$bits.exe"
  kit_expect_equal "what --show says of the signature" yes \
    "$("$packer" --show "$work/signed$bits.exe" | sed -n 's/^signed: \(yes\) (a certificate table of .*/\1/p')"

  kit_case="win$bits signed, one byte of the signed content changed"
  cp "$work/signed$bits.exe" "$work/damaged$bits.exe"
  at=$(($(stat -c %s "$work/app$bits.exe") / 2))
  byte=$(od -An -tu1 -j "$at" -N1 "$work/damaged$bits.exe" | tr -d ' ')
  printf "\\$(printf '%03o' $((byte ^ 0xff)))" | dd of="$work/damaged$bits.exe" bs=1 seek="$at" conv=notrunc status=none
  expect_refused "$work/damaged$bits.exe" "MISMATCH"

  kit_case="win$bits signed, packed again"
  "$packer" --launcher "$work/signed$bits.exe" --config "$work/second.properties" --jar "$jar" \
    -o "$work/repacked$bits.exe" 2>"$work/pack.err" || { kit_fail "repacking failed: $(cat "$work/pack.err")"; continue; }
  kit_expect_equal "the packer's warning" \
    "karvelo-pack: WARNING: the launcher's signature was removed: packing changes the signed bytes; sign the output again" \
    "$(cat "$work/pack.err")"
  expect_refused "$work/repacked$bits.exe" "No signature found"
  kit_expect_equal "what --show says of the signature" "signed: no" "$("$packer" --show "$work/repacked$bits.exe" | grep '^signed: ')"
done

# The signed launcher and the one packed from it, run under Wine with a stand-in VM as JAVA_HOME.
e2e_wine_setup "$build" signing
bin=$C/vms/jre/bin
e2e_standin "$bin/java.exe" 'java version "1.6.0_45"'
printf 'printed by the VM\r\n' >"$bin/java.output.txt"
printf '7' >"$bin/java.exit-code.txt"

run() {  # run <file> <the configuration's arguments>
  [ -f "$1" ] || { kit_fail "nothing to run: $(basename "$1") was not made"; return; }
  cp "$1" "$C/app/app.exe"
  rm -f "$bin/standin-record.txt"
  (cd "$C/app" && JAVA_HOME='C:\vms\jre' timeout 120 "$KARVELO_SOURCE_DIR/scripts/wine-run" 'C:\app\app.exe' \
    >"$work/stdout" 2>"$work/stderr" </dev/null)
  local status=$?
  kit_expect_equal "the launcher's exit code, the VM's (124: it did not end in time)" 7 "$status"
  kit_expect_equal "the launcher's standard output" "printed by the VM" "$(tr -d '\r' <"$work/stdout")"
  kit_expect_equal "the VM's command line" \
    "C:\\vms\\jre\\bin\\java.exe  -classpath \"$(e2e_archive_copy "$jar")\" signed.Main $2" \
    "$(e2e_recorded "$bin" | tail -n 1)"
}

kit_case="the signed win64 launcher under Wine"
run "$work/signed64.exe" from-the-configuration
kit_case="the win64 launcher packed from the signed one, under Wine"
run "$work/repacked64.exe" from-the-second-configuration

kit_finish
