#pragma once
// Call frame information in Pelix records: names blocks, common blocks and
// data blocks (tag D4h), register-location descriptors (tag D9h), and the
// instruction encoder that turns rows of rules into call frame instructions
// (shared with the DWARF writer, which turns the extensions off and renumbers
// the resources).

#include "cfi/CfiResourceList.h"
#include "cfi/OgCallFrameInfo.h"
#include "output/pelix/OgPelixFields.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// One row of rules, as the row builder hands them out.
class OgCfiRowData : public OgCallFrameInfoRowBuilder {
public:
    enum CfaKind : int32_t { kCfaNone = 0, kCfaRegister = 1, kCfaUsed = 2, kCfaExpression = 3,
                             kCfaNotUsed = 4 };
    enum RuleKind : int32_t { kNone = 0, kInFrame = 1, kUndefined = 2, kSameValue = 3,
                              kInResource = 4, kConcat = 5, kExpression = 6, kCfaValue = 7 };

    struct CfaRule {
        CfaRule() = default;
        explicit CfaRule(int32_t kind, CfiNameRef resource = CfiNameRef(), int32_t offset = 0,
                         OgLocationExprRef expression = OgLocationExprRef())
            : kind(kind), resource(resource), offset(offset), expression(expression) {}
        int32_t kind = kCfaNone;
        CfiNameRef resource;
        int32_t offset = 0;
        OgLocationExprRef expression;
        bool operator==(const CfaRule& other) const;
    };
    struct Rule {
        Rule() = default;
        explicit Rule(int32_t kind, CfiNameRef frame = CfiNameRef(), CfiNameRef other = CfiNameRef(),
                      int32_t offset = 0, OgLocationExprRef expression = OgLocationExprRef())
            : kind(kind), frame(frame), other(other), offset(offset), expression(expression) {}
        int32_t kind = kNone;
        CfiNameRef frame;
        CfiNameRef other;
        int32_t offset = 0;
        OgLocationExprRef expression;
        bool operator==(const Rule& other) const;
    };
    struct Row {
        std::vector<CfaRule> cfas;
        std::vector<Rule> rules;
        bool valid = true;
        bool operator==(const Row& other) const;
    };

    explicit OgCfiRowData(const CfiNameTableRef& names);

    void Valid() override { row_.valid = true; }
    void Invalid() override { row_.valid = false; }
    void Cfa(CfiNameRef cfa, CfiNameRef resource, int32_t offset) override;
    void Used(CfiNameRef cfa) override;
    void CfaExpression(CfiNameRef cfa, const OgLocationExprRef& expression) override;
    void Notused(CfiNameRef cfa) override;
    void Undefined(CfiNameRef resource) override { SetRule(resource, Rule{kUndefined}); }
    void SameValue(CfiNameRef resource) override { SetRule(resource, Rule{kSameValue}); }
    void Frame(CfiNameRef resource, CfiNameRef cfa, int32_t offset) override;
    void ResourceRule(CfiNameRef resource, CfiNameRef other) override;
    void Concat(CfiNameRef resource) override { SetRule(resource, Rule{kConcat}); }
    void ExpressionRule(CfiNameRef resource, const OgLocationExprRef& expression) override;
    void RememberState() override { saved_.push_back(row_); }
    void RestoreState() override;

    const CfiNameTableRef& GetNames() const { return names_; }
    const Row& GetRow() const { return row_; }
    void SetRow(const Row& row) { row_ = row; }

protected:
    void SetRule(CfiNameRef resource, const Rule& rule);
    // The stack pointer of a stack frame stands for the frame's CFA.
    void MarkStackPointer(CfiNameRef cfa);

    CfiNameTableRef names_;
    Row row_;
    std::vector<Row> saved_;
};

