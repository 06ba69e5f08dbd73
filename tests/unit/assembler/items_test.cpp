/*
 * Checks single assembler items and helpers first, then whole source texts, against exact bytes,
 * calls and messages. Small subclasses of the assembler's interfaces record what they are told, so
 * a test drives one item and then compares the record. Object code appears throughout as a tag
 * byte followed by literal data, which is why the expected streams are longer than the code they
 * describe. The TEST_F cases rely on the fixture for state and messages; the plain TEST cases call
 * static or free functions and need neither.
 */
#include "asm_support.h"

#include "assembler/AbUtil.h"
#include "assembler/AcInputBufferBuiltin.h"
#include "assembler/AcItemList.h"
#include "assembler/AcParser.h"
#include "assembler/AcScan.h"
#include "assembler/AcSegmentHandler.h"
#include "assembler/AdDirective.h"
#include "assembler/AdModuleDirectives.h"
#include "assembler/AdSegmentDirectives.h"
#include "assembler/AeExpression.h"
#include "assembler/AcListing.h"
#include "assembler/AoStream.h"
#include "assembler/OgSegmentPartWriter.h"
#include "assembler/ApAction.h"
#include "assembler/OgAssemblerListFlags.h"
#include "optimizer/SsValue.h"
#include "output/OgAsmSource.h"
#include "output/OgModuleReceiver.h"

#include <map>

