#!/usr/bin/env bash
# make_sounds.sh: makes the stand-in sounds named in a table (assets/sounds.tsv).
#
#   make_sounds.sh [--silent] <sounds.tsv> <outdir> <cachedir>
#
# Each line of the table is  file<TAB>kind<TAB>what  (kinds in the table's own header); '#'
# lines and blank lines are skipped. Voices are spoken by espeak-ng, effects and music made by
# sox, and all of them encoded as MP3 by lame (mono, 22.05 kHz), into outdir. Each made sound is
# kept in cachedir under a hash of its line, so a build makes again only the lines that changed.
# A file that exists in the table's own folder is a real sound and is left alone. Without one of
# the three tools (or with --silent) every sound is a short silent MP3 and one line says why. A
# malformed line stops the run with its line number.
set -euo pipefail

silent_why=""
if [ "${1:-}" = "--silent" ]; then
  silent_why="asked for"
  shift
fi
if [ $# -ne 3 ]; then
  echo "usage: make_sounds.sh [--silent] <sounds.tsv> <outdir> <cachedir>" >&2
  exit 2
fi
table=$1 out=$2 cache=$3
src=$(dirname "$table")
readonly version=1  # bump when the way a kind is made changes

if [ -z "$silent_why" ]; then
  missing=()
  for tool in espeak-ng sox lame; do command -v "$tool" >/dev/null || missing+=("$tool"); done
  if [ ${#missing[@]} -gt 0 ]; then silent_why="${missing[*]} missing (scripts/setup.sh installs them)"; fi
fi

# Half a second of silence: 20 MPEG-1 layer III frames, 128 kbit/s, 44.1 kHz, mono, whose side
# information and main data are all zero.
silent_mp3() {
  : >"$1"
  for _ in $(seq 20); do
    printf '\xff\xfb\x90\xc4' >>"$1"
    head -c 413 /dev/zero >>"$1"
  done
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_one() {  # kind what wav
  local kind=$1 what=$2 wav=$3
  case $kind in
    voice)
      espeak-ng -v en-us+f3 -s 150 -p 60 -w "$work/voice.wav" -- "$what"
      sox -V1 "$work/voice.wav" -r 22050 -c 1 "$wav" norm -1
      ;;
    effect)
      local -a args
      read -ra args <<<"$what"
      sox -V1 -n -r 22050 -c 1 "$wav" "${args[@]}"
      ;;
    music)
      local -a notes
      read -ra notes <<<"$what"
      local len=${notes[0]} parts=() i=0
      for n in "${notes[@]:1}"; do
        i=$((i + 1))
        sox -V1 -n -r 22050 -c 1 "$work/n$i.wav" synth "$len" pluck "%$n" fade 0 "$len" "$(awk -v l="$len" 'BEGIN { print l * 0.3 }')" vol 0.5
        parts+=("$work/n$i.wav")
      done
      sox -V1 "${parts[@]}" "$work/tune.wav" repeat 1
      local total
      total=$(soxi -D "$work/tune.wav")
      sox -V1 -n -r 22050 -c 1 "$work/drone.wav" synth "$total" sine "%$((notes[1] - 7))" vol 0.08
      sox -V1 -m "$work/tune.wav" "$work/drone.wav" "$wav" norm -3
      ;;
  esac
}

made=0 kept=0 cached=0 silent=0 lineNo=0 bad=0
mkdir -p "$out" "$cache"
while IFS= read -r line || [ -n "$line" ]; do
  lineNo=$((lineNo + 1))
  line=${line%$'\r'}
  [[ -z "${line//[[:space:]]/}" || $line == \#* ]] && continue
  IFS=$'\t' read -r file kind what extra <<<"$line" || true
  if [[ -z "${file:-}" || -z "${what:-}" || -n "${extra:-}" || $file == */* || $file == .* || $file != *.mp3 ]] ||
     [[ $kind != voice && $kind != effect && $kind != music ]] ||
     [[ $kind == music && ! $what =~ ^[0-9.]+(\ -?[0-9]+)+$ ]]; then
    echo "$table:$lineNo: expected file.mp3<TAB>voice|effect|music<TAB>what, got \"$line\"" >&2
    bad=1
    continue
  fi
  if [ -e "$src/$file" ]; then
    kept=$((kept + 1))  # a real sound
    continue
  fi
  if [ -n "$silent_why" ]; then
    silent_mp3 "$out/$file.tmp" && mv -f "$out/$file.tmp" "$out/$file"
    silent=$((silent + 1))
    continue
  fi
  key=$(printf '%s\t%s\t%s' "$version" "$kind" "$what" | sha1sum | cut -c1-16)
  if [ ! -s "$cache/$key.mp3" ]; then
    make_one "$kind" "$what" "$work/s.wav"
    bitrate=32
    [ "$kind" = music ] && bitrate=48
    lame --quiet --resample 22.05 -m m -b "$bitrate" "$work/s.wav" "$cache/$key.tmp"
    mv -f "$cache/$key.tmp" "$cache/$key.mp3"
    made=$((made + 1))
  else
    cached=$((cached + 1))
  fi
  cp -f "$cache/$key.mp3" "$out/$file.tmp" && mv -f "$out/$file.tmp" "$out/$file"
done <"$table"
[ $bad -eq 0 ] || exit 1

if [ -n "$silent_why" ]; then
  echo "make_sounds: $silent silent stand-in sounds ($silent_why), $kept real sounds kept"
else
  echo "make_sounds: $((made + cached)) stand-in sounds ($made made, $cached from the cache), $kept real sounds kept"
fi
