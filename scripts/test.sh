#!/usr/bin/env bash
# Installs the dependencies, builds, starts PostgreSQL and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${SKIP_INSTALL:-0}" != 1 ]; then scripts/install-deps.sh; fi
scripts/build.sh
if [ -z "${INVDESK_TEST_PG:-}" ]; then
  INVDESK_TEST_PG=$(scripts/start-test-pg.sh)
  export INVDESK_TEST_PG
fi
[ -n "$INVDESK_TEST_PG" ] && echo "PostgreSQL tests: on" || echo "PostgreSQL tests: off"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
