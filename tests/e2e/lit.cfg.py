# lit configuration for the whole-compiler tests.
import os
import lit.formats

config.name = "yemmaxq"
config.test_format = lit.formats.ShTest(execute_external=True)
config.suffixes = [".c", ".cpp", ".test", ".s"]
config.excludes = ["Inputs"]
config.test_source_root = os.path.dirname(__file__)
# Test outputs go to the build tree, never into the sources.
config.test_exec_root = lit_config.params.get("exec_root", os.path.join(config.test_source_root, "..", "..", "build", "e2e-output"))

yemmaxq = lit_config.params.get("yemmaxq")
llvm_bin = lit_config.params.get("llvm_bin", "/usr/lib/llvm-14/bin")
if not yemmaxq:
    lit_config.fatal("run lit with --param yemmaxq=<path to the compiler>")

config.environment["PATH"] = os.pathsep.join(
    [llvm_bin, os.path.dirname(yemmaxq), config.environment.get("PATH", os.environ.get("PATH", ""))])
# Runs must not see the developer's own settings.
for var in ["JUTmaxq", "C_INCLUDE", "QOR_BASE", "PA_SOURCE_FILE_COUNT", "GE_TRACER",
            "GE_TRACER_TRACE", "GE_TRACER_TIMING", "GE_TRACER_MEMORY",
            "GE_TRACER_MEMORY_BUCKETS", "GE_TRACER_NO_COLLECT"]:
    config.environment.pop(var, None)
for var in ["ASAN_OPTIONS", "UBSAN_OPTIONS"]:
    if var in os.environ:
        config.environment[var] = os.environ[var]
config.substitutions.append(("%yemmaxq", yemmaxq))
# The assembler's test driver (tests/asm); the assembler tests need it.
asmdrive = lit_config.params.get("asmdrive")
if asmdrive:
    config.substitutions.append(("%asmdrive", asmdrive))
config.available_features.update(["asmdrive"] if asmdrive else [])
# The object checker, built beside the assembler's driver.
if asmdrive:
    config.substitutions.append(("%objcheck", os.path.join(os.path.dirname(asmdrive), "objcheck")))
# The canonicalization driver (tests/canon).
canondrive = lit_config.params.get("canondrive")
if canondrive:
    config.substitutions.append(("%canondrive", canondrive))
config.available_features.update(["canondrive"] if canondrive else [])
# The low-level optimizer's driver (tests/lowlevel).
flowdrive = lit_config.params.get("flowdrive")
if flowdrive:
    config.substitutions.append(("%flowdrive", flowdrive))
config.available_features.update(["flowdrive"] if flowdrive else [])
# The compiler with ELF object output (tests/elf).
elfdrive = lit_config.params.get("elfdrive")
if elfdrive:
    config.substitutions.append(("%elfdrive", elfdrive))
config.available_features.update(["elfdrive"] if elfdrive else [])
# The lowering's driver (tests/lowering).
lowerdrive = lit_config.params.get("lowerdrive")
if lowerdrive:
    config.substitutions.append(("%lowerdrive", lowerdrive))
config.available_features.update(["lowerdrive"] if lowerdrive else [])
