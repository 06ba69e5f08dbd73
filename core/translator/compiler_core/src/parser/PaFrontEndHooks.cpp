/*
 * Answers the front end's questions about symbols, memory attributes, floating values and input
 * files, mostly by passing them on to the bridge, the console or the target's tables. The symbol
 * hooks keep an IL entity and its symbol in step, including the parent pointer and the flag that
 * says which kind of parent it is. The translation unit hooks install the target description for
 * the primary unit and run the deferred language setup for each unit. The memory attribute tables
 * defined here are plain globals that the name lookup reads directly.
 */
#include "parser/PaFrontEndHooks.h"

#include "console/MsConsole.h"
#include "output/OgFileNames.h"
#include "parser/PaKeywords.h"
#include "parser/PaMisra.h"
#include "parser/PaSourceLineSequenceQor.h"
#include "parser/PaSubSystem.h"
#include "parser/PaTypeToOther.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/host_envir.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"
#include "parser/qor_specific/PaQor.h"
#include "parser/qor_specific/PaTargetControl.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "parser/vyr_fp.h"

#include <cstring>
#include <map>
#include <string>

// The bridge's symbol objects do not exist yet, so a routine is kept only for
// the two reasons the front end records itself.
a_boolean vyr_keep_symbol(a_routine* routine) {
    // A routine whose type is in error is kept whatever its flags say; a null type skips this test
    // and leaves the decision to the flag bit.
    if (routine->type != nullptr && routine->type->kind == tk_error)
        return TRUE;
    return (routine->flags2 & 0x80) != 0;
}

// The declaration position record and the mark of symbols declared in a local
// scope come with the bridge's symbol classes.
void vyr_enter_symbol_scope_info(a_source_corresp* entity, a_symbol* symbol) {
    entity->symbol = symbol;
    if (!symbol_has_no_name(symbol) && symbol->header != nullptr) {
        // The extra byte is for the terminating null, which the copy takes from the header text; a
        // name of length 3 copies 4 bytes.
        size_t n = size_t(symbol->header->length) + 1;
        auto* name = static_cast<char*>(alloc_il_entry_like(entity, n));
        std::memcpy(name, symbol->header->text, n);
        entity->name = name;
    }
    // A sequence number of 0 means that the entity has no position yet; a position already
    // recorded is not overwritten.
    if (entity->position.seq == 0)
        entity->position = symbol->position;
    // The flag tells which parent pointer is meant, so pointer and flag must change together. The
    // other branch clears the flag because the entity may have been marked as a class member
    // before.
    if (symbol->flags & sf_parent_is_class) {
        entity->parent.class_type = symbol->parent.class_type;
        entity->flags2 |= scf2_class_member;
    } else {
        entity->parent.namespace_entry = symbol->parent.namespace_entry;
        entity->flags2 &= uint8_t(~scf2_class_member);
    }
}

a_source_corresp* vyr_make_class_member(a_symbol* symbol, a_source_corresp* entity,
                                        a_type* class_type) {
    if (class_type == nullptr)
        return entity;
    // Symbol and entity are each optional; whichever is given gets both the class pointer and the
    // matching flag.
    if (symbol != nullptr) {
        symbol->parent.class_type = class_type;
        symbol->flags |= sf_parent_is_class;
    }
    if (entity != nullptr) {
        entity->parent.class_type = class_type;
        entity->flags2 |= scf2_class_member;
    }
    return entity;
}

const char* target_memory_attribute_names[256] = {};
int target_default_pointer_memory_attribute = 0;
uint8_t target_heap_memory_attributes[255] = {};
int target_heap_memory_count = 0;
uint8_t target_data_memory_attributes[255] = {};
int target_data_memory_count = 0;

const char* vyr_memory_attribute_name(int attribute) {
    // The table has 256 entries, so 255 is still looked up and 256 gives null. An entry that was
    // not filled also gives null.
    if (attribute < 0 || attribute > 255)
        return nullptr;
    return target_memory_attribute_names[attribute];
}

const char* vyr_extended_attribute_name(int bit) {
    // The negative test must come before the conversion, since -1 as unsigned would become a very
    // large bit number.
    return bit < 0 ? nullptr : PaKeywordText(PaKeywordTable::kTypeAttribute, unsigned(bit));
}

uint32_t float_value_hash(const an_internal_float_value* value) {
    return vyr_fp_hash(value);
}

a_boolean float_values_equal(a_float_kind, const an_internal_float_value* a,
                             const an_internal_float_value* b) {
    a_boolean unordered = FALSE;
    // The comparison runs first and fills the flag that is read after it. A result of 0 is not
    // enough: operands reported as unordered count as different.
    return vyr_fp_compare(a, b, &unordered) == 0 && !unordered;
}