namespace {

// An item whose object code is given bytes (as literal data), at a given address.
class CodeItem : public AdDirective {
public:
    CodeItem(uint32_t address, std::vector<uint8_t> code) : code_(std::move(code)) {
        SetLocation(AeValue64::FromUnsigned(address));
    }
    void Encode(int, int) override {
        // Clearing first lets a repeated Encode replace the old code instead of adding to it.
        Stream().Bytes().clear();
        for (uint8_t b : code_) {
            // Tag 0x36 announces one literal byte, so {0x3A, 0xDA} goes into the stream as 36 3A
            // 36 DA.
            Stream().Bytes().push_back(0x36);
            Stream().Bytes().push_back(b);
        }
    }
    // Counts code bytes without their tags: 2 for the four stream bytes of {0x3A, 0xDA}.
    int Size(bool, int&) override { return static_cast<int>(code_.size()); }

private:
    std::vector<uint8_t> code_;
};

// Records what the items tell the listing.
class Listing : public AcListing {
public:
    std::vector<std::string> calls;
    void Advance(const DiSourceRange& p) override {
        calls.push_back("advance " + std::to_string(p.Start().Number()));
    }
    void AddLine(int, const std::string& text, DiFile*, uint32_t line) override {
        // Twenty characters hold just the address and code columns, so the source text after them
        // stays out of the comparison.
        calls.push_back("line " + std::to_string(line) + " [" + text.substr(0, 20) + "]");
    }
    void MarkListed(const DiSourceRange& p) override {
        calls.push_back("listed " + std::to_string(p.Start().Number()));
    }
};

// A segment part that records what the items write into it.
class Part : public OgSegmentPartWriter, public AcDumpContext {
public:
    std::vector<std::string> calls;
    // Differs from the 0x10 given to the items, so a test can tell whether an item took over the
    // part's offset.
    int64_t CurrentOffset() override { return 0x40; }
    void SetOffset(int64_t offset) override { calls.push_back("offset " + std::to_string(offset)); }
    void AddStatement(int kind, const DiSourceRange& r) override {
        calls.push_back("statement " + std::to_string(kind) + " " +
                        std::to_string(r.Start().Column()) + "-" + std::to_string(r.End().Column()));
    }
    void WriteItem(AcInstruction&, int64_t bytes) override {
        calls.push_back("item " + std::to_string(bytes));
    }
    // Returns itself for any part number, so everything written lands in one ordered list.
    OgSegmentPartWriter* SegmentPart(int) override { return this; }
};

std::string SixChars(const DiSourcePosition&) { return "abcdef"; }

TEST_F(AsmTest, ListingAndObjectCodeDump) {
    AsmLines lines;
    AcUseLineSequence(&lines, SixChars);
    DiSourceRange at(DiSourcePosition(5, 1, &lines), DiSourcePosition(5, 6, &lines));
    CodeItem shown(0x10, {0x3A, 0xDA});
    shown.SetSourceRange(at);
    shown.Encode(0, 0);
    CodeItem hidden(0x10, {});
    hidden.SetSourceRange(at);
    // Both items share one range; the suppressed one is expected to advance the listing but to add
    // no line and mark nothing as listed.
    hidden.SuppressListing();
    Listing listing;
    AcListFlags flags;
    shown.ListTo(1, flags, 0, listing);
    hidden.ListTo(1, flags, 0, listing);
    EXPECT_EQ(listing.calls, (std::vector<std::string>{"advance 5", "line 5 [000010 3ADA         ]",
                                                       "listed 5", "advance 5"}));

    Part part;
    // The dump passes on this stored size, hence "item 2"; the item without code gives "item 0"
    // and no statement record.
    shown.SetStoredSize(2);
    shown.DumpObjectCode(part, 0, 0);
    AeValue64 location;
    shown.Location(location);
    // Dumping moves the item from 0x10 to the offset the part reported.
    EXPECT_EQ(location.ToInt64(), 0x40);
    CodeItem empty(0x10, {});
    empty.SetSourceRange(at);
    empty.DumpObjectCode(part, 0, 0);
    EXPECT_EQ(part.calls, (std::vector<std::string>{"statement 15 1-6", "item 2", "item 0"}));
    AcUseLineSequence(&lines, NoLineText);
}

TEST_F(AsmTest, ListLines) {
    CodeItem item(0x12, {0x12, 0x0B, 0x34, 0x4A});
    item.Encode(0, 0);
    std::string line;
    item.FormatInstructionLine(line, OgAssemblerListFlags());
    // Six address digits, a blank and the code, padded to 20 columns: 6 + 1 + 8 + 5.
    EXPECT_EQ(line, "000012 120B344A     ");

    CodeItem longer(0xABCDEF, std::vector<uint8_t>(10, 0xAA));
    longer.Encode(0, 0);
    OgAssemblerListFlags several;
    // With this flag all ten bytes are listed: six fill the first line and the other four go on a
    // second line, indented by 18 blanks. Without it the listing stops after the first six.
    several.o = true;
    line.clear();
    longer.FormatInstructionLine(line, several);
    EXPECT_EQ(line, "ABCDEF AAAAAAAAAAAA " "\n" + std::string(18, ' ') + "AAAAAAAA     ");
    line.clear();
    longer.FormatInstructionLine(line, OgAssemblerListFlags());
    EXPECT_EQ(line, "ABCDEF AAAAAAAAAAAA ");

    std::string directive = AcAsmListItem::FormatThreeColumns("", "", "text\nmore");
    EXPECT_EQ(directive.substr(0, 24), std::string(20, ' ') + "text");
    EXPECT_EQ(directive.size(), 80u);
    // A short address is filled with zeros on the left to six digits.
    EXPECT_EQ(AcAsmListItem::FormatThreeColumns("12", "", "x").substr(0, 7), "000012 ");
}

// Writes one datum through a stream based at address 0; the data bytes of
// its literal chunks (an internal failure when a chunk is not literal).
std::vector<uint8_t> Write(int width, AeExpression value) {
    // The width is in bits, while the stream's offset and count are in bytes, so a 16-bit datum
    // must advance both by 2.
    CodeItem base(0, {});
    AoStream& stream = base.Stream();
    stream.Reset();
    stream.Data(width, value);
    EXPECT_EQ(stream.Offset(), width / 8);
    EXPECT_EQ(stream.Count(), width / 8);
    std::vector<uint8_t> data;
    const std::vector<uint8_t>& object = stream.Bytes();
    for (size_t at = 0; at < object.size();) {
        uint8_t tag = object[at++];
        // Tags 0x36, 0x37 and 0x38 are followed by 1, 2 and 4 bytes. The stream 37 00 40 thus
        // yields 00 40, and a 64-bit datum needs more than one chunk. With any other tag the
        // length is unknown, so the loop has to stop there.
        size_t length = tag == 0x36 ? 1 : tag == 0x37 ? 2 : tag == 0x38 ? 4 : 0;
        EXPECT_NE(length, 0u) << "not literal data: tag " << int(tag);
        if (length == 0)
            break;
        data.insert(data.end(), object.begin() + at, object.begin() + at + length);
        at += length;
    }
    return data;
}

AeExpression Fraction(const char* text) {
    AeExpression e;
    ApExprValue v;
    // This position is the source of the 7:3 in the saturation messages.
    AcSourcePos at{7, 7, 9, 3, 0};
    v.node = ApExprNode::MakeFloat(SsValue::FromText(AsDoubleType(), text), at);
    v.position = at;
    e.SetTree(v);
    // Selects the fractional format; an expression without this call is written as an IEEE
    // pattern.
    e.SetFloatKind(1);
    return e;
}

TEST_F(AsmTest, FractionalConstants) {
    // A 16-bit fraction is the value times 2^15, low byte first: 0.5 gives 0x4000, and -0.5 gives
    // 0xC000.
    EXPECT_EQ(Write(16, Fraction("0.5")), (std::vector<uint8_t>{0x00, 0x40}));
    EXPECT_EQ(Write(16, Fraction("-0.5")), (std::vector<uint8_t>{0x00, 0xC0}));
    EXPECT_TRUE(messages.seen.empty());
    // The largest 16-bit fraction is 0x7FFF, just below 1.0, so 1.0 is cut to it with a message.
    // In the same way -1.5 becomes the 32-bit minimum 0x80000000.
    EXPECT_EQ(Write(16, Fraction("1.0")), (std::vector<uint8_t>{0xFF, 0x7F}));
    EXPECT_EQ(Write(32, Fraction("-1.5")), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x80}));
    ASSERT_EQ(messages.seen.size(), 2u);
    EXPECT_EQ(messages.seen[0], "As072 7:3 Fractional constant saturated (constant >= 1.0)");
    EXPECT_EQ(messages.seen[1], "As072 7:3 Fractional constant saturated (constant < -1.0)");

    // IEEE: the single and double patterns.
    AeExpression half;
    ApExprValue v;
    v.node = ApExprNode::MakeFloat(SsValue::FromText(AsDoubleType(), "0.5"), AcSourcePos());
    half.SetTree(v);
    // The same 0.5 that was 0x4000 as a fraction is 0x3F000000 here and 0x3FE0000000000000 as a
    // double.
    EXPECT_EQ(Write(32, half), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x3F}));
    EXPECT_EQ(Write(64, half),
              (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F}));
    // Comes last because the expressions written above refer to nodes made by ApExprNode.
    ApExprNode::DeleteAll();
}

