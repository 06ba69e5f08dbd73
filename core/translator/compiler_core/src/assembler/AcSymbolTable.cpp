/*
 * Keeps the assembler's symbols by module and name and carries them from first mention to output
 * label. A name that is used before its definition gets a placeholder, which Define later fills
 * in; CheckModule reports those left over, and ExportSymbols then relies on the flags it has
 * settled. Several instances may share a name, and a running order number decides which of them is
 * seen. The built-in table additionally asks the compiler's labels at each lookup, with an answer
 * that depends on the run's mode.
 */
#include "assembler/AcSymbolTable.h"

#include "assembler/AcSegmentHandler.h"
#include "assembler/AcState.h"
#include "assembler/AeExpression.h"
#include "assembler/AeExpressionImpl.h"
#include "assembler/AeLabelExpression.h"
#include "assembler/AsMessages.h"
#include "output/OgAsmLabel.h"
#include "output/OgModuleLabels.h"
#include "output/OgOutputFilter.h"
#include "output/OgOutput.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>

namespace {

DiSourceRange At(const DiSourcePosition& position) { return DiSourceRange(position, position); }

void Internal(const char* category, const std::string& text) {
    AsReportFailure(category, text, DiSourceRange());
}

} // namespace

AcSymbol::AcSymbol() = default;
AcSymbol::~AcSymbol() = default;

void AddCallRecord(AcSymbol& symbol, const AcCallRecord& record) {
    symbol.callRecords.push_back(record);
    // The field is cleared in the stored copy only; the caller's record keeps its value.
    symbol.callRecords.back().trailing = 0;
}

// ---------------------------------------------------------------------------

AcSymbolTable::AcSymbolTable() {
    // Module 0 is made and selected at once, so symbols can be entered without any further call.
    CreateModule(0);
    SelectModule(0);
}

AcSymbolTable::~AcSymbolTable() = default;

AcSymbol& AcSymbolTable::NewSymbol(const std::string& name) {
    Module& m = Current();
    // Each symbol is allocated on its own, so the plain pointers in the index and those handed out
    // stay valid while the vector grows.
    m.symbols.push_back(std::make_unique<AcSymbol>());
    AcSymbol& s = *m.symbols.back();
    s.name = name;
    // The counter belongs to the table, not to the module, so a higher number means a later entry
    // across all modules.
    s.order = order_++;
    m.index[name].push_back(&s);
    return s;
}

// Returns how many instances the name has in the module where it was found, and sets symbol to the
// one in force. With a result of 0 symbol is left untouched.
int AcSymbolTable::Lookup(const std::string& name, AcSymbol*& symbol) {
    int module = current_;
    const std::vector<AcSymbol*>* instances = nullptr;
    for (;;) {
        Module& m = modules_[static_cast<size_t>(module)];
        auto it = m.index.find(name);
        if (it != m.index.end() && !it->second.empty()) {
            instances = &it->second;
            break;
        }
        auto defined = defines_.find(name);
        // A name missing from the current module is sought in the module that last defined it with
        // kind Define. The search ends when that module is the one just searched; without this
        // test the loop would never stop.
        if (defined == defines_.end() || defined->second == module)
            return 0;
        module = defined->second;
    }
    if (instances->size() == 1) {
        symbol = instances->front();
        return 1;
    }
    AcSymbol* best = nullptr;
    // The latest instance hides the others: of orders 3 and 8 the one with 8 is taken. An order of
    // -1 cannot be ranked, so it is reported and the name counts as not found.
    for (AcSymbol* s : *instances) {
        if (s->order == -1) {
            Internal("AcSymbolTable::Lookup", "Order number not set");
            return 0;
        }
        if (!best || s->order > best->order)
            best = s;
    }
    symbol = best;
    return static_cast<int>(instances->size());
}

bool AcSymbolTable::Define(const std::string& name, const DiSourcePosition& position,
                           int32_t segment, const AeExpression* value, int32_t kind) {
    AcSymbol* found = nullptr;
    // A Set symbol is treated as if it were absent, so each new SET adds an instance. Users of the
    // earlier one keep its value, while later lookups find the new one through its higher order.
    AcSymbol* target = Lookup(name, found) && found->kind != AcSymbol::Set ? found : nullptr;
    // Only a placeholder may be defined; a name that already has a definition is an error, and the
    // table stays unchanged.
    if (target && !target->placeholder) {
        AsReportAt(AsError, 7, At(position), name.c_str());
        return false;
    }
    // Recorded only after the duplicate test, so a rejected definition does not redirect lookups
    // from other modules.
    if (kind == AcSymbol::Define)
        defines_[name] = current_;
    if (!target) {
        target = &NewSymbol(name);
    } else {
        target->placeholder = false;
        // The placeholder is filled in place, which keeps pointers from earlier references good. A
        // global moves up to the order of its definition, for example from 4 to 9, but a local
        // keeps its number because RemoveLocalSymbol finds it by that.
        if (!target->local)
            target->order = order_++;
    }
    target->segment = segment;
    target->value = value ? std::make_unique<AeExpression>(*value) : nullptr;
    target->kind = kind;
    target->definitionPos = position;
    return true;
}

