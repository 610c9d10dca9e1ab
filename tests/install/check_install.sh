#!/usr/bin/env bash
# The installed tree as its users meet it, after it was moved whole to another folder:
# every program prints the version, a CMake project (find_package) and a plain compiler
# call (pkg-config) build against the engine and call it, and the installed player plays
# the sample show from another folder, its plug-in converting the scene that imports.
#   check_install.sh BUILD_DIR SHOW_DIR VERSION
set -euo pipefail
build=$1 show=$2 version=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/installed" >/dev/null
mv "$work/installed" "$work/moved"
tree=$work/moved
libdir=$(cd "$tree" && dirname lib*/libvekEngineFW.so)
for file in "$libdir/libvekPlatform.so" "$libdir/libVEK_Import.so" include/vekEngineFW.h \
  "$libdir/pkgconfig/vekEngineFW.pc" "$libdir/cmake/vekEngineFW/vekEngineFWConfig.cmake" share/doc/vek/README.md; do
  [ -f "$tree/$file" ] || fail "$file is not installed"
done

for program in demo ase2vek k2d vekscene vekframe vekview vekcontent; do
  answer=$("$tree/bin/$program" --version) || fail "$program --version failed"
  [ "$answer" = "$program (vek) $version" ] || fail "$program --version said: $answer"
  "$tree/bin/$program" --help | grep -qx "$program (vek) $version" || fail "$program --help names no version"
done

# find_package, from a build folder of its own.
cmake -S "$here/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$tree" -DCMAKE_BUILD_TYPE=Release \
  >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; fail "find_package(vekEngineFW) failed"; }
cmake --build "$work/consumer" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "the consumer did not build"; }
mkdir "$work/run-cmake" "$work/run-pkgconfig"
# Without a show folder the engine says that it misses its font: only a failure shows that.
(cd "$work/run-cmake" && "$work/consumer/consumer" 2>"$work/consumer.err") ||
  { cat "$work/consumer.err" >&2; fail "the consumer built with CMake failed"; }

# pkg-config, with the run path the user gives.
pc=$(PKG_CONFIG_PATH="$tree/$libdir/pkgconfig" pkg-config --cflags --libs vekEngineFW)
cc "$here/consumer/consumer.c" $pc -Wl,-rpath,"$tree/$libdir" -o "$work/consumer-pc"
(cd "$work/run-pkgconfig" && "$work/consumer-pc" 2>"$work/consumer.err") ||
  { cat "$work/consumer.err" >&2; fail "the consumer built with pkg-config failed"; }

# The installed player, started from another folder on a copy of the sample show.
[ -f "$show/music.ogg" ] || fail "the sample show has not been made in $show"
cp -r "$show" "$work/show"
rm -f "$work/show/escena/sample.vek" "$work/show/debug.log"
mkdir "$work/elsewhere"
status=0
(cd "$work/elsewhere" && "$tree/bin/demo" --dir "$work/show" --no-dialog --window --batch --fixed-fps 250 --frames 30) \
  >"$work/demo.out" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$work/demo.out" >&2; fail "the installed demo ended with status $status"; }
! grep '^\[' "$work/demo.out" || fail "the installed demo reported the messages above"
grep -q "30 frames presented.*frame limit reached" "$work/demo.out" || { cat "$work/demo.out" >&2; fail "no closing line"; }
[ -f "$work/show/escena/sample.vek" ] || fail "the installed plug-in did not convert escena/sample.ase"
echo "install: the moved tree works (find_package, pkg-config, --version, the sample show)"
