#pragma once
// Stand-in: macros and repeat blocks are not built yet; their directives
// report that they are not available.

#include "assembler/ApAction.h"

#include <string>

class AdMacro {
public:
    static ApAction Create(ApAction label, ApAction dir, ApAction args);
    // ENDM, ENDR, EXITM, REPTC and REPTI.
    static ApAction CreateBlockEnd(ApAction dir);
    static ApAction CreateLocal(ApAction dir, ApAction symbols);
    static ApAction CreateFakeLine(ApAction text);
    static ApAction CreateCall(ApAction dir, const std::string* args, const DiSourceRange& range);
    static ApAction CreateRept(ApAction dir, ApAction count);
};
