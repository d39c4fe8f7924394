#!/usr/bin/env bash
# The layering check against a tiny tree of six layers, the parts of the forms layer
# and the tool: the clean tree
# passes, and each case below adds one include that breaks a wall and must be caught.
#   check_layers_test.sh CHECK_LAYERS
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"
check=$1
work=$(mktemp -d /tmp/vorn-layers.XXXXXX)
on_exit 'rm -rf "$work"'

# A file of the clean tree and what it includes.
tree() {
    cat <<'ROWS'
src/base/Text.h
src/base/Text.cpp Text.h
src/engine/Engine.h
src/engine/paradox/Driver.h
src/engine/Engine.cpp paradox/Driver.h Engine.h base/Text.h
src/forms/TComponent.h
src/forms/TForm.h TComponent.h
src/forms/TForm.cpp TForm.h design/Reader.h platform/Widget.h accessible/Window.h
src/forms/design/Reader.h
src/forms/design/Reader.cpp Reader.h TComponent.h
src/forms/paint/Picture.h
src/forms/platform/Widget.h
src/forms/platform/Widget.cpp Widget.h TForm.h
src/forms/accessible/Window.h
src/forms/accessible/Window.cpp Window.h platform/Widget.h paint/Picture.h TForm.h
src/tables/TTable.h forms/TForm.h
src/tables/TTable.cpp TTable.h engine/Engine.h
src/monitor/Unit1.h tables/TTable.h
src/app/main.cpp monitor/Unit1.h engine/Engine.h
tools/dbengine/main.cpp engine/Engine.h base/Text.h
ROWS
}
make_tree() {
    local dir=$1 file header
    while read -r file includes; do
        mkdir -p "$dir/$(dirname "$file")"
        : >"$dir/$file"
        for header in $includes; do echo "#include \"$header\"" >>"$dir/$file"; done
    done < <(tree)
    for header in base/Text.h engine/Engine.h forms/TForm.h tables/TTable.h monitor/Unit1.h; do
        mkdir -p "$dir/include/${header%/*}"
        ln -s "$dir/src/$header" "$dir/include/$header"
    done
}

failures=0
n=0
make_tree "$work/clean"
if ! out=$(bash "$check" "$work/clean" "$work/clean/include"); then
    echo "FAIL: the clean tree was refused: $out"
    failures=$((failures + 1))
fi

# Each case: the file that gets one more line, and that line.
while read -r file line; do
    case_dir=$work/case$((++n))
    make_tree "$case_dir"
    echo "$line" >>"$case_dir/$file"
    status=0
    out=$(bash "$check" "$case_dir" "$case_dir/include") || status=$?
    if [ "$status" -ne 1 ] || ! grep -q "^$file:" <<<"$out"; then
        echo "FAIL: $file with $line passed the check (exit $status): $out"
        failures=$((failures + 1))
    fi
done <<'CASES'
src/tables/TTable.cpp #include "engine/paradox/Driver.h"
src/app/main.cpp #include "engine/paradox/Driver.h"
tools/dbengine/main.cpp #include "paradox/Driver.h"
src/engine/Engine.cpp #include "forms/TForm.h"
src/forms/TForm.cpp #include "tables/TTable.h"
src/monitor/Unit1.h #include "engine/Engine.h"
src/tables/TTable.cpp #include "monitor/Unit1.h"
src/monitor/Unit1.h #include "TTable.h"
src/engine/Engine.cpp #include <QString>
src/base/Text.cpp #include "engine/Engine.h"
src/base/Text.cpp #include <QString>
src/forms/design/Reader.cpp #include "TForm.h"
src/forms/platform/Widget.cpp #include "accessible/Window.h"
src/forms/paint/Picture.h #include "platform/Widget.h"
src/forms/design/Reader.cpp #include "../TForm.h"
CASES

[ "$failures" -eq 0 ] && echo "the check catches every broken wall"
exit $((failures > 0))
