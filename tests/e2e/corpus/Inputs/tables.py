"""Writes a C unit of large initialised tables in the shapes firmware uses:
a CRC table, a sine table, a bitmap font, a string table, register set-up
records, a calibration matrix and a table of handlers. Compile-time checks
of the table sizes close it (a negative array size if one is wrong)."""

import math

out = []
w = out.append


def rows(values, per_line, fmt):
    for i in range(0, len(values), per_line):
        w("    " + ", ".join(fmt % v for v in values[i:i + per_line]) + ",")


crc = []
for b in range(256):
    r = b << 8
    for _ in range(8):
        r = ((r << 1) ^ 0x1021) if r & 0x8000 else (r << 1)
    crc.append(r & 0xFFFF)
w("static const unsigned int crc16_table[256] = {")
rows(crc, 8, "0x%04Xu")
w("};")

w("static const signed char sine_table[] = {")
rows([int(round(127 * math.sin(2 * math.pi * i / 1024))) for i in range(1024)], 16, "%d")
w("};")

w("static const unsigned char font_8x8[96][8] = {")
for c in range(96):
    w("    { " + ", ".join("0x%02X" % ((c * 37 + r * 11) & 0xFF) for r in range(8)) + " }, /* %d */" % (c + 32))
w("};")

w("static const char *const messages[] = {")
for i in range(300):
    w('    "message %d: " "status \\"%d\\"\\t\\x%02x\\n",' % (i, i, i & 0xFF))
w("    0")
w("};")

w("struct reg_init { unsigned int address; unsigned int value; unsigned char delay; const char *name; };")
w("static const struct reg_init board_init[] = {")
for i in range(400):
    w('    { 0x%04Xu, 0x%04Xu, %d, "R%d" },' % (0x100 + 2 * i, (i * 7919) & 0xFFFF, i % 7, i))
w("};")

w("static const long calibration[32][32] = {")
for r in range(32):
    w("    { " + ", ".join("%dL" % ((r * 131 + c * 17) % 4001 - 2000) for c in range(32)) + " },")
w("};")

w("typedef int (*command_fn)(int);")
for i in range(64):
    w("static int command_%d(int a) { return a + %d; }" % (i, i))
w("static const struct { const char *name; command_fn run; } commands[] = {")
for i in range(64):
    w('    { "cmd%d", command_%d },' % (i, i))
w("};")

checks = [("crc16_table", 256), ("sine_table", 1024), ("font_8x8", 96), ("messages", 301),
          ("board_init", 400), ("calibration", 32), ("commands", 64)]
for name, n in checks:
    w("typedef char check_%s[sizeof %s / sizeof %s[0] == %d ? 1 : -1];" % (name, name, name, n))
w("typedef char check_bytes[sizeof font_8x8 == 768 ? 1 : -1];")

w("int lookup(int i)")
w("{")
w("    return (int)crc16_table[i & 255] + sine_table[i & 1023] + font_8x8[i % 96][i & 7]")
w("        + messages[i % 300][0] + (int)board_init[i % 400].value")
w("        + (int)calibration[i & 31][(i >> 5) & 31] + commands[i & 63].run(i);")
w("}")
print("\n".join(out))
