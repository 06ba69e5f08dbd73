// Pelix object modules: the field writers and the checksum, records, the
// assembler's object-code dump, and whole modules written through the output
// driver with the built-in assembler and read back by the test reader.
#include "output/output_support.h"

#include "PelixReader.h"
#include "assembler/AbBackend.h"
#include "assembler/AcState.h"
#include "assembler/AeExpression.h"
#include "assembler/AoPelix.h"
#include "backend/BeStackObject.h"
#include "output/OgNameHandler.h"
#include "output/OgSourceLineSequence.h"
#include "output/OgSubSystem.h"
#include "output/OgTypeHandler.h"
#include "output/OgVariableLocation.h"
#include "cfi/BtCallingConvention.h"
#include "cfi/TBeCfiResources.h"
#include "output/pelix/OgPelixCallFrames.h"
#include "output/pelix/OgPelixFields.h"
#include "target/maxq/TEbkHandlers.h"
#include "output/pelix/OgPelixNames.h"
#include "output/pelix/OgPelixRecords.h"
#include "parser/DiBlock.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "output/OgOutputConcrete.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

// The built-in assembler's factory, made before any test starts the console
// (its message families register then).
AbBackend& Backend() {
    // A function-local static is built on the first call and lives until the program ends, so the
    // pointer handed to as_factory_new stays valid for all the tests.
    static AbBackend backend;
    return backend;
}
// Returns a reference to the pointer, so the environment below can assign it and the fixtures can
// read it later. It is null until PelixEnvironment::SetUp has run, so nothing that runs during
// static initialisation may use it.
OgAssemblerFactory*& BuiltinFactory() {
    static OgAssemblerFactory* factory = nullptr;
    return factory;
}
// googletest takes ownership of a registered environment, which is why the object made with new
// below has no matching delete here.
class PelixEnvironment : public ::testing::Environment {
public:
    // Runs once, before the first test's own SetUp. The factory made here is shared by all
    // fixtures; they build their assemblers or outputs from it and do not replace it.
    void SetUp() override {
        RegisterOgMessages();
        BuiltinFactory() = as_factory_new(&Backend());
    }
};
::testing::Environment* const kPelixEnvironment =
    ::testing::AddGlobalTestEnvironment(new PelixEnvironment);

// Runs one writer on an empty buffer and returns what it appended. This lets a table row compute
// its actual bytes inside its own initializer, next to the expected ones.
template <class Write> Bytes Written(Write write) {
    Bytes b;
    write(b);
    return b;
}

class PelixTest : public OutputTest {};

// LEB128 holds 7 bits a byte, low bits first, with 80h meaning that more follow: 300 is 12Ch, so
// ACh (2Ch with the flag) and then 02h. In the signed form bit 6 of the last byte is the sign, so
// 63 fits in 3Fh but 64 needs a second byte, C0h 00h, to stay positive.
TEST_F(PelixTest, FieldWriters) {
    // In the bit vector row nine flags fill two bytes from the top bit down: 1,0,0,0,0,0,0,1 is
    // 81h and the ninth flag is 80h, after a count of bytes, not of bits. In the last row (5 << 4)
    // | 3 is split: the low four bits, 3, go into the first byte and the rest, 5, into the second,
    // before the index 7.
    struct Case {
        const char* what;
        Bytes bytes;
        Bytes expected;
    } cases[] = {
        {"leb 0", Written([](Bytes& b) { PelixPutLeb(0, b); }), {0x00}},
        {"leb 127", Written([](Bytes& b) { PelixPutLeb(127, b); }), {0x7F}},
        {"leb 128", Written([](Bytes& b) { PelixPutLeb(128, b); }), {0x80, 0x01}},
        {"leb 300", Written([](Bytes& b) { PelixPutLeb(300, b); }), {0xAC, 0x02}},
        {"sleb -1", Written([](Bytes& b) { PelixPutSignedLeb(-1, b); }), {0x7F}},
        {"sleb 63", Written([](Bytes& b) { PelixPutSignedLeb(63, b); }), {0x3F}},
        {"sleb 64", Written([](Bytes& b) { PelixPutSignedLeb(64, b); }), {0xC0, 0x00}},
        {"sleb -64", Written([](Bytes& b) { PelixPutSignedLeb(-64, b); }), {0x40}},
        {"sleb -65", Written([](Bytes& b) { PelixPutSignedLeb(-65, b); }), {0xBF, 0x7F}},
        {"w32", Written([](Bytes& b) { PelixPutWord32(0x12345678, b); }), {0x12, 0x34, 0x56, 0x78}},
        {"index leb", Written([](Bytes& b) { PelixPutIndex(300, true, b); }), {0xAC, 0x02}},
        {"index w16", Written([](Bytes& b) { PelixPutIndex(300, false, b); }), {0x01, 0x2C}},
        {"str8 empty", Written([](Bytes& b) { PelixPutString8("", b); }), {0x00}},
        {"bits empty", Written([](Bytes& b) { PelixPutBitVector({}, b); }), {0x00}},
        {"bits nine",
         Written([](Bytes& b) { PelixPutBitVector({1, 0, 0, 0, 0, 0, 0, 1, 1}, b); }),
         {0x02, 0x81, 0x80}},
        {"resource DATA", Written([](Bytes& b) { PelixPutResourceIndex(OgSegmentConstants::DATA, b); }), {0x02}},
        {"resource other", Written([](Bytes& b) { PelixPutResourceIndex(17, b); }), {0xFF}},
        {"kind and index", Written([](Bytes& b) { PelixPutKindAndIndex((5u << 4) | 3, 7, b); }),
         {0x03, 0x05, 0x07}},
    };
    // The bytes were already produced while the array was initialized; the loop merely compares.
    // EXPECT keeps going after a mismatch, so one run lists all the wrong rows by their names.
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, c.expected) << c.what;
}

TEST_F(PelixTest, FieldLimitsAreInternalErrors) {
    // Shared by the calls below. What it holds afterwards is not checked, so bytes left by one
    // call do not disturb the next.
    Bytes b;
    // With false the index takes the 16-bit form, whose largest value is 65535. The same 70000
    // would be legal as LEB128, which has no such bound.
    EXPECT_EQ(InternalError(*messages, [&] { PelixPutIndex(70000, false, b); }),
              "000: [CoreUtil/General]: Object format limit exceeded (value 70000 > 65535)\n");
    // The length is stored in a single byte, so 256 characters are one too many. InternalError
    // returns the reported text, or an empty string when the call reports nothing.
    EXPECT_EQ(InternalError(*messages, [&] { PelixPutString8(std::string(256, 'x'), b); }),
              "000: [CoreUtil/General]: Object format limit exceeded (value 256 > 255)\n");
    // The boundary itself: 255 characters still fit the length byte and must pass without a
    // message.
    EXPECT_EQ(InternalError(*messages, [&] { PelixPutString8(std::string(255, 'x'), b); }), "");
    // A kind of 8 or more reads as a negative 4-bit number.
    EXPECT_NE(InternalError(*messages, [&] { PelixPutKindAndIndex(8, 0, b); }), "");
}

TEST_F(PelixTest, Checksum) {
    // Returns the checksum that the writer computes while copying the bytes to the stream; the
    // copy itself is thrown away here and looked at further down.
    auto crc = [](const std::string& text) {
        Bytes bytes(text.begin(), text.end());
        std::ostringstream sink;
        return PelixWriteWithCrc(bytes, sink, 0);
    };
    EXPECT_EQ(crc("123456789"), 0xBCDD);
    EXPECT_EQ(crc("abc"), 0x1CE9);
    // With no bytes to add, the result is still the 0 that was passed in.
    EXPECT_EQ(crc(""), 0);
    // The table-driven writer agrees with the reader's bit-by-bit one.
    Bytes all;
    // 7 is odd, so i * 7 modulo 256 takes each byte value exactly once as i runs from 0 to 255,
    // but not in counting order: i = 37 gives 259, which is stored as 3.
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<uint8_t>(i * 7));
    std::ostringstream sink;
    // Two separate implementations must agree, so an error in the writer's table shows up even
    // where the fixed values above happen not to reach it.
    EXPECT_EQ(PelixWriteWithCrc(all, sink, 0), pelix::Checksum(all.data(), all.size()));
    // The writer must pass the data on as well as sum it, with nothing added: 256 bytes in, 256
    // bytes out.
    EXPECT_EQ(sink.str().size(), all.size());
}

TEST_F(PelixTest, MemoryImageOfAbsoluteCode) {
    // The test reader's image: literal data in order; the 24-bit literal
    // takes three bytes of its field by the byte order.
    const Bytes code = {0x36, 0x01, 0x37, 0x34, 0x12, 0xA3, 0x56, 0x34, 0x12, 0x00,
                        0x38, 0x78, 0x56, 0x34, 0x12};
    // Reused by the calls below, as is the error text. The exact comparisons show that a
    // successful call replaces the old contents and does not append to them.
    Bytes image;
    std::string error;
    // Tags 36h, 37h and 38h are followed by 1, 2 and 4 bytes, which go into the image unchanged.
    // A3h is followed by a 4-byte field of which one byte is padding. The ten expected bytes are
    // therefore 1 + 2 + 3 + 4.
    ASSERT_TRUE(pelix::AbsoluteBytes(code, true, image, error)) << error;
    EXPECT_EQ(image, (Bytes{0x01, 0x34, 0x12, 0x56, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12}));
    // In big-endian order the padding is the first byte of the field, 00 12 34 56, so the other
    // three are taken. In the little-endian case above it is the last one.
    ASSERT_TRUE(pelix::AbsoluteBytes({0xA3, 0x00, 0x12, 0x34, 0x56}, false, image, error));
    EXPECT_EQ(image, (Bytes{0x12, 0x34, 0x56}));
    // A value left to the linker, and literal data cut short.
    EXPECT_FALSE(pelix::AbsoluteBytes({0x36, 0x01, 0x61, 0, 0, 0, 0, 0x5A}, true, image, error));
    // 97 is 61h, the tag found after the two bytes of the 36h item, hence offset 2. The number is
    // an offset in the object code, not in the image.
    EXPECT_EQ(error, "not literal data: tag 97 at 2");
    EXPECT_FALSE(pelix::AbsoluteBytes({0x37, 0x01}, true, image, error));
    // Tag 37h announces two bytes and one is left. The offset in the message is that of the tag,
    // not of the place where the data ends.
    EXPECT_EQ(error, "literal data at 0 runs past the end");
}

