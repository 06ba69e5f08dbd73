#pragma once
// Row exporters: the bridge from backtrace rows, which speak in BtValues and
// CFA offsets, to the rules of call frame information that the output
// writers read. The table exporter adds the addresses at which rows start;
// the calling-convention exporter turns a convention into the initial row of
// its common block.

#include "cfi/BtCallingConvention.h"
#include "cfi/BtRow.h"
#include "cfi/OgCallFrameInfo.h"

#include <cstdint>

// A row builder whose rows follow one another at code addresses.
class BtTableBuilder : public virtual BtRowBuilder {
public:
    // The rules that follow belong to a row that starts delta bytes after
    // the current one.
    virtual void Advance(uint32_t delta) = 0;
};

// Writes every row-building call as rules on the target. P (the data
// alignment of the rows' common block is positive) picks, with the sign of
// an offset, between the direct and the expression form of CFA and
// frame-cell rules.
class BtRowExporter : public virtual BtRowBuilder {
public:
    BtRowExporter(OgCallFrameInfoRowBuilder& target, bool positive)
        : target_(target), positive_(positive) {}

    void SetValid(bool valid) override;
    void SetCfa(CfiNameRef cfa, CfiNameRef resource, int32_t offset) override;
    void SetCfaExpression(CfiNameRef cfa, const OgLocationExprRef& expression) override;
    void SetUndefined(CfiNameRef resource) override;
    void SetValue(CfiNameRef resource, const BtValue* value) override;
    void SetConcat(CfiNameRef resource) override;

protected:
    OgCallFrameInfoRowBuilder& target_;
    bool positive_;
};

class BtTableExporter : public BtRowExporter, public BtTableBuilder {
public:
    BtTableExporter(OgCallFrameInfoBuilder& target, bool positive)
        : BtRowExporter(target, positive), table_(target) {}
    // A delta of 0 starts no row: rules before the first non-zero advance
    // belong to the row at address 0.
    void Advance(uint32_t delta) override;
    uint32_t GetAddress() const { return address_; }

private:
    OgCallFrameInfoBuilder& table_;
    uint32_t address_ = 0;
};

class BtCallingConventionExporter : public BtRowExporter, public BtCallingConventionBuilder {
public:
    using BtRowExporter::BtRowExporter;
    void SetUsed(CfiNameRef cfa) override { target_.Used(cfa); }
    void SetNotused(CfiNameRef cfa) override { target_.Notused(cfa); }
    void SetCfaOffset(CfiNameRef, int32_t) override {}
    void SetCfaBase(CfiNameRef, CfiNameRef) override {}
};

// For walks whose rows are not wanted.
class BtNullTableBuilder : public BtTableBuilder {
public:
    void SetValid(bool) override {}
    void SetCfa(CfiNameRef, CfiNameRef, int32_t) override {}
    void SetCfaExpression(CfiNameRef, const OgLocationExprRef&) override {}
    void SetUndefined(CfiNameRef) override {}
    void SetValue(CfiNameRef, const BtValue*) override {}
    void SetConcat(CfiNameRef) override {}
    void Advance(uint32_t) override {}
};

// The rule that tells where a resource's caller value is, from a BtValue.
class BtRowConverter {
public:
    BtRowConverter(OgCallFrameInfoRowBuilder& target, bool positive)
        : target_(target), positive_(positive) {}
    // Reports a value no rule can express and writes nothing for it.
    void Convert(CfiNameRef resource, const BtValue* value);

private:
    OgCallFrameInfoRowBuilder& target_;
    bool positive_;
};
