#!/usr/bin/env python3
"""Checks the README against the compiler.

Runs every command of the README's "Using it" block on a copy of examples/,
each in a fresh directory, and fails when one exits with a code other than 0
or leaves out a file that the comment line above it names ("# a.r66, a.s66:
what they are"). Then checks every option the README spells in backquotes
against the compiler's option list: the name must be one the compiler has,
and a value written into it (-z9, -lA, --core=maxq68) one that the option
takes.

Usage: check-readme.py COMPILER README EXAMPLES
"""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

# Taken only as the first argument, so the option list does not show them.
FIRST_ARGUMENT = {"--IDE", "--IDE2"}


def using_it_commands(text):
    """(outputs, command) for each command of the first sh block under "## Using it"."""
    section = re.search(r"^## Using it\n(.*?)(?=^## |\Z)", text, re.S | re.M)
    if not section:
        sys.exit("README: no \"## Using it\" section")
    block = re.search(r"^```sh\n(.*?)^```", section.group(1), re.S | re.M)
    if not block:
        sys.exit("README: no sh block under \"## Using it\"")
    commands, outputs = [], None
    for line in block.group(1).splitlines():
        line = line.strip()
        if not line:
            continue
        if line.startswith("#"):
            head = line[1:].split(":", 1)[0]
            outputs = [name.strip() for name in head.split(",") if name.strip()]
            continue
        if outputs is None:
            sys.exit("README: no line above \"%s\" says what it writes" % line)
        commands.append((outputs, line))
        outputs = None
    if len(commands) < 5:
        sys.exit("README: %d commands under \"## Using it\", expected at least 5" % len(commands))
    return commands


def run_commands(compiler, commands, examples):
    failures = 0
    for outputs, line in commands:
        words = shlex.split(line)
        if words[0] != "yemmaxq":
            print("FAIL: %s: does not run yemmaxq" % line)
            failures += 1
            continue
        work = tempfile.mkdtemp(prefix="readme-")
        try:
            shutil.copytree(examples, os.path.join(work, "examples"))
            run = subprocess.run([compiler] + words[1:], cwd=work, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT)
            missing = [name for name in outputs
                       if not os.path.isfile(os.path.join(work, name))
                       or os.path.getsize(os.path.join(work, name)) == 0]
            if run.returncode != 0 or missing:
                failures += 1
                print("FAIL: %s" % line)
                if run.returncode != 0:
                    print("  exit code %d" % run.returncode)
                for name in missing:
                    print("  not written: %s" % name)
                print(run.stdout.decode("utf-8", "replace"))
            else:
                print("ok: %s" % line)
        finally:
            shutil.rmtree(work)
    return failures


def option_table(compiler):
    """Option name -> what its help line says it takes: None (no value), ("any", None),
    ("enum", values) or ("flags", letters)."""
    run = subprocess.run([compiler], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    table = {}
    for line in run.stdout.decode("utf-8", "replace").splitlines():
        # A head followed by a space has its description on the next line; a
        # shorter head has it on the same line, from column 16.
        head = line[:16].rstrip() if line[15:16] == " " and not line.endswith(" ") else line.rstrip()
        m = re.match(r"(-{1,2}[A-Za-z0-9_+]+)(\S*)(?: (.*))?$", head)
        if not m:
            continue
        name, attached, argument = m.groups()
        if attached.startswith("{"):
            # "-z{0-9}": the value is written into the option.
            values = attached[1:attached.index("}")]
            span = re.fullmatch(r"(\d)-(\d)", values)
            if span:
                values = "|".join(str(n) for n in range(int(span.group(1)), int(span.group(2)) + 1))
            table[name] = ("enum", set(values.split("|")))
        elif attached:
            # "-l[c|C|...][N][H] file" or "--preprocess=[c][n][l] file": letters.
            brackets = "".join(re.findall(r"\[[^]]*\]", attached))
            table[name] = ("flags", set(re.findall(r"[A-Za-z]", brackets)))
        elif argument:
            # "--core {MAXQ20|...}" lists its values; "--error_limit limit" takes any.
            braces = re.fullmatch(r"\{([^} ]*)\}", argument)
            table[name] = ("enum", set(braces.group(1).split("|"))) if braces else ("any", None)
        else:
            table[name] = None
    if len(table) < 20:
        sys.exit("the compiler printed no option list:\n" + run.stdout.decode("utf-8", "replace"))
    return table


def check_option(word, table):
    """The reason WORD is not an option as the compiler takes it, or None."""
    if word in FIRST_ARGUMENT:
        return None
    if word.startswith("--"):
        name, _, value = word.partition("=")
    else:
        name, value = word[:2], word[2:]
    if name not in table:
        return "no option %s" % name
    takes = table[name]
    if not value:
        return None
    if takes is None:
        return "%s takes no value" % name
    kind, allowed = takes
    if kind == "enum" and value not in allowed:
        return "%s takes %s, not %s" % (name, "|".join(sorted(allowed)), value)
    if kind == "flags" and not set(value) <= allowed:
        return "%s takes the letters %s, not %s" % (name, "".join(sorted(allowed)), value)
    return None


def check_options(compiler, text):
    table = option_table(compiler)
    failures = 0
    for span in sorted(set(re.findall(r"`([^`\n]+)`", text))):
        word = span.split()[0]
        if not re.match(r"-{1,2}[A-Za-z]", word):
            continue
        why = check_option(word, table)
        if why:
            failures += 1
            print("FAIL: `%s`: %s" % (span, why))
    return failures


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__.split("Usage: ")[1])
    compiler, readme, examples = (os.path.abspath(arg) for arg in sys.argv[1:])
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    failures = run_commands(compiler, using_it_commands(text), examples)
    failures += check_options(compiler, text)
    print("README checked: %d failures" % failures)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
