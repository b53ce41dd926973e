#!/usr/bin/env bash
# systemd-analyze verify on the unit template, instantiated, with its ExecStart pointed at the
# built program (verify wants the binary to exist). Any word from it is a failure.
#   systemd-unit.sh SYSTEMD_ANALYZE UNIT_TEMPLATE PELUN_BINARY
# Exits with 77 (skipped) when SYSTEMD_ANALYZE is empty (Debian's package systemd).
set -euo pipefail
analyze="$1"
template="$2"
binary="$3"
if [ -z "$analyze" ]; then
    echo "systemd-analyze not found: install Debian's package systemd (scripts/setup systemd)"
    exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
name="$(basename "$template")"
unit="$work/${name/@./@check.}"
sed "s|^ExecStart=/usr/bin/pelun |ExecStart=$binary |" "$template" >"$unit"
grep -q "^ExecStart=$binary " "$unit" || { echo "no ExecStart=/usr/bin/pelun in $template"; exit 1; }
said="$("$analyze" verify --man=no "$unit" 2>&1)" || { echo "$said"; exit 1; }
if [ -n "$said" ]; then
    echo "$said"
    exit 1
fi
echo "systemd-analyze verify: $(basename "$unit") passed"
