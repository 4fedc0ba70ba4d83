#!/usr/bin/env bash
# One command from a fresh Debian 12 machine to the open program: installs
# what is missing, builds everything, and starts Kestrum.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec build/native/bin/kestrum
