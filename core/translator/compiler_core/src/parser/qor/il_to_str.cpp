#include "parser/qor/il_to_str.h"

#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"

namespace {

void put(an_output_control_block* block, const char* text) {
    block->output_text(text, block);
}

const char* integer_kind_name(an_integer_kind kind) {
    static const char* const names[number_of_integer_kinds] = {
        "char",         "signed char", "unsigned char", "short",     "unsigned short",    "int",
        "unsigned int", "long",        "unsigned long", "long long", "unsigned long long"};
    return unsigned(kind) < number_of_integer_kinds ? names[kind] : "**BAD-INT-KIND**";
}

const char* float_kind_name(a_float_kind kind) {
    static const char* const names[number_of_float_kinds] = {"float", "double", "long double"};
    return unsigned(kind) < number_of_float_kinds ? names[kind] : "**BAD-FLOAT-KIND**";
}

[[noreturn]] void not_available() {
    internal_error("form_type: writing this kind of type is not available yet");
}

// A class or enumeration type by its name, with its tag in C.
void form_tagged_type_name(a_type* type, const char* tag, an_output_control_block* block) {
    const char* name = type->source_corresp.name;
    if (name == nullptr)
        not_available();
    if (language_dialect != ld_cplusplus) {
        put(block, tag);
        put(block, " ");
    }
    put(block, name);
}

} // namespace

void init_output_control_block(an_output_control_block* block) {
    *block = an_output_control_block{};
}

void form_type(a_type* type, an_output_control_block* block) {
    if (type == nullptr) {
        put(block, "<null-type>");
        return;
    }
    switch (type->kind) {
    case tk_error:
        put(block, "<error-type>");
        return;
    case tk_unknown:
        put(block, "<unknown-type>");
        return;
    case tk_void:
        put(block, "void");
        return;
    case tk_integer: {
        uint8_t flags = type->variant.integer.int_flags;
        if (flags & itf_enum) {
            form_tagged_type_name(type, "enum", block);
        } else if (flags & itf_wchar) {
            put(block, "wchar_t");
        } else if (flags & itf_bool) {
            put(block, block->c_bool_spelling ? "_Bool" : "bool");
        } else {
            if (flags & itf_explicitly_signed)
                put(block, "signed ");
            put(block, integer_kind_name(type->variant.integer.int_kind));
        }
        return;
    }
    case tk_float:
    case tk_imaginary:
    case tk_complex:
        put(block, float_kind_name(type->variant.floating.float_kind));
        if (type->kind == tk_imaginary)
            put(block, " _Imaginary");
        else if (type->kind == tk_complex)
            put(block, " _Complex");
        return;
    case tk_class:
        form_tagged_type_name(type, "class", block);
        return;
    case tk_struct:
        form_tagged_type_name(type, "struct", block);
        return;
    case tk_union:
        form_tagged_type_name(type, "union", block);
        return;
    case tk_typeref:
        // A named typedef without qualifiers of its own is written by name.
        if (type->source_corresp.name != nullptr &&
            (type->variant.typeref.qualifiers & tq_all) == 0 && !block->expand_typedefs) {
            put(block, type->source_corresp.name);
            return;
        }
        not_available();
    default:
        not_available();
    }
}
