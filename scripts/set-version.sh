#!/usr/bin/env bash
# Sets the product version: writes VERSION, the one source that CMake and the
# front end's bundler read, and the copies npm keeps in package.json and
# package-lock.json. The source checks fail while these disagree.
#   scripts/set-version.sh 0.2.0-beta.1
set -euo pipefail
cd "$(dirname "$0")/.."
version="${1:-}"
if ! [[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+(-[0-9A-Za-z.-]+)?$ ]]; then
  echo "usage: scripts/set-version.sh MAJOR.MINOR.PATCH[-pre.release]" >&2
  exit 2
fi
printf '%s\n' "$version" > VERSION
npm version "$version" --no-git-tag-version --allow-same-version > /dev/null
echo "version set to $version; rebuild to carry it into the programs"
