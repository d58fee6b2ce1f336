#!/usr/bin/env bash
# Fails when the build uses a Debian package that scripts/install-deps does not bring.
# A package installed by hand on one machine lets the build pass there and fail on the next new
# one; this finds it on the machine where it was installed.
#
# What the build uses: every package configuration CMake found (the *_DIR entries of the cache)
# and every shared library the built programs load (ldd). Each file is mapped to its owning package
# (dpkg -S), which must be in the dependency closure of install-deps' list (no recommends), or of
# priority required or important (present on every Debian system).
#
#   check-build-deps.sh INSTALL_DEPS BUILD_DIR
set -euo pipefail
install_deps="$1"
build_dir="$(cd "$2" && pwd)"

declare -A allowed=()
allow_closure() {
  local name
  while read -r name; do
    [ -n "$name" ] && allowed["$name"]=1
  done < <(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
             --no-replaces --no-enhances "$@" 2>/dev/null |
           sed -n -e 's/^\([^ <][^ ]*\)$/\1/p' -e 's/^ *|\?\(Pre\)\?Depends: \([^ <][^ ]*\)$/\2/p')
}

mapfile -t listed < <("$install_deps" --list)
[ ${#listed[@]} -gt 0 ] || { echo "install-deps lists no package" >&2; exit 2; }
mapfile -t base < <(dpkg-query -W -f='${Package} ${Priority}\n' |
                    awk '$2 == "required" || $2 == "important" { print $1 }')
allow_closure "${listed[@]}"
allow_closure "${base[@]}"
for name in "${listed[@]}"; do
  allowed["$name"]=1
done

# Files the build uses, each with where it was found.
declare -A uses=()
use() {
  case "$1" in "$build_dir"/*) return 0 ;; esac
  uses["$1"]=1
}

# A *_DIR entry names the folder of a package configuration. The folder may hold other packages'
# files too (Qt's plugin configurations), so the configuration named after the entry is taken.
while IFS='=' read -r entry dir; do
  name="${entry%_DIR:PATH}"
  for config in "$dir/${name}Config.cmake" "$dir/${name,,}-config.cmake"; do
    [ -f "$config" ] && use "$config"
  done
done < <(grep -E '^[A-Za-z0-9_]+_DIR:PATH=/' "$build_dir/CMakeCache.txt")

while IFS= read -r program; do
  while IFS= read -r library; do
    use "$library"
  done < <(ldd "$program" 2>/dev/null | sed -n 's/^.* => \(\/[^ ]*\) (0x.*$/\1/p')
done < <(find "$build_dir/bin" "$build_dir/lib" -type f \( -perm -u+x -o -name '*.so' \) 2>/dev/null |
           while IFS= read -r file; do
             [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] && echo "$file"
           done)
[ ${#uses[@]} -gt 0 ] || { echo "found nothing the build uses in $build_dir" >&2; exit 2; }

# dpkg's list names a file either under /usr or under the old top-level folder that /usr merged,
# and a library often through its symbolic link: every spelling is asked in one query.
variants() {
  local file="$1" real
  real="$(readlink -f "$file")"
  printf '%s\n' "$file" "$real" "${file#/usr}" "/usr$file" "${real#/usr}" "/usr$real"
}
declare -A owner=()
while IFS= read -r line; do
  owner["${line#*: }"]="${line%%:*}"
done < <(for file in "${!uses[@]}"; do variants "$file"; done | sort -u |
         xargs dpkg -S 2>/dev/null | grep -v '^diversion ')

declare -A used=()
unowned=0
for file in "${!uses[@]}"; do
  package=""
  while IFS= read -r candidate; do
    package="${owner[$candidate]:-}"
    [ -n "$package" ] && break
  done < <(variants "$file")
  if [ -z "$package" ]; then
    echo "no Debian package owns $file"
    unowned=1
    continue
  fi
  package="${package%%,*}"
  used["$package"]+="${used[$package]:+, }$file"
done

missing=0
for package in $(printf '%s\n' "${!used[@]}" | sort); do
  if [ -z "${allowed[$package]:-}" ]; then
    echo "the build uses $package, which install-deps does not bring: ${used[$package]}"
    missing=1
  fi
done
[ "$missing" -eq 0 ] && [ "$unowned" -eq 0 ] || exit 1
echo "every package the build uses (${#used[@]}) comes with install-deps"
