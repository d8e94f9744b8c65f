#!/bin/sh
# The Windows layout and its install script, run under Wine: the sound
# stand-in stays out of what is installed, a user's own files are never
# replaced, and a second install over the first changes nothing.
#   tests/windows/install_script_test.sh LAYOUT   (out/windows, from make windows)
# Needs WINEPREFIX set; exits non-zero on the first fault.
set -eu
layout=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install_script_test: $*" >&2; exit 1; }

# Runs install.cmd with the host folder given; its output in $work/out.
install() {
  status=0
  wine cmd /c "$(winepath -w "$layout/install.cmd")" "$@" \
    > "$work/out" 2>&1 || status=$?
  tr -d '\r' < "$work/out" > "$work/out.txt"
  return $status
}
# Every file under the host folder with its contents' digest and time.
snapshot() {
  (cd "$host" && find . -type f -exec sha256sum {} + | sort &&
    find . -type f -printf '%p %T@\n' | sort)
}

# The layout: the stand-in apart, the script with CRLF line ends.
[ -f "$layout/README.txt" ] || fail "no README.txt in $layout"
[ -f "$layout/sound-standin/Modules/Plugin/OrbiterSound.dll" ] ||
  fail "no sound-standin/Modules/Plugin/OrbiterSound.dll"
[ -z "$(find "$layout/files" -iname 'OrbiterSound*')" ] ||
  fail "the sound stand-in is in files/, which is installed"
[ "$(grep -c "$(printf '\r')\$" "$layout/install.cmd")" = \
  "$(wc -l < "$layout/install.cmd")" ] || fail "install.cmd has lines without CRLF"

# A host with the real sound add-on and a sound of its own by our name.
host="$work/Host Folder (x86)"
mkdir -p "$host/Modules/Plugin" "$host/Sound/Zelvar"
echo "the real sound add-on" > "$host/Modules/Plugin/OrbiterSound.dll"
echo "the user's own gear sound" > "$host/Sound/Zelvar/Zelvar-Gear.wav"
host_w=$(winepath -w "$host")

install "$host_w" || fail "first install exited $status: $(cat "$work/out.txt")"
grep -q '^  skipped    Sound\\Zelvar\\Zelvar-Gear.wav' "$work/out.txt" ||
  fail "the user's sound was not listed as skipped: $(cat "$work/out.txt")"
[ "$(cat "$host/Sound/Zelvar/Zelvar-Gear.wav")" = "the user's own gear sound" ] ||
  fail "the user's sound was replaced"
[ "$(cat "$host/Modules/Plugin/OrbiterSound.dll")" = "the real sound add-on" ] ||
  fail "the sound add-on was replaced"
(cd "$layout/files" && find . -type f) | while read -r file; do
  [ "$file" = ./Sound/Zelvar/Zelvar-Gear.wav ] && continue
  cmp -s "$layout/files/$file" "$host/$file" || fail "$file was not installed"
done
total=$(cd "$layout/files" && find . -type f | wc -l)
grep -q "^$((total - 1)) installed, 1 skipped" "$work/out.txt" ||
  fail "first install's count: $(tail -1 "$work/out.txt")"

# A second install over the first changes nothing and says so.
before=$(snapshot)
sleep 1  # a file rewritten now would show another time
install "$host_w" || fail "second install exited $status: $(cat "$work/out.txt")"
[ "$(snapshot)" = "$before" ] || fail "the second install changed the host folder"
grep -q "^0 installed, $total skipped" "$work/out.txt" ||
  fail "second install's count: $(tail -1 "$work/out.txt")"

# Without a folder, or with one that is not a host installation: exit 2,
# nothing written.
install && fail "install without a folder succeeded"
[ "$status" = 2 ] || fail "install without a folder exited $status"
mkdir "$work/not-a-host"
install "$(winepath -w "$work/not-a-host")" && fail "installed into a non-host"
[ "$status" = 2 ] || fail "install into a non-host exited $status"
grep -q "has no Modules folder" "$work/out.txt" || fail "$(cat "$work/out.txt")"
[ -z "$(ls -A "$work/not-a-host")" ] || fail "files written into a non-host"
echo "install_script_test: passed"
