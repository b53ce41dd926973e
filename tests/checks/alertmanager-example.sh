#!/usr/bin/env bash
# The Alertmanager example as Alertmanager reads it: the configuration is valid, and each
# alert of the Prometheus rules, with the priority that its rule gives it, goes to the
# receiver meant for it.
#   alertmanager-example.sh AMTOOL EXAMPLES_DIR
# Exits with 77 (skipped) when AMTOOL is empty: amtool is in Debian's package
# prometheus-alertmanager, which scripts/setup installs (group prometheus).
set -euo pipefail
amtool="$1"
examples="$2"
if [ -z "$amtool" ]; then
    echo "amtool not found: install Debian's package prometheus-alertmanager (scripts/setup prometheus)"
    exit 77
fi
config="$examples/alertmanager/alertmanager.yml"
rules="$examples/prometheus/pelun-rules.yml"
"$amtool" check-config "$config"

# The priority label of the rule of alert $1.
priority_of() {
    awk -v alert="$1" '
        $1 == "-" && $2 == "alert:" { inside = ($3 == alert) }
        inside && $1 == "priority:" { print $2; exit }' "$rules"
}

routed() {
    local alert="$1" receiver="$2" priority
    priority="$(priority_of "$alert")"
    if [ -z "$priority" ]; then
        echo "$rules: the rule of $alert gives no priority" >&2
        exit 1
    fi
    # --config.file reads the routes from the file; no Alertmanager is asked.
    "$amtool" config routes test --config.file="$config" --verify.receivers="$receiver" \
        alertname="$alert" priority="$priority" job=pelun instance=127.0.0.1:9464
}

routed PelunDown pelun-page
routed PelunDisconnected pelun-page
routed PelunChannelStale pelun-ticket
routed PelunAlarmUnacknowledged pelun-ticket
# Anything else the plant adds without a priority is kept, not lost.
"$amtool" config routes test --config.file="$config" --verify.receivers=pelun-log \
    alertname=Other job=pelun instance=127.0.0.1:9464
