"""Writes a C unit whose constructs nest far deeper than real code does,
but legally: parentheses, declarators, pointers, structures, initializer
braces, array dimensions, macro expansions, blocks, statements and
conditional expressions. Usage: deep.py DEPTH"""
import sys

n = int(sys.argv[1])
out = []
w = out.append

w("int paren = " + "(" * n + "1" + ")" * n + ";")
w("int " + "(" * n + "declared" + ")" * n + ";")
w("int " + "*" * n + "pointer;")
w("int " + "(*" * 8 + "fnptr" + ")(int)" * 8 + ";")
for i in range(n // 4):
    w("struct s%d { int v%d;" % (i, i))
w("int innermost;")
for i in reversed(range(n // 4)):
    w("} m%d;" % i if i else "};")
w("struct s0 nested_init = " + "{ 1, " * (n // 4 - 1) + "{ 1, 2 }" + " }" * (n // 4 - 1) + ";")
w("char dims" + "[2]" * 12 + " = " + "{" * 12 + "1" + "}" * 12 + ";")
w("#define M0 1")
for i in range(1, n):
    w("#define M%d (M%d + 1)" % (i, i - 1))
w("int macro_sum = M%d;" % (n - 1))
w("#define ID(x) x")
w("int nested_args = " + "ID(" * n + "2" + ")" * n + ";")
w("int cond(int x);")
w("int cond(int x)")
w("{")
w("    int r = 0;")
w("    " + "{ " * n + "r++; " + "} " * n)
w("    " + "if (x) " * n + "r++;")
w("    " + "while (x--) " * (n // 4) + "r++;")
w("    " + "switch (x) { case 1: " * (n // 4) + "r++;" + " }" * (n // 4))
w("    r += " + "x ? " * n + "1" + " : 0" * n + ";")
w("    r += " + "- " * n + "x;")
w("    return r + paren + " + "cond(" * 16 + "x" + ")" * 16 + ";")
w("}")
w("int use(void)")
w("{")
w("    return nested_init." + ".".join("m%d" % i for i in range(1, n // 4)) + ".innermost + **" + "*" * (n - 2) + "pointer + dims" + "[1]" * 12 + ";")
w("}")
print("\n".join(out))
