#!/usr/bin/env bash
# Makes the Debian package from a built tree, unpacks it into a scratch root and checks what an
# installed system would run: the programs start, the menu entry is valid, the access rule and
# the 1-Wire options are in place, the program's modules and their libraries are there, and
# lintian finds neither error nor warning. The package and lintian's verdict are kept in
# BUILD_DIR/package-check and made again only when a program or a file of dist/ is newer, so a
# rerun of the suite does not pay for them twice.
# Usage: check-package.sh SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail
source_dir="$1"
build="$2"
version="$3"
kept="$build/package-check"
deb="$kept/k5t_${version}_amd64.deb"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

inputs=("$build"/bin/k5t "$build"/bin/k5t-cli "$build"/bin/k5t-emulator
        "$build"/lib/k5t/modules/*.so "$build/CPackConfig.cmake"
        "$source_dir"/dist/* "$source_dir"/dist/man/*)
stale=0
[ -f "$deb" ] || stale=1
for input in "${inputs[@]}"; do
  [ "$stale" -eq 1 ] && break
  [ "$input" -nt "$deb" ] && stale=1
done
if [ "$stale" -eq 1 ]; then
  rm -rf "$kept"
  cpack --config "$build/CPackConfig.cmake" -B "$kept" > "$scratch/cpack.log" 2>&1 \
    || { cat "$scratch/cpack.log" >&2; fail "cpack"; }
  rm -rf "$kept/_CPack_Packages"
fi
[ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$kept")"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
export QT_QPA_PLATFORM=offscreen
for program in k5t-cli k5t-emulator k5t; do
  "$root/usr/bin/$program" --help > "$scratch/help.txt" 2>&1 || fail "$program --help"
  grep -q -- "--help" "$scratch/help.txt" || fail "$program --help printed no options"
done

desktop-file-validate "$root/usr/share/applications/k5t.desktop" || fail "desktop entry"
grep -qx 'Exec=k5t --menu' "$root/usr/share/applications/k5t.desktop" || fail "menu command"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/k5t.svg" ] || fail "icon"
rules="$root/usr/lib/udev/rules.d/70-k5t.rules"
grep -q 'SUBSYSTEM=="tty", ATTRS{idVendor}=="0403", TAG+="uaccess"' "$rules" \
  || fail "udev rule for FTDI serial ports"
grep -q 'ATTR{idVendor}=="04fa", ATTR{idProduct}=="2490", TAG+="uaccess"' "$rules" \
  || fail "udev rule for the 1-Wire adapter"
grep -qx 'options wire timeout=1 slave_ttl=3' "$root/usr/lib/modprobe.d/k5t-w1.conf" \
  || fail "w1 options"
zcat "$root/usr/share/man/man1/k5t-cli.1.gz" | grep -q '^\.TH K5T-CLI 1' || fail "manual page"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6core6' || fail "dependencies not computed"
# The programs load the chart and the print preview from lib/k5t/modules.
for module in k5t-charts; do
  file="$root/usr/lib/k5t/modules/$module.so"
  [ -f "$file" ] || fail "$module module"
  ! ldd "$file" | grep -q 'not found' || fail "$module module's libraries"
done
for library in libqt6charts6 libqt6serialport6; do
  dpkg-deb -f "$deb" Depends | grep -q "$library" || fail "modules' dependency $library"
done

if command -v lintian > /dev/null; then
  verdict="$kept/lintian.txt"
  if [ ! -f "$verdict" ] || [ "$deb" -nt "$verdict" ]; then
    lintian --fail-on error,warning "$deb" > "$scratch/lintian.txt" 2>&1 \
      || { cat "$scratch/lintian.txt" >&2; fail "lintian"; }
    mv "$scratch/lintian.txt" "$verdict"
  fi
  cat "$verdict"
fi
echo "package $(basename "$deb") checked"
