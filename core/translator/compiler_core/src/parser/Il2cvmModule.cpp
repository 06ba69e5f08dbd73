// The back-end entry and the module-level IL: the module's data objects with
// the string literals their initializers point to, typedefs and the macros
// the module expands, then every routine with a body; and the records that
// own what a conversion holds.

#include "parser/Il2cvm.h"

#include "backend/BeMessages.h"
#include "console/MsConsole.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoInput.h"
#include "parser/GoBuilderModule.h"
#include "parser/PaMisra.h"
#include "parser/PaSourceLineSequenceQor.h"
#include "parser/PaSubSystem.h"
#include "parser/qor/attribute.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/fe_wrapup.h"
#include "parser/qor/il.h"
#include "parser/qor/macro.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"
#include "parser/qor_specific/PaQor.h"
#include "parser/qor_specific/PaQorPragmas.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTargetControl.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeTracer.h"

#include <algorithm>
#include <optional>
#include <utility>

// Puts "Il2cvm - " before the operation, so a report from Run reads "Il2cvm - Run". It returns
// normally, so each caller still has to choose how to go on after reporting.
void Il2cvmReport(const char* operation, const char* text) {
    MsConsole::Instance().ReportInternalError(std::string("Il2cvm - ") + operation, text);
}

// ---------------------------------------------------------------------------
// Owned records

Il2cvmValue& Il2cvmValue::operator=(Il2cvmValue&& other) noexcept {
    // Assigning a value to itself would otherwise delete the very tree it is meant to keep, since
    // Free runs before Take.
    if (this != &other) {
        Free();
        record_ = other.Take();
    }
    return *this;
}

// Ownership moves to the caller. Moving the record need not clear its pointers, so they are reset
// by hand; left in place, a later Free here would delete a tree that the new holder still uses.
GoBuilderValue Il2cvmValue::Take() {
    GoBuilderValue record(std::move(record_));
    record_.value = nullptr;
    record_.firstRoot = nullptr;
    record_.callPoints.clear();
    return record;
}

// Null for an empty record, which includes one whose value was already taken.
PaType* Il2cvmValue::Type() const {
    return record_.value ? record_.value->Type() : nullptr;
}

// Clearing the pointer makes a second call find nothing left to delete.
void Il2cvmValue::Free() {
    GoDeleteTrees(nullptr, record_.value);
    record_.value = nullptr;
}

Il2cvmStatements& Il2cvmStatements::operator=(Il2cvmStatements&& other) noexcept {
    if (this != &other) {
        // The old roots go first, because the assignment below overwrites the one pointer that
        // leads to them.
        Free();
        sequence_ = other.Take();
    }
    return *this;
}

// Empties this object completely, block and scope pointers included, so it can be filled again as
// if new. The caller must pass the returned sequence on, since this object no longer deletes its
// roots.
GoBuilderStatements Il2cvmStatements::Take() {
    GoBuilderStatements sequence(std::move(sequence_));
    sequence_.firstRoot = nullptr;
    sequence_.callPoints.clear();
    sequence_.statements.clear();
    sequence_.unplaced.clear();
    sequence_.block = nullptr;
    sequence_.scope = nullptr;
    return sequence;
}

// Deletes the trees reached from the first root. The block and scope pointers are left as they
// are; assignment overwrites them right after this.
void Il2cvmStatements::Free() {
    GoDeleteTrees(sequence_.firstRoot, nullptr);
    sequence_.firstRoot = nullptr;
}

// Compares serial numbers rather than addresses, so the order does not depend on where symbols
// were allocated. Two symbols with the same serial count as one, and neither pointer may be null.
bool Il2cvmSymbolLess::operator()(const PaSymbol* a, const PaSymbol* b) const {
    return a->Serial() < b->Serial();
}

// The routine is the one from the source, while the symbol can be that of its companion when the
// body is generated there, so the two need not name the same function.
Il2cvmContext::Il2cvmContext(a_routine* routine, PaFunctionSymbol* symbol,
                             Il2cvmLiteralSet& literalSet, GoBuilderModule& module)
    : routine(routine), symbol(symbol), literalSet(literalSet), module(module) {}

// A placed label belongs to the statement sequence that holds it and is deleted with that. One
// that was made for a goto but never placed has no other owner than this map.
Il2cvmContext::~Il2cvmContext() {
    for (auto& [label, entry] : labels) {
        if (!entry.placed)
            delete entry.label;
    }
}

// ---------------------------------------------------------------------------
// The back-end entry

