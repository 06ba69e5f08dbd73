// The assembler-source writer: header, declarations, names, segment parts
// with their labels, lines and calls, and the C source as comments.
#include "output/OgAssemblerListingFilter.h"

#include "assembler/OgFileStream.h"
#include "assembler/OgListingFilter.h"
#include "backend/BeStackObject.h"
#include "console/MsConsole.h"
#include "output/OgAsmListingNames.h"
#include "output/OgAsmSource.h"
#include "output/OgCallFrameInfoDirectives.h"
#include "cfi/OgCallFrameInfo.h"
#include "output/OgAssemblerInterface.h"
#include "output/OgFunctionFlags.h"
#include "output/OgListingText.h"
#include "output/OgModuleFunctions.h"
#include "output/OgModuleLabels.h"
#include "output/OgNameHandler.h"
#include "output/OgSegmentPart.h"
#include "output/OgSettings.h"
#include "parser/DiStatement.h"
#include "parser/qor_specific/PaSymbolQor.h"

#include <bit>
#include <cctype>
#include <exception>
#include <iomanip>
#include <sstream>
#include <vector>

// Valid types run from 0 to 16. Any other value is reported and gives an empty name instead of
// reaching the table.
std::string OgAsmSegmentTypeName(int32_t type) {
    if (type < 0 || type > 16) {
        MsConsole::Instance().ReportInternalError("Output generator",
                                                  "Unknown segment type: " + std::to_string(type));
        return std::string();
    }
    return OgSegmentConstants::AsmName(type);
}

namespace {

// A key or value of a runtime-model line: a double quote or a backslash in
// it gets a backslash, so that the line can be assembled.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// Avoids AsmName(), which would mark the label used merely because it is printed. A null label
// gives an empty name.
std::string AsmLabelName(const OgAsmLabel* label) {
    if (!label)
        return std::string();
    if (auto* concrete = dynamic_cast<const OgAsmLabelConcrete*>(label))
        return concrete->PeekAsmName();
    return label->Name();
}

} // namespace

// Output is collected in separate streams because later events still add to earlier sections: the
// C++ notice, for instance, enters the header after the name lines have gone into the body.
// Finish() joins the streams in their final order.
class OgAssemblerListingFilter::Impl : public OgListingFilter {
public:
    Impl(bool withSource, bool includeHeaders, bool fullFile, const std::string& commentPrefix,
         int tabWidth, OgModuleLabels& labels, const OgModuleFunctionsQuery& functions,
         OgNameHandler* names, OgAssemblerInterface* assembler, const OgSettingsConcrete& settings,
         const std::map<std::string, std::string>& runtimeModel, std::ostream& out,
         const AcSourceLineLister::Source& source)
        : commentPrefix(commentPrefix), tabWidth(tabWidth), withSource(withSource),
          fullFile(fullFile), elfOutput(settings.elfOutput != 0),
          namesOff(settings.pelixLevel1 == 0 || settings.elfOutput != 0 || names == nullptr),
          labels(labels), functions(functions), names(names), assembler(assembler),
          settings(settings), runtimeModel(runtimeModel), out(out),
          lister(noMessages, *this, includeHeaders, body, source),
          lineWriter([this](std::ostream& os, const std::string& text) { WriteLine(os, text); }),
          cfi(Word(OgDirective::CFI), lineWriter, cfiBuffer, body) {
        writer.tabWidth = tabWidth;
        writer.assembler = assembler;
        writer.settings = &settings;
        // The default replay walks the handler's own names; SetNameReplay can replace it until
        // DeclarationsDone runs it.
        if (names)
            replayNames = [names](OgNameHandlerVisitor& visitor) { names->ForEachHolder(visitor); };
    }

