#!/bin/sh
# Compiles each benchmark kernel (kernels/*.c, or with --c++ as the first
# option their twins kernels-cpp/*.cpp) with -r and the options given,
# with its assembler listing, and checks the object's call frame information
# and statement programs against the listing (kernel-debug.py). Prints the
# functions of each kernel, "KERNEL: FUNCTION...", and the faults found on
# standard error; exits with 1 when any kernel fails.
#   kernel-debug.sh YEMMAXQ OBJCHECK WORK_DIR OPTION...
yemmaxq=$1 objcheck=$2 work=$3
shift 3
here=$(dirname "$0")
sources="$here/kernels/*.c"
[ "${1:-}" = --c++ ] && sources="$here/kernels-cpp/*.cpp"
# The simulator C library's headers (<stdarg.h>).
include=$here/../../../sim/libc/include
mkdir -p "$work"
status=0
for source in $sources; do
    name=$(basename "$source")
    name=${name%.*}
    out=$work/$name
    if ! "$yemmaxq" -r "$@" -I "$include" -lA "$out.s66" "$source" -o "$out.r66" \
        > "$out.log" 2>&1; then
        echo "$name: compile failed" >&2
        status=1
        continue
    fi
    if ! "$objcheck" --function-debug "$out.r66" > "$out.txt"; then
        echo "$name: $(tail -1 "$out.txt")" >&2
        status=1
        continue
    fi
    if ! functions=$(python3 "$here/kernel-debug.py" "$out.s66" "$out.txt" 2> "$out.faults"); then
        sed "s/^/$name: /" "$out.faults" >&2
        status=1
    fi
    echo "$name: $functions"
done
exit $status
