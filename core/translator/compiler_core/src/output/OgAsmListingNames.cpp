/*
 * Gathers the assembler line of each replayed name under the name's index and holds the lines back
 * until destruction, when it is known which names the output needs. Every visitor call uses up one
 * index from count_, so the replay must follow the order in which the name indices were given out.
 * A child can refer to a parent the module has no label for; a label is then made up and placed in
 * the shared writer table. The destructor selects and writes the lines, then takes the made-up
 * labels out of that table.
 */
#include "output/OgAsmListingNames.h"

#include "output/OgModuleLabels.h"
#include "output/OgSettings.h"

#include <algorithm>
#include <cstdio>

OgAsmListingNames::OgAsmListingNames(Writer& writer, uint32_t nameCount, std::ostream& body)
    : writer_(writer), body_(body), lines_(nameCount), madeLabels_(nameCount, false) {}

OgAsmListingNames::~OgAsmListingNames() {
    // A name is needed when the module really has its label and it names a
    // parent; then its parents are needed too (a parent's index is below its
    // child's, so one walk downwards marks whole chains).
    std::vector<bool> needed(lines_.size(), false);
    // With parents 5 -> 2 and 2 -> 0 and a module label for 5 alone, this loop marks 5 and the
    // next marks 2, then 0, so all three lines are written.
    for (const auto& [index, parent] : parents_) {
        if (index < writer_.nameLabels.size() && writer_.nameLabels[index] &&
            !(index < madeLabels_.size() && madeLabels_[index]))
            needed[index] = true;
    }
    for (auto it = parents_.rbegin(); it != parents_.rend(); ++it) {
        if (it->first < needed.size() && needed[it->first] && it->second < needed.size())
            needed[it->second] = true;
    }
    bool written = false;
    for (size_t index = 0; index < lines_.size(); ++index) {
        // Names of the kinds that go through Other() leave their slot empty, so there is nothing
        // to write for them even when they are marked.
        if (!needed[index] || lines_[index].empty())
            continue;
        body_ << lines_[index] << "\n";
        written = true;
    }
    if (written)
        body_ << "\n";
    // The writer outlives this object, while made_ frees its labels right after this body; an
    // entry left in place would dangle.
    for (size_t index = 0; index < madeLabels_.size() && index < writer_.nameLabels.size();
         ++index) {
        if (madeLabels_[index])
            writer_.nameLabels[index] = nullptr;
    }
}

const std::string& OgAsmListingNames::Word(int index) const {
    return writer_.settings->directiveWords[static_cast<size_t>(index)];
}

std::string OgAsmListingNames::LabelName(const OgAsmLabelConcrete* label) {
    return label ? label->PeekAsmName() : std::string();
}

// Asking twice for one index gives the same label, so a child's line and its parent's line agree
// on the spelling.
OgAsmLabelConcrete* OgAsmListingNames::NameLabel(uint32_t index, const std::string& text) {
    if (index == OgNameHandler::kNone)
        return nullptr;
    if (index < writer_.nameLabels.size() && writer_.nameLabels[index])
        return writer_.nameLabels[index];
    char name[64];
    // At most 20 characters of the text are used, so the result fits the buffer; the index keeps
    // names with equal text apart.
    std::snprintf(name, sizeof name, "?<Name %.20s %lu>", text.c_str(),
                  static_cast<unsigned long>(index));
    made_.push_back(std::make_unique<OgAsmLabelConcrete>(name, false, false, writer_.assembler));
    if (writer_.nameLabels.size() <= index)
        writer_.nameLabels.resize(size_t(index) + 1, nullptr);
    writer_.nameLabels[index] = made_.back().get();
    if (madeLabels_.size() <= index)
        madeLabels_.resize(size_t(index) + 1, false);
    madeLabels_[index] = true;
    return made_.back().get();
}

// Uses up the current index, so callers must copy count_ before they call this. A label of 20
// characters or more still keeps one blank after it.
std::string OgAsmListingNames::NameColumn(const std::string& text) {
    std::string line = LabelName(NameLabel(count_, text)) + " ";
    size_t column = static_cast<size_t>(std::max(20, writer_.tabWidth));
    if (line.size() < column)
        line.append(column - line.size(), ' ');
    ++count_;
    return line;
}

void OgAsmListingNames::PlainName(const std::string& text, uint32_t parent) {
    uint32_t index = count_;
    std::string line = NameColumn(text) + Word(OgDirective::SYMBOL) + " \"" + text + "\"";
    if (parent != OgNameHandler::kNone) {
        line += ", " + LabelName(NameLabel(parent, std::string()));
        parents_[index] = parent;
    }
    if (index < lines_.size())
        lines_[index] = line;
}

void OgAsmListingNames::BlockName(uint32_t parent, uint32_t block) {
    uint32_t index = count_;
    std::string line = NameColumn(std::string()) + Word(OgDirective::BLOCK) + " " +
                       LabelName(NameLabel(parent, std::string())) + ", " + std::to_string(block);
    parents_[index] = parent;
    if (index < lines_.size())
        lines_[index] = line;
}

// The index is used up even though no line results; otherwise all later names would be stored
// under the wrong index.
void OgAsmListingNames::Other(int flag) {
    writer_.noticeFlags[flag] = true;
    ++count_;
}

void OgAsmListingNames::TypedFunctionName(uint32_t, uint32_t) {
    Other(0);
}
void OgAsmListingNames::ClassInstanceName(uint32_t, uint32_t, const OgNameHandlerTemplateArgs&) {
    Other(1);
}
void OgAsmListingNames::ClassMemberInstanceName(uint32_t, uint32_t, uint32_t, uint32_t,
                                                const OgNameHandlerTemplateArgs&) {
    Other(1);
}
void OgAsmListingNames::FunctionInstanceName(uint32_t, uint32_t, uint32_t,
                                             const OgNameHandlerTemplateArgs&) {
    Other(1);
}
void OgAsmListingNames::MarkedName(uint32_t) {
    Other(1);
}
void OgAsmListingNames::SignatureName(const OgNameHandlerTemplateSignature&) {
    Other(1);
}
void OgAsmListingNames::ParameterListName(const OgNameHandlerTemplateParameterList&) {
    Other(1);
}
