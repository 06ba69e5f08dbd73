#pragma once
// Stand-in: function, frame, call and test directives and call frame
// information are not built yet; their lines take no part in the code.

#include "assembler/ApAction.h"
#include "cfi/ACfiBlocks.h"

#include <string>

class AdFunction {
public:
    static ApAction Create(ApAction symbol, ApAction value);
    static ApAction CreateFuncall(ApAction symbols);
    static ApAction CreateFrame(ApAction dir, ApAction name, ApAction size, ApAction type);
    static ApAction CreateTest(ApAction dir, ApAction value);
};

// CFI lines: the row callback a data-block directive leaves is called with
// the line's code offset once its object code is produced.
class AdCfi {
public:
    static ApAction Create(ApAction dir, ACfiOutput::RowCallback callback, void* context);
    // A data block lies in one segment part: its start and end check that
    // (As071) before they reach the data builder.
    static bool BeginDataBlock(const std::string& name, const std::string& common,
                               const DiSourceRange& range);
    static bool EndDataBlock(const std::string& name, const DiSourceRange& range);
};
