#!/bin/sh
# Compiles each program of c/*.c and kernels/*.c with debug information (-r)
# and the options given (with the simulator's C library where the program's
# test links it), runs it in the simulator with --check-locations
# and prints, per program, "NAME: N samples" (the statement rows at which a
# variable's registers were read), or the mismatches the simulator found:
# rows at which a register that the debug scopes name for a variable holds
# another value. Exits with 1 when a program fails to compile or run, or
# has a mismatch that locations-open.txt does not list.
#   locations.sh YEMMAXQ MAXQSIM RUNTIME_DIR WORK_DIR CORE OPTION...
yemmaxq=$1 maxqsim=$2 runtime=$3 work=$4 core=$5
shift 5
here=$(dirname "$0")
include=$here/../../../sim/libc/include
sim_core=$(echo "$core" | tr a-z A-Z)
# "PROGRAM: FUNCTION VARIABLE " prefixes of the mismatches known still wrong.
open=$work/open.txt
mkdir -p "$work"
sed -n 's/^\([^#].*\)$/\1 at /p' "$here/locations-open.txt" > "$open"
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
            if ! sh "$here/compile-cached.sh" "$yemmaxq" "$object" "$out-libc/compile.log" "$library" \
                -r "$@" -e --enable_gnu_compatibility -I "$include"; then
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
    # The ranges known to be wrong (locations-open.txt) are left out.
    grep "^maxqsim: location: " "$out.run" | sed "s/^maxqsim: location: /$name: /" |
        grep -v -F -f "$open" > "$out.wrong"
    if [ -s "$out.wrong" ]; then
        cat "$out.wrong"
        status=1
    elif [ $result -ne 0 ] && [ $result -ne 4 ]; then
        # (4: location mismatches, here only listed ones.)
        echo "$name: $(grep -v '^location samples' "$out.run" | tail -1)"
        status=1
    else
        echo "$name: $(sed -n 's/^location samples //p' "$out.run") samples"
    fi
done
exit $status
