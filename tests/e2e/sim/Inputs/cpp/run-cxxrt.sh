#!/bin/sh
# Compiles a C++ program and the simulator's C++ runtime (tests/sim/libc/cxx,
# compiled as C) for one configuration and runs them together in the
# simulator, which also checks the call frame information; the program
# returns 0 when every check holds, else the number of the first check that
# failed.
#   run-cxxrt.sh YEMMAXQ MAXQSIM RUNTIME_DIR WORK_DIR PROGRAM.cpp CORE OPTION...
# PROGRAM may be several sources in one word ("main.cpp shape.cpp"): they are
# compiled together into one object (--mfc); with APART=1 in the environment
# they are also compiled one by one and the objects linked by the simulator.
# The program is compiled with --c++ unless the options give a C++ mode.
# The runtime's global operator new and delete are left out when the options
# give -DOWN_OPERATOR_NEW (the program defines its own). The
# runtime's objects come first: the simulator places code from address 0, and
# a routine of the program there would have the address of a null routine
# pointer. The runtime is compiled at -z9 unless RTLEVEL gives another level.
yemmaxq=$1 maxqsim=$2 runtime=$3 work=$4 program=$5 core=$6
shift 6
here=$(dirname "$0")
libc="$here/../../../../sim/libc/cxx"
name=$(basename "${program%% *}" .cpp)
case "$program" in *" "*) mfc=--mfc ;; *) mfc= ;; esac
dir="$work/$name-$core$(echo "$*" | tr -d ' =-')"
mkdir -p "$dir"
core_option=
case " $* " in *" --core=maxq68 "*) core_option=--core=maxq68 ;; esac
# The small data model: the C++ runtime and the startup code of that model.
model_option=
rt="$runtime/rt-$core-16.r66"
case " $* " in *" --data_model=s "*) model_option=--data_model=s rt="$runtime/rt-$core-16-ds.r66" ;; esac
# C++ unless the options name a C++ mode themselves.
mode=--c++
case " $* " in *" --c++ "* | *" --ec++ "* | *" --eec++ "*) mode= ;; esac
if ! "$yemmaxq" $mode $mfc $program "$@" -o "$dir/$name.r66" > "$dir/compile.log" 2>&1; then
    echo "$name $core $*: compile failed"
    grep -i "error" "$dir/compile.log" | head -5
    exit 1
fi
objects="$dir/$name.r66"
apart=
if [ -n "$mfc" ] && [ "$APART" = 1 ]; then
    for source in $program; do
        object="$dir/apart-$(basename "$source" .cpp).r66"
        if ! "$yemmaxq" $mode "$source" "$@" -o "$object" > "$dir/compile.log" 2>&1; then
            echo "$name $core $*: compile of $source failed"
            exit 1
        fi
        apart="$apart $object"
    done
fi
runtime_objects=
own_new=
case " $* " in *" -DOWN_OPERATOR_NEW "*) own_new=yes ;; esac
# The runtime's objects depend only on the core and the data model: they are
# compiled once per work directory and kept for the programs run after (and
# shared with other tests through compile-cached.sh).
rtlevel=${RTLEVEL:--z9}
rtdir="$work/cxxrt$(echo "$core_option $model_option $rtlevel" | tr -d ' =-')"
mkdir -p "$rtdir"
for source in "$libc"/*.c; do
    if [ -n "$own_new" ] && [ "$(basename "$source")" = operator-new.c ]; then
        continue
    fi
    object="$rtdir/rt-$(basename "$source" .c).r66"
    if [ ! -f "$object" ] &&
        ! sh "$here/../compile-cached.sh" "$yemmaxq" "$object" "$rtdir/compile.log" "$source" \
            -e $core_option $model_option $rtlevel; then
        echo "$(basename "$source") $core: compile failed"
        exit 1
    fi
    objects="$object $objects"
    runtime_objects="$object $runtime_objects"
done
sim_core=$(echo "$core" | tr a-z A-Z)
if ! "$maxqsim" --core="$sim_core" --check-cfi $objects "$rt" > "$dir/run.log" 2>&1; then
    echo "$name $core $*: $(tail -1 "$dir/run.log")"
    exit 1
fi
if [ -n "$apart" ] &&
    ! "$maxqsim" --core="$sim_core" --check-cfi $runtime_objects $apart "$rt" > "$dir/apart.log" 2>&1; then
    echo "$name $core $*, compiled apart: $(tail -1 "$dir/apart.log")"
    exit 1
fi