TEST_F(PelixTest, Records) {
    // False selects the 16-bit form of indices: segment 3 appears as 00 03 in the rows below. With
    // true it would be a LEB128 number.
    OgPelixRecords words(false);
    // A 32-bit length counts the bytes after itself. The empty runtime model has 8: a zero word
    // and two 16-bit string lengths. With "k" and "vv" three characters are added, which gives 11.
    // The symbol block's length of 3 likewise counts its closing zero, 5, 6 and 00.
    struct Case {
        const char* what;
        Bytes bytes;
        Bytes expected;
    } cases[] = {
        {"empty runtime model", Written([&](Bytes& b) { words.RuntimeModel("", "", b); }),
         {0xC9, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"runtime model length", Written([&](Bytes& b) { words.RuntimeModel("k", "vv", b); }),
         {0xC9, 0, 0, 0, 11, 0, 0, 0, 1, 'k', 0, 0, 0, 2, 'v', 'v'}},
        {"common DATA, root, unsorted, byte-aligned",
         Written([&](Bytes& b) {
             // The flags byte is 0 here: no flag is set, and alignment 1 is stored as its
             // exponent, 0. The type byte joins the segment type with the kind of part: 2 for DATA
             // and 60h for a common part give 62h.
             words.SegmentDeclaration(OgPelixRecords::SegmentFlags(1, false, false, false), 3,
                                      PelixSegmentTypeCode(OgSegmentConstants::DATA) | 0x60, "D", b);
         }),
         {0x4B, 0x00, 0x00, 0x03, 0x62, 0x01, 'D'}},
        {"sorted, not root, aligned to 8",
         Written([&](Bytes& b) {
             // C3h is 80h for "not root", 40h for "sorted" and 3 in the low bits, because 8 is 2
             // to the power 3.
             words.SegmentDeclaration(OgPelixRecords::SegmentFlags(8, true, false, true), 1, 0x21,
                                      "", b);
         }),
         {0x4B, 0xC3, 0x00, 0x01, 0x21, 0x00}},
        {"absolute CODE, not root",
         Written([&](Bytes& b) {
             // An absolute segment has its own record with no flags byte: the index, the type (1
             // for CODE with 40h gives 41h), the 32-bit address 100h and an empty name. In the
             // indirect call row that follows, the callee 9 passed in is written as 0, and the
             // last byte is 1.
             words.AbsoluteSegmentDeclaration(2, PelixSegmentTypeCode(OgSegmentConstants::CODE) | 0x40,
                                              0x100, "", b);
         }),
         {0xC5, 0x00, 0x02, 0x41, 0, 0, 1, 0, 0x00}},
        {"indirect call", Written([&](Bytes& b) { words.CallSite(3, 9, true, b); }),
         {0xCB, 0, 3, 0, 0, 0, 1}},
        {"level-0 external x",
         Written([&](Bytes& b) {
             words.Symbol(PelixSymbolInfo{PelixSymbolKind::External, 3, 0}, "x", 0, b);
         }),
         {0xA6, 0x05, 0x00, 0x03, 0, 0, 0, 0, 0x01, 0x78, 0x00, 0x00}},
        {"symbol block", Written([&](Bytes& b) { words.CloseSymbolBlock({5, 6}, b); }),
         {0xCE, 0, 0, 0, 3, 5, 6, 0x00}},
        {"public function, long line", Written([&](Bytes& b) { words.PublicFunction(1, 2, 70000, 0x10, b); }),
         {0xB0, 0, 1, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0x10, 0, 0}},
        {"modes", Written([&](Bytes& b) {
             // The argument is not the number that is written. 1 stays 1, but 5 becomes 6, 8
             // becomes 9, 9 becomes 5 and 10 becomes 0.
             for (int mode : {1, 5, 8, 9, 10})
                 words.AssemblerMode(mode, b);
         }),
         {0xDE, 1, 0xDE, 6, 0xDE, 9, 0xDE, 5, 0xDE, 0}},
        {"end", Written([&](Bytes& b) { words.ModuleEndAddress(0x1234, b); }),
         {0x3D, 0, 0, 0, 0, 0x12, 0x34}},
    };
    // A failing row names itself through its text, since all rows share this one comparison.
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, c.expected) << c.what;
}

