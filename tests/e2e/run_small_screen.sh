#!/usr/bin/env bash
# The application on a small screen with no sound: an X server of 1366 x 768 of its own and
# neither a JACK server nor an ALSA device. Started twice, with a fresh settings file and with one
# whose saved window position lies off the screen; each time the window, its title bar included,
# must lie wholly on the screen with the editor at 4:3 and at least 851 x 638. Leaves a screenshot
# of each window in the output folder.
#
#   run_small_screen.sh <application> <output folder> [font folder]
set -uo pipefail

app=$1 out=$2 fonts=${3:-}
failures=0
say() { echo "$*"; }
fail() { say "FAIL: $*"; failures=$((failures + 1)); }

xvfb_pid= app_pid=
tmp=$(mktemp -d /tmp/orvane-small.XXXXXX)

. "$(dirname "${BASH_SOURCE[0]}")/processes.sh"

cleanup() {
    local status=$?
    end_process "$app_pid" application
    end_process "$xvfb_pid" Xvfb
    rm -rf "$tmp"
    if [ "$status" -eq 0 ] && [ "$failures" -eq 0 ]; then say "PASS"; else say "FAILED ($failures)"; [ "$status" -ne 0 ] || status=1; fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || { say "$tool is missing: run scripts/install-deps.sh"; exit 1; }
done
if [ ! -x "$app" ]; then
    say "SKIPPED: $app is not built"
    trap - EXIT
    rm -rf "$tmp"
    exit 77
fi
rm -rf "$out" && mkdir -p "$out" || exit 1

export HOME="$tmp/home"
unset XDG_CONFIG_HOME XDG_DATA_HOME
mkdir -p "$HOME/.config"
if [ -n "$fonts" ] && [ -f "$fonts/DejaVuSans.ttf" ]; then
    export JUCE_FONT_PATH="$fonts"
fi
# No JACK server, and none may be started for us.
export JACK_DEFAULT_SERVER="orvane-none-$$"
export JACK_NO_START_SERVER=1

Xvfb -displayfd 9 -screen 0 1366x768x24 -nolisten tcp 9>"$tmp/display" 2>"$out/xvfb.log" &
xvfb_pid=$!
wait_for 10 grep -q '^[0-9][0-9]*$' "$tmp/display" || { fail "no Xvfb"; exit 1; }
export DISPLAY=":$(head -n1 "$tmp/display")"

# $1 name of the run; the settings file is written before.
start_and_check() {
    local name=$1 win= X= Y= WIDTH= HEIGHT= SCREEN= WINDOW=
    "$app" >"$out/application-$name.log" 2>&1 &
    app_pid=$!
    shown() { win=$(timeout 1 xdotool search --sync --onlyvisible --name '^ORVANE$' 2>/dev/null | head -n1); [ -n "$win" ]; }
    wait_for 20 shown || { fail "$name: no window within 20 s"; end_process "$app_pid" application; app_pid=; return; }
    # The editor fits its window once the window is placed: wait until the geometry holds still.
    local last= now=
    sleep 0.5
    for _ in $(seq 25); do
        eval "$(timeout 10 xdotool getwindowgeometry --shell "$win")"
        now="$X $Y $WIDTH $HEIGHT"
        [ "$now" = "$last" ] && break
        last=$now
        sleep 0.3
    done
    # The editor inside JUCE's frame: a title bar of 26 and borders of 4.
    local ed_w=$((WIDTH - 8)) ed_h=$((HEIGHT - 34))
    say "$name: window ${WIDTH} x ${HEIGHT} at ($X, $Y), editor ${ed_w} x ${ed_h}"
    if [ "$X" -lt 0 ] || [ "$Y" -lt 0 ] || [ $((X + WIDTH)) -gt 1366 ] || [ $((Y + HEIGHT)) -gt 768 ]; then
        fail "$name: the window does not lie wholly on the 1366 x 768 screen"
    fi
    if [ "$ed_w" -lt 851 ] || [ "$ed_h" -lt 638 ] || [ $(((ed_w * 3 - ed_h * 4) ** 2)) -gt 16 ]; then
        fail "$name: the editor is not 4:3 within the limits"
    fi
    sleep 1
    timeout 20 import -silent -window "$win" "$out/window-$name.png" || fail "$name: screenshot"
    end_process "$app_pid" application
    app_pid=
}

start_and_check fresh

cat >"$HOME/.config/ORVANE.settings" <<'SETTINGS'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="windowX" val="900"/>
  <VALUE name="windowY" val="500"/>
</PROPERTIES>
SETTINGS
start_and_check saved-off-screen

[ "$failures" -eq 0 ]
