#!/bin/sh
# Compiles main.cpp and other.cpp into two objects and runs them linked, in
# both orders, in the simulator with its call frame checks.
#   apart.sh YEMMAXQ MAXQSIM RUNTIME_DIR WORK_DIR CORE OPTION...
# UNITS names another directory that holds main.cpp and other.cpp; MODE
# another C++ mode than --c++.
yemmaxq=$1 maxqsim=$2 runtime=$3 work=$4 core=$5
shift 5
here=${UNITS:-$(dirname "$0")}
mode=${MODE:---c++}
mkdir -p "$work"
for unit in main other; do
    "$yemmaxq" $mode "$here/$unit.cpp" "$@" -o "$work/$unit.r66" > "$work/$unit.log" 2>&1 ||
        { echo "compile of $unit.cpp failed"; cat "$work/$unit.log"; exit 1; }
done
sim_core=$(echo "$core" | tr a-z A-Z)
status=0
for order in "main other" "other main"; do
    set -- $order
    if ! "$maxqsim" --core="$sim_core" --check-cfi "$work/$1.r66" "$work/$2.r66" \
        "$runtime/rt-$core-16.r66" > "$work/run.log" 2>&1; then
        echo "$core $order: $(tail -1 "$work/run.log")"
        status=1
    fi
done
exit $status
