#!/bin/sh
# Checks that the engine library stands alone: it needs no shared library
# outside an allow-list (the C and C++ runtimes, zlib, libdeflate, libmspack,
# libbz2, liblzma, libzstd, Nettle),
# and it holds no copy of the program's services. A copy is hidden inside the
# library (static, with hidden visibility) and so links cleanly, but a call
# from the engine would reach the copy and not the program's own state.
#
#   engine_standalone.sh LIBRARY [--allow REGEX] [--program ARCHIVE]...
#
# --allow adds a pattern of further allowed library names (the sanitizer
# runtimes of a sanitized build). Every strong symbol that a --program
# archive (the platform, the catalogue, the settings) defines in namespace
# orvane counts as a program service, besides the names listed below.
set -u

lib=$1
shift
allow='^(libc|libm|libstdc\+\+|libgcc_s|libz|libdeflate|libmspack|libbz2|liblzma|libzstd|libnettle)\.so(\.[0-9]+)*$'
allow="$allow"'|^ld-linux[-a-z0-9_.]*\.so(\.[0-9]+)*$'
programs=
while [ $# -gt 0 ]; do
    case $1 in
    --allow) allow="$allow|$2"; shift 2 ;;
    --program) programs="$programs $2"; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done

[ -f "$lib" ] || { echo "no library at $lib" >&2; exit 2; }
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
faults=0

# 1. Shared libraries it needs.
readelf -d "$lib" > "$work/dynamic" || { echo "readelf cannot read $lib" >&2; exit 2; }
sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' "$work/dynamic" > "$work/needed"
[ -s "$work/needed" ] || { echo "$lib names no NEEDED library at all; is it a shared library?" >&2; exit 2; }
while read -r name; do
    if ! printf '%s\n' "$name" | grep -Eq "$allow"; then
        echo "needs $name, which is not on the allow-list"
        faults=$((faults + 1))
    fi
done < "$work/needed"

# 2. Symbols it holds, local ones included (mangled, one a line).
nm "$lib" 2>/dev/null | awk 'NF >= 3 { print $3 }' | sort -u > "$work/held"
if ! grep -qx 'UNZIP' "$work/held" || ! grep -q '^_ZN6orvane' "$work/held"; then
    echo "$lib has no symbol table to check (stripped?); the check needs one" >&2
    exit 2
fi
c++filt < "$work/held" > "$work/held.demangled"

# The program's services by name, whatever library they come from.
services='Services|ResetServices|TraceLine|GetProfileString|WriteProfileString|GetProfileInt|WriteProfileInt'
services="$services|ShowError|ShowMessage|ShowMessageRaw|ShowFormatted|RunDialog|InternalError|LoadText"
services="$services|LoadTextOr|ui|SetUi|LoadSettings|SaveSettings|Options|Open|CloseArchive|AddEntry"
grep -E "^orvane::($services)\\(|^orvane::File::" "$work/held.demangled" |
    sed 's/^/holds the program service /' > "$work/named"
if [ -s "$work/named" ]; then
    cat "$work/named"
    faults=$((faults + $(wc -l < "$work/named")))
fi

# Everything the program's own libraries define.
for archive in $programs; do
    [ -f "$archive" ] || { echo "no archive at $archive" >&2; exit 2; }
    nm --defined-only "$archive" 2>/dev/null | awk '$2 ~ /^[TDBR]$/ && $3 ~ /^_ZN6orvane/ { print $3 }' |
        sort -u > "$work/program"
    [ -s "$work/program" ] || { echo "$archive defines no program symbol; wrong archive?" >&2; exit 2; }
    comm -12 "$work/held" "$work/program" | c++filt |
        sed "s|^|holds $(basename "$archive") symbol |" > "$work/copies"
    if [ -s "$work/copies" ]; then
        cat "$work/copies"
        faults=$((faults + $(wc -l < "$work/copies")))
    fi
done

# 3. Nothing it calls may come from glib, Qt or the program.
nm -D --undefined-only "$lib" | awk '{ print $NF }' |
    grep -E '^(g_|_ZN6orvane|.*@Qt_)' | c++filt | sed 's/^/calls out to /' > "$work/calls"
if [ -s "$work/calls" ]; then
    cat "$work/calls"
    faults=$((faults + $(wc -l < "$work/calls")))
fi

if [ "$faults" -ne 0 ]; then
    echo "$(basename "$lib"): $faults fault(s)"
    exit 1
fi
echo "$(basename "$lib") stands alone: needs $(tr '\n' ' ' < "$work/needed")"
exit 0
