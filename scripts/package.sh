#!/usr/bin/env bash
# Builds the Debian package of everything installed (player, tools, engine library with its
# header, CMake and pkg-config files, import plug-in, documentation) with CPack:
#   scripts/package.sh   ->  build/package/vek_VERSION_amd64.deb (BUILD_DIR/package/ with BUILD_DIR)
# dpkg-shlibdeps computes the package's dependencies from its binaries.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" >/dev/null
build=${BUILD_DIR:-$root/build}
(cd "$build" && cpack -G DEB -B "$build/package" -D CPACK_STRIP_FILES=ON >/dev/null)
deb=$(ls "$build"/package/vek_*_amd64.deb)
echo "package: wrote $deb ($(du -k "$deb" | cut -f1) KB)"
dpkg-deb --field "$deb" Depends
