#!/bin/sh
# gifkit-test.sh GIFKIT PARENT: the command-line contract of gifkit on GIFs
# made here with ImageMagick, in a folder of its own made in PARENT (so that
# two runs never share one) and removed at the end.
set -eu
gifkit="$1"; mkdir -p "$2"
work="$(mktemp -d "$2/gifkit-cli.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

# A 2-frame animation: 8x6 then a 4x3 frame at (2,1), transparent, disposal 2.
convert-im6.q16 -size 8x6 xc:red f0.gif
convert-im6.q16 -size 4x3 xc:blue -transparent blue f1.gif
gifsicle --loopcount=3 --delay 7 f0.gif --disposal background --position 2,1 f1.gif > anim.gif 2>/dev/null

"$gifkit" info --json anim.gif > info.json
python3 - <<'PY'
import json
i = json.load(open("info.json"))
assert i["version"] == "89a", i
assert i["frame_count"] == len(i["frames"]) >= 2, i
assert i["loop_count"] == 3, i
for f in i["frames"]:
    for k in ("left", "top", "width", "height", "interlaced", "local_color_table_size",
              "transparent", "transparent_index", "delay", "disposal", "user_input", "extensions"):
        assert k in f, k
assert i["frames"][0]["delay"] == 7, i["frames"][0]
assert i["warnings"] == [], i["warnings"]
assert i["frames"][1]["disposal"] == 2 and i["frames"][1]["transparent"], i["frames"][1]
assert (i["frames"][1]["left"], i["frames"][1]["top"]) == (2, 1)
PY

"$gifkit" info anim.gif | grep -q "loop count: 3" || fail "text info"

"$gifkit" frames anim.gif -o out --png
python3 - <<'PY'
import json, os
i = json.load(open("info.json"))
for f in i["frames"]:
    stem = "out/frame-%03d" % f["index"]
    assert os.path.getsize(stem + ".idx") == f["width"] * f["height"], stem
    n = f["local_color_table_size"] or i["global_color_table_size"]
    assert os.path.getsize(stem + ".pal") == 3 * n, stem
    assert open(stem + ".png", "rb").read(8) == b"\x89PNG\r\n\x1a\n", stem
PY

# A file written into the output folder on a full disk (/dev/full behind
# its name) fails the command, naming the file.
if [ -w /dev/full ]; then
  for case in "frames:frame-000.idx" "frames --png:frame-000.png" "render:frame-000.png"; do
    cmd="${case%%:*}"; file="${case#*:}"
    rm -rf full; mkdir full; ln -s /dev/full "full/$file"
    set +e
    "$gifkit" $cmd anim.gif -o full > /dev/null 2> err.txt; rc=$?
    set -e
    [ "$rc" -eq 1 ] && grep -qF "full/$file" err.txt || fail "$cmd on a full disk: exit $rc, $(cat err.txt)"
  done
fi

# An output that is a pipe or a link is written to, not replaced: the pipe's
# reader gets the GIF, and the link still points at the file it names.
"$gifkit" copy anim.gif -o plain.gif
mkfifo pipe.gif
exec 3<> pipe.gif  # held open, so what is written waits in the pipe (the GIF is far below its 64 KB)
"$gifkit" copy anim.gif -o pipe.gif
[ -p pipe.gif ] || fail "the pipe was replaced"
head -c "$(wc -c < plain.gif)" <&3 > piped.gif
exec 3<&-
cmp -s piped.gif plain.gif || fail "the pipe's reader got other bytes"
: > real.gif
ln -s real.gif link.gif
"$gifkit" copy anim.gif -o link.gif
[ -L link.gif ] || fail "the link was replaced"
cmp -s real.gif plain.gif || fail "the linked file got other bytes"

# A load failure: exit 1 and the exception's text.
printf 'PNG-not-a-gif-file' > bad.gif
set +e
"$gifkit" info bad.gif > /dev/null 2> err.txt; rc=$?
set -e
[ "$rc" -eq 1 ] || fail "bad signature exit $rc"
grep -q "Invalid GIF signature" err.txt || fail "bad signature text"

# A warning goes to standard error and into the JSON.
printf 'GIF89a\001\000\001\000\000\000\000\054\000\000\000\000\001\000\001\000\000\002\002\104\001\000\077' > trailer.gif
"$gifkit" info --json trailer.gif > t.json 2> t.err
grep -q "Invalid Image trailer" t.err || fail "warning on stderr"
python3 -c "import json; w=json.load(open('t.json'))['warnings']; assert w[-1]=={'severity':'warning','message':'Invalid Image trailer'}, w"

