#!/usr/bin/env bash
# Makes sure a PulseAudio server with a null source (a microphone that records silence) and a null sink
# runs for the recording and playback tests, then prints the environment they need as "export" lines:
#   eval "$(scripts/start-pulseaudio.sh)"
# A server already answering on that socket is used as it is.
set -euo pipefail

runtime_dir="${TARVEX_PULSE_DIR:-/tmp/tarvex-pulse-$(id -u)}"
socket="$runtime_dir/pulse/native"
server="unix:$socket"

mkdir -p "$runtime_dir"
chmod 700 "$runtime_dir"

# A server that accepts the connection but never answers (stopped, hung) would block pactl for ever, so
# every question is bounded and such a server counts as absent.
answers() {
  XDG_RUNTIME_DIR="$runtime_dir" PULSE_SERVER="$server" timeout 5 pactl info >/dev/null 2>&1
}

if ! answers; then
  XDG_RUNTIME_DIR="$runtime_dir" pulseaudio -n --daemonize=yes --exit-idle-time=-1 \
    --load=module-native-protocol-unix \
    --load="module-null-source source_name=mic" \
    --load="module-null-sink sink_name=speaker" >&2
  for _ in $(seq 50); do
    answers && break
    sleep 0.1
  done
fi

if ! answers; then
  echo "start-pulseaudio.sh: no PulseAudio server at $server" >&2
  exit 1
fi

echo "export XDG_RUNTIME_DIR=$runtime_dir"
echo "export PULSE_SERVER=$server"