bool AcSymbolTable::Reference(const std::string& name, const DiSourcePosition& position) {
    return ReferenceOrDeclare(name, position, false);
}

bool AcSymbolTable::ReferenceOrDeclare(const std::string& name, const DiSourcePosition& position,
                                       bool local) {
    AcSymbol* found = nullptr;
    // The qualified call stays with this class's lookup, so the label queries of the built-in
    // table are not made here. For a local the result is ignored: a new instance is always entered
    // and hides an existing one of the same name.
    if (AcSymbolTable::Lookup(name, found) && !local) {
        found->referenced = true;
        return true;
    }
    AcSymbol& s = NewSymbol(name);
    s.referenced = true;
    s.placeholder = true;
    s.local = local;
    s.referencePos = position;
    return true;
}

void AcSymbolTable::RemoveLocalSymbol(const std::string& name, int32_t order) {
    auto it = Current().index.find(name);
    if (it == Current().index.end() || it->second.empty())
        return;
    std::vector<AcSymbol*>& instances = it->second;
    auto match = instances.end();
    for (auto i = instances.begin(); i != instances.end(); ++i) {
        // A lone instance may have order -1; among several, each needs a real number to be told
        // apart.
        if (instances.size() > 1 && (*i)->order == -1) {
            Internal("AcSymbolTable::RemoveLocalSymbol", "Order number not set");
            return;
        }
        if ((*i)->order == order)
            match = i;
    }
    if (match == instances.end()) {
        Internal("AcSymbolTable::RemoveLocalSymbol", "Bad symbol id");
        return;
    }
    AcSymbol& s = **match;
    if (!s.local) {
        Internal("AcSymbolTable::RemoveLocalSymbol", "Not a local symbol");
        return;
    }
    // A local that is still undefined at its removal was declared but never given a value. It is
    // reported and removed all the same.
    if (s.kind == AcSymbol::Undefined)
        AsReportAt(AsError, 63, At(s.definitionPos), name.c_str());
    // Only the index entry goes, which brings the previous instance of the name back into view.
    // The symbol itself stays in the module's list, so pointers to it remain valid.
    instances.erase(match);
}

void AcSymbolTable::CreateModule(int module) {
    // Creating module 3 when only module 0 exists makes four entries; SelectModule refuses those
    // in between by their exists flag.
    if (static_cast<int>(modules_.size()) <= module)
        modules_.resize(static_cast<size_t>(module) + 1);
    Module& m = modules_[static_cast<size_t>(module)];
    // Creating a module again destroys its former symbols, so no pointers to them may be kept
    // beyond this.
    m = Module();
    m.exists = true;
}

void AcSymbolTable::SelectModule(int module) {
    int count = static_cast<int>(modules_.size());
    // After either failure the previously selected module stays current.
    if (module < 0 || module >= count) {
        Internal("AcSymbolTable::SelectModule", "Module number " + std::to_string(module) +
                                                    " out of range 0 - " +
                                                    std::to_string(count - 1));
        return;
    }
    if (!modules_[static_cast<size_t>(module)].exists) {
        Internal("AcSymbolTable::SelectModule",
                 "There is no module with number " + std::to_string(module));
        return;
    }
    current_ = module;
}

std::vector<AcSymbol*> AcSymbolTable::SymbolsInNameOrder() const {
    const Module& m = modules_[static_cast<size_t>(current_)];
    // Pointers to the index entries are sorted instead of copies. Instances of one name stay
    // together in the order in which they were entered, and the fixed name order makes reports and
    // listings repeatable.
    std::vector<const std::pair<const std::string, std::vector<AcSymbol*>>*> names;
    names.reserve(m.index.size());
    for (const auto& entry : m.index)
        names.push_back(&entry);
    std::sort(names.begin(), names.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });
    std::vector<AcSymbol*> out;
    for (const auto* entry : names)
        out.insert(out.end(), entry->second.begin(), entry->second.end());
    return out;
}