// A name table entry for each visitor operation.
TEST_F(PelixTest, NameEntries) {
    OgPelixRecords records(true);
    Bytes b;
    // The visitor appends to b by reference, so b has to exist before it and is emptied between
    // the operations.
    OgPelixNames names(records, b);
    // The length 17 counts the entry's kind byte and four 32-bit words: the 9, and three zeros for
    // the empty rest of the signature. The whole entry is 22 bytes with its tag and length.
    names.SignatureName(OgNameHandlerTemplateSignature{9, {}, {}});
    EXPECT_EQ(b, (Bytes{0xCD, 0, 0, 0, 17, 6, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    b.clear();
    // Length 11 is one byte for the kind, four for the string's length, two for the text and four
    // for the parent. A name without a parent stores kNone, which is all ones.
    names.PlainName("ab", OgNameHandler::kNone);
    EXPECT_EQ(b, (Bytes{0xCD, 0, 0, 0, 11, 1, 0, 0, 0, 2, 'a', 'b', 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(PelixTest, NameHandlerGivesOneIndexPerName) {
    // The two handlers refer to each other: the name handler takes the type handler in its
    // constructor, and the type handler gets the name handler's address afterwards. Both must stay
    // alive for the whole test.
    OgTypeHandler types(9);
    OgNameHandler names(types);
    types.SetNameHandler(&names);
    // The key of a plain name is its text together with its parent. Asking again with the same
    // pair returns the first index, while "a" under the parent a is a different name with an entry
    // of its own.
    uint32_t a = names.GetPlainName("a", OgNameHandler::kNone);
    EXPECT_EQ(names.GetPlainName("a", OgNameHandler::kNone), a);
    uint32_t under = names.GetPlainName("a", a);
    EXPECT_NE(under, a);
    // Three requests, two entries: the repeated one added nothing.
    EXPECT_EQ(names.Count(), 2u);
    // The Find form looks up the same pair without adding to the table.
    EXPECT_EQ(names.FindPlainName("a", a), under);
    // A lookup that must find its entry reports a missing one.
    EXPECT_EQ(InternalError(*messages, [&] { names.FindPlainName("b", a); }),
              "000: [OgNameHandlerFind]: Unexpected key\n");
    // A key without a symbol cannot be named: an internal check, not a crash.
    EXPECT_NE(InternalError(*messages, [&] { names.GetKeyName(OgNameKey{"t", nullptr}); }), "");

    // Records the plain names as "text/parent" in the order they are visited. The other operations
    // have to be overridden but stay empty, because this test adds nothing but plain names.
    struct Lister : OgNameHandlerVisitor {
        std::string seen;
        void PlainName(const std::string& t, uint32_t p) override {
            // The cast to a signed type turns the all-ones value kNone into -1, which is easier to
            // read in the expected text.
            seen += t + "/" + std::to_string(static_cast<int32_t>(p)) + " ";
        }
        void TypedFunctionName(uint32_t, uint32_t) override {}
        void BlockName(uint32_t, uint32_t) override {}
        void ClassInstanceName(uint32_t, uint32_t, const OgNameHandlerTemplateArgs&) override {}
        void ClassMemberInstanceName(uint32_t, uint32_t, uint32_t, uint32_t,
                                     const OgNameHandlerTemplateArgs&) override {}
        void FunctionInstanceName(uint32_t, uint32_t, uint32_t,
                                  const OgNameHandlerTemplateArgs&) override {}
        void MarkedName(uint32_t) override {}
        void SignatureName(const OgNameHandlerTemplateSignature&) override {}
        void ParameterListName(const OgNameHandlerTemplateParameterList&) override {}
    } lister;
    names.ForEachHolder(lister);
    // Entries come out in the order they were added. The first is index 0 and has no parent; the
    // second names index 0 as its parent.
    EXPECT_EQ(lister.seen, "a/-1 a/0 ");
}

TEST_F(PelixTest, VariableLocations) {
    // The smallest stack object that can own a frame kind; its answers are constants.
    struct Stack : BeStackObject {
        uint32_t Identity() const override { return 1; }
        bool IsStatic() const override { return false; }
        std::string Name() const override { return "CSTACK"; }
    } owner;
    // Two distinct frame kinds, numbered 0 and 1, on the same owner. Comparing locations by the
    // address or number of the frame kind would tell them apart, and the first check on them below
    // would fail.
    OgFrameKindConcrete first(0, &owner, 0, 0), second(1, &owner, 1, 0);
    OgVariableLocation none;
    EXPECT_EQ(none.Kind(), OgVariableLocation::kNone);
    EXPECT_TRUE(none.Equals(OgVariableLocation()));
    // Stacks of one owner compare equal; offsets must match.
    OgVariableLocation a = OgVariableLocation::MakeFrame(OgSymbolRef(), &first, 4);
    EXPECT_TRUE(a.Equals(OgVariableLocation::MakeFrame(OgSymbolRef(), &second, 4)));
    EXPECT_FALSE(a.Equals(OgVariableLocation::MakeFrame(OgSymbolRef(), &first, 6)));
    EXPECT_FALSE(a.Equals(none));
    // A copy of a register location shares its resource list.
    CfiNameTableRef names = CfiNameTableRef::Create();
    CfiNameRef a0 = names->AddResource("A0", 16);
    CfiNameRef a1 = names->AddResource("A1", 16);
    // The reference takes over the new list, so nothing here deletes it. It accounts for the first
    // of the three counts expected below.
    OgRegisterRef list(new CfiResourceList({a0, a1}));
    // Held through a pointer so that the test can decide when this location is destroyed, while
    // the copy made from it lives on.
    auto copy = std::make_unique<OgVariableLocation>(OgVariableLocation::MakeRegister(list));
    OgVariableLocation kept = *copy;
    // The three owners are list, *copy and kept. If copying a location cloned the list, the count
    // would stay at 2.
    EXPECT_EQ(list->RefCount(), 3);
    copy.reset();
    EXPECT_EQ(list->RefCount(), 2);
    // Reads through the survivor after the original is gone; this would touch freed memory if the
    // copy had not taken its own count.
    EXPECT_EQ(kept.GetRegister()->Resource(1).GetResourceName(), "A1");
    // A different list object with the same resources is equal, so the comparison goes by content.
    // The next check shows that the order counts too: A0,A1 is not A1,A0.
    EXPECT_TRUE(kept.Equals(OgVariableLocation::MakeRegister(new CfiResourceList({a0, a1}))));
    EXPECT_FALSE(kept.Equals(OgVariableLocation::MakeRegister(new CfiResourceList({a1, a0}))));
}

// --- The assembler's object code ----------------------------------------------

class DumpTest : public PelixTest {
protected:
    // The base fixture goes first, since it sets up the message capture that the tests read. A new
    // assembler is made for each test, so labels such as ext start from number 0 again.
    void SetUp() override {
        PelixTest::SetUp();
        assembler.reset(BuiltinFactory()->CreateAssembler(nullptr, true, false, true));
    }
    // The object code and the listed code of one text.
    std::pair<Bytes, std::string> Assemble(const std::string& text) {
        // Holds the text and receives both results: the object bytes and the listing.
        OgAsmSource source(text);
        assembler->Assemble(-1, 0, source, nullptr, DiSourcePosition());
        // The code column of the last listed line.
        std::string list = source.ListText();
        // Without this, the search for the last newline would find the one at the very end, and
        // the "last line" would be empty.
        if (!list.empty() && list.back() == '\n')
            list.pop_back();
        // Keeps what follows the last remaining newline, or the whole text if there is just one
        // line. For " EXTERN ext\n DC16 ext+2" this drops the listing of the EXTERN line.
        list = list.substr(list.rfind('\n') == std::string::npos ? 0 : list.rfind('\n') + 1);
        // The code starts at column 7 and ends at the next space. If no space follows, find
        // returns npos, and the huge count makes substr stop at the end of the line. A line of 7
        // characters or fewer has no code.
        std::string code = list.size() > 7 ? list.substr(7, list.find(' ', 7) - 7) : "";
        return {source.Bytes(), code};
    }
    // Owned by the fixture and destroyed with it, after the test body.
    std::unique_ptr<OgAssemblerInterface> assembler;
};

TEST_F(DumpTest, ValuesAndTheirListing) {
    // A literal becomes a tag and its bytes in the target's order. An external becomes a small
    // stack program: 5Dh pushes external 0, 61h pushes a constant, 63h adds, and 5Ah, 5Bh or 5Ch
    // stores 8, 16 or 32 bits. The constant inside a program is big-endian (0, 0, 0, 2) although
    // the target is little-endian.
    struct Case {
        const char* text;
        Bytes object;
        // The listing shows two hexadecimal digits for a byte whose value is known and two dots
        // for one the linker fills in, so DC32 LOW(ext) gives eight dots. The padding byte of DC24
        // is not listed.
        const char* listed;
    } cases[] = {
        {" DC16 1234h", {0x37, 0x34, 0x12}, "3412"},
        {" DC8 0FFh", {0x36, 0xFF}, "FF"},
        {" DC24 123456h", {0xA3, 0x56, 0x34, 0x12, 0x00}, "563412"},
        // A 64-bit constant on this little-endian target: low half first.
        {" DC32 12345678h", {0x38, 0x78, 0x56, 0x34, 0x12}, "78563412"},
        {" EXTERN ext\n DC16 ext+2",
         {0x5D, 0x00, 0, 0, 0, 0, 0x61, 0, 0, 0, 2, 0x63, 0x5B},
         "...."},
        {" EXTERN ext\n DC8 ext", {0x5D, 0x00, 0, 0, 0, 0, 0x5A}, ".."},
        {" EXTERN ext\n DC32 LOW(ext)", {0x5D, 0x00, 0, 0, 0, 0, 0x99, 0, 0, 0, 0, 0x5C}, "........"},
        {" EXTERN ext\n DC16 -ext", {0x5D, 0x00, 0, 0, 0, 0, 0x6B, 0x5B}, "...."},
    };
    for (const Case& c : cases) {
        // A new source for each row, but one assembler for all: the rows that declare ext again
        // still get external number 0.
        auto [object, listed] = Assemble(c.text);
        EXPECT_EQ(object, c.object) << c.text;
        EXPECT_EQ(listed, c.listed) << c.text;
    }
}

TEST_F(DumpTest, FieldsOfOtherSizesAreInternalErrors) {
    // The range tells where an expression stands in the source; these are made by hand, so it is
    // empty.
    AeExpression value(5, DiSourceRange()), location(0, DiSourceRange());
    Bytes bytes;
    EXPECT_EQ(InternalError(*messages,
                            [&] {
                                // The size is given in bits and has to be made up of whole bytes,
                                // which 12 is not. The check comes before anything is dumped.
                                AcGetState()->objectOutput->DumpExpression(value, 12, location,
                                                                           bytes);
                            }),
              "000: [AoPelix::DumpExpression]: Only expressions of byte-size can be dumped. Expression was 12 bits.\n");
    std::string text;
    EXPECT_EQ(InternalError(*messages,
                            [&] {
                                // The text is produced by stepping from tag to tag, so an unknown
                                // tag has no known length and the walk cannot go on.
                                AcGetState()->objectOutput->BytesToText({0x01}, text,
                                                                        DiSourceRange());
                            }),
              "000: [AoPelix::PelixToText]: Illegal tag 1\n");
}

TEST_F(DumpTest, OpenChecksBecomeCheckRecords) {
    // The bounds of the check. They come back below as two 32-bit values, 0 and 255.
    AeExpression minimum(0, DiSourceRange()), maximum(255, DiSourceRange());
    Bytes bytes;
    // The message has 300 characters, but the record holds its length in one byte. Here the text
    // is cut to 255, unlike in PelixPutString8, which reports an error for the same case.
    AcGetState()->objectOutput->DumpCheck(std::string(300, 'm'), minimum, maximum, nullptr, bytes);
    // The parts are the tag and length (2), the shortened text (255), 73h with two 32-bit bounds
    // (9) and the closing 9Dh 00h (2). It is an ASSERT because the reads below index into the
    // vector.
    ASSERT_EQ(bytes.size(), 2u + 255 + 9 + 2);
    EXPECT_EQ(bytes[0], 0x9D);
    EXPECT_EQ(bytes[1], 255);
    // 257 skips the tag, the length and the 255 characters, and leaves the eleven bytes of bounds
    // and end mark.
    EXPECT_EQ(Bytes(bytes.begin() + 257, bytes.end()),
              (Bytes{0x73, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x9D, 0x00}));
    std::string text;
    // Check records take no room in the program, so they must be stepped over and give no listed
    // code.
    AcGetState()->objectOutput->BytesToText(bytes, text, DiSourceRange());
    EXPECT_EQ(text, "");
}

// --- Whole modules ------------------------------------------------------------

class ModuleTest : public PelixTest {
protected:
    // Sets up what all module tests have in common but does not start the output. A test may still
    // change the settings before it calls Open().
    void SetUp() override {
        PelixTest::SetUp();
        // Test runs of other builds share the temporary directory.
        file = (std::filesystem::path(::testing::TempDir()) /
                ("pelix" + std::to_string(getpid()) + ".r66"))
                   .string();
        // A file left by an earlier run would spoil the tests which check that no object file
        // exists. Removing a path that is not there is not an error.
        std::filesystem::remove(file);
        settings.SetAssemblerFactory(BuiltinFactory());
        // At level 3 indices are written as LEB128. The true that Read() passes to the test reader
        // has to agree with this.
        settings.SetPelixLevel(3);
        settings.SetLittleEndian(true);
        settings.SetProcessorOption(1);
        settings.SetTargetNumber(66);
        settings.SetRevisionHigh(0);
        settings.SetRevisionLow(0);
        settings.moduleName = "mod";
        settings.objectFileName = file;
        settings.moduleComment = "";
        // Starts with no attributes, so a test that adds one can expect exactly one runtime model
        // record.
        settings.runtimeModel.clear();
    }
    // Also runs after a failed ASSERT, so the file does not stay behind.
    void TearDown() override {
        std::filesystem::remove(file);
        PelixTest::TearDown();
    }
    // Goes first in each module test: Code() and the other calls on output need the object that is
    // made here.
    void Open() {
        output = std::make_unique<OgOutputConcrete>(settings);
        output->StartModule(OgModuleRecord());
    }
    // Each call makes a new part of the segment CODE, aligned to 2, and not a new segment. The
    // output owns the part; the tests keep the plain pointer no longer than the module.
    OgSegmentPart* Code() { return output->NewSegmentPart("CODE", 2, OgSegmentConstants::CODE, 2, 0); }
    // Reads the raw bytes through a stream buffer iterator, which does not skip white space as
    // formatted reading would. A missing file gives an empty vector, so callers check the size
    // before they index.
    Bytes FileBytes() {
        std::ifstream in(file, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Uses EXPECT because the fatal ASSERT macros need a function that returns void. After a
    // failure the caller gets whatever was read so far, next to the reported error.
    pelix::Module Read() {
        pelix::Module module;
        std::string error;
        EXPECT_TRUE(pelix::Read(FileBytes(), true, module, error)) << error;
        return module;
    }

    OgSettingsConcrete settings;
    std::string file;
    std::unique_ptr<OgOutputConcrete> output;
};

TEST_F(ModuleTest, ModuleWithCodeDataAndExternals) {
    // Set before Open(), so that the one attribute is there when the module is written.
    settings.runtimeModel["__rt"] = "1";
    Open();
    OgSegmentPart* first = Code();
    // PlaceLabel puts the label at the current end of the part. Nothing has been added yet, so
    // main is at 0.
    first->PlaceLabel(output->PublicLabel("main"), 0);
    // The second argument is the number of bytes the text assembles to. The part does its address
    // counting with it: 2 here and 2 for the DC16 make 4, where the next part of CODE begins.
    first->AddText("\tNOP", 2);
    first->AddText("\tDC16 1234h", 2);
    output->ExternalDataLabel("ext");
    // Declaring an external is followed by marking it as used, here by its name, because the text
    // of the next part refers to it.
    output->UseLabelByName("ext");
    OgSegmentPart* second = Code();
    second->AddText("\tDC16 ext+2", 2);
    OgSegmentPart* common =
        output->NewCommonSegmentPart("DATA", 1, 0, OgSegmentConstants::DATA, 1);
    common->AddText("\tDC8 7", 1);
    // The object file is written here; until then the parts just collect.
    output->EndModule(true, true);
    ASSERT_EQ(MsConsole::Instance().ErrorCount(), 0);

    Bytes bytes = FileBytes();
    // Guards the fixed offsets that follow, which reach byte 16 from the start and 4 bytes from
    // the end.
    ASSERT_GT(bytes.size(), 20u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0x01, 0x0A, 0x03, 0x10}));
    // Date, then the module name and the format version.
    EXPECT_EQ(Bytes(bytes.begin() + 7, bytes.begin() + 16),
              (Bytes{3, 'm', 'o', 'd', 0xBD, 0x0A, 0x00, 0x01, 0x00}));
    // The sum covers the whole file up to and including the tag 3Fh. The last three bytes, the sum
    // itself (high byte first) and the closing FFh, are left out.
    uint16_t crc = pelix::Checksum(bytes.data(), bytes.size() - 3);
    EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()),
              (Bytes{0x3F, static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc), 0xFF}));

    pelix::Module module = Read();
    EXPECT_TRUE(module.program);
    EXPECT_TRUE(module.closed);
    EXPECT_EQ(module.name, "mod");
    ASSERT_EQ(pelix::WithTag(module, 0xC9).size(), 1u);
    // Two parts of CODE: one declaration, two locations, both in its index.
    struct Declared {
        uint32_t flags, type;
        uint64_t index;
    };
    std::map<std::string, Declared> declared;
    for (const pelix::Record* r : pelix::WithTag(module, 0x4B)) {
        // Fields is a cursor: each call consumes bytes, so the calls must follow the layout of the
        // record, which is flags, index, type and name.
        pelix::Fields f(r->body, true);
        Declared d{f.Byte(), 0, 0};
        d.index = f.Index();
        d.type = f.Byte();
        // The name is the last field, so it is read when the other values are already stored.
        declared[f.String8()] = d;
    }
    ASSERT_EQ(declared.size(), 2u);
    // CODE: not root, reorderable, aligned to 2; DATA: a root, byte-aligned common part.
    EXPECT_EQ(declared["CODE"].flags, 0xA1u);
    // 20h marks an ordinary part and 1 is CODE. The DATA part was made as a common one, so its
    // type has 60h in the same place.
    EXPECT_EQ(declared["CODE"].type, 0x21u);
    EXPECT_EQ(declared["DATA"].flags, 0x00u);
    EXPECT_EQ(declared["DATA"].type, 0x62u);
    uint64_t codeIndex = declared["CODE"].index;
    auto locations = pelix::WithTag(module, 0xC7);
    // One location record for each of the two CODE parts and one for the DATA part.
    ASSERT_EQ(locations.size(), 3u);
    // The second part of CODE follows the first (4 bytes) in the segment.
    std::vector<uint32_t> inCode;
    for (const pelix::Record* r : locations) {
        pelix::Fields f(r->body, true);
        uint64_t index = f.Index();
        uint32_t offset = f.Word32();
        // Sorts the locations by segment. The DATA segment has a single part, which must start at
        // 0.
        if (index == codeIndex)
            inCode.push_back(offset);
        else
            EXPECT_EQ(offset, 0u);
    }
    EXPECT_EQ(inCode, (std::vector<uint32_t>{0, 4}));
    // main: a public label of CODE at 0.
    auto symbols = pelix::WithTag(module, 0xCE);
    ASSERT_EQ(symbols.size(), 2u); // main and the external
    bool sawMain = false, sawExternal = false;
    for (const pelix::Record* r : symbols) {
        pelix::Fields f(r->body, true);
        // Steps over the length of the block, which is not needed here.
        f.Word32();
        uint32_t kind = f.Byte();
        uint64_t number = f.Index();
        // The last read happens only when the kind and the segment already match, because && stops
        // early. That is harmless, as nothing is read from this record afterwards.
        sawMain = sawMain || (kind == 2 && number == codeIndex && f.Word32() == 0);
        sawExternal = sawExternal || kind == 5;
    }
    EXPECT_TRUE(sawMain);
    EXPECT_TRUE(sawExternal);
    // The content: the literal data and the external's program.
    const Bytes data16 = {0x37, 0x34, 0x12};
    // The same program that the assembler gave for DC16 ext+2 in the dump test: external 0 plus 2,
    // stored as 16 bits.
    const Bytes external = {0x5D, 0x00, 0, 0, 0, 0, 0x61, 0, 0, 0, 2, 0x63, 0x5B};
    // The search covers the whole file, because where the content begins depends on the sections
    // before it.
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), data16.begin(), data16.end()), bytes.end());
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), external.begin(), external.end()),
              bytes.end());
    // Names: "main" and "ext" are entries of the names section.
    EXPECT_EQ(pelix::WithTag(module, 0xCD).size(), 2u);
}

