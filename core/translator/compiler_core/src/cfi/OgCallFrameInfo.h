#pragma once
// Call frame information as the output writers and the assembler's CFI
// blocks exchange it: a stream of rules, rows of them separated by code
// addresses, over one names table; the per-function record that carries it
// to the writers; and the shared common blocks with the alignments, the
// return address and the initial row.

#include "cfi/CfiNameTable.h"
#include "output/OgLocationExpr.h"
#include "util/GeRcObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class PaFunctionSymbol;

// The rules of one row, one operation per rule.
class OgCallFrameInfoRowBuilder {
public:
    virtual ~OgCallFrameInfoRowBuilder() = default;
    virtual void Valid() = 0;
    virtual void Invalid() = 0;
    // The CFA equals the resource plus the offset.
    virtual void Cfa(CfiNameRef cfa, CfiNameRef resource, int32_t offset) = 0;
    virtual void Used(CfiNameRef cfa) = 0;
    virtual void CfaExpression(CfiNameRef cfa, const OgLocationExprRef& expression) = 0;
    virtual void Notused(CfiNameRef cfa) = 0;
    virtual void Undefined(CfiNameRef resource) = 0;
    virtual void SameValue(CfiNameRef resource) = 0;
    // The caller's value is in the frame cell at the offset from the CFA.
    virtual void Frame(CfiNameRef resource, CfiNameRef cfa, int32_t offset) = 0;
    // The caller's value is in the other resource (or frame cell).
    virtual void ResourceRule(CfiNameRef resource, CfiNameRef other) = 0;
    virtual void Concat(CfiNameRef resource) = 0;
    virtual void ExpressionRule(CfiNameRef resource, const OgLocationExprRef& expression) = 0;
    virtual void RememberState() = 0;
    virtual void RestoreState() = 0;
};

class OgCallFrameInfoBuilder : public OgCallFrameInfoRowBuilder {
public:
    // The rules that follow form the row that starts at this code address.
    virtual void StartRow(uint32_t address) = 0;
};

// The encoded rules: an opcode byte, then unsigned LEB128 operands
// (resource and CFA indexes, offsets as their 32-bit pattern).
class OgCallFrameInfoData : public OgCallFrameInfoBuilder {
public:
    enum Opcode : uint8_t {
        kStartRow = 0,
        kValid,
        kInvalid,
        kFrame,
        kUndefined,
        kSameValue,
        kResourceRule,
        kConcat,
        kExpressionRule,
        kCfa,
        kUsed,
        kCfaExpression,
        kNotused,
        kRememberState,
        kRestoreState,
    };

    // Replays the stream one row at a time.
    class RowReader {
    public:
        explicit RowReader(const OgCallFrameInfoData& data) : data_(&data) {}
        // Replays the rules up to the next row start; returns the address
        // at which that row starts, or -1 at the end of the stream.
        int64_t ReadRow(OgCallFrameInfoRowBuilder& builder);

    private:
        const OgCallFrameInfoData* data_;
        size_t position_ = 0;
        size_t nextExpression_ = 0;
        uint32_t address_ = 0;
    };

    explicit OgCallFrameInfoData(const CfiNameTableRef& names = CfiNameTableRef());

    void Valid() override { Put(kValid); }
    void Invalid() override { Put(kInvalid); }
    void Cfa(CfiNameRef cfa, CfiNameRef resource, int32_t offset) override;
    void Used(CfiNameRef cfa) override;
    void CfaExpression(CfiNameRef cfa, const OgLocationExprRef& expression) override;
    void Notused(CfiNameRef cfa) override;
    void Undefined(CfiNameRef resource) override;
    void SameValue(CfiNameRef resource) override;
    void Frame(CfiNameRef resource, CfiNameRef cfa, int32_t offset) override;
    // A resource held in itself is written as SameValue.
    void ResourceRule(CfiNameRef resource, CfiNameRef other) override;
    void Concat(CfiNameRef resource) override;
    void ExpressionRule(CfiNameRef resource, const OgLocationExprRef& expression) override;
    void RememberState() override;
    void RestoreState() override;
    void StartRow(uint32_t address) override;

