#pragma once

#include "assembler/AeLabelExpression.h"
#include "assembler/AoStream.h"
#include "assembler/OgAssemblerListFlags.h"
#include "parser/DiSourcePosition.h"

#include <cstdint>
#include <list>
#include <string>

class AcInstruction;

// Appends the address of a list line as "%06X" writes it (upper-case
// hexadecimal, at least six digits); every listed line has one.
void AcAppendListAddress(std::string& out, uint32_t address);
class AcListing;
class AcDumpContext;
class OgModuleReceiver;

// Every line the assembler reads becomes an item of the item list.
class AcAsmListItem {
public:
    explicit AcAsmListItem(const DiSourceRange& range);
    virtual ~AcAsmListItem();
    AcAsmListItem(const AcAsmListItem&) = delete;
    AcAsmListItem& operator=(const AcAsmListItem&) = delete;

    virtual int Size(bool estimate, int& sizeDetail);
    virtual bool IsSizeFixed();
    virtual void NextLocation(AeValue64& out, const AeValue64& current);
    virtual void WriteModuleInfo(OgModuleReceiver* receiver);
    virtual void CheckModuleInfo(OgModuleReceiver* receiver);
    virtual AcInstruction* AsInstruction();
    // The number of the module a MODULE or NAME item opens, else -1.
    virtual int ModuleNumber() const { return -1; }
    virtual bool IsListed(AcListing& listing);
    virtual void DumpObjectCode(AcDumpContext& context, int type, int sizeDetail);
    virtual void WriteModuleHeader(OgModuleReceiver* receiver);
    virtual void OnAppend();
    virtual void CaptureExpansionText();
    virtual void ListTo(int pass, const AcListFlags& flags, int counter, AcListing& listing);
    virtual void FormatListLine(int pass, const AcListFlags& flags, AcListing& listing);
    virtual void GenerateListLine(AcListFlags& state);
    virtual void UpdateListState(AcListFlags& state);

    bool IsErroneous() const { return error_; }
    void SetErroneous() { error_ = true; }
    bool IsListingSuppressed() const { return listingSuppressed_; }
    void SuppressListing() { listingSuppressed_ = true; }
    const DiSourceRange& SourceRange() const { return range_; }
    void SetSourceRange(const DiSourceRange& range) { range_ = range; }
    void SetSegmentContext(void* context) { segmentContext_ = context; }
    bool FromExpansion() const { return fromExpansion_; }
    int SizeDetail() const { return sizeDetail_; }
    void SetSizeDetail(int detail) { sizeDetail_ = detail; }
    // The saved line, or the text of the source line at the range.
    std::string SourceText() const;
    // The listing shows the text in place of the line read.
    void KeepLineText(const std::string& text);
    // The expansion range for an item from an expansion, else the range.
    const DiSourceRange& ListPosition() const;

    // The three-column line: address, code and source text.
    static std::string FormatThreeColumns(const std::string& address, const std::string& code,
                                          const std::string& source);

protected:
    bool error_ = false;
    int sizeDetail_ = 0;
    void* segmentContext_ = nullptr;
    DiSourceRange range_;
    int expansionLine_ = 0;
    bool listingSuppressed_ = false;
    std::string savedLineText_;
    bool lineTextKept_ = false;
    DiSourceRange expansionRange_;
    bool fromExpansion_ = false;
    std::list<DiSourceRange> extraRanges_;
};

// An item that occupies a place in a segment.
class AcInstruction : public AcAsmListItem {
public:
    explicit AcInstruction(const DiSourceRange& range);
    ~AcInstruction() override;

    AcInstruction* AsInstruction() override { return this; }
    void OnAppend() override;
    void DumpObjectCode(AcDumpContext& context, int type, int sizeDetail) override;
    void FormatListLine(int pass, const AcListFlags& flags, AcListing& listing) override;

    virtual void SetLocation(const AeValue64& location);
    virtual void Location(AeValue64& out);
    virtual int LocationSegment();
    virtual void SetSegment(int segmentPart);
    // Places the item in a segment part of the compiler's output, whose
    // address the linker decides.
    void SetOutputPart(int part);
    virtual void AppendBytes(std::vector<uint8_t>& bytes);
    virtual bool CheckPlacement(int size, int sizeDetail);
    virtual void Encode(int size, int sizeDetail) = 0;
    virtual void MakeListLine(std::string& out);
    virtual void FormatInstructionLine(std::string& out, const OgAssemblerListFlags& flags);
    virtual void ListAddress(AeValue64& address, bool& hasAddress, bool& flag);
    virtual void ObjectCodeText(std::string& out);
    virtual void EndLocation(AeValue64& out);
    // The encode pass has taken the item's object code.
    virtual void Produced() {}

    AoStream& Stream() { return stream_; }
    AeLabelExpression& LocationExpression() { return location_; }
    int StoredSize() const { return size_; }
    void SetStoredSize(int size) { size_ = size; }
    void SetDefinesLocation() { definesLocation_ = true; }
    bool DefinesLocation() const { return definesLocation_; }
    // The nearest instruction of variable size before this item: its mark
    // (0 none, -1 not known yet) and its item.
    int32_t VariableMark() const { return variableMark_; }
    AcAsmListItem* VariableItem() const { return variableItem_; }
    void SetVariableMark(int32_t mark, AcAsmListItem* item);

protected:
    AoStream stream_;
    int size_ = 0;
    int placement_ = -1;
    AeLabelExpression location_;
    void* links_[2] = {nullptr, nullptr};
    bool definesLocation_ = false;
    bool moduleState_ = false;
    int32_t variableMark_ = -1;
    AcAsmListItem* variableItem_ = nullptr;
};

// A location mark: no bytes; its location is the address of the next item.
class AdPlc : public AcInstruction {
public:
    AdPlc() : AcInstruction(DiSourceRange()) {}
    void Encode(int, int) override {}
    // Appends a new mark at the range and returns its location expression.
    static const AeLabelExpression* Create(const DiSourceRange& range);
};