namespace {

// The module debug collector's language: 0 C, 1 (Extended) Embedded C++,
// 3 C++.
int32_t LanguageKind() {
    if (language_dialect != ld_cplusplus)
        return 0;
    // The "or" binds tighter than the conditional, so either embedded mode gives 1 and plain C++
    // gives 3.
    return embedded_cplusplus_mode || extended_embedded_cplusplus_mode ? 1 : 3;
}

// Gathers the settings that the module is constructed with. Segments are copied out of the table
// by value, with the alignment narrowed to 32 bits.
OgModuleRecord ModuleRecord() {
    OgModuleRecord record;
    record.lineSequence = &PaSourceLineSequenceQor::Instance();
    for (const auto& [name, segment] : PaQor::SegmentTable().Segments())
        record.segmentRequests.push_back(
            OgSegmentRequest{name, segment.type, static_cast<uint32_t>(segment.alignment)});
    record.enabledMisraRules = MisraSnapshot();
    record.checkedMisraRules = misra_checked_rules();
    return record;
}

// Looks at the console's total, so an error reported before the back end started stops generation
// just as one from here does.
bool HasErrors() {
    return MsConsole::Instance().ErrorCount() != 0;
}

} // namespace

// Builds the module, fills it unless there are errors, and hands it over. The hand-over happens
// even when errors kept the module empty or cut it short; only missing optimizer input returns
// before a module exists.
void Il2cvm::Run() {
    // Optional, so that the trace scope can be closed by hand before the hand-over; on the early
    // return its destructor closes it.
    std::optional<GeTracerScope> scope;
    scope.emplace("il2cvm + GoBuilder", false);
    if (!PaOptimizerInput) {
        Il2cvmReport("Run", "no optimizer input");
        return;
    }
    auto module = std::make_unique<GoBuilderModule>(
        *PaOptimizerInput, std::make_unique<DiDebugStuffConcrete>(LanguageKind()),
        ModuleRecord());
    PaVendorPragmasModuleEnd(module->DebugStuff());
    a_scope* fileScope = primary_trans_unit ? primary_trans_unit->file_scope : nullptr;
    // With errors, or without a translation unit, no data object or routine is generated.
    if (!HasErrors() && fileScope) {
        // One set serves the module level and all routines, which is how a literal used in several
        // places is registered once.
        Il2cvmLiteralSet literalSet;
        GenerateModule(fileScope, literalSet, *module);
        for (a_routine* routine = fileScope->routines; routine; routine = routine->next) {
            // Tested again before each routine, so an error in one routine keeps the following
            // ones from being converted.
            if (HasErrors())
                break;
            // Only a routine with a body has a region of its own.
            if (!(routine->flags2 & rf2_has_own_region) || routine->memory_region == 0)
                continue;
            // A GNU "extern inline" definition that a later definition
            // replaced: only the later body is generated.
            if (PaAllSymbolsQor::Instance().Routine(routine)->Routine() != routine)
                continue;
            // The region number is the index into this table; region 0 was ruled out above. An
            // entry that is empty or is not a function's scope is passed over.
            a_scope* functionScope = region_scopes[routine->memory_region];
            if (functionScope && functionScope->kind == sck_function)
                GenerateFunction(functionScope, literalSet, *module);
        }
    }
    // Ends the trace of the conversion here, so the hand-over is not counted in it.
    scope.reset();
    module->HandOver();
    module.reset();
}

// ---------------------------------------------------------------------------
// Module level

void Il2cvm::GenerateModule(a_scope* fileScope, Il2cvmLiteralSet& literalSet,
                            GoBuilderModule& module) {
    // The literals are gathered while the variables are added and registered afterwards, so at
    // this level the variables come before the literals they point to.
    std::vector<PaSymbol*> literals;
    CollectDataObjects(fileScope, module, literals, nullptr);
    RegisterLiterals(literals, literalSet, module);
    // An asm declaration outside a routine has nowhere to go: the module
    // holds data objects and functions only.
    for (an_asm_entry* entry = fileScope->asm_entries; entry; entry = entry->next) {
        // The declaration's position serves as both start and end, which gives the message a range
        // at a single point.
        a_source_position* at = &entry->source_corresp.position;
        ReportBeMessage(MsConsole::Error, 1, ToDiSourceRange(at, at),
                        "asm outside a function is not supported");
    }
    PaAllSymbolsQor& symbols = PaAllSymbolsQor::Instance();
    for (a_type* type = fileScope->types; type; type = type->next) {
        // Typeref entries without a name are passed over, as they declare nothing that could be
        // listed.
        if (type->kind == tk_typeref && type->source_corresp.name)
            module.AddSymbol(symbols.Typedef(type));
    }
    // Only the macros the module expands.
    for (a_macro_entry* entry = macro_entry_list; entry; entry = entry->next) {
        if (!(entry->flags1 & mef_used) || !entry->text)
            continue;
        // An undef entry has a recorded line as well, and it is parsed by the other branch of
        // ParseMacroLine.
        bool undef = (entry->flags1 & mef_undef) != 0;
        std::string name, parameters, body;
        ParseMacroLine(entry->text, !undef, name, parameters, body);
        a_source_position* at = &entry->source_corresp.position;
        DiSourceRange range = ToDiSourceRange(at, at);
        if (undef)
            module.AddMacroUndef(name, range);
        else
            module.AddMacroDefinition(name, parameters, body, range);
    }
}