// Parts of one segment lie one after the other, each at its alignment; a
// reference into another part of the segment, and every symbol, names the
// segment and the offset in it, so a loader puts each value where it belongs.
TEST_F(ModuleTest, ReferencesBetweenPartsOfOneSegment) {
    Open();
    // Both labels are made before any text, so that the first part can refer to "later", which is
    // placed only in the second one.
    OgAsmLabelConcrete* first = output->PublicLabel("first");
    OgAsmLabelConcrete* later = output->PublicLabel("later");
    OgSegmentPart* one = output->NewSegmentPart("DATA", 2, OgSegmentConstants::DATA, 2, 0);
    one->PlaceLabel(first, 0);
    // An odd number of bytes so far, so the DC16 that follows lies at offset 1 and the part ends
    // at 3. The next DATA part must be aligned up to 4, which leaves the gap at 103h.
    one->AddText("\tDC8 7", 1);
    one->AddText("\tDC16 later", 2);
    // Made between the two DATA parts, so parts of one segment need not be created one after the
    // other. Its reference crosses segments: later+1 is 106h + 1 = 107h, stored as 07 01.
    OgSegmentPart* other = output->NewSegmentPart("ODATA", 1, OgSegmentConstants::DATA, 2, 0);
    other->AddText("\tDC16 later+1", 2);
    OgSegmentPart* two = output->NewSegmentPart("DATA", 2, OgSegmentConstants::DATA, 2, 0);
    two->AddText("\tDC16 1234h", 2);
    // Placed after two bytes of this part, which itself starts at 4 in the segment, so the label's
    // value is 4 + 2 = 6.
    two->PlaceLabel(later, 0);
    two->AddText("\tDC16 first", 2);
    // The position counts from the start of this part. The part is at 4 in the segment, so the DC8
    // lands at 12, and the bytes skipped before it get no content: they are absent from the memory
    // below.
    two->Org(8);
    two->AddText("\tDC8 9", 1);
    output->EndModule(true, true);
    ASSERT_EQ(MsConsole::Instance().ErrorCount(), 0);

    pelix::Module module = Read();
    // One declaration per segment; the segment takes the largest alignment.
    ASSERT_EQ(pelix::WithTag(module, 0x4B).size(), 2u);
    pelix::Memory memory;
    std::string error;
    // The test chooses where the two segments are loaded. Different bases make a wrong segment in
    // a reference visible, which equal ones would hide.
    ASSERT_TRUE(pelix::Load(module, true, true, {{"DATA", 0x100}, {"ODATA", 0x200}}, {}, memory,
                            error))
        << error;
    // DATA: the first part at 0x100 (3 bytes), the second aligned at 0x104,
    // "later" at 0x106; its ORG 8 is the segment's 0x10C.
    EXPECT_EQ(memory, (pelix::Memory{{0x100, 7},    {0x101, 0x06}, {0x102, 0x01},
                                     {0x104, 0x34}, {0x105, 0x12}, {0x106, 0x00},
                                     {0x107, 0x01}, {0x10C, 9},    {0x200, 0x07},
                                     {0x201, 0x01}}));
    // The public symbols give the same places: "first" at 0, "later" at 6.
    std::map<uint32_t, uint32_t> values;
    for (const pelix::Record* r : pelix::WithTag(module, 0xCE)) {
        pelix::Fields f(r->body, true);
        // Length, kind and segment index are stepped over to reach the 32-bit value.
        f.Word32();
        f.Byte();
        f.Index();
        uint32_t value = f.Word32();
        // The map serves as a sorted set, so the order of the symbol records does not matter.
        values[value] = value;
    }
    EXPECT_EQ(values, (std::map<uint32_t, uint32_t>{{0, 0}, {6, 6}}));
}

// A public function that calls an external one: its symbol with the function
// record and stack usage, the external's records, the call site in the content.
TEST_F(ModuleTest, FunctionsCallsAndStackUsage) {
    struct Stack : BeStackObject {
        uint32_t Identity() const override { return 1; }
        bool IsStatic() const override { return false; }
        std::string Name() const override { return "CSTACK"; }
    } owner;
    Open();
    // Ties the stack object to a frame kind, the key under which the byte counts below are stored.
    OgFrameKind* stack = output->NewFrameKind(&owner, 0);
    OgAsmLabelConcrete* callee = output->ExternalFunctionLabel("g");
    OgAsmLabelConcrete* f = output->PublicLabel("f");
    // Three sets of stack use by frame kind: 4 bytes of arguments, 6 of locals, and one left empty
    // to show that an empty frame gives no usage record.
    OgIdVector arguments, local, none;
    arguments.Set(*stack, 4);
    local.Set(*stack, 6);
    OgSegmentPart* part = Code();
    // The function must be defined before its calls are added, since the caller's number in both
    // call records comes from it.
    part->DefineFunction(f, 0, arguments, none, local, false, false, false, 0);
    part->AddText("\tNOP", 2);
    part->AddCall(local, callee, arguments);
    // There is no label to name as the callee, and the empty set says that nothing is known of its
    // frame.
    part->AddIndirectCall(local, none);
    part->AddText("\tNOP", 2);
    output->EndModule(true, true);
    ASSERT_EQ(MsConsole::Instance().ErrorCount(), 0);
    pelix::Module module = Read();

    // f: the public function record (number, no file, line 0, direct calls),
    // its argument frame (4, argument flag) and local maximum (6).
    auto functions = pelix::WithTag(module, 0xB0);
    ASSERT_EQ(functions.size(), 1u);
    // The fields read here are the function number, the file, the line and a 32-bit flag word.
    // FFFFh stands for no file, because the label f has no symbol with a position.
    pelix::Fields record(functions[0]->body, true);
    uint32_t number = record.Word16();
    EXPECT_EQ(record.Word16(), 0xFFFFu);
    EXPECT_EQ(record.Word16(), 0u);
    EXPECT_EQ(record.Word32(), 0x20000u | 0x40000u | 0x1000u);
    // g: the external function record and its argument frame.
    auto externals = pelix::WithTag(module, 0xB1);
    ASSERT_EQ(externals.size(), 1u);
    pelix::Fields external(externals[0]->body, true);
    uint32_t calleeNumber = external.Word16();
    // Defined and external functions share one numbering, so the two can be told apart in the call
    // records.
    EXPECT_NE(calleeNumber, number);
    std::vector<std::string> usages;
    for (const pelix::Record* r : pelix::WithTag(module, 0xCA)) {
        pelix::Fields u(r->body, true);
        uint64_t index = u.Index();
        uint32_t bytes = u.Word32();
        // Written as "frame:bytes/flag". The flag is 1 for an argument frame, so f's 4 bytes of
        // arguments read 0:4/1 and its 6 bytes of locals 0:6/0.
        usages.push_back(std::to_string(index) + ":" + std::to_string(bytes) + "/" +
                         std::to_string(u.Word16()));
    }
    // g's argument frame (externals come first), f's argument frame and local
    // maximum, the direct call's caller and callee frames, and the indirect
    // call's caller frame (its callee frame is empty).
    EXPECT_EQ(usages, (std::vector<std::string>{"0:4/1", "0:4/1", "0:6/0", "0:6/0", "0:4/1",
                                                "0:6/0"}));
    auto calls = pelix::WithTag(module, 0xCB);
    ASSERT_EQ(calls.size(), 2u);
    // Both records hold the caller, the callee and a last word that is 1 for an indirect call. In
    // that case the callee field is 0, which is not the number of a function called here.
    pelix::Fields direct(calls[0]->body, true), indirect(calls[1]->body, true);
    EXPECT_EQ(direct.Word16(), number);
    EXPECT_EQ(direct.Word16(), calleeNumber);
    EXPECT_EQ(direct.Word16(), 0u);
    EXPECT_EQ(indirect.Word16(), number);
    EXPECT_EQ(indirect.Word16(), 0u);
    EXPECT_EQ(indirect.Word16(), 1u);
}

// Two functions on the MAXQ68 convention: one names block, one common
// block, two data blocks in the content; the reader rebuilds their rows.
TEST_F(ModuleTest, CallFrameRecords) {
    BtValueTable values;
    TBeCfiResources set(true, 16, &values);
    TEbkFunctionInfo plain;
    TBtCallingConvention convention(set, &plain);
    CfiNameRef sp17 = set.Lookup(TBeCfiResources::kSp17);
    // Covers 4 bytes of code, the two NOPs of its part. The second one covers 2. Both use the
    // common information of the same convention, so it should be written once.
    OgCallFrameInfo first(convention.GetCommon(), 4, nullptr);
    // Opens a row at address 2, after the first NOP. What is set next holds from there on and
    // leaves the row at 0 as the common block gives it.
    first.StartRow(2);
    // From here the CFA is ?SP17 plus 4, against plus 2 in the initial row. The reader shows the
    // two as "r1+2" and "r1+4".
    first.Cfa(set.GetStackCfa(), sp17, 4);
    OgCallFrameInfo second(convention.GetCommon(), 2, nullptr);

    Open();
    OgSegmentPart* one = Code();
    one->AddText("\tNOP", 2);
    one->AddText("\tNOP", 2);
    // Added after the text it describes; 0 is the function number that the reader finds in the
    // data block.
    one->AddCallFrameInfo(0, first);
    OgSegmentPart* two = Code();
    two->AddText("\tNOP", 2);
    two->AddCallFrameInfo(0, second);
    output->EndModule(true, true);
    ASSERT_EQ(MsConsole::Instance().ErrorCount(), 0);

    pelix::Module module = Read();
    pelix::CallFrames frames;
    std::string error;
    ASSERT_TRUE(pelix::CallFrameRecords(module, frames, error)) << error;
    ASSERT_EQ(frames.names.size(), 1u);
    ASSERT_EQ(frames.commons.size(), 1u);
    ASSERT_EQ(frames.data.size(), 2u);
    auto records = pelix::WithTag(module, 0xD4);
    // One names block, one common block and two data blocks. A fifth record would mean that shared
    // information was written twice.
    ASSERT_EQ(records.size(), 4u);
    // The body starts with the length of the record, two bytes long here, so the block's kind is
    // at index 2.
    EXPECT_EQ(records[0]->body[2], 5) << "names block first";
    const Bytes commonStart = {0x02, 0x00, 0x01, 0x05, 'V', 'y', 'r', ' ', '2', 0x02, 0x02};
    // The length is a LEB128 number kept at the front of the body. A set top bit in its first byte
    // means that it takes two bytes, so the comparison starts after one or two.
    size_t lengthBytes = records[1]->body[0] & 0x80 ? 2 : 1;
    EXPECT_EQ(Bytes(records[1]->body.begin() + lengthBytes,
                    records[1]->body.begin() + lengthBytes + commonStart.size()),
              commonStart);

    const pelix::CfiNames& names = frames.names[0];
    EXPECT_EQ(names.defaultSize, 16u);
    ASSERT_EQ(names.cfas.size(), 1u);
    EXPECT_EQ(names.resources[names.cfas[0].resource].name, "?SP17");
    EXPECT_EQ(names.cfas[0].segment, 2) << "DATA";
    EXPECT_TRUE(names.resources[2].isVirtual);
    // A virtual resource is put together from others; this one from numbers 5 and 0, in that
    // order.
    EXPECT_EQ(names.resources[1].parts, (std::vector<uint64_t>{5, 0}));

    const pelix::CfiCommon& common = frames.commons[0];
    EXPECT_EQ(common.usage, 1) << "CODE";
    EXPECT_EQ(common.defaultRule, 0u);
    EXPECT_EQ(names.resources[common.returnAddress].name, "?Ret17");
    EXPECT_EQ(common.initial.cfas.at(0), "r1+2");
    // "frame(0,-2)" reads as saved at CFA 0 minus 2.
    EXPECT_EQ(common.initial.rules.at(3), "frame(0,-2)") << "?Ret16";
    EXPECT_EQ(common.initial.rules.at(7), "undefined") << "A[0]";
    EXPECT_EQ(common.initial.rules.at(15), "same") << "A[8]";

    const pelix::CfiData& data = frames.data[0];
    EXPECT_EQ(data.kind, 3);
    EXPECT_EQ(data.length, 4u);
    EXPECT_EQ(data.function, 0u);
    ASSERT_EQ(data.rows.size(), 2u);
    EXPECT_EQ(data.rows[1].address, 2u);
    EXPECT_EQ(data.rows[1].cfas.at(0), "r1+4");
    // Moving the CFA leaves the rules of the other resources as they were.
    EXPECT_EQ(data.rows[1].rules, common.initial.rules);
    // No row was added to the second function, so it has just the one that the common block gives.
    ASSERT_EQ(frames.data[1].rows.size(), 1u);
    EXPECT_EQ(frames.data[1].rows[0].cfas, common.initial.cfas);
    // The data blocks lie in the content, after the records of the code.
    EXPECT_GT(data.record, static_cast<size_t>(records[1] - module.records.data()));
}

