#!/usr/bin/env bash
# Checks what the two packages hold and declare. dbengine: the tool and its manual page,
# the systemd unit of its exporter, running the installed program, not enabled and not
# restarted after a usage error, the alerting rules and the dashboard, no Qt nor any other
# graphical library among its dependencies. vornchart: the window, its desktop entry
# (desktop-file-validate), its AppStream metadata (appstreamcli validate), an icon of the
# theme's size in each size folder and its manual page, and dbengine among its
# recommendations. Both: a Debian revision in the version, the description as the build
# wrote it, the libraries the engine loads on first use only recommended, a copyright
# file that names every library the program links, no file in both packages, and manual
# pages that render without a single groff warning. Exits 77, which CTest counts as
# skipped, where a tool is missing.
# Usage: check-contents.sh <folder of the packages> <folder of the descriptions>
set -euo pipefail

folder=$1
descriptions=$2
for tool in desktop-file-validate appstreamcli man groff; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed (scripts/bootstrap.sh installs it)"
        exit 77
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "$*"
    failed=1
}

# One control field of a package, and whether a comma-separated list names a package.
field() { dpkg-deb -f "$folder/$1"_*.deb "$2"; }
names() { grep -q -E "(^|, )$2( \(|,|$)" <<<"$1"; }

for package in dbengine vornchart; do
    version=$(field "$package" Version)
    [[ $version =~ ^[0-9][0-9A-Za-z.+~]*-[0-9A-Za-z.+~]+$ ]] ||
        fail "$package: version $version has no Debian revision"
    depends=$(field "$package" Depends)
    recommends=$(field "$package" Recommends)
    for library in libpq5 libodbc2; do
        names "$recommends" "$library" || fail "$package: $library is not recommended: $recommends"
        ! names "$depends" "$library" || fail "$package: $library is a hard dependency: $depends"
    done
    suggests=$(field "$package" Suggests)
    for driver in odbc-mariadb libsqliteodbc; do
        names "$suggests" "$driver" || fail "$package: the ODBC driver $driver is not suggested: $suggests"
    done
    dpkg-deb -x "$folder/$package"_*.deb "$work/$package"
    (cd "$work/$package" && find . ! -type d | sort) >"$work/$package.files"

    # The description, read back as dpkg shows it: the synopsis, then each line indented
    # by a space and an empty line as " .". Nothing of the text may be turned into
    # something else on the way (CPack once made ";dbengine;serve;" of a quoted phrase).
    sed -e '1!s/^$/./' -e '1!s/^/ /' "$descriptions/$package" >"$work/$package.description"
    if ! diff -u "$work/$package.description" <(field "$package" Description); then
        fail "$package: the description in the package is not the one the build wrote"
    fi

    # Every library the program links is named in the copyright file, by its name
    # without the version of its soname (libmicrohttpd for libmicrohttpd.so.12).
    copyright="$work/$package/usr/share/doc/$package/copyright"
    for program in "$work/$package"/usr/bin/*; do
        readelf -d -W "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\.so[.0-9]*\]$/\1/p' | while read -r library; do
            grep -q -w -F -- "$library" "$copyright" ||
                echo "$package: its copyright file does not name $library, which ${program##*/} links"
        done
    done >>"$work/copyright.txt"
    for library in libpq5 libodbc2; do
        grep -q -w -F "$library" "$copyright" || echo "$package: its copyright file does not name $library" \
            >>"$work/copyright.txt"
    done
done
if [ -s "$work/copyright.txt" ]; then
    cat "$work/copyright.txt"
    failed=1
fi

depends=$(field dbengine Depends)
if grep -q -i -E 'qt|libx|libgl|libegl|wayland|fontconfig|freetype' <<<"$depends"; then
    fail "dbengine depends on a graphical library: $depends"
fi
names "$(field vornchart Recommends)" dbengine || fail "vornchart does not recommend dbengine"
names "$(field vornchart Depends)" dbengine && fail "vornchart depends on dbengine instead of recommending it"

