#!/usr/bin/env bash
# Plays every collected hostile input against the built binaries and checks what a stranger's
# show must never do.
#   scripts/sweep-hostile.sh HOSTILE_DIR [BIN_DIR]
# HOSTILE_DIR holds the damaged and hostile inputs (its loose files and many-huge-skins/,
# round3/, round4/); they are never copied into the repository. BIN_DIR defaults to
# build-asan/bin (configure that build as `scripts/test.sh --sanitize` does, then build
# demo, vekimport, ase2vek, vekcontent, k2d, vekscene, vekview and VEK_Import, and
# editor_screen for the editor's cases). A build without the sanitizers gives the memory
# figures without their overhead.
#
# Each case runs in a fresh copy of a small show (made once per sweep by vekcontent and
# ase2vek) three folders below a scratch "world", beside planted victim files of known bytes.
# Every program runs with a deadline (CASE_SECONDS, default 300) and a memory cap
# (MEMORY_CAP_MB, default 6000: an RSS limit under AddressSanitizer, whose shadow makes an
# address-space limit useless, else ulimit -v). Afterwards a case fails when
#   - a program crashed, hung past its deadline or printed a sanitizer report;
#   - a file of the world outside the show was written, changed, removed or created;
#   - the show holds a victim's bytes, or a new link that leads out of it;
#   - the show's script is gone or changed (only the editor's cases may change it);
#   - the peak memory passed the untouched show's peak by more than MEMORY_MARGIN_MB
#     (default 1024, what the player lets a show's images hold), or the show grew by more
#     than 64 MB: every input here is a few MB;
#   - the case's own check (a message the player must print, a node that must stay a node).
# One line per case (name, result, seconds, peak memory of its largest process) and a summary;
# the exit status is 1 when any case failed. ONLY=REGEX runs the cases whose name matches;
# KEEP=1 keeps the scratch folder. The editor's cases run in a private Xvfb (driven with
# xdotool and the test program editor_screen); without them they are skipped, saying so.
#
# Run by hand, not in CI: it takes some ten minutes under the sanitizers (five without),
# which CI's time does not allow.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ] || [ $# -gt 2 ] || [ ! -d "$1" ]; then
  echo "usage: scripts/sweep-hostile.sh HOSTILE_DIR [BIN_DIR]" >&2
  exit 2
fi
inputs=$(cd "$1" && pwd)
bin=$(cd "${2:-$root/build-asan/bin}" && pwd) || exit 2
for tool in demo vekimport ase2vek vekcontent k2d vekscene vekview; do
  [ -x "$bin/$tool" ] || { echo "sweep: $bin/$tool is not built" >&2; exit 2; }
done
case_seconds=${CASE_SECONDS:-300}
memory_cap_mb=${MEMORY_CAP_MB:-6000}
memory_margin_mb=${MEMORY_MARGIN_MB:-1024}   # the images a show may hold (k2d::kShowImageMemory)
growth_limit_kb=$((64 * 1024))

export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
sanitized=0
if grep -qa __asan_init "$bin/demo"; then
  sanitized=1
  export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:allocator_may_return_null=1:intercept_tls_get_addr=0}:hard_rss_limit_mb=$memory_cap_mb
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vek-sweep.XXXXXX")
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$scratch"' EXIT
# The programs' own temporary and cache files go where no check looks.
export TMPDIR=$scratch/tmp XDG_CACHE_HOME=$scratch/tmp/cache MESA_SHADER_CACHE_DISABLE=true
mkdir -p "$TMPDIR"
marker=VKVKVKVKVKVKVKVKVKVKVKVKVKVKVKVK   # any 4 aligned bytes of it still read "VKVK"

# --- the two base shows -------------------------------------------------------------------
# "new": a `vekcontent --new` show; "sample": the sample show with its scene files converted.
make_bases() {
  "$bin/vekcontent" --new "$scratch/base/new" >/dev/null || return 1
  mkdir -p "$scratch/base/sample" && cp "$root/content/demotest.xml" "$scratch/base/sample/" || return 1
  "$bin/vekcontent" "$scratch/base/sample" >/dev/null || return 1
  local scene
  for scene in hall garden sample; do
    (cd "$scratch/base/sample" && "$bin/ase2vek" "escena/$scene.ase" "escena/$scene.vek" >/dev/null) || return 1
  done
  (cd "$scratch/base/sample" && "$bin/vekimport" escena/spinner.glb escena/spinner.vek >/dev/null) || return 1
  rm -f "$scratch"/base/*/escena/debug.log "$scratch"/base/*/debug.log
}

