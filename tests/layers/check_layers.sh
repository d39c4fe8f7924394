#!/usr/bin/env bash
# The walls between the layers, checked in the sources. A file includes its own layer's
# headers as "Header.h" or "sub/Header.h", and another layer only as "layer/Header.h",
# where that layer lies below its own and the header is one of that layer's public
# headers: the links that vorn_layer puts into the build's include folder. The engine
# includes nothing of Qt.
#   check_layers.sh SOURCE_DIR INCLUDE_DIR
set -euo pipefail
root=$1
include=$2

# The layers each folder may use.
declare -A uses=(
    [src/base]=""
    [src/engine]="base"
    [src/forms]="base"
    [src/tables]="base engine forms"
    [src/monitor]="base forms tables"
    [src/app]="base engine forms tables monitor"
    [tools/dbengine]="base engine"
)
layers=(base engine forms tables monitor app)

problems=0
report() {
    echo "$1: $2"
    problems=$((problems + 1))
}
may_use() { [[ " ${uses[$1]} " == *" $2 "* ]]; }

check_include() {
    local folder=$1 file=$2 where=$3 header=$4 layer
    local first=${header%%/*}
    if [[ $header == */* && " ${layers[*]} " == *" $first "* && $folder != "src/$first" ]]; then
        if ! may_use "$folder" "$first"; then
            report "$where" "\"$header\": $folder may not use the layer $first"
        elif [ ! -e "$include/$header" ]; then
            report "$where" "\"$header\" is not a public header of $first"
        fi
        return
    fi
    if [ -e "$(dirname "$file")/$header" ] || [ -e "$root/$folder/$header" ]; then
        return
    fi
    for layer in "${layers[@]}"; do
        if [ -e "$root/src/$layer/$header" ]; then
            report "$where" "\"$header\" reaches into the layer $layer; include \"$layer/<public header>\""
        fi
    done
}

checked=0
for folder in "${!uses[@]}"; do
    while IFS= read -r -d '' file; do
        checked=$((checked + 1))
        name=${file#"$root"/}
        while IFS=: read -r line header; do
            check_include "$folder" "$file" "$name:$line" "$header"
        done < <(grep -nE '^\s*#\s*include\s*"' "$file" | sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/')
        if [ "$folder" = src/engine ] || [ "$folder" = src/base ]; then
            while IFS=: read -r line text; do
                report "$name:$line" "$folder includes Qt: $text"
            done < <(grep -nE '^\s*#\s*include\s*<Q' "$file" || true)
        fi
    done < <(find "$root/$folder" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
done

if [ "$problems" -ne 0 ]; then
    echo "$problems include(s) break the layering"
    exit 1
fi
echo "the layers hold: $checked files checked"
