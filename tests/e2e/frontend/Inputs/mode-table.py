"""Runs the compiler over a table of small units and checks each run.

    mode-table.py YEMMAXQ TABLE

Each "CASE:" line of TABLE is "mode | exit | tags | source": the mode is a
language option ("--c++", "--ec++", "--eec++") or "c++all" for all three,
optionally followed by further options ("--c++ --remarks");
exit is the expected exit code; tags are the diagnostic tags the run must
report, in order ("none" for no diagnostic); the source is one line of the
unit. A run that takes more than 10 seconds fails. A run that reports no
diagnostic and exits with 3 must end with an internal error that names a part
of the compiler as "not available yet"; a run with warnings may end so too:
any other internal error fails. One line a run, "ok" or "FAIL" with
what was seen; the exit code is 1 when a run failed."""

import re
import subprocess
import sys

compiler, table = sys.argv[1], sys.argv[2]
cases = []
for line in open(table):
    if line.startswith("CASE:"):
        mode, code, tags, source = (f.strip() for f in line[len("CASE:"):].split("|", 3))
        cases.append((mode, int(code), tags.split() if tags != "none" else [], source))

tag_pattern = re.compile(r"(?:Error|Warning|Remark|Fatal error)\[(\w+)\]")
status = 0
for n, (mode, code, tags, source) in enumerate(cases, 1):
    name = "case%02d.cpp" % n
    with open(name, "w") as f:
        f.write(source + "\n")
    language, *extra = mode.split()
    for option in ["--c++", "--ec++", "--eec++"] if language == "c++all" else [language]:
        try:
            run = subprocess.run([compiler, "--silent", "--no_wrap_diagnostics", option, *extra,
                                  name, "-o", name + ".r66"], capture_output=True, text=True,
                                 timeout=10)
        except subprocess.TimeoutExpired:
            print("%s %s: FAIL no end within 10 seconds" % (name, option))
            status = 1
            continue
        out = run.stdout + run.stderr
        seen = tag_pattern.findall(out)
        internal = [l for l in out.splitlines() if "Internal error" in l]
        problems = []
        if run.returncode != code:
            problems.append("exit %d" % run.returncode)
        if seen != tags:
            problems.append("tags %s" % (" ".join(seen) or "none"))
        if internal and not (len(internal) == 1 and "not available yet" in internal[0]):
            problems.append(internal[0].strip())
        if not tags and code == 3 and not internal:
            problems.append("no end at code generation")
        if problems:
            print("%s %s: FAIL %s: %s" % (name, option, ", ".join(problems), source))
            status = 1
        else:
            print("%s %s: ok" % (name, option))
sys.exit(status)
