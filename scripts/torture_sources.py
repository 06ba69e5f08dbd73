"""The gcc.c-torture programs from Debian's gcc-12-source package.

Shared by scripts/torture-compile and tests/sim/run-torture: the package is
installed with apt-get when its archive is missing, and the programs of one
folder (compile, execute) are unpacked once into a cache folder.
"""
import glob
import os
import shutil
import subprocess
import sys
import tarfile

TORTURE = "gcc/testsuite/gcc.c-torture/"


def unpack_sources(cache, folder):
    """The torture folder's programs, unpacked into cache/folder when needed."""
    target = os.path.join(cache, folder)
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
    member_prefix = TORTURE + folder + "/"
    os.makedirs(target, exist_ok=True)
    with tarfile.open(tarballs[0]) as archive:
        for member in archive:
            name = member.name.split("/", 1)[-1]
            if not name.startswith(member_prefix) or not member.isfile():
                continue
            relative = name[len(member_prefix):]
            # Only the programs themselves, never a path outside the folder.
            if "/" in relative or not relative.endswith(".c"):
                continue
            with archive.extractfile(member) as src, \
                    open(os.path.join(target, relative), "wb") as dst:
                shutil.copyfileobj(src, dst)
    return target
