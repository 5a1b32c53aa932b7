#!/usr/bin/env bash
# Delivers a German text with umlauts, quotes, an emoji and a line break (whose second line is a
# shell command) into real programs in each delivery mode, with a clipboard-history program
# (parcellite) running, and prints target × mode → exact / failed / reported:
#   exact     the program holds the text exactly, and no line of it ran in a shell;
#   reported  the delivery answered false (Lorvo shows "Error pasting text") and the text is on
#             the clipboard;
#   failed    anything else.
# In the mode "clipboardOnly" the text is pasted by hand with the program's own paste keys.
# Programs that are not installed are left out (LibreOffice Writer, konsole, Chromium are
# optional). Not part of CI: run it on a display, e.g.
#   tools/with_test_session.sh tools/delivery_matrix.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LORVO_BUILD_DIR:-$root/build}
deliver=$build/bin/typefill_deliver_helper
export DISPLAY=${LORVO_TEST_X11_DISPLAY:-${DISPLAY:-}}
if [ -z "$DISPLAY" ] || [ ! -x "$deliver" ]; then
  echo "needs a display and $deliver (cmake --build build --target typefill_deliver_helper)" >&2
  exit 2
fi
for tool in xdotool xclip parcellite; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

parcellite -n >/dev/null 2>&1 &
pids+=($!)

text=$(printf 'Grüße aus Köln – „Zitat“ "doppelt" '\''einfach'\'' \360\237\230\200\ntouch %s/lief' "$work")
printf %s "$text" >"$work/expected"

# Waits up to $1 tenths of a second for the command in the remaining arguments to succeed.
await() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# The newest visible window of class $1 that was not among the windows listed in $2.
new_window() {
  comm -13 <(printf '%s\n' $2 | sort) <(xdotool search --onlyvisible --class "$1" 2>/dev/null | sort) | tail -1
}

window_appeared() {
  window=$(new_window "$class" "$before")
  [ -n "$window" ]
}

# Starts "$@" and focuses its new window of class $class; sets $window and $program_pid.
start_program() {
  before=$(xdotool search --onlyvisible --class "$class" 2>/dev/null)
  "$@" >/dev/null 2>&1 &
  program_pid=$!
  await 150 window_appeared || return 1
  xdotool windowfocus "$window"
}

stop_program() {
  kill "$program_pid" 2>/dev/null
  wait "$program_pid" 2>/dev/null
}

# A shell whose Ctrl+T writes its input line to $work/line, and whose history file shows what ran.
cat >"$work/rc" <<EOF
PS1='\$ '
HISTFILE='$work/history'
PROMPT_COMMAND='history -a'
_dump() { printf %s "\$READLINE_LINE" > '$work/line'; }
bind -x '"\\C-t":_dump'
: > '$work/ready'
EOF
shell=(bash --noprofile --rcfile "$work/rc" -i)

# Per target: its class, how to start it, its paste keys (for pasting by hand) and how to read
# back what it holds into $work/got.
start_target() {
  rm -f "$work/ready" "$work/line" "$work/history" "$work/lief" "$work/got"
  case $1 in
  xterm) class=XTerm keys=shift+Insert; start_program xterm -e "${shell[@]}" && await 100 test -e "$work/ready" ;;
  xfce4-terminal) class=Xfce4-terminal keys=ctrl+shift+v; start_program xfce4-terminal --disable-server -x "${shell[@]}" && await 100 test -e "$work/ready" ;;
  konsole) class=konsole keys=ctrl+shift+v; start_program konsole --separate -e "${shell[@]}" && await 100 test -e "$work/ready" ;;
  gvim) class=Gvim keys=shift+Insert; start_program gvim -f -i NONE --servername "LORVOMATRIX$$" -c startinsert ;;
  mousepad) class=Mousepad keys=ctrl+v; : >"$work/mousepad.txt"; start_program mousepad --disable-server "$work/mousepad.txt" ;;
  writer) class=libreoffice-writer keys=ctrl+v; start_program soffice --norestore --nologo --writer ;;
  chromium) class=Chromium keys=ctrl+v; start_program chromium --user-data-dir="$work/chromium" --no-first-run \
    --app='data:text/html,<textarea autofocus style="width:90vw;height:90vh"></textarea>' ;;
  esac
}

read_back() {
  case $1 in
  xterm | xfce4-terminal | konsole)
    xdotool windowfocus "$window" 2>/dev/null
    xdotool key --clearmodifiers ctrl+t
    await 50 test -e "$work/line" && cp "$work/line" "$work/got" ;;
  gvim)
    gvim --servername "LORVOMATRIX$$" --remote-expr 'join(getline(1, "$"), "\n")' >"$work/got.raw" 2>/dev/null
    printf %s "$(cat "$work/got.raw")" >"$work/got" ;;
  mousepad)
    xdotool key --clearmodifiers ctrl+s
    await 30 test -s "$work/mousepad.txt"; cp "$work/mousepad.txt" "$work/got" ;;
  writer | chromium)
    # Select everything and copy it: the program's own clipboard then holds what it holds.
    xdotool key --clearmodifiers ctrl+a ctrl+c
    sleep 0.5
    xclip -o -selection clipboard >"$work/got" 2>/dev/null ;;
  esac
}

# Runs one delivery; prints exact / failed / reported.
run_case() {
  local target=$1 mode=$2 answer
  start_target "$target" || { echo failed; return; }
  coproc driver { "$deliver" "$mode" "$(printf %s "$text" | base64 -w0)"; }
  read -r -t 60 _ answer <&"${driver[0]}"
  if [ "$mode" = clipboardOnly ] && [ "$answer" = true ]; then
    xdotool windowfocus "$window" 2>/dev/null
    xdotool key --clearmodifiers "$keys"
  fi
  sleep 1
  # xfce4-terminal asks before it pastes lines; the user confirms.
  local question
  question=$([ "$target" = xfce4-terminal ] && new_window "$class" "$window")
  if [ -n "$question" ]; then
    xdotool windowfocus "$question" 2>/dev/null
    xdotool key Return
    sleep 1
  fi
  read_back "$target"
  local outcome=failed
  if [ "$answer" = false ] && [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$text" ]; then
    outcome=reported
  elif [ "$answer" = true ] && cmp -s "$work/got" "$work/expected" && [ ! -e "$work/lief" ] &&
    [ ! -s "$work/history" ]; then
    outcome=exact
  fi
  exec {driver[1]}>&-
  wait "$driver_PID" 2>/dev/null
  stop_program
  echo "$outcome"
}

targets=(xterm xfce4-terminal gvim mousepad)
command -v konsole >/dev/null && targets+=(konsole)
command -v soffice >/dev/null && targets+=(writer)
command -v chromium >/dev/null && targets+=(chromium)
# LORVO_MATRIX_TARGETS / LORVO_MATRIX_MODES (space-separated) narrow the matrix.
read -r -a targets <<<"${LORVO_MATRIX_TARGETS:-${targets[*]}}"
read -r -a modes <<<"${LORVO_MATRIX_MODES:-clipboard typing clipboardOnly}"
for target in "${targets[@]}"; do
  for mode in "${modes[@]}"; do
    printf '%-15s × %-13s → %s\n' "$target" "$mode" "$(run_case "$target" "$mode")"
  done
done