    // The C source as comments.
    void ListSourceLine(std::ostream& os, const std::string& text, DiFile* file,
                        uint32_t line) override {
        if (line == 1 && file)
            os << commentPrefix << " " << file->Name() << "\n";
        // With a tab width of 8 and the prefix "//" the number gets 8 - 2 - 2 = 4 columns; prefix,
        // blank, number and blank then fill 8 columns, so the source text starts at the tab
        // column. A longer number pushes the text to the right.
        int width = std::max(0, tabWidth - static_cast<int>(commentPrefix.size()) - 2);
        std::string shown = OgExpandTabs(text);
        // A comment must not end in a line continuation.
        if (!shown.empty() && shown.back() == '\\')
            shown += ' ';
        os << commentPrefix << " " << std::setw(width) << line << " " << shown << "\n";
    }
    // The caret under a listed line, itself a comment, under the line's text.
    void ListMarkerLine(std::ostream& os, const std::string& text) override {
        // Pads to the same column at which ListSourceLine starts its text, so that the caret
        // stands under the right character.
        size_t column = static_cast<size_t>(std::max(tabWidth, 0));
        std::string lead = commentPrefix;
        if (lead.size() < column)
            lead.append(column - lead.size(), ' ');
        os << lead << OgExpandTabs(text) << "\n";
    }

    // One line body: texts that begin with white space or the comment
    // prefix stand as they are, others start at the tab column.
    void WriteLine(std::ostream& os, const std::string& text) const {
        // The cast matters: std::isspace is undefined for negative values, which a plain char
        // above 127 can have.
        bool asIs = !text.empty() && (std::isspace(static_cast<unsigned char>(text[0])) ||
                                      text.compare(0, commentPrefix.size(), commentPrefix) == 0);
        if (!asIs)
            os << std::setw(tabWidth) << ' ';
        os << text;
    }
    void Line(std::ostream& os, const std::string& text) const {
        WriteLine(os, text);
        os << "\n";
    }
    const std::string& Word(int index) const {
        return settings.directiveWords[static_cast<size_t>(index)];
    }
    std::string AsmSymbolName(const std::string& name) const {
        if (!assembler)
            return name;
        // The assembler hands over a newly allocated string, which the unique_ptr frees; null
        // means that the name can stand unchanged.
        std::unique_ptr<std::string> spelled(assembler->MakeSymbolName(name));
        return spelled ? *spelled : name;
    }
    // Declarations bound for the header. The stream is made on first use, so a null pointer means
    // that the group is empty and needs no separating blank line.
    std::ostream& Early() {
        if (!earlyDecls)
            earlyDecls = std::make_unique<std::ostringstream>();
        return *earlyDecls;
    }
    // Extern declarations whose label stands for a C++ name. They are kept apart because they must
    // follow the name lines in the body, whereas the early group goes into the header.
    std::ostream& Late() {
        if (!lateDecls)
            lateDecls = std::make_unique<std::ostringstream>();
        return *lateDecls;
    }

    // Enters the label under the index of its name; false when the key has
    // no symbol (then the label has no name to be found under).
    bool EnterName(OgAsmLabelConcrete* label, const OgNameKey& key) {
        if (!key.symbol || !names)
            return false;
        uint32_t index = names->GetKeyName(key);
        if (index == OgNameHandler::kNone)
            return false;
        if (writer.nameLabels.size() <= index)
            writer.nameLabels.resize(size_t(index) + 1, nullptr);
        // OgAsmListingNames takes a label found in this table as one the module really has, and so
        // writes the name's line and those of its parents. A later label with the same index
        // replaces the earlier one.
        writer.nameLabels[index] = label;
        return true;
    }

    // "FUNCTION" and the frame lines of a function label.
    void FunctionLines(std::ostream& os, OgAsmLabelConcrete* label, bool withLocals) {
        // Frame usage and flags are written for known functions in a full file that is not ELF
        // output; in other cases the label gets no extra lines.
        if (!fullFile || elfOutput || !functions.IsKnownFunction(label))
            return;
        uint32_t flags =
            OgFunctionFlags::Compute(label, labels.LabelOrigin(label), functions, settings);
        // The 0 in front keeps a hexadecimal value that starts with a letter from being read as a
        // symbol.
        Line(os,
             Word(OgDirective::FUNCTION) + " " + AsmLabelName(label) + ",0" + OgHex(flags) + "H");
        FrameLines(os, Word(OgDirective::ARGFRAME), functions.GetArgFrame(label));
        if (withLocals)
            FrameLines(os, Word(OgDirective::LOCFRAME), functions.GetLocMax(label));
    }
    void FrameLines(std::ostream& os, const std::string& keyword, const OgIdVector& usage) {
        // The stacks are numbered from 0 and the first null ends the list. A stack the function
        // does not use gets no line, and one without an owner gets an empty name.
        for (uint32_t i = 0; const OgFrameKind* stack = functions.GetStack(i); ++i) {
            uint32_t used = usage.Get(*stack);
            if (used == 0)
                continue;
            std::string owner = stack->Owner() ? stack->Owner()->Name() : std::string();
            Line(os, keyword + " " + owner + ", " + std::to_string(static_cast<int32_t>(used)) +
                         ", " + (stack->Kind() != 0 ? "STATIC" : "STACK"));
        }
    }

