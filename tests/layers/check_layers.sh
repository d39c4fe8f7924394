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

# Inside the forms layer: each part is a folder below the components at its top. A part
# may include its own headers, the component model (the few headers every part builds
# on), the parts listed for it and, where "top" is listed, the components, the form and
# the application, which it adapts to Qt or describes. The list is without loops: no two
# parts use each other, and the parts that the top builds on (design, paint, report)
# never reach up to it.
forms_model=" ClassInfo.h ClassRegistry.h DesignEnum.h DesignValue.h Exception.h SameText.h TComponent.h TNotifyEvent.h "
declare -A forms_uses=(
    [report]=""
    [paint]=""
    [design]=""
    [platform]="top"
    [frame]="platform paint top"
    [accessible]="frame platform paint top"
)

problems=0
report() {
    echo "$1: $2"
    problems=$((problems + 1))
}
may_use() { [[ " ${uses[$1]} " == *" $2 "* ]]; }

check_include() {
    local folder=$1 file=$2 where=$3 header=$4 layer
    local first=${header%%/*}
    # A path that climbs out of its folder would get round every wall below.
    if [[ $header == ../* || $header == */../* ]]; then
        report "$where" "\"$header\": an include climbs out of its folder"
        return
    fi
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

# One include of a file of the forms layer's part $2, to a header of the layer.
check_forms_include() {
    local file=$1 part=$2 where=$3 header=$4 first=${header%%/*}
    [[ $header == ../* || $header == */../* ]] && return
    if [[ $header == */* && -n ${forms_uses[$first]+set} ]]; then
        if [ "$first" != "$part" ] && [[ " ${forms_uses[$part]} " != *" $first "* ]]; then
            report "$where" "\"$header\": the forms part $part may not use the part $first"
        fi
        return
    fi
    [ -e "$(dirname "$file")/$header" ] && return
    if [ -e "$root/src/forms/$header" ] && [[ $forms_model != *" $header "* ]] &&
        [[ " ${forms_uses[$part]} " != *" top "* ]]; then
        report "$where" "\"$header\": the forms part $part may not reach up to the components"
    fi
}

# The list itself: a part that uses another may not be used by it, however far round.
uses_part() {
    local from=$1 to=$2 seen=$3 next
    for next in ${forms_uses[$from]}; do
        [ "$next" = top ] && continue
        [ "$next" = "$to" ] && return 0
        [[ " $seen " == *" $next "* ]] && continue
        uses_part "$next" "$to" "$seen $next" && return 0
    done
    return 1
}
for part in "${!forms_uses[@]}"; do
    if uses_part "$part" "$part" "$part"; then
        report "tests/layers/check_layers.sh" "the forms part $part uses itself through the others"
    fi
done

checked=0
for folder in "${!uses[@]}"; do
    while IFS= read -r -d '' file; do
        checked=$((checked + 1))
        name=${file#"$root"/}
        while IFS=: read -r line header; do
            check_include "$folder" "$file" "$name:$line" "$header"
            part=${name#src/forms/}
            if [ "$folder" = src/forms ] && [[ $part == */* ]]; then
                check_forms_include "$file" "${part%%/*}" "$name:$line" "$header"
            fi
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
