#!/usr/bin/env bash
# Makes a show's release: one folder, packed as OUT.tar.gz, that plays on a Linux machine
# without vek installed.
#   scripts/release-show.sh [--no-build] SHOW_DIR OUT.tar.gz
# A show is a folder anyone may hand on: before anything is written, the show must check
# without errors (demo --check: its paths, the scenes converted here among them, stay inside
# it) and every link in it must stay inside it; otherwise nothing is made. Links that stay
# inside are packed as the files they lead to.
# The folder (named after OUT) holds
#   run      the start script: ./run [player options], e.g. ./run --window, ./run --render show.mkv
#   bin/     the player
#   lib/     the engine, the platform library, the import plug-in and every shared library they
#            need that a Debian desktop does not have (C runtime, OpenGL, Mesa and X11 stay out)
#   show/    the show's data, every scene of engine3D already converted to its binary file
# Builds with build/ (or BUILD_DIR) first, unless --no-build says it is built; the player
# reads its show from show/, so output paths given to ./run land there too.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_first=1
if [ "${1:-}" = "--no-build" ]; then
  build_first=0
  shift
fi
if [ $# -ne 2 ]; then
  echo "usage: scripts/release-show.sh [--no-build] SHOW_DIR OUT.tar.gz" >&2
  exit 2
fi
[ -f "$1/demotest.xml" ] || { echo "release-show: $1 holds no demotest.xml" >&2; exit 2; }
case "$2" in *.tar.gz) ;; *) echo "release-show: the release must be a .tar.gz file: $2" >&2; exit 2 ;; esac
show=$(cd "$1" && pwd -P)
out_dir=$(cd "$(dirname "$2")" && pwd)
out=$out_dir/$(basename "$2")
name=$(basename "$out" .tar.gz)

if [ "$build_first" = 1 ]; then
  "$root/scripts/install-deps.sh"
  "$root/scripts/build.sh" >/dev/null
fi
build=$(cd "${BUILD_DIR:-$root/build}" && pwd)
refuse() { echo "release-show: $*; no release made" >&2; exit 1; }

# Inside the show: a path that, with every link followed, stays below the show's folder.
inside_show() {
  local resolved
  resolved=$(realpath -m -- "$1")
  [ "$resolved" = "$show" ] || [ "${resolved#"$show"/}" != "$resolved" ]
}
while IFS= read -r -d '' link; do
  inside_show "$link" || refuse "${link#"$show"/} is a link that leads out of the show (to $(readlink -- "$link"))"
done < <(find "$show" -type l -print0)
# The player's own check: what it calls an error would go wrong for whoever plays the
# release, and it names every path of the script that leads out of the show.
if ! report=$("$build/bin/demo" --check --dir "$show" 2>&1); then
  printf '%s\n' "$report" >&2
  refuse "demo --check finds errors in $show"
fi

work=$(mktemp -d)
partial=
trap 'rm -rf "$work" ${partial:+"$partial"}' EXIT
cmake --install "$build" --prefix "$work/installed" --strip >/dev/null
installed_lib=$(cd "$work/installed" && ls -d lib*/libvekEngineFW.so | xargs dirname)
release=$work/$name
mkdir -p "$release/bin" "$release/lib"
cp "$work/installed/bin/demo" "$release/bin/"
cp "$work/installed/$installed_lib"/lib{vekEngineFW,vekPlatform,VEK_Import}.so "$release/lib/"

# The shared libraries every desktop has and a release must take from the machine: the C and
# C++ runtimes, OpenGL (glvnd's libraries, Mesa's GBM and DRM) and the X11 and Wayland client
# libraries, which belong to the machine's graphics driver. Everything else is bundled.
system_library='^(ld-linux-x86-64|lib(c|m|dl|rt|pthread|resolv|util|mvec|anl)|libstdc\+\+|libgcc_s|lib(GL|GLX|GLdispatch|OpenGL|EGL|gbm|drm|glapi)|libX(11|11-xcb|ext|au|dmcp|render|fixes|i|randr|cursor|inerama|ss|xf86vm)|libxcb|libwayland-(client|server))\.so\.[0-9.]+$'
# ldd's lines read "name => /path/of/it (0xaddress)"; the path may hold spaces.
needed=$(LD_LIBRARY_PATH="$release/lib" ldd "$release/bin/demo" "$release"/lib/*.so |
  sed -n 's/^[[:space:]]*[^[:space:]]* => \(\/.*\) (0x[0-9a-f]*)$/\1/p' | sort -u)
while IFS= read -r library; do
  file=$(basename "$library")
  [[ $file =~ $system_library ]] && continue
  [ -e "$release/lib/$file" ] || cp -L "$library" "$release/lib/$file"
done <<<"$needed"
missing=$(LD_LIBRARY_PATH="$release/lib" ldd "$release/bin/demo" "$release"/lib/*.so | grep 'not found' || true)
if [ -n "$missing" ]; then
  echo "release-show: libraries not found: $missing" >&2
  exit 1
fi

cat >"$release/run" <<'EOF'
#!/bin/sh
# Plays the show in show/ with the player and libraries of this folder; arguments go to the
# player (./run --help lists them). Output files (--render, --capture...) land in show/.
here=$(cd "$(dirname "$0")" && pwd)
LD_LIBRARY_PATH="$here/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" exec "$here/bin/demo" --dir "$here/show" "$@"
EOF
chmod +x "$release/run"

# The show's data without the logs of earlier runs, its links (all inside) packed as what
# they lead to; then every scene that imports an ASE file is converted now, so the release
# plays without running the converter (the plug-in stays for the scenes that still ask for
# an import when the show starts).
mkdir -p "$release/show"
(cd "$show" && tar -chf - --exclude='./Loader.LOG' --exclude='./Zalpha.log' --exclude='./debug.log' \
  --exclude='./*XMLScriptError.LOG' .) | tar -xf - -C "$release/show"
script=$release/show/demotest.xml
scenes=$(xmllint --xpath 'count(/demoproject/engine3D/scene)' "$script" 2>/dev/null || echo 0)
for ((i = 1; i <= scenes; i++)); do
  scene="/demoproject/engine3D/scene[$i]"
  ase=$(xmllint --xpath "string($scene/@ASE)" "$script")
  file=$(xmllint --xpath "string($scene/@file)" "$script")
  import=$(xmllint --xpath "number($scene/@import)" "$script")
  if [ "$import" = "1" ] && [ -n "$ase" ] && [ -n "$file" ]; then
    # The scene (checked above to lie inside) reads only from the show's folder, as at start.
    (cd "$release/show" && "$build/bin/ase2vek" "$ase" "$file" --allow . >/dev/null) ||
      { echo "release-show: scene $i: $ase could not be converted" >&2; exit 1; }
  fi
  if [ -n "$file" ] && [ ! -f "$release/show/$file" ]; then
    echo "release-show: scene $i: its scene file $file is missing" >&2
    exit 1
  fi
done
rm -f "$release/show/debug.log"

# Written beside OUT and renamed at the end, so OUT is whole or as it was.
partial=$(mktemp "$out_dir/.$name.XXXXXX")
tar -czf "$partial" -C "$work" "$name"
chmod 644 "$partial"
mv "$partial" "$out"
echo "release-show: wrote $out ($(du -k "$out" | cut -f1) KB packed, $(du -sk "$release" | cut -f1) KB unpacked)"
