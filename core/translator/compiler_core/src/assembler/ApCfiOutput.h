#pragma once
// The assembler's CFI output: every CFI directive error is reported through
// it as As070 at the range of the directive being read.

#include "cfi/ACfiNames.h"
#include "parser/DiSourcePosition.h"

#include <cstdint>
#include <string>

class ApCfiOutputBuilder : public ACfiErrorStream {
public:
    using ACfiErrorStream::Error;
    void Error(const char* text) override;
    // The range of the directive being read; later errors are reported there.
    void SetPosition(const DiSourceRange& range) { range_ = range; }
    // The object-format type of the segment of that name in this run.
    bool FindSegmentType(const std::string& name, uint16_t& type) const;
    uint32_t ErrorCount() const { return errors_; }

    static ApCfiOutputBuilder& Instance();

private:
    uint32_t errors_ = 0;
    DiSourceRange range_;
};
