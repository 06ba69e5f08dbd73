#pragma once
// Stand-in: function, frame, call and test directives and call frame
// information are not built yet; their lines take no part in the code.

#include "assembler/ApAction.h"

class AdFunction {
public:
    static ApAction Create(ApAction symbol, ApAction value);
    static ApAction CreateFuncall(ApAction symbols);
    static ApAction CreateFrame(ApAction dir, ApAction name, ApAction size, ApAction type);
    static ApAction CreateTest(ApAction dir, ApAction value);
};

class AdCfi {
public:
    static ApAction Create(ApAction dir);
};