// Used for the file scope, where routine is null, and for the scopes within a routine. Adds a data
// object for each variable that has storage and appends the literals of its static initializer;
// the caller registers them later, so duplicates may remain in the list.
void Il2cvm::CollectDataObjects(a_scope* scope, GoBuilderModule& module,
                                std::vector<PaSymbol*>& literals, a_routine* routine) {
    // The static locals of an inline routine with C++ linkage are shared by
    // every unit that defines the routine.
    bool shared = false;
    if (routine && (routine->flags1 & rf1_inline) && routine->storage_kind == 3) {
        a_type* type = routine->type ? f_skip_typerefs(routine->type) : nullptr;
        a_routine_type_supplement* info =
            type && type->kind == tk_routine ? type->variant.routine.extra_info : nullptr;
        // The linkage is the two-bit field above the lowest bit: flags of 6 (binary 110) give 3
        // after the shift and mask. A routine without type information counts as not shared.
        shared = info && ((info->linkage_flags >> 1) & 3) == nlk_cplusplus;
    }
    PaAllSymbolsQor& symbols = PaAllSymbolsQor::Instance();
    for (a_variable* variable = scope->variables; variable; variable = variable->next) {
        if (shared && variable->source_corresp.name) {
            // Changes the front end's own record, and does so before the storage test below, so a
            // named variable of a shared routine is not skipped by that test.
            variable->storage_kind = 3;
            variable->source_corresp.flags1 |= 0x30;
        }
        if (variable->storage_kind == 0)
            continue;
        // A GNU alias has no object of its own: its target is the object.
        a_gnu_entity_attributes* gnu = variable_gnu_attributes(variable, FALSE);
        // An alias whose target is the variable itself still has its object here, so it is kept.
        if (gnu && gnu->alias_target && gnu->alias_target != variable)
            continue;
        PaVariableSymbolQor* symbol = symbols.Variable(variable);
        symbol->SetScope(scope);
        std::vector<PaSymbol*> references;
        for (a_list_pair* ref = variable->symbol_refs; ref; ref = ref->next)
            references.push_back(symbols.OfSymbol(ref->symbol));
        module.AddDataObject(symbol, static_cast<const BeSegmentSnapshot*>(variable->segment),
                             references);
        void** slot = nullptr;
        // The slot is read as a constant just for result 1; other results have no constant
        // initializer to search.
        if (local_static_init_info(variable, scope, &slot) == 1 && slot && *slot)
            CollectLiterals(static_cast<a_constant*>(*slot), literals);
    }
}

// Appends the literals reachable from an initializer in source order. For a table initialized with
// the addresses of "a" and "b", the aggregate puts both elements on the stack and the list
// receives "a", then "b". A null constant adds nothing.
void Il2cvm::CollectLiterals(a_constant* constant, std::vector<PaSymbol*>& literals) {
    // Aggregates nest as deep as their initializers do: an explicit stack.
    std::vector<a_constant*> pending = {constant};
    while (!pending.empty()) {
        a_constant* c = pending.back();
        pending.pop_back();
        if (!c)
            continue;
        switch (c->kind) {
        case ck_address:
            switch (c->variant.address.kind) {
            case abk_constant: {
                a_constant* target = c->variant.address.constant;
                // The target's own literals come first, then the target.
                std::vector<PaSymbol*> inner;
                // Collected into a list of its own so that whatever the target points to stands
                // before the target. This step recurses, so its depth follows chains of addresses,
                // not the nesting of aggregates.
                CollectLiterals(target, inner);
                literals.insert(literals.end(), inner.begin(), inner.end());
                literals.push_back(PaAllSymbolsQor::Instance().Constant(target));
                break;
            }
            // These addresses refer to something that exists by itself, so there is no literal to
            // register.
            case abk_routine:
            case abk_variable:
            case abk_segment:
            case abk_label:
                break;
            default:
                Il2cvmReport("CollectLiterals", "Unexpected address constant kind");
                break;
            }
            break;
        case ck_aggregate: {
            // Elements in list order: pushed last to first.
            size_t mark = pending.size();
            for (a_constant* e = c->variant.aggregate.first; e; e = e->next)
                pending.push_back(e);
            // The stack gives back its last entry first. Elements 1, 2, 3 are pushed in that
            // order, and reversing just the part above the mark makes 1 the next one popped while
            // older entries keep their places.
            std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(mark), pending.end());
            break;
        }
        case ck_init_repeat:
            // A literal used only in a repeated element is registered too.
            pending.push_back(c->variant.init_repeat.constant);
            break;
        case ck_integer:
        // A string that is itself the initializer is part of the object's data; it becomes a
        // literal of its own only as the target of an address.
        case ck_string:
        case ck_float:
        case ck_ptr_to_member:
        case ck_dynamic_init:
        case ck_template_param:
        case ck_designator:
            break;
        default:
            Il2cvmReport("CollectLiterals", "Unexpected constant kind");
            break;
        }
    }
}