# Bad usage: exit 2.
set +e
"$gifkit" frames anim.gif > /dev/null 2>&1; rc=$?
set -e
[ "$rc" -eq 2 ] || fail "usage exit $rc"
# copy: every frame re-encoded (LZW, RLE) reads back with the same
# description and the same indices and tables.
for mode in "" --rle; do
  "$gifkit" copy anim.gif -o "copy$mode.gif" $mode
  "$gifkit" info --json "copy$mode.gif" > "copy$mode.json"
  python3 -c "import json,sys; a=json.load(open('info.json')); b=json.load(open('copy$mode.json')); sys.exit(a != b)" ||
    fail "copy $mode description"
  rm -rf "copy$mode"; "$gifkit" frames "copy$mode.gif" -o "copy$mode"
  for f in out/frame-*.idx out/frame-*.pal; do cmp -s "$f" "copy$mode/$(basename "$f")" || fail "copy $mode $f"; done
done

# A failed copy leaves an existing output as it was and no file beside it:
# a pixel outside the 2-colour table, and a GIF without images.
printf 'GIF89a\001\000\001\000\200\000\000\000\000\000\377\377\377\054\000\000\000\000\001\000\001\000\000\002\002\134\001\000\073' > badpix.gif
printf 'GIF89a\001\000\001\000\000\000\000\073' > noframes.gif
mkdir keep
for case in "badpix.gif:Color not in color table" "noframes.gif:has no images"; do
  src="${case%%:*}"; text="${case#*:}"
  cp anim.gif keep/target.gif
  set +e
  "$gifkit" copy "$src" -o keep/target.gif 2> err.txt; rc=$?
  set -e
  [ "$rc" -eq 1 ] || fail "failed copy of $src exit $rc"
  grep -q "$text" err.txt || fail "failed copy of $src text: $(cat err.txt)"
  cmp -s anim.gif keep/target.gif || fail "failed copy of $src changed the output"
  [ "$(ls keep)" = target.gif ] || fail "failed copy of $src left $(ls keep)"
done
# An output that cannot be created is named as given.
set +e
"$gifkit" copy anim.gif -o "$work/missing/x.gif" 2> err.txt; rc=$?
set -e
[ "$rc" -eq 1 ] || fail "uncreatable output exit $rc"
grep -qF "\"$work/missing/x.gif\"" err.txt || fail "uncreatable output text: $(cat err.txt)"

# encode: a palette PNG keeps its palette and indices (ImageMagick sees the
# same colours), its transparent entry becomes the graphic control's.
convert-im6.q16 -size 40x30 plasma:red-blue -colors 5 PNG8:p8.png
convert-im6.q16 -size 20x10 xc:none -fill red -draw 'circle 10,5 10,2' PNG8:t.png
"$gifkit" encode p8.png -o p8.gif
"$gifkit" encode t.png -o t.gif --rle --interlace
for g in p8 t; do
  [ "$(compare-im6.q16 -metric AE $g.png $g.gif null: 2>&1)" = 0 ] || fail "encode $g colours"
done
"$gifkit" info --json t.gif > t-enc.json
python3 - <<'PY'
import json, struct
def chunks(path):
    d = open(path, "rb").read()[8:]
    while d:
        n, = struct.unpack(">I", d[:4]); yield d[4:8], d[8:8 + n]; d = d[12 + n:]
c = dict(chunks("t.png"))
i = json.load(open("t-enc.json")); f = i["frames"][0]
assert f["interlaced"] and f["transparent"], f
assert f["transparent_index"] == list(c[b"tRNS"]).index(0), (f, c[b"tRNS"])
assert i["global_color_table_size"] >= len(c[b"PLTE"]) // 3
PY
rm -rf p8out; "$gifkit" frames p8.gif -o p8out
python3 - <<'PY'
import struct
d = open("p8.png", "rb").read()[8:]; pal = None
while d:
    n, = struct.unpack(">I", d[:4])
    if d[4:8] == b"PLTE": pal = d[8:8 + n]
    d = d[12 + n:]
g = open("p8out/frame-000.pal", "rb").read()
assert g[:len(pal)] == pal and set(g[len(pal):]) <= {0}, "palette not kept"
PY

# encode, full colour: by default the web palette without dithering
# (every colour a multiple of 51), with --reduce none the exact colours or
# "Color table overflow" past 256, quantised to at most 2^bits colours.
convert-im6.q16 -size 40x30 plasma: PNG24:full.png
"$gifkit" encode full.png -o web.gif
[ "$(identify-im6.q16 -format "%w %h" web.gif)" = "40 30" ] || fail "web size"
convert-im6.q16 web.gif -depth 8 txt:- | tail -n +2 | awk '{print $3}' | tr -d '#' |
  python3 -c "import sys; v=[int(l[i:i+2],16) for l in sys.stdin.read().split() for i in (0,2,4)]; sys.exit(any(c%51 for c in v))" ||
  fail "web palette colours"