    // The whole stream; rules before the first row start go out without a
    // StartRow.
    void Replay(OgCallFrameInfoBuilder& builder) const;
    // The rules of a stream that holds one row only.
    void ReplaySingleRow(OgCallFrameInfoRowBuilder& builder) const;

    const std::vector<uint8_t>& GetCode() const { return code_; }
    const std::vector<OgLocationExprRef>& GetExpressions() const { return expressions_; }
    const CfiNameTableRef& GetNames() const { return names_; }
    uint32_t GetAddress() const { return address_; }
    int32_t GetDepth() const { return depth_; }

    // Code bytes, address, flag, depth, then the expressions: equal bytes
    // with other expressions are other rules.
    bool Equals(const OgCallFrameInfoData& other) const { return Compare(other) == 0; }
    bool Less(const OgCallFrameInfoData& other) const { return Compare(other) < 0; }
    int Compare(const OgCallFrameInfoData& other) const;

private:
    void Put(uint8_t byte) { code_.push_back(byte); }
    void PutNumber(uint32_t value);
    // Replays one rule at position; false at a row start (not consumed).
    bool ReplayRule(size_t& position, size_t& nextExpression,
                    OgCallFrameInfoRowBuilder& builder) const;
    uint32_t ReadNumber(size_t& position) const;

    std::vector<uint8_t> code_;
    std::vector<OgLocationExprRef> expressions_;
    uint32_t address_ = 0;
    uint8_t flag_ = 1;
    int32_t depth_ = 0;
    CfiNameTableRef names_;
};

class OgCallFrameInfo : public OgCallFrameInfoData {
public:
    class Common;
    using CommonRef = GeRcRef<const Common>;

    explicit OgCallFrameInfo(const CommonRef& common = CommonRef(), uint32_t size = 0,
                             const PaFunctionSymbol* function = nullptr);
    OgCallFrameInfo(const OgCallFrameInfo& other) = default;
    OgCallFrameInfo& operator=(const OgCallFrameInfo& other);

    const CommonRef& GetCommon() const { return common_; }
    uint32_t GetSize() const { return size_; }
    const PaFunctionSymbol* GetFunction() const { return function_; }
    // Set by the output when it files the information as a picker block.
    bool IsPicker() const { return picker_ != 0; }
    void SetPicker() { picker_ = 1; }
    size_t GetEntryCount() const { return entries_.size(); }
    const std::pair<uint32_t, uint32_t>& GetEntry(size_t i) const { return entries_[i]; }
    void AppendEntry(uint32_t first, uint32_t second) { entries_.emplace_back(first, second); }
    RowReader NewRowReader() const { return RowReader(*this); }

private:
    CommonRef common_;
    uint32_t size_;
    const PaFunctionSymbol* function_;
    uint8_t picker_ = 0;
    std::vector<std::pair<uint32_t, uint32_t>> entries_;
};

// A common block: basic, with its own alignments and return address, or
// extending another block, whose initial row comes before its own.
class OgCallFrameInfo::Common : public GeRcObjectShare {
public:
    class Impl;

    static CommonRef MakeBasic(const CfiNameTableRef& names, uint32_t link, uint32_t codeAlignment,
                               int32_t dataAlignment, CfiNameRef returnAddress,
                               int32_t returnAddressSegmentKind,
                               const OgCallFrameInfoData& initialRow);
    static CommonRef MakeBasicWithoutLink(const CfiNameTableRef& names, uint32_t codeAlignment,
                                          int32_t dataAlignment, CfiNameRef returnAddress,
                                          int32_t returnAddressSegmentKind,
                                          const OgCallFrameInfoData& initialRow);
    static CommonRef MakeExtended(const CommonRef& extended, const CfiNameTableRef& names,
                                  const OgCallFrameInfoData& initialRow);

    explicit Common(std::unique_ptr<Impl> impl);
    ~Common() override;

