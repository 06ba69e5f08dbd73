/*
 * Turns symbols and names into assembler labels and records where each is defined or that it is
 * external. A symbol request goes through queries_ for its linkage, gets a name, possibly a unique
 * one, and lands in defined_ or externals_; symbolLabels_ remembers the answer so that the same
 * key yields the same label. Define later adds the part and offset, and uses give externals their
 * numbers. The Emit methods pass the results to the output filter, and externals must be numbered
 * before EmitExternals runs. labels_ owns the labels, while the other tables hold plain pointers
 * to them.
 */
#include "output/OgModuleLabels.h"

#include "console/MsConsole.h"
#include "output/OgAssemblerInterface.h"
#include "output/OgModuleFunctions.h"
#include "output/OgOutputFilter.h"
#include "output/OgSegmentPart.h"
#include "parser/qor_specific/PaQorViews.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

namespace {

// One counter serves every label set in the process, so numbers follow creation order across them.
// The function tables sort by this number.
uint32_t NextLabelNumber() {
    static uint32_t next = 0;
    return next++;
}

// These bits belong to label definitions. External entries use their own: 1 for a use that has
// been numbered, 2 for a function.
constexpr uint8_t kDefined = 1, kPublic = 2, kUsed = 4, kUniqueLocal = 8;

} // namespace

OgSymbolQueries OgQuerySymbol(PaSymbol* symbol) {
    // The bridge answers the name, the linkage, whether the symbol is a
    // function and whether this module defines it. Label texts, the naming
    // and spelling queries and segment-operator symbols are not given by the
    // C front end and read as false or none.
    OgSymbolQueries q;
    // Without a symbol the defaults stand, and the label's name then comes from the key's text
    // alone.
    if (!symbol)
        return q;
    if (const char* name = symbol->Name())
        q.name = name;
    // A class member is not global, but has the linkage of its class: an
    // external one makes its label public like a global's.
    bool global = symbol->IsGlobal() || PaMemberHasExternalLinkage(symbol);
    // A literal has no linkage: its label is local to the module.
    auto* object = dynamic_cast<PaVariableSymbolQor*>(symbol);
    bool literal = object && object->Constant();
    bool internal = !global || symbol->IsStatic() || literal;
    // linkageB is the narrower of the two: a symbol that is both global and static sets linkageA
    // only, while a non-global one without external class linkage sets both.
    q.linkageA = internal;
    q.linkageB = !global;
    q.hasFunction = symbol->AsFunctionSymbol() != nullptr;
    // A function with external linkage is not local.
    q.functionKindA = q.hasFunction && !internal;
    q.publicLinkage = !internal;
    q.definedInModule = symbol->IsDefined();
    return q;
}

// --- Labels -------------------------------------------------------------------

OgAsmLabelConcrete::OgAsmLabelConcrete(const std::string& name, bool external, bool rawName,
                                       OgAssemblerInterface* assembler)
    : name_(name), number_(NextLabelNumber()), external_(external ? 1 : 0),
      rawName_(rawName ? 1 : 0) {
    // A raw name is already in its final form and gets no assembler spelling. The assembler hands
    // over a new string, which the label then owns.
    if (!rawName && assembler)
        asmName_.reset(assembler->MakeSymbolName(name));
}

// Asking for the assembler name counts as a use: the mark is what later makes NumberUsedExternals
// give an external its number.
const std::string& OgAsmLabelConcrete::AsmName() {
    used_ = 1;
    return PeekAsmName();
}

// --- Module labels ----------------------------------------------------------

OgModuleLabels::OgModuleLabels(bool uniqueLocalNames, bool labelText,
                               OgAssemblerInterface* assembler)
    : uniqueLocalNames_(uniqueLocalNames), labelText_(labelText), assembler_(assembler),
      queries_(OgQuerySymbol) {}

OgModuleLabels::~OgModuleLabels() = default;

// Only creates and owns the label; the caller has to file it under defined_ or externals_ to make
// it findable.
OgAsmLabelConcrete* OgModuleLabels::MakeLabel(const std::string& name, bool external,
                                              bool rawName) {
    labels_.push_back(std::make_unique<OgAsmLabelConcrete>(name, external, rawName, assembler_));
    return labels_.back().get();
}

// Reserves the name, which is not the same as placing the label: unless the entry brings kDefined,
// that flag waits for Define. A name already taken fails the check and falls back to the existing
// label.
OgAsmLabelConcrete* OgModuleLabels::DefineNewLabel(const std::string& name,
                                                   const OgLabelDefinition& entry) {
    if (defined_.count(name)) {
        GeCheck(false, "OgModuleLabels -- label already defined");
        return defined_[name].label;
    }
    OgAsmLabelConcrete* label = MakeLabel(name, false, false);
    defined_.emplace(name, Defined{label, entry});
    return label;
}

