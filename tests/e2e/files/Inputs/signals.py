#!/usr/bin/env python3
"""Interrupts the compiler while it writes the outputs of a large unit.

usage: signals.py YEMMAXQ WORK_DIR [RUNS [JOBS]]

A reference run writes the object, the assembler file and the list file and
shows how long their writing takes: from the first change in the output
folder to the last. Then each run starts from old files at the
three targets, waits until its output folder changes, waits a further part
of that time (spread over the runs) and sends SIGINT, SIGTERM, SIGHUP or
SIGQUIT in turn. Every run must end with exit code 4 after the
signal (or 0 when it had finished), leave either the three old files or the
three new ones, complete, and no temporary file. JOBS runs go on at a time.
"""
import concurrent.futures
import os
import re
import signal
import subprocess
import sys
import time

SIGNALS = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT]
TARGETS = ["big.r66", "big.s66", "big.lst"]
# List files carry the date of the run in their header.
DATE = re.compile(rb"\d\d/[A-Z][a-z][a-z]/\d{4}  \d\d:\d\d:\d\d")


def write_source(path):
    rows = ",".join(str((i * 7) % 251) for i in range(2000))
    with open(path, "w") as f:
        f.write("const unsigned char table[2000] = {%s};\n" % rows)
        for i in range(20):
            f.write("int f%d(int x) { return table[x + %d] * %d; }\n" % (i, i, i + 1))


def contents(out):
    return {name: DATE.sub(b"DATE", open(os.path.join(out, name), "rb").read())
            for name in sorted(os.listdir(out))}


def start(compiler, out):
    # The same names in every run, so that the list files' headers agree.
    return subprocess.Popen([compiler, "--silent", "../big.c", "-o", "big.r66", "-la", ".",
                             "-l", "."], cwd=out,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def listing(out):
    entries = set()
    for name in os.listdir(out):
        try:
            st = os.stat(os.path.join(out, name))
        except FileNotFoundError:
            # A temporary renamed over its target between the two calls.
            entries.add((name, None, None, None))
            continue
        entries.add((name, st.st_size, st.st_mtime_ns, st.st_ino))
    return entries


def wait_for_change(process, out):
    """Polls until the folder differs from how it was; the time it did, or None."""
    before = listing(out)
    while process.poll() is None:
        if listing(out) != before:
            return time.monotonic()
        time.sleep(0.0005)
    return None


def main():
    compiler, work = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 50
    jobs = int(sys.argv[4]) if len(sys.argv) > 4 else 4
    os.makedirs(work, exist_ok=True)
    source = os.path.join(work, "big.c")
    write_source(source)

    out = os.path.join(work, "ref")
    os.makedirs(out, exist_ok=True)
    process = start(compiler, out)
    first = wait_for_change(process, out)
    last = first
    seen = listing(out)
    while process.poll() is None:
        now = listing(out)
        if now != seen:
            seen, last = now, time.monotonic()
        time.sleep(0.0005)
    if process.returncode != 0 or sorted(os.listdir(out)) != sorted(TARGETS):
        sys.exit("reference run failed: %d %s" % (process.returncode, os.listdir(out)))
    new = contents(out)
    # A little past the last change, so that some runs finish first.
    window = 1.2 * (last - first) if first else 0.0

    old = {name: b"old " + name.encode() + b"\n" for name in TARGETS}

    def one_run(run):
        """None when the run was interrupted while it wrote, False when it
        finished, else the reason it failed."""
        out = os.path.join(work, "run%d" % run)
        os.makedirs(out, exist_ok=True)
        for name, text in old.items():
            with open(os.path.join(out, name), "wb") as f:
                f.write(text)
        sig = SIGNALS[run % len(SIGNALS)]
        process = start(compiler, out)
        wait_for_change(process, out)
        time.sleep(window * run / runs)
        sent = process.poll() is None
        if sent:
            process.send_signal(sig)
        stderr = process.communicate()[1].decode(errors="replace")
        code = process.returncode
        found = contents(out)
        label = "run %d (%s%s)" % (run, signal.Signals(sig).name, "" if sent else ", not sent")
        if sorted(found) != sorted(TARGETS):
            return "%s: files left: %s" % (label, sorted(os.listdir(out)))
        if found == old and code == 4 and "Compilation terminated." in stderr:
            return None
        if found == new and code in (0, 4):
            return False
        if found == new:
            return "%s: exit code %d\n%s" % (label, code, stderr)
        changed = [n for n in TARGETS if found[n] not in (old[n], new[n])]
        return "%s: exit code %d, partial or mixed outputs %s\n%s" % (
            label, code, changed or "old and new", stderr)

    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        results = list(pool.map(one_run, range(runs)))
    failures = [r for r in results if r]
    if failures:
        sys.exit("\n".join(failures))
    interrupted = results.count(None)
    print("%d runs, %d interrupted while writing, %d finished" % (runs, interrupted,
                                                                  runs - interrupted))
    if interrupted == 0:
        sys.exit("no run was interrupted while it wrote its outputs")


if __name__ == "__main__":
    main()
