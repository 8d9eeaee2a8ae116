# A Wayland desktop of its own: a headless sway 1.7, sourced by the scripts that run the
# game there (the test, the bench). They also source x_game.sh (await, fail).
#
# sway refuses to run as root: as_player FOLDER SCRIPT ARGUMENTS... runs `bash SCRIPT
# ARGUMENTS...` as the unprivileged user nobody when root, with PATH, DISPLAY and the
# sanitizers' settings (the leak checker's list copied into FOLDER) and nothing else of
# root's environment, and FOLDER (which must hold all it reads: the clone may not be
# readable by that user) made nobody's; as itself otherwise. As nobody it runs in a process namespace of its own: Orca starts only where
# no other Orca of its user runs, and another test's player is nobody too. start_sway
# FOLDER then starts sway there, as a player starts it, with its Xwayland off so that it
# takes no X display another test uses, and sets sway_pid, WAYLAND_DISPLAY and SWAYSOCK.

as_player() {  # folder script arguments...
  local folder=$1
  shift
  if [ "$(id -u)" -eq 0 ]; then
    # The leak checker's list of known leaks, where nobody can read it.
    local lsan=${LSAN_OPTIONS:-}
    if [[ $lsan =~ suppressions=([^:]+) ]]; then
      cp "${BASH_REMATCH[1]}" "$folder/lsan.supp"
      lsan=${lsan/"${BASH_REMATCH[1]}"/"$folder/lsan.supp"}
    fi
    chown -R 65534:65534 "$folder"
    (cd / && unshare --pid --fork --kill-child --mount-proc \
      setpriv --reuid=65534 --regid=65534 --clear-groups --reset-env \
      env PATH="$PATH" ${DISPLAY:+DISPLAY="$DISPLAY"} ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} \
      ${lsan:+LSAN_OPTIONS="$lsan"} ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} \
      ${TSAN_OPTIONS:+TSAN_OPTIONS="$TSAN_OPTIONS"} bash "$@")
  else
    bash "$@"
  fi
}

start_sway() {  # folder
  printf 'xwayland disable\noutput HEADLESS-1 resolution 1024x768\n' >"$1/sway.config"
  WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$1/sway.config" >"$1/sway.log" 2>&1 &
  sway_pid=$!
  sway_ready() { ls "$XDG_RUNTIME_DIR"/wayland-? "$XDG_RUNTIME_DIR"/sway-ipc.* >/dev/null 2>&1; }
  await 20 "sway to start ($(tail -n 3 "$1/sway.log" 2>/dev/null))" sway_ready
  WAYLAND_DISPLAY=$(basename "$(ls "$XDG_RUNTIME_DIR"/wayland-? | head -n 1)")
  SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.* | head -n 1)
  export WAYLAND_DISPLAY SWAYSOCK
}

# The game's window in sway's tree: "shell app_id type x y width height", the place that
# of its content on the output, in logical pixels.
window_in_tree() {
  swaymsg -t get_tree 2>/dev/null | python3 -c '
import json, sys
def walk(node):
    if node.get("app_id") is not None or node.get("shell"):
        r, w = node["rect"], node["window_rect"]
        print(node.get("shell"), node.get("app_id"), node["type"], r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"])
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))'
}

# A stop of the machine cuts short a wait with a time limit (swaymsg's wait for sway's
# answer): a command is tried again until it is done.
sway_command() { swaymsg "$@" >/dev/null 2>&1; }
sway_do() { await 20 "swaymsg $*" sway_command "$@"; }
