#!/usr/bin/env bash
# The application as a user meets it. Starts its own X server (1600 x 1200, larger than the
# largest window) and a JACK server with the dummy driver, then the application with a settings
# file that plays through that server; resizes the window to the editor's three sizes and
# photographs each; plays notes 48, 69 and 81 and then 69 at the two other sizes from the
# on-screen keyboard while recording the output; measures the processor time of the resting
# application with EDIT off and on; closes the window and expects a clean exit.
#
#   run_e2e.sh <application> <analysis program> <reference folder> <output folder> [font folder]
#
# With ORVANE_UPDATE_GOLDEN=1 the screenshots are written as the new references. Every wait is
# bounded; the script ends the processes it started, by their IDs, however it ends.
set -uo pipefail

app=$1 analysis=$2 golden=$3 out=$4 fonts=${5:-}

start_ns=$(date +%s%N)
elapsed() { awk -v a="$start_ns" -v b="$(date +%s%N)" 'BEGIN { printf "%.1f", (b - a) / 1e9 }'; }
say() { echo "[$(elapsed) s] $*"; }
failures=0
fail() { say "FAIL: $*"; failures=$((failures + 1)); }
die() { fail "$*"; exit 1; }

xvfb_pid= jackd_pid= app_pid= rec_pid= baseline_pid=
tmp=$(mktemp -d /tmp/orvane-e2e.XXXXXX)

. "$(dirname "${BASH_SOURCE[0]}")/processes.sh"