    const CfiNameTableRef& GetNames() const;
    uint32_t GetLink() const;
    uint32_t GetCodeAlignment() const;
    int32_t GetDataAlignment() const;
    CfiNameRef GetReturnAddress() const;
    int32_t GetReturnAddressSegmentKind() const;
    // Empty for a basic block.
    CommonRef GetExtended() const;
    const OgCallFrameInfoData& GetInitialRow() const;
    void ReplayInitialRow(OgCallFrameInfoRowBuilder& builder) const;

    bool Equals(const Common& other) const;
    // An extended block first; otherwise the larger key first.
    bool Less(const Common& other) const;

private:
    std::unique_ptr<Impl> impl_;
};

class OgCallFrameInfo::Common::Impl {
public:
    class Base;
    class Extended;

    Impl(const CfiNameTableRef& names, uint32_t link, const OgCallFrameInfoData& initialRow)
        : names(names), link(link), initialRow(initialRow) {}
    virtual ~Impl() = default;
    virtual uint32_t CodeAlignment() const = 0;
    virtual int32_t DataAlignment() const = 0;
    virtual CfiNameRef ReturnAddress() const = 0;
    virtual int32_t ReturnAddressSegmentKind() const = 0;
    virtual CommonRef ExtendedBlock() const { return CommonRef(); }
    virtual bool EqualsExtended(const Extended& other) const;
    virtual bool EqualsBasic(const Base& other) const;
    virtual bool Equals(const Impl& other) const = 0;
    // This orders after (is larger than) the other.
    virtual bool LessAfterExtended(const Extended& other) const;
    virtual bool LessAfterBasic(const Base& other) const;
    virtual bool Less(const Impl& other) const = 0;
    virtual void ReplayInitialRow(OgCallFrameInfoRowBuilder& builder) const;

    CfiNameTableRef names;
    uint32_t link;
    OgCallFrameInfoData initialRow;
};

class OgCallFrameInfo::Common::Impl::Base : public Impl {
public:
    Base(const CfiNameTableRef& names, uint32_t link, uint32_t codeAlignment,
         int32_t dataAlignment, CfiNameRef returnAddress, int32_t segmentKind,
         const OgCallFrameInfoData& initialRow)
        : Impl(names, link, initialRow), codeAlignment(codeAlignment),
          dataAlignment(dataAlignment), returnAddress(returnAddress), segmentKind(segmentKind) {}
    uint32_t CodeAlignment() const override { return codeAlignment; }
    int32_t DataAlignment() const override { return dataAlignment; }
    CfiNameRef ReturnAddress() const override { return returnAddress; }
    int32_t ReturnAddressSegmentKind() const override { return segmentKind; }
    bool EqualsBasic(const Base& other) const override;
    bool Equals(const Impl& other) const override { return other.EqualsBasic(*this); }
    bool LessAfterBasic(const Base& other) const override;
    bool Less(const Impl& other) const override { return other.LessAfterBasic(*this); }

    uint32_t codeAlignment;
    int32_t dataAlignment;
    CfiNameRef returnAddress;
    int32_t segmentKind;
};

class OgCallFrameInfo::Common::Impl::Extended : public Impl {
public:
    Extended(const CommonRef& extended, const CfiNameTableRef& names,
             const OgCallFrameInfoData& initialRow)
        : Impl(names, extended->GetLink(), initialRow), extended(extended) {}
    uint32_t CodeAlignment() const override { return extended->GetCodeAlignment(); }
    int32_t DataAlignment() const override { return extended->GetDataAlignment(); }
    CfiNameRef ReturnAddress() const override { return extended->GetReturnAddress(); }
    int32_t ReturnAddressSegmentKind() const override {
        return extended->GetReturnAddressSegmentKind();
    }
    CommonRef ExtendedBlock() const override { return extended; }
    bool EqualsExtended(const Extended& other) const override;
    bool Equals(const Impl& other) const override { return other.EqualsExtended(*this); }
    bool LessAfterExtended(const Extended& other) const override;
    bool Less(const Impl& other) const override { return other.LessAfterExtended(*this); }
    void ReplayInitialRow(OgCallFrameInfoRowBuilder& builder) const override;

    CommonRef extended;
};

// A cross-call routine that a block of call frame information refers to.
struct OgLabelSource {
    std::string name;
};
