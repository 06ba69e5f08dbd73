#!/usr/bin/env python3
"""Generators of large inputs in the shapes that generated code has.

Each shape is a function of a size n that returns C text; the compile time and
memory of each should grow about linearly with n.

Usage: tests/perf/shapes.py SHAPE N            writes the C text to stdout
       tests/perf/shapes.py --list             names the shapes
       tests/perf/shapes.py --time COMPILER SHAPE N [OPTION ...]
                                               compiles at n and 4n and prints
                                               user+system seconds and peak memory
"""
import os
import resource
import subprocess
import sys
import tempfile


def forward_gotos(n):
    """A state machine: a test and a forward goto per state, then the labels."""
    out = ["int f(int x)\n{\n"]
    out += ["    if (x == %d) goto l_%d;\n" % (i, i) for i in range(n)]
    out += ["l_%d: x++;\n" % i for i in range(n)]
    out.append("    return x;\n}\n")
    return "".join(out)


def if_calls(n):
    """A dispatch chain: each test calls its own external function and returns."""
    out = ["void f(const char *p)\n{\n"]
    out += ["    if (p[%d]) { extern void f_%d(void); f_%d(); return; }\n" % (i, i, i)
            for i in range(n)]
    out.append("}\n")
    return "".join(out)


def if_call_args(n):
    """The same chain where each call takes loads of the array and constants."""
    out = ["void f(int *p)\n{\n"]
    out += ["    if (p[%d]) { extern void f_%d(int, int, double, int, int);"
            " f_%d(p[%d], 5, 8.0, p[%d] + p[%d], 9); return; }\n" % (i, i, i, i, i, i + 1)
            for i in range(n)]
    out.append("}\n")
    return "".join(out)


def call_sum(n):
    """A macro-expanded sum: every partial sum lives across the next call."""
    terms = ["baz(%d)" % i for i in range(n)]
    lines = [" + ".join(terms[i:i + 8]) for i in range(0, n, 8)]
    return "int baz(int);\nint foo(void)\n{\n    return " + "\n        + ".join(lines) + ";\n}\n"


def computed_gotos(n):
    """Blocks of local address-taken labels, each block left by computed gotos."""
    out = ["void *bar(void **);\nvoid *baz(int, void **);\nvoid f(void)\n{\n"]
    for i in range(n):
        out.append("    { __label__ l1_%d, l2_%d, l3_%d;\n" % (i, i, i))
        out.append("      static void *a[] = { &&l1_%d, &&l2_%d, &&l3_%d };\n" % (i, i, i))
        out.append("      void *b = bar(a);\n      goto *b;\n")
        out.append("    l1_%d: b = baz(1, a);\n      goto *b;\n" % i)
        out.append("    l2_%d: b = baz(2, a);\n      goto *b;\n" % i)
        out.append("    l3_%d:; }\n" % i)
    out.append("}\n")
    return "".join(out)


def volatile_stores(n):
    """Stores to a volatile local, one statement each."""
    out = ["void f(void)\n{\n    volatile int v;\n"]
    out += ["    v = %d;\n" % (i & 0x7fff) for i in range(n)]
    out.append("}\n")
    return "".join(out)


def long_line(n):
    """One string literal of n out-of-range octal escapes on a single line."""
    return "char *z = \"" + "\\777" * n + "\";\n"


SHAPES = {
    "gotos": forward_gotos,
    "if-calls": if_calls,
    "if-call-args": if_call_args,
    "call-sum": call_sum,
    "computed-gotos": computed_gotos,
    "volatile": volatile_stores,
    "long-line": long_line,
}


def measure(compiler, source, options):
    """User+system seconds, peak resident kilobytes and bytes written to stderr."""
    with tempfile.TemporaryDirectory() as scratch:
        obj = os.path.join(scratch, "t.r66")
        err = os.path.join(scratch, "err")
        with open(err, "wb") as errfile:
            pid = subprocess.Popen([compiler, *options, source, "-o", obj],
                                   stdout=subprocess.DEVNULL, stderr=errfile)
            _, status, usage = os.wait4(pid.pid, 0)
        return (usage.ru_utime + usage.ru_stime, usage.ru_maxrss,
                os.path.getsize(err), os.waitstatus_to_exitcode(status))


def main(argv):
    if argv[:1] == ["--list"]:
        print("\n".join(SHAPES))
        return 0
    if argv[:1] == ["--time"]:
        compiler, shape, n = argv[1], argv[2], int(argv[3])
        options = argv[4:]
        with tempfile.TemporaryDirectory() as scratch:
            for size in (n, 4 * n):
                source = os.path.join(scratch, "shape.c")
                with open(source, "w") as f:
                    f.write(SHAPES[shape](size))
                seconds, kb, err, code = measure(compiler, source, options)
                print("%-15s %8d %8.2f s %8.1f MB  stderr %d B  exit %d"
                      % (shape, size, seconds, kb / 1024, err, code), flush=True)
        return 0
    if len(argv) != 2 or argv[0] not in SHAPES:
        sys.exit(__doc__)
    sys.stdout.write(SHAPES[argv[0]](int(argv[1])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
