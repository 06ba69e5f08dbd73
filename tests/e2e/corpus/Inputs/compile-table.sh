#!/bin/sh
# Compiles every program at every configuration of a table (one line of
# options each) and checks the run: exit 0 or 1 (warnings), an object that
# the object checker accepts, no internal error. One line a run:
#   <program> <options>: ok | FAIL <why>
#   compile-table.sh YEMMAXQ OBJCHECK TABLE WORK_DIR PROGRAM.c...
yemmaxq=$1 objcheck=$2 table=$3 work=$4
shift 4
status=0
for program in "$@"; do
    name=$(basename "$program" .c)
    n=0
    while read -r options; do
        case "$options" in ''|'#'*) continue ;; esac
        n=$((n + 1))
        dir="$work/$name-$n"
        mkdir -p "$dir"
        "$yemmaxq" -e $options "$program" -o "$dir/$name.r66" > "$dir/compile.log" 2>&1
        code=$?
        if [ $code -gt 1 ]; then
            echo "$name $options: FAIL exit $code: $(grep -m1 -i 'error' "$dir/compile.log")"
            status=1
        elif ! "$objcheck" "$dir/$name.r66" > "$dir/objcheck.log" 2>&1; then
            echo "$name $options: FAIL object: $(head -1 "$dir/objcheck.log")"
            status=1
        else
            echo "$name $options: ok"
        fi
    done < "$table"
done
exit $status
