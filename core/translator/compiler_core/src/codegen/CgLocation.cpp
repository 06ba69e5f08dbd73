#include "codegen/CgLocation.h"

#include "codegen/CgAddress.h"
#include "codegen/CgCvm.h"
#include "console/MsConsole.h"
#include "util/GeCheck.h"

#include <algorithm>

namespace {
uint32_t NextLocationNumber() {
    static uint32_t counter = 0;
    uint32_t number = counter++;
    GeCheck(number != 0xFFFFFFFFu, "Too many BeLocations created");
    return number;
}
} // namespace

CgLocation::CgLocation() : number_(NextLocationNumber()) {}

bool CgCvmLess::operator()(const CgCvm* a, const CgCvm* b) const {
    return a->Serial() < b->Serial();
}

CgVariableLocation::CgVariableLocation(PaType* type, PaSymbol* symbol, uint32_t owner)
    : type_(type), symbol_(symbol), owner_(owner) {}

void CgVariableLocation::Address(CgAddress& out) const {
    // Stand-in: addresses come from the storage of the variable table.
    MsConsole::Instance().ReportInternalError(
        "CgVariableLocation::Address", "the storage of variable locations is not available yet");
    out = CgAddress();
}

bool CgLocationSet::Contains(const CgVariableLocation* location) const {
    return std::find(members_.begin(), members_.end(), location) != members_.end();
}

void CgLocationSet::Insert(CgVariableLocation* location) {
    if (Contains(location))
        return;
    auto at = std::lower_bound(members_.begin(), members_.end(), location,
                               [](const CgVariableLocation* a, const CgVariableLocation* b) {
                                   return a->Number() < b->Number();
                               });
    members_.insert(at, location);
}

void CgLocationSet::Remove(CgVariableLocation* location) {
    members_.erase(std::remove(members_.begin(), members_.end(), location), members_.end());
}
