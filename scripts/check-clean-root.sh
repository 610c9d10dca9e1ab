#!/usr/bin/env bash
# Checks the Debian package and a show's release on a clean machine: a minimal Debian 12 root
# (debootstrap --variant=minbase, from the archive apt uses here) with only the graphics
# libraries every desktop has added (OpenGL and EGL with Mesa's drivers, the X11 client
# libraries).
#   scripts/check-clean-root.sh        (as root; needs Debian's archive; a few minutes)
# 1. builds the package (scripts/package.sh) and the sample show's release (scripts/release-show.sh)
# 2. in the root (chroot), unpacks the release and plays 3 s of the show headless with ./run
# 3. installs the package there with apt, runs demo --version, plays the sample show with the
#    installed player (its plug-in converting the scene that imports), and runs demo --check
#    on the show when the player knows --check
# Not part of CI: it downloads and unpacks a Debian system. Prints how long it took.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "check-clean-root: run as root (debootstrap and chroot need it)" >&2
  exit 2
fi
command -v debootstrap >/dev/null || { apt-get update -qq && apt-get install -y -qq debootstrap; }
build=${BUILD_DIR:-$root/build}
started=$SECONDS

work=$(mktemp -d /var/tmp/vek-clean-root.XXXXXX)
chroot_dir=$work/root
debootstrap=
cleanup() {
  if [ -n "$debootstrap" ]; then kill "$debootstrap" 2>/dev/null || true; wait "$debootstrap" 2>/dev/null || true; fi
  for mount in proc dev; do
    mountpoint -q "$chroot_dir/$mount" && umount -l "$chroot_dir/$mount"
  done
  rm -rf --one-file-system "$work"   # never into a mount left behind
}
trap cleanup EXIT
step() { echo "check-clean-root: [$((SECONDS - started)) s] $*"; }

# The Debian archive of apt's own sources (one-line or deb822 format), else Debian's own.
mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
  awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }' || true)
if [ -z "$mirror" ]; then
  mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
    awk '$1 == "URIs:" && $2 ~ /\/debian\/?$/ { print $2; exit }' || true)
fi
mirror=${mirror:-http://deb.debian.org/debian}

step "making a minimal Debian 12 root from $mirror, meanwhile building the package and the sample show's release"
graphics=libgl1,libopengl0,libgl1-mesa-dri,libglx-mesa0,libegl1,libegl-mesa0
x11=libx11-6,libx11-xcb1,libxext6,libxcursor1,libxi6,libxinerama1,libxrandr2,libxss1,libxxf86vm1,libxfixes3,libxrender1
debootstrap --variant=minbase --include="$graphics,$x11" bookworm "$chroot_dir" "$mirror" >"$work/debootstrap.log" 2>&1 &
debootstrap=$!
"$root/scripts/package.sh" >"$work/package.log"
deb=$(ls "$build"/package/vek_*_amd64.deb)
mkdir -p "$work/show"
cp "$root/content/demotest.xml" "$root/content/keys.txt" "$root/content/sync.xml" "$work/show/"
VEK_BIN_DIR=$build/bin "$root/scripts/make-show.sh" "$work/show" >/dev/null
"$root/scripts/release-show.sh" "$work/show" "$work/sample-show.tar.gz"

step "waiting for the root"
wait "$debootstrap" || { tail -20 "$work/debootstrap.log" >&2; exit 1; }
mount -t proc proc "$chroot_dir/proc"
mount --bind /dev "$chroot_dir/dev"
cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf"
in_root() {
  chroot "$chroot_dir" env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME=/root \
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$@"
}
headless=(--no-dialog --window --batch --keys keys.txt --fixed-fps 250)

step "playing the release headless (3 s of show)"
tar -xzf "$work/sample-show.tar.gz" -C "$chroot_dir/opt"
in_root /opt/sample-show/run "${headless[@]}" --frames 750 --capture /tmp/frames --capture-every 250 \
  2>"$work/release.err" || { cat "$work/release.err" >&2; echo "check-clean-root: the release did not play" >&2; exit 1; }
frames=$(ls "$chroot_dir/tmp/frames" | wc -l)
if [ "$frames" -ne 3 ] || grep -q '^\[' "$work/release.err"; then
  cat "$work/release.err" >&2
  echo "check-clean-root: the release played with messages or without its frames ($frames of 3)" >&2
  exit 1
fi
tail -1 "$work/release.err"

step "installing $(basename "$deb") with apt"
cp "$deb" "$chroot_dir/tmp/"
in_root apt-get update -qq >"$work/apt.log" 2>&1 || { tail -20 "$work/apt.log" >&2; exit 1; }
in_root apt-get install -y -qq "/tmp/$(basename "$deb")" >>"$work/apt.log" 2>&1 || { tail -20 "$work/apt.log" >&2; exit 1; }
in_root demo --version
cp -a "$work/show" "$chroot_dir/tmp/show"
status=0
in_root demo --dir /tmp/show "${headless[@]}" --frames 250 2>"$work/package.err" || status=$?
if [ "$status" -ne 0 ] || grep -q '^\[' "$work/package.err" || [ ! -f "$chroot_dir/tmp/show/escena/sample.vek" ]; then
  cat "$work/package.err" >&2
  echo "check-clean-root: the installed player (exit $status) did not play the show without messages," \
    "its plug-in converting escena/sample.ase" >&2
  exit 1
fi
tail -1 "$work/package.err"
if in_root demo --help | grep -q -- '--check'; then
  in_root demo --dir /tmp/show --check
else
  echo "check-clean-root: this player has no --check yet; skipped"
fi

step "passed; release $(du -k "$work/sample-show.tar.gz" | cut -f1) KB packed," \
  "$(du -sk "$chroot_dir/opt/sample-show" | cut -f1) KB unpacked; package $(du -k "$deb" | cut -f1) KB"