// The entry counts only for a new name. An existing label keeps its flags, so a later request does
// not change a local label into a public one.
OgAsmLabelConcrete* OgModuleLabels::GetOrDefineLabel(const std::string& name,
                                                     const OgLabelDefinition& entry) {
    auto it = defined_.find(name);
    if (it != defined_.end())
        return it->second.label;
    return DefineNewLabel(name, entry);
}

// The first request fixes the label and its symbol. Later ones can only add the function bit, so a
// name first seen as plain and then called still counts as a function.
OgAsmLabelConcrete* OgModuleLabels::GetExternalLabel(const std::string& name, PaSymbol* symbol,
                                                     bool function) {
    auto it = externals_.find(name);
    if (it != externals_.end()) {
        if (function)
            it->second.entry.flags |= 2;
        return it->second.label;
    }
    OgAsmLabelConcrete* label = MakeLabel(name, true, false);
    OgExternalEntry entry;
    entry.text = name;
    entry.symbol = symbol;
    entry.flags = function ? 2 : 0;
    externals_.emplace(name, External{label, entry});
    return label;
}

OgAsmLabelConcrete* OgModuleLabels::GetExternal(const std::string& name) {
    return GetExternalLabel(name, nullptr, false);
}

OgAsmLabelConcrete* OgModuleLabels::GetUsedExternalFunction(const std::string& name) {
    OgAsmLabelConcrete* label = GetExternalLabel(name, nullptr, true);
    label->MarkUsed();
    return label;
}

std::string OgModuleLabels::MakeUniqueName(const std::string& text, bool forceSuffix) {
    bool identifierStart =
        !text.empty() && (text[0] == '_' || std::isalpha(static_cast<unsigned char>(text[0])));
    // Only 45 characters of the text are kept, so longer texts that agree that far share a base
    // and therefore a counter.
    std::string base = (identifierStart ? "??" : "?") + text.substr(0, 45);
    uint32_t index = 0, count = 0;
    auto counter = uniqueCounters_.find(base);
    if (counter != uniqueCounters_.end()) {
        // The index may wrap from its largest value to 0, and count records that. Without it the
        // wrapped index would look like the first request and yield the bare base again.
        index = counter->second.first + 1;
        count = counter->second.second + (index == 0 ? 1 : 0);
    }
    auto candidate = [&] {
        if (index == 0 && count == 0 && !forceSuffix)
            return base;
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "_%lu", static_cast<unsigned long>(index));
        return base + suffix;
    };
    std::string name = candidate();
    // A name of this form may have been defined by another route, so the counter alone does not
    // settle it.
    while (defined_.count(name)) {
        ++index;
        if (index == 0)
            ++count;
        name = candidate();
    }
    // Remembered even if the name goes to externals_, where the loop above does not look; the
    // counter then prevents a repeat.
    uniqueCounters_[base] = {index, count};
    return name;
}

OgModuleLabels::SymbolKeyId OgModuleLabels::IdOf(const OgSymbolKey& key) {
    // The shift by one keeps 0 for keys without a symbol, so a symbol with serial 0 is not
    // confused with them.
    return {key.symbol ? key.symbol->Serial() + 1 : 0, key.text};
}

