#pragma once
// A small reader of Pelix object modules for the tests: checks the checksum
// and the closing bytes, and walks the module record by record (the records
// of the content, with their expression programs, included). Written apart
// from the compiler's writer, so that the two check each other.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pelix {

struct Record {
    uint8_t tag = 0;
    size_t offset = 0;          // of the tag in the file
    std::vector<uint8_t> body;  // the bytes after the tag
};

struct Module {
    bool program = false;
    uint8_t processor = 0;
    uint8_t language = 0;
    std::string name;
    std::vector<Record> records; // from the header to the end record
    uint16_t checksum = 0;       // as stored after the end record
    bool closed = false;         // the byte 0xFF follows the checksum
};

// The checksum of the bytes, bit by bit (polynomial 0x8005, bits of each
// byte from the least significant one, no reflection of the result).
uint16_t Checksum(const uint8_t* bytes, size_t count);

// Reads one module; false with the reason in error when the bytes are not
// a well-formed module. indexMode: indices are LEB128 (else 16-bit words).
bool Read(const std::vector<uint8_t>& file, bool indexMode, Module& out, std::string& error);

// The memory image of the assembler's object code for absolute code: the
// data of its literal records (tags 36h, 37h, A3h, 38h) in order; a 24-bit
// literal fills three bytes of its 32-bit field, placed by the byte order.
// False with the reason when the code holds anything else, such as a value
// the linker must compute.
bool AbsoluteBytes(const std::vector<uint8_t>& code, bool littleEndian,
                   std::vector<uint8_t>& image, std::string& error);

// The records with a tag, in order.
std::vector<const Record*> WithTag(const Module& module, uint8_t tag);

// Field readers over a record body.
class Fields {
public:
    Fields(const std::vector<uint8_t>& body, bool indexMode) : b_(body), indexMode_(indexMode) {}
    uint32_t Byte();
    uint32_t Word16();
    uint32_t Word32();
    uint64_t Leb();
    uint64_t Index();
    std::string String8();
    std::string String32();
    bool AtEnd() const { return at_ >= b_.size(); }
    size_t Position() const { return at_; }

private:
    const std::vector<uint8_t>& b_;
    bool indexMode_;
    size_t at_ = 0;
};

// What a loader makes of a module: the bytes at their addresses.
using Memory = std::map<uint32_t, uint8_t>;

// Loads a module as a linker would: each segment declared in it is placed at
// the base its name is given (an absolute segment at its declared address);
// the content's literal data and expression programs are carried out at the
// locations its records set. External symbols take the values given by their
// index. False with the reason in error for a reference that cannot be
// resolved (an undeclared segment, an unknown external, a broken program).
bool Load(const Module& module, bool indexMode, bool littleEndian,
          const std::map<std::string, uint32_t>& bases,
          const std::map<uint64_t, uint32_t>& externals, Memory& memory, std::string& error);

// Where a segment of a module lies: the value of its offset 0 (what labels in
// it evaluate to) and the key in Memory where its first byte goes. The two
// differ for code, whose bytes a loader keeps apart from data.
struct Place {
    uint32_t value = 0;
    uint32_t store = 0;
};

// The whole linked segment of a name, for SFB and SFE.
struct Bounds {
    uint32_t begin = 0;
    uint32_t end = 0;
};

struct LoadContext {
    std::map<std::string, Place> segments;  // by segment name
    std::map<std::string, Bounds> bounds;   // by segment name
    std::map<uint64_t, uint32_t> externals; // by external index
    // Added to the address of an absolute segment of a code type to give its
    // Memory key.
    uint32_t codeStore = 0;
    // When set: the location (segment value plus offset) at each call frame
    // data record (D4h), by record index.
    std::map<size_t, uint32_t>* frameLocations = nullptr;
};

// The general form of Load: every operator, byte selection, SHR sequence and
// range check of the expression programs is carried out (a failed check is
// an error with its text); LOC and PRM are refused.
bool Load(const Module& module, bool indexMode, bool littleEndian, const LoadContext& context,
          Memory& memory, std::string& error);

// The declared segments of a module.
struct Segment {
    uint64_t index = 0;
    std::string name;
    uint8_t flags = 0; // bits 0-4 the log2 of the alignment
    uint8_t type = 0;  // the type code, without the root and common bits
    bool absolute = false;
    uint32_t address = 0; // of an absolute segment
};
std::vector<Segment> Segments(const Module& module, bool indexMode);

// How many bytes the content fills in each segment (by index): the highest
// location that data or a store reaches.
std::map<uint64_t, uint32_t> Sizes(const Module& module, bool indexMode);