// With debug information the module carries the line table and, in the
// content, the statement program of each block that has statements.
TEST_F(ModuleTest, DebugLineTableAndStatementPrograms) {
    OgSourceLineSequence lines;
    {
        // The inner scope ends the builder before the sequence is used by the statements and the
        // module.
        OgSourceLineSequence::Builder builder(lines);
        builder.EnterFile(0, 0, GeRcRef<DiFile>(new DiFile("t.c", 0, 20)));
        builder.LeaveFile();
    }
    auto first = Statement(lines, 3, 3), second = Statement(lines, 4, 4, DiStatement::kReturn);
    // The same module is written twice, first without debug information and then with it. Each
    // pass uses a new output and writes over the same file.
    for (uint8_t debug : {0, 1}) {
        settings.debugInfo = debug;
        output = std::make_unique<OgOutputConcrete>(settings);
        OgModuleRecord record;
        record.lineSequence = &lines;
        output->StartModule(record);
        OgSegmentPart* code = Code();
        code->SetMainBlock(1);
        // Statements belong to block 1, the one marked as the main block. Adding a statement
        // before the text gives it the address at which that text starts, so the second one is at
        // 2.
        code->AddStatement(first.get(), 1);
        code->AddText("\tNOP", 2);
        code->AddStatement(second.get(), 1);
        code->AddText("\tNOP", 2);
        code->AddStatementEdge(first.get(), second.get());
        // Marks the return as leaving the function. The reader then shows -2 as its successor and
        // no fall through to a next row.
        code->MarkStatement(second.get());
        output->EndModule(true, true);
        ASSERT_EQ(MsConsole::Instance().ErrorCount(), 0);

        pelix::Module module = Read();
        auto tables = pelix::WithTag(module, 0xD6);
        pelix::StatementInfo info;
        std::string error;
        ASSERT_TRUE(pelix::StatementRecords(module, info, error)) << error;
        if (!debug) {
            EXPECT_TRUE(tables.empty());
            EXPECT_TRUE(info.programs.empty());
            // Without debug information there is neither a table nor a program, and the checks
            // below would have nothing to read.
            continue;
        }
        ASSERT_EQ(tables.size(), 1u);
        pelix::LineTable table;
        ASSERT_TRUE(pelix::ReadLineTable(*tables[0], table, error)) << error;
        ASSERT_EQ(table.files.size(), 1u);
        EXPECT_EQ(table.files[0].name, "t.c");
        ASSERT_EQ(table.program.size(), 2u);
        ASSERT_EQ(info.commons.size(), 1u);
        // Lengths are written in code units of 2 bytes, so the 4 bytes of the two NOPs give the
        // length 2 below. The row addresses are in bytes again, so the second NOP is at 2.
        EXPECT_EQ(info.commons[0].unit, 2u);
        ASSERT_EQ(info.programs.size(), 1u);
        const pelix::StatementProgram& program = info.programs[0];
        EXPECT_EQ(program.length, 2u);
        EXPECT_EQ(program.flags, 2u); // the main block
        EXPECT_EQ(program.blockValue, 1u);
        ASSERT_EQ(program.rows.size(), 2u);
        int64_t file = -1, line = -1;
        ASSERT_TRUE(pelix::LineOf(table, program.rows[1].start, file, line));
        EXPECT_EQ(line, 4);
        EXPECT_EQ(program.rows[1].address, 2u);
        EXPECT_TRUE(program.rows[0].fallsThrough);
        EXPECT_FALSE(program.rows[1].fallsThrough);
        EXPECT_EQ(program.rows[1].successors, (std::vector<int64_t>{-2})); // leaves
    }
}

TEST_F(ModuleTest, LibraryModuleAndAFlippedByte) {
    // Changes the first byte of the file from 01h to 00h, which the reader turns into the program
    // flag.
    settings.programModule = 0;
    Open();
    Code()->AddText("\tNOP", 2);
    output->EndModule(true, true);
    Bytes bytes = FileBytes();
    // The flip below indexes the middle of the vector, which must therefore not be empty.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[0], 0x00);
    pelix::Module module = Read();
    EXPECT_FALSE(module.program);
    // Changes one bit well inside the file, away from its header and its end. A 16-bit cyclic
    // checksum detects any single wrong bit, so the reader has to refuse the module.
    bytes[bytes.size() / 2] ^= 0x40;
    pelix::Module broken;
    std::string error;
    EXPECT_FALSE(pelix::Read(bytes, true, broken, error));
}

TEST_F(ModuleTest, AFailingWriterLeavesNoObjectFile) {
    // One character more than a length byte can count. Opening the module and adding text still
    // work, because the name is first encoded when the file is written.
    settings.moduleName = std::string(256, 'm');
    Open();
    Code()->AddText("\tNOP", 2);
    // The internal error leaves EndModule as an exception after writing has begun, so the check
    // that follows is about removing the partial file.
    EXPECT_THROW(output->EndModule(true, true), MsConsoleException);
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_FALSE(messages->texts.empty());
    // The last message is the string limit itself, which shows that the failure came from the long
    // name and not from something earlier.
    EXPECT_EQ(messages->texts.back(),
              "000: [CoreUtil/General]: Object format limit exceeded (value 256 > 255)\n");
}

// --- Call frame information ---------------------------------------------------

// R0 .. R4 (16 bits), CFA 0 on R0, CFA 1 on R1; code and data alignment 2.
struct CfiFixture {
    // Made first, because the constructor fills the other members from it. The resources R0 to R4
    // get the numbers 0 to 4, which appear as such in the expected bytes.
    CfiNameTableRef table = CfiNameTableRef::Create();
    std::vector<CfiNameRef> r;
    CfiNameRef cfa0, cfa1;
    OgCallFrameInfo::CommonRef common;
    CfiFixture() {
        for (int i = 0; i < 5; ++i)
            r.push_back(table->AddResource("R" + std::to_string(i), 16));
        cfa0 = table->AddStackFrameCfa(r[0], 3);
        cfa1 = table->AddStackFrameCfa(r[1], 3);
        // The row that a function starts with. The instruction tests compare against it, so a rule
        // equal to it costs no bytes.
        OgCallFrameInfoData initial(table);
        initial.Cfa(cfa0, r[0], 0);
        // Starts at 1: R0 carries the first CFA and is given no rule of its own.
        for (int i = 1; i < 5; ++i)
            initial.Undefined(r[i]);
        common = OgCallFrameInfo::Common::MakeBasic(table, 0, 2, 2, r[4], 1, initial);
    }
};

