// The call frame checker of the simulator on a hand-made program: main calls
// f, whose data block gives the rows; rows that hold report nothing, a
// register ruled SameValue that f changes, a CFA that misses a push and a
// return address in the wrong slot are each reported with function, offset
// and rule; invalid rows are skipped.
#include "sim_support.h"

#include "sim/SimCfiCheck.h"
#include "sim/SimLoader.h"

namespace {

// Resources of the names block: ?SP17, A[4], ?Ret16, ?Ret1. A[4] is no
// register the simulator itself checks across calls.
pelix::CfiRow Row(uint64_t address, const std::string& cfa,
                  const std::map<uint64_t, std::string>& rules, bool valid = true) {
    pelix::CfiRow row;
    row.address = address;
    row.valid = valid;
    row.cfas[0] = cfa;
    row.rules = rules;
    return row;
}

// The rows of one data block; a block without a function is code shared by
// several functions, which begins at the label "shared:" of the body; a
// picker block gives the frame of shared code entered by a call.
struct Block {
    bool shared = false;
    std::vector<pelix::CfiRow> rows;
    bool picker = false;
};

std::vector<std::string> Check(const std::string& body, const std::vector<Block>& blocks) {
    const std::string main = "    CALL f\n    RET\nf:\n";
    const uint32_t begin = static_cast<uint32_t>(Assemble(SimCore::Maxq68, main).size() * 2);
    std::vector<uint16_t> words = Assemble(SimCore::Maxq68, main + body);
    const uint32_t end = static_cast<uint32_t>(words.size() * 2);
    uint32_t sharedBegin = end;
    if (size_t at = body.find("shared:\n"); at != std::string::npos)
        sharedBegin = static_cast<uint32_t>(
            Assemble(SimCore::Maxq68, main + body.substr(0, at + 8)).size() * 2);
    SimImage image;
    image.core = SimCore::Maxq68;
    image.ram.assign(image.layout.ramEnd, 0);
    image.code.emplace_back(0, words);
    image.hasMain = true;
    image.mainWord = 0;
    image.haltWord = static_cast<uint16_t>(words.size());
    image.symbols["f"] = begin;

    pelix::CallFrames frames;
    pelix::CfiNames names;
    names.cfas.push_back(pelix::CfiFrame());
    for (const char* name : {"?SP17", "A[4]", "?Ret16", "?Ret1"}) {
        pelix::CfiResource resource;
        resource.name = name;
        resource.size = std::string(name) == "?SP17" ? 17 : 16;
        names.resources.push_back(resource);
    }
    frames.names.push_back(names);
    pelix::CfiCommon common;
    frames.commons.push_back(common);
    for (const Block& b : blocks) {
        pelix::CfiData data;
        const uint32_t at = b.shared ? sharedBegin : begin;
        data.length = (b.shared || sharedBegin == end ? end : sharedBegin) - at;
        data.function = b.shared ? 0 : 1;
        if (b.picker) {
            data.kind = 6;
            data.special = 2;
        }
        data.rows = b.rows;
        image.frameBlocks.push_back({0, frames.data.size(), at, {}});
        frames.data.push_back(data);
    }
    image.frames.push_back(frames);

    SimConfig config;
    config.core = SimCore::Maxq68;
    SimCpu cpu(config);
    SimCfiChecker checker(image);
    std::ostringstream out;
    SimOutcome outcome = SimRunImage(image, cpu, 1000, out, &checker);
    EXPECT_EQ(outcome.kind, SimOutcome::Exited) << outcome.text;
    EXPECT_GT(checker.CheckedSteps(), 0u);
    return checker.Mismatches();
}

std::vector<std::string> Check(const std::string& body, const std::vector<pelix::CfiRow>& rows) {
    return Check(body, std::vector<Block>{{false, rows}});
}

const std::map<uint64_t, std::string> kEntry = {{1, "same"}, {2, "frame(0,-2)"}, {3, "expr:30"}};

TEST(SimCfiCheckTest, RowsAgainstTheEntry) {
    const std::string saveAndRestore = "    PUSH A[4]\n    MOVE A[4], #1\n    POP A[4]\n    RET\n";
    std::map<uint64_t, std::string> saved = kEntry;
    saved[1] = "frame(0,-4)";
    struct Case {
        const char* what;
        std::string body;
        std::vector<pelix::CfiRow> rows;
        std::vector<std::string> mismatches;
    } cases[] = {
        {"rows that follow the push and the save",
         saveAndRestore,
         {Row(0, "r0+2", kEntry), Row(2, "r0+4", saved), Row(6, "r0+2", kEntry)},
         {}},
        {"a register changed while its rule says SameValue",
         "    MOVE A[4], #1\n    RET\n",
         {Row(0, "r0+2", kEntry)},
         {"f +2: A[4] same gives 0001, expected 0000"}},
        {"a row that misses the push",
         saveAndRestore,
         {Row(0, "r0+2", kEntry), Row(2, "r0+2", saved), Row(6, "r0+2", kEntry)},
         {"f +2: CFA 0 r0+2 gives 7FFC, at entry 7FFE",
          "f +4: CFA 0 r0+2 gives 7FFC, at entry 7FFE"}},
        {"the return address in the wrong slot",
         "    RET\n",
         {Row(0, "r0+2", {{1, "same"}, {2, "frame(0,-4)"}, {3, "expr:30"}})},
         {"f +0: ?Ret16 frame(0,-4) gives 0000, expected 0001"}},
        {"the same row marked invalid",
         saveAndRestore,
         {Row(0, "r0+2", kEntry), Row(2, "r0+2", saved, false), Row(6, "r0+2", kEntry)},
         {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Check(c.body, c.rows), c.mismatches) << c.what;
}

TEST(SimCfiCheckTest, SharedCodeRunsInTheFrameOfTheFunctionThatJumpedIn) {
    // f saves A[4], changes it and jumps to code of no function of its own,
    // which restores A[4] and returns for f.
    const std::string body =
        "    PUSH A[4]\n    MOVE A[4], #1\n    JUMP shared\nshared:\n    POP A[4]\n    RET\n";
    std::map<uint64_t, std::string> saved = kEntry, lost = kEntry;
    saved[1] = "frame(0,-4)";
    lost[1] = "undefined";
    const std::vector<pelix::CfiRow> f = {Row(0, "r0+2", kEntry), Row(2, "r0+4", saved)};
    struct Case {
        const char* what;
        std::vector<pelix::CfiRow> f, shared;
        std::vector<std::string> mismatches;
    } cases[] = {
        {"rows that go on from the function's", f,
         {Row(0, "r0+4", saved), Row(2, "r0+2", kEntry)},
         {}},
        {"a shared row that forgets the save", f,
         {Row(0, "r0+4", kEntry), Row(2, "r0+2", kEntry)},
         {"code at 000A +0: A[4] same gives 0001, expected 0000"}},
        {"a shared row that misses the push", f,
         {Row(0, "r0+2", saved), Row(2, "r0+2", kEntry)},
         {"code at 000A +0: CFA 0 r0+2 gives 7FFC, at entry 7FFE"}},
        // The rule of another function that shares the code.
        {"a register the function lost at its entry",
         {Row(0, "r0+2", lost), Row(2, "r0+4", lost)},
         {Row(0, "r0+4", kEntry), Row(2, "r0+2", kEntry)},
         {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Check(body, {{false, c.f}, {true, c.shared}}), c.mismatches) << c.what;
}

TEST(SimCfiCheckTest, SharedCodeCalledRunsInAFrameOfItsOwn) {
    // f calls shared code, which sets A[4] and returns; f itself keeps no
    // A[4]. The picker block's rules are checked against the values at the
    // call.
    const std::string body =
        "    CALL shared\n    RET\nshared:\n    MOVE A[4], #1\n    RET\n";
    std::map<uint64_t, std::string> lost = kEntry;
    lost[1] = "undefined";
    const std::vector<pelix::CfiRow> f = {Row(0, "r0+2", lost)};
    struct Case {
        const char* what;
        std::vector<pelix::CfiRow> picker;
        std::vector<std::string> mismatches;
    } cases[] = {
        {"a picker that loses the register it sets", {Row(0, "r0+2", lost)}, {}},
        {"a picker whose register rule says SameValue",
         {Row(0, "r0+2", kEntry)},
         {"code at 0008 +2: A[4] same gives 0001, expected 0000"}},
        {"a picker with the return address in the wrong slot",
         {Row(0, "r0+2", {{1, "undefined"}, {2, "frame(0,-4)"}, {3, "expr:30"}})},
         {"code at 0008 +0: ?Ret16 frame(0,-4) gives 0000, expected 0003",
          "code at 0008 +2: ?Ret16 frame(0,-4) gives 0000, expected 0003"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Check(body, {{false, f}, {true, c.picker, true}}), c.mismatches) << c.what;
}

} // namespace