set +e
"$gifkit" encode full.png -o exact.gif --reduce none 2> err.txt; rc=$?
set -e
[ "$rc" -eq 1 ] && grep -q "Color table overflow" err.txt || fail "overflow exit $rc"
convert-im6.q16 -size 16x8 gradient:red-blue PNG24:few.png
"$gifkit" encode few.png -o exact.gif --reduce none
[ "$(compare-im6.q16 -metric AE few.png exact.gif null: 2>&1)" = 0 ] || fail "exact colours"
"$gifkit" encode full.png -o q.gif --reduce quantize --bits 4 --dither floydsteinberg
[ "$(identify-im6.q16 -format '%k' q.gif)" -le 16 ] || fail "quantize colours"
set +e
"$gifkit" encode full.png -o bad.gif --reduce sideways 2> err.txt; rc=$?
set -e
[ "$rc" -eq 1 ] && grep -q "Unknown reduction method: sideways" err.txt || fail "bad reduce exit $rc"
# A chunk that claims a gigabyte of a 58-byte file is refused before the
# decoder grows a buffer towards it.
printf '\211PNG\r\n\032\n\000\000\000\rIHDR\000\000\000\002\000\000\000\001\010\006\000\000\000\364"\177\212\100\000\000\000IDATxxxxxxxxxxxxxxxxx' > bomb.png
set +e
"$gifkit" encode bomb.png -o bomb.gif 2> err.txt; rc=$?
set -e
[ "$rc" -eq 1 ] && grep -q "chunk past the end of the file" err.txt || fail "chunk past the end exit $rc"

# Several PNGs: an animation with the delay, looping; alpha below 128 is
# transparent.
convert-im6.q16 -size 12x12 xc:none -fill green -draw 'rectangle 2,2 8,8' PNG32:a1.png
convert-im6.q16 -size 12x12 xc:yellow PNG24:a2.png
"$gifkit" encode a1.png a2.png p8.png -o seq.gif --delay 25 --reduce none
"$gifkit" info --json seq.gif > seq.json
python3 - <<'PY'
import json
i = json.load(open("seq.json"))
assert i["frame_count"] == 3 and i["loop_count"] == 0, i
assert [f["delay"] for f in i["frames"]] == [25, 25, 25], i["frames"]
assert i["frames"][0]["transparent"] and not i["frames"][1]["transparent"], i["frames"]
PY

# optimize: smaller, and every composed frame the same as ImageMagick sees it.
convert-im6.q16 -size 60x40 xc:white -fill blue -draw 'circle 30,20 30,5' base.png
for k in 0 1 2 3 4 5; do
  convert-im6.q16 base.png -fill red -draw "rectangle $((k*8)),10 $((k*8+6)),16" PNG24:m$k.png
done
"$gifkit" encode m0.png m1.png m2.png m3.png m4.png m5.png -o moving.gif --reduce none
"$gifkit" optimize moving.gif -o small.gif
[ "$(stat -c %s small.gif)" -lt "$(stat -c %s moving.gif)" ] || fail "optimize not smaller"
for g in moving small; do rm -rf "co-$g"; mkdir "co-$g"; convert-im6.q16 "$g.gif" -coalesce "co-$g/f%02d.png"; done
[ "$(ls co-moving | wc -l)" = "$(ls co-small | wc -l)" ] || fail "optimize frame count"
for f in co-moving/*.png; do
  [ "$(compare-im6.q16 -metric AE "$f" "co-small/$(basename "$f")" null: 2>&1)" = 0 ] || fail "optimize changed $f"
done
"$gifkit" optimize anim.gif -o anim-crop.gif --crop
"$gifkit" info --json anim-crop.gif > crop.json
python3 -c "import json; i=json.load(open('crop.json')); assert i['frame_count'] >= 1, i"
# render: each composed picture as RGBA, as ImageMagick coalesces them
# (a frame restored to the background leaves its area transparent).
convert-im6.q16 -size 3x2 xc:lime g.gif
convert-im6.q16 -size 3x2 xc:blue f2.gif
gifsicle --loopcount=2 --delay 5 f0.gif --disposal background --position 2,1 g.gif \
  --disposal none --position 5,3 f2.gif > show.gif 2>/dev/null
"$gifkit" render show.gif -o shown > shown.txt
[ "$(ls shown | wc -l)" -eq 3 ] || fail "render: one pass of three pictures"
convert-im6.q16 show.gif -coalesce +repage PNG32:im.png
for i in 0 1 2; do
  [ "$(compare-im6.q16 -metric AE "shown/frame-00$i.png" "im-$i.png" null: 2>&1)" = 0 ] || fail "render frame $i"
done
"$gifkit" render show.gif -o more --frames 5 > /dev/null
[ "$(ls more | wc -l)" -eq 5 ] || fail "render --frames follows the loops"
cmp -s more/frame-003.png shown/frame-000.png || fail "the second pass starts at the loop extension's frame"
# A tiny GIF announcing a 65535 x 65535 screen is refused, not allocated.
printf 'GIF89a\377\377\377\377\200\000\000\000\000\000\377\377\377\054\000\000\000\000\001\000\001\000\000\002\002\104\001\000\073' > huge.gif
set +e
"$gifkit" render huge.gif -o huge 2> err.txt; rc=$?
set -e
[ "$rc" -eq 1 ] || fail "huge screen exit $rc"
grep -q "Failed to allocate memory for GIF DIB" err.txt || fail "huge screen text"
echo "gifkit CLI: ok"
