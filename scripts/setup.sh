#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine and fetches
# the Debian source packages of TinyXML and hidapi into a cache outside the
# checkout (OVEL_DEPS_CACHE, default ~/.cache/ovel-deps of the calling user),
# so that another checkout on the machine finds them there.
# Idempotent: run it as often as you like (as root).
set -euo pipefail
if [ -z "${OVEL_DEPS_CACHE:-}" ] && [ -n "${SUDO_USER:-}" ]; then
  OVEL_DEPS_CACHE="$(getent passwd "$SUDO_USER" | cut -d: -f6)/.cache/ovel-deps"
fi
deps="${OVEL_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ovel-deps}"

packages=(
  cmake ninja-build dpkg-dev ccache
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools
  wine wine64 xvfb xauth x11-utils
  googletest locales
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation2 fonts-wine fonts-wqy-microhei
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

have_deb_src() {
  grep -rqsE '^\s*(Types:.*deb-src|deb-src\s)' /etc/apt/sources.list /etc/apt/sources.list.d/
}

updated=0
apt_update() { [ "$updated" = 1 ] || { apt-get update -qq; updated=1; }; }

if ! have_deb_src; then
  # Mirror every Debian "deb" entry as "deb-src" so apt-get source works.
  out=/etc/apt/sources.list.d/ovel-deb-src.sources
  python3 - "$out" <<'PY'
import glob, re, sys
out = sys.argv[1]
stanzas = []
for f in glob.glob('/etc/apt/sources.list.d/*.sources'):
    for block in re.split(r'\n\s*\n', open(f).read()):
        if re.search(r'^Types:.*\bdeb\b', block, re.M) and 'debian' in block:
            stanzas.append(re.sub(r'^Types:.*$', 'Types: deb-src', block.strip(), flags=re.M))
try:
    for line in open('/etc/apt/sources.list'):
        line = line.strip()
        if line.startswith('deb ') and 'debian' in line:
            parts = line.split()[1:]
            opts = []
            if parts and parts[0].startswith('['):
                opts = [parts.pop(0)]
            uri, suite, comps = parts[0], parts[1], parts[2:]
            stanzas.append('Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s' % (uri, suite, ' '.join(comps)))
except FileNotFoundError:
    pass
open(out, 'w').write('\n\n'.join(stanzas) + '\n')
PY
  updated=0
fi

if [ ${#missing[@]} -gt 0 ]; then
  apt_update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Debian source packages, unpacked (with Debian's patches) under <cache>/src.
mkdir -p "$deps/src"
fetch_source() {
  local pkg=$1 marker="$deps/src/$1.dir"
  if [ -f "$marker" ] && [ -d "$(cat "$marker")" ]; then return; fi
  apt_update
  local tmp; tmp=$(mktemp -d "$deps/src/.fetch.XXXXXX")
  (cd "$tmp" && apt-get source -qq "$pkg" >/dev/null 2>&1 || apt-get source "$pkg")
  local dir; dir=$(find "$tmp" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [ -n "$dir" ] || { echo "setup: apt-get source $pkg unpacked nothing" >&2; exit 1; }
  rm -rf "$deps/src/$pkg"
  mv "$dir" "$deps/src/$pkg"
  rm -rf "$tmp"
  echo "$deps/src/$pkg" > "$marker"
}
fetch_source tinyxml
fetch_source hidapi
if [ -n "${SUDO_USER:-}" ]; then chown -R "$SUDO_USER:" "$deps"; fi

echo "setup: done"