namespace {

// A literal's type carries no memory: it goes where the target places a
// constant object of its own.
void PlaceLiteral(PaSymbol* literal) {
    PaDataSymbol* data = literal->AsDataSymbol();
    // The order of the tests matters, since the later ones use what the earlier ones found. A type
    // that already names a memory is left as it is.
    if (!data || !data->Type() || data->Type()->HasMemoryAttribute() || !PaQor::HasTargetControl())
        return;
    try {
        PaQor::TargetControl().CheckDataDeclaration(nullptr, 0, data, false,
                                                    DiSourcePosition::sNone);
    } catch (const PaTargetControl::Failure&) {
        // The failure ends here as a report, so RegisterLiterals still adds the literal and goes
        // on with the rest.
        Il2cvmReport("RegisterLiterals", "no memory for a literal");
    }
}

} // namespace

void Il2cvm::RegisterLiterals(const std::vector<PaSymbol*>& literals, Il2cvmLiteralSet& literalSet,
                              GoBuilderModule& module) {
    for (PaSymbol* literal : literals) {
        // Insertion tells whether the literal is new to the module. A repeated one, from the same
        // list or from an earlier routine, is neither placed nor added again.
        if (!literalSet.insert(literal).second)
            continue;
        // The memory is settled before the module receives the object.
        PlaceLiteral(literal);
        module.AddDataObject(literal, nullptr, {});
    }
}

// ---------------------------------------------------------------------------
// Recorded macro lines

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsIdentifierStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsIdentifierChar(char c) {
    return IsIdentifierStart(c) || (c >= '0' && c <= '9');
}

void SkipBlanks(const std::string& text, size_t& at) {
    while (at < text.size() && IsBlank(text[at]))
        ++at;
}

// Skips blanks and the word; false (position unchanged) when the word does
// not follow.
bool MatchWord(const std::string& text, size_t& at, const char* word) {
    // Works on a copy of the position, so a failed match leaves the caller's position where it
    // was, before any blanks.
    size_t p = at;
    SkipBlanks(text, p);
    for (const char* w = word; *w; ++w, ++p) {
        if (p >= text.size() || text[p] != *w)
            return false;
    }
    at = p;
    return true;
}

// Returns an empty string when no identifier starts here, but leading blanks are consumed even
// then.
std::string ReadIdentifier(const std::string& text, size_t& at) {
    SkipBlanks(text, at);
    size_t start = at;
    if (at < text.size() && IsIdentifierStart(text[at])) {
        while (at < text.size() && IsIdentifierChar(text[at]))
            ++at;
    }
    return text.substr(start, at - start);
}

} // namespace

// Splits a recorded line. "#define F(a,b) a+b" gives the name "F", the parameters "(a,b)" with
// their parentheses, and the body "a+b".
void Il2cvm::ParseMacroLine(const std::string& text, bool isDefine, std::string& name,
                            std::string& parameters, std::string& body) {
    // The fallback: a line that does not start with "#" or lacks the expected directive comes back
    // whole as the name, with no parameters or body.
    name = text;
    parameters.clear();
    body.clear();
    if (text.empty() || text[0] != '#')
        return;
    size_t at = 1;
    if (!isDefine) {
        if (MatchWord(text, at, "undef"))
            name = ReadIdentifier(text, at);
        return;
    }
    if (!MatchWord(text, at, "define"))
        return;
    name = ReadIdentifier(text, at);
    // No blanks are skipped before this test, because a parameter list must touch the name:
    // "#define X (1)" has no parameters and the body "(1)".
    if (at < text.size() && text[at] == '(') {
        size_t close = text.find(')', at);
        // Without a closing parenthesis the rest of the line counts as parameters and the body
        // stays empty.
        size_t end = close == std::string::npos ? text.size() : close + 1;
        parameters = text.substr(at, end - at);
        at = end;
    }
    SkipBlanks(text, at);
    body = text.substr(at);
}
