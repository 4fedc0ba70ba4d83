#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12: Debian packages
# (with sudo when not root) and the pinned npm packages. Safe to run again;
# it only installs what is missing.
#
# Node.js is Debian's own nodejs package (18.20 on Debian 12 with its
# security updates) unless a node is already on the PATH; 18.19 or later
# is needed (the test runner's --test-concurrency). Node 20 works as well.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev
  nlohmann-json3-dev libzip-dev libbrotli-dev libpng-dev liblzo2-dev dpkg-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  emscripten
  xvfb xauth chromium
  # A face with Chinese glyphs, so the zh-CN texts render (and their snapshots show them).
  fonts-wqy-microhei
)
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing Debian packages: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Node 18.19 is the oldest whose test runner takes every option the tests pass.
if ! node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 18 || (a === 18 && b >= 19) ? 0 : 1)'; then
  echo "setup: Node.js 18.19 or later is needed; $(command -v node) is $(node --version)." >&2
  echo "setup: on Debian 12, 'sudo apt-get update && sudo apt-get install nodejs' brings 18.20 from bookworm-security." >&2
  exit 1
fi

# npm packages, exactly as pinned in package-lock.json.
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  echo "setup: installing npm packages"
  npm ci --no-audit --no-fund
fi

# LZO for the WebAssembly build: Debian ships the library only natively, so
# the engine module compiles minilzo from Debian's own lzo2 source package.
# Fetched once into build/third_party/lzo2 (the wasm build reads it there).
lzo_dir=build/third_party/lzo2
if [ ! -f "$lzo_dir/minilzo/minilzo.c" ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  # The source entry uses the same mirror and suite as the binary packages.
  if ! apt-get source --print-uris lzo2 >/dev/null 2>&1; then
    suite="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    echo "setup: adding a deb-src entry for $suite (Debian's lzo2 source package)"
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$suite" "$suite" | $sudo tee /etc/apt/sources.list.d/kestrum-deb-src.sources >/dev/null
    $sudo apt-get update -q
  fi
  echo "setup: fetching Debian's lzo2 source package"
  fetch_dir="$(mktemp -d)"
  chmod 755 "$fetch_dir"   # apt fetches as its own user
  (cd "$fetch_dir" && apt-get source -q lzo2 >/dev/null)
  src="$(find "$fetch_dir" -mindepth 1 -maxdepth 1 -type d -name 'lzo2-*' | head -n 1)"
  if [ -z "$src" ] || [ ! -f "$src/minilzo/minilzo.c" ]; then
    echo "setup: Debian's lzo2 source package has no minilzo/minilzo.c" >&2
    rm -rf "$fetch_dir"
    exit 1
  fi
  rm -rf "$lzo_dir"
  mkdir -p "$(dirname "$lzo_dir")"
  mv "$src" "$lzo_dir"
  rm -rf "$fetch_dir"
fi