void AcSymbolTable::CheckModule() {
    for (AcSymbol* s : SymbolsInNameOrder()) {
        // A placeholder at this point was used but never defined. The rest is skipped for it, so
        // its unresolved flag is not cleared.
        if (s->placeholder) {
            AsReportAt(AsError, s->isPublic ? 23 : 12, At(s->referencePos), s->name.c_str());
            continue;
        }
        s->unresolved = false;
        // The value of a public symbol must be free of externals and solved. Whatever fails is
        // reported once and loses its public mark, so ExportSymbols does not ask for a public
        // label.
        if (s->isPublic && s->value) {
            if (!s->value->Validate(AeExpression::NotExternal, 0)) {
                AsReportAt(AsError, 37, s->value->GetSourceRange());
                s->isPublic = false;
            } else if (!s->value->Validate(AeExpression::Solved, 0)) {
                AsReportAt(AsError, 38, s->value->GetSourceRange());
                s->isPublic = false;
            }
        }
        // The public mark is read again here, so a symbol already rejected above gets no second
        // error.
        if (s->isPublic && s->pubweak && s->kind != AcSymbol::Label) {
            AsReportAt(AsError, 33, At(s->referencePos), s->name.c_str());
            s->isPublic = false;
        }
    }
}

void AcSymbolTable::ExportSymbols(OgOutput& output) {
    // The output may also be a label finder; if it is not, the pointer is null and externals are
    // labelled without being marked as used.
    OgLabelFinder* finder = dynamic_cast<OgLabelFinder*>(&output);
    for (AcSymbol* s : SymbolsInNameOrder()) {
        bool external = false;
        // An external that nobody referenced gets no external label and is not marked as used.
        if (s->kind == AcSymbol::Extern && s->referenced) {
            s->outputLabel = s->function ? output.ExternalFunctionLabel(s->name)
                                         : output.ExternalDataLabel(s->name);
            if (finder)
                finder->UseLabelByName(s->name);
            external = true;
        }
        // Public goes before all else and replaces an external label set just above. Set symbols,
        // unresolved ones and locals get no module label.
        if (s->isPublic)
            s->outputLabel = output.PublicLabel(s->name);
        else if (!external && s->kind != AcSymbol::Set && !s->unresolved && !s->local)
            s->outputLabel = output.ModuleLabel(s->name);
    }
}

namespace {

const char* KindName(int32_t kind) {
    // The position in the table is the kind's number, 0 to 5, so a new kind needs its name at the
    // matching place. Other values give null, which ListSymbols reports.
    static const char* const names[] = {"undefined", "label", "extern", "equ", "set", "define"};
    return kind >= 0 && kind <= 5 ? names[kind] : nullptr;
}

} // namespace

void AcSymbolTable::ListSymbols(std::ostream& out) {
    AcState* state = AcGetState();
    AcSegmentHandler* segments = state ? state->segmentHandler : nullptr;
    out << "\n" << std::left << std::setw(20) << "Label" << std::setw(9) << "Mode" << std::setw(23)
        << "Type" << std::setw(11) << "Segment"
        << "Value/Offset\n"
        << std::string(78, '-') << "\n";
    for (AcSymbol* s : SymbolsInNameOrder()) {
        std::string mode, segment = "...", value = "...";
        // Externals are ruled out before the value is tested for being solved, which separates the
        // modes extern, unsolved and a real segment mode. Segment and value keep their dots unless
        // the value is solved.
        if (s->value && s->value->Validate(AeExpression::NotExternal, 0)) {
            if (s->value->Validate(AeExpression::Solved, 0)) {
                AeExprConstant* c = s->value->Impl()->WorkConstant("AcSymbolTable::ListSymbols");
                int32_t segmentMode = c ? c->mSegmentMode : 0;
                static const char* const modes[] = {"abs", "rel", "common"};
                if (segmentMode < 0 || segmentMode > 2) {
                    Internal("AcSymbolTable::ListSymbols",
                             "Illegal segment mode " + std::to_string(segmentMode));
                    return;
                }
                mode = modes[segmentMode];
                // An absolute symbol shows a segment only when it is a label; an absolute constant
                // belongs to none.
                if (segmentMode != 0 || s->kind == AcSymbol::Label)
                    segment = segments ? segments->SegmentName(s->segment) : std::string();
                AeExprConstantInteger* i = c ? c->AsInteger() : nullptr;
                char buffer[16];
                // Just the low 32 bits are printed, at most ten characters and the terminator,
                // which fits the buffer. A constant that is not an integer shows as 0x0.
                std::snprintf(buffer, sizeof buffer, "0x%x", i ? i->mValue.Low() : 0u);
                value = buffer;
            } else {
                mode = "unsolved";
            }
        } else {
            mode = s->kind == AcSymbol::Undefined ? "undef" : "extern";
        }
        const char* kind = KindName(s->kind);
        if (!kind) {
            Internal("AcSymbolTable::ListSymbols", "Illegal symbol type " + std::to_string(s->kind));
            return;
        }
        std::string type = kind;
        if (s->function)
            type += ", func";
        if (!s->referenced)
            type += ", unref";
        // The width applies to the next item only and is set for each column; the left alignment
        // from the heading stays in force until it is switched back at the end.
        out << std::setw(20) << s->name << std::setw(9) << mode << std::setw(23) << type
            << std::setw(11) << segment << value << "\n"
            << std::flush;
    }
    out << "\n" << std::right;
}

