// Stand-in: the lowering of bit-field accesses to loads and stores of their
// storage unit is not built on this branch; every bit-field form reaching
// canonicalization is reported as an internal error.

#include "optimizer/scalar/GoCanonicalize.h"

GoExprCvm* GoCanonicalizeImpl::BitField(GoExprCvm* node, bool, GoCanonicalizeState&) {
    GoCvm::Report("GoCanonicalizeImpl::BitField", "bit-field access not lowered yet");
    return node;
}

uint64_t GoCanonicalizeImpl::BitMask(const GoBitCvm*) {
    GoCvm::Report("GoCanonicalizeImpl::BitMask", "bit-field access not lowered yet");
    return 0;
}

GoExprCvm* GoCanonicalizeImpl::ExtractBits(GoExprCvm* source, PaType*, int, int, uint64_t,
                                           GoCanonicalizeState&, GoScope*, bool) {
    GoCvm::Report("GoCanonicalizeImpl::ExtractBits", "bit-field access not lowered yet");
    return source;
}

GoExprCvm* GoCanonicalizeImpl::MergeBits(GoExprCvm* oldUnit, GoExprCvm*, PaType*, int, uint64_t,
                                         GoCanonicalizeState&, GoScope*) {
    GoCvm::Report("GoCanonicalizeImpl::MergeBits", "bit-field access not lowered yet");
    return oldUnit;
}
