# Sourced by the rig scripts: starts a PipeWire sound server with its session
# manager and pulse server in the rig folder STATE_DIR, for the HOME and
# XDG_RUNTIME_DIR already set, and returns once all three serve.
#   start_sound_server STATE_DIR   logs in STATE_DIR/*.log, pids appended to
#                                  STATE_DIR/server.pids

# Whether the session manager has joined the sound server of this session.
session_manager_connected() {
    local clients
    clients=$(timeout 5 pw-cli ls Client 2> /dev/null) || true
    [[ $clients == *'application.name = "WirePlumber"'* ]]
}

start_sound_server() { # start_sound_server STATE_DIR
    local state=$1
    # A server that was killed leaves its socket behind.
    rm -f "$XDG_RUNTIME_DIR/pipewire-0"
    pipewire >> "$state/pipewire.log" 2>&1 &
    echo $! >> "$state/server.pids"
    # The session manager and the pulse server connect once, at their start:
    # started before the server's socket is there (a busy machine, rigs
    # starting side by side), the session manager ends, and without it no
    # stream is ever linked and no default device is chosen.
    for _ in $(seq 1 100); do
        [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break
        sleep 0.1
    done
    wireplumber >> "$state/wireplumber.log" 2>&1 &
    local session_manager=$!
    echo "$session_manager" >> "$state/server.pids"
    pipewire-pulse >> "$state/pipewire-pulse.log" 2>&1 &
    echo $! >> "$state/server.pids"
    # Ask only once the pulse server's socket is there: a client that comes
    # earlier makes the server's runtime folder itself, and the server then
    # fails to start on finding it.
    for _ in $(seq 1 100); do
        [ -S "$XDG_RUNTIME_DIR/pulse/native" ] && pactl info > /dev/null 2>&1 && break
        sleep 0.1
    done
    pactl info > /dev/null || { echo "the pulse server did not start" >&2; return 1; }
    for _ in $(seq 1 100); do
        session_manager_connected && break
        kill -0 "$session_manager" 2> /dev/null || break
        sleep 0.1
    done
    session_manager_connected || { echo "the session manager did not connect" >&2; return 1; }
}
