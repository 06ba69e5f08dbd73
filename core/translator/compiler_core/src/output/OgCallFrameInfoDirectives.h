#pragma once
// Call frame information as "CFI" directives of the assembler source: names
// blocks with the frames and resources of a names table, common blocks with
// the alignments, the return address and the initial rules, and one block
// per function scope whose rows are written between the instruction lines at
// the offsets where they start.

#include "cfi/OgCallFrameInfo.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// Writes the rules of one row position as directive lines.
class OgCallFrameInfoDirectives : public OgCallFrameInfoRowBuilder {
public:
    using LineWriter = std::function<void(std::ostream&, const std::string&)>;

    OgCallFrameInfoDirectives(const std::string& prefix, const LineWriter& line, std::ostream& out)
        : prefix_(prefix), line_(line), out_(out) {}

    void Valid() override { Line("Valid"); }
    void Invalid() override { Line("Invalid"); }
    void Cfa(CfiNameRef cfa, CfiNameRef resource, int32_t offset) override;
    void Used(CfiNameRef cfa) override { Line(cfa.GetDisplayName() + " Used"); }
    void CfaExpression(CfiNameRef cfa, const OgLocationExprRef& expression) override;
    void Notused(CfiNameRef cfa) override { Line(cfa.GetDisplayName() + " Notused"); }
    void Undefined(CfiNameRef resource) override;
    void SameValue(CfiNameRef resource) override;
    void Frame(CfiNameRef resource, CfiNameRef cfa, int32_t offset) override;
    void ResourceRule(CfiNameRef resource, CfiNameRef other) override;
    void Concat(CfiNameRef resource) override;
    void ExpressionRule(CfiNameRef resource, const OgLocationExprRef& expression) override;
    void RememberState() override { Line("RememberState"); }
    void RestoreState() override { Line("RestoreState"); }

    // The name unchanged when it is a plain assembler name (a letter, '_'
    // or '?' first, then letters, digits, '_' and '?'), else between
    // backquotes with backquotes and backslashes escaped.
    static std::string QuoteAsmName(const std::string& name);
    // A resource operand: its qualified name, the own-name part quoted.
    static std::string QuoteCfiName(CfiNameRef resource);

private:
    void Line(const std::string& text) {
        line_(out_, prefix_ + " " + text);
        out_ << "\n";
    }
    std::string Expression(const OgLocationExprRef& expression) const;

    std::string prefix_;
    const LineWriter& line_;
    std::ostream& out_;
};

// The call frame state of one assembler-source file: the names and common
// blocks written so far and the function blocks still open.
class OgCfiDirectiveWriter {
public:
    // keyword: the "CFI" directive word; declarations: the buffer of names
    // and common blocks; body: the buffer of function blocks and rows.
    OgCfiDirectiveWriter(const std::string& keyword, const OgCallFrameInfoDirectives::LineWriter& line,
                         std::ostream& declarations, std::ostream& body)
        : keyword_(keyword), line_(line), declarations_(declarations), body_(body) {}

    // Each writes its block once and returns its name.
    std::string WriteNamesBlock(const CfiNameTableRef& names);
    std::string WriteCommonBlock(const OgCallFrameInfo::CommonRef& common);
    // Opens the block of a function scope; function: the label name of its
    // function, empty for none.
    void BeginFunctionBlock(const OgCallFrameInfo& info, const std::string& function,
                            const std::vector<std::string>& conditionLabels);
    // Before an instruction line: every open block moves on by its size.
    void AdvanceBlocks(uint32_t size);
    // After it: the rows that start at the new offset, then the blocks that
    // end there.
    void WriteDueRows();
    void EndDueBlocks();

    size_t OpenBlockCount() const { return open_.size(); }

private:
    struct OpenBlock {
        OgCallFrameInfo info;
        OgCallFrameInfoData::RowReader rows;
        uint32_t offset = 0;
        int64_t next = 0;
        uint32_t end = 0;
        std::string name;
        explicit OpenBlock(const OgCallFrameInfo& i) : info(i), rows(info) {}
    };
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

    void Line(std::ostream& os, const std::string& text) const {
        line_(os, keyword_ + " " + text);
        os << "\n";
    }
    void Empty(std::ostream& os) const {
        line_(os, std::string());
        os << "\n";
    }

    std::string keyword_;
    const OgCallFrameInfoDirectives::LineWriter& line_;
    std::ostream& declarations_;
    std::ostream& body_;
    std::map<CfiNameTableRef, std::string, NamesLess> namesBlocks_;
    std::map<OgCallFrameInfo::CommonRef, std::string, CommonLess> commonBlocks_;
    uint32_t blockCounter_ = 0;
    // Entries never move: each reads its own copy of the rows.
    std::list<OpenBlock> open_;
};
