#!/usr/bin/env bash
# Builds the Debian package invdesk_<version>_<arch>.deb with CPack and checks it with lintian.
# The package's parts are built in $BUILD_DIR (default build-package) with Debian's hardening
# flags (dpkg-buildflags), without the tests and benchmarks; the package lands in $OUT_DIR
# (default: the repository folder). Extra arguments go to the cmake configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${SKIP_INSTALL:-0}" != 1 ]; then scripts/install-deps.sh; fi
BUILD_DIR=${BUILD_DIR:-build-package}
OUT_DIR=$(realpath -m "${OUT_DIR:-$PWD}")
mkdir -p "$OUT_DIR"

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
CFLAGS="$(dpkg-buildflags --get CFLAGS) $CPPFLAGS"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
LAUNCHER=()
if command -v ccache >/dev/null; then
  LAUNCHER=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DINVDESK_TESTS=OFF -DINVDESK_BENCH=OFF -DINVDESK_SOURCE_DATA_FALLBACK=OFF "${LAUNCHER[@]}" \
  -DCMAKE_C_FLAGS="$CFLAGS" -DCMAKE_CXX_FLAGS="$CXXFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS" "$@" >/dev/null
cmake --build "$BUILD_DIR" -j "${JOBS:-$(nproc)}" --target invdesk_package_parts

# CPack works in a scratch folder; only the package is kept.
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$WORK" >/dev/null
DEB=$(ls "$WORK"/*.deb)
mv "$DEB" "$OUT_DIR/"
DEB="$OUT_DIR/$(basename "$DEB")"
echo "package: $DEB"
dpkg-deb --field "$DEB" Package Version Architecture Depends

# lintian fails on an error; warnings are printed.
lintian --fail-on error --display-info "$DEB"
echo "lintian: no errors"
