#pragma once
// Stand-in: the object dump writer writes absolute values only; relocation
// records, limit checks, required-symbol records and the module writer are not
// built yet (an unsolved value is reported and written as 0; a value that
// needs a relocation is an internal error of the assembling run).

#include <cstdint>
#include <string>
#include <vector>

class AeExpression;

class AoOutput {
public:
    virtual ~AoOutput() = default;
    // Appends the value's width / 8 bytes to the vector, in the byte order of
    // the assembler's settings.
    virtual void DumpExpression(AeExpression& value, int width, const AeExpression& location,
                                std::vector<uint8_t>& bytes) = 0;
    // Upper-case hexadecimal text of the bytes, two digits each.
    virtual std::string HexText(const std::vector<uint8_t>& bytes) = 0;
};

class AoPelix : public AoOutput {
public:
    // level3: the third level of the object format (kept, not read yet).
    explicit AoPelix(bool level3) : level3_(level3) {}
    void DumpExpression(AeExpression& value, int width, const AeExpression& location,
                        std::vector<uint8_t>& bytes) override;
    std::string HexText(const std::vector<uint8_t>& bytes) override;

private:
    bool level3_;
};
