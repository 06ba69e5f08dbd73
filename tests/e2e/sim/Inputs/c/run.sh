#!/bin/sh
# Compiles a C program at each configuration below and runs it in the
# simulator, which also checks the call frame information of the code it
# runs; the program returns 0 when every check holds, else the number of the
# first check that failed.
#   run.sh YEMMAXQ MAXQSIM RUNTIME_DIR WORK_DIR PROGRAM.c [CORE OPTION...]
# With a core and options after the program, only that configuration runs.
# PROGRAM may be several sources in one word ("main.c list.c"): they are
# compiled together into one object (--mfc); with APART=1 in the environment
# they are also compiled one by one and the objects linked by the simulator.
yemmaxq=$1 maxqsim=$2 runtime=$3 work=$4 program=$5
name=$(basename "${program%% *}" .c)
case "$program" in *" "*) mfc=--mfc ;; *) mfc= ;; esac
# The simulator C library's headers (<stdarg.h>).
include=$(dirname "$0")/../../../../sim/libc/include
status=0
apart=
run() {
    core=$1; shift
    options="$*"
    dir="$work/$name-$core$(echo "$options" | tr -d ' =-')"
    mkdir -p "$dir"
    if ! "$yemmaxq" $mfc $program -I "$include" $options -o "$dir/$name.r66" > "$dir/compile.log" 2>&1; then
        echo "$name $core $options: compile failed"
        grep -i "error" "$dir/compile.log" | head -5
        status=1
        return
    fi
    objects="$dir/$name.r66"
    if [ -n "$mfc" ] && [ "$APART" = 1 ]; then
        for source in $program; do
            object="$dir/apart-$(basename "$source" .c).r66"
            if ! "$yemmaxq" "$source" -I "$include" $options -o "$object" > "$dir/compile.log" 2>&1; then
                echo "$name $core $options: compile of $source failed"
                status=1
                return
            fi
            apart="$apart $object"
        done
    fi
    sim_core=$(echo "$core" | tr a-z A-Z)
    # The runtime of the small code or data model, or of constants in code
    # memory, for programs compiled with it.
    rt="$runtime/rt-$core-16.r66"
    case " $options " in *" --code_model=s "*) rt="$runtime/rt-$core-16-s.r66" ;; esac
    case " $options " in *" --data_model=s "*) rt="$runtime/rt-$core-16-ds.r66" ;; esac
    case " $options " in *" --place_const_in_code "*) rt="$runtime/rt-$core-16-c.r66" ;; esac
    # Eight accumulators: the runtime and the simulator with as many.
    accumulators=
    case " $options " in *" --accumulators=8 "*)
        rt="$runtime/rt-$core-8.r66"; accumulators=--accumulators=8 ;;
    esac
    if ! "$maxqsim" --core="$sim_core" $accumulators --check-cfi $objects "$rt" > "$dir/run.log" 2>&1; then
        echo "$name $core $options: $(tail -1 "$dir/run.log")"
        status=1
    fi
    if [ -n "$apart" ] &&
        ! "$maxqsim" --core="$sim_core" $accumulators --check-cfi $apart "$rt" > "$dir/apart.log" 2>&1; then
        echo "$name $core $options, compiled apart: $(tail -1 "$dir/apart.log")"
        status=1
    fi
    apart=
}
if [ $# -gt 5 ]; then
    shift 5
    run "$@"
    exit $status
fi
# core  options
while read -r core options; do
    run "$core" $options
done <<TABLE
maxq20 -z0
maxq20 -z3
maxq20 -z9
maxq20 -s9
maxq68 --core=maxq68 -z3
maxq68 --core=maxq68 -z9
TABLE
exit $status
