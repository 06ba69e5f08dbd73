"""Compiles test programs at several configurations, runs them in maxqsim and
tallies the results: the part that tests/sim/run-torture (C) and
tests/sim/run-gxx-torture (C++) share.

Every run is sorted into pass, skip (the program is on the skip list) or one
kind of failure: rejected (exit 2 from the compiler), internal error, crash
(a signal or a sanitizer report), link (maxqsim exit 2), wrong (the
program's status is not 0, or abort), fault (maxqsim exit 3), hang (the
simulator's step limit, so that the verdict does not depend on the machine's
load; the wall-clock limit only catches a stuck simulator) and cfi (with
--check-cfi, a program that runs well but whose call frame rows do not hold,
maxqsim exit 4).
"""
import concurrent.futures
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
LIBC = os.path.join(HERE, "libc")
# The simulator's C library, compiled as C for every program.
LIBC_SOURCES = sorted(glob.glob(os.path.join(LIBC, "*.c")))
# The options of every C compilation: the C torture programs, the random programs
# and the simulator's C library.
C_OPTIONS = ["-e", "--enable_gnu_compatibility", "--enable_restrict"]
FAILURES = ["rejected", "internal error", "crash", "link", "wrong", "fault", "hang", "cfi"]
CLASSES = ["pass", "skip"] + FAILURES


def read_skips(path, suffix, reasons):
    """The skip list: NAME: REASON per line ('#' starts a comment), each name ending
    in suffix and each reason matching the pattern reasons; a bad line stops the run
    with its line number."""
    skips = {}
    with open(path) as text:
        for number, line in enumerate(text, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            name, _, reason = line.partition(":")
            name, reason = name.strip(), reason.strip()
            if not name.endswith(suffix) or not reasons.match(reason):
                sys.exit("%s:%d: expected 'NAME%s: REASON' with a known reason"
                         % (path, number, suffix))
            if name in skips:
                sys.exit("%s:%d: %s is listed twice" % (path, number, name))
            skips[name] = reason
    return skips


def core_of(config):
    return "maxq68" if "--core=maxq68" in config.split() else "maxq20"


def sim_command(maxqsim, config, steps):
    """The simulator's command line for code compiled with config: the core, its
    accumulators, and a CMP that sets C for code compiled with --cmp_sets_c."""
    options = config.split()
    command = [maxqsim, "--core=" + core_of(config).upper(), "--steps=%d" % steps]
    if "--cmp_sets_c" in options:
        command.insert(1, "--cmp-sets-c")
    if "--accumulators=8" in options:
        command.insert(1, "--accumulators=8")
    return command


def runtime_of(folder, config):
    """The runtime routines' object for code compiled with config: that of its core, its
    accumulators and its small code or data model."""
    options = config.split()
    variant = "16"
    if "--accumulators=8" in options:
        variant = "8"
    elif "--code_model=s" in options:
        variant = "16-s"
    elif "--data_model=s" in options:
        variant = "16-ds"
    return os.path.join(folder, "rt-%s-%s.r66" % (core_of(config), variant))


def compile_source(compiler, options, source, config, obj, timeout, includes=()):
    """None when the object was written, else (class, text)."""
    command = [compiler] + options + config.split() + ["-I", os.path.join(LIBC, "include")]
    for folder in includes:
        command += ["-I", folder]
    command += [source, "-o", obj]
    try:
        run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             timeout=timeout)
    except subprocess.TimeoutExpired:
        return "hang", "compiler time limit"
    text = run.stdout.decode("utf-8", "replace")
    if run.returncode < 0 or "AddressSanitizer" in text or "runtime error:" in text:
        return "crash", text
    if run.returncode == 2:
        return "rejected", text
    if run.returncode not in (0, 1) or not os.path.exists(obj):
        return "internal error", text
    return None


def run_one(args, options, source, config, library, workdir):
    """The class of one program at one configuration, with the output that tells why."""
    base = os.path.splitext(os.path.basename(source))[0]
    obj = os.path.join(workdir, base + ".r66")
    failed = compile_source(args.compiler, options, source, config, obj, args.timeout)
    if failed:
        return failed
    # The library comes first: the simulator places code from address 0, and
    # a routine of the program there would equal a null routine pointer. Its
    # definitions give way to the program's (its own operator delete).
    command = sim_command(args.maxqsim, config, args.steps)
    for each in library:
        command += ["--library", each]
    command += [obj]
    if args.check_cfi:
        command.insert(1, "--check-cfi")
    command += [runtime_of(args.runtime, config)]
    try:
        run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             timeout=args.sim_timeout)
    except subprocess.TimeoutExpired:
        return "hang", "simulator time limit"
    finally:
        if not args.keep:
            os.remove(obj)
    text = run.stdout.decode("utf-8", "replace")
    kind = {0: "pass", 1: "wrong", 2: "link", 3: "fault", 4: "cfi"}.get(run.returncode, "crash")
    if kind == "fault" and "step limit of" in text:
        kind = "hang"
    return kind, text