TEST_F(AsmTest, FillCounts) {
    CodeItem base(0, {});
    AoStream& stream = base.Stream();
    AeExpression value(0x5A, DiSourceRange());
    // A zero or negative count must write nothing at all.
    for (int32_t count : {0, -3}) {
        stream.Reset();
        AeExpression n(count, DiSourceRange());
        stream.FillData(n, 8, value);
        EXPECT_TRUE(stream.Bytes().empty()) << count;
    }
    AeExpression three(3, DiSourceRange());
    stream.FillData(three, 16, value);
    // Each value as literal 16-bit data in the target's byte order.
    EXPECT_EQ(stream.Bytes(),
              (std::vector<uint8_t>{0x37, 0x5A, 0, 0x37, 0x5A, 0, 0x37, 0x5A, 0}));
    // The offset counts data only: three 2-byte values make 6, although the stream holds 9 bytes
    // with the tags.
    EXPECT_EQ(stream.Offset(), 6);
}

TEST_F(AsmTest, ActionLists) {
    AcSourcePos at;
    ApAction a = ApActionMakeToken(7, at);
    ApAction b = ApActionConcat(ApActionMakeIdent("low", at), ApActionMakeSymbol("low", at));
    ApAction list = ApActionConcat(a, b);
    std::string text;
    // The list starts with a token, which has no text, so the request fails and the token stays in
    // front.
    EXPECT_FALSE(list.Text(text));
    EXPECT_EQ(ApActionText(list), "token:7 ident:low symbol:low");
    EXPECT_EQ(ApActionNextKind(list), ApActionNode::KToken);

    // An expression asked of a token node is an internal error.
    AeExpression e;
    // The failing read is made on a copy; the list itself still delivers its 7 below.
    ApAction probe = list;
    EXPECT_THROW(probe >> e, MsConsoleException);
    ASSERT_EQ(messages.seen.size(), 1u);
    EXPECT_EQ(messages.seen[0],
              "Internal 0:0 [ApAction::operator>>(AeExpression*& exp)]: Type ApActionToken have "
              "no expression value");
    // Reading the number consumes the token and brings the identifier to the front. Ungetting
    // steps back by one, so the same 7 can be read again.
    EXPECT_EQ(ApActionGetInt(list), 7);
    EXPECT_EQ(ApActionNextKind(list), ApActionNode::KIdent);
    ApActionUnget(list);
    EXPECT_EQ(ApActionNextKind(list), ApActionNode::KToken);
    EXPECT_EQ(ApActionGetInt(list), 7);
    list >> text;
    EXPECT_EQ(text, "low");
    list >> text;
    // After both texts are read the list is used up, which shows as kind 0.
    EXPECT_EQ(ApActionNextKind(list), 0);

    // With case sensitivity off, a label is folded to upper case but an identifier keeps its
    // spelling.
    AcGetState()->settings.caseSensitive = false;
    ApAction folded = ApActionConcat(ApActionMakeLabel("low", at), ApActionMakeIdent("low", at));
    EXPECT_EQ(ApActionText(folded), "label:LOW ident:low");
    AcGetState()->settings.caseSensitive = true;
    ApActionDeleteAll();
}

