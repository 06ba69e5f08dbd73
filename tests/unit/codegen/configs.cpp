// The MAXQ configurations of the codegen tests, made by the real setup from
// command lines before the first test runs.

#include "codegen/codegen_support.h"

#include "backend/BeMessages.h"

namespace {

::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new MaxqConfigEnvironment(
        {
            {},
            {"--accumulators=8"},
            {"--accumulators=16"},
            {"--accumulators=32"},
            {"--core=MAXQ68"},
            {"--core=MAXQ68", "--accumulators=8"},
            {"--core=MAXQ68", "--accumulators=32"},
            {"--cmp_sets_c"},
            {"--place_const_in_code"},
            {"--core=MAXQ68", "--place_const_in_code"},
        },
        [] { RegisterBeMessages(); }));

} // namespace
