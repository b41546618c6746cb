#!/usr/bin/env bash
# Installs this build's programs with scripts/install, once into the default prefix of a
# throwaway home and once into a prefix with a space in its name that XDG_DATA_DIRS points to.
# Each time the desktop must know the launcher entry, the icon and the pattern file type, the
# programs must answer --version, and scripts/uninstall must leave nothing behind.
# Arguments: source folder, build folder, version.
set -uo pipefail
root=$1 build=$2 version=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL [$case]: $*" >&2
    failures=$((failures + 1))
}
expect() { # what, wanted, got
    [ "$2" = "$3" ] || fail "$1: wanted '$2', got '$3'"
}

# The desktop tools look only at the throwaway folders, as on a plain desktop with no session.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID DISPLAY
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_CONFIG_DIRS=$tmp/no-config
export XDG_DATA_HOME=$tmp/home/.local/share
export POUDRELLE_INSTALL_FROM=$build GIO_USE_VFS=local
mkdir -p "$HOME"

signature='PulverinthicorePattern\0'
record='\0\0\0\0\0\0\0\0\0\0\200\77\0\0\200\77\0\0\200\77\0\0\0\77\0\0\0\0\0\0\0\0\1\0\0\0\0\0\0\0'
files=$tmp/files
mkdir -p "$files"
printf "$signature$record" >"$files/saved.pattern"
printf "$signature$record" >"$files/saved"                       # known by its content alone
printf 'PulverinthicorePattern\1' >"$files/almost"               # not the signature
pattern_type=application/x-poudrelle-pattern

for case in default spaced; do
    if [ $case = default ]; then
        prefix=$HOME/.local args=()
        export XDG_DATA_DIRS=/usr/share
    else
        prefix="$tmp/system prefix" args=("$prefix")
        export XDG_DATA_DIRS="$prefix/share:/usr/share"
    fi
    out=$("$root/scripts/install" "${args[@]}" 2>&1) || { fail "install: $out"; continue; }

    entry=$prefix/share/applications/poudrelle.desktop
    desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
    exec_line=$(sed -n 's/^Exec=//p' "$entry")
    if [ $case = default ]; then
        expect "Exec" "$prefix/bin/poudrelle %F" "$exec_line"
    else
        expect "Exec" "\"$prefix/bin/poudrelle\" %F" "$exec_line"
    fi
    # What the launcher starts, split as a desktop splits Exec (no escapes in these paths).
    eval "set -- $exec_line"
    expect "the entry's program --version" "poudrelle $version" "$("$1" --version)"
    expect "poudrelle-render --version" "poudrelle-render $version" \
        "$("$prefix/bin/poudrelle-render" --version)"
    for size in 16 32 48 128 256; do
        [ -s "$prefix/share/icons/hicolor/${size}x$size/apps/poudrelle.png" ] || fail "no $size px icon"
    done

    for f in saved.pattern saved; do
        expect "type of $f" $pattern_type "$(xdg-mime query filetype "$files/$f")"
    done
    [ "$(xdg-mime query filetype "$files/almost")" != $pattern_type ] || fail "almost is typed as a pattern"
    # (xdg-mime splits XDG_DATA_DIRS at spaces when it looks for the application.)
    if [ $case = default ]; then
        expect "application for patterns" poudrelle.desktop "$(xdg-mime query default $pattern_type)"
    fi
    # GTK desktops ask GIO, which reads the same databases.
    expect "GIO's type of saved" $pattern_type \
        "$(gio info -a standard::content-type "$files/saved" | sed -n 's/^ *standard::content-type: //p')"
    apps=$(gio mime $pattern_type)
    [[ "${apps%%$'\n'*}" == *": poudrelle.desktop" ]] || fail "GIO's application for patterns: $apps"

    out=$("$root/scripts/uninstall" "${args[@]}" 2>&1) || fail "uninstall: $out"
    if [ $case = default ]; then
        left=$(find "$HOME" -mindepth 1 ! -path "$XDG_CONFIG_HOME*")
    else
        left=$(find "$prefix" 2>/dev/null)
    fi
    expect "left after uninstall" "" "$left"
    [ "$(xdg-mime query filetype "$files/saved")" != $pattern_type ] || fail "the type outlived uninstall"
done

# The editor takes files to open and nothing else: an option is a usage mistake (status 2),
# each in one line and with no window tried. A file that is not there is said on a line of
# its own (and in an alert once the editor is up): without a display, then that (status 1).
case=arguments
for row in "2 1 --bogus" "2 1 --version extra" "1 2 no-such.pattern"; do
    want=${row%% *} row=${row#* }
    lines=${row%% *} args=${row#* }
    # shellcheck disable=SC2086
    err=$(DISPLAY= "$build/bin/poudrelle" $args 2>&1 >/dev/null)
    status=$?
    expect "status of poudrelle $args" "$want" $status
    expect "lines on stderr for poudrelle $args" "$lines" "$(printf '%s\n' "$err" | wc -l)"
done

[ $failures -eq 0 ] && echo "install tests passed"
exit $((failures > 0))