TEST(AbUtilTest, PrefixesAndConditions) {
    struct Case {
        int dst, src, prefix;
        bool needs;
    } cases[] = {
        {-1, 20, 1, true}, {9, -1, 2, true},  {9, 20, 3, true},   {31, 31, 7, true},
        {40, -1, -1, true}, {7, 15, 0, false}, {8, -1, 2, true},  {-1, 16, 1, true},
    };
    // The valid prefixes fit dst / 8 * 2 + src / 16, with -1 counting as zero: 9,20 gives 1 * 2 +
    // 1 = 3, and 31,31 gives 3 * 2 + 1 = 7. Registers 7 and 15 are the last that need none.
    // Destination 40 is out of range: the prefix is -1, yet one is still reported as needed.
    for (const Case& c : cases) {
        EXPECT_EQ(AbUtil::PrefixRegister(c.dst, c.src), c.prefix) << c.dst << "," << c.src;
        EXPECT_EQ(AbUtil::NeedsPrefix(c.dst, c.src), c.needs) << c.dst << "," << c.src;
    }
    struct Cond {
        const char* text;
        int32_t code;
    } conditions[] = {
        {"JUMP NC", 0x6C00}, {"jump c", 0x2C00},  {"Jump E", 0x3C00}, {"JUMP NE", 0x7C00},
        {"SJUMP NZ", 0x5C00}, {"LJUMP Z", 0x1C00}, {"sjump s", 0x4C00},
    };
    // Neither letter case nor the jump mnemonic affects the result, only the condition does. The
    // negated forms NC, NE and NZ have 0x4000 added to the code of C, E and Z, as in 0x2C00 and
    // 0x6C00.
    for (const Cond& c : conditions)
        EXPECT_EQ(AbBranchLit::FindCondCode(c.text, AbBranchLit::kConditions, DiSourceRange()),
                  c.code)
            << c.text;
}

