// Every program of the whole-compiler corpus through the real setup and
// compile step, with the back end's entry replaced by a walker over the
// lowered IL: nothing is left that the bridge refuses.

#include "frontend/corpus_support.h"
#include "frontend/lower_support.h"

#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// What the walker found in the last unit, and whether the back end's entry
// was reached.
std::set<std::string>& Found() {
    static std::set<std::string> found;
    return found;
}
bool& Reached() {
    static bool reached = false;
    return reached;
}

void WalkLoweredUnit() {
    Reached() = true;
    Found() = BridgeRefusalsOfUnit();
}

// The report of one compilation: the errors, then what the walker found, or
// that the back end's entry was not reached.
std::string Report(const corpus_support::Program& p) {
    Reached() = false;
    Found().clear();
    std::string report = corpus_support::Compile(p.options, p.file, WalkLoweredUnit);
    if (!Reached())
        report += "back end not reached\n";
    for (const std::string& f : Found())
        report += "found " + f + "\n";
    return report;
}

TEST(CorpusLowering, NothingTheBridgeRefusesIsLeft) {
    const std::string dir = (std::filesystem::path(::testing::TempDir()) /
                             ("lowering-" + std::to_string(::getpid()))).string();
    for (const corpus_support::Program& p : corpus_support::CorpusPrograms(dir)) {
        SCOPED_TRACE(p.file);
        EXPECT_EQ(corpus_support::InChild([&] { return Report(p); }), "");
    }
    std::filesystem::remove_all(dir);
}

} // namespace