shared=$(comm -12 "$work/dbengine.files" "$work/vornchart.files")
[ -z "$shared" ] || fail "files in both packages: $shared"
grep -q -x './usr/bin/dbengine' "$work/dbengine.files" || fail "dbengine lacks usr/bin/dbengine"
grep -q -x './usr/share/man/man1/dbengine.1.gz' "$work/dbengine.files" || fail "dbengine lacks its manual page"
unit="$work/dbengine/usr/lib/systemd/system/dbengine.service"
if [ -f "$unit" ]; then
    grep -q -x 'ExecStart=/usr/bin/dbengine serve .*' "$unit" ||
        fail "the unit does not run the installed program: $(grep '^ExecStart=' "$unit")"
else
    fail "dbengine lacks its systemd unit"
fi
grep -q -x 'RestartPreventExitStatus=2' "$unit" || fail "the unit restarts after a usage error (status 2)"
grep -q '^\./etc/systemd/' "$work/dbengine.files" && fail "dbengine enables its unit by itself"
for shipped in dbengine-alerts.yml dbengine-dashboard.json; do
    grep -q -x "./usr/share/dbengine/$shipped" "$work/dbengine.files" || fail "dbengine lacks $shipped"
done
grep -q -x './usr/bin/VornChart' "$work/vornchart.files" || fail "vornchart lacks usr/bin/VornChart"
grep -q -x './usr/share/man/man1/VornChart.1.gz' "$work/vornchart.files" || fail "vornchart lacks its manual page"
grep -q -E '^\./usr/bin/VornChart$' "$work/dbengine.files" && fail "dbengine holds the window"

root="$work/vornchart/usr/share"
desktop-file-validate "$root/applications/Vorn2002.desktop" || failed=1
grep -q '^Keywords=' "$root/applications/Vorn2002.desktop" || fail "the desktop entry has no Keywords"

# The one note appstreamcli gives is that the id's first part is no top-level domain it
# knows: the project owns no domain, so its id lies under the reserved "invalid", as its
# Maintainer address does. Anything else it says, however mild, fails the check.
metainfo=("$root"/metainfo/*.metainfo.xml)
if ! appstreamcli validate --no-net --pedantic "${metainfo[@]}" >"$work/appstream.txt" 2>&1; then
    cat "$work/appstream.txt"
    failed=1
elif grep -E '^[EWIP]: ' "$work/appstream.txt" | grep -v -E '^I: [^ ]+ cid-maybe-not-rdns '; then
    failed=1
fi
grep -q "<release version=\"${version%-*}\"" "${metainfo[@]}" ||
    fail "the AppStream metadata names no release ${version%-*}"

# Each size folder of the icon theme holds a picture of its own size, read from the PNG's
# header: a width and a height of four bytes each, big-endian, from byte 16.
sizes=0
for icon in "$root"/icons/hicolor/*x*/apps/vornchart.png; do
    folder_size=${icon%/apps/*}
    folder_size=${folder_size##*/}
    read -r width height < <(od -An -tu1 -j16 -N8 "$icon" |
        awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
    [ "${width}x${height}" = "$folder_size" ] || fail "icon in $folder_size is ${width}x${height}"
    sizes=$((sizes + 1))
done
[ "$sizes" -ge 6 ] || fail "only $sizes sizes of the icon"
[ -f "$root/icons/hicolor/scalable/apps/vornchart.svg" ] || fail "vornchart lacks the scalable icon"

for page in "$work"/*/usr/share/man/man1/*.1.gz; do
    # --warnings=w hands groff -ww: every warning it knows.
    if ! LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -E UTF-8 -l -Tutf8 "$page" \
        2>"$work/man.err" >/dev/null || [ -s "$work/man.err" ]; then
        echo "${page##*/}:"
        cat "$work/man.err"
        failed=1
    fi
done
exit "$failed"
