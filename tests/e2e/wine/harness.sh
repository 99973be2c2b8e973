# Shared by the installer's end-to-end tests, which source it. Each test
# gets a private X display, a scratch folder and an artifact folder for its
# screenshots; it builds installers with the native moq, runs them under
# Wine, finds dialogs by title, clicks and types with xdotool, and checks
# what the installer left behind and its exit code. Nothing may hang: every
# wait has a time-out, and a test that fails leaves a screenshot of the
# moment ("failure.png").
#
# Set by ctest: WINE (the loader), WINEPREFIX (made by make_prefix.sh), STUB,
# MOQ (the native tool), E2E_TOOLS (the helper programs), E2E_ARTIFACTS,
# E2E_ARCH (i686 or x86_64).
set -euo pipefail

# Where 32-bit code is emulated, each Wine program start takes about a
# minute; the waits stretch by this factor. The emulator cannot start a
# second thread in a 32-bit Wine process (the new thread faults at once),
# so there the installer decodes on its own thread; the x86_64 build runs
# the same workers under Wine.
TIME_SCALE=1
EMULATED_SWITCHES=()
if [ "$E2E_ARCH" = i686 ] && [ "$(head -1 /proc/sys/fs/binfmt_misc/qemu-i386 2>/dev/null)" = enabled ]; then
    TIME_SCALE=15
    EMULATED_SWITCHES=(-mt1)
fi

CASE=""
WORK=""
ART=""
STUB_PID=""
STUB_RC=""
XVFB_PID=""
CLEANUP=()

fail() {
    echo "FAIL ($CASE): $*" >&2
    [ -z "${DISPLAY:-}" ] || import -window root "$ART/failure.png" 2>/dev/null || true
    exit 1
}

# e2e_begin NAME: the scratch folder, the artifact folder and the display.
e2e_begin() {
    CASE="$1"
    ART="$E2E_ARTIFACTS/$CASE"
    rm -rf "$ART"
    mkdir -p "$ART"
    WORK=$(mktemp -d)
    trap e2e_end EXIT
    # An installer's default destination is the current folder.
    cd "$WORK"
    start_display
    echo "$CASE: artifacts in $ART"
}

start_display() {
    local fd_file="$WORK/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fd_file" >/dev/null 2>&1 &
    XVFB_PID=$!
    local waited=0
    while [ ! -s "$fd_file" ]; do
        sleep 0.1
        waited=$((waited + 1))
        [ $waited -lt 100 ] || fail "Xvfb did not start"
    done
    export DISPLAY=":$(head -1 "$fd_file")"
}

