#!/bin/sh
# Compiles a C program at each configuration below and runs it in the
# simulator; the program returns 0 when every check holds, else the number
# of the first check that failed.
#   run.sh YEMMAXQ MAXQSIM RUNTIME_DIR WORK_DIR PROGRAM.c [CORE OPTION...]
# With a core and options after the program, only that configuration runs.
yemmaxq=$1 maxqsim=$2 runtime=$3 work=$4 program=$5
name=$(basename "$program" .c)
# The simulator C library's headers (<stdarg.h>).
include=$(dirname "$0")/../../../../sim/libc/include
status=0
run() {
    core=$1; shift
    options="$*"
    dir="$work/$name-$core$(echo "$options" | tr -d ' =-')"
    mkdir -p "$dir"
    if ! "$yemmaxq" "$program" -I "$include" $options -o "$dir/$name.r66" > "$dir/compile.log" 2>&1; then
        echo "$name $core $options: compile failed"
        grep -i "error" "$dir/compile.log" | head -5
        status=1
        return
    fi
    sim_core=$(echo "$core" | tr a-z A-Z)
    # The runtime of the small code or data model for programs compiled with it.
    rt="$runtime/rt-$core-16.r66"
    case " $options " in *" --code_model=s "*) rt="$runtime/rt-$core-16-s.r66" ;; esac
    case " $options " in *" --data_model=s "*) rt="$runtime/rt-$core-16-ds.r66" ;; esac
    # Eight accumulators: the runtime and the simulator with as many.
    accumulators=
    case " $options " in *" --accumulators=8 "*)
        rt="$runtime/rt-$core-8.r66"; accumulators=--accumulators=8 ;;
    esac
    if ! "$maxqsim" --core="$sim_core" $accumulators "$dir/$name.r66" "$rt" > "$dir/run.log" 2>&1; then
        echo "$name $core $options: $(tail -1 "$dir/run.log")"
        status=1
    fi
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
