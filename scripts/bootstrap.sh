#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need, and only those
# that are missing. Runs apt-get directly as root, otherwise through sudo.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libgl-dev
    libgtest-dev libgmock-dev
    pxlib-dev
    xvfb xauth x11-utils xdotool openbox libxcb1-dev
    weston qt6-wayland xwayland dbus-x11 libwayland-dev sway
    qt6-base-private-dev at-spi2-core python3-pyatspi dbus-daemon
    fonts-dejavu-core
    fonts-wine
    libbenchmark-dev libxcb-damage0-dev valgrind
    lintian desktop-file-utils groff man-db
    dpkg-dev librsvg2-bin appstream
    libpq-dev postgresql libssl-dev pgbouncer
    prometheus-cpp-dev libmicrohttpd-dev libgnutls28-dev libyaml-cpp-dev libcrypt-dev
    prometheus systemd prometheus-sql-exporter prometheus-postgres-exporter curl openssl
    unicode-data
    unixodbc-dev odbc-mariadb libsqliteodbc odbc-postgresql mariadb-server mariadb-client sqlite3
    clang libclang-rt-14-dev clang-tidy clang-format
    libfuse3-dev fuse3 samba smbnetfs
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
else
    sudo=(sudo)
fi
# sudo resets the environment, so the setting travels on apt-get's command line. An install
# already running (an unattended upgrade, another build) is waited for rather than failed.
apt_get=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
"${apt_get[@]}" update -qq
"${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"
