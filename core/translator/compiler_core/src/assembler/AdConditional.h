#pragma once
// Stand-in: conditional assembly is not built yet (its directives report that
// they are not available); RADIX and CASEON/CASEOFF set the scanner's default
// radix and the case sensitivity of names.

#include "assembler/ApAction.h"

class AdConditional {
public:
    static ApAction Create(ApAction dir, ApAction condition);
    static ApAction CreateEnd(ApAction dir);
};

class AdCase {
public:
    static ApAction Create(ApAction dir);
};

class AdRadix {
public:
    static ApAction Create(ApAction value);
};
