#!/bin/sh
# Compiles each program of c/*.c and kernels/*.c with debug information (-r)
# and the options given (with the simulator's C library where the program's
# test links it), runs it in the simulator with --check-locations
# and prints, per program, "NAME: N samples" (the statement rows at which a
# variable's registers were read), or the mismatches the simulator found:
# rows at which a register that the debug scopes name for a variable holds
# another value. Exits with 1 when a program fails to compile or run, or
# has a mismatch.
#   locations.sh YEMMAXQ MAXQSIM RUNTIME_DIR WORK_DIR CORE OPTION...
yemmaxq=$1 maxqsim=$2 runtime=$3 work=$4 core=$5
shift 5
here=$(dirname "$0")
include=$here/../../../sim/libc/include
sim_core=$(echo "$core" | tr a-z A-Z)
mkdir -p "$work"
status=0
for source in "$here"/c/*.c "$here"/kernels/*.c; do
    name=$(basename "$source" .c)
    # The language extensions (and the GNU dialect) of the programs whose own
    # test compiles them so.
    dialect=
    if grep -q -- ' -e ' "$here/../c-$name.test" 2>/dev/null; then
        dialect=-e
    fi
    if grep -q -- --enable_gnu_compatibility "$here/../c-$name.test" 2>/dev/null; then
        dialect="-e --enable_gnu_compatibility"
    fi
    out=$work/$name
    if ! "$yemmaxq" -r "$@" $dialect -I "$include" "$source" -o "$out.r66" > "$out.log" 2>&1; then
        echo "$name: compile failed"
        status=1
        continue
    fi
    # The programs that use the simulator's C library link it, compiled the
    # same way.
    objects=$out.r66
    if grep -q run-libc.sh "$here/../c-$name.test" 2>/dev/null; then
        if ! "$yemmaxq" -r "$@" -e --enable_gnu_compatibility -I "$include" "$source" \
            -o "$out.r66" > "$out.log" 2>&1; then
            echo "$name: compile failed"
            status=1
            continue
        fi
        mkdir -p "$out-libc"
        for library in "$here"/../../../sim/libc/*.c; do
            object=$out-libc/$(basename "$library" .c).r66
            if ! "$yemmaxq" -r "$@" -e --enable_gnu_compatibility -I "$include" "$library" \
                -o "$object" > "$out-libc/compile.log" 2>&1; then
                echo "$name: compile of $(basename "$library") failed"
                status=1
                continue 2
            fi
            objects="$objects $object"
        done
    fi
    "$maxqsim" --core="$sim_core" --check-locations --print-steps $objects \
        "$runtime/rt-$core-16.r66" > "$out.run" 2>&1
    result=$?
    if grep -q "^maxqsim: location: " "$out.run"; then
        grep "^maxqsim: location: " "$out.run" | sed "s/^maxqsim: location: /$name: /"
        status=1
    elif [ $result -ne 0 ]; then
        echo "$name: $(tail -1 "$out.run")"
        status=1
    else
        echo "$name: $(sed -n 's/^location samples //p' "$out.run") samples"
    fi
done
exit $status
