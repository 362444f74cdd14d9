#!/usr/bin/env bash
# with_standin.sh STANDIN_PROGRAM COMMAND...: runs COMMAND with a fresh stand-in service on
# a free loopback port, named in GLYPHIX_TEST_SERVICE_URL (and its key in _KEY), and stops
# the stand-in afterwards.
set -uo pipefail
standin="$1"
shift
key="eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJpc3MiOiJnbHlwaGl4LWRldnNlcnZpY2UiLCJyb2xlIjoiYW5vbiIsInJlZiI6ImxvY2FsIn0.Z2x5cGhpeC1kZXZzZXJ2aWNlLXB1YmxpYy1hbm9uLWtleQ"
coproc standin_proc { exec "$standin" --port 0 --no-demo --quiet --api-key "$key" 2>/dev/null; }
pid=$standin_proc_PID
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null' EXIT
if ! read -r -t 30 url <&"${standin_proc[0]}"; then
  echo "with_standin: the stand-in did not start" >&2
  exit 1
fi
GLYPHIX_TEST_SERVICE_URL="$url" GLYPHIX_TEST_SERVICE_KEY="$key" "$@"
