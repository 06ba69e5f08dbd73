// Stand-in of the common-subexpression values (see the header).

#include "codegen/CgCseTable.h"

#include "codegen/CgStandIn.h"

void CgCseTable::Flatten() {
    CgStandInNote("CgCseTable::Flatten");
}

void CgCseTable::Collect() {
    CgStandInNote("CgCseTable::Collect");
}

void CgCseTable::Materialize() {
    CgStandInNote("CgCseTable::Materialize");
}

bool CgCseTable::Decide(bool final) {
    CgStandInNote(final ? "CgCseTable::Decide final" : "CgCseTable::Decide");
    return true;
}

void CgCseTable::AdjustAllocation() {
    CgStandInNote("CgCseTable::AdjustAllocation");
}

void CgCseTable::Restore() {
    CgStandInNote("CgCseTable::Restore");
}
