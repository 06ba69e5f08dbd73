#pragma once
// Calling conventions as the backtrace side sees them: what holds at the
// entry of a function (where the CFAs are, where the return address is,
// which registers keep the caller's value), as one row plus CFA declarations
// and the frame description from which the common block of call frame
// information is built. TBtCallingConvention fills it for the MAXQ cores.

#include "cfi/BtRow.h"
#include "cfi/CfiNameTable.h"
#include "cfi/OgCallFrameInfo.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class TBeCfiResources;
class TEbkFunctionInfo;

// Names table, alignments and return address of the frames of a convention.
struct BtFrameDescription {
    struct CfaLess {
        bool operator()(const CfiNameRef& a, const CfiNameRef& b) const { return a.CfaLess(b); }
    };

    CfiNameTableRef names;
    uint32_t link = 0;
    uint32_t codeAlignment = 1;
    // Its sign chooses the direct or the expression form of exported CFA and
    // frame-cell rules.
    int32_t dataAlignment = 1;
    CfiNameRef returnAddress;
    int32_t returnAddressSegmentKind = 0;
    // Set by the back end and copied with the description; no backtrace
    // operation reads them.
    std::map<CfiNameRef, int32_t, CfaLess> cfaValues;
    // A CFA without an entry has the data alignment above.
    std::map<CfiNameRef, int32_t, CfaLess> cfaDataAlignments;
};

// The row-building interface plus the CFA declarations of a convention.
class BtCallingConventionBuilder : public virtual BtRowBuilder {
public:
    // The CFA is used (not used) by functions of this convention.
    virtual void SetUsed(CfiNameRef cfa) = 0;
    virtual void SetNotused(CfiNameRef cfa) = 0;
    virtual void SetCfaOffset(CfiNameRef cfa, int32_t offset) = 0;
    virtual void SetCfaBase(CfiNameRef cfa, CfiNameRef resource) = 0;
};

class BtCallingConvention : public BtCallingConventionBuilder {
public:
    struct Declaration {
        enum Kind : int32_t { kUsed = 1, kNotused = 2, kOffset = 3, kBase = 4 };
        CfiNameRef cfa;
        int32_t kind = kUsed;
        int32_t offset = 0;
        CfiNameRef resource;
    };

    explicit BtCallingConvention(const BtFrameDescription& description);
    BtCallingConvention(const BtCallingConvention&) = delete;
    BtCallingConvention& operator=(const BtCallingConvention&) = delete;

    // The row slots change the entry row.
    void SetValid(bool valid) override { entryRow_.SetValid(valid); }
    void SetCfa(CfiNameRef cfa, CfiNameRef resource, int32_t offset) override {
        entryRow_.SetCfa(cfa, resource, offset);
    }
    void SetCfaExpression(CfiNameRef cfa, const OgLocationExprRef& expression) override {
        entryRow_.SetCfaExpression(cfa, expression);
    }
    void SetUndefined(CfiNameRef resource) override { entryRow_.SetUndefined(resource); }
    void SetValue(CfiNameRef resource, const BtValue* value) override {
        entryRow_.SetValue(resource, value);
    }
    void SetConcat(CfiNameRef resource) override { entryRow_.SetConcat(resource); }
    // The CFA loses its rule in the entry row; the declaration is kept.
    void SetUsed(CfiNameRef cfa) override;
    void SetNotused(CfiNameRef cfa) override;
    // Kept as declarations only.
    void SetCfaOffset(CfiNameRef cfa, int32_t offset) override;
    void SetCfaBase(CfiNameRef cfa, CfiNameRef resource) override;

    // The declarations in order, then the entry row whole.
    void Replay(BtCallingConventionBuilder& builder) const;
    void ExportRow(BtRowBuilder& builder) const { entryRow_.Export(builder); }

    const BtFrameDescription& GetDescription() const { return description_; }
    const CfiNameTableRef& GetNames() const { return description_.names; }
    const BtRowData& GetEntryRow() const { return entryRow_; }
    const std::vector<Declaration>& GetDeclarations() const { return declarations_; }
    // The common block of call frame information, built on first use.
    OgCallFrameInfo::CommonRef GetCommon() const;

private:
    BtFrameDescription description_;
    BtRowData entryRow_;
    mutable OgCallFrameInfo::CommonRef common_;
    std::vector<Declaration> declarations_;
};

// The MAXQ convention of a function (or, without function information, of
// the module). Shared code that cross call makes keeps no register for its
// callers: it is their code moved out and may change any of them.
class TBtCallingConvention : public BtCallingConvention {
public:
    TBtCallingConvention(const TBeCfiResources& resources, const TEbkFunctionInfo* info,
                         const BtFrameDescription& description, bool sharedCode = false);
    TBtCallingConvention(const TBeCfiResources& resources, const TEbkFunctionInfo* info,
                         bool sharedCode = false)
        : TBtCallingConvention(resources, info, MaxqDescription(resources), sharedCode) {}

    // The MAXQ frame description: the set's table, code and data alignment 2,
    // the return address ?Ret17 in CODE.
    static BtFrameDescription MaxqDescription(const TBeCfiResources& resources);

    const TBeCfiResources& GetResources() const { return resources_; }

private:
    const TBeCfiResources& resources_;
    std::unique_ptr<BtValueTable> ownValues_;
};
