#!/bin/sh
# Builds peer-shaded (Mesa's llvmpipe through OSMesa) into the directory given
# (default: here). Needs the Debian packages libosmesa6-dev and pkg-config;
# installs them when run as root.
set -e
cd "$(dirname "$0")"
out=${1:-.}
mkdir -p "$out"
if ! pkg-config --exists osmesa 2>/dev/null; then
    echo "installing libosmesa6-dev" >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends libosmesa6-dev pkg-config
fi
${CC:-cc} -O2 -Wall -Wextra -o "$out/peer-shaded" peer_shaded.c $(pkg-config --cflags --libs osmesa) -lm
echo "built $out/peer-shaded"
