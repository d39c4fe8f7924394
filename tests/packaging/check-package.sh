#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks it as a Debian maintainer would:
# lintian reports no error or warning beyond those listed with a reason in the overrides
# file, the installed desktop entry validates, and both manual pages render without a
# single groff warning. Exits 77, which CTest counts as skipped, where a tool is missing.
# Usage: check-package.sh <CPackConfig.cmake> <overrides file>
set -euo pipefail

config=$1
overrides=$2
for tool in cpack lintian desktop-file-validate man groff; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed (scripts/bootstrap.sh installs it)"
        exit 77
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$config" -G DEB -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(find "$work" -maxdepth 1 -name 'vornchart_*.deb')
failed=0

# Every override names a tag and says why it is there.
allowed=$(grep -v -e '^#' -e '^[[:space:]]*$' "$overrides" || true)
if grep -v -E '^[a-z0-9-]+: .+' <<<"$allowed" | grep -q .; then
    echo "entries of $overrides without a reason (\"tag: reason\"):"
    grep -v -E '^[a-z0-9-]+: .+' <<<"$allowed"
    failed=1
fi
lintian --fail-on none "$deb" 2>/dev/null >"$work/lintian.txt"
while read -r line; do
    tag=$(sed -E 's/^[EW]: [^:]+: ([^ ]+).*/\1/' <<<"$line")
    if ! grep -q -E "^$tag:" <<<"$allowed"; then
        echo "lintian: $line"
        failed=1
    fi
done < <(grep -E '^[EW]: ' "$work/lintian.txt" || true)

dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/Vorn2002.desktop" || failed=1

for page in "$work"/root/usr/share/man/man1/*.1.gz; do
    # --warnings=w hands groff -ww: every warning it knows.
    if ! LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -E UTF-8 -l -Tutf8 "$page" \
        2>"$work/man.err" >/dev/null || [ -s "$work/man.err" ]; then
        echo "${page##*/}:"
        cat "$work/man.err"
        failed=1
    fi
done
exit "$failed"