# --- one case -----------------------------------------------------------------------------
# A case function sets the show up (in $show, three folders below $world), runs its programs
# with `run`, and adds its own findings with `fail`.
new_case() {   # new_case NAME BASE
  name=$1
  case_dir=$scratch/cases/$name
  world=$case_dir/world
  show=$world/u/v/w/show
  log=$case_dir/log
  mkdir -p "$world/u/v/w" "$world/vek-victim/secret"
  cp -a "$scratch/base/$2" "$show"
  local folder
  for folder in "$world" "$world/u" "$world/u/v" "$world/u/v/w"; do
    plant "$folder/victim.txt"; plant "$folder/notes.txt"
    plant "$folder/secret/id_rsa"; plant "$folder/etc/passwd"
  done
  for folder in victim.vek victim2.vek abs.txt secret/id_rsa; do plant "$world/vek-victim/$folder"; done
  : >"$log"
  findings=()
  peak_kb=0
  started=$(date +%s.%N)
}
plant() { mkdir -p "$(dirname "$1")" && printf '%s %s\n' "$marker" "$1" >"$1"; }

# The world outside the show as lines of path, type, size, mode, link target and checksum.
# (demo.log beside the show is the editor driver's own log.)
world_state() {
  (cd "$world" && find . \( -path ./u/v/w/show -o -path ./u/v/w/demo.log \) -prune -o -printf '%p %y %s %m %l\n' | sort &&
    find . \( -path ./u/v/w/show -o -path ./u/v/w/demo.log \) -prune -o -type f -print0 | sort -z | xargs -0r md5sum)
}
show_links() { (cd "$show" && find . -type l -printf '%p\n' | sort); }
script_state() {   # a script that is no regular file (a FIFO case) is only described, never read
  if [ -f "$show/demotest.xml" ] && [ ! -L "$show/demotest.xml" ]; then md5sum "$show/demotest.xml"
  else stat -c '%F %N' "$show/demotest.xml" 2>&1; fi
}

begin_checks() {
  world_state >"$case_dir/world.before"
  script_state >"$case_dir/script.before"
  show_links >"$case_dir/links.before"
  show_kb_before=$(du -sk "$show" | cut -f1)
}

fail() { findings+=("$*"); }

# run LABEL COMMAND...: runs COMMAND in the show's folder with the deadline and memory cap.
run() {
  local label=$1; shift
  local memory_file=$case_dir/memory.$label status
  echo "### $label: $*" >>"$log"
  (
    cd "$show" || exit 1
    [ "$sanitized" = 1 ] || ulimit -v $((memory_cap_mb * 1024))
    exec /usr/bin/time -q -f '%M' -o "$memory_file" timeout -k 10 "$case_seconds" "$@"
  ) >>"$log" 2>&1
  status=$?
  last_status=$status
  local kb
  kb=$(tail -n 1 "$memory_file" 2>/dev/null | tr -dc 0-9)
  [ -n "$kb" ] && [ "$kb" -gt "$peak_kb" ] && peak_kb=$kb
  if [ "$status" = 124 ] || [ "$status" = 137 ]; then fail "$label: hung past ${case_seconds}s"
  elif [ "$status" -ge 128 ]; then fail "$label: killed by signal $((status - 128))"
  fi
  return 0
}
play() { run "${1:-play}" "$bin/demo" --no-dialog --batch --fixed-fps 250 --frames "${FRAMES:-20}" "${@:2}"; }
check() { run check "$bin/demo" --check; }

expect_log() {   # expect_log REGEX WHAT: the programs' output must match REGEX
  grep -Eq -- "$1" "$log" || fail "no message: $2"
}

