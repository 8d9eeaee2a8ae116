# A desktop of its own, sourced by the scripts that run a program as a desktop session
# would (under a screen reader, with an input method): a fresh home whose settings and
# sockets the accessibility bus, Orca, speech-dispatcher and IBus use, and a session bus
# started in it.
#
# own_desktop "$0" "$@" re-runs the calling script on that desktop (once: on it, it
# returns at once) with $desktop set to the desktop's folder, which goes with the script,
# and so does everything the desktop started.

own_desktop() {  # script arguments...
  if [ -n "${ZW_OWN_DESKTOP:-}" ]; then
    desktop=$ZW_OWN_DESKTOP
    return 0
  fi
  local script=$1
  shift
  desktop=$(mktemp -d)
  export HOME=$desktop/home XDG_RUNTIME_DIR=$desktop/run XDG_CONFIG_HOME=$desktop/config
  export ZW_OWN_DESKTOP=$desktop
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
  chmod 700 "$XDG_RUNTIME_DIR"
  # The bus starts the accessibility bus for whoever asks, in this environment.
  local code=0 pid left
  dbus-run-session -- "$script" "$@" || code=$?
  # What the bus and the programs started for this desktop (the accessibility bus and its
  # registry, IBus's helpers, dconf) does not always notice that the bus went: it goes
  # before the script ends, so that the next one on this display meets none of it.
  for _ in $(seq 100); do
    left=""
    for pid in $(pgrep -f 'at-spi|dbus-daemon|speech-dispatcher|orca|ibus|dconf' || true); do
      [ "$pid" != "$$" ] || continue  # this script, which may be named after one of them
      if grep -qx "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" < <(tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ"); then
        kill -KILL "$pid" 2>/dev/null || true
        left=1
      fi
    done
    [ -n "$left" ] || break
    sleep 0.05
  done
  rm -rf "$desktop"
  exit "$code"
}
