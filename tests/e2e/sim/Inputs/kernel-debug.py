#!/usr/bin/env python3
"""Checks the call frame information and the statement programs of an object
compiled with -r against its assembler listing.

    kernel-debug.py LISTING FUNCTION-DEBUG

LISTING is the compiler's assembler listing (-lA) of the unit, FUNCTION-DEBUG
what `objcheck --function-debug` prints for the object. Checks that

  - every byte of the object's code, the functions' and the code they share
    (cross-call subroutines), lies in a call frame data block, and no block
    runs past the code it is placed in;
  - each function has one statement program of its main block, placed at its
    start and as long as its code (programs of inlined bodies lie inside);
  - each statement the listing shows in a function's code has a row in the
    function's programs: the listing writes the source as comments
    (`//   N text`) up to the end of each statement's range before that
    statement's code, so the last source line before an instruction or a
    label ends a statement, and a row's lines must include it;
  - the listing and the object have the same functions.

The listing shows each source line once. A routine the compiler made (the
static-initialization routine, the allocating variant of a constructor)
stands on lines that it shares with the declarations it serves, which the
listing may show before it, with a data object or another function: such a
function has no statement in the listing, and its rows must all name lines
shown before its code.

A statement whose code the optimizer removed but whose place it kept has a
row at the address of the code after it, and the listing shows it there too.
One that went with its code (a block jumped around and dropped, a tail
deleted for an identical one, the entry of a function that is inlined
everywhere) has neither. Statements moved into shared code have their rows
there. Rows count with all of their source ranges.

Prints the unit's functions on one line; each fault goes to standard error
and makes the exit status 1.
"""
import re
import sys

SOURCE = re.compile(r"^//\s*(\d+)(?: |$)")
SEGMENT = re.compile(r"^\s+(?:RSEG|ASEG|ASEGN|COMMON|END)\b")
CODE_SEGMENT = re.compile(r"^\s+RSEG\s+[^:\s]+:CODE\b")
LABEL = re.compile(r"^(`[^`]*`|[^\s:]+):")
FUNCTION = re.compile(r"^function (.+) at (\S+) length (\d+)$")


class Part:
    """A segment part of the listing."""

    def __init__(self, code):
        self.code = code
        self.function = None  # named by its call frame block
        self.no_function = False  # its call frame block says it has none
        self.first_label = None
        self.lines = set()
        self.before = set()  # the source lines shown before the part


def label_name(text):
    return text.strip("`").lstrip("?")


def listing_statements(path):
    """Function name -> the lines of its statements, from the listing, and
    function name -> the source lines shown before its code."""
    parts = []
    part = Part(False)
    shown = set()
    run = None  # the last source line of the comments just read
    for text in open(path, encoding="latin-1"):
        text = text.rstrip("\n")
        if SEGMENT.match(text):
            part = Part(bool(CODE_SEGMENT.match(text)))
            part.before = set(shown)
            parts.append(part)
            run = None
            continue
        source = SOURCE.match(text)
        if source:
            run = int(source.group(1))
            shown.add(run)
            continue
        stripped = text.strip()
        if not stripped or stripped.startswith("//"):
            continue
        if stripped.startswith("CFI "):
            words = stripped.split()
            if words[1] == "Function":
                part.function = label_name(stripped.split(None, 2)[2])
            elif words[1] == "NoFunction":
                part.no_function = True
            continue
        label = LABEL.match(text)
        if label and part.first_label is None:
            part.first_label = label_name(label.group(1))
        if run is not None:
            part.lines.add(run)
            run = None
    found = {}
    before = {}
    for part in parts:
        name = part.function or part.first_label
        if part.code and name and not part.no_function:
            found.setdefault(name, set()).update(part.lines)
            before.setdefault(name, part.before)
    return found, before


def object_code(path):
    """Functions and other code of the object, by name ("code at S:O" for
    code outside the functions): whether it is a function, its length, call
    frame blocks (offset, length), statement programs (offset, length, flags)
    and the source ranges of their rows (offset, first line, last line); and
    the blocks and programs placed outside the code."""
    pieces = {}
    stray = []
    piece = None
    for text in open(path):
        words = text.split()
        if not words or words[0] == "ok":
            continue
        if words[0] in ("function", "code"):
            function = FUNCTION.match(text.strip())
            name = function.group(1) if function else "code at " + words[2]
            piece = {"function": words[0] == "function", "length": int(words[-1]),
                     "cfi": [], "programs": [], "rows": []}
            pieces[name] = piece
        elif words[0] == "cfi" and words[2] == "length":
            piece["cfi"].append((int(words[1]), int(words[3])))
        elif words[0] == "program" and words[2] == "length":
            piece["programs"].append((int(words[1]), int(words[3]), int(words[5])))
        elif words[0] == "row":
            # row OFFSET line F:A-F:B [and F:C-F:D]...
            for span in words[3::2]:
                first, last = (int(end.split(":")[1]) for end in span.split("-"))
                piece["rows"].append((int(words[1]), first, last))
        else:
            stray.append(text.strip())
    return pieces, stray


def call_frame_faults(piece):
    faults = []
    covered = [False] * piece["length"]
    for start, length in piece["cfi"]:
        if start + length > piece["length"]:
            faults.append("a call frame block at %d runs %d bytes past the code"
                          % (start, start + length - piece["length"]))
        for at in range(start, min(start + length, piece["length"])):
            covered[at] = True
    bare = [at for at, done in enumerate(covered) if not done]
    if bare:
        faults.append("%d of %d bytes without call frame information, from %d"
                      % (len(bare), piece["length"], bare[0]))
    return faults


def statement_faults(piece, statements, before):
    faults = []
    # Flags: bit 0 an inlined body, bit 1 the part's main block.
    own = [(start, length) for start, length, flags in piece["programs"] if flags == 2]
    if own != [(0, piece["length"])]:
        faults.append("main block programs (offset, length) %s, not one over its %d bytes"
                      % (own, piece["length"]))
    if not statements and (not piece["rows"] or any(
            not any(first <= line <= last for line in before)
            for _, first, last in piece["rows"])):
        faults.append("no statement in the listing")
    missing = sorted(line for line in statements
                     if not any(first <= line <= last for _, first, last in piece["rows"]))
    if missing:
        faults.append("no row for the statements on lines " + " ".join(map(str, missing)))
    return faults


def main():
    listed, before = listing_statements(sys.argv[1])
    pieces, stray = object_code(sys.argv[2])
    faults = ["object: " + s for s in stray]
    functions = sorted(name for name, piece in pieces.items() if piece["function"])
    if not functions:
        faults.append("object: no function")
    for name in sorted(set(listed) - set(functions)):
        faults.append(name + ": in the listing but not in the object")
    for name, piece in sorted(pieces.items()):
        problems = call_frame_faults(piece)
        if piece["function"]:
            problems += statement_faults(piece, listed.get(name, set()),
                                         before.get(name, set()))
        faults += [name + ": " + p for p in problems]
    print(" ".join(functions))
    for fault in faults:
        print("fault: " + fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
