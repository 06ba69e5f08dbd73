/*
 * Keeps one rule slot per CFA and per resource of a name table and replays the slots into a row
 * builder. A setter overwrites the slot chosen by the name's index, so the latest rule wins.
 * Export sends a whole row and ExportChanges what differs from an earlier one; both handle CFAs
 * before resources.
 */
#include "cfi/BtRow.h"

#include "console/MsConsole.h"

#include <string>

// Fields the kind does not use are compared too. That works because each setter replaces the whole
// slot and clears those fields, so nothing left from an earlier rule makes equal rules differ.
bool BtRowData::CfaRule::operator==(const CfaRule& o) const {
    return kind == o.kind && resource.Equals(o.resource) && offset == o.offset &&
           OgLocationExpr::Compare(expression.Get(), o.expression.Get()) == 0;
}

// The slots are sized once, from the table's counts at this moment. The setters index without a
// check, so a name's index must lie below that count.
BtRowData::BtRowData(const CfiNameTableRef& names)
    : names_(names), resources_(names.GetResourceCount()), cfas_(names.GetCfaCount()) {}

void BtRowData::SetCfa(CfiNameRef cfa, CfiNameRef resource, int32_t offset) {
    cfas_[cfa.GetIndex()] = CfaRule{ResourcePlusOffset, resource, offset, OgLocationExprRef()};
}

void BtRowData::SetCfaExpression(CfiNameRef cfa, const OgLocationExprRef& expression) {
    cfas_[cfa.GetIndex()] = CfaRule{Expression, CfiNameRef(), 0, expression};
}

void BtRowData::SetCfaNone(CfiNameRef cfa) {
    cfas_[cfa.GetIndex()] = CfaRule{None, CfiNameRef(), 0, OgLocationExprRef()};
}

void BtRowData::SetUndefined(CfiNameRef resource) {
    resources_[resource.GetIndex()] = ResourceRule{Undefined, nullptr};
}

void BtRowData::SetValue(CfiNameRef resource, const BtValue* value) {
    resources_[resource.GetIndex()] = ResourceRule{Value, value};
}

void BtRowData::SetConcat(CfiNameRef resource) {
    resources_[resource.GetIndex()] = ResourceRule{Concat, nullptr};
}

void BtRowData::ExportResource(uint32_t index, BtRowBuilder& builder) const {
    CfiNameRef resource = names_.GetResource(index);
    const ResourceRule& rule = resources_[index];
    switch (rule.kind) {
    case Undefined:
        builder.SetUndefined(resource);
        break;
    case Value:
        builder.SetValue(resource, rule.value);
        break;
    case Concat:
        builder.SetConcat(resource);
        break;
    // A resource must have one of the three rules above when it is exported, unlike a CFA, which
    // may have none.
    default:
        MsInternalError(("Illegal backtrace rule for " + resource.GetResourceName()).c_str());
        break;
    }
}

void BtRowData::ExportCfa(uint32_t index, BtRowBuilder& builder) const {
    CfiNameRef cfa = names_.GetCfa(index);
    const CfaRule& rule = cfas_[index];
    switch (rule.kind) {
    case ResourcePlusOffset:
        builder.SetCfa(cfa, rule.resource, rule.offset);
        break;
    case Expression:
        builder.SetCfaExpression(cfa, rule.expression);
        break;
    case None:
        break;
    default:
        MsInternalError(("Illegal backtrace cfa rule for " + cfa.GetDisplayName()).c_str());
        break;
    }
}

void BtRowData::Export(BtRowBuilder& builder) const {
    std::vector<bool> hidden(resources_.size(), false);
    for (uint32_t i = 0; i < cfas_.size(); ++i) {
        ExportCfa(i, builder);
        CfiNameRef cfa = names_.GetCfa(i);
        // Once a stack frame CFA has a rule, its resource is left out of the loop below, so the
        // builder gets no second rule for it.
        if (cfa.IsStackFrame() && cfas_[i].kind != None) {
            uint32_t r = cfa.GetCfaResource().GetIndex();
            if (r < hidden.size())
                hidden[r] = true;
        }
    }
    for (uint32_t i = 0; i < resources_.size(); ++i)
        if (!hidden[i])
            ExportResource(i, builder);
}

void BtRowData::ExportChanges(const BtRowData& previous, BtRowBuilder& builder) const {
    // Slots past the end of the earlier row count as changed, which also keeps the index in range:
    // with 3 slots before and 5 now, slots 3 and 4 are passed on whatever they hold.
    for (uint32_t i = 0; i < cfas_.size(); ++i)
        if (i >= previous.cfas_.size() || !(cfas_[i] == previous.cfas_[i]))
            ExportCfa(i, builder);
    for (uint32_t i = 0; i < resources_.size(); ++i)
        if (i >= previous.resources_.size() || !(resources_[i] == previous.resources_[i]))
            ExportResource(i, builder);
    if (valid_ != previous.valid_)
        builder.SetValid(valid_);
}
