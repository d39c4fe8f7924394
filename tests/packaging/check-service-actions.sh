#!/usr/bin/env bash
# Runs dbengine's maintainer scripts as dpkg runs them on a system that systemd runs, and
# checks what each asks of the service manager: a new install only reloads it, an upgrade
# also restarts a running service (try-restart starts none that is stopped), removal stops
# the service and reloads the manager, an upgrade's prerm and a purge ask nothing, and
# neither does anything when the package goes into another root (DPKG_ROOT). The scripts
# see /run/systemd/system in a mount namespace of their own, on a /run of its own, and
# systemctl, deb-systemd-invoke and deb-systemd-helper on the PATH note what they were
# asked. Exits 77, which CTest counts as skipped, where no such namespace can be made.
# Usage: check-service-actions.sh <folder of the packages>
set -euo pipefail

if [ "${1:-}" != --inside ]; then
    if [ "$(id -u)" -ne 0 ] || ! unshare --mount --propagation private true 2>/dev/null; then
        echo "skipped: this user cannot make a mount namespace (unshare --mount)"
        exit 77
    fi
    exec unshare --mount --propagation private "$0" --inside "$@"
fi
folder=$2
mount -t tmpfs tmpfs /run
mkdir -p /run/systemd/system

deb=("$folder"/dbengine_*.deb)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -e "${deb[0]}" "$work/control"
mkdir -p "$work/bin"
for command in systemctl deb-systemd-invoke; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$command" "$work/asked.log" >"$work/bin/$command"
done
# The package's state as deb-systemd-helper keeps it is the other check's matter: here it
# knows of no earlier install.
printf '#!/bin/sh\ncase "$1" in debian-installed | --quiet) exit 1 ;; esac\n' >"$work/bin/deb-systemd-helper"
chmod +x "$work/bin"/*
export PATH="$work/bin:$PATH"

failed=0
# check <what the service manager is asked, lines joined by "; "> <script> <arguments>...
check() {
    local expected=$1
    shift
    : >"$work/asked.log"
    DPKG_MAINTSCRIPT_PACKAGE=dbengine DPKG_MAINTSCRIPT_NAME=$1 sh "$work/control/$1" "${@:2}"
    local asked
    asked=$(paste -s -d ';' "$work/asked.log" | sed 's/;/; /g')
    if [ "$asked" != "$expected" ]; then
        echo "$* asked \"$asked\", not \"$expected\""
        failed=1
    fi
}

reload="systemctl --system daemon-reload"
check "$reload" postinst configure
check "$reload; deb-systemd-invoke try-restart dbengine.service" postinst configure 1.0.0-1
check "$reload" postinst abort-remove
check "deb-systemd-invoke stop dbengine.service" prerm remove
check "" prerm upgrade 1.0.0-2
check "$reload" postrm remove
check "" postrm purge
check "" postrm upgrade 1.0.0-2
export DPKG_ROOT=/srv/other-root
check "" postinst configure 1.0.0-1
check "" prerm remove
check "" postrm remove
exit "$failed"
