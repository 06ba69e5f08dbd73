#!/bin/sh
# Compiles main.cpp and other.cpp into two objects and runs them linked, in
# both orders, in the simulator with its call frame checks.
#   apart.sh YEMMAXQ MAXQSIM RUNTIME_DIR WORK_DIR CORE OPTION...
# UNITS names another directory that holds main.cpp and other.cpp; MODE
# another C++ mode than --c++; with CXXRT=1 the simulator's C++ runtime
# (tests/sim/libc/cxx, compiled as C) is linked too.
yemmaxq=$1 maxqsim=$2 runtime=$3 work=$4 core=$5
shift 5
here=${UNITS:-$(dirname "$0")}
mode=${MODE:---c++}
mkdir -p "$work"
for unit in main other; do
    "$yemmaxq" $mode "$here/$unit.cpp" "$@" -o "$work/$unit.r66" > "$work/$unit.log" 2>&1 ||
        { echo "compile of $unit.cpp failed"; cat "$work/$unit.log"; exit 1; }
done
runtime_objects=
if [ "$CXXRT" = 1 ]; then
    core_option=
    case " $* " in *" --core=maxq68 "*) core_option=--core=maxq68 ;; esac
    for source in "$(dirname "$0")"/../../../../../sim/libc/cxx/*.c; do
        object="$work/rt-$(basename "$source" .c).r66"
        sh "$(dirname "$0")/../../compile-cached.sh" "$yemmaxq" "$object" "$work/rt.log" "$source" \
            -e $core_option -z9 ||
            { echo "compile of $(basename "$source") failed"; exit 1; }
        runtime_objects="$runtime_objects $object"
    done
fi
sim_core=$(echo "$core" | tr a-z A-Z)
status=0
for order in "main other" "other main"; do
    set -- $order
    if ! "$maxqsim" --core="$sim_core" --check-cfi "$work/$1.r66" "$work/$2.r66" \
        $runtime_objects "$runtime/rt-$core-16.r66" > "$work/run.log" 2>&1; then
        echo "$core $order: $(tail -1 "$work/run.log")"
        status=1
    fi
done
exit $status
