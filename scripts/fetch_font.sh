#!/usr/bin/env bash
# Fetches the application font again (it is committed under resources/font/;
# the build does not run this). Needs npm.
#
# The font is Noto Sans SC, Regular instance (weight 400), as published in the
# npm package @expo-google-fonts/noto-sans-sc 0.4.3, stored under the resource
# name the program loads. The package's font licence (SIL OFL 1.1) goes beside it.
set -euo pipefail

PKG="@expo-google-fonts/noto-sans-sc@0.4.3"
SHA256="d45f67f0a7c0ca3f256950777ce6a61cc7ce5f9696d02900cbbaac25f8aa7d16"
DEST="$(cd "$(dirname "$0")/.." && pwd)/resources/font"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "$PKG" >/dev/null)
tar -xzf "$work"/*.tgz -C "$work" package/400Regular/NotoSansSC_400Regular.ttf package/LICENSE_FONT

echo "$SHA256  $work/package/400Regular/NotoSansSC_400Regular.ttf" | sha256sum -c --quiet
mkdir -p "$DEST"
cp "$work/package/400Regular/NotoSansSC_400Regular.ttf" "$DEST/NotoSansSC-VariableFont_wght.ttf"
cp "$work/package/LICENSE_FONT" "$DEST/OFL.txt"
echo "font written to $DEST"
