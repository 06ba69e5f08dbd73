#pragma once
// A small reader of Pelix object modules for the tests: checks the checksum
// and the closing bytes, and walks the module record by record (the records
// of the content, with their expression programs, included). Written apart
// from the compiler's writer, so that the two check each other.

#include <cstdint>
#include <map>
#include <string>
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

} // namespace pelix
