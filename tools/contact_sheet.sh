#!/bin/sh
# Developer aid: a labelled contact sheet of bundle images, for looking at them.
# usage: contact_sheet.sh BUNDLE_DIR OUT.png [PATTERN] [SCALE]
dir=$1; out=$2; pat=${3:-*}; k=${4:-2}
exec montage -background '#5a5d63' -fill white -font DejaVu-Sans -pointsize 10 -label '%t' \
  $(ls "$dir"/$pat_${k}x.png "$dir"/${pat}_${k}x.png 2>/dev/null | sort -u) \
  -tile 6x -geometry '+6+6' "$out"
