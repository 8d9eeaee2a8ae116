# Orca on a desktop of its own (tests/support/own_desktop.sh), sourced by the scripts that
# play the game under a screen reader: start_orca FILE starts Orca with every text it
# speaks appended to FILE, and waits until it has said that it is on; $orca is its
# process. end_orca ends it and its speech.

# shellcheck source=own_desktop.sh
. "$(dirname "${BASH_SOURCE[0]}")/own_desktop.sh"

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
