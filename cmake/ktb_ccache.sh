#!/bin/sh
# Compiler launcher: ccache with the settings precompiled headers need. ccache keys a compile that
# sees a precompiled header on that header's bytes, which differ from build to build; a header
# being rebuilt would see its own previous output, so that goes first, and every tree then gets
# the same cached header and hits for the sources that use it.
# Hashing a 100 MB header for every source that uses it costs more than a cache hit itself, so a
# header gets a checksum file beside it (<header>.gch.sum) that ccache hashes instead.
# Depend mode: a miss runs the compiler once, not the preprocessor first; hits come from the
# direct mode either way.
# Paths are taken relative to the checkout (this script's parent folder), so worktrees and fresh
# clones elsewhere share one cache, also when the build is started with cmake instead of make.
# Usage: ktb_ccache.sh <ccache> <compiler> <arguments>...
ccache=$1
shift
prev=
pch=
for a in "$@"; do
  if [ "$prev" = "-o" ]; then
    case "$a" in *.gch) pch=$a; rm -f "$a" "$a.sum" ;; esac
  fi
  prev=$a
done
if [ -z "${CCACHE_BASEDIR:-}" ]; then
  CCACHE_BASEDIR=$(cd "$(dirname "$0")/.." && pwd)
  export CCACHE_BASEDIR
fi
CCACHE_NOHASHDIR=1
CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
CCACHE_PCH_EXTSUM=1
CCACHE_DEPEND=1
export CCACHE_NOHASHDIR CCACHE_SLOPPINESS CCACHE_PCH_EXTSUM CCACHE_DEPEND
if [ -z "$pch" ]; then
  exec "$ccache" "$@"
fi
"$ccache" "$@" || exit $?
sum=$(md5sum < "$pch") || exit $?
printf '%s\n' "${sum%% *}" > "$pch.sum"
