// The rollback helper's script. Every expansion is quoted, every tool is named by its path and
// gets "--" before paths; it deletes nothing but its own Quendra-rollback-* work folder.
#include "Sources/Quendra/Updates/RollbackHelper.hpp"

namespace quendra::PreviousVersionInstaller {

// Polls the pid up to 120 times, 0.25 s apart, and gives up if it is still running. Both folders
// must exist before the Trash is touched. The Trash name must be free in both files and info: if
// "Quendra 1.0.21" is taken, "Quendra 1.0.21 (2)" is tried next. The info file is written before
// the move and deleted again if the move fails. If the staged copy can't be renamed into place,
// the old one is moved back and reopened. Each exit runs cleanup first, which removes the script's
// own folder as well.
const std::string& helperScript() {
    // The text starts right after the parenthesis, so "#!" is at byte 0. The SCRIPT delimiter is
    // needed because the script contains )" many times, which would end a plain raw string.
    // Backslashes reach bash as typed. The tests search for exact fragments of this text, so
    // rewording a line can fail them.
    static const std::string text = R"SCRIPT(#!/bin/bash
# Quendra's rollback helper: installs a previous version of Quendra once Quendra has quit.
pid="$1" current="$2" staged="$3" work="$4" log="$5" version="$6" was="$7"

note() {
    printf '[%s] rollback helper: %s\n' "$(/bin/date -u '+%Y-%m-%dT%H:%M:%SZ')" "$1" >> "$log"
}

cleanup() {
    if [[ -n "$work" && "$work" == /* && "${work##*/}" == Quendra-rollback-* ]]; then
        /bin/rm -rf -- "$work"
    fi
}

# A process that has ended but was not yet reaped by its parent counts as gone.
running() {
    kill -0 "$pid" 2>/dev/null || return 1
    local stat
    stat="$(/bin/cat -- "/proc/$pid/stat" 2>/dev/null)" || return 1
    [[ "$stat" != *") Z "* ]]
}

relaunch() {
    /usr/bin/setsid -f -- "$1/bin/quendra" </dev/null >/dev/null 2>&1
}

# A Trash info file's Path: the path with bytes outside the unreserved set percent-escaped.
escaped() {
    local LC_ALL=C text="$1" out="" c i
    for ((i = 0; i < ${#text}; i++)); do
        c="${text:i:1}"
        case "$c" in
            [A-Za-z0-9/._~-]) out+="$c" ;;
            *) printf -v c '%%%02X' "'$c"; out+="$c" ;;
        esac
    done
    printf '%s' "$out"
}

note "started (waiting for Quendra $was, pid $pid, to quit)"
for i in {1..120}; do
    running || break
    /bin/sleep 0.25
done
if running; then
    note "Quendra didn't quit within 30 s; nothing changed"
    cleanup
    exit 1
fi

if [[ ! -d "$staged" || ! -d "$current" ]]; then
    note "an app is missing (staged ${staged##*/} or current); nothing changed"
    if [[ -d "$current" ]]; then relaunch "$current"; fi
    cleanup
    exit 1
fi

trash="${XDG_DATA_HOME:-$HOME/.local/share}/Trash"
/bin/mkdir -p -- "$trash/files" "$trash/info"
name="${current##*/}"
base="${name%.*} $was"
dest="$trash/files/$base"
n=2
while [[ -e "$dest" || -e "$trash/info/${dest##*/}.trashinfo" ]]; do
    dest="$trash/files/$base ($n)"
    n=$((n + 1))
done
info="$trash/info/${dest##*/}.trashinfo"
printf '[Trash Info]\nPath=%s\nDeletionDate=%s\n' "$(escaped "$current")" "$(/bin/date '+%Y-%m-%dT%H:%M:%S')" > "$info"

if ! /bin/mv -T -- "$current" "$dest"; then
    /bin/rm -f -- "$info"
    note "couldn't move $was to the Trash; nothing changed, reopening $was"
    relaunch "$current"
    cleanup
    exit 1
fi
note "$was moved to the Trash (${dest##*/})"

# Two renames, not one exchange: between them nothing is in place, so a failed second rename
# puts the old copy straight back.
if ! /bin/mv -T -- "$staged" "$current"; then
    note "couldn't put $version in place; putting $was back"
    /bin/mv -T -- "$dest" "$current" && /bin/rm -f -- "$info" && relaunch "$current"
    cleanup
    exit 1
fi

note "$version in place; opening it"
relaunch "$current" || note "couldn't open $version"
cleanup
exit 0
)SCRIPT";
    return text;
}

}  // namespace quendra::PreviousVersionInstaller
