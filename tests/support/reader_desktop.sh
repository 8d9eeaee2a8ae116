# A desktop of its own for a screen reader, sourced by the scripts that play the game
# under one: a fresh home whose settings and sockets the accessibility bus, Orca and
# speech-dispatcher use, and a session bus started in it.
#
# reader_desktop "$0" "$@" re-runs the calling script on that desktop (once: on it, it
# returns at once) with $desktop set to the desktop's folder, which goes with the script.
# start_orca FILE starts Orca with every text it speaks appended to FILE, and waits until
# it has said that it is on; $orca is its process. end_orca ends it and its speech.

reader_desktop() {  # script arguments...
  if [ -n "${ZW_READER_DESKTOP:-}" ]; then
    desktop=$ZW_READER_DESKTOP
    return 0
  fi
  local script=$1
  shift
  desktop=$(mktemp -d)
  export HOME=$desktop/home XDG_RUNTIME_DIR=$desktop/run XDG_CONFIG_HOME=$desktop/config
  export ZW_READER_DESKTOP=$desktop
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
  chmod 700 "$XDG_RUNTIME_DIR"
  # The bus starts the accessibility bus for whoever asks, in this environment.
  local code=0 pid
  dbus-run-session -- "$script" "$@" || code=$?
  # What the bus started for this desktop (the accessibility bus and its registry) does
  # not always notice that the bus went.
  for pid in $(pgrep -f 'at-spi|dbus-daemon|speech-dispatcher|orca' || true); do
    if grep -qx "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" < <(tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ"); then
      kill -KILL "$pid" 2>/dev/null || true
    fi
  done
  rm -rf "$desktop"
  exit "$code"
}

start_orca() {  # spoken-file
  local spoken=$1
  : >"$spoken"
  mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher/modules"
  cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<CONF
AddModule "file" "sd_generic" "file.conf"
DefaultModule file
DefaultLanguage "de"
AudioOutputMethod "alsa"
AudioALSADevice "null"
CONF
  cat >"$XDG_CONFIG_HOME/speech-dispatcher/modules/file.conf" <<CONF
GenericExecuteSynth "printf '%s\\\\n' \\'\$DATA\\' >> $spoken"
AddVoice "de" "MALE1" "de"
AddVoice "en" "MALE1" "en"
GenericLanguage "de" "de" "utf-8"
GenericLanguage "en" "en" "utf-8"
CONF
  orca >"$desktop/orca.txt" 2>&1 &
  orca=$!
  disown
  local deadline=$((SECONDS + 30))
  until grep -q "Screen reader on" "$spoken"; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "Orca did not start: $(cat "$desktop/orca.txt")" >&2; return 1; }
    sleep 0.05
  done
}

end_orca() {
  # speech-dispatcher may ignore SIGTERM.
  local pid
  for pid in ${orca:-} $(pgrep -f "speech-dispatcher.*$XDG_RUNTIME_DIR" || true); do
    kill -KILL "$pid" 2>/dev/null || true
  done
  orca=""
}