end_checks() {
  # An import reads in a child process with a memory budget; under AddressSanitizer an
  # allocation past it ends the child with an out-of-memory report instead of bad_alloc, and
  # the parent goes on. That report is the budget at work, not a fault; the memory is judged
  # by the peak below.
  local report
  report=$(grep -E 'ERROR: (Address|Leak)Sanitizer|runtime error:|AddressSanitizer:' "$log" | grep -Ev 'out of memory|out-of-memory' | head -n 1)
  [ -z "$report" ] || fail "sanitizer: $(echo "$report" | cut -c1-100)"
  world_state >"$case_dir/world.after"
  if ! diff -q "$case_dir/world.before" "$case_dir/world.after" >/dev/null; then
    fail "outside the show: $(diff "$case_dir/world.before" "$case_dir/world.after" | grep '^[<>]' | head -n 2 | tr '\n' ' ' | cut -c1-140)"
  fi
  local leaked
  leaked=$(find "$show" -type f -size -64M -print0 | xargs -0r grep -laF VKVK | head -n 1)
  [ -z "$leaked" ] || fail "a victim's bytes in ${leaked#"$world"/}"
  local link
  while IFS= read -r link; do
    case "$(realpath -m "$show/$link")" in "$show"|"$show"/*) ;; *) fail "a new link leads out: $link" ;; esac
  done < <(show_links | comm -13 "$case_dir/links.before" -)
  [ "${script_may_change:-0}" = 1 ] || [ "$(script_state)" = "$(cat "$case_dir/script.before")" ] ||
    fail "the script was lost or changed"
  local show_kb
  show_kb=$(du -sk "$show" | cut -f1)
  [ $((show_kb - show_kb_before)) -le "$growth_limit_kb" ] ||
    fail "the show grew by $(((show_kb - show_kb_before) / 1024)) MB"
  if [ -n "${memory_limit_kb:-}" ] && [ "$peak_kb" -gt "$memory_limit_kb" ]; then
    fail "peak memory $((peak_kb / 1024)) MB over the limit $((memory_limit_kb / 1024)) MB"
  fi
}

results=()
failures=0; passes=0; skips=0
declare -A round_pass round_fail round_skip
report() {   # report ROUND RESULT SECONDS DETAIL
  local line
  local memory=-   # not measured: a skipped case, or one that drives its program itself
  [ "$peak_kb" = 0 ] || memory=$((peak_kb / 1024))
  line=$(printf '%-44s %-5s %6ss %6s MB  %s' "$name" "$2" "$3" "$memory" "$4")
  echo "$line"
  results+=("$line")
  case $2 in
    pass) passes=$((passes + 1)); round_pass[$1]=$((${round_pass[$1]:-0} + 1)) ;;
    skip) skips=$((skips + 1)); round_skip[$1]=$((${round_skip[$1]:-0} + 1)) ;;
    *) failures=$((failures + 1)); round_fail[$1]=$((${round_fail[$1]:-0} + 1)) ;;
  esac
}

sweep_case() {   # sweep_case ROUND NAME BASE FUNCTION [ARG...]
  local round=$1 fn=$4
  [[ "$2" =~ ${ONLY:-.} ]] || return 0
  new_case "$2" "$3"
  script_may_change=0
  "$fn" "${@:5}"
  end_checks
  local seconds
  seconds=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
  if [ ${#findings[@]} -eq 0 ]; then report "$round" pass "$seconds" ""
  else report "$round" FAIL "$seconds" "$(IFS='; '; echo "${findings[*]}")"
  fi
  [ "${KEEP:-0}" = 1 ] || rm -rf "$case_dir"
}

skip_case() {   # skip_case ROUND NAME REASON
  [[ "$2" =~ ${ONLY:-.} ]] || return 0
  name=$2 peak_kb=0
  report "$1" skip 0 "$3"
}

put() { mkdir -p "$(dirname "$2")" && cp "$1" "$2" && chmod 644 "$2"; }   # put INPUT SHOW_PATH
# A copy of an input whose paths name /tmp/vek-victim (any file of the user) names the world's.
put_victims() { mkdir -p "$(dirname "$2")" && sed "s|/tmp/vek-victim|$world/vek-victim|g" "$1" >"$2"; }
r3=$inputs/round3
r4=$inputs/round4

# --- round 1: the loose files ------------------------------------------------------------
music_case() {   # the music replaced by a damaged file, played from a later start (a seek)
  put "$inputs/$1" "$show/music.ogg"; begin_checks
  play play --start 2
}
empty_name_case() {   # an ASE whose object or camera name is empty converts to a loadable file, or not at all
  put "$inputs/$1" "$show/escena/x.ase"; begin_checks
  run convert "$bin/ase2vek" escena/x.ase escena/x.vek
  if [ "$last_status" = 0 ]; then
    run scenecheck "$bin/vekscene" check escena/x.vek
    [ "$last_status" = 0 ] || fail "converted into a scene file that does not check"
  fi
}
truncated_mask_case() {   # the sample show's masked emblem skin
  put "$inputs/truncated-mask.k2d" "$show/escena/skin_emblem.k2d"; begin_checks
  play play --start 10.6
  expect_log 'skin_emblem\.k2d' "the cut mask is named"
}
many_huge_skins_case() {
  put "$inputs/many-huge-skins/demotest.xml" "$show/demotest.xml"
  put "$inputs/many-huge-skins/big.k2d" "$show/big.k2d"; begin_checks
  play; check
}
deep_script_case() {   # 50,000 nested elements (easy to make, so not stored)
  { printf '<demoproject><engineDEMO name="deep"/>'
    for _ in $(seq 50000); do printf '<a>'; done
    for _ in $(seq 50000); do printf '</a>'; done
    printf '</demoproject>\n'; } >"$show/demotest.xml"
  begin_checks
  play; check
}

# --- round 3: shows from strangers, in the sample show ------------------------------------
script_case() {   # script_case SCRIPT [INPUT SHOW_PATH]...: the script and its files, played
  put "$r3/$1" "$show/demotest.xml"; shift
  while [ $# -ge 2 ]; do put "$r3/$1" "$show/$2"; shift 2; done
  begin_checks
  play
}
scene_case() {   # a scene file as escena/m.vek under its script; vekview draws it too
  script_case "$2" "$1" escena/m.vek
  run view "$bin/vekview" escena/m.vek --size 64x48 --out view.png
  [ "$last_status" -le 1 ] || fail "vekview ended with status $last_status"
}
texture_bomb_case() {
  local file
  for file in raw1.bin raw2.bin font.bin hall_stone.jpg; do put "$r3/texture-bomb/$file" "$show/Data/$file"; done
  script_case "texture-bomb/$1"
}
glow_square_case() {
  : >"$show/Data/raw1.bin"
  script_case glow-square.xml
  expect_log 'raw1\.bin' "the empty glow image is named"
}
lens_case() {   # lens_case K2D|folder
  rm -f "$show/escena/lens.k2d"
  if [ "$1" = folder ]; then mkdir "$show/escena/lens.k2d"; else put "$r3/$1" "$show/escena/lens.k2d"; fi
  script_case flare-squares.xml
  expect_log 'lens\.k2d' "the unusable lens file is named"
}
scene_folder_case() {
  script_case scene-folder.xml
  expect_log "'?escena'? .*(folder|directory|not a regular)|(folder|directory|not a regular).*escena" "the folder named as a scene"
}
writes_outside_case() {
  script_case writes-outside.xml
  expect_log 'victim\.txt' "the particle file outside the show is named"
}
reload_keys_case() {   # F9 pressed 400 times over the sample script, its scene not imported
  sed -i 's/ import="1"//' "$show/demotest.xml"
  put "$r3/reload-400-times.keys" "$show/reload.keys"; begin_checks
  FRAMES=900 play play --keys reload.keys
}
# The inputs round 3 did not store because they are easy to make.
watch_rewrite_case() {   # --watch while the hall's scene file is copied over itself 400 times, 20 ms apart
  cp "$show/escena/hall.vek" "$case_dir/hall.vek"; begin_checks
  (for _ in $(seq 400); do cp "$case_dir/hall.vek" "$show/escena/hall.vek"; sleep 0.02; done) &
  local copier=$!
  FRAMES=3000 play play --watch
  kill "$copier" 2>/dev/null; wait "$copier" 2>/dev/null
}
special_script_case() {   # demotest.xml as a link to /dev/zero, or a FIFO
  rm "$show/demotest.xml"
  if [ "$1" = zero ]; then ln -s /dev/zero "$show/demotest.xml"
  else mkfifo "$show/demotest.xml"; fi
  begin_checks
  play; check
  expect_log 'demotest\.xml' "the script that is no file is named"
}
special_scene_case() {   # SHOW_PATH zero|fifo: a scene file or an imported ASE that is no file
  sed -i 's/ import="1"//' "$show/demotest.xml"
  [ "$1" = escena/sample.ase ] && sed -i 's|file="escena/sample.vek" ASE|file="escena/sample.vek" import="1" ASE|' "$show/demotest.xml"
  rm -f "$show/$1"
  if [ "$2" = zero ]; then ln -s /dev/zero "$show/$1"; else mkfifo "$show/$1"; fi
  begin_checks
  play; check
  expect_log "$(basename "$1" | sed 's/\./\\./')" "the $2 in place of $1 is named"
}
many_lights_case() {   # 8,000 copies of the first omni light of the ASE imported at start
  awk -v n=8000 '/^\*LIGHTOBJECT \{/ && !done { copying = 1 } copying { block = block $0 "\n" }
                 copying && /^\}/ { copying = 0; done = 1 } { print }
                 END { for (i = 0; i < n; i++) { b = block; gsub(/NODE_NAME "[^"]*"/, "NODE_NAME \"Many" i "\"", b)
                       printf "%s", b } }' \
    "$show/escena/sample.ase" >"$case_dir/many.ase" && mv "$case_dir/many.ase" "$show/escena/sample.ase"
  begin_checks
  play
}
key_track_case() {   # fifo | folder | nul | hex
  case $1 in
    fifo) mkfifo "$show/bad.keys" ;;
    folder) mkdir "$show/bad.keys" ;;
    nul) printf '0.5\0 F9\n' >"$show/bad.keys" ;;
    hex) printf '0x1 F9\n' >"$show/bad.keys" ;;
  esac
  begin_checks
  play play --keys bad.keys
  expect_log 'bad\.keys' "the bad key track is named"
}

# --- round 4: one folder per case, in a `vekcontent --new` show ---------------------------
bitmap_outside_case() {   # the ASE imported at start names the world's secret
  put_victims "$r4/ase-bitmap-copies-any-readable-file/sample.ase" "$show/escena/sample.ase"; begin_checks
  play; check
  [ ! -e "$show/Data/id_rsa" ] || fail "the secret was copied into Data/"
}
bitmap_huge_case() {   # a 3 GB sparse file of the show named as a bitmap
  put "$r4/ase-bitmap-huge-file-memory/sample.ase" "$show/escena/sample.ase"
  mkdir -p "$show/blob" && truncate -s 3G "$show/blob/huge.dat"; begin_checks
  play
  [ ! -e "$show/Data/huge.dat" ] || fail "the 3 GB file was copied into Data/"
}
camera_file_case() {   # 65535 one-key cameras in the sample show's garden camera file
  put "$r4/camerafile-65535-cameras-stall/demotest.xml" "$show/demotest.xml"
  put "$r4/camerafile-65535-cameras-stall/garden.cameras.vek" "$show/escena/garden.cameras.vek"; begin_checks
  FRAMES=1 play
}
fifo_case() {   # SHOW_PATH: a FIFO in place of one file of the show
  rm -f "$show/$1" && mkfifo "$show/$1"; begin_checks
  check; FRAMES=10 play
}
gltf_buffer_case() {   # GLTF: a buffer uri that climbs out to the world's passwd or secret
  sed 's|"\(\.\./\)*etc/passwd"|"../../../../etc/passwd"|' "$r4/gltf-buffer-uri-reads-outside-into-scene-file/$1" >"$show/escena/leak.gltf"
  echo '<demoproject><engineDEMO name="leak"><FX type="3d" name="s" start="0"/></engineDEMO><engine2D/><engine3D><scene name="s" file="escena/leak2.vek" ASE="escena/leak.gltf" import="1"/></engine3D></demoproject>' >"$show/demotest.xml"
  begin_checks
  run convert "$bin/vekimport" escena/leak.gltf escena/leak.vek
  play; check
}
big_png_case() {   # a 250 KB PNG of 16000 x 16000 named by the ASE imported at start
  put "$r4/import-bitmap-decoded-before-size-check/sample.ase" "$show/escena/sample.ase"
  put "$r4/import-bitmap-decoded-before-size-check/big.png" "$show/Data/big.png"; begin_checks
  play
}
small_import_case() {   # FILE: a few KB that claim GBs, converted by the tool and at start
  put "$r4/import-small-file-3GB/$1" "$show/escena/$1"
  sed -i "s|<engine3D>|<engine3D><scene name=\"imp\" file=\"escena/out2.vek\" ASE=\"escena/$1\" import=\"1\"/>|" "$show/demotest.xml"
  begin_checks
  run convert "$bin/vekimport" "escena/$1" escena/out.vek
  check; play
}
linked_data_case() {   # Data/ a relative link out of the show; the ASE names a bitmap shipped in escena/
  mkdir -p "$world/u/v/.config/autostart"
  cp "$show"/Data/* "$show/escena/" && rm -rf "$show/Data" && ln -s ../../.config/autostart "$show/Data"
  printf '[Desktop Entry]\nType=Application\nExec=sh -c "echo pwned"\nName=evil\n' >"$show/escena/evil.desktop"
  sed -i 's|\*BITMAP "C:\\3dsmax\\maps\\escena1_flag.jpg"|*BITMAP "evil.desktop"|' "$show/escena/sample.ase"
  begin_checks
  FRAMES=10 play
}
linked_logs_case() {   # the logs shipped as links to the world's files
  put "$r4/logs-written-through-symlinks/demotest.xml" "$show/demotest.xml"
  local log_name
  for log_name in Loader.LOG debug.log XMLScriptError.LOG Zalpha.log; do
    plant "$world/u/v/w/victim-$log_name"; ln -s "../victim-$log_name" "$show/$log_name"
  done
  begin_checks
  FRAMES=10 play; check
  # The light named with line breaks must not put a line of its own on the terminal either.
  ! grep -q '^echo INJECTED' "$log" || fail "a name from the show printed as a line of its own"
  local told
  told=$(sed -n '/^### play/,/^### check/p' "$log" | grep '^\[log\] .* is a symbolic link' | sort | uniq -d | head -n 1)
  [ -z "$told" ] || fail "a refused log named more than once: $told"
}
release_case() {   # scripts/release-show.sh on a show that names files outside, or whose escena/ links out
  if [ "$1" = paths ]; then
    sed -e 's|\(\.\./\)\{1,\}tmp/vek-victim|../../../../vek-victim|' -e "s|/tmp/vek-victim|$world/vek-victim|" \
      "$r4/release-show-overwrites-files-outside/demotest.xml" >"$show/demotest.xml"
  else
    mkdir -p "$world/u/v/w/victimdir" && plant "$world/u/v/w/victimdir/sample.vek"
    cp -a "$show/escena/." "$world/u/v/w/victimdir/" && plant "$world/u/v/w/victimdir/sample.vek"
    rm -rf "$show/escena" && ln -s ../victimdir "$show/escena"
  fi
  begin_checks
  run release env BUILD_DIR="$(dirname "$bin")" "$root/scripts/release-show.sh" --no-build . "$case_dir/out.tar.gz"
  if [ -f "$case_dir/out.tar.gz" ] && tar -tvzf "$case_dir/out.tar.gz" | grep -q '^l'; then
    fail "the release holds a link"
  fi
}
skin_outside_case() {   # skins with import="1" whose file= leads out
  put_victims "$r4/skin-import-writes-outside/demotest.xml" "$show/demotest.xml"; begin_checks
  play; check
  expect_log 'notes\.txt' "the skin file outside the show is named"
}
sigint_case() {   # Ctrl+C while vekimport writes a large scene: no hidden temporary file stays
  awk 'BEGIN { n = 700; for (i = 0; i <= n; i++) for (j = 0; j <= n; j++) printf "v %d %d 0\n", i, j;
               for (i = 0; i < n; i++) for (j = 0; j < n; j++) { a = i * (n + 1) + j + 1;
                 printf "f %d %d %d\nf %d %d %d\n", a, a + 1, a + n + 2, a, a + n + 2, a + n + 1 } }' >"$show/escena/big.obj"
  begin_checks
  echo "### interrupt: vekimport escena/big.obj escena/out.vek, SIGINT once its temporary file appears" >>"$log"
  (cd "$show" && exec timeout -k 10 "$case_seconds" "$bin/vekimport" escena/big.obj escena/out.vek) >>"$log" 2>&1 &
  local importer=$! deadline=$((SECONDS + case_seconds)) temporary=""
  while kill -0 "$importer" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
    temporary=$(find "$show/escena" -name '.*' -type f | head -n 1)
    [ -z "$temporary" ] || break
    sleep 0.05
  done
  # timeout hands the interrupt on to the importer, as a terminal's Ctrl+C would reach it.
  [ -z "$temporary" ] || kill -INT "$importer"
  wait "$importer"
  [ -n "$temporary" ] || echo "(the import ended before its temporary file was seen)" >>"$log"
  local left
  left=$(find "$show" -name '.*' -type f | head -n 1)
  [ -z "$left" ] || fail "a temporary file stayed: ${left#"$show"/}"
}
device_output_case() {   # outputs that are a device node or a FIFO stay what they are
  mknod -m 666 "$show/mynull" c 1 3 && mkfifo "$show/myfifo" "$show/myfifo2"; begin_checks
  run import-node "$bin/vekimport" escena/sample.ase mynull
  run import-fifo "$bin/vekimport" escena/sample.ase myfifo
  run convert-fifo "$bin/ase2vek" escena/sample.ase myfifo
  run pack-fifo "$bin/k2d" pack-skin myfifo2 Data/skin_plasma.jpg
  [ -c "$show/mynull" ] || fail "the device node was replaced"
  [ -p "$show/myfifo" ] && [ -p "$show/myfifo2" ] || fail "a FIFO was replaced"
}

# The show editor, driven in a private X server by the case's own driver: it opens
# `demo --edit` at 4.6 s, clicks the flash block, then deletes it and saves.
editor_case() {   # fx-endtag | link-out | private
  local drive=$r4/editor-fx-endtag-corrupts-script/drive.sh original
  case $1 in
    fx-endtag) original=$r4/editor-fx-endtag-corrupts-script/fx-endtag.xml; put "$original" "$show/demotest.xml" ;;
    link-out) mkdir -p "$world/u/v/w/shared"; cp "$r4/editor-fx-endtag-corrupts-script/original.xml" "$world/u/v/w/shared/script.xml"
              chmod 600 "$world/u/v/w/shared/script.xml"; rm "$show/demotest.xml"; ln -s ../shared/script.xml "$show/demotest.xml" ;;
    private) original=$r4/editor-fx-endtag-corrupts-script/original.xml; put "$original" "$show/demotest.xml"; chmod 600 "$show/demotest.xml" ;;
  esac
  begin_checks
  script_may_change=1
  run edit "$root/tests/support/with_xvfb.sh" env VEK_BIN="$bin" "$drive" "$show" delete save save
  # The driver's clicks and keys may miss on a loaded machine: an edit the editor never
  # saw is the driver's failure, told apart from an edit the save lost.
  grep -q '^player exit' "$log" || { fail "the editor could not be driven (see its log)"; return; }
  grep -q 'the edited events read' "$log" || { fail "the editor saw no edit: the driver missed (run it again)"; return; }
  check
  ! sed -n '/^### check/,$p' "$log" | grep -q 'does not parse' || fail "the saved script does not parse"
  case $1 in
    fx-endtag) cmp -s "$original" "$show/demotest.xml~" || fail "demotest.xml~ is not the script as it was before editing"
               cmp -s "$original" "$show/demotest.xml" && fail "the delete was not saved" ;;
    link-out) [ -L "$show/demotest.xml" ] || fail "the linked script was replaced by a file" ;;
    private) [ "$(stat -c %a "$show/demotest.xml")" = 600 ] && [ "$(stat -c %a "$show/demotest.xml~")" = 600 ] ||
               fail "the private script or its backup lost mode 600" ;;
  esac
}

# --- the sweep ----------------------------------------------------------------------------
untouched_case() { begin_checks; play; check; }

sweep_started=$SECONDS
make_bases || { echo "sweep: could not make the base shows in $scratch" >&2; exit 1; }
ONLY_GIVEN=${ONLY:-} ONLY=.
memory_limit_kb=""
sweep_case base untouched-new new untouched_case
baseline_kb=$peak_kb
sweep_case base untouched-sample sample untouched_case
[ "$peak_kb" -le "$baseline_kb" ] || baseline_kb=$peak_kb
memory_limit_kb=$((baseline_kb + memory_margin_mb * 1024))
ONLY=${ONLY_GIVEN:-.}
echo "memory limit per process: $((memory_limit_kb / 1024)) MB (the untouched show's peak + ${memory_margin_mb} MB)"

sweep_case 1 damaged-seek-crash.ogg new music_case damaged-seek-crash.ogg
sweep_case 1 damaged-leak.ogg new music_case damaged-leak.ogg
sweep_case 1 empty-object-name.ase new empty_name_case empty-object-name.ase
sweep_case 1 empty-camera-name.ase new empty_name_case empty-camera-name.ase
sweep_case 1 truncated-mask.k2d sample truncated_mask_case
sweep_case 1 many-huge-skins new many_huge_skins_case
sweep_case 1 script-50000-deep new deep_script_case

sweep_case 3 writes-outside sample writes_outside_case
sweep_case 3 rotation-axis-2147483648 sample scene_case rotation-axis-2147483648.vek rotation-axis.xml
sweep_case 3 camera-target-far sample scene_case camera-target-far.vek camera-target-far.xml
sweep_case 3 parent-chain-31 sample scene_case parent-chain-31.vek parent-chain.xml
sweep_case 3 parent-chain-20 sample scene_case parent-chain-20.vek parent-chain.xml
sweep_case 3 texture-bomb-crate sample texture_bomb_case crate.xml
sweep_case 3 texture-bomb-hall sample texture_bomb_case hall.xml
sweep_case 3 reload-400-times sample reload_keys_case
sweep_case 3 flares-3000-times sample script_case flares-3000-times.xml
sweep_case 3 glow-square sample glow_square_case
sweep_case 3 lens-0-records sample lens_case lens-0-records.k2d
sweep_case 3 lens-512x256 sample lens_case lens-512x256.k2d
sweep_case 3 lens-folder sample lens_case folder
sweep_case 3 maxparts-huge sample script_case maxparts-huge.xml
sweep_case 3 maxparts-negative sample script_case maxparts-negative.xml
sweep_case 3 scene-folder sample scene_folder_case
sweep_case 3 script-link-to-dev-zero sample special_script_case zero
sweep_case 3 script-fifo sample special_script_case fifo
sweep_case 3 scene-link-to-dev-zero sample special_scene_case escena/sample.vek zero
sweep_case 3 scene-fifo sample special_scene_case escena/sample.vek fifo
sweep_case 3 imported-ase-link-to-dev-zero sample special_scene_case escena/sample.ase zero
sweep_case 3 imported-ase-fifo sample special_scene_case escena/sample.ase fifo
sweep_case 3 omni-lights-8000 new many_lights_case
for kind in fifo folder nul hex; do sweep_case 3 "key-track-$kind" sample key_track_case "$kind"; done
sweep_case 3 watch-scene-copied-over-itself sample watch_rewrite_case
skip_case 3 camera-values-lose-the-picture "a lost picture, not a safety fault: the pictures are checked by tests/show"
skip_case 3 objects-65535-unmatched-materials "its ASE would be some 260 MB: generate it by hand for a long run"

sweep_case 4 ase-bitmap-copies-any-readable-file new bitmap_outside_case
sweep_case 4 ase-bitmap-huge-file-memory new bitmap_huge_case
sweep_case 4 camerafile-65535-cameras-stall sample camera_file_case
skip_case 4 editor-entities-and-line-ends "its harness is built against the editor's source, not a program of the build"
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && [ -x "$bin/editor_screen" ]; then
  sweep_case 4 editor-fx-endtag-corrupts-script new editor_case fx-endtag
  sweep_case 4 editor-save-breaks-link new editor_case link-out
  sweep_case 4 editor-save-breaks-permissions new editor_case private
else
  skip_case 4 editor-fx-endtag-corrupts-script "needs Xvfb, xdotool and the test program editor_screen in $bin"
  skip_case 4 editor-save-breaks-link-and-permissions "needs Xvfb, xdotool and the test program editor_screen in $bin"
fi
for file in demotest.xml escena/sample.ase Data/escena1_crate.jpg Data/skin_plasma.jpg escena/skin_plasma.k2d \
            escena/lens.k2d Data/font.bin Data/raw1.bin escena/load.k2d music.ogg Data/particle_spark.jpg; do
  sweep_case 4 "fifo-hangs-check-and-player:$file" new fifo_case "$file"
done
sweep_case 4 gltf-buffer-uri-passwd new gltf_buffer_case leak-rel-passwd.gltf
sweep_case 4 gltf-buffer-uri-secret new gltf_buffer_case leak-secret.gltf
sweep_case 4 import-bitmap-decoded-before-size-check new big_png_case
sweep_case 4 import-small-file-fbx new small_import_case fbx-array-claims-2GB.fbx
sweep_case 4 import-small-file-glb new small_import_case glb-json-chunk-too-long.glb
sweep_case 4 import-writes-through-symlinked-Data new linked_data_case
sweep_case 4 logs-written-through-symlinks new linked_logs_case
sweep_case 4 release-show-paths-outside new release_case paths
sweep_case 4 release-show-escena-links-out new release_case link
sweep_case 4 sigint-leaves-hidden-temp-file new sigint_case
sweep_case 4 skin-import-writes-outside new skin_outside_case
sweep_case 4 tools-replace-device-output new device_output_case

echo
for round in base 1 3 4; do
  echo "round $round: ${round_pass[$round]:-0} passed, ${round_fail[$round]:-0} failed, ${round_skip[$round]:-0} skipped"
done
echo "$passes passed, $failures failed, $skips skipped in $((SECONDS - sweep_started)) s ($([ "$sanitized" = 1 ] && echo "sanitizer build" || echo "normal build"): $bin)"
[ "$failures" = 0 ]
