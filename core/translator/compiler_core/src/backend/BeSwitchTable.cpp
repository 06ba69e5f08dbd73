/*
 * Turns the target node of a case or of the default into its label, keeping null as null.
 */
#include "backend/BeSwitchTable.h"

#include "codegen/CgCvm.h"

EbkLabel* BeSwitchTable::CaseLabel(uint64_t index) const {
    CgCvm* target = CaseTarget(index);
    return target ? target->Label() : nullptr;
}

EbkLabel* BeSwitchTable::DefaultLabel() const {
    CgCvm* target = DefaultTarget();
    return target ? target->Label() : nullptr;
}