cleanup() {
    local status=$?
    end_process "$baseline_pid" "the measurement of jackd"
    end_process "$rec_pid" jack_rec
    end_process "$app_pid" application
    end_process "$jackd_pid" jackd
    end_process "$xvfb_pid" Xvfb
    rm -rf "$tmp"
    if [ "$status" -eq 0 ] && [ "$failures" -eq 0 ]; then
        say "PASS"
    else
        say "FAILED ($failures failed checks; logs and screenshots in $out)"
        [ "$status" -ne 0 ] || status=1
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# The X and JACK clients, each bounded: a wedged server fails the run instead of hanging it.
xdo() { timeout 10 xdotool "$@" || fail "xdotool $* failed or took over 10 s"; }
jack_ports() { timeout 5 jack_lsp "$@"; }
alive() { kill -0 "$app_pid" 2>/dev/null || die "the application is no longer running (see application.log)"; }

#==============================================================================
# 1. Set-up.
for tool in Xvfb jackd jack_lsp jack_rec xdotool import xprop; do
    command -v "$tool" >/dev/null || die "$tool is missing: run scripts/install-deps.sh"
done
# A build of the unit tests alone has neither the application nor the analysis program: the test
# is then skipped (CTest's return code 77), never passed.
for binary in "$app" "$analysis"; do
    if [ ! -x "$binary" ]; then
        say "SKIPPED: $binary is not built (cmake --build build builds everything)"
        trap - EXIT
        rm -rf "$tmp"
        exit 77
    fi
done
rm -rf "$out" && mkdir -p "$out" || die "cannot create $out"

export HOME="$tmp/home"
unset XDG_CONFIG_HOME XDG_DATA_HOME
settings="$HOME/.config/ORVANE.settings"
mkdir -p "$HOME/.config"
cat >"$settings" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioDeviceRate="44100.0" audioDeviceBufferSize="512"/>
  </VALUE>
</PROPERTIES>
EOF

# The application draws its text with the fonts the references were drawn with.
if [ -n "$fonts" ] && [ -f "$fonts/DejaVuSans.ttf" ]; then
    export JUCE_FONT_PATH="$fonts"
fi

# Our own X server: it writes its display number to the descriptor given.
Xvfb -displayfd 9 -screen 0 1600x1200x24 -nolisten tcp 9>"$tmp/display" 2>"$out/xvfb.log" &
xvfb_pid=$!
wait_for 10 grep -q '^[0-9][0-9]*$' "$tmp/display" || die "Xvfb gave no display number within 10 s (see xvfb.log)"
export DISPLAY=":$(head -n1 "$tmp/display")"
say "Xvfb on $DISPLAY (pid $xvfb_pid)"

# Our own JACK server; no client may start another one.
export JACK_DEFAULT_SERVER="orvane-e2e-$$-$RANDOM"
export JACK_NO_START_SERVER=1
jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 44100 -p 512 >"$out/jackd.log" 2>&1 &
jackd_pid=$!
jack_up() { jack_ports 2>/dev/null | grep -q '^system:playback_1$'; }
wait_for 10 jack_up \
    || die "the JACK server $JACK_DEFAULT_SERVER did not come up within 10 s (see jackd.log)"
say "jackd $JACK_DEFAULT_SERVER (pid $jackd_pid)"

# The update check's request goes to a proxy that refuses at once: the run never reaches a network.
export https_proxy=http://127.0.0.1:9 HTTPS_PROXY=http://127.0.0.1:9
unset no_proxy NO_PROXY
"$app" >"$out/application.log" 2>&1 &
app_pid=$!
say "application started (pid $app_pid)"

# The window, waited for with the search's --sync in short bounded turns, so that an application
# that ends on the way is reported at once.
window_shown() {
    alive
    win=$(timeout 1 xdotool search --sync --onlyvisible --name '^ORVANE$' 2>/dev/null | head -n1)
    [ -n "$win" ]
}
win=
wait_for 20 window_shown || die "no ORVANE window within 20 s (see application.log)"

ports_connected() {
    jack_ports -c 2>/dev/null | awk '
        /^[^ \t]/ { port = $0; next }
        { sub(/^[ \t]+/, ""); if ((port == "ORVANE:out_1" && $0 == "system:playback_1") ||
                                  (port == "ORVANE:out_2" && $0 == "system:playback_2")) n++ }
        END { exit n == 2 ? 0 : 1 }'
}
wait_for 15 ports_connected || die "ORVANE:out_1 and out_2 not connected to system:playback within 15 s"
say "window $win; ORVANE:out_1 and out_2 connected to system:playback"

# The window title as desktop programs read it.
for property in WM_NAME _NET_WM_NAME WM_ICON_NAME WM_CLASS; do
    say "xprop: $(timeout 10 xprop -id "$win" "$property" 2>&1)"
done

#==============================================================================
# 2. Geometry, and the screenshots at rest (before any note, so that the meter is dark).
read_geometry() {
    local X= Y= WIDTH= HEIGHT= SCREEN= WINDOW=
    eval "$(timeout 10 xdotool getwindowgeometry --shell "$win")"
    [ -n "$WIDTH" ] || die "cannot read the window's geometry"
    win_x=$X win_y=$Y win_w=$WIDTH win_h=$HEIGHT
}

# Waits until the window's geometry holds still (the window fits itself around the editor after
# the size it was given), at most 5 s.
settle_geometry() {
    local last= now=
    sleep 0.3
    for _ in $(seq 25); do
        read_geometry
        now="$win_x $win_y $win_w $win_h"
        [ "$now" = "$last" ] && return 0
        last=$now
        sleep 0.2
    done
    fail "the window's geometry did not settle within 5 s"
}

# The editor of size ed_w x ed_h on screen: JUCE's title bar at the top, equal borders elsewhere.
place_editor() {
    ed_w=$1 ed_h=$2
    settle_geometry
    local border=$(((win_w - ed_w) / 2))
    ed_x=$((win_x + border)) ed_y=$((win_y + win_h - border - ed_h))
    scale=$(awk -v w="$ed_w" -v h="$ed_h" 'BEGIN { s = w / 1064; if (h / 798 < s) s = h / 798; print s }')
    say "window ${win_w} x ${win_h} at ($win_x, $win_y): editor ${ed_w} x ${ed_h} at ($ed_x, $ed_y), scale $scale"
}

# Gives the editor a size: the window is the editor plus JUCE's frame of 8 x 34 pixels.
resize_editor() {
    alive
    xdo windowsize "$win" $(($1 + 8)) $(($2 + 34))
    place_editor "$1" "$2"
}

# A point of the design space (1064 x 798) on screen.
screen_x() { awk -v o="$ed_x" -v s="$scale" -v d="$1" 'BEGIN { printf "%d", o + d * s + 0.5 }'; }
screen_y() { awk -v o="$ed_y" -v s="$scale" -v d="$1" 'BEGIN { printf "%d", o + d * s + 0.5 }'; }

park_pointer() { xdo mousemove 1599 1199; }
two_ticks() { sleep 0.25; } # the editor's refresh tick is 66 ms; a little more on a busy machine

click_design() {
    xdo mousemove "$(screen_x "$1")" "$(screen_y "$2")" click 1
}
click_edit() { click_design 802 609; } # the EDIT toggle (785, 599, 34 x 20)

# Screenshot of the window, cut to the editor, its size and place checked, compared with the
# reference. $1 name, $2 "keyboard" when the printed keyboard is the landmark.
screenshot() {
    local name=$1 landmark=${2:-}
    park_pointer
    two_ticks
    capture "$name" && check_screenshot "$name" "$landmark"
}
capture() {
    alive
    timeout 20 import -silent -window "$win" "$out/window-$1.png" \
        || { fail "import of $1 failed or took over 20 s"; return 1; }
}
check_screenshot() {
    local name=$1 landmark=${2:-}
    say "screenshot $name:"
    "$analysis" frame "$out/window-$name.png" "$ed_w" "$ed_h" "$out/$name.png" $landmark | sed 's/^/    /'
    [ "${PIPESTATUS[0]}" -eq 0 ] || fail "screenshot $name: the editor's size or place"
    "$analysis" compare "$out/$name.png" "$golden/$name.png" "$out/difference-$name.png" | sed 's/^/    /'
    [ "${PIPESTATUS[0]}" -eq 0 ] || fail "screenshot $name differs from its reference"
}

xdo windowmove "$win" 0 0 # JUCE centred it; resizing keeps the top-left corner
place_editor 1064 798
screenshot editor-1064 keyboard
# Captions whose colour the 0.5 % of the comparison cannot see.
for probe in "262 15 20 12 FFFFFF MTX's caption white" "640 603 22 12 D4A843 the tempo source caption (HOST) gold" \
    "935 632 50 14 D4A843 MASTER's unlit caption gold" "495 15 40 14 FFFFFF the preset name white"; do
    set -- $probe
    "$analysis" ink "$out/editor-1064.png" "$1" "$2" "$3" "$4" "$5" drawn "${*:6}" | sed 's/^/    /'
    [ "${PIPESTATUS[0]}" -eq 0 ] || fail "editor-1064: ${*:6}"
done

click_edit
screenshot editor-1064-edit
click_edit

resize_editor 851 638
screenshot editor-851 keyboard
resize_editor 1383 1037
screenshot editor-1383 keyboard
resize_editor 1064 798

#==============================================================================
# 3. Playing and recording, and the screenshot with a key held.
white_in_octave=(0 -1 1 -1 2 3 -1 4 -1 5 -1 6)
played=()
last_release_ns=0

# Presses the key of a white note in its lower part, holds it about 1 s and releases it; $2 names
# a screenshot taken while it is held.
play() {
    local note=$1 held_shot=${2:-}
    local k=$((note - 24))
    local w=$(((k / 12) * 7 + ${white_in_octave[$((k % 12))]}))
    local design_x
    design_x=$(awk -v w="$w" 'BEGIN { print 108 + (w + 0.5) * 928 / 42 }')
    alive
    xdo mousemove "$(screen_x "$design_x")" "$(screen_y 785)"
    local down up
    down=$(date +%s%N)
    xdo mousedown 1
    if [ -n "$held_shot" ]; then
        two_ticks
        capture "$held_shot"
    fi
    local rest
    rest=$(awk -v d="$down" -v n="$(date +%s%N)" 'BEGIN { r = 1 - (n - d) / 1e9; printf "%.3f", (r > 0 ? r : 0) }')
    sleep "$rest"
    up=$(date +%s%N)
    xdo mouseup 1
    last_release_ns=$up
    park_pointer
    local held
    held=$(awk -v d="$down" -v u="$up" 'BEGIN { printf "%.3f", (u - d) / 1e9 }')
    played+=("$note:$held")
    say "played note $note at ${ed_w} x ${ed_h}, held $held s"
    [ -z "$held_shot" ] || check_screenshot "$held_shot" keyboard
    sleep 0.9 # the release (a fraction of a millisecond here) and 0.5 s, with room
}

record_seconds=20
jack_rec -f "$out/recording.wav" -d "$record_seconds" -b 24 ORVANE:out_1 ORVANE:out_2 >"$out/jack_rec.log" 2>&1 &
rec_pid=$!
record_start_ns=$(date +%s%N)
recorder_connected() { jack_ports -c 2>/dev/null | grep -Eq '^[[:space:]]+jackrec:input2$'; }
wait_for 5 recorder_connected || fail "jack_rec did not connect to ORVANE's outputs within 5 s"
sleep 0.3 # silence before the first note

play 48
play 69 editor-1064-held
play 81
resize_editor 851 638
play 69
resize_editor 1383 1037
play 69

# The last release needs its 0.5 s of quiet inside the recording.
released_at=$(awk -v a="$record_start_ns" -v b="$last_release_ns" 'BEGIN { printf "%.1f", (b - a) / 1e9 }')
say "the last key released ${released_at} s into the ${record_seconds} s recording"
if awk -v r="$released_at" -v d="$record_seconds" 'BEGIN { exit !(r > d - 0.7) }'; then
    fail "the run was too slow: the last note's release lies too close to the end of the recording"
fi

# jack_rec finishes by itself (a recorder stopped by a signal leaves a header without sizes).
wait_for $((record_seconds + 10)) sh -c "! kill -0 $rec_pid 2>/dev/null" \
    || fail "jack_rec did not finish within $((record_seconds + 10)) s"
wait "$rec_pid" 2>/dev/null
rec_pid=

say "recording:"
"$analysis" audio "$out/recording.wav" "${played[@]}" | sed 's/^/    /'
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "the recording"

say "held key and meter (editor-1064-held against editor-1064):"
"$analysis" held "$out/editor-1064.png" "$out/editor-1064-held.png" 69 | sed 's/^/    /'
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "the held key or the meter"

#==============================================================================
# 4. The overlays, at 1064 x 798 (a window pixel per design unit, and the panels' own pixels):
# each opened with its button, photographed (overlay-*.png), one of its controls used and its
# effect seen, closed with its own button and seen gone.
resize_editor 1064 798

# Screenshot of the editor alone into $out/$1.png.
shot() {
    park_pointer
    two_ticks
    capture "$1" || return 1
    "$analysis" frame "$out/window-$1.png" "$ed_w" "$ed_h" "$out/$1.png" >"$out/frame-$1.txt" \
        || fail "screenshot $1: the editor's size or place (see frame-$1.txt)"
}
# A part of two screenshots unchanged or changed, or a colour drawn or absent (design units).
region() {
    "$analysis" region "$out/$1.png" "$out/$2.png" "${@:3}" | sed 's/^/    /'
    [ "${PIPESTATUS[0]}" -eq 0 ] || fail "$1 against $2: ${*: -1}"
}
ink() {
    "$analysis" ink "$out/$1.png" "${@:2}" | sed 's/^/    /'
    [ "${PIPESTATUS[0]}" -eq 0 ] || fail "$1: ${*: -1}"
}
# The wood beside the panel: every overlay darkens the whole editor while it is shown.
backdrop="4 100 18 600"
shown() { region overlays-rest "$1" $backdrop differs "the editor is covered"; region overlays-rest "$1" "${@:2}" differs "$1's box is drawn"; }
gone() { region overlays-rest "$1" $backdrop same "the overlay is gone"; }

# One overlay: a click on its button (design $2 $3) opens it; photographed as overlay-$1, it
# covers the editor and draws its box ($4: x y w h). $5, a function ("-" for none), uses one of its
# controls, whose effect $7 shows in $6 (x y w h) of overlay-$1-used. A click on its own button
# ($8 $9) closes it, and overlay-$1-closed shows the editor uncovered.
overlay() {
    local name=overlay-$1
    click_design "$2" "$3"
    shot "$name" && shown "$name" $4
    if [ "$5" != - ]; then
        "$5"
        shot "$name-used" && region "$name" "$name-used" $6 differs "$7"
    fi
    click_design "$8" "$9"
    shot "$name-closed" && gone "$name-closed"
}
# The controls used: the mouse wheel on the matrix row 1's amount; a press on layer B's column of
# the mixer; the master EQ's ON; a search in the browser that matches nothing; a new name in the
# save box; CHECK FOR UPDATES, whose request a proxy refuses at once (nothing leaves the machine).
turn_amount() { xdo mousemove "$(screen_x 716)" "$(screen_y 292)"; xdo click --repeat 4 --delay 40 4; }
choose_layer_b() { click_design 360 160; }
master_eq_on() { click_design 57 686; }
search_nothing() { click_design 417 209; xdo type --delay 30 "zzqq"; }
name_preset() { xdo key ctrl+a; xdo type --delay 30 "E2E Sound"; }
check_updates() { click_design 585 451; sleep 1; }

shot overlays-rest
say "overlays:"

# MTX: the matrix (492 x 348, centred), closed by its X; the amount marks the preset as modified.
overlay mtx 272 21 "286 225 492 348" turn_amount "686 262 60 46" "row 1's amount knob turned" 759 242
region overlays-rest overlay-mtx-closed 450 13 130 18 differs "the preset name marked as modified"

# LAYERS: the mixer (848 x 600, centred), closed by its X; B becomes the edited layer.
overlay layers 379 21 "108 99 848 600" choose_layer_b "284 139 152 544" "layer B's column highlighted" 936 118
ink overlay-layers-closed 320 14 12 14 FAF6F0 drawn "layer tab B lit as the edited layer"
ink overlay-layers-closed 303 14 12 14 FAF6F0 absent "layer tab A no longer lit"

# MASTER: the master effects over the effect section, closed by its X; the MASTER button lights.
ink overlays-rest 935 632 50 14 D4A843 drawn "MASTER's unlit caption is gold"
overlay master 960 639 "31 607 1002 119" master_eq_on "39 676 36 20" "the master EQ switched on" 1018 618
ink overlay-master-closed 935 632 50 14 EADFC6 drawn "MASTER lit"

# LOAD: the preset browser (912 x 548, centred), closed by its X.
overlay load 409 21 "76 125 912 548" search_nothing "234 229 433 300" "the list filtered by the search" 959 149

# SAVE: the save box (360 x 258, centred), focus on the name; its SAVE writes the preset into the
# User bank and closes it.
overlay save 620 21 "352 270 360 258" name_preset "456 308 240 24" "the name typed" 557 447
saved="$HOME/.config/Application Support/ORVANE/Presets/User/E2E Sound.orvane"
if wait_for 3 test -s "$saved"; then say "    saved $saved"; else fail "SAVE wrote no $saved"; fi
region overlay-mtx-closed overlay-save-closed 450 13 130 18 differs "the preset name is the saved one"

# INIT: the confirmation (300 x 102, centred); its INIT loads the Init patch and closes it.
overlay init 654 21 "382 348 300 102" - "" "" 585 419
region overlays-rest overlay-init-closed 450 13 130 18 same "the preset name back to Init, unmarked"
ink overlay-init-closed 935 632 50 14 D4A843 drawn "MASTER unlit again (the master EQ off)"

# The update panel (420 x 166, centred), opened from the hit area on the panel art, closed by
# CLOSE; the check reports the server unreachable in the status line.
overlay update 983 58 "322 316 420 166" check_updates "342 406 380 28" "the status line after a check" 459 451

#==============================================================================
# 5. Idle processor time; reported, never failed on (a busy machine would make it flaky).
resize_editor 1064 798
park_pointer
sleep 5
# The JACK server, measured over the same 30 s, shows what one process costs on this machine
# just to wake for every block.
"$analysis" idle-cpu "$jackd_pid" 30 "the JACK server alone, for comparison" >"$out/jackd-cpu.txt" &
baseline_pid=$!
"$analysis" idle-cpu "$app_pid" 30 "EDIT off (target: the threads not at real-time priority under 1 %)" | sed 's/^/    /'
wait "$baseline_pid"
baseline_pid=
sed 's/^/    /' "$out/jackd-cpu.txt"
click_edit
park_pointer
sleep 2
"$analysis" idle-cpu "$app_pid" 30 "EDIT on (the step grid shown; the same target)" | sed 's/^/    /'

#==============================================================================
# 6. Quitting: the window's close button (JUCE's title bar: a 31 x 26 button at the right end).
alive
settle_geometry
xdo mousemove $((win_x + win_w - 20)) $((win_y + 17)) click 1
if wait_for 5 sh -c "! kill -0 $app_pid 2>/dev/null"; then
    wait "$app_pid"
    status=$?
    app_pid=
    if [ "$status" -eq 0 ]; then say "the application quit with status 0"; else fail "the application quit with status $status"; fi
else
    fail "the application did not quit within 5 s of the close button"
fi

# The window writes its position into the settings file as it is destroyed, after the editor and
# processor are gone; the application then saves the file.
if grep -q 'name="windowX"' "$settings" && grep -q 'name="filterState"' "$settings"; then
    say "the settings file was written again at the end (windowX, filterState)"
else
    fail "the settings file was not written at the end: the teardown did not complete"
fi

# A failed JUCE assertion is logged on the standard error in a build that compiles assertions in
# (a debug build, or one with JUCE_LOG_ASSERTIONS); the run must not have hit one.
assertions=$(grep -c "JUCE Assertion failure" "$out/application.log")
if [ "$assertions" -gt 0 ]; then
    grep -n "JUCE Assertion failure" "$out/application.log" | head -n 5 | sed 's/^/    /'
    fail "the application hit $assertions JUCE assertions (application.log)"
else
    say "no JUCE assertion in the application's output"
fi

end_process "$jackd_pid" jackd && jackd_pid=
end_process "$xvfb_pid" Xvfb && xvfb_pid=
say "done in $(elapsed) s"
[ "$failures" -eq 0 ]
