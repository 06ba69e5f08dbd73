#!/bin/sh
# Assembles a function before and after the low-level optimizer, runs both in
# the simulator from the same accumulators (A[n] = 111h * n + 3, C set) and prints
# "same" with the result A[1]:A[0] and the steps of each run, or "differ"
# with both results (and fails).
#   same-result.sh FLOWDRIVE ASMDRIVE MAXQSIM WORK FILE [FLOWDRIVE OPTION...]
flowdrive=$1 asmdrive=$2 maxqsim=$3 work=$4 file=$5
shift 5
core=
case " $* " in *" --core=maxq68 "*) core=--core=MAXQ68 ;; esac
words() {
    "$asmdrive" words $core "$1" | awk '/^bytes / { for (i = 3; i <= NF; i += 2) print $(i + 1) $i }'
}
sets=--set=C=1
for n in 0 1 2 3 4 5 6 7; do
    sets="$sets --set=A[$n]=$((0x111 * n + 3))"
done
result() {
    "$maxqsim" $core $sets --words "$1" |
        awk '/^end at/ { steps = $5 } /^A\[0\]/ { a0 = $1; a1 = $2 } END { print a1, a0, steps }'
}
mkdir -p "$work"
"$flowdrive" "$@" "$file" > "$work/after.s" || exit 1
words "$file" > "$work/before.w" || exit 1
words "$work/after.s" > "$work/after.w" || exit 1
before=$(result "$work/before.w")
after=$(result "$work/after.w")
set -- $before
b1=$1 b0=$2 bsteps=$3
set -- $after
if [ "$b1 $b0" = "$1 $2" ]; then
    echo "same $b1 $b0 steps $bsteps -> $3"
else
    echo "differ: before $b1 $b0, after $1 $2"
    exit 1
fi