def build_library(args, options, sources, config, folder):
    """The library's objects for config, each source compiled once with options."""
    objects = []
    for source in sources:
        obj = os.path.join(folder, os.path.splitext(os.path.basename(source))[0] + ".r66")
        failed = compile_source(args.compiler, options, source, config, obj, args.timeout)
        if failed:
            sys.exit("the library file %s does not compile at %s (%s):\n%s"
                     % (source, config, failed[0], failed[1]))
        objects.append(obj)
    return objects


def why(kind, text):
    """The message of a failure's output that tells most, with its continuation lines."""
    lines = text.splitlines()
    for pattern in ("Internal error:", "rror[", "#error", "maxqsim:", "fault", "status"):
        for n, line in enumerate(lines):
            if pattern in line:
                found = re.search(r"(Fatal |Internal )?[Ee]rror\[.*", line)
                message = found.group(0) if found else line
                for more in lines[n + 1:]:
                    if not more.startswith("  ") or not more.strip():
                        break
                    message += " " + more.strip()
                return " ".join(message.split())
    lines = [line.strip() for line in lines if line.strip()]
    return lines[-1] if lines else kind


def add_arguments(parser, files):
    """The options both runners take; files is the default pattern of --files."""
    release = os.path.join(TOP, "build/release/bin/yemmaxq")
    parser.add_argument("--compiler", default=release if os.path.exists(release)
                        else os.path.join(TOP, "build/test/bin/yemmaxq"))
    parser.add_argument("--maxqsim", default=os.path.join(TOP, "build/test/tests/maxqsim"))
    parser.add_argument("--runtime", default=os.path.join(TOP, "build/test/tests/sim-runtime"),
                        help="folder of the runtime routines' objects")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--timeout", type=float, default=20.0,
                        help="seconds for one compilation")
    parser.add_argument("--steps", type=int, default=50000000,
                        help="the simulator's step limit for one run")
    parser.add_argument("--sim-timeout", type=float, default=600.0,
                        help="seconds for one run in the simulator")
    parser.add_argument("--config", action="append", help="options of one configuration")
    parser.add_argument("--files", default=files, help="a pattern of file names")
    parser.add_argument("--list", action="store_true", help="name the failing files")
    parser.add_argument("--no-skip", action="store_true", help="run the skipped files too")
    parser.add_argument("--keep", help="keep the objects in this folder")
    parser.add_argument("--check-cfi", action="store_true",
                        help="check the call frame information while the programs run")


def check_tools(args):
    for path in (args.compiler, args.maxqsim):
        if not os.path.exists(path):
            sys.exit("no %s (scripts/yem test builds the test build)" % path)


def run_all(args, programs, skips, configs, options, library):
    """Runs the programs ((name, path) pairs) at each configuration, compiled with
    options; library gives the library's objects for a configuration in a folder.
    Prints the tally per configuration (and with --list each failure) and returns
    the exit code: 1 when any run failed."""
    print("%d programs, %d on the skip list, %d configurations, %d jobs, %g s a compilation, "
          "%d steps a run"
          % (len(programs), sum(name in skips for name, _ in programs), len(configs),
             args.jobs, args.timeout, args.steps), flush=True)

    results = {config: {c: [] for c in CLASSES} for config in configs}
    scratch = args.keep or tempfile.mkdtemp(prefix="run-torture-")
    try:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            jobs = {}
            for n, config in enumerate(configs):
                libdir = os.path.join(scratch, "lib-%d" % n)
                os.makedirs(libdir, exist_ok=True)
                objects = library(config, libdir)
                for k, (name, source) in enumerate(programs):
                    if name in skips:
                        results[config]["skip"].append((name, skips[name]))
                        continue
                    workdir = os.path.join(scratch, "%d-%d" % (n, k))
                    os.makedirs(workdir, exist_ok=True)
                    jobs[pool.submit(run_one, args, options, source, config, objects,
                                     workdir)] = (config, name)
            for future in concurrent.futures.as_completed(jobs):
                config, name = jobs[future]
                kind, text = future.result()
                results[config][kind].append((name, text))
    finally:
        if not args.keep:
            shutil.rmtree(scratch, ignore_errors=True)

    width = max(len(c) for c in configs + ["configuration"])
    print("%-*s  %s" % (width, "configuration", "  ".join("%8s" % c[:8] for c in CLASSES)))
    for config in configs:
        print("%-*s  %s" % (width, config,
                            "  ".join("%8d" % len(results[config][c]) for c in CLASSES)))
    if args.list:
        for config in configs:
            for kind in FAILURES:
                for name, text in sorted(results[config][kind]):
                    print("%s | %s | %s | %s" % (config, kind, name, why(kind, text)[:200]))
    failed = sum(len(results[c][k]) for c in configs for k in FAILURES)
    passed = sum(len(results[c]["pass"]) for c in configs)
    print("%d passed, %d failed, %d skipped" % (passed, failed,
                                                 sum(len(results[c]["skip"]) for c in configs)))
    return 1 if failed else 0
