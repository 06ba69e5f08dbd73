// Forward substitution across blocks: candidates, the substitution of an
// incoming assignment and the merges at a join.

#include "optimizer/scalar/GoForwardSubstitution.h"

void GoForwardSubstitution::MergeIncoming() {
    outgoing_[block_];
}

void GoForwardSubstitution::CollectCandidates() {}

bool GoForwardSubstitution::SubstituteIncoming(GoRootCvm*, GoRootCvm*) {
    return false;
}

GoRootCvm* GoForwardSubstitution::MergeAtJoin(GoRootCvm*, GoRootCvm*, GoStmtUseDef&) {
    return nullptr;
}