TEST(AdAlignTest, Padding) {
    struct Case {
        int exponent;
        int64_t location, pad;
    } cases[] = {
        {2, 5, 3}, {2, 8, 0}, {1, 7, 1}, {1, 6, 0}, {-1, 6, 1}, {-1, 7, 0}, {0, 9, 0}, {40, 1, 0x7FFFFFFF},
        // Locations at the ends of the value range do not overflow.
        {1, INT64_MAX, 1}, {31, INT64_MAX, 1}, {-1, INT64_MAX - 1, 1}, {2, INT64_MIN + 1, 3},
    };
    // A positive exponent n pads to the next multiple of 2^n: location 5 with n = 2 needs 3 to
    // reach 8, and 8 needs none. Exponent -1 pads to an odd address, so 6 needs 1 and 7 none,
    // while 0 never pads here. Exponent 40 at location 1 expects 2^31 - 1, the same pad that
    // exponent 31 would give.
    for (const Case& c : cases)
        EXPECT_EQ(AdAlignPad(c.exponent, AeValue64::FromInt64(c.location)).ToInt64(), c.pad)
            << c.exponent << " at " << c.location;
}

// The runtime-model attributes of a module.
class Attributes : public OgModuleReceiver {
public:
    std::map<std::string, std::string> values;
    bool HasRuntimeModelAttribute(const std::string& k) override { return values.count(k) != 0; }
    // Indexing the map adds an empty entry for an unknown key, after which
    // HasRuntimeModelAttribute would answer true; ask that first.
    std::string GetRuntimeModelAttribute(const std::string& k) override { return values[k]; }
    void SetRuntimeModelAttribute(const std::string& k, const std::string& v) override {
        values[k] = v;
    }
    Place FindFunction(const std::string&, OgSegmentPart*&, uint32_t&) override {
        return Place::Unknown;
    }
    void DeclareFunction(const std::string&, uint32_t) override {}
    OgFrameKind* CreateFrame(bool, const std::string&) override { return nullptr; }
    bool HoldsFunction(OgSegmentPart*) override { return false; }
    void FunctionEntry(OgSegmentPart*, const std::string&, const Frames&, const Frames&,
                       uint32_t) override {}
    void CallEntry(OgSegmentPart*, uint32_t, const std::string&, const Frames&, const std::string*,
                   const Frames&) override {}
};

TEST_F(AsmTest, RuntimeModelRedefinition) {
    Attributes module;
    AdRtModel("x", "1", DiSourceRange()).WriteModuleInfo(&module);
    AdRtModel("x", "1", DiSourceRange()).WriteModuleInfo(&module);
    EXPECT_TRUE(messages.seen.empty());
    // Repeating an attribute with the same value is silent; a different value is reported and the
    // first one is kept.
    AdRtModel("x", "2", DiSourceRange()).WriteModuleInfo(&module);
    ASSERT_EQ(messages.seen.size(), 1u);
    EXPECT_EQ(messages.seen[0],
              "As050 0:0 Invalid redefinition of runtime model attribute 'x' (was '1' previously)");
    EXPECT_EQ(module.values["x"], "1");
}