    // The directive of a segment part: into the header while the segments
    // are declared, else into the body.
    void SegmentLine(OgSegmentPart* part, int keyword, uint32_t alignment, int sortKind,
                     int rootFlag, bool absolute, uint32_t address, bool common, uint32_t origin) {
        // Stack segments are declared in the header but never selected in the body, so this test
        // applies outside the declaration pass alone.
        if (!inSegmentPartOutput && functions.IsStackSegment(part->Name()))
            return;
        // The same segment callbacks serve both passes: declaring all segments up front, and
        // switching to a segment before its contents. The flag set by SegmentDeclaration tells
        // them apart.
        std::ostream& os = inSegmentPartOutput ? static_cast<std::ostream&>(header) : body;
        if (!inSegmentPartOutput)
            os << "\n";
        std::string line = Word(keyword) + " " + AsmSymbolName(part->Name()) + ":" +
                           OgAsmSegmentTypeName(part->SegmentType());
        if (sortKind == 1)
            line += ":SORT";
        else if (sortKind == 2)
            line += ":REORDER";
        // Any value other than 0 and 1 leaves the root attribute out of the directive.
        if (rootFlag == 0)
            line += ":NOROOT";
        else if (rootFlag == 1)
            line += ":ROOT";
        // The directive takes the exponent, not the byte count: alignment 4 gives "(2)" and 1
        // gives "(0)". The value must be a power of two, since the count of trailing zero bits is
        // its exponent only then. Zero means that no alignment is stated.
        if (alignment != 0)
            line += "(" + std::to_string(std::countr_zero(alignment)) + ")";
        if (absolute)
            line += ",0" + OgHex(address) + "H";
        Line(os, line);
        if (common)
            Line(body, Word(OgDirective::ORG) + " " + std::to_string(origin));
    }

    void Names() {
        // Past this test the handler is not null, because namesOff is set when there is none; the
        // Count() call below relies on that.
        if (namesOff || !replayNames)
            return;
        {
            // The inner scope ends the visitor on purpose: its destructor writes the name lines,
            // and they must be in the body before DeclarationsDone appends the late externs that
            // follow them.
            OgAsmListingNames visitor(writer, names->Count(), body);
            replayNames(visitor);
        }
        // The flags are complete only after the replay. The notice still ends up above the body,
        // since the header is a stream of its own.
        if (writer.noticeFlags[0] || writer.noticeFlags[1]) {
            Line(header, Word(OgDirective::ERROR));
            for (const char* text :
                 {"NOTE: This module defines or uses C++ features that are not",
                  "      accessible from assembler code. Assembling this file will",
                  "      not produce an equivalent object file to the one produced",
                  "      by the C++ compiler."})
                header << commentPrefix << text << "\n";
            header << "\n";
        }
    }

    void Finish() {
        // The rest of the C source is listed into the body, so this has to happen before the body
        // is copied to the output.
        if (withSource)
            lister.ListToEnd();
        out << header.str();
        if (fullFile)
            out << cfiBuffer.str();
        else
            out << "\n";
        out << body.str();
    }

    std::string commentPrefix;
    int tabWidth;
    bool withSource;
    bool fullFile;
    bool elfOutput;
    // Set at Pelix level 0, for ELF output and without a name handler. No name lines are written
    // then, and every extern goes into the early group.
    bool namesOff;
    OgModuleLabels& labels;
    const OgModuleFunctionsQuery& functions;
    OgNameHandler* names;
    OgAssemblerInterface* assembler;
    const OgSettingsConcrete& settings;
    std::map<std::string, std::string> runtimeModel;
    std::ostream& out;
    std::ostringstream header, cfiBuffer, body;
    std::unique_ptr<std::ostringstream> earlyDecls, lateDecls;
    OgAsmListingNames::Writer writer;
    std::function<void(OgNameHandlerVisitor&)> replayNames;
    bool inSegmentPartOutput = false;
    // The assembler source carries no diagnostics: they would not assemble.
    const std::vector<MsMessage> noMessages;
    // Members are initialised in the order of their declaration. The lister binds noMessages and
    // body, and cfi needs settings, lineWriter and both of its streams, so these must stay
    // declared above their users.
    AcSourceLineLister lister;
    OgCallFrameInfoDirectives::LineWriter lineWriter;
    OgCfiDirectiveWriter cfi;
};

