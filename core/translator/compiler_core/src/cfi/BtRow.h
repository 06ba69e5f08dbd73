#pragma once
// Backtrace rows: the rule for every resource and every CFA of one names
// table at one code address, the interface through which rows are produced
// and consumed, and the export of a row, whole or as its changes against a
// previous row.

#include "cfi/BtValue.h"
#include "cfi/CfiNameTable.h"
#include "output/OgLocationExpr.h"

#include <cstdint>
#include <vector>

class BtRowBuilder {
public:
    virtual ~BtRowBuilder() = default;
    virtual void SetValid(bool valid) = 0;
    // The CFA equals the resource plus the offset.
    virtual void SetCfa(CfiNameRef cfa, CfiNameRef resource, int32_t offset) = 0;
    virtual void SetCfaExpression(CfiNameRef cfa, const OgLocationExprRef& expression) = 0;
    virtual void SetUndefined(CfiNameRef resource) = 0;
    // The caller's value of the resource is described by the value.
    virtual void SetValue(CfiNameRef resource, const BtValue* value) = 0;
    virtual void SetConcat(CfiNameRef resource) = 0;
};

class BtRowData : public BtRowBuilder {
public:
    enum ResourceRuleKind : int32_t { Unset = 0, Undefined = 1, Value = 2, Concat = 3 };
    enum CfaRuleKind : int32_t { CfaUnset = 0, ResourcePlusOffset = 1, Expression = 2, None = 3 };

    struct ResourceRule {
        int32_t kind = Unset;
        const BtValue* value = nullptr;
        bool operator==(const ResourceRule& o) const { return kind == o.kind && value == o.value; }
    };
    struct CfaRule {
        int32_t kind = CfaUnset;
        CfiNameRef resource;
        int32_t offset = 0;
        OgLocationExprRef expression;
        bool operator==(const CfaRule& o) const;
    };

    explicit BtRowData(const CfiNameTableRef& names);

    void SetValid(bool valid) override { valid_ = valid; }
    void SetCfa(CfiNameRef cfa, CfiNameRef resource, int32_t offset) override;
    void SetCfaExpression(CfiNameRef cfa, const OgLocationExprRef& expression) override;
    void SetUndefined(CfiNameRef resource) override;
    void SetValue(CfiNameRef resource, const BtValue* value) override;
    void SetConcat(CfiNameRef resource) override;
    // No rule for the CFA in this row.
    void SetCfaNone(CfiNameRef cfa);

    const CfiNameTableRef& GetNames() const { return names_; }
    bool IsValid() const { return valid_; }
    const ResourceRule& GetResourceRule(uint32_t index) const { return resources_[index]; }
    const CfaRule& GetCfaRule(uint32_t index) const { return cfas_[index]; }
    void SetResourceRule(uint32_t index, const ResourceRule& rule) { resources_[index] = rule; }

    // The whole row; a CFA on a stack pointer with a rule hides the stack
    // pointer's own rule. The validity is not exported.
    void Export(BtRowBuilder& builder) const;
    // The rules that differ from previous, then the validity if it differs.
    void ExportChanges(const BtRowData& previous, BtRowBuilder& builder) const;

private:
    void ExportResource(uint32_t index, BtRowBuilder& builder) const;
    void ExportCfa(uint32_t index, BtRowBuilder& builder) const;

    CfiNameTableRef names_;
    bool valid_ = true;
    std::vector<ResourceRule> resources_;
    std::vector<CfaRule> cfas_;
};