// Where a record of the content stands: the segment index and offset that the
// last location record (C7h) and the data and stores after it give, and the
// bytes the record itself fills there (a data record or a store).
struct ContentPlace {
    uint64_t segment = 0;
    uint32_t offset = 0;
    uint32_t bytes = 0;
};
// The place of every record after the first location record, by record index.
std::map<size_t, ContentPlace> ContentPlaces(const Module& module, bool indexMode);

// The symbols of a module with their names (level 0 records, or symbol
// blocks whose name indices the name entries resolve; "?" and the index for
// one without an entry).
struct Symbol {
    uint8_t kind = 0;
    uint64_t number = 0; // the segment index of a label, the index of an external
    uint32_t value = 0;  // the offset in the segment
    std::string name;
    bool range = false;  // a source range (D7h) follows it
    bool function = false; // a function record follows the symbol
    bool inScope = false;  // describes a variable of a debug scope, defines nothing
};
std::vector<Symbol> Symbols(const Module& module, bool indexMode);

// The function records as text, each function and call named by the symbols
// of its functions rather than by number: "function NAME public|external
// flags HEX" with its stack usages (" stack:usage/flags" per C4h group), and
// per call site "call CALLER -> CALLEE" (or "-> indirect") with the caller's
// and the callee's usages.
std::vector<std::string> FunctionRecords(const Module& module, bool indexMode);

// The runtime-model attributes, key and value.
std::vector<std::pair<std::string, std::string>> RuntimeModel(const Module& module);

// The result of an operator of the expression programs on 64-bit values
// (tags 99-108, 130-144, 154, 155, 171); false for any other tag or a zero
// divisor.
bool Operate(uint8_t tag, int64_t a, int64_t b, int64_t& result);

// Call frame information (records D4h and D9h).

// A row of rules: the CFAs and resources that have one, by number, as text:
// CFAs "r<n>+<offset>", "used", "notused", "expr:<hex>"; resources
// "undefined", "same", "frame(<cfa>,<offset>)", "r<n>", "expr:<hex>".
// Offsets are in bytes (the factors applied).
struct CfiRow {
    uint64_t address = 0;
    bool valid = true;
    std::map<uint64_t, std::string> cfas;
    std::map<uint64_t, std::string> rules;
};

struct CfiFrame {
    uint64_t kind = 0;     // 0 stack frame, 1 static overlay, 2 base address
    uint64_t resource = 0; // of a stack frame
    uint8_t segment = 0;   // Pelix segment type code
    std::string name;      // of an overlay
};

struct CfiResource {
    std::string name;
    uint64_t size = 0;
    bool isVirtual = false;
    std::vector<uint64_t> parts;
    // A frame cell of an extending block.
    uint64_t cfa = 0;
    int64_t offset = 0;
};

struct CfiNames {
    uint64_t index = 0;
    uint64_t base = 0; // the base block's index + 1, 0 for none
    uint64_t defaultSize = 0;
    std::vector<CfiFrame> cfas;           // own
    std::vector<CfiResource> resources;   // own
    uint64_t firstCfa = 0, firstResource = 0; // numbers of the first own entries
};

struct CfiCommon {
    uint8_t kind = 2; // 2, or 7 extending another
    uint64_t index = 0;
    uint64_t base = 0; // of kind 7
    std::string augmentation;
    uint64_t codeAlignment = 1;
    int64_t dataAlignment = 1;
    uint64_t returnAddress = 0;
    uint8_t usage = 0;
    uint64_t defaultRule = 0;
    uint64_t names = 0;
    CfiRow initial; // the initial row its instructions give
};

struct CfiData {
    uint8_t kind = 3; // 3, or 6 for picker and conditional blocks
    uint64_t common = 0;
    uint64_t length = 0;
    uint64_t function = 0;   // symbol index + 1, 0 for none
    uint64_t special = 0;    // 2 picker, 3 conditional
    std::vector<std::pair<uint64_t, uint64_t>> conditions; // (kind, index) and the second word
    std::vector<CfiRow> rows; // each row from its address on
    size_t record = 0;        // of the record in the module
};

struct CfiRegisterLocation {
    uint64_t flags = 0;
    uint64_t extra = 0;
    uint64_t names = 0;
    std::vector<uint64_t> parts;
};

struct CallFrames {
    std::vector<CfiNames> names;
    std::vector<CfiCommon> commons;
    std::vector<CfiData> data;
    std::vector<CfiRegisterLocation> locations;
};

// Decodes every call frame record of the module, in order: blocks are
// numbered from 0 in order and refer only to blocks before them, data
// blocks' rows lie inside their code, every record is read to its end.
// False with the reason otherwise.
bool CallFrameRecords(const Module& module, CallFrames& out, std::string& error);

