#!/usr/bin/env bash
# The Prometheus examples as Prometheus reads them: the scrape configuration and the alert
# rules are valid, and the rules' unit tests pass.
#   prometheus-examples.sh PROMTOOL EXAMPLES_DIR
# Exits with 77 (skipped) when PROMTOOL is empty: promtool is in Debian's package prometheus,
# which scripts/setup installs (group prometheus).
set -euo pipefail
promtool="$1"
examples="$2"
if [ -z "$promtool" ]; then
    echo "promtool not found: install Debian's package prometheus (scripts/setup prometheus)"
    exit 77
fi
cd "$examples"
"$promtool" check config pelun.yml
"$promtool" check rules pelun-rules.yml
"$promtool" test rules pelun-rules.test.yml