// The listing header goes straight to the stream, ahead of everything Impl collects, which is not
// written until destruction.
OgAssemblerListingFilter::OgAssemblerListingFilter(
    bool withSource, bool includeHeaders, bool fullFile, const std::string& commentPrefix,
    int tabWidth, OgModuleLabels& labels, const OgModuleFunctionsQuery& functions,
    OgNameHandler* names, OgAssemblerInterface* assembler, const OgSettingsConcrete& settings,
    const std::map<std::string, std::string>& runtimeModel, const OgListingHeader& header,
    std::ostream& stream, const AcSourceLineLister::Source& source)
    : impl_(std::make_unique<Impl>(withSource, includeHeaders, fullFile, commentPrefix, tabWidth,
                                   labels, functions, names, assembler, settings, runtimeModel,
                                   stream, source)) {
    stream << header.Format();
}

OgAssemblerListingFilter::~OgAssemblerListingFilter() {
    // Left by an exception, the file is removed unfinished: its tail is not
    // written, and nothing may throw while the exception is on its way.
    if (std::uncaught_exceptions() == 0)
        impl_->Finish();
}

// Must be called before DeclarationsDone to have an effect. An empty function suppresses the name
// lines.
void OgAssemblerListingFilter::SetNameReplay(std::function<void(OgNameHandlerVisitor&)> replay) {
    impl_->replayNames = std::move(replay);
}

void OgAssemblerListingFilter::ModuleBegin(const std::string& moduleName, uint8_t programModule) {
    Impl& m = *impl_;
    m.Line(m.header, m.Word(programModule ? OgDirective::NAME : OgDirective::MODULE) + " " +
                         m.AsmSymbolName(moduleName));
    m.header << "\n";
    if (!m.fullFile || m.runtimeModel.empty())
        return;
    // The map is sorted by key, so the line order does not depend on the order in which the
    // attributes were set.
    for (const auto& [key, value] : m.runtimeModel)
        m.Line(m.header, m.Word(OgDirective::RTMODEL) + " " + Quoted(key) + ", " + Quoted(value));
    m.header << "\n";
}

void OgAssemblerListingFilter::ModuleEnd(bool lastModule, uint8_t hasStart, OgAsmLabel* startLabel,
                                         uint32_t startOffset) {
    Impl& m = *impl_;
    m.body << "\n";
    std::string line = m.Word(lastModule ? OgDirective::END : OgDirective::ENDMOD);
    if (hasStart) {
        // The offset is read as signed: 0xFFFFFFFC is -4 and is written as " - 4" after the label.
        // A zero offset adds nothing.
        int32_t offset = static_cast<int32_t>(startOffset);
        line += " ";
        if (startLabel) {
            line += AsmLabelName(startLabel);
            if (offset > 0)
                line += " + " + std::to_string(offset);
            else if (offset < 0)
                line += " - " + std::to_string(-static_cast<int64_t>(offset));
        } else {
            // Without a label the offset itself is the start address, so it is written even when
            // it is zero.
            line += std::to_string(offset);
        }
    }
    m.Line(m.body, line);
}

void OgAssemblerListingFilter::SegmentDeclaration(OgSegmentPart* part, bool last) {
    Impl& m = *impl_;
    // While the flag is set, the segment callbacks that Accept leads to write into the header. The
    // previous value is restored at the end, so that later callbacks select segments in the body
    // again.
    bool saved = m.inSegmentPartOutput;
    m.inSegmentPartOutput = true;
    // A segment without a part in the module (a stack's) has nothing to say
    // what kind of segment it is: no directive.
    if (auto* concrete = dynamic_cast<OgSegmentPartConcrete*>(part))
        concrete->Accept(*this);
    if (last)
        m.header << "\n";
    m.inSegmentPartOutput = saved;
}