TEST_F(AsmTest, SegmentsOpenedByTheDirectives) {
    OgAsmSource source("RSEG MYCODE:CODE:NOROOT:REORDER\n RSEG MYCODE\n COMMON C2:sort(3)\n"
                       " ASEGN ABS:DATA, 100h\n RSEG X:heap\n");
    assembler->Assemble(-1, 0, source, nullptr, DiSourcePosition());
    const AcSegmentHandler& segments = *AcGetState()->segmentHandler;
    struct Expected {
        const char* name;
        int type, placement;
        bool root;
        int kind;
    } expected[] = {
        {"MYCODE", 1, 2, false, 1}, {"MYCODE", 0, 0, true, 1}, {"C2", 0, 1, true, 2},
        {"ABS", 3, 0, true, 0},     {"X", 0, 0, true, 1},
    };
    // Each directive opens its own part, so MYCODE appears twice. The second time it names no
    // attributes, and its type, placement and root differ from those of the first part.
    for (int i = 0; i < 5; ++i) {
        const AcSegmentHandler::Segment* s = segments.PartSegment(i);
        ASSERT_TRUE(s) << i;
        EXPECT_EQ(s->name, expected[i].name);
        EXPECT_EQ(s->type, expected[i].type) << i;
        EXPECT_EQ(s->placement, expected[i].placement) << i;
        EXPECT_EQ(s->root, expected[i].root) << i;
        EXPECT_EQ(s->kind, expected[i].kind) << i;
    }
    // The five directives give a single message, and even so each of them has opened its segment.
    ASSERT_EQ(messages.seen.size(), 1u);
    EXPECT_EQ(messages.seen[0].substr(0, 5), "As035");
}

TEST_F(AsmTest, EmptyTexts) {
    OgAsmSource empty("");
    EXPECT_EQ(assembler->Assemble(-1, 0, empty, nullptr, DiSourcePosition()), 0u);
    // An empty text leaves the source without a result, not with an empty one.
    EXPECT_FALSE(empty.HasResult());
    EXPECT_EQ(empty.ListText(), "");
    EXPECT_EQ(assembler->MeasureSize(empty, nullptr, DiSourcePosition()), 0u);
    OgAsmSource one(" ADD #1234h");
    EXPECT_EQ(assembler->MeasureSize(one, nullptr, DiSourcePosition()), 4u);
    // Creating a listing from null arguments gives null, and destroying that null listing must be
    // accepted.
    EXPECT_EQ(assembler->CreateListing(nullptr, nullptr, OgAssemblerListFlags()), nullptr);
    assembler->DestroyListing(nullptr);
}

TEST_F(AsmTest, ByteOrderFollowsTheSettings) {
    OgAsmSource little(" ADD #1234h");
    assembler->Assemble(-1, 0, little, nullptr, DiSourcePosition());
    // The instruction is two 16-bit words, 0x0B12 and 0x4A34, which carry the high and low byte of
    // 1234h. Byte order swaps the bytes within each word; the tags and the order of the words stay
    // as they are.
    EXPECT_EQ(little.Bytes(), (std::vector<uint8_t>{0x37, 0x12, 0x0B, 0x37, 0x34, 0x4A}));
    AcGetState()->settings.littleEndian = 0;
    OgAsmSource big(" ADD #1234h");
    assembler->Assemble(-1, 0, big, nullptr, DiSourcePosition());
    EXPECT_EQ(big.Bytes(), (std::vector<uint8_t>{0x37, 0x0B, 0x12, 0x37, 0x4A, 0x34}));
}

TEST_F(AsmTest, EndOfInputInsideALine) {
    // Without the newline that the assembler's own reader appends.
    AcInputBufferString input(" MOVE A[0],", DiSourcePosition());
    AcItemListScope scope;
    // The parser is driven directly here, so the test itself prepares the scanner, input and phase
    // before parsing.
    AcScan::Reset();
    AcScan::AttachInput(&input);
    AcGetState()->phase = 2;
    EXPECT_EQ(AcParse(), 1);
    ASSERT_EQ(messages.seen.size(), 1u);
    EXPECT_EQ(messages.seen[0].substr(0, 5), "As002");
    // The input is a local object, so the scanner is reset before it goes out of scope.
    AcScan::Reset();
    ApExprNode::DeleteAll();
    ApActionDeleteAll();
}

} // namespace