// The one-byte forms are those of DWARF: 40h with an advance below 64, 80h with a register saved
// at the CFA and C0h with a register that returns to its initial rule. Addresses are divided by
// the code alignment: 128 / 2 = 64 no longer fits the short form, so it becomes 02h 40h, and 512 /
// 2 = 256 needs the two-byte form 03h.
TEST_F(PelixTest, CallFrameInstructions) {
    CfiFixture f;
    using Step = std::function<void(OgPelixCfiInstructions&)>;
    // Makes a step that moves to an address. The address is captured by value, because the step
    // runs long after this call has returned.
    auto at = [](uint32_t address) {
        return Step([address](OgPelixCfiInstructions& e) { e.SetAddress(address); });
    };
    auto flush = Step([](OgPelixCfiInstructions& e) { e.Flush(); });
    // An offset is divided by -2, so -4 is written as 2. The offset +4 gives -2, which goes into
    // an unsigned LEB128 as a 64-bit number and takes ten bytes, FEh up to the final 01h. In the
    // row of other rules the output is sorted by resource (R2, R3, R4), not by the order of the
    // calls, and R3 going back to undefined is the short C3h.
    struct Case {
        const char* what;
        bool extensions;
        std::vector<Step> steps;
        Bytes expected;
    } cases[] = {
        {"advance 64, saved below the CFA", true,
         {at(128), [&](auto& e) { e.Frame(f.r[3], f.cfa0, -4); }, flush}, {0x02, 0x40, 0x83, 0x02}},
        {"advance 256, saved above the CFA", true,
         {at(512), [&](auto& e) { e.Frame(f.r[3], f.cfa0, 4); }, flush},
         {0x03, 0x01, 0x00, 0x83, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {"the CFA's offset, then its register", true,
         {at(2), [&](auto& e) { e.Cfa(f.cfa0, f.r[0], 8); }, flush,
          [&](auto& e) { e.Cfa(f.cfa0, f.r[2], 8); }, flush},
         {0x41, 0x0E, 0x04, 0x0D, 0x02}},
        {"the second CFA and a resource saved in it", true,
         {[&](auto& e) { e.Cfa(f.cfa1, f.r[2], 2); }, [&](auto& e) { e.Frame(f.r[3], f.cfa1, -4); },
          flush},
         {0x1C, 0x01, 0x02, 0x01, 0x20, 0x03, 0x01, 0x02}},
        {"without extensions: nothing of the second CFA", false,
         {[&](auto& e) { e.Cfa(f.cfa1, f.r[2], 2); }, [&](auto& e) { e.Frame(f.r[3], f.cfa1, -4); },
          [&](auto& e) { e.Invalid(); }, flush},
         {}},
        {"back to the initial rule; other rules", true,
         {[&](auto& e) { e.Frame(f.r[3], f.cfa0, -2); }, flush, at(4),
          [&](auto& e) { e.Undefined(f.r[3]); }, [&](auto& e) { e.SameValue(f.r[2]); },
          [&](auto& e) { e.ResourceRule(f.r[4], f.r[2]); }, flush},
         {0x83, 0x01, 0x42, 0x08, 0x02, 0xC3, 0x09, 0x04, 0x02}},
        {"an equal row writes no advance", true,
         {at(2), flush, at(4), flush, at(6), [&](auto& e) { e.SameValue(f.r[2]); }, flush},
         {0x43, 0x08, 0x02}},
        {"remember and restore", true,
         {at(2), [&](auto& e) { e.SameValue(f.r[2]); }, [&](auto& e) { e.RememberState(); },
          [&](auto& e) { e.Undefined(f.r[2]); }, at(4), [&](auto& e) { e.RestoreState(); }},
         {0x41, 0x08, 0x02, 0x0A, 0x41, 0x0B}},
        {"valid and an expression", true,
         {[&](auto& e) { e.Invalid(); },
          [&](auto& e) { e.ExpressionRule(f.r[2], OgLocationExprRef::MakeLiteral(5)); }, flush},
         {0x22, 0x24, 0x02, 0x01, 0x35}},
    };
    // A new encoder for each row starts from the common block's initial row at address 0. It
    // writes differences, so one kept from the row before would give other bytes. In the "equal
    // row" case two flushes without a change write nothing, and the next change advances from 0 to
    // 6 at once: 43h.
    for (const Case& c : cases) {
        Bytes out;
        OgPelixCfiInstructions e(*f.common, OgPelixCfiInstructions::InitialRow(*f.common), out,
                                 c.extensions);
        for (const Step& step : c.steps)
            step(e);
        // The "remember and restore" row ends without a flush. Remembering writes the pending
        // change first, and restoring writes the advance and 0Bh, while the undefined rule set in
        // between was never flushed and leaves no trace.
        EXPECT_EQ(out, c.expected) << c.what;
    }
    // Leaving something out, as the base set does with the second CFA, is silent: no warning or
    // error may be reported.
    EXPECT_TRUE(messages->texts.empty());
}

// The base set (DWARF) has no form for a save at another CFA, a
// concatenation or an expression: the resource becomes undefined, as its old
// rule no longer holds. The extended set keeps writing what it did.
TEST_F(PelixTest, CallFrameInstructionsWithoutForm) {
    CfiFixture f;
    // R4 is made of R1 and R2, which gives the concatenation cases below something to join.
    f.table->AddResourcePart(f.r[4], f.r[1]);
    f.table->AddResourcePart(f.r[4], f.r[2]);
    using Step = std::function<void(OgPelixCfiInstructions&)>;
    auto flush = Step([](OgPelixCfiInstructions& e) { e.Flush(); });
    // Gives a resource the rule "same value" first. It starts as undefined, so without this step
    // going back to undefined would be no change and would write nothing, as the "already
    // undefined" row shows.
    auto keep = [&](CfiNameRef r) { return Step([r](auto& e) { e.SameValue(r); }); };
    struct Case {
        const char* what;
        bool extensions;
        std::vector<Step> steps;
        Bytes expected;
    } cases[] = {
        {"saved at the second CFA", false,
         {keep(f.r[3]), flush, [&](auto& e) { e.Frame(f.r[3], f.cfa1, -4); }, flush},
         {0x08, 0x03, 0x07, 0x03}},
        {"an expression", false,
         {keep(f.r[3]), flush,
          [&](auto& e) { e.ExpressionRule(f.r[3], OgLocationExprRef::MakeLiteral(5)); }, flush},
         {0x08, 0x03, 0x07, 0x03}},
        {"concatenated", false,
         {keep(f.r[4]), flush, [&](auto& e) { e.Concat(f.r[4]); }, flush},
         {0x08, 0x04, 0x07, 0x04}},
        {"saved at the first CFA is still written", false,
         {keep(f.r[3]), flush, [&](auto& e) { e.Frame(f.r[3], f.cfa0, -4); }, flush},
         {0x08, 0x03, 0x83, 0x02}},
        {"already undefined: nothing more", false,
         {[&](auto& e) { e.Frame(f.r[3], f.cfa1, -4); }, flush}, {}},
        {"extended set: concatenated writes nothing", true,
         {keep(f.r[4]), flush, [&](auto& e) { e.Concat(f.r[4]); }, flush}, {0x08, 0x04}},
        {"extended set: saved at the second CFA", true,
         {keep(f.r[3]), flush, [&](auto& e) { e.Frame(f.r[3], f.cfa1, -4); }, flush},
         {0x08, 0x03, 0x20, 0x03, 0x01, 0x02}},
    };
    // In the base set the first flush gives 08h with the register and the second gives 07h with
    // it, the rule undefined. In the extended set a concatenation leaves the 08h rule standing,
    // with no further bytes.
    for (const Case& c : cases) {
        Bytes out;
        OgPelixCfiInstructions e(*f.common, OgPelixCfiInstructions::InitialRow(*f.common), out,
                                 c.extensions);
        for (const Step& step : c.steps)
            step(e);
        EXPECT_EQ(out, c.expected) << c.what;
    }
    EXPECT_TRUE(messages->texts.empty());
}

TEST_F(PelixTest, RegisterLocationDescriptors) {
    CfiFixture f;
    Bytes frames, resources;
    // Writes to two buffers: names and common blocks go to the first, register locations to the
    // second.
    OgPelixCfiWriter writer(frames, resources);
    CfiResourceList pair({f.r[2], f.r[3]});
    // A list of one resource with the extra value 9, which adds a field to the record and changes
    // its flags.
    CfiResourceList single({f.r[4]}, 1, 9);
    // The result is the number of the record, counted from 0 in the order of first use, by which
    // other records can refer to it.
    EXPECT_EQ(writer.RegisterLocation(pair), 0u);
    EXPECT_EQ(writer.RegisterLocation(single), 1u);
    EXPECT_EQ(writer.RegisterLocation(pair), 0u) << "met again: no new record";
    // Two parts in names block 0: flags 6; one part with an extra value: 3.
    EXPECT_EQ(resources, (Bytes{0xD9, 0x03, 0x06, 0x02, 0x03, 0xD9, 0x03, 0x03, 0x09, 0x04}));
    ASSERT_FALSE(frames.empty());
    // Nothing asked for a names block directly. Writing a location brings in the names it refers
    // to by number.
    EXPECT_EQ(frames[0], 0xD4) << "the names block comes first";
}

// The records of a buffer of D4h and D9h records, as the reader keeps them.
pelix::Module CallFrameModule(const Bytes& bytes) {
    pelix::Module module;
    // Steps from record to record; at is moved at the end of the body, not in the loop header. The
    // buffer must hold whole records, as the writer makes them.
    for (size_t at = 0; at < bytes.size();) {
        pelix::Record record;
        record.tag = bytes[at];
        record.offset = at;
        size_t end = at + 1, length = 0;
        // Decodes the LEB128 length, 7 bits at a time from the low end. The bytes 85h 01h would
        // give 5 + 1 * 128 = 133. end is left just after the length.
        for (unsigned shift = 0; end < bytes.size(); shift += 7) {
            uint8_t byte = bytes[end++];
            length |= size_t{byte & 0x7Fu} << shift;
            if (!(byte & 0x80))
                break;
        }
        end += length;
        // The body starts right after the tag, so it still includes the length bytes, the same
        // form in which the reader keeps such records of a whole module.
        record.body.assign(bytes.begin() + static_cast<long>(at) + 1,
                           bytes.begin() + static_cast<long>(end));
        module.records.push_back(record);
        at = end;
    }
    return module;
}

// An extending names block with a frame cell, a common block extending
// another, picker and conditional data blocks and a register location, read
// back by the test reader.
TEST_F(PelixTest, CallFrameBlocksReadBack) {
    CfiFixture f;
    // A table that extends another continues its numbering. R0 to R4 are 0 to 4 in the base, so
    // the frame cell added next is 5, seen later as "r5".
    CfiNameTableRef extension = CfiNameTableRef::Create(f.table);
    CfiNameRef cell = extension->AddFrameCell(f.cfa0, -6, 8);
    // Holds only what differs from the base: R2 keeps its value and R3 is in the cell. R1 is not
    // mentioned, so it stays undefined, and the CFA is still R0 + 0.
    OgCallFrameInfoData own(extension);
    own.SameValue(f.r[2]);
    own.ResourceRule(f.r[3], cell);
    OgCallFrameInfo::CommonRef extended =
        OgCallFrameInfo::Common::MakeExtended(f.common, extension, own);

    Bytes frames, resources, content;
    OgPelixCfiWriter writer(frames, resources);
    OgCallFrameInfo picker(extended, 8, nullptr);
    // Turns the block into the special form that the reader reports as 2. The block with
    // conditions below is reported as 3, under the same kind.
    picker.SetPicker();
    picker.StartRow(4);
    picker.Frame(f.r[4], f.cfa0, -2);
    // The first use of the extended common block also writes the blocks it builds on, base before
    // extension, into frames. The data block itself goes to content.
    writer.DataBlock(picker, 0, {}, content);
    OgCallFrameInfo conditional(f.common, 6, nullptr);
    // Set before any StartRow, so it changes the row at 0 and not a later one: that row reads
    // "r0+4" and is still valid.
    conditional.Cfa(f.cfa0, f.r[0], 4);
    conditional.StartRow(2);
    conditional.Invalid();
    // Its common block was already written as the base of the extended one, so it is referred to
    // as number 0 and not written again. 5 is the function, and the pairs are the conditions.
    writer.DataBlock(conditional, 5, {{0x21, 7}, {0x32, 0}}, content);
    writer.RegisterLocation(CfiResourceList({f.r[1], cell}));

    // The order matters to the reader: a block may refer only to blocks that came before it, so
    // names and common blocks go ahead of the data blocks.
    Bytes all = frames;
    all.insert(all.end(), resources.begin(), resources.end());
    all.insert(all.end(), content.begin(), content.end());
    pelix::CallFrames out;
    std::string error;
    ASSERT_TRUE(pelix::CallFrameRecords(CallFrameModule(all), out, error)) << error;
    ASSERT_EQ(out.names.size(), 2u);
    EXPECT_EQ(out.names[1].base, 1u);
    ASSERT_EQ(out.names[1].resources.size(), 1u);
    EXPECT_EQ(out.names[1].resources[0].cfa, 0u);
    EXPECT_EQ(out.names[1].resources[0].offset, -6);
    EXPECT_EQ(out.names[1].resources[0].size, 8u);

    ASSERT_EQ(out.commons.size(), 2u);
    EXPECT_EQ(out.commons[0].kind, 2);
    EXPECT_EQ(out.commons[1].kind, 7);
    EXPECT_EQ(out.commons[1].base, 0u);
    EXPECT_EQ(out.commons[1].names, 1u);
    EXPECT_EQ(out.commons[1].initial.rules.at(2), "same");
    // The rule points at another resource, number 5, and that resource describes the place in the
    // frame.
    EXPECT_EQ(out.commons[1].initial.rules.at(3), "r5") << "the frame cell";
    EXPECT_EQ(out.commons[1].initial.rules.at(1), "undefined");
    EXPECT_EQ(out.commons[1].initial.cfas.at(0), "r0+0");

    ASSERT_EQ(out.data.size(), 2u);
    const pelix::CfiData& p = out.data[0];
    EXPECT_EQ(p.kind, 6);
    EXPECT_EQ(p.special, 2u);
    EXPECT_EQ(p.common, 1u);
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(p.rows[1].address, 4u);
    EXPECT_EQ(p.rows[1].rules.at(4), "frame(0,-2)");
    EXPECT_EQ(p.rows[1].rules.at(2), "same");
    const pelix::CfiData& c = out.data[1];
    EXPECT_EQ(c.kind, 6);
    EXPECT_EQ(c.special, 3u);
    EXPECT_EQ(c.function, 5u);
    EXPECT_EQ(c.conditions, (std::vector<std::pair<uint64_t, uint64_t>>{{0x21, 7}, {0x32, 0}}));
    ASSERT_EQ(c.rows.size(), 2u);
    EXPECT_EQ(c.rows[0].cfas.at(0), "r0+4");
    EXPECT_TRUE(c.rows[0].valid);
    EXPECT_FALSE(c.rows[1].valid);

    ASSERT_EQ(out.locations.size(), 1u);
    EXPECT_EQ(out.locations[0].flags, 4u) << "two parts, names block 1";
    EXPECT_EQ(out.locations[0].names, 1u);
    // R1 comes from the base table and the cell from the extension; one location may mix them,
    // because the numbering is common to both.
    EXPECT_EQ(out.locations[0].parts, (std::vector<uint64_t>{1, 5}));

    // A data block of a common block not written before is refused.
    pelix::Module broken = CallFrameModule(content);
    // The content alone has the data blocks but none of the blocks they name, so reading must stop
    // with an error and not invent a common block.
    EXPECT_FALSE(pelix::CallFrameRecords(broken, out, error));
    EXPECT_NE(error.find("unknown common block"), std::string::npos) << error;
}


// --- Debug scopes, statements and symbols ------------------------------------

TEST_F(PelixTest, ScopeAndStatementRecords) {
    OgPelixRecords r(false);
    PelixLineRange lines{2, 1, 7, 3};
    struct Case {
        const char* name;
        // Kept as a function and run in the loop below, which gives it an empty buffer.
        std::function<void(Bytes&)> write;
        Bytes expected;
    };
    // Scopes and statements write lines and columns as 16-bit numbers. The source range record
    // takes 32 bits for a line and 16 for a column, with the file number in front.
    const Case cases[] = {
        {"function scope", [&](Bytes& b) { r.FunctionScope("f", lines, b); },
         {0x50, 1, 'f', 0, 2, 0, 1, 0, 7, 0, 3, 0, 0}},
        {"block scope", [&](Bytes& b) { r.BlockScope(b); }, {0x48, 0, 0}},
        {"scope end", [&](Bytes& b) { r.ScopeEnd(b); }, {0x49}},
        {"current file", [&](Bytes& b) { r.CurrentFile(0xFFFF, b); }, {0xBA, 0xFF, 0xFF}},
        {"statement", [&](Bytes& b) { r.Statement(lines, 12, b); },
         {0x47, 0, 2, 0, 1, 0, 7, 0, 3, 12}},
        {"source range", [&](Bytes& b) { r.SourceRange(1, lines, b); },
         {0xCF, 0, 1, 0, 0, 0, 2, 0, 1, 0, 0, 0, 7, 0, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Written(c.write), c.expected) << c.name;

    // Statement kinds 0-15 keep their number, 17 is 12, the others give none.
    for (int32_t kind = 0; kind <= 20; ++kind) {
        // Kinds 16, 18, 19 and 20 are known but have no counterpart in the format. They give -1,
        // which tells the caller to write no record, while 21 is outside the range and an internal
        // error.
        int expected = kind <= 15 ? kind : kind == 17 ? 12 : -1;
        EXPECT_EQ(PelixStmtKind(kind), expected) << kind;
    }
    EXPECT_EQ(InternalError(*messages, [] { PelixStmtKind(21); }),
              "000: [CoreUtil/General]: PelixStmtKind: Unexpected statement kind\n");
}

// Symbols of the debug tests: named, declared on a line, with the answers a
// test gives them.
class DebugVariable : public PaVariableSymbol {
public:
    // Staticness is one flag for both questions, linkage and storage; a plain local leaves it
    // false.
    DebugVariable(std::string name, DiSourceRange declared, bool staticStorage = false)
        : name_(std::move(name)), declared_(declared), static_(staticStorage) {}
    // The pointer leads into name_, so it is good as long as the symbol lives and its name is not
    // changed.
    const char* Name() override { return name_.c_str(); }
    DiSourceRange Position() override { return declared_; }
    bool HasNoEntity() override { return false; }
    bool IsDefined() override { return true; }
    bool IsStatic() override { return static_; }
    bool IsStaticStorage() override { return static_; }
    bool IsCompilerSpecial() override { return special; }
    // Set from outside after construction for a symbol that the compiler made. Such a symbol is
    // left out of scopes and of the label symbols.
    bool special = false;

private:
    std::string name_;
    DiSourceRange declared_;
    bool static_;
};

// Has a name and no position of its own; the scope test expects it with kind 6 and zeros for
// number and value.
class DebugTypedef : public PaTypedefSymbol {
public:
    explicit DebugTypedef(std::string name) : name_(std::move(name)) {}
    const char* Name() override { return name_.c_str(); }
    bool HasNoEntity() override { return false; }

private:
    std::string name_;
};

class DebugFunction : public PaFunctionSymbol {
public:
    DebugFunction(std::string name, DiSourceRange declared)
        : name_(std::move(name)), declared_(declared) {}
    const char* Name() override { return name_.c_str(); }
    DiSourceRange Position() override { return declared_; }
    bool HasNoEntity() override { return false; }
    bool IsDefined() override { return true; }
    unsigned AttributeCount() override { return 0; }

private:
    std::string name_;
    DiSourceRange declared_;
};

// Answers the label table's questions about a symbol, in place of the front end. A label without a
// symbol gets the default answers.
OgSymbolQueries DebugQueries(PaSymbol* symbol) {
    OgSymbolQueries q;
    if (!symbol)
        return q;
    q.name = symbol->Name();
    q.hasFunction = symbol->AsFunctionSymbol() != nullptr;
    q.functionKindA = q.hasFunction;
    // A static symbol is not public, so the variable "placed" becomes a local label while f
    // becomes a public one.
    q.publicLinkage = !symbol->IsStatic();
    q.definedInModule = symbol->IsDefined();
    return q;
}

// One function of t.c, recorded as the back end hands it over: f (lines 2-9)
// with the parameter p, the locals v (in a register from offset 2 on), w
// (there from the start), a typedef, a static that is placed and one that is
// not, and a compiler temporary; an inner block (lines 4-5) with u; a frame
// pointer offset; statements of kinds 12, 16 (a block) and 17 (a compound).
class DebugModuleTest : public PelixTest {
protected:
    struct Stack : BeStackObject {
        uint32_t Identity() const override { return 7; }
        bool IsStatic() const override { return false; }
        std::string Name() const override { return "CSTACK"; }
    } stack;

    void SetUp() override {
        PelixTest::SetUp();
        file = (std::filesystem::path(::testing::TempDir()) /
                ("pelixdebug" + std::to_string(getpid()) + ".r66"))
                   .string();
        settings.SetAssemblerFactory(BuiltinFactory());
        settings.SetLittleEndian(true);
        settings.SetProcessorOption(1);
        settings.moduleName = "mod";
        settings.objectFileName = file;
        settings.runtimeModel.clear();
        settings.includeTypes = 0;
        // Without this flag no scopes, statements or line table would be written.
        settings.debugInfo = 1;
        OgSourceLineSequence::Builder builder(lines);
        builder.EnterFile(0, 0, GeRcRef<DiFile>(new DiFile("t.c", 0, 20)));
        builder.LeaveFile();
    }
    void TearDown() override {
        std::filesystem::remove(file);
        PelixTest::TearDown();
    }
    // Goes from column 1 of the first line to column 2 of the last, which are the 1 and 2 around
    // the line numbers in the expected extents.
    DiSourceRange Lines(uint32_t first, uint32_t last) {
        return DiSourceRange(DiSourcePosition(first, 1, &lines), DiSourcePosition(last, 2, &lines));
    }

    // The blocks own their symbols' places in the bridge's tables: made once.
    void MakeSymbols() {
        function = std::make_unique<DebugFunction>("f", Lines(2, 9));
        p = std::make_unique<DebugVariable>("p", Lines(2, 2));
        v = std::make_unique<DebugVariable>("v", Lines(3, 3));
        w = std::make_unique<DebugVariable>("w", Lines(3, 3));
        u = std::make_unique<DebugVariable>("u", Lines(4, 4));
        placed = std::make_unique<DebugVariable>("placed", Lines(3, 3), true);
        unplaced = std::make_unique<DebugVariable>("unplaced", Lines(3, 3), true);
        temporary = std::make_unique<DebugVariable>("temporary", Lines(3, 3));
        temporary->special = true;
        hidden = std::make_unique<DebugVariable>("hidden", Lines(1, 1), true);
        hidden->special = true;
        byte = std::make_unique<DebugTypedef>("byte");
        // The outer block comes before the inner one, which takes it as its parent. The nesting
        // gives the depths 0 and 1 in the reader's scopes.
        outer = std::make_unique<DiFunctionBlock>(new DiBlockStatement(Lines(2, 9)), nullptr,
                                                  function.get(), nullptr, 0);
        inner = std::make_unique<DiInnerBlock>(new DiBlockStatement(Lines(4, 5)), nullptr, nullptr,
                                               outer.get());
        outer->AddParameter(p.get());
        // The order of this list is the order of the symbols in the scope. The temporary is added
        // like the others, to show that it is dropped: one parameter and six symbols give a count
        // of 6.
        for (PaSymbol* s : std::initializer_list<PaSymbol*>{v.get(), w.get(), byte.get(),
                                                           placed.get(), unplaced.get(),
                                                           temporary.get()})
            outer->AddSymbol(s);
        inner->AddSymbol(u.get());
        statements.clear();
        const std::pair<uint32_t, int32_t> shapes[] = {
            {3, DiStatement::kExpression}, {4, DiStatement::kExpression},
            {5, DiStatement::kBlock}, {8, DiStatement::kCompound}};
        for (auto [line, kind] : shapes) {
            statements.push_back(Statement(lines, line, line, kind));
            DiBlock* block = line == 4 || line == 5 ? static_cast<DiBlock*>(inner.get()) : outer.get();
            statements.back()->SetBlock(block);
        }
    }

    // Builds the same module at the given level and returns it as read back. It may be called
    // several times in one test; the symbols and blocks are kept and the output is new.
    pelix::Module Compile(int level) {
        settings.SetPelixLevel(level);
        output = std::make_unique<OgOutputConcrete>(settings);
        OgModuleRecord record;
        record.lineSequence = &lines;
        output->StartModule(record);
        // Must be set before the first label of a symbol is asked for, as the labels take their
        // names and linkage from these answers.
        output->Labels().SetSymbolQueries(DebugQueries);

        // A null function means that this is the first call in the test.
        if (!function)
            MakeSymbols();
        OgFrameKind* frame = output->NewFrameKind(&stack, 0);
        OgIdVector none, local;
        // 6 bytes of locals. w lies at offset 2 of the frame, and the scope gives its value as 6 +
        // 2 = 8.
        local.Set(*frame, 6);
        CfiNameTableRef names = CfiNameTableRef::Create();
        OgRegisterRef a0(new CfiResourceList({names->AddResource("A0", 16)}));
        OgSegmentPart* data = output->NewSegmentPart("DATA", 2, OgSegmentConstants::DATA, 0, 0);
        data->PlaceLabel(output->SymbolLabel(placed.get()), 0);
        data->AddText("\tDS8 2", 2);
        // Comes after the two bytes of "placed", so the label is at offset 2 of the part, although
        // the argument is again 0.
        data->PlaceLabel(output->SymbolLabel(hidden.get()), 0);
        data->AddText("\tDS8 2", 2);
        OgSegmentPart* code = output->NewSegmentPart("CODE", 2, OgSegmentConstants::CODE, 2, 0);
        // The 4 given here comes back as the value of the extra symbol " frame ptr offset", which
        // the scope lists first and does not count.
        code->SetStackValue(&stack, 4);
        code->DefineFunctionOfSymbol(function.get(), 0, none, none, local, false, false, false, 0);
        code->SetMainBlock(1);
        code->AddStatement(statements[0].get(), 1);
        // Added before any text, so w has its place from the start of the scope and needs no list
        // of locations.
        code->AddVariableLocation(w.get(), 1, OgVariableLocation::MakeFrame(OgSymbolRef(), frame, 2), 0);
        code->AddText("\tNOP", 2);
        // Added after the first NOP, so v is in A0 only from offset 2 on. Before that the scope
        // must say that it has no place, which gives two entries in its list.
        code->AddVariableLocation(v.get(), 1, OgVariableLocation::MakeRegister(a0), 0);
        code->AddStatement(statements[1].get(), 1);
        code->AddText("\tNOP", 2);
        code->AddStatement(statements[2].get(), 1);
        code->AddText("\tNOP", 2);
        code->AddStatement(statements[3].get(), 1);
        code->AddText("\tRET", 2);
        // Links the statements in a chain, each to the next. The bound i + 1 also keeps an empty
        // list from wrapping below zero.
        for (size_t i = 0; i + 1 < statements.size(); ++i)
            code->AddStatementEdge(statements[i].get(), statements[i + 1].get());
        code->MarkStatement(statements[3].get());
        output->UseLabelByName("f");
        try {
            output->EndModule(true, true);
        } catch (const MsConsoleException&) {
            // Turns the exception into a test failure with the last message, since the exception
            // alone would not say which limit or check failed.
            ADD_FAILURE() << (messages->texts.empty() ? "?" : messages->texts.back());
        }
        EXPECT_EQ(MsConsole::Instance().ErrorCount(), 0);
        std::ifstream in(file, std::ios::binary);
        Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        pelix::Module module;
        std::string error;
        // Level 3 uses LEB128 indices and the levels below 2 use 16-bit ones; the reader has to be
        // told, because it cannot see this from a record alone.
        EXPECT_TRUE(pelix::Read(bytes, level == 3, module, error)) << error;
        return module;
    }

    OgSettingsConcrete settings;
    OgSourceLineSequence lines;
    std::string file;
    std::unique_ptr<OgOutputConcrete> output;
    std::unique_ptr<DebugFunction> function;
    std::unique_ptr<DebugVariable> p, v, w, u, placed, unplaced, temporary, hidden;
    std::unique_ptr<DebugTypedef> byte;
    std::unique_ptr<DiFunctionBlock> outer;
    std::unique_ptr<DiInnerBlock> inner;
    // Members are destroyed in reverse order: the statements go first, then the inner and the
    // outer block, then the symbols they point to, and the source lines last but for the settings.
    // A new member that refers to another belongs below it.
    std::vector<std::unique_ptr<DiSimpleStatement>> statements;
};

// The scopes in the content at each level: the count without the frame
// pointer offset, the name (level 0: the function's record and a block
// record), the range, the symbols with their location lists, and the ends.
TEST_F(DebugModuleTest, ScopesAtEachLevel) {
    for (int level : {0, 1, 3}) {
        // Adds the level to each failure message, as the checks below run once for each of the
        // three levels.
        SCOPED_TRACE(level);
        pelix::Module module;
        try {
            module = Compile(level);
        } catch (const MsConsoleException&) {
            FAIL() << (messages->texts.empty() ? "?" : messages->texts.back());
        }
        std::vector<pelix::Scope> scopes;
        std::string error;
        ASSERT_TRUE(pelix::Scopes(module, level == 3, scopes, error)) << error;
        ASSERT_EQ(scopes.size(), 2u);
        const pelix::Scope& f = scopes[0];
        EXPECT_EQ(f.name, "f");
        EXPECT_EQ(f.depth, 0u);
        EXPECT_EQ(f.count, 6u); // p, v, w, byte, placed, unplaced
        // Level 0 has a separate record for the scope of a function; from level 1 on there is one
        // kind of scope, told apart by its name.
        EXPECT_EQ(f.function, level == 0);
        EXPECT_TRUE(f.range);
        if (level == 0)
            EXPECT_EQ(std::vector<uint64_t>(f.extent, f.extent + 4),
                      (std::vector<uint64_t>{2, 1, 9, 2}));
        else if (level == 1) // file 0, lines 2-9
            EXPECT_EQ(std::vector<uint64_t>(f.extent, f.extent + 5),
                      (std::vector<uint64_t>{0, 2, 1, 9, 2}));
        else // start number 2, column 1, 7 more numbers, column 2
            EXPECT_EQ(std::vector<uint64_t>(f.extent, f.extent + 4),
                      (std::vector<uint64_t>{2, 1, 7, 2}));
        std::vector<std::string> symbols;
        // Flattens a symbol into "name kind number value", followed by " @offset:kind/number" for
        // each entry of its location list, so a single comparison covers all the fields.
        for (const pelix::ScopeSymbol& s : f.symbols) {
            std::string text = s.name + " " + std::to_string(s.kind) + " " +
                               std::to_string(s.number) + " " + std::to_string(s.value);
            for (const pelix::Location& l : s.locations)
                text += " @" + std::to_string(l.offset) + ":" + std::to_string(l.kind) + "/" +
                        std::to_string(l.number);
            symbols.push_back(text);
        }
        // The frame pointer offset first; w lives in the frame from the scope
        // start (6 + 2 - 0, kind 25 of f); v from offset 2 in A0, kind 23
        // before; unplaced has no label.
        ASSERT_EQ(symbols.size(), 7u);
        EXPECT_EQ(symbols[0], " frame ptr offset 26 7 4");
        EXPECT_EQ(symbols[1], "p 23 7 0");
        // Split into symbol and list, so a failure shows which half is wrong. The symbol repeats
        // the last place, the register, while the list also has the time before it: kind 23 from 0
        // and kind 8 from 2.
        EXPECT_EQ(symbols[2].substr(0, 7), "v 8 6 0");
        EXPECT_EQ(symbols[2].substr(7), " @0:23/0 @2:8/6");
        EXPECT_EQ(symbols[3], "w 25 0 8");
        EXPECT_EQ(symbols[4], "byte 6 0 0");
        // The rest is not fixed here, since it depends on the number that the segment got. The
        // kind is checked separately below.
        EXPECT_EQ(symbols[5].substr(0, 7), "placed ");
        EXPECT_EQ(symbols[6], "unplaced 23 4 0");
        EXPECT_EQ(f.symbols[5].kind, 4); // a local label in its segment
        EXPECT_TRUE(f.symbols[5].locations.empty());
        // Declaration ranges from level 2 on.
        EXPECT_EQ(f.symbols[1].range, level == 3);

        const pelix::Scope& block = scopes[1];
        EXPECT_EQ(block.depth, 1u);
        EXPECT_EQ(block.count, 1u);
        EXPECT_EQ(block.range, level == 3); // a block's range from level 2 on
        ASSERT_EQ(block.symbols.size(), 1u);
        EXPECT_EQ(block.symbols[0].name, "u");
        // The inner block has no symbol, so its name is made from the enclosing function and a
        // number.
        EXPECT_EQ(block.name, level > 0 ? "f{0}" : ""); // level 0: a block record, no name
        EXPECT_EQ(pelix::WithTag(module, 0x48).size(), level == 0 ? 1u : 0u);
        // One end for each of the two scopes, at all levels, whichever record opened them.
        EXPECT_EQ(pelix::WithTag(module, 0x49).size(), 2u);

        // Statements below level 2: the file once, then one record per
        // statement but the block (16); the return (17) as 12.
        auto statementRecords = pelix::WithTag(module, 0x47);
        EXPECT_EQ(pelix::WithTag(module, 0xBA).size(), level < 2 ? 1u : 0u);
        if (level < 2) {
            ASSERT_EQ(statementRecords.size(), 3u);
            EXPECT_EQ(statementRecords[2]->body, (Bytes{0, 8, 0, 1, 0, 8, 0, 1, 12}));
        } else {
            EXPECT_TRUE(statementRecords.empty());
        }

        // A label whose symbol the compiler made is left out; the static
        // placed by the data part is a local label of it.
        std::vector<std::string> labels;
        for (const pelix::Symbol& s : pelix::Symbols(module, level == 3))
            labels.push_back(s.name + " " + std::to_string(s.kind));
        EXPECT_EQ(std::count(labels.begin(), labels.end(), "hidden 4"), 0);
        // A static with a place appears twice: once among the labels of its segment and once in
        // the scope that declares it.
        EXPECT_EQ(std::count(labels.begin(), labels.end(), "placed 4"), 2); // label and scope

        // f's public function record: file 0, line 2.
        auto functions = pelix::WithTag(module, 0xB0);
        ASSERT_EQ(functions.size(), 1u);
        pelix::Fields record(functions[0]->body, level == 3);
        // The function number is stepped over; the checks are about the position after it.
        record.Word16();
        EXPECT_EQ(record.Word16(), 0u);
        EXPECT_EQ(record.Word16(), 2u);
    }
}

// The symbols of an external label at levels 0 and 1 (16-bit indices).
TEST_F(DebugModuleTest, ExternalSymbolBelowLevel2) {
    for (int level : {0, 1}) {
        settings.SetPelixLevel(level);
        output = std::make_unique<OgOutputConcrete>(settings);
        output->StartModule(OgModuleRecord());
        // Four externals, so that x gets index 3. Its two bytes 00 03 show the 16-bit form, which
        // a LEB128 index of a single byte would not match.
        for (const char* name : {"a", "b", "c", "x"}) {
            output->ExternalDataLabel(name);
            output->UseLabelByName(name);
        }
        output->NewSegmentPart("CODE", 2, OgSegmentConstants::CODE, 2, 0)->AddText("\tNOP", 2);
        output->EndModule(true, true);
        ASSERT_EQ(MsConsole::Instance().ErrorCount(), 0);
        std::ifstream in(file, std::ios::binary);
        Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Level 1: the block's length (15 bytes and the closing one), kind,
        // number and value, a name index, then no type and no locations.
        const Bytes symbol = level == 0
            ? Bytes{0xA6, 0x05, 0x00, 0x03, 0, 0, 0, 0, 0x01, 0x78, 0, 0, 0, 0, 0}
            : Bytes{0xCE, 0, 0, 0, 16, 0x05, 0x00, 0x03, 0, 0, 0, 0};
        auto at = std::search(bytes.begin(), bytes.end(), symbol.begin(), symbol.end());
        // Fatal, because the next check reads beyond the place found.
        ASSERT_NE(at, bytes.end()) << level;
        if (level == 1) {
            // The 12 bytes matched above are followed by the 4-byte name index, which is passed
            // over. The remaining five zeros are the missing type and locations and the closing
            // byte: 1 + 2 + 4 + 4 + 5 makes the length 16.
            EXPECT_EQ(Bytes(at + 16, at + 21), (Bytes{0, 0, 0, 0, 0}));
        }
    }
}

// The console keeps the error for the rest of the run: this test goes last.
class ModuleErrorTest : public ModuleTest {};

// googletest runs the suites in the order in which they are defined unless told to shuffle. A
// suite of its own at the end keeps this test behind DebugModuleTest, whose checks need an error
// count of 0.
TEST_F(ModuleErrorTest, AnErrorLeavesNoObjectFile) {
    Open();
    Code()->AddText("\tNOP", 2);
    // An ordinary error, not an internal one: it is counted and does not throw. EndModule below
    // therefore returns normally and must still leave no object file.
    MsConsole::Instance().ReportText(MsConsole::Error, MsMessageId('O', 'g', 1), DiSourceRange(),
                                     "x", nullptr);
    output->EndModule(true, true);
    EXPECT_FALSE(std::filesystem::exists(file));
}

} // namespace