# Ends what the test started: the installer if it still runs, the Wine
# processes of the private prefix, the display, the scratch folder.
e2e_end() {
    local rc=$? step
    for step in "${CLEANUP[@]}"; do eval "$step" || true; done
    if [ -n "$STUB_PID" ] && kill -0 "$STUB_PID" 2>/dev/null; then
        kill -9 "$STUB_PID" 2>/dev/null || true
    fi
    # The prefix is private to this build and its tests run one at a time,
    # so whatever Wine still runs in it belongs to this test.
    timeout $((30 * TIME_SCALE)) /usr/lib/wine/wineserver -w 2>/dev/null ||
        /usr/lib/wine/wineserver -k 2>/dev/null || true
    [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true
    [ -z "$WORK" ] || { chmod -R u+w "$WORK" 2>/dev/null; rm -rf "$WORK"; }
    exit $rc
}

# The Windows name of a Linux path (Wine's drive Z: is the root folder).
win_path() {
    local p
    p=$(realpath -m "$1")
    echo "Z:${p//\//\\}"
}

# make_installer OUT SCRIPT DIR [moq switches] -- NAMES...: packs NAMES
# from DIR behind the stub, with SCRIPT (a file, or "" for none) as the
# installer script.
make_installer() {
    local out="$1" script="$2" dir="$3"
    shift 3
    local switches=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do switches+=("$1"); shift; done
    [ "${1:-}" = -- ] && shift
    local comment=()
    [ -z "$script" ] || comment=(-c "$(realpath "$script")")
    rm -f "$out"
    (cd "$dir" && "$MOQ" a -q "${switches[@]}" -sfx "$STUB" "${comment[@]}" "$(realpath -m "$out")" "$@") ||
        fail "moq a could not make $out"
}

# A script file from lines given as arguments, with CR LF line ends.
write_script() {
    local file="$1"
    shift
    printf '%s\r\n' "$@" >"$file"
}

# run_installer EXE ARGS...: starts the installer in the background.
run_installer() {
    local exe="$1"
    shift
    "$WINE" "$exe" "$@" "${EMULATED_SWITCHES[@]}" >>"$ART/wine.log" 2>&1 &
    STUB_PID=$!
}

# wait_installer [SECONDS]: waits for the installer to end; its exit code
# is then in STUB_RC.
wait_installer() {
    local limit=$(( ${1:-60} * TIME_SCALE )) waited=0
    while kill -0 "$STUB_PID" 2>/dev/null; do
        sleep 0.2
        waited=$((waited + 1))
        [ $waited -lt $((limit * 5)) ] || fail "the installer still runs after $limit s"
    done
    set +e
    wait "$STUB_PID"
    STUB_RC=$?
    set -e
    STUB_PID=""
}

expect_exit() {
    [ "$STUB_RC" = "$1" ] || fail "exit code $STUB_RC, expected $1"
}

# wait_window TITLE [SECONDS]: waits for a visible top-level window with
# exactly this title; prints its X window id.
wait_window() {
    local title="$1" limit=$(( ${2:-30} * TIME_SCALE )) waited=0 id
    while :; do
        id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -1) || true
        [ -z "$id" ] || break
        [ -z "$STUB_PID" ] || kill -0 "$STUB_PID" 2>/dev/null || fail "the installer ended before \"$title\" showed"
        sleep 0.2
        waited=$((waited + 1))
        [ $waited -lt $((limit * 5)) ] || fail "no window \"$title\" after $limit s"
    done
    # Let the dialog finish painting before anyone looks at it.
    sleep 0.5
    echo "$id"
}

# wait_window_closed TITLE [SECONDS]
wait_window_closed() {
    local title="$1" limit=$(( ${2:-30} * TIME_SCALE )) waited=0
    while xdotool search --onlyvisible --name "^${title}\$" >/dev/null 2>&1; do
        sleep 0.2
        waited=$((waited + 1))
        [ $waited -lt $((limit * 5)) ] || fail "\"$title\" still open after $limit s"
    done
}

screenshot() {
    import -window root "$ART/$1.png" || fail "no screenshot $1"
}

# controls TITLE: one line per control of the window (see window_texts):
# id, class, left top width height, text; tab-separated.
controls() {
    "$WINE" "$E2E_TOOLS/window_texts.exe" "$1" 2>/dev/null | tr -d '\r' || fail "no window \"$1\" to read"
}

# control_text TITLE ID: the text of one control.
control_text() {
    controls "$1" | awk -F'\t' -v id="$2" '$1 == id { print $4; exit }'
}

# click_control TITLE ID: a left click in the middle of the control.
click_control() {
    local rect
    rect=$(controls "$1" | awk -F'\t' -v id="$2" '$1 == id { print $3; exit }')
    [ -n "$rect" ] || fail "\"$1\" has no control $2"
    set -- $rect
    xdotool mousemove $(($1 + $3 / 2)) $(($2 + $4 / 2)) click 1
}

# click_template_point WINDOW_ID WIDTH HEIGHT X Y: a click at a point given
# in the dialog template's units, scaled by the window's client size, which
# Wine's X window has without a window manager. Needs no helper program,
# so it costs nothing where every Wine program start costs a minute.
click_template_point() {
    local id="$1" tw="$2" th="$3" x="$4" y="$5" geometry
    geometry=$(xdotool getwindowgeometry --shell "$id")
    local X Y WIDTH HEIGHT
    eval "$(grep -E '^(X|Y|WIDTH|HEIGHT)=' <<<"$geometry")"
    xdotool mousemove $((X + x * WIDTH / tw)) $((Y + y * HEIGHT / th)) click 1
}

