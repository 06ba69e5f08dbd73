"""The gcc test programs from Debian's gcc-12-source package.

Shared by scripts/torture-compile, tests/sim/run-torture and
tests/sim/run-gxx-torture: the package is installed with apt-get when its
archive is missing, and the programs of one folder (the torture folders
compile and execute, the C++ programs of g++.dg/torture or of the subfolders
of g++.old-deja, or a whole suite such as gcc.dg with its subfolders and
headers) are unpacked once into a cache folder.
"""
import glob
import os
import shutil
import subprocess
import sys
import tarfile

TESTSUITE = "gcc/testsuite/"
TORTURE = TESTSUITE + "gcc.c-torture/"


def unpack_sources(cache, folder):
    """The torture folder's programs, unpacked into cache/folder when needed."""
    return unpack(os.path.join(cache, folder), TORTURE + folder + "/", nested=False)


def unpack_programs(cache, folder, suffix, subfolders=False):
    """The programs (files ending in suffix) of a folder of the testsuite, or with
    subfolders those of its subfolders, one level down; unpacked into cache/folder
    when needed."""
    return unpack(os.path.join(cache, folder), TESTSUITE + folder + "/", nested=False,
                  suffix=suffix, depth=2 if subfolders else 1)


def unpack_suite(cache, suite):
    """A folder of the testsuite (gcc.dg, c-c++-common) with its subfolders and every
    file in them, so that the programs find the headers they include; unpacked into
    cache/suite when needed."""
    return unpack(os.path.join(cache, suite), TESTSUITE + suite + "/", nested=True)


def unpack(target, member_prefix, nested, suffix=".c", depth=1):
    """The archive's files under member_prefix in target: only the files ending in
    suffix of that folder (depth 1) or of its subfolders (depth 2), or with nested
    every file of the folder and its subfolders."""
    if os.path.isdir(target) and os.listdir(target):
        return target
    tarballs = glob.glob("/usr/src/gcc-12/gcc-*.tar.*")
    if not tarballs:
        print("Installing gcc-12-source for the torture programs ...", flush=True)
        sudo = [] if os.geteuid() == 0 else ["sudo"]
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "gcc-12-source"],
                       check=True, env=env)
        tarballs = glob.glob("/usr/src/gcc-12/gcc-*.tar.*")
    if not tarballs:
        sys.exit("gcc-12-source holds no source archive under /usr/src/gcc-12")
    # Unpacked beside the target and renamed at the end, so that an interrupted run
    # leaves no half-filled folder that a later run would take as complete.
    partial = target + ".partial"
    shutil.rmtree(partial, ignore_errors=True)
    os.makedirs(partial)
    with tarfile.open(tarballs[0]) as archive:
        for member in archive:
            name = member.name.split("/", 1)[-1]
            if not name.startswith(member_prefix) or not member.isfile():
                continue
            relative = name[len(member_prefix):]
            parts = relative.split("/")
            # Never a path outside the folder.
            if any(part in ("", ".", "..") for part in parts):
                continue
            if not nested and (len(parts) != depth or not relative.endswith(suffix)):
                continue
            path = os.path.join(partial, *parts)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with archive.extractfile(member) as src, open(path, "wb") as dst:
                shutil.copyfileobj(src, dst)
    shutil.rmtree(target, ignore_errors=True)
    os.rename(partial, target)
    return target