// Source line sequence record (D6h): directories, files and the program of
// entered, left and changed files, replayed into runs of line numbers.
struct LineFile {
    std::string name;       // without its directory
    uint64_t directory = 0; // 1-based, 0 for none
    uint8_t time[6] = {};
    uint64_t lastLine = 0;
};
struct LineOp {
    uint8_t code = 0; // 1 enter, 4 enter with a mark, 2 leave, 3 change
    uint64_t n = 0, mark = 0, file = 0, line = 0;
};
struct LineRun {
    uint64_t start = 0; // first line-sequence number
    int64_t file = -1;  // file index, -1 for the end of the source
    uint64_t line = 0;  // line of the first number
    size_t level = 0;
};
struct LineTable {
    std::vector<std::string> directories;
    std::vector<LineFile> files;
    std::vector<LineOp> program;
    std::vector<LineRun> runs;
};
bool ReadLineTable(const Record& record, LineTable& out, std::string& error);
// The file index and line of a line-sequence number; false at the end of the
// source or before the first run.
bool LineOf(const LineTable& table, uint64_t number, int64_t& file, int64_t& line);

// Statement information (D5h): common records and statement programs, the
// programs run into their rows.
struct StatementCommon {
    uint64_t index = 0;
    uint8_t version = 0;
    uint64_t unit = 1;
    int64_t lineBase = 0;
    uint64_t lineRange = 1;
    int64_t startColumnBase = 0;
    uint64_t startColumnRange = 1;
    int64_t endColumnBase = 0;
    uint64_t endColumnRange = 1;
    uint64_t opcodeBase = 0;
    std::vector<uint8_t> operandCounts;
};
struct StatementRow {
    uint64_t address = 0; // in bytes
    int64_t start = 0, startColumn = 0, endColumn = 0;
    uint64_t lines = 0; // the range ends this many numbers after its start
    uint8_t state = 1;
    int64_t symbol = -1, type = -1;
    bool fallsThrough = true;
    std::vector<int64_t> successors; // relative; -(row + 1): leaves the range
    uint32_t extraRanges = 0;
    // The further source ranges: start number, start column, line count,
    // end column.
    std::vector<std::array<uint64_t, 4>> further;
    bool gate = false;
};
struct StatementProgram {
    uint64_t common = 0, length = 0, function = 0, flags = 0, blockValue = 0;
    uint64_t extent[4] = {}; // start number, start column, line count, end column
    std::vector<StatementRow> rows;
    size_t record = 0;       // of the record in the module
};
struct StatementInfo {
    std::vector<StatementCommon> commons;
    std::vector<StatementProgram> programs;
};
// Decodes every D5h record in order; commons are numbered from 0, programs
// name one before them, rows lie in their range in rising order and their
// successors inside the program. False with the reason otherwise.
bool StatementRecords(const Module& module, StatementInfo& out, std::string& error);

// Debug scopes of the content: a count record (C4h) followed by the scope's
// name (D0h) with its range (D7h or CFh), or a level 0 scope record (50h,
// 48h); then the scope's symbols with their location lists; a scope closes
// at 49h.
struct Location {
    uint64_t segment = 0;
    uint32_t offset = 0;
    uint8_t kind = 0;
    uint64_t number = 0;
    uint32_t value = 0;
};
struct ScopeSymbol {
    uint8_t kind = 0;
    uint64_t number = 0;
    uint32_t value = 0;
    std::string name;
    uint64_t type = 0;
    std::vector<Location> locations;
    bool range = false;      // a D7h follows it
    bool attributes = false; // a C3h follows it
};
struct Scope {
    std::string name;        // the name entry's text (level 0: the function's)
    uint32_t count = 0;      // as the count record says
    bool function = false;   // a level 0 function scope
    bool range = false;
    uint64_t extent[5] = {}; // D7h: start number, start column, line count,
                             // end column; CFh: file, start line and column,
                             // end line and column
    size_t depth = 0;        // 0 for an outermost scope
    size_t record = 0;       // of the count record
    size_t endRecord = 0;    // of the scope end record (49h)
    std::vector<ScopeSymbol> symbols; // frame pointer offsets (kind 26) too
};
// The name entries' texts by index: a plain name's text; a typed, instance or
// marked name's entry's (also a later one); a block's as the outermost name above it followed by
// "{number}".
std::vector<std::string> NameTexts(const Module& module, bool indexMode);
// Decodes every scope in order of their count records. False with the reason
// when a scope is not closed, closes nothing, holds a symbol that does not
// decode, has fewer or more counted symbols than its count, or a location
// list entry of a kind no location has.
bool Scopes(const Module& module, bool indexMode, std::vector<Scope>& out, std::string& error);

} // namespace pelix