// The first request for a key decides its name, flags and table; later ones get the same label
// whatever they ask for. A segment kind other than 0 selects a segment operator, and the rest are
// ordinary symbols.
OgAsmLabelConcrete* OgModuleLabels::SymbolLabel(const OgSymbolKey& key, bool externalRequest,
                                                bool forceDefinition) {
    SymbolKeyId id = IdOf(key);
    auto known = symbolLabels_.find(id);
    if (known != symbolLabels_.end())
        return known->second;
    OgSymbolQueries q = queries_(key.symbol);
    OgAsmLabelConcrete* label = nullptr;
    if (q.segmentKind != 0) {
        static const char* const words[] = {"SFB", "SFE", "SIZEOF"};
        if (q.segmentKind < 1 || q.segmentKind > 3) {
            MsConsole::Instance().ReportInternalError(
                "CoreUtil/General",
                "OgModuleLabels::SymbolLabelHelper - unknown segment symbol kind");
            return nullptr;
        }
        // The plain name is recorded for ForEachSegmentName before the assembler's spelling
        // replaces it in the label.
        segmentNames_.insert(q.segmentName);
        std::string segment = q.segmentName;
        if (assembler_) {
            std::unique_ptr<std::string> quoted(assembler_->MakeSymbolName(segment));
            if (quoted)
                segment = *quoted;
        }
        // Kinds 1 to 3 select the word, so kind 3 on a segment spelled DATA gives "SIZEOF(DATA)".
        std::string name = std::string(words[q.segmentKind - 1]) + "(" + segment + ")";
        // Different symbols can denote the same operator on the same segment; they share one
        // label.
        auto it = defined_.find(name);
        if (it != defined_.end()) {
            label = it->second.label;
        } else {
            // Marked raw because the segment inside is already spelled for the assembler. The
            // entry counts as defined from the start, without a part, since no Define call has to
            // place it.
            label = MakeLabel(name, false, true);
            OgLabelDefinition entry;
            entry.flags = kDefined | (externalRequest ? kPublic | kUsed : 0);
            defined_.emplace(name, Defined{label, entry});
        }
    } else {
        bool local = q.linkageA || q.linkageB ||
                     (q.hasFunction && !q.functionKindA && !q.functionKindB && !q.naming);
        std::string name = (labelText_ && q.hasLabelText ? q.labelText : q.name) + key.text;
        bool unique = (uniqueLocalNames_ && local) ||
                      (!q.spellingDiffers && !externalRequest && (q.linkageA || q.naming)) ||
                      (key.symbol && !key.text.empty());
        // A label text in use with a differing spelling overrides the choice above and keeps a
        // local name as written.
        if (labelText_ && local && q.spellingDiffers)
            unique = false;
        // An empty name forces the suffix, so that the label is not a bare question mark.
        if (unique)
            name = MakeUniqueName(name, name.empty());
        // An external request with forceDefinition is a public symbol that this module defines. It
        // belongs in defined_, still without kDefined until its place is known.
        if (!externalRequest || forceDefinition) {
            OgLabelDefinition entry;
            entry.flags = externalRequest ? kPublic | kUsed : 0;
            entry.text = key.text;
            entry.symbol = key.symbol;
            label = DefineNewLabel(name, entry);
        } else {
            label = GetExternalLabel(name, key.symbol, q.hasFunction);
        }
    }
    symbolLabels_[id] = label;
    return label;
}

OgAsmLabelConcrete* OgModuleLabels::SymbolLabel(PaSymbol* symbol) {
    OgSymbolQueries q = queries_(symbol);
    // Linkage and definition decide the table: a public symbol defined here becomes a public
    // definition, a public one not defined here an external, and an internal one a definition in
    // either case.
    return SymbolLabel(OgSymbolKey{std::string(), symbol}, q.publicLinkage, q.definedInModule);
}

OgAsmLabelConcrete* OgModuleLabels::GetOrDefineLocal(const std::string& name) {
    return GetOrDefineLabel(name, OgLabelDefinition());
}

OgAsmLabelConcrete* OgModuleLabels::GetOrDefinePublic(const std::string& name) {
    OgLabelDefinition entry;
    entry.flags = kPublic | kUsed;
    return GetOrDefineLabel(name, entry);
}

OgAsmLabelConcrete* OgModuleLabels::DefineUniqueLocal(const std::string& text, bool forceSuffix) {
    OgLabelDefinition entry;
    entry.flags = kUniqueLocal;
    return DefineNewLabel(MakeUniqueName(text, forceSuffix), entry);
}

// Gives a label its place exactly once. A second call is reported and leaves the first part and
// offset standing.
void OgModuleLabels::Define(OgAsmLabelConcrete* label, OgSegmentPart* part, uint32_t offset) {
    auto it = defined_.find(label->Name());
    // A label made without an entry gets one now, with no flags set and therefore not public.
    if (it == defined_.end())
        it = defined_.emplace(label->Name(), Defined{label, OgLabelDefinition()}).first;
    OgLabelDefinition& entry = it->second.entry;
    if (entry.flags & kDefined) {
        MsConsole::Instance().ReportInternalError("OgModuleLabels::Def::Define",
                                                  "Label already defined: " + label->PeekAsmName());
        return;
    }
    entry.part = part;
    entry.offset = offset;
    entry.flags |= kDefined;
}

// Defined names take precedence over externals. An external receives its number at its first use
// here, so numbers follow the order of use; an unknown name gives null and creates nothing.
OgAsmLabelConcrete* OgModuleLabels::UseLabel(const std::string& name) {
    auto it = defined_.find(name);
    if (it != defined_.end()) {
        it->second.entry.flags |= kUsed;
        return it->second.label;
    }
    auto ext = externals_.find(name);
    if (ext == externals_.end())
        return nullptr;
    OgExternalEntry& entry = ext->second.entry;
    if (entry.number < 0)
        entry.number = nextExternal_++;
    entry.flags |= 1;
    return ext->second.label;
}

