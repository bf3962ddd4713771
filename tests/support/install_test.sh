#!/bin/bash
# Installs the build into a staging directory as `make install DESTDIR=...`
# does, checks what landed where and, with a third argument `check-paths`,
# that no path of the source tree went with it (the sanitizers' reports
# name the source files, so their builds keep them), then runs the
# installed subburn's demo from an unrelated directory.
set -eu
build=$1
source=$2
check_paths=${3:-}
stage=$(mktemp -d "${TMPDIR:-/tmp}/subburn-install-XXXXXX")
trap 'rm -rf "$stage"' EXIT

DESTDIR="$stage/root" cmake --install "$build" --prefix /opt/subburn >/dev/null
prefix="$stage/root/opt/subburn"
for file in bin/subburn lib/subburn/libsubburn.so lib/frei0r-1/subburn.so \
            share/subburn/demo/demo.srt \
            share/subburn/demo/demo.ass; do
    [ -f "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
for binary in bin/subburn lib/subburn/libsubburn.so lib/frei0r-1/subburn.so; do
    if [ "$check_paths" = check-paths ] && grep -q -F "$source" "$prefix/$binary"; then
        echo "$binary holds the source path $source"
        exit 1
    fi
done

cd "$stage"
"$prefix/bin/subburn" demo --quiet "$stage/out/demo.mp4"
[ -s "$stage/out/demo.mp4" ] || { echo "the demo wrote no video"; exit 1; }
[ -s "$stage/out/demo.png" ] || { echo "the demo wrote no preview"; exit 1; }
echo "installed and ran the demo from $prefix"
