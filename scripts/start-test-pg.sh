#!/usr/bin/env bash
# Starts the local PostgreSQL cluster for the tests and prints the connection
# string to export as INVDESK_TEST_PG. Prints nothing when no server can run.
set -uo pipefail
command -v pg_lsclusters >/dev/null 2>&1 || exit 0
[ "$(id -u)" -eq 0 ] || exit 0
ver=$(pg_lsclusters -h 2>/dev/null | awk 'NR==1{print $1}')
[ -n "$ver" ] || exit 0
pg_ctlcluster "$ver" main start >/dev/null 2>&1 || true
for _ in $(seq 1 30); do
  su postgres -c "psql -qtAc 'select 1'" >/dev/null 2>&1 && break
  sleep 0.5
done
su postgres -c "psql -qc \"create user invdesk password 'mossyharbour' createdb\"" >/dev/null 2>&1 || true
su postgres -c "psql -qc 'create database invdesk_test owner invdesk'" >/dev/null 2>&1 || true
echo "host=127.0.0.1 dbname=invdesk_test user=invdesk password=mossyharbour"
