#pragma once
// Stand-in: the assembler listing as the items drive it; the listing itself,
// its page layout and its source-line lister are not built yet.

#include "parser/DiSourcePosition.h"

#include <string>

class AcListing {
public:
    virtual ~AcListing() = default;
    virtual void Advance(const DiSourceRange& position) = 0;
    virtual void AddLine(int pass, const std::string& text, DiFile* file, uint32_t line) = 0;
    virtual void MarkListed(const DiSourceRange& position) = 0;
};
