// The vendor pragmas: the arguments of location, data_alignment, required
// and keep_definition, the optimize pragmas of a definition, the handlers of
// function, memory, dataseg, constseg, the diagnostic pragmas, module_name,
// segment, rtmodel, public_equ, vusk_support and building_runtime, the
// segment lookup, the include aliases, MISRA C rule 11, and the hand-over of
// what the pragmas collected at the end of the module.

#include "parser/qor_specific/PaQorPragmas.h"

#include "console/MsConsole.h"
#include "parser/DiBlock.h"
#include "parser/PaFrontEndHooks.h"
#include "parser/PaKeywords.h"
#include "parser/PaMisra.h"
#include "parser/PaSourceLineSequenceQor.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/fe_messages.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/il_walk.h"
#include "parser/qor/lexical.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/pragma.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"
#include "parser/qor_specific/PaQor.h"
#include "parser/qor_specific/PaTargetControl.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <cstring>
#include <map>
#include <string>

namespace {

// These are the front end's own message numbers, passed to the diagnostic calls as they stand.
// Vendor messages go through pa_message(n) instead, so the two numberings must not be mixed.
constexpr int msg_expected_rbracket = 17;       // Pz017
constexpr int msg_expected_rparen = 18;         // Pz018
constexpr int msg_expected_lparen = 125;        // Pz125
constexpr int msg_expected_comma = 253;         // Pz253
constexpr int msg_expected_integer = 661;       // Pz661
constexpr int msg_expected_equals = 702;        // Pz702
constexpr int msg_expected_string = 1038;       // Pz1038

// The position is that of the token current at the moment of the call, so calling this after
// get_token() gives a later position than calling it before.
DiSourcePosition Here() { return ToDiSourcePosition(&curr_token_pos); }

PaTargetControl& Target() { return PaQor::TargetControl(); }

struct VendorPragmaState {
    PaFunctionPragmaState function;
    a_type_qualifier_set memory = 0;
    // Handle returned by the target control for the latest segment choice. Null means that no
    // segment is chosen or that the target refused the name.
    void* segment = nullptr;
    bool moduleNameSeen = false;
    // 0 is the default, 1 is library_build, and 2 means that moduleName holds the text of a string
    // literal.
    int moduleNameMode = 0;
    std::string moduleName;
    std::vector<std::pair<std::string, std::string>> runtimeModels;
    std::vector<std::pair<std::string, uint32_t>> publicEquates;
    std::map<std::string, a_source_position> segmentPositions;
    bool debuggerSupport = false;
    bool debuggerIoSupport = false;
    // Index 0 holds the aliases of names registered with angle false, index 1 those registered
    // with angle true.
    std::map<std::string, std::string> includeAliases[2];
    // Keyed by the first 31 characters of an identifier; the value is the first symbol seen with
    // that prefix.
    std::map<std::string, a_symbol*> misraPrefixes;
};

// A function-local static, built on first use. The handlers and the accessors below share this one
// object.
VendorPragmaState& State() {
    static VendorPragmaState state;
    return state;
}

// The current token is a narrow string literal.
bool AtNarrowString() {
    // The constant's kind is tested before the narrow check, so string fields are read only from a
    // constant that is a string.
    return curr_token == tok_string_literal && curr_constant.kind == ck_string &&
           !string_constant_is_not_narrow(&curr_constant);
}

// For the literal "abc" the front end's length is 4 and the result has 3 characters. A null text
// or a zero length gives an empty result, which also keeps the subtraction from wrapping round.
std::string StringText() {
    const char* text = curr_constant.variant.string.value;
    uint64_t length = curr_constant.variant.string.length;
    if (!text)
        return std::string();
    // The literal's length counts its terminating NUL.
    return std::string(text, length > 0 ? size_t(length - 1) : 0);
}

std::string IdentifierText() {
    const symbol_header* header = curr_identifier_locator.header;
    return header ? std::string(header->text, header->length) : std::string();
}

// Directive-time pragmas read preprocessing tokens, which carry only their
// text.
std::string DirectiveTokenText() {
    return curr_token_text ? std::string(curr_token_text, curr_token_length) : std::string();
}

// The keyword id of the current vendor keyword token.
unsigned CurrentKeywordId() { return vendor_keyword_number(&curr_identifier_locator, curr_token); }

// Allocated in the file scope region because the records that keep the pointer outlive the
// std::string it came from. Nothing here frees the copy; the NUL is copied too, so it can be used
// as a C string.
const char* CopyText(const std::string& text) {
    char* copy = static_cast<char*>(alloc_in_region(file_scope_region, text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// "=" expected at the start of a pragma's tokens.
bool ExpectEquals() { return expect_token(tok_assign, msg_expected_equals) != FALSE; }

// A narrow string literal's text, consumed; anything else is "expected a
// string literal".
bool ScanString(std::string* text) {
    // On failure the token is left in place and *text is untouched. The error has been reported by
    // then, so callers only have to end their scan.
    if (!AtNarrowString()) {
        error_at(msg_expected_string, &curr_token_pos);
        return false;
    }
    *text = StringText();
    get_token();
    return true;
}

} // namespace

const PaFunctionPragmaState& PaFunctionPragma() { return State().function; }
a_type_qualifier_set PaMemoryPragmaQualifiers() { return State().memory; }
void* PaCurrentSegmentHandle() { return State().segment; }
int PaModuleNameMode() { return State().moduleNameMode; }
const std::string& PaModuleName() { return State().moduleName; }
const std::vector<std::pair<std::string, std::string>>& PaRuntimeModels() {
    return State().runtimeModels;
}
const std::vector<std::pair<std::string, uint32_t>>& PaPublicEquates() {
    return State().publicEquates;
}
bool PaDebuggerSupport() { return State().debuggerSupport; }
bool PaDebuggerIoSupport() { return State().debuggerIoSupport; }

// The segment table and the building_runtime flag are held by PaQor, outside the state object, and
// must be reset along with it. Otherwise old segments would remain without their recorded
// positions. Call it after PaVendorPragmasModuleEnd has handed the results over.
void PaResetVendorPragmas() {
    State() = VendorPragmaState();
    PaQor::SegmentTable().Clear();
    PaQor::SetBuildingRuntime(false);
}

// ---------------------------------------------------------------------------
// Arguments of the declaration pragmas

a_symbol* PaQor::PragmaSymbolArgument(a_pending_pragma* pragma) {
    begin_pragma_token_scan(pragma);
    if (!ExpectEquals()) {
        end_pragma_token_scan(TRUE);
        return nullptr;
    }
    // Saved first because scanning the expression moves curr_token_pos past the operand the
    // warning should point to.
    a_source_position where = curr_token_pos;
    a_constant value;
    // Starting as an error constant lets the check at the end recognise a scan that produced no
    // value.
    clear_constant(&value, ck_error);
    scan_pragma_constant_expression(&value, FALSE, pa_message(51));
    a_symbol* symbol = nullptr;
    // The argument must be the plain address of an entity. The address of an array's second
    // element has a nonzero offset and is refused, as is an integer constant.
    if (value.kind == ck_address && value.variant.address.offset == 0) {
        if (value.variant.address.kind == abk_routine && value.variant.address.routine) {
            symbol = value.variant.address.routine->source_corresp.symbol;
        } else if (value.variant.address.kind == abk_variable && value.variant.address.variable) {
            a_variable* variable = value.variant.address.variable;
            // Variables of other storage kinds yield no symbol and get the same warning as an
            // argument that is no address.
            uint8_t storage = variable->storage_kind;
            if (storage == 0 || storage == 1 || storage == 3)
                symbol = variable->source_corresp.symbol;
        }
    }
    if (!symbol)
        warning_at(pa_message(51), &where);
    // A constant of the wrong sort, such as 5, has been warned about but was scanned completely,
    // so it does not count as a token error.
    end_pragma_token_scan(value.kind == ck_error ? TRUE : FALSE);
    return symbol;
}

bool PaQor::TakeLocationPragma(a_location_record* record) {
    a_pending_pragma* list = take_pending_pragmas_of_kind(pk_location, nullptr, nullptr, FALSE);
    if (!list)
        return false;
    if (list->next)
        warning_at(pa_message(22), &list->next->name_position);
    begin_pragma_token_scan(list);
    bool valid = false;
    if (ExpectEquals()) {
        if (AtNarrowString()) {
            std::string name = StringText();
            // A record holds either a segment name or an address, and the first setting stays.
            // Repeating "A" after "A" is accepted; "B" after "A" only warns and leaves "A".
            if (record->has_address ||
                (record->segment_name && std::strcmp(record->segment_name, name.c_str()) != 0))
                warning_at(pa_message(25), &curr_token_pos);
            else
                record->segment_name = CopyText(name);
            get_token();
            valid = true;
        } else {
            a_source_position where = curr_token_pos;
            uint64_t address = 0;
            if (vyr_scan_unsigned_constant(&address)) {
                valid = true;
                // The same rule for addresses: 0x100 given twice is accepted, while 0x200 after
                // 0x100, or an address after a segment name, warns and changes nothing.
                if (record->segment_name || (record->has_address && record->address != address)) {
                    warning_at(pa_message(25), &where);
                } else {
                    record->has_address = 1;
                    record->address = address;
                }
            }
        }
    }
    end_pragma_token_scan(valid ? FALSE : TRUE);
    free_pending_pragma_list(list);
    return true;
}

bool PaQor::TakeDataAlignmentPragma(uint64_t* value, uint64_t minimum) {
    a_pending_pragma* list =
        take_pending_pragmas_of_kind(pk_data_alignment, nullptr, nullptr, FALSE);
    if (!list)
        return false;
    if (list->next)
        warning_at(pa_message(60), &list->next->name_position);
    begin_pragma_token_scan(list);
    // Two flags, because an argument can be well formed and still be refused. "valid" decides the
    // result, "malformed" only how the token scan is ended.
    bool valid = false;
    bool malformed = true;
    if (ExpectEquals()) {
        a_source_position where = curr_token_pos;
        uint64_t alignment = 0;
        if (vyr_scan_unsigned_constant(&alignment)) {
            malformed = false;
            // With a minimum of 4, the value 8 is taken, 2 is refused as too small and 6 as no
            // power of two.
            if (!vyr_is_power_of_two(alignment) || alignment < minimum) {
                error_at(pa_message(61), &where);
            } else {
                *value = alignment;
                valid = true;
            }
        }
    }
    end_pragma_token_scan(malformed ? TRUE : FALSE);
    free_pending_pragma_list(list);
    return valid;
}

void PaQor::TakeRequiredPragmas(decl_specifier_info* info) {
    a_pending_pragma* list = take_pending_pragmas_of_kind(pk_required, nullptr, nullptr, FALSE);
    for (a_pending_pragma* p = list; p; p = p->next) {
        a_symbol* symbol = PragmaSymbolArgument(p);
        if (!symbol)
            continue;
        auto* entry = static_cast<a_required_entry*>(
            alloc_in_region(file_scope_region, sizeof(a_required_entry)));
        entry->symbol = symbol;
        entry->next = info->required;
        info->required = entry;
        symbol->flags |= sf_referenced;
    }
    free_pending_pragma_list(list);
}

void vyr_attach_pending_pragmas(a_symbol* symbol) {
    a_pending_pragma* list = take_pending_pragmas_of_kind(pk_optimize, nullptr, nullptr, FALSE);
    if (!list)
        return;
    // When several are pending, the one written last is the one attached.
    a_pending_pragma* last = list;
    while (last->next)
        last = last->next;
    if (symbol && (symbol->kind == sk_routine || symbol->kind == sk_member_function ||
                   symbol->kind == sk_class_or_struct || symbol->kind == sk_union))
        create_il_entry_for_pragma(last, symbol, nullptr);
    free_pending_pragma_list(list);
}

// ---------------------------------------------------------------------------
// Immediate pragmas of the bridge

void process_vyr_keep_definition_pragma(a_pending_pragma* pragma) {
    a_symbol* symbol = PaQor::PragmaSymbolArgument(pragma);
    if (!symbol)
        return;
    // The argument scan yields only symbols of routines and variables, so another kind means the
    // front end's data is inconsistent, not that the user made a mistake.
    switch (symbol->kind) {
    case sk_variable:
    case sk_static_data_member:
        if (a_variable* variable = symbol->variant.variable.ptr) {
            // The vendor flag records the request on the entry, and mark_as_needed marks the
            // entity as needed even if nothing else refers to it.
            variable->vendor_flags_a |= vvfa_keep_definition;
            mark_as_needed(variable, iek_variable);
        }
        break;
    case sk_member_function:
    case sk_routine:
        if (a_routine* routine = symbol->variant.routine.ptr) {
            routine->vendor_flags_t |= rvft_keep_definition;
            mark_as_needed(routine, iek_routine);
        }
        break;
    default:
        internal_error("process_vyr_keep_definition_pragma: unknown symbol kind");
    }
}

void process_vyr_building_runtime_pragma(a_pending_pragma* pragma) {
    begin_pragma_token_scan(pragma);
    PaQor::SetBuildingRuntime(true);
    end_pragma_token_scan(FALSE);
}

void process_vyr_vusk_support_pragma(a_pending_pragma* pragma) {
    VendorPragmaState& s = State();
    begin_pragma_token_scan(pragma);
    if (s.debuggerSupport) {
        error_at(pa_message(60), &pragma->name_position);
        end_pragma_token_scan(TRUE);
        return;
    }
    // The bare form without "=" means the same as "= basic".
    if (curr_token != tok_assign) {
        s.debuggerSupport = true;
        end_pragma_token_scan(FALSE);
        return;
    }
    get_token();
    if (vyr_token_is("basic")) {
        s.debuggerSupport = true;
    } else if (vyr_token_is("io")) {
        // The io form turns on both flags, because PaVendorPragmasModuleEnd looks at the io flag
        // only when debugger support is on.
        s.debuggerSupport = true;
        s.debuggerIoSupport = true;
    }
    // Steps over the word after "=", unless the tokens ended right after it.
    if (curr_token != tok_end_of_source)
        get_token();
    end_pragma_token_scan(FALSE);
}

void process_vyr_function_pragma(a_pending_pragma* pragma) {
    begin_pragma_token_scan(pragma);
    if (!function_pragma_allowed) {
        warning_at(pa_message(6), &pragma->name_position);
        end_pragma_token_scan(TRUE);
        return;
    }
    PaFunctionPragmaState& f = State().function;
    f = PaFunctionPragmaState();
    if (!ExpectEquals()) {
        end_pragma_token_scan(TRUE);
        return;
    }
    bool malformed = false;
    // Each branch leaves the last token of its item current, and the get_token() at the bottom
    // moves to the next item. That is why ")" and "]" are checked without being consumed;
    // consuming them would skip a token.
    while (!malformed && curr_token != tok_end_of_source) {
        if (curr_token == tok_vyr_memory_attribute) {
            vyr_apply_memory_keyword(&f.qualifiers);
        } else if (curr_token == tok_vyr_type_qualifier) {
            PaAddTypeAttributeKeyword(&f.qualifiers, CurrentKeywordId(), false);
        } else if (curr_token == tok_vyr_object_attribute) {
            PaAddObjectAttributeKeyword(f.objectAttributes, CurrentKeywordId(), false);
        } else if (curr_token == tok_default) {
            f = PaFunctionPragmaState();
            get_token();
            break;
        } else if (curr_token == tok_identifier && vyr_token_is("intrinsic")) {
            get_token();
            a_constant value;
            clear_constant(&value, ck_error);
            if (!expect_token(tok_lparen, msg_expected_lparen) ||
                !scan_constant_expression(&value) ||
                !expect_token_no_consume(tok_rparen, msg_expected_rparen)) {
                malformed = true;
                break;
            }
            int id = PaKeywordIdOfNumber(PaKeywordTable::kObjectAttribute, false, 0);
            // The attributes are a bit set in 32-bit words: id 37 sets bit 5 of word 1. The bound
            // of 128 keeps the word index between 0 and 3.
            if (id >= 0 && id < 128)
                f.objectAttributes[id / 32] |= uint32_t(1) << (id % 32);
        } else if (curr_token == tok_lbracket) {
            get_token();
            if (curr_token != tok_int_constant || curr_constant.kind != ck_integer) {
                warning_at(pa_message(19), &curr_token_pos);
                malformed = true;
                break;
            }
            // The value is held unsigned, so a negative constant would turn into a huge vector
            // number. Only constants of signed type are checked for this.
            if (curr_constant.type && is_signed_integer_type(curr_constant.type) &&
                int64_t(curr_constant.variant.integer_value) < 0) {
                warning_at(msg_expected_integer, &curr_token_pos);
                malformed = true;
                break;
            }
            uint64_t vector = curr_constant.variant.integer_value;
            get_token();
            if (!expect_token_no_consume(tok_rbracket, msg_expected_rbracket)) {
                malformed = true;
                break;
            }
            // Stored only after the "]" was found, so an incomplete vector leaves no trace in the
            // state.
            f.vector = vector;
            f.vectorGiven = true;
        } else {
            warning_at(pa_message(19), &curr_token_pos);
            malformed = true;
            break;
        }
        get_token();
    }
    end_pragma_token_scan(malformed ? TRUE : FALSE);
}

namespace {

// A segment name after "(": an identifier, or a narrow string literal of 1
// to 256 characters as the front end counts them.
bool ScanSegmentName(std::string* name, bool limitLength) {
    // An identifier is taken whatever its length; limitLength applies to literals only. The length
    // includes the NUL, so a literal of 255 characters counts as 256 and just passes. On failure
    // no token is consumed and the caller reports the error.
    if (curr_token == tok_identifier) {
        *name = IdentifierText();
        get_token();
        return true;
    }
    if (AtNarrowString() && (!limitLength || (curr_constant.variant.string.length >= 1 &&
                                              curr_constant.variant.string.length <= 256))) {
        *name = StringText();
        get_token();
        return true;
    }
    return false;
}

// Turns the target control's Failure exception into a null handle, so that it does not travel up
// through the front end's parser. Callers store the null as "no segment".
void* Segment(const std::string& name, int kind, bool memoryGiven, unsigned memory,
              bool memoryPragma) {
    try {
        return Target().Segment(name.c_str(), kind, memoryGiven, memory, Here(), memoryPragma);
    } catch (const PaTargetControl::Failure&) {
        return nullptr;
    }
}

} // namespace

void process_vyr_memory_pragma(a_pending_pragma* pragma) {
    begin_pragma_token_scan(pragma);
    if (!memory_pragma_allowed) {
        warning_at(pa_message(6), &pragma->name_position);
        end_pragma_token_scan(TRUE);
        return;
    }
    VendorPragmaState& s = State();
    s.memory = empty_type_qualifier_set;
    s.segment = nullptr;
    // Called for its effect on the target control, so the returned handle is not kept.
    Segment("", 0, false, 0, true);
    if (!ExpectEquals()) {
        end_pragma_token_scan(TRUE);
        return;
    }
    int which = 0;
    if (curr_token == tok_vyr_memory_attribute) {
        vyr_apply_memory_keyword(&s.memory);
        get_token();
    } else if (curr_token == tok_default) {
        get_token();
    } else if (vyr_token_is_one_of("dataseg", &which, "constseg")) {
        int kind = which == 1 ? 0 : 1;
        get_token();
        std::string name;
        if (!expect_token(tok_lparen, msg_expected_lparen)) {
            end_pragma_token_scan(TRUE);
            return;
        }
        if (!ScanSegmentName(&name, true)) {
            vyr_bad_memory_pragma();
            end_pragma_token_scan(TRUE);
            return;
        }
        if (!expect_token(tok_rparen, msg_expected_rparen)) {
            end_pragma_token_scan(TRUE);
            return;
        }
        // The keyword after ":" belongs to the segment alone. It is collected in a set of its own
        // so that s.memory stays empty in this form.
        a_type_qualifier_set own = empty_type_qualifier_set;
        bool memoryGiven = false;
        if (curr_token == tok_colon) {
            get_token();
            if (curr_token != tok_vyr_memory_attribute) {
                vyr_bad_memory_pragma();
                end_pragma_token_scan(TRUE);
                return;
            }
            // memoryGiven travels with the index so that the target can tell a keyword that was
            // applied from one that was absent.
            memoryGiven = vyr_apply_memory_keyword(&own) != FALSE;
            get_token();
        }
        s.segment = Segment(name, kind, memoryGiven, memory_attribute_index(own), true);
    } else {
        vyr_bad_memory_pragma();
        end_pragma_token_scan(TRUE);
        return;
    }
    end_pragma_token_scan(FALSE);
}

namespace {

void SegmentNamePragma(a_pending_pragma* pragma, int kind) {
    begin_pragma_token_scan(pragma);
    if (!ExpectEquals()) {
        end_pragma_token_scan(TRUE);
        return;
    }
    VendorPragmaState& s = State();
    if (curr_token == tok_default) {
        get_token();
        s.segment = Segment("", kind, false, 0, false);
        end_pragma_token_scan(FALSE);
        return;
    }
    a_type_qualifier_set own = empty_type_qualifier_set;
    bool memoryGiven = false;
    if (curr_token == tok_vyr_memory_attribute) {
        memoryGiven = vyr_apply_memory_keyword(&own) != FALSE;
        get_token();
    }
    std::string name;
    if (!ScanSegmentName(&name, false)) {
        warning_at(pa_message(kind == 0 ? 17 : 18), &curr_token_pos);
        end_pragma_token_scan(TRUE);
        return;
    }
    s.segment = Segment(name, kind, memoryGiven, memory_attribute_index(own), false);
    end_pragma_token_scan(FALSE);
}

} // namespace

void process_vyr_dataseg_pragma(a_pending_pragma* pragma) { SegmentNamePragma(pragma, 0); }

void process_vyr_constseg_pragma(a_pending_pragma* pragma) { SegmentNamePragma(pragma, 1); }

void process_vyr_diag_pragma(int kind) {
    MsConsole::Level level;
    bool restore = false;
    switch (kind) {
    case pk_diag_suppress:
        level = MsConsole::Suppressed;
        break;
    case pk_diag_remark:
        level = MsConsole::Remark;
        break;
    case pk_diag_warning:
        level = MsConsole::Warning;
        break;
    case pk_diag_error:
        level = MsConsole::SoftError;
        break;
    case pk_diag_default:
        // Assigned only so that the variable has a value; with restore set, the level is not read.
        level = MsConsole::Suppressed;
        restore = true;
        break;
    default:
        internal_error("Unknown pragma diag kind");
        return;
    }
    get_token();
    if (!expect_token(tok_assign, msg_expected_equals)) {
        skip_pragma_line(kind);
        return;
    }
    MsConsole& console = MsConsole::Instance();
    for (;;) {
        // A list such as "Pe001, Pe002" is handled tag by tag. A token that is no identifier ends
        // it, but the levels changed for earlier tags remain.
        if (curr_token != tok_identifier) {
            diag_at(es_warning, pa_message(7), &curr_token_pos);
            skip_pragma_line(kind);
            return;
        }
        MsMessageId id;
        std::string tag = DirectiveTokenText();
        // An unknown tag is warned about and passed over, so the tags after the next comma still
        // take effect.
        if (!console.ParseTag(tag, id)) {
            warning_at(pa_message(29), &curr_token_pos);
        } else {
            // The position is passed along so that the new level counts from this point of the
            // source on.
            bool changed = restore ? console.ResetLevelFrom(id, Here())
                                   : console.SetLevelFrom(id, level, Here());
            if (!changed)
                warning_at(pa_message(30), &curr_token_pos);
        }
        get_token();
        if (curr_token != tok_comma)
            break;
        get_token();
    }
}

void process_vyr_module_name_pragma(a_pending_pragma* pragma) {
    VendorPragmaState& s = State();
    begin_pragma_token_scan(pragma);
    if (s.moduleNameSeen) {
        error_at(pa_message(60), &pragma->name_position);
        end_pragma_token_scan(TRUE);
        return;
    }
    s.moduleNameSeen = true;
    if (!ExpectEquals()) {
        end_pragma_token_scan(TRUE);
        return;
    }
    if (curr_token == tok_default) {
        s.moduleNameMode = 0;
        // The name is meaningful in mode 2 only, and is emptied in the other modes so that
        // PaModuleName() does not return a leftover.
        s.moduleName.clear();
    } else if (vyr_token_is("library_build")) {
        s.moduleNameMode = 1;
        s.moduleName.clear();
    } else if (AtNarrowString()) {
        s.moduleNameMode = 2;
        s.moduleName = StringText();
    } else {
        error_at(msg_expected_string, &curr_token_pos);
        end_pragma_token_scan(TRUE);
        return;
    }
    get_token();
    end_pragma_token_scan(FALSE);
}

// The form is a name, then optionally a memory keyword, then optionally an alignment. The results
// go into PaQor::SegmentTable(), where vyr_segment_pointer_type finds them.
void process_vyr_segment_pragma(a_pending_pragma* pragma) {
    begin_pragma_token_scan(pragma);
    std::string name;
    if (!ExpectEquals() || !ScanString(&name)) {
        end_pragma_token_scan(TRUE);
        return;
    }
    // Without a memory keyword or an alignment the segment has plain void type and alignment 1.
    a_type* type = get_void_type();
    uint64_t alignment = 1;
    bool malformed = false;
    if (curr_token == tok_vyr_memory_attribute) {
        a_type_qualifier_set memory = empty_type_qualifier_set;
        if (!vyr_apply_memory_keyword(&memory)) {
            malformed = true;
        } else {
            // The memory is recorded as a qualifier on void, so a pointer to the segment type
            // carries the memory with it.
            a_type* placed = make_qualified_type(type, memory);
            if (!placed || is_error_type(placed))
                malformed = true;
            else
                type = placed;
            get_token();
        }
    }
    if (!malformed && curr_token != tok_end_of_source) {
        a_source_position where = curr_token_pos;
        if (!vyr_scan_unsigned_constant(&alignment)) {
            malformed = true;
        } else if (!vyr_is_power_of_two(alignment) || (alignment >> 32) != 0) {
            error_at(pa_message(61), &where);
            malformed = true;
        }
    }
    PaType* segmentType = PaTypeOf(type);
    if (!malformed && curr_token == tok_end_of_source) {
        PaType* given = nullptr;
        try {
            given = Target().SegmentType(name.c_str(), segmentType, Here());
        } catch (const PaTargetControl::Failure&) {
            given = nullptr;
        }
        if (given)
            segmentType = given;
        else
            malformed = true;
    }
    PaSegmentTable& table = PaQor::SegmentTable();
    const PaSegmentTable::Segment* earlier = table.Find(name);
    if (!earlier) {
        table.Set(name, segmentType, alignment);
        State().segmentPositions[name] = pragma->name_position;
    } else if (earlier->alignment != alignment || (alignment >> 32) != 0 ||
               !earlier->type->IsIdentical(segmentType)) {
        a_source_position first = State().segmentPositions[name];
        error_at_pos(pa_message(54), &pragma->name_position, &first);
    }
    end_pragma_token_scan(malformed ? TRUE : FALSE);
}

// The chain stops at the first part that fails, and a pair is stored only when all parts were
// read. Pairs stay in source order, and a repeated key is stored again, not merged.
void process_vyr_rtmodel_pragma(a_pending_pragma* pragma) {
    begin_pragma_token_scan(pragma);
    std::string key;
    std::string value;
    bool wellFormed = ExpectEquals() && ScanString(&key) &&
                      expect_token(tok_comma, msg_expected_comma) && ScanString(&value);
    if (wellFormed)
        State().runtimeModels.emplace_back(key, value);
    end_pragma_token_scan(wellFormed ? FALSE : TRUE);
}

void process_vyr_public_equ_pragma(a_pending_pragma* pragma) {
    begin_pragma_token_scan(pragma);
    std::string name;
    uint64_t value = 0;
    // The range test comes last, after the value has been scanned, and makes the later cast
    // lossless: 0xFFFFFFFF is accepted, 0x100000000 adds no equate.
    bool wellFormed = ExpectEquals() && ScanString(&name) &&
                      expect_token(tok_comma, msg_expected_comma) &&
                      vyr_scan_unsigned_constant(&value) && (value >> 32) == 0;
    if (wellFormed)
        State().publicEquates.emplace_back(name, uint32_t(value));
    end_pragma_token_scan(wellFormed ? FALSE : TRUE);
}

void vyr_install_pragma_handlers() {
    struct Immediate {
        uint8_t kind;
        a_pending_pragma_handler handler;
    };
    const Immediate immediate[] = {
        {pk_function, process_vyr_function_pragma},
        {pk_memory, process_vyr_memory_pragma},
        {pk_dataseg, process_vyr_dataseg_pragma},
        {pk_constseg, process_vyr_constseg_pragma},
        {pk_segment, process_vyr_segment_pragma},
        {pk_rtmodel, process_vyr_rtmodel_pragma},
        {pk_vusk_support, process_vyr_vusk_support_pragma},
        {pk_module_name, process_vyr_module_name_pragma},
        {pk_public_equ, process_vyr_public_equ_pragma},
        {pk_keep_definition, process_vyr_keep_definition_pragma},
        {pk_building_runtime, process_vyr_building_runtime_pragma},
    };
    for (const Immediate& i : immediate) {
        // A kind without a description in the table is passed over.
        if (a_pragma_kind_description* d = pragma_kind_table[i.kind])
            d->handler = i.handler;
    }
    // Relies on the diagnostic kinds being numbered consecutively from pk_diag_suppress to
    // pk_diag_default. They use directive_handler, which receives the kind, so one function serves
    // them all.
    for (uint8_t kind = pk_diag_suppress; kind <= pk_diag_default; ++kind) {
        if (a_pragma_kind_description* d = pragma_kind_table[kind])
            d->directive_handler = process_vyr_diag_pragma;
    }
}

// ---------------------------------------------------------------------------
// Other hooks of the vendor pragmas

a_type* vyr_segment_pointer_type(const char* segment_name) {
    // A null name is treated like an unknown segment. After the error a pointer to void is
    // returned, so the caller can go on with a usable type.
    const PaSegmentTable::Segment* segment =
        segment_name ? PaQor::SegmentTable().Find(segment_name) : nullptr;
    if (!segment) {
        error(pa_message(53));
        return make_pointer_type(get_void_type());
    }
    return make_pointer_type(segment->type->IlType());
}

// Returns the caller's own pointer when there is no alias, otherwise text owned by the map, which
// is valid until that alias is registered again or the state is reset. Aliases are not chained:
// with a to b and b to c, looking up a gives b.
const char* lookup_include_alias(a_boolean angle, const char* name) {
    auto& aliases = State().includeAliases[angle ? 1 : 0];
    auto found = aliases.find(name);
    return found == aliases.end() ? name : found->second.c_str();
}

// Registering a name again replaces its alias. Both strings are copied into the map, so the
// caller's buffers need not outlive the call.
void register_include_alias(a_boolean angle, const char* name, const char* alias) {
    State().includeAliases[angle ? 1 : 0][name] = alias;
}

// Identifiers must differ within their first 31 characters. Only names of 32 or more characters
// are recorded and compared, which also guarantees that the 31 characters copied below exist.
void check_misra_identifier_significance(a_symbol* symbol) {
    if (!misra_rule_enabled(11) || !symbol->header || symbol->header->length < 32)
        return;
    std::string prefix(symbol->header->text, 31);
    // emplace keeps an existing entry, so the first symbol with a prefix stays the reference for
    // later ones. Two names of 33 characters that differ only in the 32nd share a key and lead to
    // the warning.
    auto [entry, added] = State().misraPrefixes.emplace(prefix, symbol);
    if (added)
        return;
    // The same identifier declared again is no other identifier.
    a_symbol* earlier = entry->second;
    // The lengths are compared first, which keeps memcmp within both texts.
    if (earlier->header && earlier->header->length == symbol->header->length &&
        std::memcmp(earlier->header->text, symbol->header->text, symbol->header->length) == 0)
        return;
    warning_at_sym(pm_message(9), &symbol->position, earlier);
}

// Only reads the state, so it must run before PaResetVendorPragmas empties it.
void PaVendorPragmasModuleEnd(DiDebugStuff& collector) {
    const VendorPragmaState& s = State();
    collector.AddRuntimeModel(s.runtimeModels);
    if (s.debuggerSupport) {
        collector.SetDebuggerSupport();
        if (s.debuggerIoSupport)
            collector.AddPublicEquates({{"?DBG_0T", 0}});
    }
    collector.AddPublicEquates(s.publicEquates);
    // In mode 0 the collector gets no call, so whatever module name it uses by itself stands.
    if (s.moduleNameMode == 1)
        collector.SetModuleName(1, "");
    else if (s.moduleNameMode == 2)
        collector.SetModuleName(2, s.moduleName);
}
