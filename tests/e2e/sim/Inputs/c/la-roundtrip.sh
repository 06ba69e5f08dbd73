#!/bin/sh
# Compiles every program of this directory with its assembler source (-la)
# at -z0 and -z9 on both cores, makes an object of the assembler source
# with simobj, and compares the call frame information of the two objects
# (objcheck --cfi: the blocks with their rows and the bytes of every record),
# the segment declarations (objcheck --segments) and the function records (FUNCTION, FUNCALL and their frame lines read back
# into the functions, call sites and stack usages of the object).
# Data blocks read back from the source name no function, so the function
# of each data block is left out of the comparison. A conditional block's
# labels name their segment by its index in the object, and the compiler's
# object numbers more segments than simobj's: that index is left out too,
# in the block's line and in the bytes of its record.
#   la-roundtrip.sh YEMMAXQ SIMOBJ OBJCHECK WORK_DIR [PROGRAM.c]
# Without a program, every program runs, as many at once as there are cores.
yemmaxq=$1 simobj=$2 objcheck=$3 work=$4
dir=$(dirname "$0")
if [ $# -lt 5 ]; then
    ls "$dir"/*.c | xargs -P "$(nproc)" -n 1 sh "$0" "$yemmaxq" "$simobj" "$objcheck" "$work"
    exit $?
fi
# objcheck --cfi without its summary and the parts named above. After "F" a
# record of kind 6 holds the block's kind (3 conditional), the label count
# and per label its kind byte, segment index and offset, all but the kind
# byte in LEB128.
normalize() {
    "$objcheck" --cfi "$1" | sed -e '/^ok /d' -e 's/ function [^ ]*//' -e 's/ 1:[0-9]*+/ 1:S+/g' |
        awk '
        function byte(h) { return (index(D, substr(h, 1, 1)) - 1) * 16 + index(D, substr(h, 2, 1)) - 1 }
        function leb(i) { while (byte($i) >= 128) i++; return i + 1 }
        BEGIN { D = "0123456789ABCDEF" }
        /^cfi record 06 / {
            for (f = 1; f <= NF && $f != "F"; f++) {}
            if ($(f + 1) == "03") {
                i = f + 2; count = byte($i); i = leb(i)
                for (n = 0; n < count; n++) {
                    i++; end = leb(i); $i = "S"
                    for (j = i + 1; j < end; j++) $j = ""
                    i = leb(end)
                }
                $0 = $0; $1 = $1
            }
        }
        { print }'
}
include=$dir/../../../../sim/libc/include
status=0
program=$5
name=$(basename "$program" .c)
# The language extensions (and the GNU dialect) for the programs whose
# own test compiles them so.
dialect=
if grep -q -- ' -e ' "$dir/../../c-$name.test" 2>/dev/null; then
    dialect=-e
fi
if grep -q -- --enable_gnu_compatibility "$dir/../../c-$name.test" 2>/dev/null; then
    dialect="-e --enable_gnu_compatibility"
fi
while read -r core options; do
    out="$work/$name-$core$options"
    mkdir -p "$out"
    if ! "$yemmaxq" "$program" -I "$include" $dialect --core=$core $options -la "$out/$name.s" \
        -o "$out/$name.r66" > "$out/compile.log" 2>&1; then
        echo "$name $core $options: compile failed"
        status=1
        continue
    fi
    if ! "$simobj" --core=$core -o "$out/$name-la.r66" "$out/$name.s" > "$out/simobj.log" 2>&1; then
        echo "$name $core $options: $(head -3 "$out/simobj.log")"
        status=1
        continue
    fi
    normalize "$out/$name.r66" > "$out/compiler.cfi"
    normalize "$out/$name-la.r66" > "$out/la.cfi"
    if ! cmp -s "$out/compiler.cfi" "$out/la.cfi"; then
        echo "$name $core $options: call frame information differs"
        diff "$out/compiler.cfi" "$out/la.cfi" | head -10
        status=1
    fi
    # The segments with their types and flags (alignment, sorted or
    # reordered, root), by name: the two objects number them differently.
    "$objcheck" --segments "$out/$name.r66" | sed -n 's/^segment [0-9]* //p' | sort > "$out/compiler.seg"
    "$objcheck" --segments "$out/$name-la.r66" | sed -n 's/^segment [0-9]* //p' | sort > "$out/la.seg"
    if ! cmp -s "$out/compiler.seg" "$out/la.seg"; then
        echo "$name $core $options: segment declarations differ"
        diff "$out/compiler.seg" "$out/la.seg" | head -10
        status=1
    fi
    # Functions and call sites, named by their symbols (the two objects
    # number functions in different orders). A static function's symbol
    # is named after its source name in the compiler's object and after
    # its label ("??" and the name) in simobj's.
    "$objcheck" --functions "$out/$name.r66" | sed -e '/^ok /d' -e 's/??//g' | sort > "$out/compiler.fn"
    "$objcheck" --functions "$out/$name-la.r66" | sed -e '/^ok /d' -e 's/??//g' | sort > "$out/la.fn"
    if ! cmp -s "$out/compiler.fn" "$out/la.fn"; then
        echo "$name $core $options: function records differ"
        diff "$out/compiler.fn" "$out/la.fn" | head -10
        status=1
    fi
done <<TABLE
maxq20 -z0
maxq20 -z9
maxq68 -z0
maxq68 -z9
TABLE
exit $status