// A negative result covers both a label that is not external and an external not numbered yet.
int32_t OgModuleLabels::GetLabelNumber(const OgAsmLabelConcrete* label) const {
    auto it = externals_.find(label->Name());
    return it == externals_.end() ? -1 : it->second.entry.number;
}

PaSymbol* OgModuleLabels::LabelOrigin(const OgAsmLabelConcrete* label) const {
    if (label->IsExternal()) {
        auto it = externals_.find(label->Name());
        return it != externals_.end() && it->second.entry.text.empty() ? it->second.entry.symbol
                                                                       : nullptr;
    }
    auto it = defined_.find(label->Name());
    return it != defined_.end() && it->second.entry.text.empty() ? it->second.entry.symbol
                                                                 : nullptr;
}

OgSymbolKey OgModuleLabels::LabelKey(const OgAsmLabelConcrete* label) const {
    if (label->IsExternal()) {
        auto it = externals_.find(label->Name());
        if (it == externals_.end())
            return OgSymbolKey();
        const OgExternalEntry& entry = it->second.entry;
        // GetExternalLabel stores the label's own name as the text, so equality means that the key
        // had no separate text to report.
        return OgSymbolKey{entry.text == label->Name() ? std::string() : entry.text, entry.symbol};
    }
    auto it = defined_.find(label->Name());
    return it == defined_.end() ? OgSymbolKey()
                                : OgSymbolKey{it->second.entry.text, it->second.entry.symbol};
}

// A pure lookup: a key that SymbolLabel has not answered yet gives null, and no label is made.
OgAsmLabelConcrete* OgModuleLabels::LookupSymbolLabel(const OgSymbolKey& key) const {
    auto it = symbolLabels_.find(IdOf(key));
    return it == symbolLabels_.end() ? nullptr : it->second;
}

// Returns a copy, so changing it does not affect the table. A label without an entry reads as a
// default definition.
OgLabelDefinition OgModuleLabels::FindLabel(const OgAsmLabelConcrete* label) const {
    auto it = defined_.find(label->Name());
    return it == defined_.end() ? OgLabelDefinition() : it->second.entry;
}

// Catches externals whose use was marked on the label itself, by AsmName or MarkUsed, without
// passing through UseLabel. It continues the same counter and skips entries already numbered, so
// calling it again is harmless.
void OgModuleLabels::NumberUsedExternals() {
    for (auto& [name, external] : externals_) {
        if (external.label->IsUsed() && external.entry.number < 0) {
            external.entry.number = nextExternal_++;
            external.entry.flags |= 1;
        }
    }
}

// Must run before the function table is finished, because AddExternalFunction refuses a closed
// table. Either sign of use is enough, so it does not depend on NumberUsedExternals having run.
void OgModuleLabels::RegisterExternalFunctions(OgModuleFunctionsConcrete& functions) {
    for (auto& [name, external] : externals_) {
        bool used = external.label->IsUsed() || (external.entry.flags & 1);
        if (used && (external.entry.flags & 2))
            functions.AddExternalFunction(external.label);
    }
}

void OgModuleLabels::ForEachSegmentName(
    const std::function<void(const std::string&)>& visitor) const {
    for (const std::string& name : segmentNames_)
        visitor(name);
}

void OgModuleLabels::EmitLabelDeclarations(OgOutputFilter& filter) const {
    for (const auto& [name, defined] : defined_) {
        const OgLabelDefinition& entry = defined.entry;
        // Segment operators have raw names and no place of their own, and names that were only
        // reserved have no value to declare.
        if (defined.label->IsRawName() || !(entry.flags & kDefined))
            continue;
        // Offsets are relative to the part, so the part's origin is added: offset 16 in a part at
        // 256 gives 272. Without a part the offset itself is the value.
        uint32_t value = entry.offset + (entry.part ? OgPartOrigin(entry.part) : 0);
        filter.LabelDeclaration(defined.label, entry.part, value, entry.text,
                                (entry.flags & kPublic) != 0);
    }
}

void OgModuleLabels::EmitExternals(OgOutputFilter& filter) const {
    std::vector<const External*> numbered;
    for (const auto& [name, external] : externals_) {
        if (external.entry.number >= 0)
            numbered.push_back(&external);
    }
    // externals_ is keyed by name, so the entries are put back into number order before they are
    // passed on. The numbers come from one counter, so no two are equal.
    std::sort(numbered.begin(), numbered.end(), [](const External* a, const External* b) {
        return a->entry.number < b->entry.number;
    });
    for (const External* external : numbered)
        filter.ExternalLabel(external->label, external->entry.number, external->entry.text);
}