void OgAssemblerListingFilter::ExternalLabel(OgAsmLabelConcrete* label, int32_t,
                                             const std::string&) {
    Impl& m = *impl_;
    OgSymbolKey key = m.labels.LabelKey(label);
    // A label that could be entered under a name must wait for the name lines; one without a
    // symbol or a known name can be declared in the header at once.
    bool late = !m.namesOff && m.EnterName(label, OgNameKey{key.text, key.symbol});
    std::ostream& os = late ? m.Late() : m.Early();
    m.Line(os, m.Word(OgDirective::EXTERN) + " " + AsmLabelName(label));
    m.FunctionLines(os, label, false);
}

void OgAssemblerListingFilter::ExternalsDone() {
    Impl& m = *impl_;
    // Tests the pointers instead of calling Early() and Late(), which would create the streams and
    // leave a stray blank line for an empty group.
    if (m.earlyDecls)
        *m.earlyDecls << "\n";
    if (m.lateDecls)
        *m.lateDecls << "\n";
}

void OgAssemblerListingFilter::LabelDeclaration(OgAsmLabelConcrete* label, OgSegmentPart* part,
                                                uint32_t value, const std::string& nameText,
                                                bool isPublic) {
    Impl& m = *impl_;
    std::ostream& os = m.Early();
    if (isPublic) {
        auto* concrete = dynamic_cast<OgSegmentPartConcrete*>(part);
        // A missing part, or one that is not the module's own kind, has no weak kind to ask for
        // and is declared as an ordinary public label.
        int keyword = concrete && concrete->WeakKind() == 1   ? OgDirective::PUBWEAK
                      : concrete && concrete->WeakKind() == 2 ? OgDirective::MULTWEAK
                                                              : OgDirective::PUBLIC;
        m.Line(os, m.Word(keyword) + " " + AsmLabelName(label));
        if (!m.namesOff)
            m.EnterName(label, OgNameKey{nameText, m.labels.FindLabel(label).symbol});
    }
    // Local frame usage is included here, unlike for externals, because these labels are declared
    // by the module itself.
    m.FunctionLines(os, label, true);
    if (!part) {
        // An absolute value: "EQU" in the tab column, at least one blank
        // after the name.
        std::string name = AsmLabelName(label);
        // At a tab width of 8 the name "abc" gets 5 blanks, while a name of 8 or more characters
        // gets one. The value is written as signed, so 0xFFFFFFFF appears as -1.
        size_t column = static_cast<size_t>(std::max(m.tabWidth, 0));
        os << name << std::string(name.size() < column ? column - name.size() : 1, ' ')
           << m.Word(OgDirective::EQU) << " " << static_cast<int32_t>(value) << "\n";
    }
}

void OgAssemblerListingFilter::DeclarationsDone() {
    Impl& m = *impl_;
    // The names come first because they need the labels entered by the declarations before, and
    // because a C++ notice then stands above the early declarations in the header. After this call
    // both groups are closed: Finish() does not look at them, so a later declaration would be
    // lost.
    m.Names();
    if (!m.namesOff && m.lateDecls) {
        m.body << m.lateDecls->str();
        m.lateDecls.reset();
    }
    if (m.earlyDecls) {
        m.header << m.earlyDecls->str();
        m.earlyDecls.reset();
    }
}

bool OgAssemblerListingFilter::RelocatableSegmentBegin(OgSegmentPart* part, uint32_t alignment, int,
                                                       int sortKind, int rootFlag, uint8_t) {
    impl_->SegmentLine(part, OgDirective::RSEG, alignment, sortKind, rootFlag, false, 0, false, 0);
    return true;
}

// An absolute segment is placed by its address, so the alignment and sort arguments are passed as
// 0 and leave no trace in the directive.
bool OgAssemblerListingFilter::AbsoluteSegmentBegin(OgSegmentPart* part, uint32_t address,
                                                    int rootFlag, uint8_t) {
    impl_->SegmentLine(part, OgDirective::ASEGN, 0, 0, rootFlag, true, address, false, 0);
    return true;
}

// Passing true for common adds an ORG line with the origin after the directive, even when the
// origin is 0.
bool OgAssemblerListingFilter::CommonSegmentBegin(OgSegmentPart* part, uint32_t alignment,
                                                  uint32_t origin, int rootFlag, uint8_t) {
    impl_->SegmentLine(part, OgDirective::COMMON, alignment, 0, rootFlag, false, 0, true, origin);
    return true;
}

