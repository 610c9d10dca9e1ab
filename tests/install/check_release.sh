#!/usr/bin/env bash
# scripts/release-show.sh on shows from strangers: a scene file named outside the show, a
# folder or a file linked out of it, a show the checker finds errors in are refused before
# anything is written, and the user's files outside stay as they were; a show whose links
# stay inside is released with those links packed as files, under a name with a space.
#   check_release.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "release: $*" >&2; exit 1; }

"$build/bin/vekcontent" --new "$work/starter" >/dev/null
mkdir "$work/outside"
printf 'mine\n' >"$work/outside/victim.vek"
printf 'secret\n' >"$work/outside/secret.jpg"

release() { BUILD_DIR=$build "$source/scripts/release-show.sh" --no-build "$@"; }

# Each case: a fresh copy of the starter show, changed by a command run inside it, and what
# the refusal must say.
cases=(
  "sed -i 's#file=\"escena/sample.vek\"#file=\"$work/outside/victim.vek\"#' demotest.xml|is an absolute path"
  "sed -i 's#file=\"escena/sample.vek\"#file=\"../outside/victim.vek\"#' demotest.xml|leaves the show's folder"
  "sed -i 's#ASE=\"escena/sample.ase\"#ASE=\"../outside/victim.vek\"#' demotest.xml|leaves the show's folder"
  "mv escena '$work/outside/escena' && ln -s '$work/outside/escena' escena|escena is a link that leads out of the show"
  "rm Data/escena1_flag.jpg && ln -s '$work/outside/secret.jpg' Data/escena1_flag.jpg|Data/escena1_flag.jpg is a link that leads out"
  "rm Data/font.bin|demo --check finds errors"
)
for entry in "${cases[@]}"; do
  change=${entry%%|*} says=${entry#*|}
  rm -rf "$work/show" "$work/outside/escena"
  cp -r "$work/starter" "$work/show"
  (cd "$work/show" && eval "$change")
  if release "$work/show" "$work/out.tar.gz" 2>"$work/err"; then fail "released after: $change"; fi
  grep -qF -- "$says" "$work/err" || { cat "$work/err" >&2; fail "after \"$change\" the refusal does not say \"$says\""; }
  [ ! -e "$work/out.tar.gz" ] || fail "a release was written after: $change"
  [ "$(cat "$work/outside/victim.vek")" = mine ] || fail "the file outside was changed after: $change"
  [ "$(cat "$work/outside/secret.jpg")" = secret ] || fail "the file outside was changed after: $change"
  [ ! -e "$work/outside/escena/sample.vek" ] || fail "a scene was written outside after: $change"
done

rm -rf "$work/show"
cp -r "$work/starter" "$work/show"
ln -s escena1_flag.jpg "$work/show/Data/flag-link.jpg"
release "$work/show" "$work/my show.tar.gz" >"$work/out" 2>"$work/err" ||
  { cat "$work/err" >&2; fail "the starter show was not released"; }
listing=$(tar -tvzf "$work/my show.tar.gz")
grep -qE '^[-h].* my show/show/Data/flag-link\.jpg( link to .*)?$' <<<"$listing" || fail "the link inside was not packed as a file (or a hard link to one)"
grep -qE '^-.* my show/show/escena/sample\.vek$' <<<"$listing" || fail "the imported scene was not converted"
if grep -qE '^l' <<<"$listing"; then fail "the release holds links: $(grep -E '^l' <<<"$listing")"; fi
echo "release: refusals and the release as expected"
