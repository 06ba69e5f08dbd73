/*
 * Turns call frame data into directive text at two levels. One class formats single rules. The
 * other, the block writer, drives it for whole blocks and sends names and common blocks to one
 * buffer and function blocks to another. Opening a function block first writes the common block it
 * uses, which in turn writes its names block and its base, and the maps keep equal blocks from
 * being written twice. After that, rows are timed by offset: the caller advances the open blocks
 * by each instruction's size, then asks for due rows and due block ends.
 */
#include "output/OgCallFrameInfoDirectives.h"

#include "output/OgAssemblerListingFilter.h"

#include <cctype>
#include <sstream>

namespace {

// Resources inside expressions are written as rule operands are.
class CfiNameFilter : public OgLocationExpr::NameFilter {
public:
    void Print(std::ostream& os, CfiNameRef resource) const override {
        os << OgCallFrameInfoDirectives::QuoteCfiName(resource);
    }
};

std::string Signed(int32_t value) {
    return std::to_string(value);
}

} // namespace

std::string OgCallFrameInfoDirectives::QuoteAsmName(const std::string& name) {
    // The parameter is unsigned char because std::isalpha and std::isdigit are undefined for
    // negative char values, which bytes above 127 can be.
    auto first = [](unsigned char c) { return std::isalpha(c) || c == '_' || c == '?'; };
    auto rest = [&](unsigned char c) { return first(c) || std::isdigit(c); };
    bool plain = !name.empty() && first(static_cast<unsigned char>(name[0]));
    for (size_t i = 1; plain && i < name.size(); ++i)
        plain = rest(static_cast<unsigned char>(name[i]));
    if (plain)
        return name;
    // An empty name also ends up here and gives two backquotes with nothing between. A name such
    // as 1x becomes `1x`, and a`b becomes `a\`b`.
    std::string quoted = "`";
    for (char c : name) {
        if (c == '`' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "`";
}

// Only the own name is quoted, and the text from the first colon on is appended as it is. With own
// name R.1 and resource name R.1:x the result is `R.1`:x. Quoting the whole text would pull the
// colon inside the backquotes, since a colon is not a plain name character. A frame cell leaves
// the own name empty, so its text is quoted as a whole.
std::string OgCallFrameInfoDirectives::QuoteCfiName(CfiNameRef resource) {
    std::string text = resource.GetResourceName();
    const std::string own = resource.IsFrameCell() ? std::string() : resource.GetEntry()->name;
    size_t colon = text.find(':');
    if (colon != std::string::npos && !own.empty() && text.compare(0, own.size(), own) == 0)
        return QuoteAsmName(own) + text.substr(colon);
    return QuoteAsmName(text);
}

std::string OgCallFrameInfoDirectives::Expression(const OgLocationExprRef& expression) const {
    std::ostringstream os;
    CfiNameFilter filter;
    // A null expression is allowed and gives an empty string, so the directive then ends after the
    // name and a space.
    if (expression)
        OgLocationExpr::PrintAsm(*expression, os, &filter);
    return os.str();
}

void OgCallFrameInfoDirectives::Cfa(CfiNameRef cfa, CfiNameRef resource, int32_t offset) {
    Line(cfa.GetDisplayName() + " " + QuoteCfiName(resource) + "+" + Signed(offset));
}

void OgCallFrameInfoDirectives::CfaExpression(CfiNameRef cfa, const OgLocationExprRef& expression) {
    Line(cfa.GetDisplayName() + " " + Expression(expression));
}

void OgCallFrameInfoDirectives::Undefined(CfiNameRef resource) {
    Line(QuoteCfiName(resource) + " Undefined");
}

void OgCallFrameInfoDirectives::SameValue(CfiNameRef resource) {
    Line(QuoteCfiName(resource) + " SameValue");
}

void OgCallFrameInfoDirectives::Frame(CfiNameRef resource, CfiNameRef cfa, int32_t offset) {
    Line(QuoteCfiName(resource) + " Frame(" + cfa.GetDisplayName() + ", " + Signed(offset) + ")");
}

void OgCallFrameInfoDirectives::ResourceRule(CfiNameRef resource, CfiNameRef other) {
    Line(QuoteCfiName(resource) + " " + other.GetResourceName());
}

void OgCallFrameInfoDirectives::Concat(CfiNameRef resource) {
    Line(QuoteCfiName(resource) + " Concat");
}

void OgCallFrameInfoDirectives::ExpressionRule(CfiNameRef resource,
                                               const OgLocationExprRef& expression) {
    Line(QuoteCfiName(resource) + " " + Expression(expression));
}

// ---------------------------------------------------------------------------
// Blocks

std::string OgCfiDirectiveWriter::WriteNamesBlock(const CfiNameTableRef& names) {
    std::string baseName;
    const CfiNameTableRef& base = names->GetBase();
    if (!base.IsEmpty())
        baseName = WriteNamesBlock(base);
    if (auto found = namesBlocks_.find(names); found != namesBlocks_.end())
        return found->second;
    std::string name = "cfiNames" + std::to_string(namesBlocks_.size());
    namesBlocks_.emplace(names, name);

    Empty(declarations_);
    Line(declarations_, "Names " + name + (base.IsEmpty() ? "" : " Extends " + baseName));
    // A table's indexes start with those of its base, so counting from the base's size lists just
    // the additions. With 2 base frames out of 3, index 2 alone is written.
    const uint32_t baseCfas = base.IsEmpty() ? 0 : base.GetCfaCount();
    for (uint32_t i = baseCfas; i < names.GetCfaCount(); ++i) {
        CfiNameRef cfa = names.GetCfa(i);
        std::string text;
        if (cfa.IsStackFrame())
            text = "StackFrame " + cfa.GetDisplayName() + " " +
                   cfa.GetCfaResource().GetResourceName() + " " +
                   OgAsmSegmentTypeName(cfa.GetCfaSegmentKind());
        else if (cfa.IsStaticOverlay())
            text = "StaticOverlayFrame " + cfa.GetDisplayName() + " " + cfa.GetEntry()->name;
        else if (cfa.IsBaseAddress())
            text = "BaseAddress " + cfa.GetDisplayName() + " " +
                   OgAsmSegmentTypeName(cfa.GetCfaSegmentKind());
        Line(declarations_, text);
    }

    // Runs of plain and of virtual resources share lines shorter than 72
    // characters; a frame cell stands on a line of its own.
    const uint32_t baseResources = base.IsEmpty() ? 0 : base.GetResourceCount();
    std::string open;
    int openKind = -1;
    // Does nothing when no run is open, so it can be called before each new run and once at the
    // end. Resetting the kind keeps a resource after a frame cell from joining the run before it.
    auto endLine = [&] {
        if (!open.empty()) {
            Line(declarations_, open);
        }
        open.clear();
        openKind = -1;
    };
    for (uint32_t i = baseResources; i < names.GetResourceCount(); ++i) {
        CfiNameRef r = names.GetResource(i);
        if (r.IsFrameCell()) {
            endLine();
            Line(declarations_, "FrameCell " + r.GetResourceName() + " " +
                                    r.GetFrameCellCfa().GetDisplayName() + "(" +
                                    Signed(r.GetFrameCellOffset()) + "):" +
                                    Signed(static_cast<int32_t>(r.GetSize())));
            continue;
        }
        int kind = r.IsVirtual() ? 1 : 0;
        std::string item = OgCallFrameInfoDirectives::QuoteAsmName(r.GetEntry()->name) + ":" +
                           std::to_string(r.GetSize());
        // The sum is the full line length: keyword, space, run so far, comma and space, new item.
        // With the keyword CFI, a run of 60 and an item of 5 give 71 and still fit; an item of 6
        // starts a new line.
        if (kind == openKind && keyword_.size() + 1 + open.size() + 2 + item.size() < 72) {
            open += ", " + item;
            continue;
        }
        endLine();
        open = (kind ? "VirtualResource " : "Resource ") + item;
        openKind = kind;
    }
    endLine();
    // Parts need a second pass because they refer to resources by name, and by now the block has
    // declared all of its own.
    for (uint32_t i = baseResources; i < names.GetResourceCount(); ++i) {
        CfiNameRef r = names.GetResource(i);
        uint32_t parts = r.GetPartCount();
        if (parts == 0)
            continue;
        std::string text = "ResourceParts " + OgCallFrameInfoDirectives::QuoteCfiName(r) + " ";
        for (uint32_t p = 0; p < parts; ++p)
            text += (p ? ", " : "") + OgCallFrameInfoDirectives::QuoteCfiName(r.GetPart(p));
        Line(declarations_, text);
    }
    Line(declarations_, "EndNames " + name);
    return name;
}

// The name is registered before the recursion but the text is written after it. An extending block
// can thus be cfiCommon0 and its base cfiCommon1, while the base still comes first in the buffer.
// Numbers here do not show the order of the text.
std::string OgCfiDirectiveWriter::WriteCommonBlock(const OgCallFrameInfo::CommonRef& common) {
    if (auto found = commonBlocks_.find(common); found != commonBlocks_.end())
        return found->second;
    std::string name = "cfiCommon" + std::to_string(commonBlocks_.size());
    commonBlocks_.emplace(common, name);
    std::string names = WriteNamesBlock(common->GetNames());
    OgCallFrameInfo::CommonRef extended = common->GetExtended();
    std::string base = extended ? WriteCommonBlock(extended) : std::string();

    Empty(declarations_);
    Line(declarations_,
         "Common " + name + (extended ? " Extends " + base : std::string()) + " Using " + names);
    // An extending block leaves out the alignments and the return address; these are written for
    // the block at the root of the chain.
    if (!extended) {
        Line(declarations_, "CodeAlign " + std::to_string(common->GetCodeAlignment()));
        Line(declarations_, "DataAlign " + Signed(common->GetDataAlignment()));
        Line(declarations_, "ReturnAddress " + common->GetReturnAddress().GetResourceName() + " " +
                                OgAsmSegmentTypeName(common->GetReturnAddressSegmentKind()));
    }
    // An extending block's own rules: the base's come with its name.
    {
        OgCallFrameInfoDirectives directives(keyword_, line_, declarations_);
        common->GetInitialRow().ReplaySingleRow(directives);
    }
    Line(declarations_, "EndCommon " + name);
    Empty(declarations_);
    return name;
}

void OgCfiDirectiveWriter::BeginFunctionBlock(const OgCallFrameInfo& info,
                                              const std::string& function,
                                              const std::vector<std::string>& conditionLabels) {
    // One counter serves all three kinds, so the numbers are unique across them, as in cfiBlock0,
    // cfiPicker1, cfiCond2. A picker keeps its name and directive even when condition labels are
    // given.
    std::string name = (info.IsPicker()              ? "cfiPicker"
                        : !conditionLabels.empty()   ? "cfiCond"
                                                     : "cfiBlock") +
                       std::to_string(blockCounter_++);
    std::string common = WriteCommonBlock(info.GetCommon());
    Line(body_, "Block " + name + " Using " + common);
    // Must be worked out before the new block joins the list: a block opened alone needs no name
    // in front of its lines, one opened beside others does.
    std::string prefix = open_.empty() ? std::string() : "(" + name + ") ";
    open_.emplace_back(info);
    OpenBlock& block = open_.back();
    block.end = info.GetSize();
    block.name = name;
    Line(body_, prefix + (function.empty() ? std::string("NoFunction") : "Function " + function));
    if (info.IsPicker()) {
        Line(body_, prefix + "Picker");
    } else if (!conditionLabels.empty()) {
        std::string text = prefix + "Conditional ";
        for (size_t i = 0; i < conditionLabels.size(); ++i)
            text += (i ? ", " : "") + conditionLabels[i];
        Line(body_, text);
    }
    // A new block has offset 0 and its next row at 0, so its first row is written at once. A block
    // of size 0 is also closed here, before any instruction.
    WriteDueRows();
    EndDueBlocks();
}

// Offsets count from each block's own start. If a second block opens when the first is at 4, an
// instruction of 2 bytes moves them to 6 and 2.
void OgCfiDirectiveWriter::AdvanceBlocks(uint32_t size) {
    for (OpenBlock& block : open_)
        block.offset += size;
}

void OgCfiDirectiveWriter::WriteDueRows() {
    for (OpenBlock& block : open_) {
        // A negative next means that the block has no more rows. The match is exact, so advances
        // have to land on each row start: if the next row is at 6, nothing is written at 4 and the
        // row comes out at 6.
        if (block.next < 0 || block.offset != block.next)
            continue;
        // Chosen anew for each row, so a block that began alone gets its name in front while
        // another is open and drops it again once that one has ended.
        std::string prefix = keyword_ + (open_.size() > 1 ? " (" + block.name + ")" : "");
        OgCallFrameInfoDirectives directives(prefix, line_, body_);
        block.next = block.rows.ReadRow(directives);
    }
}

// Run this after the due rows, because a closed block is erased along with its row reader and a
// row starting at its end offset would be lost.
void OgCfiDirectiveWriter::EndDueBlocks() {
    for (auto it = open_.begin(); it != open_.end();) {
        if (it->offset != it->end) {
            ++it;
            continue;
        }
        Line(body_, "EndBlock " + it->name);
        // Erasing returns the following entry, so the iterator is stepped by hand only for blocks
        // that stay open.
        it = open_.erase(it);
    }
}