// Lists the C source into the body up to this position, so the comments stand above whatever is
// written next.
void OgAssemblerListingFilter::SourcePosition(const DiSourcePosition& position) {
    if (impl_->withSource)
        impl_->lister.ListUpTo(position);
}

void OgAssemblerListingFilter::StatementMarker(DiStatement* statement) {
    if (!impl_->withSource || !statement || statement->Underlying())
        return;
    DiSourceRange range = statement->Extent();
    // Listing goes to the end of the statement, so that one spanning several lines is shown whole
    // before its code.
    if (!range.IsEmpty())
        impl_->lister.ListUpTo(range.End());
}

void OgAssemblerListingFilter::Origin(uint32_t offset) {
    Impl& m = *impl_;
    m.Line(m.body, m.Word(OgDirective::ORG) + " " + std::to_string(static_cast<int32_t>(offset)));
}

void OgAssemblerListingFilter::LabelDefinition(OgAsmLabelConcrete* label) {
    Impl& m = *impl_;
    // A label of a symbol declared in a header, or nowhere, says what it is;
    // one the compiler made for itself has no declaration worth showing.
    PaSymbol* symbol = m.labels.LabelOrigin(label);
    if (symbol && !symbol->IsCompilerSpecial()) {
        DiSourceRange declared = symbol->Position();
        // A declaration at include level 1 is left out; one at level 2 or deeper, or without a
        // position, is shown above the label.
        if (declared.IsEmpty() || declared.Start().IncludeLevel() > 1) {
            std::string text;
            symbol->DeclarationText(text);
            m.body << m.commentPrefix << " " << text << "\n";
        }
    }
    m.body << AsmLabelName(label) << ":\n";
}

void OgAssemblerListingFilter::ModeDirective(int mode) {
    Impl& m = *impl_;
    m.Line(m.body, m.settings.ModeDirectiveText(mode));
}

void OgAssemblerListingFilter::InstructionLine(const OgAsmSource& item, uint32_t size) {
    Impl& m = *impl_;
    // The open frame blocks are advanced by the instruction's size first, but their rows are
    // written below its line, since they describe the state after it. Rows due at this address
    // must come before the blocks ending here are closed.
    m.cfi.AdvanceBlocks(size);
    m.Line(m.body, item.text);
    if (m.cfi.OpenBlockCount() != 0) {
        m.cfi.WriteDueRows();
        m.cfi.EndDueBlocks();
    }
}

void OgAssemblerListingFilter::CallSiteInfo(OgAsmLabel* caller, const OgIdVector& callerFrame,
                                            OgAsmLabel* callee,
                                            const OgIdVector& calleeArgumentFrame) {
    Impl& m = *impl_;
    if (!m.fullFile || m.elfOutput)
        return;
    std::string line = m.Word(OgDirective::FUNCALL) + " " + AsmLabelName(caller);
    // A call without a known callee label names the caller alone; the frame lines below are still
    // written.
    if (callee)
        line += ", " + AsmLabelName(callee);
    m.Line(m.body, line);
    m.FrameLines(m.body, m.Word(OgDirective::LOCFRAME), callerFrame);
    m.FrameLines(m.body, m.Word(OgDirective::ARGFRAME), calleeArgumentFrame);
}

// Function blocks, and the names and common blocks they use, are written
// into a full file only, and only at the second Pelix level.
void OgAssemblerListingFilter::DoCallFrameInfo(const OgCallFrameInfo& info,
                                               const std::vector<OgLabelSource>& labelSources) {
    Impl& m = *impl_;
    if (!m.fullFile || !m.settings.pelixLevel2 || !info.GetCommon())
        return;
    std::string function;
    // SymbolLabel takes a non-const symbol, hence the cast. Frame information without a function
    // symbol leaves the name empty.
    if (const PaFunctionSymbol* symbol = info.GetFunction())
        function = AsmLabelName(m.labels.SymbolLabel(
            const_cast<PaSymbol*>(static_cast<const PaSymbol*>(symbol))));
    std::vector<std::string> conditions;
    for (const OgLabelSource& source : labelSources)
        conditions.push_back(source.name);
    // From here on InstructionLine advances the block and ends it when it is due, so this must be
    // called before the function's first instruction is written.
    m.cfi.BeginFunctionBlock(info, function, conditions);
}
