#!/bin/sh
# Developer aid: a labelled contact sheet of bundle images, for looking at them.
# usage: contact_sheet.sh BUILD_DIR OUT.png [SCALE] [NAME_FILTER]
# (SCALE 2 or 4 picks the _2x or _4x files; NAME_FILTER is a glob such as 'menu_*'.)
build=${1:?build dir}; out=${2:?output png}; k=${3:-2}; pat=${4:-}
exec "$build/tools/tallyrig_render_images" --sheet "$build/bundle" "$out" "$k" "$pat"
