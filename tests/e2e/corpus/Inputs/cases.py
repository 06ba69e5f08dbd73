"""Splits a test file's CASE: lines into numbered sources: the lines of one
case are consecutive; a line that is not a CASE: line ends the case."""
import sys

cases, current = [], []
for line in open(sys.argv[1]):
    if line.startswith("CASE: "):
        current.append(line[len("CASE: "):])
    elif current:
        cases.append(current)
        current = []
if current:
    cases.append(current)
for n, lines in enumerate(cases, 1):
    with open("case%02d.c" % n, "w") as f:
        f.writelines(lines)
