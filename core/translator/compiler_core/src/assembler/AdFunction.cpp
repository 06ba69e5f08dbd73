// Stand-in: function, frame, call, test and call frame information directives.
#include "assembler/AdFunction.h"

ApAction AdFunction::Create(ApAction symbol, ApAction) { return symbol; }
ApAction AdFunction::CreateFuncall(ApAction symbols) { return symbols; }
ApAction AdFunction::CreateFrame(ApAction dir, ApAction, ApAction, ApAction) { return dir; }
ApAction AdFunction::CreateTest(ApAction dir, ApAction) { return dir; }
ApAction AdCfi::Create(ApAction dir) { return dir; }
