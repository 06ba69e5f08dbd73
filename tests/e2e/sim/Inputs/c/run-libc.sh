#!/bin/sh
# Compiles the simulator's C library and a program that uses it at three
# levels on both cores, and runs the program with the library's objects; the
# program returns 0 when every check holds, else the number of the first
# check that failed. The simulator also checks the call frame information.
# Options after the program are given to every compilation.
#   run-libc.sh YEMMAXQ MAXQSIM RUNTIME_DIR LIBC_DIR WORK_DIR PROGRAM.c [OPTION...]
yemmaxq=$1 maxqsim=$2 runtime=$3 libc=$4 work=$5 program=$6
shift 6
name=$(basename "$program" .c)
status=0
for core in maxq20 maxq68; do
    for level in -z0 -z3 -z9; do
        dir="$work/$core$level"
        mkdir -p "$dir"
        objects=
        # The library's objects are the same for every program compiled with
        # the same options: compile-cached.sh shares them between tests. The
        # program itself is always compiled.
        for source in "$program" "$libc"/*.c; do
            object="$dir/$(basename "$source" .c).r66"
            cache=$YEM_OBJECT_CACHE
            [ "$source" = "$program" ] && cache=
            if ! YEM_OBJECT_CACHE=$cache sh "$(dirname "$0")/../compile-cached.sh" "$yemmaxq" "$object" \
                    "$dir/compile.log" "$source" \
                    -e --enable_gnu_compatibility --core=$core $level -I "$libc/include" "$@"; then
                echo "$(basename "$source") $core $level: compile failed"
                grep -i "error" "$dir/compile.log" | head -5
                status=1
                continue 2
            fi
            objects="$objects $object"
        done
        sim_core=$(echo "$core" | tr a-z A-Z)
        if ! "$maxqsim" --core="$sim_core" --check-cfi $objects "$runtime/rt-$core-16.r66" > "$dir/run.log" 2>&1; then
            echo "$name $core $level: $(tail -1 "$dir/run.log")"
            status=1
        fi
    done
done
exit $status
