/*
 * Keeps the process-wide settings through which the bridge steers the front end, in file-local
 * variables and function statics behind the PaQor functions. SetDialect resets a common set of
 * switches and then applies one language's preset. For a C source behind a C++ pre-include,
 * NextPreIncludeChar runs the end callback when the text is used up, and EndOfPreInclude then
 * turns the same switches back to C. Temporaries get their memory by asking the target control
 * once about an invented variable. While no target control is set, a neutral one answers instead.
 */
#include "parser/qor_specific/PaQor.h"

#include "console/MsConsole.h"
#include "parser/PaKeywords.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor_specific/PaNoTargetControl.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeCheck.h"

namespace {

// Front-end message numbers: Pz n for n up to 1343, Pa (n - 1343) up to 1433,
// Pm (n - 1433) above. Each family's table starts one entry before its first
// number, so that texts[k] is message k of the family.
constexpr int pz_count = 1343;
// The offset makes texts[1343 + 1] message 1 of the family, just after the last Pz text at entry
// 1343.
constexpr int pa_first_entry = 1343;
constexpr int pa_count = 90;
// This is pa_first_entry + pa_count (1343 + 90), so a change to the number of Pa messages has to
// move it as well.
constexpr int pm_first_entry = 1433;
constexpr int pm_count = 113;

// The file-scope entry's flags the switch back to C sets.
constexpr uint8_t kFileScopeCFlags = 0x06;

// The text is borrowed, not copied, so it must outlive the reading. A null cursor means that the
// end was reached or that there is no text. The callback sits in the same record, so
// ClearPreInclude drops it too, while InitPreIncludeFile keeps it.
struct PreInclude {
    const char* text = nullptr;
    const char* cursor = nullptr;
    bool present = false;
    void (*endCallback)() = nullptr;
};

PreInclude preInclude;
bool fixedPointEnabled = false;
bool buildingRuntime = false;
bool discardUnusedPublics = false;
PaTargetControl* targetControl = nullptr;

// The switches every dialect preset starts from.
void BaseReset() {
    // Only these five switches are reset. The dialect, only_c_mode and the template, namespace and
    // cast switches keep their values until a preset sets them.
    embedded_cplusplus_mode = FALSE;
    extended_embedded_cplusplus_mode = FALSE;
    wchar_t_is_keyword_type = FALSE;
    bool_is_keyword_type = FALSE;
    mutable_enabled = TRUE;
}

// String literals are const in C++ and not in C unless an option said
// otherwise.
void ApplyConstStringLiterals(bool cplusplus) {
    // The explicit flag makes the option win whether it is given before or after the dialect is
    // chosen.
    if (!const_string_literals_set_explicitly)
        const_string_literals = cplusplus ? TRUE : FALSE;
}

void CommonCplusplusPreset() {
    language_dialect = ld_cplusplus;
    wchar_t_is_keyword_type = TRUE;
    bool_is_keyword_type = TRUE;
    array_new_delete_enabled = TRUE;
    only_c_mode = FALSE;
    ApplyConstStringLiterals(true);
}

} // namespace

void PaQor::RegisterMessages() {
    MsConsole& console = MsConsole::Instance();
    const char* const* texts = diag_message_texts();
    console.InsertSubSystem("Pz", texts, 1, pz_count, "Pz", nullptr);
    console.InsertSubSystem("Pa", texts + pa_first_entry, 1, pa_count, "Pa", nullptr);
    console.InsertSubSystem("Pm", texts + pm_first_entry, 1, pm_count, "Pm", nullptr);

    // "function %sq declared implicitly" is a warning; the Embedded C++
    // restriction messages are errors that no option can change.
    console.SetLevel(MsMessageId('P', 'z', 223), MsConsole::Warning);
    for (uint16_t n = 875; n <= 882; ++n)
        console.SetLevel(MsMessageId('P', 'z', n), MsConsole::Error);
}

