#include "target/maxq/TaSwitchType.h"

#include "backend/BeSwitchTable.h"
#include "console/MsConsole.h"

namespace {
void NotAvailable(const char* where) {
    MsConsole::Instance().ReportInternalError(
        where, "switch lowering needs the MAXQ code generator, which is not available yet");
}
} // namespace

uint32_t TaSwitchStatBe::Count() const {
    return table_ ? static_cast<uint32_t>(table_->CaseCount()) : 0;
}

bool TaSwitchTypeBase::IsApplicable(const TaSwitchStat& stat) {
    return stat.Count() > 0;
}

uint32_t TaSwitchTypeBase::SizeCost(const TaSwitchStat&) {
    NotAvailable("TaSwitchTypeBase::SizeCost");
    return 0;
}

uint32_t TaSwitchTypeBase::TimeCost(const TaSwitchStat&) {
    NotAvailable("TaSwitchTypeBase::TimeCost");
    return 0;
}

bool TaSwitchTypeIndexedTable::IsApplicable(const TaSwitchStat&) {
    NotAvailable("TaSwitchTypeIndexedTable::IsApplicable");
    return false;
}