void AcSymbolTableInterface::UpdateInfo(const std::string& name, AcSymbol& symbol,
                                        const DiSourcePosition& position) {
    AcState* state = AcGetState();
    // Outside an assembling run the labels are not asked, and the numbers are set to 0.
    if (!state || state->mode != 2) {
        if (symbol.kind == AcSymbol::Extern)
            symbol.externalNumber = 0;
        symbol.functionInfo = 0;
        return;
    }
    if (symbol.unresolved)
        return;
    // The labels are reached through the built-in segment handler, where AcRunScope put them. With
    // another handler or without labels the symbol is left unchanged.
    AcSegmentHandlerBuiltin* segments = dynamic_cast<AcSegmentHandlerBuiltin*>(state->segmentHandler);
    OgLabelFinder* labels = segments ? segments->LabelInterface() : nullptr;
    if (!labels)
        return;
    bool external = false;
    // The value -1 stands for no function information, which is what the symbol gets unless the
    // label finder fills it in.
    int32_t number = 0, functionInfo = -1;
    uint32_t offset = 0;
    if (!labels->FindLabelInfo(name, external, number, offset, functionInfo)) {
        AsReportFailure("AcSymbolTableInterface::UpdateInfo",
                        "Symbol " + name + " not found by Og", At(position));
        return;
    }
    if (external)
        symbol.externalNumber = number;
    symbol.functionInfo = functionInfo;
}

// ---------------------------------------------------------------------------

AcSymbolTableBuiltin::AcSymbolTableBuiltin(OgLabelFinder* labels) : labels_(labels) {
    SelectModule(0);
}

AcSymbolTableBuiltin::~AcSymbolTableBuiltin() = default;

int AcSymbolTableBuiltin::Lookup(const std::string& name, AcSymbol*& symbol) {
    int count = AcSymbolTable::Lookup(name, symbol);
    AcState* state = AcGetState();
    // A name that was never entered in the table is not passed on to the labels; it has to be
    // referenced or defined first.
    if (!count || !labels_ || !state)
        return count;
    // While measuring, the label is only marked as used and the symbol passes for an external, as
    // its place is not asked for yet.
    if (state->mode == 1) {
        labels_->UseLabelByName(name);
        symbol->kind = AcSymbol::Extern;
        return 1;
    }
    if (state->mode != 2)
        return count;
    bool external = false;
    int32_t part = -1, functionInfo = -1;
    uint32_t offset = 0;
    bool found = labels_->FindLabelInfo(name, external, part, offset, functionInfo);
    // A label known to the compiler's output counts as defined, which keeps CheckModule from
    // reporting it. An unknown one stays a placeholder.
    if (found)
        symbol->placeholder = false;
    if (external || !found) {
        symbol->kind = AcSymbol::Extern;
        return 1;
    }
    symbol->kind = AcSymbol::Label;
    symbol->segment = part;
    // The symbol's value is rebuilt from the finder's answer: offset 16 in part 2 becomes a solved
    // label with value 16 in segment 2 and mode 1, which ListSymbols shows as rel.
    AeLabelExpression label(AeValue64::FromUnsigned(offset), DiSourceRange());
    label.SetSegment(part);
    label.SetSegmentMode(1);
    label.MarkAsLabel();
    label.Solve(0, 0);
    // Each lookup replaces the value, so a pointer to the former expression must not be kept
    // across lookups.
    symbol->value = std::make_unique<AeExpression>(label);
    return 1;
}

void AcSymbolTableBuiltin::UpdateInfo(const std::string& name, AcSymbol& symbol,
                                      const DiSourcePosition& position) {
    // The base version has to run first, because it sets the functionInfo that is tested next.
    AcSymbolTableInterface::UpdateInfo(name, symbol, position);
    if (symbol.functionInfo != -1)
        symbol.function = true;
}
