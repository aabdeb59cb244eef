#!/usr/bin/env bash
# Every folder of src/ includes only from itself and the folders below it:
# the order of the levels, lowest first, as src/README.md gives it. A header
# included from above would compile and link even where the libraries would
# not, so the includes are checked here as well.
set -euo pipefail
src=${1:?usage: levels.sh SRC_DIR}

declare -A allowed=(
    [model]="model"
    [platform]="model platform"
    [formats]="model formats"
    [screen]="model platform formats screen"
    [archive]="model platform formats screen archive"
    [edit]="model platform formats screen archive edit"
    [import]="model platform formats screen archive edit import"
    [browser]="model platform formats screen archive edit import browser"
    [app]="model platform formats screen archive edit import browser app"
)

status=0
for folder in "${!allowed[@]}"; do
    [ -d "$src/$folder" ] || continue
    # The front ends sit beside the platform and see only it and the model.
    while IFS= read -r line; do
        file=${line%%:*}
        included=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$line")
        case " ${allowed[$folder]} " in
            *" $included "*) ;;
            *) echo "$file includes from $included/, a level above $folder/"; status=1 ;;
        esac
    done < <(grep -rHE '^#include "[a-z_]+/' "$src/$folder" --include='*.h' --include='*.cpp' || true)
done
[ $status = 0 ] && echo "every folder includes only from the levels below it"
exit $status
