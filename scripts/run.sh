#!/usr/bin/env bash
# Sets up and runs invdesk on its embedded defaults: SQLite database, built-in
# device emulator (a demonstration device is provisioned on first use), local
# tax server. Without a display it runs a scripted demonstration under Xvfb and
# writes screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${SKIP_INSTALL:-0}" != 1 ]; then scripts/install-deps.sh; fi
scripts/build.sh >/dev/null
BUILD_DIR=${BUILD_DIR:-build}
HOME_DIR=${INVDESK_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/invdesk}
DISPLAYED=0
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then DISPLAYED=1; fi
# The scripted demonstration walks a new business from its first invoice: it gets a data root
# of its own each time, so a user's data root is never touched by it.
if [ "$DISPLAYED" = 0 ]; then
  HOME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/invdesk-demo.XXXXXX")
fi
mkdir -p "$HOME_DIR/Data"

# Demonstration device on first use.
if [ -x "$BUILD_DIR/bin/taxbox" ] && [ ! -f "$HOME_DIR/Data/taxbox.db" ]; then
  "$BUILD_DIR/bin/taxbox" --state "$HOME_DIR/Data/taxbox.db" demo
fi
# Local tax server, when built: the demonstration card registered (its number and public key
# from the device), a roll for sale; stopped when this script ends.
if [ -x "$BUILD_DIR/bin/taxserver" ]; then
  STORE="$HOME_DIR/Data/taxserver.db"
  if [ -x "$BUILD_DIR/bin/taxbox" ] && [ -f "$HOME_DIR/Data/taxbox.db" ]; then
    CARD=$("$BUILD_DIR/bin/taxbox" --state "$HOME_DIR/Data/taxbox.db" show | sed -n 's/^card number: //p')
    "$BUILD_DIR/bin/taxbox" --state "$HOME_DIR/Data/taxbox.db" pubkey >"$HOME_DIR/Data/card.pem"
    "$BUILD_DIR/bin/taxserver" --store "$STORE" register --card-no "$CARD" --pubkey "$HOME_DIR/Data/card.pem" >/dev/null
    # Already in stock (or sold) on later runs.
    "$BUILD_DIR/bin/taxserver" --store "$STORE" stock 144031900333 1 100 >/dev/null 2>&1 || true
  fi
  "$BUILD_DIR/bin/taxserver" --store "$STORE" --port 8090 >/dev/null 2>&1 &
  SERVER_PID=$!
  trap 'kill $SERVER_PID 2>/dev/null || true' EXIT
fi

if [ "$DISPLAYED" = 1 ]; then
  "$BUILD_DIR/bin/invdesk" --home "$HOME_DIR" "$@"
  exit $?
fi
SHOTS=${INVDESK_SCREENSHOTS:-$PWD/screenshots}
echo "No display: running a scripted demonstration under Xvfb on the data root $HOME_DIR;"
echo "screenshots go to $SHOTS"
INVDESK_DEMO_PASSWORD=${INVDESK_DEMO_PASSWORD:-000000} xvfb-run -a -s "-screen 0 1280x800x24" \
  "$BUILD_DIR/bin/invdesk-demo" --home "$HOME_DIR" --screenshots "$SHOTS" "$@"
ls -1 "$SHOTS"
echo "To use the program itself, run this command in a desktop session (or with DISPLAY set)."
