// Data generation from a C unit: the segment of each kind of object, its
// lines and the start-up routines it requires.

#include "backend/unit_pipeline.h"

#include <gtest/gtest.h>

namespace {

using unit_pipeline::RunUnit;

TEST(DataGeneration, Probe) {
    std::cout << RunUnit("int z;\nint i = 5;\nchar s[] = \"ab\";\nvoid f(void) {}\nvoid (*fp)(void) = f;\nconst int k = 3;\n__no_init __io int r @ 0x10;\n");
    std::cout << RunUnit("int z;\nconst int k = 3;\n", {"--data_model=s", "--place_const_in_code"});
}

} // namespace