void register_front_end_message_families() {
    PaQor::RegisterMessages();
}

void PaQor::SetDialect(int language) {
    // The reset has to come first, because the presets then overwrite some of the same switches.
    BaseReset();
    switch (language) {
    case C:
        language_dialect = ld_c;
        ApplyConstStringLiterals(false);
        break;
    case EmbeddedCplusplus:
        CommonCplusplusPreset();
        embedded_cplusplus_mode = TRUE;
        multiple_inheritance_enabled = FALSE;
        mutable_enabled = FALSE;
        break;
    case ExtendedEmbeddedCplusplus:
        CommonCplusplusPreset();
        embedded_cplusplus_mode = TRUE;
        extended_embedded_cplusplus_mode = TRUE;
        templates_enabled = TRUE;
        namespaces_enabled = TRUE;
        new_style_casts_enabled = TRUE;
        mutable_enabled = TRUE;
        // Here the target decides about multiple inheritance, whereas plain Embedded C++ turns it
        // off.
        multiple_inheritance_enabled = targ_multiple_inheritance_allowed;
        break;
    // Any number other than 0, 1 and 2 ends up as full C++.
    default:
        CommonCplusplusPreset();
        break;
    }
}

void PaQor::SetConstStringLiterals(bool value) {
    const_string_literals = value ? TRUE : FALSE;
    const_string_literals_set_explicitly = TRUE;
}

// ---------------------------------------------------------------------------
// Pre-include text

void PaQor::InitPreIncludeFile(const char* text) {
    GeCheck(text != nullptr, "No file content given to PaQor::InitPreIncludeFile");
    preInclude.text = text;
    preInclude.cursor = text;
    preInclude.present = text != nullptr;
}

bool PaQor::HasPreInclude() {
    return preInclude.present;
}

void PaQor::ClearPreInclude() {
    preInclude = PreInclude();
}

void PaQor::RewindPreInclude() {
    // Also works after the end was reached: the text is delivered again, and the end callback runs
    // once more behind it.
    preInclude.cursor = preInclude.text;
}

int PaQor::NextPreIncludeChar() {
    if (!preInclude.cursor)
        return -1;
    if (*preInclude.cursor == '\0') {
        // The cursor is cleared before the callback runs, so further reads return -1 without
        // calling it a second time.
        preInclude.cursor = nullptr;
        if (preInclude.endCallback)
            preInclude.endCallback();
        return -1;
    }
    // The cast keeps bytes from 0x80 up positive: 0xFF comes back as 255 and cannot be mistaken
    // for the end value -1.
    return static_cast<unsigned char>(*preInclude.cursor++);
}

void PaQor::SetPreIncludeEndCallback(void (*callback)()) {
    if (callback) {
        preInclude.endCallback = callback;
        return;
    }
    preInclude.endCallback = EndOfPreInclude;
    // Set as soon as the callback is installed, so the flag already holds while the pre-include is
    // being read.
    c_behind_cplusplus_preinclude = TRUE;
}

void PaQor::EndOfPreInclude() {
    c_behind_cplusplus_preinclude = TRUE;
    language_dialect = ld_c;
    // BaseReset also turns off the Embedded C++ modes that the pre-include was compiled under.
    BaseReset();
    ApplyConstStringLiterals(false);
    only_c_mode = TRUE;
    // The switch is valid only between file-scope declarations; with an inner scope still open,
    // the flags below would miss it.
    GeCheck(curr_scope_depth == 0, "It ain't only a file scope on the scope stack");
    GeCheck(scope_stack && scope_stack[0].kind == ssk_file, "Top scope ain't file scope");
    if (scope_stack)
        scope_stack[0].flags |= kFileScopeCFlags;
    // String literal types cached so far may have const elements from the C++ part, and the C
    // source must not get them.
    clear_string_literal_type_caches();
}

// ---------------------------------------------------------------------------

