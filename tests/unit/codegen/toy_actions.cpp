// The rule actions of the toy grammar: each notes its rule number in the log
// that the rewriter tests read.

#include "codegen/CgMatcherTables.h"

#include <vector>

std::vector<int>& ToyActionLog() {
    static std::vector<int> log;
    return log;
}

namespace ToyRules {
#define TOY_ACTION(n)                                                                              \
    int Act##n(CgRewriteNode*, CgRewriteNode* out) {                                               \
        ToyActionLog().push_back(n);                                                               \
        out->value = n;                                                                            \
        return 0;                                                                                  \
    }
TOY_ACTION(1)
TOY_ACTION(2)
TOY_ACTION(3)
TOY_ACTION(4)
TOY_ACTION(5)
TOY_ACTION(6)
TOY_ACTION(7)
TOY_ACTION(8)
TOY_ACTION(9)
TOY_ACTION(10)
TOY_ACTION(11)
TOY_ACTION(12)
TOY_ACTION(13)
TOY_ACTION(14)
TOY_ACTION(15)
TOY_ACTION(16)
TOY_ACTION(17)
TOY_ACTION(18)
TOY_ACTION(20)
#undef TOY_ACTION
} // namespace ToyRules
