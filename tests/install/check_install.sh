#!/usr/bin/env bash
# Installs the build into a staging folder, as `cmake --install` would for a
# user, and checks what a desktop needs: every file in its standard place, a
# desktop entry and AppStream metainfo that the validators accept, a program
# that runs, and a manual page that covers every subcommand of --help.
#   tests/install/check_install.sh BUILD_DIR
set -euo pipefail
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage/usr" >/dev/null
id=io.github.vantrel.Vantrel
for file in bin/vantrel share/applications/$id.desktop share/icons/hicolor/scalable/apps/$id.svg \
            share/metainfo/$id.metainfo.xml share/man/man1/vantrel.1; do
    [[ -f "$stage/usr/$file" ]] || { echo "not installed: $file"; exit 1; }
done
desktop-file-validate "$stage/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$stage/usr/share/metainfo/$id.metainfo.xml" >/dev/null
grep -q "^Name\[zh_CN\]=" "$stage/usr/share/applications/$id.desktop"
grep -q "^Comment\[zh_CN\]=" "$stage/usr/share/applications/$id.desktop"
"$stage/usr/bin/vantrel" --version | grep -q "^Vantrel "
# Every subcommand the program lists has its own entry in the manual.
for command in $("$stage/usr/bin/vantrel" --help | sed -n 's/^  vantrel \([a-z|-]*\).*/\1/p' | tr '|' ' '); do
    # roff writes a hyphen as "\-".
    grep -qF -- "${command//-/\\-}" "$stage/usr/share/man/man1/vantrel.1" ||
        { echo "the manual lacks $command"; exit 1; }
done
echo "installed and valid"