void notify_opened_file(const char* full_name) {
    MsConsole::Instance().NoteDependency(full_name);
}

void refuse_output_file_as_input(const a_file_key& key, FILE* file, a_boolean preinclude) {
    // Without a device and inode identity the file cannot be matched against the outputs, so it is
    // let through.
    if (!key.has_identity)
        return;
    const std::string* output = OgOutputFileAt(key.device, key.inode);
    if (!output)
        return;
    // The throw below means that the caller does not get the file back through a normal return, so
    // it is closed here. Standard input is left open.
    if (file && file != stdin)
        std::fclose(file);
    std::string text = "output file \"" + *output + "\" is " +
                       (preinclude ? "the preinclude file" : "an included file");
    MsConsole::Instance().ReportText(MsConsole::Fatal, MsMessageId('S', 'u', 4),
                                     ToDiSourceRange(&curr_diag_pos, &curr_diag_pos), text,
                                     nullptr);
    // The console ends the compilation after a fatal message.
    throw MsConsoleException{false};
}

int next_memory_text_char() {
    return PaQor::NextPreIncludeChar();
}

void set_memory_text(const char* text) {
    if (!text) {
        PaQor::ClearPreInclude();
        return;
    }
    // The text is stored first and then rewound, so that next_memory_text_char starts at its first
    // character.
    PaQor::InitPreIncludeFile(text);
    PaQor::RewindPreInclude();
}

void set_plain_c_mode() {
    // Both checks are needed: depth 0 shows that nothing is nested, and the kind shows that the
    // one remaining scope is the file scope.
    if (curr_scope_depth != 0)
        internal_error("It ain't only a file scope on the scope stack");
    if (scope_stack[0].kind != ssk_file)
        internal_error("Top scope ain't file scope");
    language_dialect = ld_c;
    only_c_mode = TRUE;
}

void pa_trans_unit_hook_primary() {
    PaInstallTargetDescription();
}

void pa_trans_unit_hook() {
    PaRunDeferredLanguageSetup();
    // Each unit's source is a file the compilation reads, like the files it
    // includes: the first one opens the dependency list.
    if (primary_source_file_name && std::strcmp(primary_source_file_name, "-") != 0) {
        // When no absolute path can be formed, no dependency is noted. The returned buffer belongs
        // to this function and is released after the console has been told.
        if (char* full = absolute_path_name(primary_source_file_name)) {
            MsConsole::Instance().NoteDependency(full);
            free_memory(full);
        }
    }
}

// Stand-in: the target description does not give the va_list type yet; any
// lvalue is taken as a va_list.
a_type* vyr_va_list_type() {
    return nullptr;
}

void vyr_mark_intrinsic(a_routine* routine) {
    int bit = PaKeywordIdOfNumber(PaKeywordTable::kObjectAttribute, false, 0);
    // The attribute set is treated as 128 bits, 16 bytes. An id outside it, or a keyword that was
    // not found, leaves the routine unmarked without a message.
    if (bit < 0 || bit >= 128)
        return;
    auto* bytes = reinterpret_cast<uint8_t*>(routine->function_attributes);
    // Bit 10, for example, goes to byte 1 with mask 0x04; the OR keeps the attributes already set.
    bytes[bit / 8] = uint8_t(bytes[bit / 8] | (1u << (bit % 8)));
}

void vyr_mark_generated_routine(a_routine* routine) {
    int bit = PaKeywordIdOfNumber(PaKeywordTable::kObjectAttribute, false, 0);
    if (bit < 0)
        return;
    // Unlike vyr_mark_intrinsic, an id beyond the 128 bits is reported as an internal error here,
    // while a missing keyword is still passed over silently.
    if (bit >= 128) {
        internal_error("vyr_mark_generated_routine: attribute bit out of range");
        return;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(routine->function_attributes);
    bytes[bit / 8] = uint8_t(bytes[bit / 8] | (1u << (bit % 8)));
}

// Stand-in: the target's string literal checks come with its literal rules;
// every literal is accepted.
a_boolean vyr_string_literal_accepted(a_constant*) {
    return TRUE;
}

// Stand-in: the target's type table does not reach the front end yet.
a_boolean vyr_names_target_type(a_type*) {
    return FALSE;
}

a_type* vyr_temp_memory_pointer_type(a_type* type, a_routine* routine) {
    PaPointerType* pointer = PaQor::PointerToTemporary(PaTypeOf(type), routine);
    // A null answer from PointerToTemporary means that no special memory applies, and an ordinary
    // pointer to the type is made instead.
    return pointer ? pointer->IlType() : make_pointer_type(type);
}
