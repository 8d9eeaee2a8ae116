# Orca on a desktop of its own (tests/support/own_desktop.sh), sourced by the scripts that
# play the game under a screen reader: start_orca FILE starts Orca with every text it
# speaks appended to FILE, and waits until it has said that it is on; $orca is its
# process. end_orca ends it and its speech. orca_key presses keys and awaits what Orca
# says after them in that file. The scripts that source this also source x_game.sh
# (fail, await, press), and play in the folder of game.log.
#
# Orca will not start while another Orca of the same user runs (a developer's own, or a
# test's beside it): it runs in a process namespace of its own where one can be made, and
# says so where none can.

# shellcheck source=own_desktop.sh
. "$(dirname "${BASH_SOURCE[0]}")/own_desktop.sh"

start_orca() {  # spoken-file
  spoken=$1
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
  orca_namespace=""
  if unshare --pid --kill-child --mount-proc true 2>/dev/null; then
    unshare --pid --kill-child --mount-proc orca >"$desktop/orca.txt" 2>&1 &
    orca_namespace=$!
    disown
    local child_deadline=$(($(monotonic_seconds) + 10))
    orca=""
    until [ -n "$orca" ]; do
      orca=$(pgrep -P "$orca_namespace" | head -n 1) || true
      [ "$(monotonic_seconds)" -lt "$child_deadline" ] || { echo "Orca's namespace has no Orca" >&2; return 1; }
      [ -n "$orca" ] || sleep 0.02
    done
  else
    echo "note: no process namespace can be made here; Orca may meet another Orca of this user" >&2
    orca >"$desktop/orca.txt" 2>&1 &
    orca=$!
    disown
  fi
  local deadline=$(($(monotonic_seconds) + 30))
  until grep -q "Screen reader on" "$spoken"; do
    [ "$(monotonic_seconds)" -lt "$deadline" ] || { echo "Orca did not start: $(cat "$desktop/orca.txt")" >&2; return 1; }
    sleep 0.05
  done
}

end_orca() {
  # speech-dispatcher may ignore SIGTERM.
  local pid
  for pid in ${orca_namespace:-} ${orca:-} $(pgrep -f "speech-dispatcher.*$XDG_RUNTIME_DIR" || true); do
    kill -KILL "$pid" 2>/dev/null || true
  done
  orca=""
  orca_namespace=""
}

heard() { grep -qE -- "$1" "$2"; }
await_heard() { await 20 "$(printf %q "$1") in $2 ($(tail -n 3 "$2" | tr '\n' '|'))" heard "$1" "$2"; }
log_size() { wc -c <game.log; }
# Fails unless game.log still has `size` bytes: no key reached the game.
log_unchanged() {  # size what
  [ "$(log_size)" -eq "$1" ] || fail "$2 reached the game: $(tail -n 6 game.log | tr -d '\r' | tr '\n' '|')"
}
# What Orca said, in the file start_orca was given, after the mark orca_key wrote last.
mark=0
said_after_mark() {  # pattern
  awk -v mark="== $mark" 'seen {print} $0 == mark {seen = 1}' "$spoken" | grep -qE -- "$1"
}
orca_key() {  # pattern key...: presses the keys and awaits the pattern in what Orca says
  local pattern=$1
  shift
  mark=$((mark + 1))
  echo "== $mark" >>"$spoken"
  press "$@"
  await 20 "Orca to say $(printf %q "$pattern") after $* ($(tail -n 4 "$spoken" | tr '\n' '|'))" \
    said_after_mark "$pattern"
}
