# Shell helpers for driving the real game on an X display; sourced by the test scripts.
# They set $game (the process) and $window (its X window), and $code after await_exit.
# Every wait is bounded and fails with a message of what it waited for.

# Fails the test with a message, followed by the game's standard error (a sanitizer's
# report, an X error) and the end of its log, where the current folder holds them.
fail() {
  echo "FAIL: $*" >&2
  if [ -s stderr.txt ]; then
    echo "-- the game's standard error:" >&2
    tail -n 60 stderr.txt >&2
  fi
  if [ -s game.log ]; then
    echo "-- the end of game.log:" >&2
    tail -n 12 game.log | sed 's/\r$//' >&2
  fi
  exit 1
}
pass() { echo "ok: $*"; }

# Whole seconds since the machine started: the clock for the waits' bounds. (Bash's
# SECONDS follows the wall clock, which a virtual machine may set forward by many
# seconds after it was held: a bound by it has run out in under a second.)
monotonic_seconds() {
  local up
  read -r up _ </proc/uptime
  echo "${up%.*}"
}

# Waits for the game's window and gives it the keyboard focus; sets $window, or fails.
# Twenty seconds only bound a hang: on a loaded machine that freezes now and then, a
# start has been seen to take more than five. A game started by another program (an
# empty $game) is not watched.
await_window() {
  window=""
  local deadline=$(($(monotonic_seconds) + 20))
  while [ "$(monotonic_seconds)" -lt "$deadline" ]; do
    window=$(xdotool search --onlyvisible --name '^Zwickelspiel' 2>/dev/null | head -n1) || true
    [ -n "$window" ] && break
    [ -z "$game" ] || kill -0 "$game" 2>/dev/null || fail "the game ended before its window appeared ($(cat stderr.txt 2>/dev/null))"
    sleep 0.025
  done
  [ -n "$window" ] || fail "no window appeared ($(cat stderr.txt 2>/dev/null))"
  timeout 20 xdotool windowactivate --sync "$window" 2>/dev/null || fail "the window did not take the focus"
}

# Starts BINARY (after an optional command prefix) with its output in stdout.txt and
# stderr.txt of the current folder, and waits for its window.
start_game() {  # [prefix...] BINARY
  "$@" >stdout.txt 2>stderr.txt &
  game=$!
  await_window
}

# Types keys into the focused window through XTEST, as a keyboard would. (Keys sent to a
# window with XSendEvent can reach the next window instead.)
press() { xdotool key "$@" 2>/dev/null || true; }

# Waits until `condition` (a command) succeeds, for `seconds` at the most; fails with
# `what` otherwise.
await() {  # seconds what condition...
  local seconds=$1 what=$2
  shift 2
  local deadline=$(($(monotonic_seconds) + seconds))
  until "$@"; do
    [ "$(monotonic_seconds)" -lt "$deadline" ] || fail "waited $seconds s for $what"
    sleep 0.02
  done
}

# Waits for the game to end (ten seconds at the most, or $1) and sets $code. It blocks
# in `wait` beside a timer rather than polling, so that it sees the end at once. The timer
# is left to run out: a signal that reached it before it became `sleep` would run the
# script's exit trap in it.
await_exit() {
  local seconds=${1:-10} timer ended=""
  sleep "$seconds" </dev/null >/dev/null 2>&1 &
  timer=$!
  code=0
  { wait -n -p ended "$game" "$timer"; } 2>/dev/null || code=$?
  if [ "$ended" != "$game" ]; then
    kill -KILL "$game" 2>/dev/null || true
    fail "waited $seconds s for the game to end"
  fi
}

# True once game.log (or $2) ends with the text $1.
log_ends_with() {
  local file=${2:-game.log}
  [ -f "$file" ] && cmp -s <(tail -c "${#1}" "$file") <(printf %s "$1")
}

# Waits for game.log to end with the text $1: the game flushes its log whenever it waits
# for a key, so this is the game waiting in the state that record closes. A log that ended
# so before the game started matches at once: after a start, wait for the start screen's
# record first.
await_log() { await 5 "game.log to end with $(printf %q "$1")" log_ends_with "$1"; }

# Presses KEY again and again until the game ends (a key typed before the game read the
# key before it does not end the wait at the statistics), then sets $code.
press_until_exit() {  # KEY
  ended_on() { press "$1"; sleep 0.1; ! kill -0 "$game" 2>/dev/null; }
  await 10 "the game to end on $1" ended_on "$1"
  await_exit
}