// Writes the changes of each row against the row written before it.
class OgPelixCfiInstructions : public OgCfiRowData {
public:
    // initial: the row the instructions start from and against which a rule
    // "back to its initial rule" is compared. remap: resource numbers of the
    // output (a resource without one gets no rule); none: the names-table
    // indexes. extensions: the operations beyond the base set may be written;
    // without them a resource whose new rule the base set cannot write
    // (saved at another frame, concatenated, an expression) becomes undefined.
    OgPelixCfiInstructions(const OgCallFrameInfo::Common& common, const Row& initial,
                           PelixBuffer& out, bool extensions = true,
                           const std::map<uint32_t, uint32_t>* remap = nullptr);

    // The rules that follow belong to the row at this address.
    void SetAddress(uint32_t address) { address_ = address; }
    // Writes the current row when it differs from the one written last.
    void Flush();
    // Writes the rows of a function's scope, each at its address, up to the
    // scope's code length.
    void EncodeRows(const OgCallFrameInfo& info);
    void RememberState() override;
    void RestoreState() override;
    bool ExtensionUsed() const { return extensionUsed_; }

    // The row a common block's rules start from: every resource at the
    // default rule (same value for 2, else undefined), no CFA rule.
    static Row ReferenceRow(const CfiNameTableRef& names, uint32_t defaultRule);
    // The initial row of a common block, whole (an extending block's base
    // first).
    static Row InitialRow(const OgCallFrameInfo::Common& common);
    // The parts of a resource that is not concatenated are undefined.
    static Row Adjusted(const CfiNameTableRef& names, const Row& row);

private:
    bool Number(CfiNameRef resource, uint64_t& number) const;
    void Advance();
    // Whether the instructions allowed have a form for the rule.
    bool Writable(const Rule& rule) const;
    void Unwritable(uint32_t resource, uint64_t number);
    void Expression(const OgLocationExprRef& expression);

    const OgCallFrameInfo::Common& common_;
    const std::map<uint32_t, uint32_t>* remap_;
    bool extensions_;
    Row last_;
    Row initial_;
    PelixBuffer& out_;
    uint32_t lastAddress_ = 0;
    uint32_t address_ = 0;
    bool extensionUsed_ = false;
};

// Writes the blocks of a module, each once, numbered in order of first use.
class OgPelixCfiWriter {
public:
    // frames: the section of names and common blocks; resources: the section
    // of register-location descriptors.
    OgPelixCfiWriter(PelixBuffer& frames, PelixBuffer& resources)
        : frames_(frames), resources_(resources) {}

    uint32_t NamesBlock(const CfiNameTableRef& names);
    uint32_t CommonBlock(const OgCallFrameInfo::CommonRef& common);
    // The data block of a function into destination. function: its symbol
    // index + 1, or 0; conditions: the location pairs of the condition
    // labels of a conditional block.
    void DataBlock(const OgCallFrameInfo& info, uint64_t function,
                   const std::vector<std::pair<uint32_t, uint32_t>>& conditions,
                   PelixBuffer& destination);
    // The number of the descriptor of a register location, written the
    // first time the location is met.
    uint32_t RegisterLocation(const CfiResourceList& location);

    // The default rule of a common block: 2 when more resources keep their
    // value than are undefined in its initial row, else 0.
    static uint32_t DefaultRule(const OgCallFrameInfo::Common& common);

private:
    struct NamesLess {
        bool operator()(const CfiNameTableRef& a, const CfiNameTableRef& b) const {
            return a.Less(b);
        }
    };
    struct CommonLess {
        bool operator()(const OgCallFrameInfo::CommonRef& a,
                        const OgCallFrameInfo::CommonRef& b) const {
            return a->Less(*b);
        }
    };

    PelixBuffer& frames_;
    PelixBuffer& resources_;
    std::map<CfiNameTableRef, uint32_t, NamesLess> names_;
    std::map<OgCallFrameInfo::CommonRef, uint32_t, CommonLess> commons_;
    std::map<std::vector<uint64_t>, uint32_t> locations_;
};

// Appends a record: the tag, the body's length, the body.
void OgPelixCfiRecord(uint8_t tag, const PelixBuffer& body, PelixBuffer& out);
