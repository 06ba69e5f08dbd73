// The MAXQ configurations of the tests, and the built-in assembler's factory,
// made before the first test runs.

#include "maxq/maxq_support.h"

#include "assembler/AbBackend.h"

namespace {

// The static is created on the first call, so it is ready whatever order the program's global
// objects are initialized in.
std::unique_ptr<OgAssemblerFactory>& Factory() {
    static std::unique_ptr<OgAssemblerFactory> factory;
    return factory;
}

::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(
    new MaxqConfigEnvironment({{}, {"--code_model=s"}, {"--core=MAXQ68"},
                               {"--core=MAXQ68", "--code_model=s"},
                               {"--accumulators=8"}, {"--no_fastcall"},
                               {"--place_const_in_code", "--code_model=s"},
                               {"--core=MAXQ68", "--place_const_in_code"},
                               {"--place_const_in_code"},
                               {"--cmp_sets_c"}, {"--core=MAXQ68", "--cmp_sets_c"}},
                              [] {
                                  // Static because the factory is made from its address and
                                  // outlives this call.
                                  static AbBackend backend;
                                  Factory().reset(as_factory_new(&backend));
                              }));

} // namespace

// Null until the environment's callback above has filled the slot. The slot keeps ownership, so
// callers must not delete the result.
OgAssemblerFactory* TestAssemblerFactory() {
    return Factory().get();
}