const PaSegmentTable::Segment* PaSegmentTable::Find(const std::string& name) const {
    auto it = segments_.find(name);
    return it != segments_.end() ? &it->second : nullptr;
}

void PaSegmentTable::Set(const std::string& name, PaType* type, uint64_t alignment) {
    segments_[name] = Segment{type, alignment};
}

PaSegmentTable& PaQor::SegmentTable() {
    static PaSegmentTable table;
    return table;
}

// ---------------------------------------------------------------------------
// Temporaries

namespace {

// Entry number of message 4 of the Pa family: 1343 + 4.
constexpr int kIllegalDeclaration = 1347; // Pa004

} // namespace

unsigned PaQor::MemoryForTemps(PaFunctionSymbol* routine) {
    // The answer is kept for the whole process: the routine of the first call decides it, and
    // later callers get the same memory whatever routine they pass.
    static bool computed = false;
    static unsigned memory = 255;
    if (computed)
        return memory;
    // Set before the target is asked, so a nested call during the check returns the preset 255
    // instead of recursing.
    computed = true;
    // A variable of the routine as the target places its temporaries.
    a_variable* variable = alloc_variable(2);
    variable->type = get_integer_type(ik_int);
    variable->source_corresp.name = const_cast<char*>("fake variable for PaQor::MemoryForTemps");
    PaVariableSymbolQor symbol(variable, nullptr);
    bool ok = false;
    try {
        ok = TargetControl().CheckDataDeclaration(routine, 0, &symbol, false,
                                                  DiSourcePosition::sNone);
    } catch (const PaTargetControl::Failure&) {
        ok = false;
    }
    if (!ok) {
        error(kIllegalDeclaration);
        GeCheck(false, "MemoryForTemps -- not ok");
    }
    // The target's placement shows up in the variable's type, not in a return value, so the memory
    // is read back from there.
    memory = PaTypeOf(variable->type)->MemoryAttribute();
    return memory;
}

PaPointerType* PaQor::PointerToTemporary(PaType* type, a_routine* routine) {
    if (!type)
        return nullptr;
    // Without a target nothing places temporaries.
    if (!type->HasMemoryAttribute() && routine && HasTargetControl())
        type =
            type->WithMemoryAttribute(MemoryForTemps(PaAllSymbolsQor::Instance().Routine(routine)));
    return type->PointerTo();
}

PaPointerType* PaQor::PointerToTemporaryHere(PaType* type) {
    // At file scope there is no routine, so the type goes on without a memory for temporaries.
    a_routine* routine =
        innermost_function_scope ? innermost_function_scope->assoc.assoc_routine : nullptr;
    return PointerToTemporary(type, routine);
}

void PaQor::EnableFixedPoint() {
    fixedPointEnabled = true;
}
bool PaQor::FixedPointEnabled() {
    return fixedPointEnabled;
}
void PaQor::SetBuildingRuntime(bool value) {
    buildingRuntime = value;
}
bool PaQor::BuildingRuntime() {
    return buildingRuntime;
}
void PaQor::SetDiscardUnusedPublics(bool value) {
    discardUnusedPublics = value;
}
bool PaQor::DiscardUnusedPublics() {
    return discardUnusedPublics;
}

void PaQor::ThrowOutOfMemory() {
    throw MsConsole::BadAlloc();
}

void PaQor::SetTargetControl(PaTargetControl* control) {
    targetControl = control;
}

bool PaQor::HasTargetControl() {
    return targetControl != nullptr;
}

PaTargetControl& PaQor::TargetControl() {
    if (targetControl)
        return *targetControl;
    // Built on the first question without a target and shared from then on; a target control set
    // later takes over at the next call.
    static PaNoTargetControl none;
    return none;
}

const char* PaDataAttributeName(unsigned n) {
    return PaDataObjectAttributeName(n);
}

const char* PaFunctionAttributeName(unsigned n) {
    return PaFunctionObjectAttributeName(n);
}
