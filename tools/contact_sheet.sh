#!/bin/sh
# Developer aid: a labelled contact sheet of bundle images, for looking at them.
usage="usage: tools/contact_sheet.sh BUILD_DIR OUT.png [SCALE] [NAME_FILTER]"
for arg in "$@"; do
  case "$arg" in
    -h | --help)
      printf '%s\n' "$usage" \
        "A labelled contact sheet of the built bundle's images, for looking at them. SCALE 2 (default)" \
        "or 4 picks the _2x or _4x files; NAME_FILTER is a glob such as 'menu_*'." \
        "  -h, --help   shows this text and does nothing else"
      exit 0
      ;;
  esac
done
bad=""
for arg in "$@"; do
  case "$arg" in -*) bad=${bad:-$arg} ;; esac
done
[ $# -le 4 ] || bad=${bad:-$5}
if [ $# -lt 2 ] || [ -n "$bad" ]; then
  echo "contact_sheet.sh: ${bad:+unknown argument \"$bad\"; }$usage" >&2
  exit 2
fi
build=$1; out=$2; k=${3:-2}; pat=${4:-}
exec "$build/tools/tallyrig_render_images" --sheet "$build/bundle" "$out" "$k" "$pat"