# Checks that a log is whole records from start to end, every line ended by CR LF.
check_log() {  # file
  [ -s "$1" ] || return 0
  [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" = '\n' ] || fail "the log ends inside a line"
  [ "$(grep -c $'\r$' "$1")" -eq "$(wc -l <"$1")" ] || fail "a line without CR LF"
  sed 's/\r$//' "$1" | awk '
    function bad(why) { print "bad log line " NR ": " why ": " $0; exit 1 }
    state == 0 { if ($0 != "\"--- START ---\"") bad("no start"); state = 1; next }
    state == 1 { if ($0 != "\"GRAFIKEN WERDEN GELADEN...\"") bad("no loading"); state = 2; next }
    state == 2 {
      if ($0 == "\"---\"") { state = 3; rows = 0; next }
      if ($0 == "\"--- START ---\"") { state = 1; next }
      if ($0 == "\"--- ENDE ---\"") { state = 5; next }
      bad("no record")
    }
    state == 3 { if ($0 !~ /^[0-4],[0-4],[0-4]$/) bad("no row"); if (++rows == 3) state = 4; next }
    state == 4 { if ($0 != "\"---\"" && $0 != "\"--- RESET ---\"") bad("no record end"); state = 2; next }
    state == 5 { if ($0 != "\"--- START ---\"") bad("after the end"); state = 1; next }
    END { if (state != 2 && state != 5) { print "the log ends inside a record"; exit 1 } }
  ' || fail "log not whole"
}

# The window's client area as raw RGB, 3 bytes a pixel, once two readings a moment apart
# agree (the window's thread puts a page on screen just after the game copied it).
capture() {  # file
  local previous=""
  for _ in $(seq 50); do
    xwd -silent -id "$window" | convert xwd:- -depth 8 rgb:- >"$1"
    [ -n "$previous" ] && cmp -s "$1" "$previous" && return 0
    cp "$1" "$1.before"
    previous=$1.before
    sleep 0.1
  done
  fail "the window did not settle"
}

# The size of the window's client area, as WIDTHxHEIGHT.
window_size() {
  xwininfo -id "$window" | awk '/ Width:/ { w = $2 } / Height:/ { h = $2 } END { print w "x" h }'
}

# The cells (0 to 8, row by row) holding the computer's circle in the last board of a log.
computer_cells() {  # log
  tr -d '\r' <"$1" | grep -E '^[0-4],[0-4],[0-4]$' | tail -n 3 | tr '\n' , |
    awk -F, '{ for (i = 1; i <= 9; i++) if ($i == 2) print i - 1 }'
}

# The cells in which two captures of 300 x 300 pixels differ.
differing_cells() {  # a b
  cmp -l "$1" "$2" | awk '{ p = int(($1 - 1) / 3); print int(p / 300 / 100) * 3 + int(p % 300 / 100) }' |
    sort -u || true
}

# The picture at scale K shrunk to one pixel a block, in SMALL; fails unless every K x K
# block of it is of one colour.
one_pixel_a_block() {  # big k small
  local side=$((300 * $2))
  convert -size "${side}x$side" -depth 8 "rgb:$1" -sample 300x300 -depth 8 "rgb:$3"
  convert -size 300x300 -depth 8 "rgb:$3" -sample "${side}x$side" -depth 8 "rgb:$3.again"
  cmp -s "$1" "$3.again" || fail "$1: not every $2 x $2 block is of one colour"
}

# True while the window shows red text on the result message's row (rows 100 to 107 of
# the picture, at whatever scale the window shows it).
shows_result() {
  local row width k
  width=$(window_size 2>/dev/null) || true
  width=${width%%x*}
  k=$((${width:-300} / 300))
  [ "$k" -ge 1 ] || k=1
  row=$(xwd -silent -id "$window" 2>/dev/null |
    convert xwd:- -crop "$((300 * k))x$((8 * k))+0+$((100 * k))" txt:- 2>/dev/null) || return 1
  [[ "$row" == *"#FF0000"* ]]
}

# From the start screen, plays free cell after free cell until the result message shows:
# each move either adds a board record or brings up the message.
play_until_result() {
  local keys=(q w e a s d y x c) cells i size
  press s
  await_log '"---"'$'\r\n'
  until shows_result; do
    IFS=, read -r -a cells < <(tail -n 4 game.log | head -n 3 | tr -d '\r' | tr '\n' ,) || true
    for i in "${!keys[@]}"; do [ "${cells[i]}" = 0 ] && break; done
    size=$(wc -c <game.log)
    press "${keys[i]}"
    moved_or_ended() { [ "$(wc -c <game.log)" -gt "$size" ] || shows_result; }
    await 5 "a move or a result after ${keys[i]}" moved_or_ended
  done
}

# True while every thread of process $1 is blocked in a system call that has no time limit
# (x86-64 call numbers, as /proc/PID/task/TID/syscall gives them: the number, then the
# arguments). A thread that runs at the moment makes it false, so call it through `await`,
# or through `asleep_without_time_limit`, which also sees through stops.
sleeping_without_time_limit() {  # pid
  local task call
  for task in /proc/"$1"/task/*; do
    read -r -a call <"$task/syscall" 2>/dev/null || return 1
    case ${call[0]} in
      7) [ "${call[3]}" = 0xffffffff ] || return 1 ;;  # poll: the timeout -1
      202)                                             # futex: a wait with no timeout
        (((call[2] & 0x7f) == 0 || (call[2] & 0x7f) == 9)) && [ "${call[4]}" = 0x0 ] || return 1 ;;
      128 | 271) [ "${call[3]}" = 0x0 ] || return 1 ;; # rt_sigtimedwait, ppoll: no timeout
      0 | 61 | 247) ;;                                 # read, wait4, waitid
      219) ;; # restart_syscall: the same wait, taken up again after a stop (arguments unseen)
      *) return 1 ;;
    esac
  done
}

# True when process $1 is found asleep without a time limit five times in a row, 0.1 s
# apart. A wait taken up again after a stop shows as restart_syscall, whose time limit
# cannot be seen; a thread that polls leaves such a call within its period, and is then
# seen with its time limit.
asleep_without_time_limit() {  # pid
  local sample
  for sample in 1 2 3 4 5; do
    sleeping_without_time_limit "$1" || return 1
    sleep 0.1
  done
}