# type_into TITLE ID TEXT: clicks into an edit control and types.
type_into() {
    click_control "$1" "$2"
    xdotool type --delay 20 "$3"
}

# describe DIR: one line per file and folder under DIR: path, kind, size,
# read-only state and modification time to 100 ns. Folder times are left
# out: extracting a folder's files changes them.
describe() {
    (cd "$1" && find . -mindepth 1 | LC_ALL=C sort | while IFS= read -r p; do
        if [ -d "$p" ]; then
            echo "$p dir"
        else
            local ro=rw
            [ -w "$p" ] || ro=ro
            echo "$p file $(stat -c '%s' "$p") $ro $(stat -c '%.7Y' "$p")"
        fi
    done)
}

# expect_tree EXPECTED_DIR ACTUAL_DIR
expect_tree() {
    local expected actual
    expected=$(describe "$1")
    actual=$(describe "$2")
    if [ "$expected" != "$actual" ]; then
        diff <(echo "$expected") <(echo "$actual") >&2 || true
        fail "the installed files differ from the packed ones"
    fi
    diff -r "$1" "$2" >/dev/null || fail "an installed file's content differs"
}

# make_payload DIR: the files that the installers carry: a folder tree with
# an empty file and an empty folder, text and incompressible data, a
# read-only file, and times with a 100 ns remainder, as the archive keeps
# them.
make_payload() {
    local dir="$1"
    mkdir -p "$dir/app/docs" "$dir/app/empty folder"
    printf 'hello from the installer\r\n' >"$dir/app/readme.txt"
    seq 1 20000 | sed 's/^/line of text /' >"$dir/app/docs/manual.txt"
    head -c 200000 /dev/urandom >"$dir/app/data.bin"
    : >"$dir/app/empty.txt"
    printf 'do not change' >"$dir/app/locked.txt"
    find "$dir" -type f -exec touch -d '2021-06-15 10:20:30.1234567' {} +
    touch -d '1999-12-31 23:59:58' "$dir/app/docs/manual.txt"
    chmod a-w "$dir/app/locked.txt"
}

# The start dialog's title and template size, and the middle of its
# buttons in template units.
START_DIALOG="Pelkon self-extracting archive"
START_W=347
START_H=224
INSTALL_BUTTON=(241 214)
CANCEL_BUTTON=(308 214)

# answer TITLE BUTTON_ID [SHOT]: waits for a dialog, keeps a screenshot of
# it when SHOT is given, clicks one of its buttons and waits until that
# dialog is gone, so that a question asked again is not mistaken for it.
answer() {
    local id waited=0
    id=$(wait_window "$1")
    [ -z "${3:-}" ] || screenshot "$3"
    click_control "$1" "$2"
    while grep -qx "$id" <<<"$(xdotool search --onlyvisible --name "^${1}\$" 2>/dev/null)"; do
        sleep 0.1
        waited=$((waited + 1))
        [ $waited -lt $((100 * TIME_SCALE)) ] || fail "\"$1\" stays open after the click on $2"
    done
}

# wait_for_file PATH [SECONDS]: until PATH exists.
wait_for_file() {
    local limit=$(( ${2:-30} * TIME_SCALE )) waited=0
    while [ ! -e "$1" ]; do
        kill -0 "$STUB_PID" 2>/dev/null || fail "the installer ended before $1 appeared"
        sleep 0.05
        waited=$((waited + 1))
        [ $waited -lt $((limit * 20)) ] || fail "$1 did not appear in $limit s"
    done
}

# first_block VOLUME: what a later volume starts with after its marker and
# main header: "continued" for the rest of an entry of the volume before,
# "entry" for a new entry, else the block's type in hex.
first_block() {
    local type flags
    read -r type flags < <(od -An -tu1 -j22 -N2 "$1")
    if [ "$type" != 116 ]; then
        printf '%x\n' "$type"
    elif [ $((flags & 1)) = 1 ]; then
        echo continued
    else
        echo entry
    fi
}
