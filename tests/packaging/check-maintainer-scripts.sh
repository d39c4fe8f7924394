#!/usr/bin/env bash
# Installs, upgrades, removes and purges the dbengine package in a root of its own with
# dpkg --root, its maintainer scripts run outside a chroot with DPKG_ROOT set, as they are
# when a system is bootstrapped, and checks the service's enable state at each step: a new
# install enables nothing; an upgrade keeps the service enabled or disabled, as the
# administrator left it, also from the first release, which had no maintainer scripts;
# removal masks it; a purge removes its links, the mask and deb-systemd-helper's record.
# The administrator is systemctl --root. Nothing may reach the running system's service
# manager: systemctl and deb-systemd-invoke on the PATH only note that they were called.
# Usage: check-maintainer-scripts.sh <folder of the packages>
set -euo pipefail

folder=$1
deb=("$folder"/dbengine_*.deb)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "$*"
    failed=1
}

mkdir -p "$work/bin"
for command in systemctl deb-systemd-invoke; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$command" "$work/running-system.log" >"$work/bin/$command"
    chmod +x "$work/bin/$command"
done
export PATH="$work/bin:$PATH"
admin() { /usr/bin/systemctl --root="$root" --quiet "$@"; }

# The first release's package: the same files, without maintainer scripts.
dpkg-deb -R "${deb[0]}" "$work/first"
rm -f "$work/first/DEBIAN/postinst" "$work/first/DEBIAN/prerm" "$work/first/DEBIAN/postrm"
sed -i 's/^Version: .*/Version: 1.0.0-1/' "$work/first/DEBIAN/control"
dpkg-deb --root-owner-group -b "$work/first" "$work/first.deb" >/dev/null

# A root with an empty package database, and dpkg on it. The libraries the program links
# are not in that database, hence --force-depends.
new_root() {
    root="$work/root-$1"
    mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
    touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
}
in_root() {
    local force=script-chrootless,depends
    [ "$(id -u)" -eq 0 ] || force=$force,not-root
    if ! dpkg --root="$root" --force-"$force" --log=/dev/null "$@" >"$work/dpkg.log" 2>&1; then
        cat "$work/dpkg.log"
        fail "dpkg $* failed"
    fi
}

link="etc/systemd/system/multi-user.target.wants/dbengine.service"
mask="etc/systemd/system/dbengine.service"
enabled() { [ -L "$root/$link" ]; }
expect_enabled() { enabled || fail "$1: dbengine.service is not enabled"; }
expect_disabled() { ! enabled || fail "$1: dbengine.service is enabled"; }
expect_purged() {
    [ ! -e "$root/$link" ] && [ ! -L "$root/$link" ] || fail "$1: the enable link stays"
    [ ! -L "$root/$mask" ] || fail "$1: the mask stays"
    if [ -n "$(find "$root/var/lib/systemd" -name 'dbengine.service*' 2>/dev/null)" ]; then
        fail "$1: deb-systemd-helper's record stays: $(find "$root/var/lib/systemd" -name 'dbengine.service*')"
    fi
}

new_root cycle
in_root -i "${deb[0]}"
[ -f "$root/usr/lib/systemd/system/dbengine.service" ] || fail "install: no unit in the root"
expect_disabled install
admin enable dbengine.service
expect_enabled "systemctl enable"
in_root -i "${deb[0]}"
expect_enabled "upgrade of an enabled service"
admin disable dbengine.service
in_root -i "${deb[0]}"
expect_disabled "upgrade of a disabled service"
admin enable dbengine.service
in_root -r dbengine
[ ! -e "$root/usr/lib/systemd/system/dbengine.service" ] || fail "remove: the unit stays"
[ "$(readlink "$root/$mask" || true)" = /dev/null ] || fail "remove: dbengine.service is not masked"
expect_enabled "remove (its configuration stays)"
in_root -i "${deb[0]}"
[ ! -L "$root/$mask" ] || fail "install after remove: the mask stays"
expect_enabled "install after remove"
in_root -P dbengine
expect_purged purge

# A host of the first release, whose service was enabled by hand, then this
# package over it and a purge.
new_root from-first
in_root -i "$work/first.deb"
admin enable dbengine.service
in_root -i "${deb[0]}"
expect_enabled "upgrade from the first release"
in_root -P dbengine
expect_purged "purge after the upgrade from the first release"

if [ -s "$work/running-system.log" ]; then
    fail "the running system's service manager was called:"
    cat "$work/running-system.log"
fi
exit "$failed"
