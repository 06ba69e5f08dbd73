// Macro definitions (#define, #undef, the encoded replacement lists and their
// IL entries) and the expansion of macro invocations: argument collection,
// pre-expansion, substitution with "#" and "##", the special macros, and the
// installation of the result as a source line modification that the scanner
// rescans.

#include "parser/qor/macro.h"

#include "parser/PaMisra.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/il_to_str.h"
#include "parser/qor/lexical_internal.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/pragma.h"
#include "parser/qor/preproc.h"
#include "parser/qor/scope_stk.h"
#include "parser/qor/symbol_ref.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/trans_unit.h"
#include "util/GeFreshStack.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

// Invocations in progress. macro_invocation raises it on entry and lowers it at its single return,
// so a return added in between would leave the count too high. An argument that is pre-expanded
// runs inner invocations and counts deeper.
int macro_expansion_depth = 0;
// Raised around the object-like branch of macro_invocation. peek_for_paren reads it: a
// modification marked slmf_conditional_stop ends the search for "(" while the level is 0 or 1 and
// lets it go on from 2 upwards.
int macro_rescan_level = 0;
// Nesting count of collect_arguments calls. It is a count and not a flag, and the raise and the
// drop must stay paired on the way out, also when the argument list is not closed.
int macro_args_being_collected = 0;
// Counts the source line modifications whose text lies in the expansion blocks. Each text
// installed here adds one. When it is 0, macro_invocation hands the blocks out again from the
// start, so a count that is too low would let new text overwrite text still being scanned.
int live_expansion_texts = 0;

namespace {

constexpr int msg_expected_rparen = 18;                // Pz018
constexpr int msg_expected_identifier = 40;            // Pz040
constexpr int msg_undef_predefined = 45;               // Pz045
constexpr int msg_redefine_predefined = 46;            // Pz046
constexpr int msg_incompatible_redefinition = 47;      // Pz047
constexpr int msg_duplicate_parameter = 49;            // Pz049
constexpr int msg_paste_first = 50;                    // Pz050
constexpr int msg_paste_last = 51;                     // Pz051
constexpr int msg_expected_parameter = 52;             // Pz052
constexpr int msg_too_few_arguments = 54;              // Pz054
constexpr int msg_too_many_arguments = 55;             // Pz055
constexpr int msg_empty_argument = 76;                 // Pz076
constexpr int msg_improper_invocation = 274;           // Pz274
constexpr int msg_nonstandard_first_char = 765;        // Pz765
constexpr int msg_va_args_misplaced = 969;             // Pz969
constexpr int msg_invalid_definition = 992;            // Pz992
// The Pm messages are numbered from a base of 1433, so Pm080 is message 1433 + 80 = 1513. The Pz
// messages above use their own number directly.
constexpr int msg_misra_define_in_block = 1433 + 80;   // Pm080
constexpr int msg_misra_undef = 1433 + 81;             // Pm081
constexpr int msg_misra_empty_argument = 1433 + 82;    // Pm082
constexpr int msg_misra_directive_in_args = 1433 + 83; // Pm083
constexpr int msg_misra_parentheses = 1433 + 84;       // Pm084
constexpr int msg_misra_one_operator = 1433 + 86;      // Pm086
constexpr int msg_misra_defined_form = 1433 + 87;      // Pm087
constexpr int msg_misra_reserved_name = 1433 + 98;     // Pm098
constexpr int msg_misra_offsetof = 1433 + 102;         // Pm102
constexpr int msg_misra_setjmp = 1433 + 104;           // Pm104

// The preprocessor extensions (variadic macros, __VA_ARGS__ checks) and the
// GNU macro extensions (named variadic parameters, ", ##__VA_ARGS__").
a_boolean preprocessor_extensions() {
    return pp_extensions_enabled;
}

a_boolean macro_extensions() {
    return macro_extension_flag;
}

// A growable byte string.
struct a_text {
    // Null until the first text_reserve. The bytes may contain NULs, because escapes start with
    // one, so the length field and not strlen tells where the text ends. Growth can move the
    // block, so no pointer into it may be kept across an append.
    char* data = nullptr;
    size_t length = 0;
    size_t capacity = 0;
};

// Makes room for extra more bytes. The first block has at least 400 bytes; after that the size
// grows by half plus the request until it fits. A full 400-byte text that needs 10 more goes to
// 400 + 200 + 10 = 610 bytes.
void text_reserve(a_text& t, size_t extra) {
    if (t.length + extra <= t.capacity)
        return;
    size_t capacity = t.capacity ? t.capacity : 400;
    while (capacity < t.length + extra)
        capacity = capacity + capacity / 2 + extra;
    t.data = static_cast<char*>(checked_realloc(t.data, capacity));
    t.capacity = capacity;
}

void text_append(a_text& t, const char* bytes, size_t n) {
    // The early return also keeps a null pointer with length 0 away from memcpy, and leaves an
    // unused text without any block.
    if (n == 0)
        return;
    text_reserve(t, n);
    std::memcpy(t.data + t.length, bytes, n);
    t.length += n;
}

void text_append_char(a_text& t, char c) {
    text_reserve(t, 1);
    t.data[t.length++] = c;
}

// An escape is two bytes, a NUL and a code. Code that walks such text must step over both
// together, or it would take the code byte for an ordinary character.
void text_append_escape(a_text& t, char code) {
    text_reserve(t, 2);
    t.data[t.length++] = '\0';
    t.data[t.length++] = code;
}

// One argument of an invocation in progress: its tokens as written and, when
// needed, after full expansion; both end with the escape 3.
struct a_macro_argument {
    a_macro_argument* next;
    // The tokens unexpanded. Operands of "#" and "##" are taken from here, and expand_argument
    // scans this text to produce the expanded one.
    a_text raw;
    a_text expanded;
    // Set when the expanded text exists, so that a parameter used several times in the replacement
    // list has its argument rescanned once.
    a_boolean expanded_done;
    // Where the argument's first token stood (its rescan is attributed to
    // it).
    a_source_position position;
    // The replacement text that held the argument's first token (none when
    // it came from the line): the rescan of the argument counts as a rescan
    // there, so that the macros disabled there stay disabled.
    a_source_line_modif* origin;
    // The origin's serial number when the argument was collected: the origin
    // is gone once the record has another (the line it was made on ended).
    uint32_t origin_serial;
    // An argument spanning lines: the offset in the raw text and the position
    // of each token that starts on another line than the one before it. The
    // record keeps the capacity.
    struct a_line_mark {
        // The raw length before the token was appended, so it points at the boundary mark in front
        // of the token. Offsets rise along the vector, because tokens are appended in order;
        // argument_text_position relies on that.
        size_t offset;
        a_source_position position;
    };
    std::vector<a_line_mark> line_marks;
};
// Singly linked list of records ready for reuse. They keep their text buffers and the capacity of
// line_marks, which saves allocations on the next invocation.
a_macro_argument* free_macro_arguments = nullptr;

// Takes a record from the free list or makes one, then resets its lengths and fields without
// giving up any buffer. A field added to the record must be reset here too, or it would carry a
// value over from an earlier invocation.
a_macro_argument* alloc_macro_argument() {
    a_macro_argument* a = free_macro_arguments;
    if (a) {
        free_macro_arguments = a->next;
    } else {
        a = static_cast<a_macro_argument*>(checked_malloc(sizeof(a_macro_argument)));
        // checked_malloc returns raw memory, and the record holds a std::vector, so it has to be
        // constructed in place before line_marks can be used.
        new (a) a_macro_argument();
    }
    a->next = nullptr;
    a->raw.length = 0;
    a->expanded.length = 0;
    a->expanded_done = FALSE;
    a->position = null_source_position;
    a->origin = nullptr;
    a->origin_serial = 0;
    a->line_marks.clear();
    return a;
}

// The record is linked back and not destroyed. Its texts stay allocated but may be overwritten by
// the next alloc_macro_argument, so nothing may still point into them.
void free_macro_argument(a_macro_argument* a) {
    a->next = free_macro_arguments;
    free_macro_arguments = a;
}

// The argument records of the invocations in progress, innermost last. Each
// invocation owns the part above the size it found, so that no invocation
// allocates a list of its own; the stack keeps its capacity.
std::vector<a_macro_argument*> argument_stack;

// A window on argument_stack that starts at the size found on construction. Frames must end in the
// reverse order of their creation, which scoping ensures. The destructor drops the pointers and
// not the records: macro_invocation hands those to free_macro_argument first.
class an_argument_frame {
public:
    an_argument_frame() : base_(argument_stack.size()) {}
    ~an_argument_frame() { argument_stack.resize(base_); }
    an_argument_frame(const an_argument_frame&) = delete;
    an_argument_frame& operator=(const an_argument_frame&) = delete;
    size_t size() const { return argument_stack.size() - base_; }
    // Goes through the stack and the base index on each access. An inner invocation may push
    // arguments and make the vector reallocate, so an address inside the stack kept across
    // expand_argument could go stale, while an index stays good.
    a_macro_argument* operator[](size_t k) const { return argument_stack[base_ + k]; }
    // Only while no inner invocation has a frame.
    a_macro_argument* back() const { return argument_stack.back(); }
    void push_back(a_macro_argument* a) { argument_stack.push_back(a); }
    // These are plain pointers into the stack, so a range loop over a frame must not start another
    // invocation. The two loops here only close texts and free records.
    a_macro_argument* const* begin() const { return argument_stack.data() + base_; }
    a_macro_argument* const* end() const { return argument_stack.data() + argument_stack.size(); }

private:
    size_t base_;
};

// The raw text without its closing escape.
size_t raw_length(const a_macro_argument* a) {
    return a->raw.length - 2;
}

// White space alone produces no token and therefore no raw text, so "f( )" has an empty argument
// just as "f()" does.
a_boolean argument_is_empty(const a_macro_argument* a) {
    return raw_length(a) == 0;
}

// ---------------------------------------------------------------------------
// Expansion texts: blocks that are handed out in order and never move; they
// are given back when no modification holds one any more.

struct an_expansion_block {
    char* data;
    size_t size;
};
// The blocks live for the whole run.
struct an_expansion_block_list : std::vector<an_expansion_block> {
    // Frees the text blocks when the list goes away at the end of the run. The blocks are plain
    // pointers in the elements, so the vector itself would release just its own array.
    ~an_expansion_block_list() {
        for (an_expansion_block& b : *this)
            free_memory(b.data);
    }
};
an_expansion_block_list expansion_blocks;
// With expansion_block_used this forms the allocation point: the blocks before the index are
// handed out, and of the block at the index that many bytes are. Later blocks are free for reuse.
size_t expansion_block_index = 0;
size_t expansion_block_used = 0;
constexpr size_t expansion_block_size = 64 * 1024;

// Bump allocation. If n bytes do not fit the rest of the current block, that rest is left and the
// next block is tried; if there is none, or it is too small, a new one goes in at that place. A
// request for 100000 bytes gets a block of exactly that size, as it exceeds 65536.
char* alloc_expansion_text(size_t n) {
    if (expansion_blocks.empty()) {
        expansion_blocks.push_back(
            {static_cast<char*>(checked_malloc(expansion_block_size)), expansion_block_size});
        expansion_block_index = 0;
        expansion_block_used = 0;
    }
    while (expansion_block_used + n > expansion_blocks[expansion_block_index].size) {
        ++expansion_block_index;
        expansion_block_used = 0;
        if (expansion_block_index == expansion_blocks.size() ||
            expansion_blocks[expansion_block_index].size < n) {
            size_t size = n > expansion_block_size ? n : expansion_block_size;
            // Inserting shifts the entries behind it, which remain available for later requests.
            // The entries hold pointers, so the texts themselves stay where they are and pointers
            // into them remain good.
            expansion_blocks.insert(expansion_blocks.begin() + long(expansion_block_index),
                                    {static_cast<char*>(checked_malloc(size)), size});
        }
    }
    char* p = expansion_blocks[expansion_block_index].data + expansion_block_used;
    expansion_block_used += n;
    return p;
}

// Makes all the blocks reusable without freeing them. Texts handed out before get overwritten, so
// this may run only when no modification refers to one.
void restart_expansion_texts() {
    expansion_block_index = 0;
    expansion_block_used = 0;
}

// A replacement text of n bytes (without its end) in the expansion blocks,
// ended by the escape 3.
char* make_expansion_text(const char* bytes, size_t n) {
    char* t = alloc_expansion_text(n + 2);
    if (n > 0)
        std::memcpy(t, bytes, n);
    t[n] = '\0';
    t[n + 1] = lexical_escape_end_of_modif;
    return t;
}

// ---------------------------------------------------------------------------
// Special macros (per translation unit)

enum a_special_macro {
    spm_line,
    spm_file,
    spm_vyr_extensions,
    spm_defined,
    spm_base_file,
    spm_pragma,
    number_of_special_macros
};
// Filled by enter_predefined_now and cleared at the start of each unit. Comparing symbols here
// instead of names makes the test at an invocation cheap.
a_symbol* special_macro_symbols[number_of_special_macros];

int special_macro_of(const a_symbol* symbol) {
    for (int k = 0; k < number_of_special_macros; ++k) {
        if (special_macro_symbols[k] == symbol)
            return k;
    }
    return -1;
}

// The command-line definition being read (null: a #define line).
const char* command_line_definition_text = nullptr;

// The unit's macro table exists: predefined macros go into it at once.
a_boolean macro_table_ready = FALSE;

} // namespace

// ---------------------------------------------------------------------------
// Lookup

a_symbol* macro_symbol_if_defined(symbol_header* header) {
    if (!header)
        return nullptr;
    a_symbol* symbol = macro_symbol_of_name(header);
    if (!symbol || symbol == special_macro_symbols[spm_defined] ||
        symbol == special_macro_symbols[spm_pragma])
        return nullptr;
    return symbol;
}

a_boolean macro_name_is_defined(const char* name) {
    identifier_locator locator = null_locator;
    symbol_header* header =
        lookup_identifier_name_entry(name, uint32_t(std::strlen(name)), &locator);
    return macro_symbol_if_defined(header) != nullptr;
}

void record_macro_reference(a_symbol* macro, a_source_position* position) {
    record_symbol_reference(rk_reference, macro, *position, TRUE);
}

namespace {

// Reads the 24-bit number in a section header, low byte first: the bytes 5, 1, 0 give 5 + 256 =
// 261. It is a byte count for literal text and a 1-based parameter number for parameter sections.
// The casts keep bytes above 0x7F from being sign-extended.
uint32_t section_count(const char* p) {
    return uint8_t(p[1]) | uint32_t(uint8_t(p[2])) << 8 | uint32_t(uint8_t(p[3])) << 16;
}

// The next section after the one at p.
const char* next_section(const char* p) {
    return p + 4 + (uint8_t(*p) == rsk_text ? section_count(p) : 0);
}

} // namespace

// The size in bytes including the end mark. The body "x" takes 4 header bytes, 1 byte of text and
// 1 end byte, so 6. Text bytes are skipped by count, so one that equals the end mark does no harm.
size_t encoded_replacement_length(const char* text) {
    const char* p = text;
    while (*p != rsk_end)
        p = next_section(p);
    return size_t(p - text) + 1;
}

namespace {

int parameter_count(const a_macro_definition* def) {
    int n = 0;
    for (a_macro_parameter* p = def->parameters; p; p = p->next)
        ++n;
    return n;
}

} // namespace

// ---------------------------------------------------------------------------
// IL entries

namespace {

// The replacement list as source text, for IL entries.
void append_replacement_source(std::string& out, const a_macro_definition* def) {
    std::vector<const a_macro_parameter*> params;
    for (const a_macro_parameter* p = def->parameters; p; p = p->next)
        params.push_back(p);
    // Parameter numbers start at 1, so number 0 and numbers past the list mean a damaged encoding
    // and stop the program instead of reading outside the vector.
    auto param_name = [&](uint32_t n) -> const char* {
        if (n == 0 || n > params.size())
            internal_error("make_il_macro_entry: bad parameter number");
        return params[n - 1]->name;
    };
    for (const char* p = def->replacement_text; *p != rsk_end; p = next_section(p)) {
        uint32_t count = section_count(p);
        switch (uint8_t(*p)) {
        case rsk_text:
            for (const char* c = p + 4; c < p + 4 + count; ++c) {
                if (*c != '\0') {
                    out += *c;
                    continue;
                }
                // Steps to the code byte of the escape; the loop's own increment then leaves the
                // pair behind.
                ++c;
                if (*c == lexical_escape_nul_char)
                    out += '\0';
                else if (*c != lexical_escape_nothing)
                    internal_error("make_il_macro_entry: bad lexical escape");
            }
            break;
        case rsk_paste:
            out += "##";
            break;
        case rsk_raw_param:
        case rsk_expanded_param:
            out += param_name(count);
            break;
        case rsk_stringize:
            out += "#";
            out += param_name(count);
            break;
        case rsk_charize:
            out += "#@";
            out += param_name(count);
            break;
        default:
            internal_error("make_il_macro_entry: bad text section kind in macro def");
        }
    }
}

// Builds an entry and adds it to the unit's list. The text is copied into the file scope region
// because the string passed in dies with the caller. Macros without a place in the source come
// with a null position.
a_macro_entry* new_macro_entry(a_symbol* macro, a_source_position* position,
                               const std::string& text, uint8_t flags) {
    a_macro_entry* entry = alloc_macro_entry();
    entry->source_corresp.symbol = macro;
    entry->source_corresp.name = macro->header->text;
    entry->source_corresp.position = position ? *position : null_source_position;
    entry->flags1 = flags;
    entry->text = copy_il_string(file_scope_region, text.c_str());
    add_to_macro_entries_list(entry);
    return entry;
}

} // namespace

// Writes the definition as a directive line and makes the entry the current one of the definition.
// An earlier entry of a redefined macro stays in the list, so the list shows the definitions in
// the order they were read.
void make_il_macro_entry(a_symbol* macro, a_source_position* position) {
    a_macro_definition* def = macro->variant.macro;
    std::string text = "#define ";
    text += macro->header->text;
    if (!(def->flags & mdf_object_like)) {
        text += '(';
        for (a_macro_parameter* p = def->parameters; p; p = p->next) {
            // Just the last parameter can be the variable part. One written "..." is stored under
            // the name __VA_ARGS__ and goes back to "..."; a named one keeps its name, as in
            // "args...".
            a_boolean variadic = !p->next && (def->flags & mdf_variadic);
            if (variadic && std::strcmp(p->name, "__VA_ARGS__") == 0) {
                text += "...";
            } else {
                text += p->name;
                if (variadic)
                    text += "...";
            }
            if (p->next)
                text += ',';
        }
        text += ')';
    }
    // The blank separates the name from the body. Without it an object-like macro whose body is
    // "(1)" would read as a macro with a parameter list.
    text += ' ';
    if (def->replacement_text)
        append_replacement_source(text, def);
    // The flags are taken as they stand at this moment. define_function_now marks its macro as
    // predefined after the entry is made, and therefore has to correct the entry as well.
    uint8_t flags = 0;
    if (command_line_definition_text)
        flags |= mef_command_line;
    if (def->flags & mdf_predefined)
        flags |= mef_predefined;
    def->il_entry = new_macro_entry(macro, position, text, flags);
}

// Must run while the macro is still in the symbol table, since it reads the name and the
// definition from the symbol. The "used" mark is carried over from the definition's entry, so the
// #undef entry shows whether the macro had been used by then.
void make_il_undef_entry(a_symbol* macro, a_source_position* position) {
    a_macro_definition* def = macro->variant.macro;
    std::string text = "#undef ";
    text += macro->header->text;
    uint8_t flags = mef_undef;
    if (def->il_entry)
        flags |= def->il_entry->flags1 & mef_used;
    new_macro_entry(macro, position, text, flags);
}

// ---------------------------------------------------------------------------
// #define

namespace {

// One token of a replacement list.
struct a_replacement_token {
    a_token_kind kind;
    std::string text;
    a_boolean white_before;
    int parameter; // 1-based; 0 when not a parameter name
    a_source_position position;
};

// Compares length and bytes, since a token's text is a stretch of a larger buffer and has no NUL
// behind it.
a_boolean token_text_is(const char* name) {
    size_t length = std::strlen(name);
    return curr_token_text && curr_token_length == length &&
           std::memcmp(curr_token_text, name, length) == 0;
}

// Some tokens come without a text of their own; for those the spelling is taken from token_names.
std::string curr_token_string() {
    if (curr_token_text)
        return std::string(curr_token_text, curr_token_length);
    return token_names[curr_token];
}

// Stops with the line end as the current token and does not read past it, so the caller of a
// failed directive finds the end of the line where it expects it.
void skip_rest_of_line() {
    while (curr_token != tok_newline && curr_token != tok_end_of_source)
        get_token();
}

// The record and the copy of the name come from region 0 and are not constructed, so each field is
// set by hand. The flag that asks for pre-expansion is added later by the encoding loop.
a_macro_parameter* new_parameter(const std::string& name) {
    auto* p = static_cast<a_macro_parameter*>(alloc_in_region(0, sizeof(a_macro_parameter)));
    p->next = nullptr;
    char* copy = static_cast<char*>(alloc_in_region(0, name.size() + 1));
    std::memcpy(copy, name.c_str(), name.size() + 1);
    p->name = copy;
    p->flags = 0;
    return p;
}

// The encoder of a replacement list.
struct an_encoder {
    std::string out;
    // An offset and not a pointer, because the string may reallocate as it grows.
    size_t text_header = std::string::npos; // the open text section's header

    void section(uint8_t kind, uint32_t count) {
        out += char(kind);
        out += char(count & 0xFF);
        out += char((count >> 8) & 0xFF);
        out += char((count >> 16) & 0xFF);
        // Closes the open text section, so that text after a parameter or a paste starts a header
        // of its own. For the same reason text() can set text_header only after its call to
        // section().
        text_header = std::string::npos;
    }
    void text(const std::string& bytes) {
        if (text_header == std::string::npos) {
            section(rsk_text, 0);
            text_header = out.size() - 4;
        }
        out += bytes;
        // The count is rewritten after each piece. Appending "(" and then "1" with no mark between
        // them leaves one section whose count is 2.
        uint32_t count = uint32_t(out.size() - text_header - 4);
        out[text_header + 1] = char(count & 0xFF);
        out[text_header + 2] = char((count >> 8) & 0xFF);
        out[text_header + 3] = char((count >> 16) & 0xFF);
    }
    void boundary(a_boolean white) {
        // The explicit length keeps both bytes; built from a plain literal the string would end at
        // the leading NUL. The mark keeps neighbouring tokens apart when the result is rescanned,
        // so that "-" followed by "-" does not turn into "--".
        std::string mark("\0\4", 2);
        if (white)
            mark += ' ';
        text(mark);
    }
};

// MISRA C rule 96: the replacement list of a function-like macro is one
// parenthesized expression and every parameter is parenthesized.
a_boolean misra_parenthesized(const std::vector<a_replacement_token>& tokens) {
    size_t n = tokens.size();
    if (n < 2 || tokens[0].kind != tok_lparen || tokens[n - 1].kind != tok_rparen)
        return FALSE;
    // The first "(" may be closed by the last token only. In "(a)+(b)" the depth is back at 0 at
    // the third token, so the list is rejected although it starts and ends with parentheses.
    int depth = 0;
    for (size_t k = 0; k < n; ++k) {
        if (tokens[k].kind == tok_lparen)
            ++depth;
        else if (tokens[k].kind == tok_rparen && --depth == 0 && k != n - 1)
            return FALSE;
    }
    // Each parameter needs "(" directly before and ")" directly after it, except next to "#" or
    // "##", where parentheses would change the meaning. With parameter x, "((x)*2)" passes and
    // "(x*2)" fails, as "*" follows the x.
    for (size_t k = 0; k < n; ++k) {
        if (!tokens[k].parameter)
            continue;
        a_boolean operand_of_operator =
            k > 0 && (tokens[k - 1].kind == tok_hash || tokens[k - 1].kind == tok_hash_hash);
        operand_of_operator =
            operand_of_operator || (k + 1 < n && tokens[k + 1].kind == tok_hash_hash);
        if (operand_of_operator)
            continue;
        if (k == 0 || k + 1 == n || tokens[k - 1].kind != tok_lparen ||
            tokens[k + 1].kind != tok_rparen)
            return FALSE;
    }
    return TRUE;
}

// Compares encoded bodies byte by byte. White space between two tokens is stored as one blank or
// none, so its amount does not matter but its presence does: "a + b" differs from "a+b". Parameter
// names count too, even when the bodies use the same numbers.
a_boolean same_definition(const a_macro_definition* a, const a_macro_definition* b) {
    if ((a->flags & mdf_object_like) != (b->flags & mdf_object_like))
        return FALSE;
    // Special macros have no replacement text. Such a definition equals another one without text
    // and differs from any that has one, an empty body included, which still holds its end mark.
    if (!a->replacement_text || !b->replacement_text)
        return a->replacement_text == b->replacement_text;
    size_t la = encoded_replacement_length(a->replacement_text);
    size_t lb = encoded_replacement_length(b->replacement_text);
    if (la != lb || std::memcmp(a->replacement_text, b->replacement_text, la) != 0)
        return FALSE;
    const a_macro_parameter* p = a->parameters;
    const a_macro_parameter* q = b->parameters;
    for (; p && q; p = p->next, q = q->next) {
        if (std::strcmp(p->name, q->name) != 0)
            return FALSE;
    }
    return p == nullptr && q == nullptr;
}

// C strict mode: an object-like macro's replacement may not start with a
// character outside the basic source character set.
a_boolean is_extended_source_char(char c) {
    // The character is made unsigned first, as bytes above 0x7F would compare as negative where
    // char is signed. NUL is let through because it introduces the scanner's escapes and is not a
    // source character here.
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 0x7F || c == '$' || c == '@' || c == '`' ||
           (u < ' ' && c != '\t' && c != '\v' && c != '\f' && c != '\0');
}

// Makes or updates the macro symbol of a definition.
a_symbol* store_definition(symbol_header* header, a_source_position* name_position,
                           a_symbol* existing, a_macro_definition* def) {
    a_symbol* macro = existing;
    if (!macro) {
        identifier_locator locator = null_locator;
        locator.header = header;
        locator.position = *name_position;
        macro = declare_symbol_from_locator(sk_macro, &locator, -1, FALSE);
        macro->variant.macro = def;
    } else if (macro->variant.macro != def) {
        *macro->variant.macro = *def;
    }
    return macro;
}

} // namespace

// Reads the rest of a #define, from a source line or from the text of a command-line definition.
// It takes the name, the parameters and then all body tokens, encodes them, and only at the end
// touches the symbol. An early return on a syntax error therefore leaves an older definition as it
// was.
void scan_macro_definition() {
    if (function_scope_depth >= 0 && misra_rule_enabled(91))
        diag_at(es_discretionary_error, msg_misra_define_in_block, &curr_token_pos);
    get_token();
    if (curr_token != tok_identifier) {
        error_at(msg_expected_identifier, &curr_token_pos);
        skip_rest_of_line();
        return;
    }
    if (preprocessor_extensions() && token_text_is("__VA_ARGS__"))
        error_at(msg_va_args_misplaced, &curr_token_pos);
    a_source_position name_position = curr_token_pos;
    identifier_locator locator = null_locator;
    symbol_header* header =
        lookup_identifier_name_entry(curr_token_text, uint32_t(curr_token_length), &locator);
    a_symbol* existing = macro_symbol_of_name(header);
    a_boolean from_command_line = command_line_definition_text != nullptr;
    a_boolean dropped = FALSE;
    // A protected macro cannot be redefined by a source line. The line is still read and encoded
    // to the end, so that its other errors are reported, and then thrown away. A command-line
    // definition is not stopped here; it meets the comparison with the old definition below.
    if (existing && (existing->variant.macro->flags & mdf_protected) && !from_command_line) {
        if (misra_rule_enabled(114))
            diag_at(es_discretionary_error, msg_misra_reserved_name, &name_position);
        else
            diag_at(es_discretionary_error, msg_redefine_predefined, &name_position);
        dropped = TRUE;
    } else {
        check_reserved_macro_name();
    }

    a_macro_definition def{};
    def.flags = mdf_object_like;
    std::vector<std::string> names;
    a_macro_parameter* first_param = nullptr;
    a_macro_parameter** param_tail = &first_param;
    // Looks at the character directly after the name, before get_token skips any blank. "#define
    // f(x) x" has a parameter list, while "#define f (x)" is object-like with the body "(x)".
    char* after_name = curr_char_loc;
    if (*after_name == '(') {
        def.flags = 0;
        get_token(); // "("
        a_boolean closed = FALSE;
        get_token();
        if (curr_token == tok_rparen) {
            closed = TRUE;
        } else {
            for (;;) {
                std::string name;
                a_boolean variadic = FALSE;
                if (curr_token == tok_ellipsis && preprocessor_extensions()) {
                    // The variable part is stored under its reserved name, so that __VA_ARGS__ in
                    // the body is matched like any other parameter.
                    name = "__VA_ARGS__";
                    variadic = TRUE;
                    get_token();
                } else if (curr_token == tok_identifier) {
                    name = curr_token_string();
                    if (preprocessor_extensions() && name == "__VA_ARGS__")
                        error_at(msg_va_args_misplaced, &curr_token_pos);
                    a_source_position position = curr_token_pos;
                    get_token();
                    if (curr_token == tok_ellipsis && macro_extensions()) {
                        variadic = TRUE;
                        get_token();
                    }
                    for (const std::string& other : names) {
                        if (other == name) {
                            error_at(msg_duplicate_parameter, &position);
                            // The second of two equal names is dropped and reading goes on.
                            // "f(a,a)" ends with one parameter, and later ones are numbered as if
                            // it had not been there.
                            name.clear();
                            break;
                        }
                    }
                } else {
                    error_at(msg_expected_identifier, &curr_token_pos);
                    // Skips to the next comma or the closing parenthesis, so that one bad
                    // parameter does not hide errors in those after it.
                    while (curr_token != tok_comma && curr_token != tok_rparen &&
                           curr_token != tok_newline && curr_token != tok_end_of_source)
                        get_token();
                }
                if (!name.empty()) {
                    // The names vector and the linked list grow together. A parameter's number is
                    // its index in names plus 1, and the list must have it at the same place.
                    names.push_back(name);
                    *param_tail = new_parameter(name);
                    param_tail = &(*param_tail)->next;
                    if (variadic)
                        def.flags |= mdf_variadic;
                }
                if (curr_token == tok_rparen) {
                    closed = TRUE;
                    break;
                }
                // Nothing may follow a variadic parameter. "f(a, ..., b)" leaves the loop at the
                // second comma with the list not closed, and the missing ")" is reported.
                if (curr_token != tok_comma || variadic)
                    break;
                get_token();
            }
        }
        if (!closed) {
            error_at(msg_expected_rparen, &curr_token_pos);
            skip_rest_of_line();
            return;
        }
        after_name = curr_char_loc;
    } else if (!from_command_line && language_dialect != ld_cplusplus && strict_mode &&
               *after_name != ' ' && *after_name != '\t' && is_extended_source_char(*after_name)) {
        a_source_position at = position_of_char(after_name);
        error_at(msg_nonstandard_first_char, &at);
    }
    def.parameters = first_param;

    if (from_command_line) {
        // "=" directly after the name or the parameter list.
        if (*curr_char_loc != '=') {
            command_line_error(msg_invalid_definition, command_line_definition_text);
            skip_rest_of_line();
            return;
        }
        // Steps over the "=", so that what follows is read as the body. From "f(x)=x+1" the body
        // is "x+1".
        ++curr_char_loc;
    }

    // The replacement list's tokens.
    std::vector<a_replacement_token> tokens;
    // All tokens are gathered before encoding, because the form of a parameter depends on the
    // token after it: "##" behind it asks for the raw argument.
    get_token();
    while (curr_token != tok_newline && curr_token != tok_end_of_source) {
        a_replacement_token t;
        t.kind = curr_token;
        t.text = curr_token_string();
        t.white_before = curr_token_white_space_before;
        t.parameter = 0;
        t.position = curr_token_pos;
        if (curr_token == tok_identifier) {
            int n = 1;
            for (const std::string& name : names) {
                if (name == t.text) {
                    t.parameter = n;
                    break;
                }
                ++n;
            }
            if (!t.parameter && preprocessor_extensions() && t.text == "__VA_ARGS__")
                error_at(msg_va_args_misplaced, &curr_token_pos);
        } else if (curr_token == tok_error && curr_token_error_number) {
            // A token the scanner could not form is kept in the body and gets a mere remark, since
            // the macro may never be used or the token may be stringized.
            diag_at(es_remark, curr_token_error_number, &curr_token_pos);
        }
        tokens.push_back(std::move(t));
        get_token();
    }

    an_encoder enc;
    // The list as a vector, so that a parameter number finds its record at once when the
    // pre-expansion flag is set.
    std::vector<a_macro_parameter*> params;
    for (a_macro_parameter* p = def.parameters; p; p = p->next)
        params.push_back(p);
    a_boolean function_like = !(def.flags & mdf_object_like);
    int operator_count = 0;
    a_boolean misra_operator_reported = FALSE;
    auto count_operator = [&](const a_source_position& position) {
        // Counts "#" and "##" and reports at the second one, whose position is the one given; a
        // third adds nothing.
        if (++operator_count == 2 && !misra_operator_reported && misra_rule_enabled(98)) {
            misra_operator_reported = TRUE;
            a_source_position at = position;
            diag_at(es_discretionary_error, msg_misra_one_operator, &at);
        }
    };
    // TRUE until a section has been written. Boundary marks go between tokens, so the first one
    // gets none, and white space before the body leaves no trace in the encoding.
    a_boolean first = TRUE;
    for (size_t k = 0; k < tokens.size(); ++k) {
        const a_replacement_token& t = tokens[k];
        if (t.kind == tok_hash_hash) {
            count_operator(t.position);
            // A "##" with no left operand is reported and left out. The body then goes on as if it
            // began at the next token.
            if (first) {
                a_source_position at = t.position;
                error_at(msg_paste_first, &at);
                continue;
            }
            if (k + 1 == tokens.size()) {
                a_source_position at = t.position;
                error_at(msg_paste_last, &at);
                continue;
            }
            enc.section(rsk_paste, 0);
            // The right operand is taken here, without a boundary in front, which is what lets it
            // join the left one. For "x ## y" with two parameters the sections are raw 1, paste,
            // raw 2.
            const a_replacement_token& next = tokens[++k];
            if (next.parameter)
                enc.section(rsk_raw_param, uint32_t(next.parameter));
            else
                enc.text(next.text);
            first = FALSE;
            continue;
        }
        // In an object-like macro "#" is no operator and is stored as an ordinary token below.
        if (t.kind == tok_hash && function_like) {
            count_operator(t.position);
            if (k + 1 < tokens.size() && tokens[k + 1].parameter) {
                if (!first)
                    enc.boundary(t.white_before);
                enc.section(rsk_stringize, uint32_t(tokens[k + 1].parameter));
                ++k;
                first = FALSE;
            } else {
                a_source_position at = k + 1 < tokens.size() ? tokens[k + 1].position : t.position;
                error_at(msg_expected_parameter, &at);
            }
            continue;
        }
        if (!first)
            enc.boundary(t.white_before);
        if (t.parameter) {
            // A parameter before "##" is used as written. Otherwise its fully expanded form is
            // used, and the flag on the parameter records that some use needs it. The same
            // parameter may occur in both ways in one body.
            if (k + 1 < tokens.size() && tokens[k + 1].kind == tok_hash_hash) {
                enc.section(rsk_raw_param, uint32_t(t.parameter));
            } else {
                enc.section(rsk_expanded_param, uint32_t(t.parameter));
                params[size_t(t.parameter - 1)]->flags |= mpf_expanded;
            }
        } else {
            enc.text(t.text);
        }
        first = FALSE;
    }
    enc.out += char(rsk_end);
    if (function_like && !tokens.empty() && misra_rule_enabled(96) && !misra_parenthesized(tokens))
        diag_at(es_discretionary_error, msg_misra_parentheses, &name_position);

    // Reached after the whole line has been diagnosed and before anything is stored, so the
    // protected macro stays as it was.
    if (dropped)
        return;
    char* text = static_cast<char*>(alloc_in_region(0, enc.out.size()));
    std::memcpy(text, enc.out.data(), enc.out.size());
    def.replacement_text = text;

    a_macro_definition* record = nullptr;
    if (existing) {
        a_macro_definition* old = existing->variant.macro;
        // Of several command-line definitions of a name the last one holds, without a message:
        // with A=1 and then A=2 the macro is 2. It gets a new record, and the old one is left
        // unchanged.
        if (from_command_line && !(old->flags & mdf_protected)) {
            record =
                static_cast<a_macro_definition*>(alloc_in_region(0, sizeof(a_macro_definition)));
            *record = def;
            existing->variant.macro = record;
        } else if (same_definition(old, &def)) {
            // A harmless repetition keeps the old record. A fresh IL entry is still made for it
            // below.
            record = old;
        } else {
            if (from_command_line)
                diag_at_sym(es_error, msg_incompatible_redefinition, &name_position, existing);
            else
                diag_at_sym(es_warning, msg_incompatible_redefinition, &name_position, existing);
            // The old record is overwritten in place, so that the symbol and others that hold its
            // address see the new body. The predefined marks survive: a redefined __SIGNED_CHARS__
            // still counts as predefined for macro_invocation_is_misra_exempt.
            uint8_t kept = old->flags & (mdf_protected | mdf_predefined);
            *old = def;
            old->flags |= kept;
            record = old;
        }
    } else {
        record = static_cast<a_macro_definition*>(alloc_in_region(0, sizeof(a_macro_definition)));
        *record = def;
    }
    a_symbol* macro = store_definition(header, &name_position, existing, record);
    make_il_macro_entry(macro, &name_position);
    macro->flags &= uint8_t(~sf_declaration_recorded);
    record_symbol_declaration(rk_declaration | rk_definition, macro, name_position, TRUE);
}

// Removes the macro from the symbol table. An #undef of a name that is no macro is accepted
// silently, as C asks, apart from the checks on reserved names. A protected macro is reported and
// stays.
void scan_macro_undefinition() {
    if (misra_rule_enabled(92))
        diag_at(es_discretionary_error, msg_misra_undef, &curr_token_pos);
    if (function_scope_depth >= 0 && misra_rule_enabled(91))
        diag_at(es_discretionary_error, msg_misra_define_in_block, &curr_token_pos);
    get_token();
    if (curr_token != tok_identifier) {
        syntax_error(msg_expected_identifier);
        directive_error_reported = TRUE;
        skip_rest_of_line();
        return;
    }
    if (preprocessor_extensions() && token_text_is("__VA_ARGS__"))
        error_at(msg_va_args_misplaced, &curr_token_pos);
    a_source_position position = curr_token_pos;
    identifier_locator locator = null_locator;
    symbol_header* header =
        lookup_identifier_name_entry(curr_token_text, uint32_t(curr_token_length), &locator);
    a_symbol* macro = macro_symbol_of_name(header);
    if (macro && (macro->variant.macro->flags & mdf_protected)) {
        if (misra_rule_enabled(114))
            diag_at(es_discretionary_error, msg_misra_reserved_name, &position);
        else
            diag_at(es_discretionary_error, msg_undef_predefined, &position);
    } else {
        check_reserved_macro_name();
        if (macro) {
            // The entry and the reference are made first, since both need the symbol that
            // remove_symbol then takes away.
            make_il_undef_entry(macro, &position);
            record_macro_reference(macro, &position);
            remove_symbol(macro);
        }
    }
    get_token();
    check_end_of_directive();
}

// ---------------------------------------------------------------------------
// Invocation

namespace {

// Deeply nested expansions recurse through the scanner once per nesting
// level: every so many levels a pre-expansion goes on on a fresh stack, so
// that the depth is bounded by memory only.
constexpr int32_t levels_per_stack = 200;
// The current depth of nested pre-expansions. expand_argument passes it to GeRunOneLevelDeeper
// together with the number of levels per stack.
int32_t preexpansion_nesting = 0;

// What follows a function-like macro's name.
enum a_paren_search {
    paren_found,
    paren_absent,
    paren_after_line_end, // the text up to the line end is white: the next line decides
};

// Looks at the text after p for "(" without changing anything.
a_paren_search peek_for_paren(const char* p) {
    for (;;) {
        switch (*p) {
        case ' ':
        case '\t':
        case '\v':
        case '\f':
            ++p;
            continue;
        case '(':
            return paren_found;
        case '\n': {
            // A newline character in the text marks the place of a nested modification. The walk
            // goes on in its replacement text or, when that is empty, right after the characters
            // it replaced.
            a_source_line_modif* m = nested_source_line_modif(p);
            if (m->text_start == m->text_end) {
                if (m->flags & slmf_stop)
                    return paren_absent;
                p = m->line_loc + m->length;
            } else {
                p = m->text_start;
            }
            continue;
        }
        case '/':
            // Comments are looked for in the line buffer alone. In a replacement text a "/" can
            // only be a token, so it ends the search.
            if (in_line_buffer(p) &&
                (p[1] == '*' ||
                 (p[1] == '/' && (language_dialect == ld_cplusplus || !strict_mode)))) {
                // A line comment makes the rest of the line white, so the next line decides. A
                // directive ends with its line, and there the "(" is absent.
                if (p[1] == '/')
                    return in_directive_line ? paren_absent : paren_after_line_end;
                const char* q = p + 2;
                // Looks for the end of the comment and stops at an escape other than a NUL
                // character, such as the line end. Escapes for NUL characters are passed as pairs
                // of bytes. A comment that runs past the line again leaves the answer to the next
                // line.
                while (!(q[0] == '*' && q[1] == '/') &&
                       !(q[0] == '\0' && q[1] != lexical_escape_nul_char))
                    q += q[0] == '\0' ? 2 : 1;
                if (q[0] == '\0')
                    return in_directive_line ? paren_absent : paren_after_line_end;
                p = q + 2;
                continue;
            }
            return paren_absent;
        case '\0':
            switch (p[1]) {
            case lexical_escape_nothing:
            case lexical_escape_nul_char:
                p += 2;
                continue;
            case lexical_escape_end_of_modif: {
                // The end of a replacement text: the search goes on behind the characters it
                // replaced. With "g" defined as "f", the "(" of "g(1)" is found this way and
                // belongs to f. A stop modification ends the search, so a name at the end of an
                // argument cannot take a "(" from outside that argument.
                a_source_line_modif* m = assoc_source_line_modif(p);
                if ((m->flags & slmf_stop) ||
                    ((m->flags & slmf_conditional_stop) && macro_rescan_level < 2))
                    return paren_absent;
                // A modification without a line_loc was placed at the start of the line, as
                // reinsert_name_at_line_start does, so the text after it begins in line_buffer.
                p = (m->line_loc ? m->line_loc : line_buffer) + m->length;
                continue;
            }
            case lexical_escape_end_of_line:
                // Neither a directive nor the rescan of an argument may go on to the next line, so
                // the answer is final there.
                if (in_directive_line || macro_arg_rescan)
                    return paren_absent;
                return paren_after_line_end;
            case lexical_escape_end_of_buffer:
                return end_of_input_reached || in_directive_line ? paren_absent
                                                                 : paren_after_line_end;
            default:
                return paren_absent;
            }
        default:
            return paren_absent;
        }
    }
}

// TRUE when the text at name lies in the replacement of an expansion of def
// (from the innermost replacement outwards).
a_boolean name_in_own_expansion(const char* name, const a_macro_definition* def) {
    if (in_line_buffer(name))
        return FALSE;
    return modif_chain_has_invocation(assoc_source_line_modif(name), def);
}

// Replaces the invocation's text (from the blank-out start up to the scan
// position) by the text, attributed to the position; scanning continues at
// the replacement.
a_source_line_modif* install_replacement(const char* bytes, size_t n, char* start, void* invocation,
                                         a_source_position position) {
    char* text = make_expansion_text(bytes, n);
    a_source_line_modif* m =
        add_source_line_modif(start, int32_t(curr_char_loc - start), text, text + n);
    // This is what disables the macro inside its own text. For a name that is merely marked as not
    // expandable it is null, and nothing is disabled.
    m->macro_invocation = invocation;
    m->cached_position = position;
    m->expander_word = mew_expansion_text;
    ++live_expansion_texts;
    curr_char_loc = text;
    curr_token_text = text;
    return m;
}

// Appends the current token to an argument's text: a boundary mark (and a
// blank for white space) before every token but the first, the no-expansion
// mark, the token's text.
void append_curr_token(a_text& t) {
    if (t.length > 0) {
        text_append_escape(t, lexical_escape_nothing);
        if (curr_token_white_space_before)
            text_append_char(t, ' ');
    }
    // A name that was refused expansion once must stay unexpanded for good, even when a later
    // rescan no longer lies inside the macro's text. The mark carries that through the copy.
    if (curr_token_no_expand)
        text_append_escape(t, lexical_escape_no_expansion);
    if (curr_token_text)
        text_append(t, curr_token_text, curr_token_length);
    else
        text_append(t, token_names[curr_token], std::strlen(token_names[curr_token]));
}

// The argument rescanned alone with macro expansion on; its tokens make the
// expanded text.
void expand_argument(a_macro_argument* arg) {
    if (arg->expanded_done)
        return;
    arg->expanded_done = TRUE;
    arg->expanded.length = 0;
    char* resume = curr_char_loc;
    a_boolean saved_pp_token_mode = pp_token_mode;
    a_boolean saved_expansion = macro_expansion_enabled;
    a_boolean saved_rescan = macro_arg_rescan;
    char* saved_blank_out = blank_out_start;
    a_token_kind saved_token = curr_token;
    // Each of these is put back at the end. State the scan changes and the caller relies on must
    // be added to both groups.
    pp_token_mode = TRUE;
    macro_expansion_enabled = TRUE;
    macro_arg_rescan = TRUE;
    blank_out_start = nullptr;
    // The argument is scanned in a stop modification placed at the current
    // position, so that the expansions around it enclose it.
    uint32_t first_serial = 0;
    // Replaces 0 characters at the current position, so the text around it remains as it was. The
    // end pointer leaves out the closing escape, while the scan runs up to it.
    a_source_line_modif* stop =
        add_source_line_modif(resume, 0, arg->raw.data, arg->raw.data + raw_length(arg));
    stop->flags |= slmf_stop;
    stop->cached_position = arg->position;
    // The address of the argument with a tag in its low bits. argument_text_position takes the tag
    // off again to find the line marks, so the record must outlive this modification, and it does:
    // both end within the invocation.
    if (!arg->line_marks.empty())
        stop->expander_word = reinterpret_cast<uintptr_t>(arg) | mew_argument_text;
    // Modification records are reused, so an equal address proves nothing. Only if the serial
    // number is still the one seen at collection is the enclosing text the same; otherwise the
    // link is left out.
    if (arg->origin && arg->origin->serial_number == arg->origin_serial) {
        stop->enclosing = arg->origin;
        stop->flags |= slmf_enclosing_cached;
    }
    // Kept so that this modification and the ones made during the scan can be removed together
    // afterwards.
    first_serial = stop->serial_number;
    curr_char_loc = arg->raw.data;
    auto scan = [arg]() {
        for (;;) {
            get_token();
            // The stop flag makes the scanner report the end of source at the end of the argument
            // and not go on into the surrounding text.
            if (curr_token == tok_end_of_source)
                break;
            append_curr_token(arg->expanded);
        }
    };
    if (!GeRunOneLevelDeeper(preexpansion_nesting, levels_per_stack, size_t(256) << 20, scan))
        catastrophe(4); // out of memory
    text_append_escape(arg->expanded, lexical_escape_end_of_modif);
    // The modifications of the rescan go, newest first.
    remove_source_line_modifs_since(first_serial);
    curr_char_loc = resume;
    curr_token = saved_token;
    pp_token_mode = saved_pp_token_mode;
    macro_expansion_enabled = saved_expansion;
    macro_arg_rescan = saved_rescan;
    blank_out_start = saved_blank_out;
}

// The argument as a string literal (or a character constant).
void stringize_into(a_text& out, a_boolean charize, const a_macro_argument* arg) {
    char quote = charize ? '\'' : '"';
    text_append_char(out, quote);
    const char* p = arg->raw.data;
    const char* end = p + raw_length(arg);
    a_boolean token_start = TRUE;
    char literal = 0; // the delimiter of the literal being copied
    while (p < end) {
        char c = *p;
        if (c == '\0') {
            char code = p[1];
            p += 2;
            if (code == lexical_escape_nothing || code == lexical_escape_no_expansion) {
                // A mark starts a new token, which also ends the literal being copied. The
                // literal's closing quote is thus not looked for; the token boundary does that
                // job.
                literal = 0;
                token_start = TRUE;
            } else if (code == lexical_escape_nul_char) {
                // A NUL character inside a literal is written as the octal escape \000; outside a
                // literal it is dropped.
                if (literal)
                    text_append(out, "\\000", 4);
            } else {
                internal_error("stringized_arg: bad lexical escape");
            }
            continue;
        }
        // The first character that is not a blank decides whether the token is a literal. For a
        // wide one, such as L"x", the delimiter is the character after the L.
        if (token_start && c != ' ') {
            token_start = FALSE;
            if (c == '"' || c == '\'')
                literal = c;
            else if (c == 'L' && (p[1] == '"' || p[1] == '\''))
                literal = p[1];
        }
        // With the character form the quote is a single one, so a double quote inside a literal is
        // then copied without a backslash.
        if (literal && (c == quote || c == '\\'))
            text_append_char(out, '\\');
        text_append_char(out, c);
        ++p;
    }
    text_append_char(out, quote);
}

// The argument's raw text as a paste operand: a leading no-expansion mark
// goes when a paste precedes it, a last one becomes a boundary when a paste
// follows it.
void append_paste_operand(a_text& out, const a_macro_argument* arg, a_boolean after_paste,
                          a_boolean before_paste) {
    const char* p = arg->raw.data;
    size_t n = raw_length(arg);
    // The joined token is a new name. A mark left at the joint would sit in the middle of it and
    // keep the two halves apart.
    if (after_paste && n >= 2 && p[0] == '\0' && p[1] == lexical_escape_no_expansion) {
        p += 2;
        n -= 2;
    }
    size_t start = out.length;
    text_append(out, p, n);
    if (!before_paste)
        return;
    // Searches backwards for the last escape of this operand, which belongs to its last token. If
    // it forbids expansion it becomes a plain boundary: the token is about to be joined with what
    // follows, and the new name may well be a macro. The limit keeps the search inside the bytes
    // just appended.
    for (size_t k = out.length; k > start + 1; --k) {
        if (out.data[k - 2] == '\0') {
            if (out.data[k - 1] == lexical_escape_no_expansion)
                out.data[k - 1] = lexical_escape_nothing;
            break;
        }
    }
}

// The substituted replacement list of an invocation.
a_text replacement_buffer;

// Walks the sections and writes the result. Each parameter number must have an argument, and those
// used in expanded form must have been through expand_argument. Object-like macros pass an empty
// frame, which works because they have no parameter sections.
void substitute(const a_macro_definition* def, an_argument_frame& args) {
    a_text& out = replacement_buffer;
    out.length = 0;
    int params = parameter_count(def);
    a_boolean variadic = (def->flags & mdf_variadic) != 0;
    const char* previous_kind = nullptr;
    for (const char* p = def->replacement_text; *p != rsk_end; p = next_section(p)) {
        uint32_t count = section_count(p);
        const char* next = next_section(p);
        a_boolean after_paste = previous_kind && uint8_t(*previous_kind) == rsk_paste;
        // Looking one section ahead is fine on the last one too, because the end mark follows and
        // is no paste.
        a_boolean before_paste = uint8_t(*next) == rsk_paste;
        switch (uint8_t(*p)) {
        case rsk_text: {
            size_t n = count;
            if (macro_extensions() && variadic && before_paste) {
                // ", ## __VA_ARGS__" with an empty variable part: the comma
                // goes.
                const char* operand = next_section(next);
                if (uint8_t(*operand) == rsk_raw_param && int(section_count(operand)) == params &&
                    argument_is_empty(args[size_t(params - 1)])) {
                    // Looks backwards in the text section for the last comma and cuts from there.
                    // With "g(f, ## __VA_ARGS__)" and no variable arguments, the section before
                    // the paste holds a mark and the comma. Only the mark is copied, and the
                    // result reads "g(1)" when f is 1.
                    size_t k = n;
                    while (k > 0 && p[4 + k - 1] != ',')
                        --k;
                    if (k > 0)
                        n = k - 1;
                }
            }
            text_append(out, p + 4, n);
            break;
        }
        // A paste writes nothing. The operands end up side by side with no mark between them, and
        // the rescan reads them as one token: "ab" and "1" give "ab1".
        case rsk_paste:
            break;
        case rsk_raw_param:
            append_paste_operand(out, args[count - 1], after_paste, before_paste);
            break;
        case rsk_expanded_param: {
            a_macro_argument* arg = args[count - 1];
            // Leaves out the 2-byte closing escape. The text in the middle of a result must not
            // end it.
            text_append(out, arg->expanded.data, arg->expanded.length - 2);
            break;
        }
        case rsk_stringize:
        case rsk_charize:
            stringize_into(out, uint8_t(*p) == rsk_charize, args[count - 1]);
            break;
        default:
            internal_error("macro_invocation: expansion section unknown");
        }
        previous_kind = p;
    }
}

// Collects the arguments after "(" (current); FALSE when the list is not
// closed before the end of the line or input.
a_boolean collect_arguments(const a_macro_definition* def, an_argument_frame& args) {
    a_boolean saved_pp_token_mode = pp_token_mode;
    a_boolean saved_expansion = macro_expansion_enabled;
    pp_token_mode = TRUE;
    macro_expansion_enabled = FALSE;
    ++macro_args_being_collected;
    // The stop tokens are taken away below in the opposite order, and on each path, since the loop
    // has no return inside.
    add_stop_token(tok_rparen);
    add_stop_token(tok_comma);
    int params = parameter_count(def);
    a_boolean variadic = (def->flags & mdf_variadic) != 0;
    get_token(); // "("
    // There is one argument from the start, so "f()" gives a single empty one.
    // check_argument_count allows for that when the macro has no parameters.
    args.push_back(alloc_macro_argument());
    int depth = 0;
    a_boolean closed = FALSE;
    for (;;) {
        get_token();
        a_token_kind kind = curr_token;
        if (kind == tok_end_of_source || kind == tok_newline)
            break;
        if (depth == 0 && kind == tok_rparen) {
            closed = TRUE;
            break;
        }
        // Commas inside nested parentheses do not separate. Once a variadic macro has reached its
        // last parameter, commas belong to the text: with the parameters "a, ...", the call
        // "f(1,2,3)" splits at the first comma, and the second argument is "2,3".
        if (depth == 0 && kind == tok_comma && !(variadic && int(args.size()) >= params)) {
            args.push_back(alloc_macro_argument());
            continue;
        }
        if (kind == tok_lparen)
            ++depth;
        else if (kind == tok_rparen)
            --depth;
        else if (kind == tok_error && curr_token_error_number) {
            // Reading goes on after a bad token, which becomes part of the argument. One that
            // starts with "#" may be a directive between the arguments, which has a MISRA rule of
            // its own.
            if (curr_token_text && *curr_token_text == '#' && misra_rule_enabled(95))
                diag_at(es_discretionary_error, msg_misra_directive_in_args, &curr_token_pos);
            diag_at(es_remark, curr_token_error_number, &curr_token_pos);
        }
        a_macro_argument* arg = args.back();
        if (arg->raw.length == 0) {
            arg->position = curr_token_pos;
            if (curr_token_text && !in_line_buffer(curr_token_text)) {
                // Remembered for tokens from a replacement text, so that expand_argument can link
                // the rescan to it. The serial number is stored because the record may serve
                // another modification by then.
                arg->origin = assoc_source_line_modif(curr_token_text);
                arg->origin_serial = arg->origin->serial_number;
            }
        } else {
            // Compares with the line of the latest mark, or of the first token when there is none.
            // If the first two tokens stand on one line and the next two on the following one, a
            // single mark is made, at the third token.
            uint32_t line =
                arg->line_marks.empty() ? arg->position.seq : arg->line_marks.back().position.seq;
            if (curr_token_pos.seq != line)
                arg->line_marks.push_back({arg->raw.length, curr_token_pos});
        }
        append_curr_token(arg->raw);
    }
    // Closes each argument, also after a failure, because raw_length and the readers of the text
    // count on the escape.
    for (a_macro_argument* a : args)
        text_append_escape(a->raw, lexical_escape_end_of_modif);
    remove_stop_token(tok_comma);
    remove_stop_token(tok_rparen);
    --macro_args_being_collected;
    pp_token_mode = saved_pp_token_mode;
    macro_expansion_enabled = saved_expansion;
    return closed;
}

// The number check of the arguments; missing ones become empty.
void check_argument_count(const a_macro_definition* def, an_argument_frame& args,
                          a_source_position* name_position) {
    int params = parameter_count(def);
    if (params == 0) {
        // A macro without parameters gets one empty argument from "f()", which is right; "f(1)" or
        // "f(,)" has too many.
        if (args.size() > 1 || !argument_is_empty(args[0]))
            error_at(msg_too_many_arguments, name_position);
        return;
    }
    if (int(args.size()) > params) {
        error_at(msg_too_many_arguments, name_position);
    } else if (int(args.size()) < params) {
        // With the GNU extensions the variable part may be left out together with its comma:
        // "f(1)" for the parameters "a, ..." has 1 of 2 arguments and gets no message.
        a_boolean only_variable_part =
            macro_extensions() && (def->flags & mdf_variadic) && int(args.size()) == params - 1;
        if (!only_variable_part)
            diag_at(es_discretionary_error, msg_too_few_arguments, name_position);
        while (int(args.size()) < params) {
            a_macro_argument* a = alloc_macro_argument();
            // A record added here has no tokens but still needs the closing escape, or raw_length
            // would wrap around.
            text_append_escape(a->raw, lexical_escape_end_of_modif);
            args.push_back(a);
        }
    }
    // A single empty argument, as in "f()", is not reported. Of several empty ones the first ends
    // the search, so an invocation gets at most one message.
    if (args.size() > 1) {
        for (size_t k = 0; k + 1 < args.size(); ++k) {
            if (!argument_is_empty(args[k]))
                continue;
            if (misra_rule_enabled(94))
                diag_at(es_discretionary_error, msg_misra_empty_argument, name_position);
            else if (strict_mode)
                warning_at(msg_empty_argument, name_position);
            break;
        }
    }
}

// A name put back at the start of the current line, marked as no invocation,
// followed by the line end of the line it came from.
void reinsert_name_at_line_start(std::string_view name, a_source_position position) {
    std::string text("\0\5", 2);
    text += name;
    text += std::string("\0\2", 2);
    char* t = make_expansion_text(text.data(), text.size());
    a_source_line_modif* m = add_source_line_modif(nullptr, 0, t, t + text.size());
    m->cached_position = position;
    m->expander_word = mew_expansion_text;
    ++live_expansion_texts;
    curr_char_loc = t;
    curr_token_text = t;
}

// The text of __FILE__ and __BASE_FILE__: the name as a string literal.
std::string file_name_literal(const char* name) {
    if (no_path_in_file_macros) {
        const char* slash = std::strrchr(name, '/');
        if (slash)
            name = slash + 1;
    }
    std::string text = "\"";
    // A shift by 32 or more is undefined for a 32-bit value, hence the separate case. With 8-bit
    // characters the mask is 0xFF.
    unsigned mask = targ_char_bit >= 32 ? 0xFFFFFFFFu : (1u << targ_char_bit) - 1;
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if ((c == '"' || c == '\\') && !quoted_header_name_mode) {
            text += '\\';
            text += char(c);
        } else if (c == '\n') {
            text += "\\n";
        } else if (c >= ' ' && c < 0x7F) {
            text += char(c);
        } else {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c & mask);
            text += octal;
        }
    }
    text += '"';
    return text;
}

// The bottom entry of the file stack, so __BASE_FILE__ stays the same inside included files, where
// __FILE__ changes.
const char* primary_file_name() {
    return source_file_stack_depth >= 0 && source_file_stack[0].name ? source_file_stack[0].name
                                                                     : "";
}

// The defined operator; text gets its replacement ("1L" or "0L"). FALSE when
// "defined" is not followed by an operand and stays an identifier.
a_boolean scan_defined_operator(std::string* text) {
    // The operand must start here: "(" or an identifier.
    const char* p = curr_char_loc;
    // Looks ahead by hand, because after a get_token there would be no way to return FALSE with
    // the scanner untouched. A line end, an escape or a nested text passes the test and is left to
    // get_token.
    while (*p == ' ' || *p == '\t')
        ++p;
    char c = *p;
    // An L directly before a quote begins a wide literal and is no name.
    a_boolean starts_name = identifier_char_table[static_cast<unsigned char>(c)] &&
                            !(c >= '0' && c <= '9') && !(c == 'L' && (p[1] == '\'' || p[1] == '"'));
    if (c != '(' && !starts_name && c != '\n' && c != '\0')
        return FALSE;
    a_boolean saved_expansion = macro_expansion_enabled;
    // With expansion on, the operand would be replaced by its value before its name could be
    // looked up.
    macro_expansion_enabled = FALSE;
    a_boolean defined = FALSE;
    get_token();
    a_boolean parenthesized = curr_token == tok_lparen;
    if (parenthesized)
        get_token();
    if (curr_token == tok_identifier && curr_token_text) {
        if (preprocessor_extensions() && token_text_is("__VA_ARGS__"))
            error_at(msg_va_args_misplaced, &curr_token_pos);
        identifier_locator locator = null_locator;
        symbol_header* header =
            lookup_identifier_name_entry(curr_token_text, uint32_t(curr_token_length), &locator);
        a_symbol* macro = macro_symbol_if_defined(header);
        if (macro) {
            defined = TRUE;
            record_macro_reference(macro, &curr_token_pos);
        }
        if (parenthesized) {
            // The ")" is the last character replaced.
            char* after_name = curr_char_loc;
            get_token();
            if (curr_token != tok_rparen) {
                error_at(msg_expected_rparen, &curr_token_pos);
                // When ")" is missing, the scan goes back to the end of the name, so the token
                // read in its place is not swallowed by the replacement and is read again.
                curr_char_loc = after_name;
            }
        }
    } else {
        error_at(msg_expected_identifier, &curr_token_pos);
        // Goes back to before the line end, so that the directive still finds its end after the
        // replacement.
        if (curr_token == tok_newline || curr_token == tok_end_of_source)
            curr_char_loc = curr_token_text ? curr_token_text : curr_char_loc;
    }
    macro_expansion_enabled = saved_expansion;
    *text = defined ? "1L" : "0L";
    return TRUE;
}

} // namespace

// Text built by one step of an invocation before any inner invocation runs;
// it keeps its capacity.
std::string scratch_text;

// The scanner calls this with the macro's name as the current token. With rescan TRUE it must scan
// again from curr_char_loc. A result other than 0 is the token that cut an argument list short. If
// both are unset, the name is an ordinary identifier, as for a function-like macro without "(".
int macro_invocation(a_symbol* macro, a_boolean* rescan) {
    *rescan = FALSE;
    a_macro_definition* def = macro->variant.macro;
    char* name_start = curr_token_text;
    // A view into the scan buffer, good as long as no further line is read. Before
    // skip_white_space may do that, the name is copied.
    std::string_view name(curr_token_text, curr_token_length);
    a_source_position name_position = curr_token_pos;
    // The name is a token of the line: a "#" after its expansion starts no
    // directive.
    token_seen_on_curr_line = TRUE;
    ++macro_expansion_depth;
    if (def->il_entry)
        def->il_entry->flags1 |= mef_used;
    // No text is in use between expansions, and that is the moment to reuse the blocks. Without it
    // they would grow with each macro in the source.
    if (live_expansion_texts == 0)
        restart_expansion_texts();
    char* saved_blank_out = blank_out_start;
    // The start of the text to be replaced. relocate_text_pointers adjusts this global when the
    // buffer moves but cannot know the local name_start, so after anything that reads tokens the
    // replacement must begin at blank_out_start.
    blank_out_start = name_start;
    int result = 0;

    // Comes before the split into kinds, so the rule holds for object-like and function-like
    // macros alike. Nothing has been read yet, so name_start can still be used here.
    if (name_in_own_expansion(name_start, def)) {
        // Inside its own expansion: never expanded, not even later.
        std::string& text = scratch_text;
        text.assign("\0\5", 2);
        text += name;
        install_replacement(text.data(), text.size(), name_start, nullptr, name_position);
        *rescan = TRUE;
    } else if (def->flags & mdf_object_like) {
        ++macro_rescan_level;
        // Only special macros have no replacement text, so the table is searched just for those;
        // ordinary ones take the case -1.
        int special = def->replacement_text ? -1 : special_macro_of(macro);
        std::string text;
        a_boolean install = TRUE;
        switch (special) {
        case -1: {
            an_argument_frame none;
            substitute(def, none);
            install_replacement(replacement_buffer.data, replacement_buffer.length, blank_out_start,
                                def, name_position);
            record_macro_reference(macro, &name_position);
            *rescan = TRUE;
            install = FALSE;
            break;
        }
        case spm_line: {
            int32_t line = 0;
            a_boolean past_end = FALSE;
            // Uses the position of the macro's name, so that __LINE__ does not depend on how far
            // the scanner has read ahead.
            source_file_and_line_for_seq(name_position.seq, &line, &past_end, 0);
            text = std::to_string(static_cast<unsigned long>(uint32_t(line)));
            break;
        }
        case spm_file: {
            int32_t line = 0;
            a_boolean past_end = FALSE;
            a_source_file_entry* file =
                source_file_and_line_for_seq(name_position.seq, &line, &past_end, 0);
            text = file_name_literal(file && file->file_name ? file->file_name : "");
            break;
        }
        case spm_base_file:
            text = file_name_literal(primary_file_name());
            break;
        case spm_vyr_extensions:
            text = language_extensions_enabled() ? "1" : "0";
            break;
        case spm_defined:
            // Outside the condition of an #if, "defined" is a plain identifier and is left in
            // place.
            if (!in_if_expression) {
                install = FALSE;
                break;
            }
            if (!in_line_buffer(name_start) && misra_rule_enabled(100))
                diag_at(es_discretionary_error, msg_misra_defined_form, &name_position);
            if (!scan_defined_operator(&text))
                install = FALSE;
            break;
        case spm_pragma:
            install = FALSE;
            if (scan_pragma_operator(&text) && preprocess_only && generate_pp_output)
                install = TRUE;
            else
                *rescan = TRUE; // the scanner goes on after the operator
            break;
        default:
            internal_error("macro_invocation: unknown special predefined macro");
        }
        if (install) {
            // Replaces everything from the name to the scan position: for __LINE__ that is the
            // name, for "defined(A)" the whole operator, since its operand has been read by now.
            install_replacement(text.data(), text.size(), blank_out_start, def, name_position);
            if (special != spm_defined && special != spm_pragma)
                record_macro_reference(macro, &name_position);
            *rescan = TRUE;
        }
        --macro_rescan_level;
    } else {
        // Only looks, so when there is no "(" nothing has changed and the name stays as it is.
        a_paren_search search = peek_for_paren(curr_char_loc);
        a_boolean found = search == paren_found;
        if (search == paren_after_line_end) {
            // The lines read next replace the name's text.
            std::string& saved_name = scratch_text;
            saved_name.assign(name);
            // May read further lines into the buffer. After that the text of the name is gone, and
            // the view is pointed at the copy.
            skip_white_space();
            name = saved_name;
            found = *curr_char_loc == '(';
            if (!found) {
                reinsert_name_at_line_start(name, name_position);
                *rescan = TRUE;
            }
        } else if (found) {
            skip_white_space();
        }
        if (found) {
            if (misra_rule_enabled(120) && name == "offsetof")
                diag_at(es_discretionary_error, msg_misra_offsetof, &name_position);
            if (misra_rule_enabled(122) && name == "setjmp")
                diag_at(es_discretionary_error, msg_misra_setjmp, &name_position);
            // Belongs to this invocation alone. Macros in the arguments open their own frames
            // above it and have closed them before substitute reads this one.
            an_argument_frame args;
            if (!collect_arguments(def, args)) {
                error_at(msg_expected_rparen, &curr_token_pos);
                error_at(msg_improper_invocation, &name_position);
                // The broken invocation is removed up to, but without, the line end or end of
                // source that stopped it, so that token is not lost.
                char* end = curr_token == tok_end_of_source || curr_token == tok_newline
                                ? curr_token_text
                                : curr_char_loc;
                // install_replacement subtracts the two addresses, so they must be in order and
                // both inside or both outside the line buffer. In other cases the text is left
                // alone.
                if (end && blank_out_start && end > blank_out_start &&
                    (in_line_buffer(end) == in_line_buffer(blank_out_start))) {
                    char* saved = curr_char_loc;
                    curr_char_loc = end;
                    install_replacement("", 0, blank_out_start, def, name_position);
                    curr_char_loc = saved;
                }
                result = curr_token;
            } else {
                check_argument_count(def, args, &name_position);
                int params = parameter_count(def);
                // An argument used only with "#" or "##" is not expanded at all, so macros in it
                // have no effect. All expansions must be finished before substitute runs, because
                // inner invocations use the same replacement_buffer.
                for (const char* p = def->replacement_text; *p != rsk_end; p = next_section(p)) {
                    if (uint8_t(*p) == rsk_expanded_param && int(section_count(p)) <= params)
                        expand_argument(args[section_count(p) - 1]);
                }
                substitute(def, args);
                install_replacement(replacement_buffer.data, replacement_buffer.length,
                                    blank_out_start, def, name_position);
                record_macro_reference(macro, &name_position);
                *rescan = TRUE;
            }
            // The result has been copied into the expansion blocks, so the records can go back to
            // the free list.
            for (a_macro_argument* a : args)
                free_macro_argument(a);
        }
    }

    blank_out_start = saved_blank_out ? curr_char_loc : nullptr;
    --macro_expansion_depth;
    return result;
}

// Gives the position of an address in an argument that is being rescanned. It takes the last mark
// at or before the offset: with marks at 10 and 25, offset 12 gets the first one's position, and
// offset 5 gets that of the argument's first token. The modification must carry the
// mew_argument_text tag.
a_source_position argument_text_position(const a_source_line_modif* modif, const char* address) {
    auto* arg =
        reinterpret_cast<const a_macro_argument*>(modif->expander_word & ~mew_argument_text);
    size_t offset = size_t(address - modif->text_start);
    a_source_position position = modif->cached_position;
    for (const auto& mark : arg->line_marks) {
        if (mark.offset > offset)
            break;
        position = mark.position;
    }
    return position;
}

// Makes the value the current constant, with type long, and returns the token kind the caller
// should report. A negative value is stored in 64-bit two's complement, so -1 has all bits set.
int make_if_expression_integer(int64_t value) {
    clear_constant(&curr_constant, ck_integer);
    curr_constant.type = get_integer_type(ik_long);
    curr_constant.variant.integer_value = static_cast<uint64_t>(value);
    return tok_int_constant;
}

a_boolean macro_invocation_is_misra_exempt(void* invocation) {
    // The constants of the predefined macros are not the user's.
    auto* def = static_cast<a_macro_definition*>(invocation);
    return def && (def->flags & mdf_predefined);
}

// ---------------------------------------------------------------------------
// Moving buffers

void relocate_text_pointers(char* old_start, char* old_end, char* new_start) {
    uintptr_t start = reinterpret_cast<uintptr_t>(old_start);
    uintptr_t end = reinterpret_cast<uintptr_t>(old_end);
    auto relocate = [&](char*& p) {
        uintptr_t at = reinterpret_cast<uintptr_t>(p);
        // The end is included, since a pointer just past the last character is a normal scan
        // position.
        if (p && at >= start && at <= end)
            p = new_start + (at - start);
    };
    relocate(curr_char_loc);
    relocate(curr_token_text);
    relocate(curr_token_text_end);
    relocate(blank_out_start);
    for (an_orig_line_modif* m = orig_modif_list; m; m = m->next)
        relocate(m->address);
    ++orig_modif_generation;
    for (a_source_line_modif* m = source_line_modif_list; m; m = m->next) {
        uintptr_t at = reinterpret_cast<uintptr_t>(m->line_loc);
        if (m->line_loc && at >= start && at <= end) {
            // The hash table is keyed by line_loc. The entry has to come out under the old address
            // and go in under the new one; changed in place, it could not be found again.
            remove_source_line_modif_from_hash_table(m);
            relocate(m->line_loc);
            enter_source_line_modif_in_hash_table(m);
        }
        char* text_start = m->text_start;
        char* text_end = m->text_end;
        relocate(text_start);
        relocate(text_end);
        // The new ends are worked out in copies and set together by the call, and only when one of
        // them has moved.
        if (text_start != m->text_start || text_end != m->text_end)
            move_source_line_modif_text(m, text_start, text_end);
    }
}

// ---------------------------------------------------------------------------
// Lifecycle

void macro_one_time_init() {
    f_register_trans_unit_variable(&special_macro_symbols, sizeof special_macro_symbols, 0);
    // Each unit's #define and #undef entries: the merge of the units joins
    // them.
    f_register_trans_unit_variable(&macro_entry_list, sizeof macro_entry_list, 0);
}

void macro_reset() {
    macro_expansion_depth = 0;
    // From here until the next unit starts, predefined macros are queued in target_macros and not
    // entered.
    macro_table_ready = FALSE;
}

// Must run before enter_predefined_macros: it empties the table of special macros, which that
// function fills, and opens the macro table for direct entry.
void macro_init_for_trans_unit() {
    macro_table_ready = TRUE;
    for (a_symbol*& s : special_macro_symbols)
        s = nullptr;
    macro_rescan_level = 0;
    macro_args_being_collected = 0;
    live_expansion_texts = 0;
    preexpansion_nesting = 0;
    restart_expansion_texts();
}

// ---------------------------------------------------------------------------
// Predefined macros and the -D and -U options

namespace {

constexpr int msg_invalid_cl_definition = 561;   // Pz561
constexpr int msg_invalid_cl_undefinition = 562; // Pz562
constexpr int msg_predefined_redefined = 1338;   // Pz1338

// One literal-text section holding the value, then the end.
std::string encode_value(const char* value) {
    an_encoder enc;
    if (*value)
        enc.text(value);
    enc.out += char(rsk_end);
    return enc.out;
}

// Enters a macro that comes from no source line. A null encoded text means a special macro, whose
// value is worked out at each use. Entering the same text twice returns the macro already there; a
// different text ends the run, as two predefinitions contradict each other.
a_symbol* enter_predefined(const char* name, const std::string* encoded,
                           a_macro_parameter* parameters, a_boolean object_like,
                           a_boolean protect) {
    identifier_locator locator = null_locator;
    symbol_header* header =
        lookup_identifier_name_entry(name, uint32_t(std::strlen(name)), &locator);
    a_symbol* existing = macro_symbol_of_name(header);
    if (existing) {
        const char* old = existing->variant.macro->replacement_text;
        a_boolean same = !old && !encoded;
        if (old && encoded)
            same = encoded_replacement_length(old) == encoded->size() &&
                   std::memcmp(old, encoded->data(), encoded->size()) == 0;
        if (same)
            return existing;
        curr_diag_pos = null_source_position;
        catastrophe_str(msg_predefined_redefined, name);
    }
    auto* def = static_cast<a_macro_definition*>(alloc_in_region(0, sizeof(a_macro_definition)));
    // Clears the IL entry pointer and the replacement text, which the code tests for null before
    // it uses them.
    std::memset(def, 0, sizeof *def);
    def->flags =
        mdf_predefined | (object_like ? mdf_object_like : 0) | (protect ? mdf_protected : 0);
    def->parameters = parameters;
    for (a_macro_parameter* p = parameters; p; p = p->next) {
        if (!p->next && std::strcmp(p->name, "__VA_ARGS__") == 0)
            def->flags |= mdf_variadic;
    }
    if (encoded) {
        char* text = static_cast<char*>(alloc_in_region(0, encoded->size()));
        std::memcpy(text, encoded->data(), encoded->size());
        def->replacement_text = text;
    }
    locator.position = null_source_position;
    a_symbol* macro = declare_symbol_from_locator(sk_macro, &locator, -1, FALSE);
    macro->variant.macro = def;
    // Special macros have no body that could be shown, so they get no entry.
    if (encoded)
        make_il_macro_entry(macro, nullptr);
    return macro;
}

// The text of a type for the type macros.
std::string type_text(a_type* type) {
    std::string text;
    an_output_control_block block;
    init_output_control_block(&block);
    block.output_data = &text;
    // The printer delivers the type in pieces. The callback cannot capture anything, so it finds
    // the string through output_data.
    block.output_text = [](const char* piece, an_output_control_block* b) {
        *static_cast<std::string*>(b->output_data) += piece;
    };
    form_type(type, &block);
    return text;
}

std::string decimal(unsigned long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%lu", value);
    return text;
}

// Reads "name=value" or "name(parameters)=value" like the rest of a #define
// line, as a command-line definition.
void read_definition_text(const std::string& text, const char* as_given) {
    load_line_buffer_text(text.data(), text.size());
    curr_diag_pos = a_source_position{0, 1};
    command_line_definition_text = as_given;
    scan_macro_definition();
    command_line_definition_text = nullptr;
}

// The command-line definitions and undefinitions.
void apply_macro_options() {
    a_boolean saved_directive = in_directive_line;
    a_boolean saved_pp_token_mode = pp_token_mode;
    a_boolean saved_expansion = macro_expansion_enabled;
    uint32_t saved_seq = curr_line_seq_number;
    in_directive_line = TRUE;
    pp_token_mode = TRUE;
    macro_expansion_enabled = FALSE;
    curr_line_seq_number = 0;
    for (int k = 0; k < command_line_macro_definition_count; ++k) {
        const char* definition = command_line_macro_definitions[k];
        if (std::strchr(definition, '\n')) {
            command_line_error(msg_invalid_cl_definition, definition);
            continue;
        }
        std::string text = definition;
        // "A" means "A=1" and "f(x)" means "f(x)=1", while "A=" already has its sign and defines
        // an empty body.
        if (text.find('=') == std::string::npos)
            text += "=1";
        read_definition_text(text, definition);
    }
    // Empties the line buffer, so that the text of the last option is not taken for source.
    load_line_buffer_text("", 0);
    curr_line_seq_number = saved_seq;
    curr_diag_pos = null_source_position;
    in_directive_line = saved_directive;
    pp_token_mode = saved_pp_token_mode;
    macro_expansion_enabled = saved_expansion;

    for (int k = 0; k < command_line_macro_undefinition_count; ++k) {
        const char* name = command_line_macro_undefinitions[k];
        // A valid name is not empty, does not start with a digit and consists of identifier
        // characters; "9A" and "A-B" are refused. An undefined name is no error.
        a_boolean valid = *name != '\0' && !(*name >= '0' && *name <= '9');
        for (const char* p = name; valid && *p; ++p)
            valid = identifier_char_table[static_cast<unsigned char>(*p)] != 0;
        if (!valid) {
            command_line_error(msg_invalid_cl_undefinition, name);
            continue;
        }
        identifier_locator locator = null_locator;
        symbol_header* header =
            lookup_identifier_name_entry(name, uint32_t(std::strlen(name)), &locator);
        a_symbol* macro = macro_symbol_of_name(header);
        if (!macro)
            continue;
        if (macro->variant.macro->flags & mdf_protected) {
            command_line_error(msg_invalid_cl_undefinition, name);
            continue;
        }
        remove_symbol(macro);
    }
}

} // namespace

namespace {

// A null value asks for a special macro, and its symbol goes into the table by position. An empty
// string is something else: a macro with an empty body.
a_symbol* enter_predefined_now(const char* value, const char* name, a_boolean protect) {
    std::string encoded;
    if (value)
        encoded = encode_value(value);
    a_symbol* macro = enter_predefined(name, value ? &encoded : nullptr, nullptr, TRUE, protect);
    if (!value) {
        static const char* const special_names[number_of_special_macros] = {
            "__LINE__", "__FILE__", "__VYR_EXTENSIONS__", "defined", "__BASE_FILE__", "_Pragma"};
        for (int k = 0; k < number_of_special_macros; ++k) {
            if (std::strcmp(name, special_names[k]) == 0)
                special_macro_symbols[k] = macro;
        }
    }
    return macro;
}

// A function-like predefined macro: its parameters are _P1, _P2 ...
void define_function_now(int parameter_count, const std::string& body, const std::string& name,
                         a_boolean protect) {
    std::string text = name + "(";
    for (int k = 1; k <= parameter_count; ++k)
        text += (k > 1 ? ",_P" : "_P") + std::to_string(k);
    text += ")=" + body;
    a_boolean saved_directive = in_directive_line;
    a_boolean saved_pp_token_mode = pp_token_mode;
    a_boolean saved_expansion = macro_expansion_enabled;
    uint32_t saved_seq = curr_line_seq_number;
    in_directive_line = TRUE;
    pp_token_mode = TRUE;
    macro_expansion_enabled = FALSE;
    curr_line_seq_number = 0;
    read_definition_text(text, text.c_str());
    load_line_buffer_text("", 0);
    curr_line_seq_number = saved_seq;
    in_directive_line = saved_directive;
    pp_token_mode = saved_pp_token_mode;
    macro_expansion_enabled = saved_expansion;
    curr_diag_pos = null_source_position;
    identifier_locator locator = null_locator;
    symbol_header* header =
        lookup_identifier_name_entry(name.data(), uint32_t(name.size()), &locator);
    // The definition was read as if from the command line, so the marks for a predefined macro are
    // added afterwards, both to the definition and to the IL entry already made. If the definition
    // was rejected there may be no macro to mark.
    if (a_symbol* macro = macro_symbol_of_name(header)) {
        a_macro_definition* def = macro->variant.macro;
        def->flags |= mdf_predefined | (protect ? mdf_protected : 0);
        if (def->il_entry) {
            def->il_entry->flags1 &= uint8_t(~mef_command_line);
            def->il_entry->flags1 |= mef_predefined;
            def->il_entry->source_corresp.position = null_source_position;
        }
    }
}

// The macros the bridge defines before the first unit, entered again at the
// start of every unit.
struct a_target_macro {
    std::string name;
    std::string value;
    // Keeps a null value apart from an empty one, which the string alone cannot do: null makes a
    // special macro.
    a_boolean has_value;
    int parameter_count; // -1: object-like
    a_boolean protect;
};
std::vector<a_target_macro> target_macros;

} // namespace

// Before the first unit there is no table, so the macro is queued with copies of its strings and
// null is returned. A caller that needs the symbol must call after the unit has started.
a_symbol* enter_predefined_macro(const char* value, const char* name, a_boolean protect) {
    if (!macro_table_ready) {
        target_macros.push_back({name, value ? value : "", value != nullptr, -1, protect});
        return nullptr;
    }
    return enter_predefined_now(value, name, protect);
}

void define_macro_from_option(int parameter_count, const char* replacement, size_t length,
                              const char* name, a_boolean protect) {
    // A negative count is refused because -1 marks an object-like macro in the queue. The body is
    // taken by length and need not end in a NUL.
    if (parameter_count < 0)
        internal_error("define_macro_from_option: bad parameter count");
    std::string body(replacement, length);
    if (!macro_table_ready) {
        target_macros.push_back({name, body, TRUE, parameter_count, protect});
        return;
    }
    define_function_now(parameter_count, body, name, protect);
}

// Enters the macros in three steps, and the order counts: the built-in ones, the queued target
// macros, then the options. The protect argument decides whether source lines may change a macro;
// __GNUC__, for one, may be redefined.
void enter_predefined_macros(const char* date_time) {
    a_boolean cplusplus = language_dialect == ld_cplusplus && !only_c_mode;
    a_boolean c_language = !cplusplus;
    if (targ_plain_char_is_signed)
        enter_predefined_now("1", "__SIGNED_CHARS__", FALSE);
    std::string stamp = date_time ? date_time : "";
    // Padding to 24 characters keeps the substr calls inside the string when the time stamp is
    // short or missing; the macros then hold blanks.
    stamp.resize(24, ' ');
    std::string date =
        "\"" + stamp.substr(4, 4) + stamp.substr(8, 2) + " " + stamp.substr(20, 4) + "\"";
    // Position 5 is the first digit of the day, after the quote, the month and a blank. C wants a
    // blank there and not a zero, so "Jan 05" becomes "Jan  5".
    if (date[5] == '0')
        date[5] = ' ';
    std::string time = "\"" + stamp.substr(11, 8) + "\"";
    enter_predefined_now(date.c_str(), "__DATE__", TRUE);
    enter_predefined_now(time.c_str(), "__TIME__", TRUE);
    // Defined in each mode, but protected from the program only in strict C.
    enter_predefined_now("1", "__STDC__", c_language && strict_mode);
    if (c_language)
        enter_predefined_now("199409L", "__STDC_VERSION__", TRUE);
    if (cplusplus) {
        enter_predefined_now(gnu_cplusplus_mode ? "1" : "199711L", "__cplusplus", TRUE);
        if (!strict_mode)
            enter_predefined_now("1", "c_plusplus", TRUE);
        if (embedded_cplusplus_mode)
            enter_predefined_now("1", "__embedded_cplusplus", TRUE);
        if (extended_embedded_cplusplus_mode)
            enter_predefined_now("1", "__vyr_extended_embedded_cplusplus", TRUE);
        if (wchar_t_is_keyword_type)
            enter_predefined_now("1", "__WCHAR_T", TRUE);
        if (bool_is_keyword_type)
            enter_predefined_now("1", "__BOOL", TRUE);
        if (array_new_delete_enabled)
            enter_predefined_now("1", "__ARRAY_OPERATORS", TRUE);
        if (exception_handling_enabled)
            enter_predefined_now("1", "__EXCEPTIONS", TRUE);
        if (rtti_enabled)
            enter_predefined_now("1", "__RTTI", TRUE);
        if (exception_handling_enabled)
            enter_predefined_now("1", "__PLACEMENT_DELETE", TRUE);
    }
    if (strict_mode && !targ_has_long_long)
        enter_predefined_now("1", "__NO_LONG_LONG", TRUE);
    enter_predefined_now("1", "__QOR__", TRUE);
    enter_predefined_now("304", "__QOR_VERSION__", TRUE);
    if (gnu_mode) {
        enter_predefined_now("3", "__GNUC__", FALSE);
        if (gnu_cplusplus_mode)
            enter_predefined_now("3", "__GNUG__", FALSE);
        enter_predefined_now("0", "__GNUC_MINOR__", FALSE);
        enter_predefined_now("\"Qor gcc 3.0 mode\"", "__VERSION__", TRUE);
    }
    // The target settings are passed on as type names and numbers in text form, so that headers
    // can declare matching types without knowing the target.
    a_type* jmp_buf_element = targ_jmp_buf_element_is_float
                                  ? get_float_type(a_float_kind(targ_jmp_buf_element_kind))
                                  : get_integer_type(an_integer_kind(targ_jmp_buf_element_kind));
    enter_predefined_now(type_text(jmp_buf_element).c_str(), "__QOR_JMP_BUF_ELEMENT_TYPE", TRUE);
    enter_predefined_now(decimal(targ_jmp_buf_num_elements).c_str(), "__QOR_JMP_BUF_NUM_ELEMENTS",
                         TRUE);
    enter_predefined_now(type_text(get_integer_type(an_integer_kind(targ_delta_int_kind))).c_str(),
                         "__QOR_DELTA_TYPE", TRUE);
    enter_predefined_now(
        type_text(get_integer_type(an_integer_kind(targ_virtual_function_index_int_kind))).c_str(),
        "__QOR_VIRTUAL_FUNCTION_INDEX_TYPE", TRUE);
    enter_predefined_now(
        type_text(get_integer_type(an_integer_kind(targ_var_handle_int_kind))).c_str(),
        "__QOR_VAR_HANDLE_TYPE", TRUE);
    enter_predefined_now("unsigned short", "__QOR_REGION_NUMBER_TYPE", TRUE);
    enter_predefined_now(decimal(targ_null_eh_region_number).c_str(), "__QOR_NULL_EH_REGION_NUMBER",
                         TRUE);
    enter_predefined_now("9999", "__QOR_ABI_COMPATIBILITY_VERSION", TRUE);
    enter_predefined_now("1", "__QOR_ABI_CHANGES_FOR_RTTI", TRUE);
    enter_predefined_now("1", "__QOR_ABI_CHANGES_FOR_ARRAY_NEW_AND_DELETE", TRUE);
    enter_predefined_now("1", "__QOR_ABI_CHANGES_FOR_PLACEMENT_DELETE", TRUE);
    enter_predefined_now("0", "__QOR_BSD", TRUE);
    enter_predefined_now("0", "__QOR_SYSV", TRUE);
    enter_predefined_now("1", "__QOR_ANSIC", TRUE);
    // These have no text. A null value makes enter_predefined_now put each symbol into its slot,
    // from which macro_invocation recognises it.
    for (const char* name :
         {"__LINE__", "__FILE__", "__VYR_EXTENSIONS__", "defined", "__BASE_FILE__", "_Pragma"})
        enter_predefined_now(nullptr, name, TRUE);
    for (const a_target_macro& m : target_macros) {
        if (m.parameter_count >= 0)
            define_function_now(m.parameter_count, m.value, m.name, m.protect);
        else
            enter_predefined_now(m.has_value ? m.value.c_str() : nullptr, m.name.c_str(),
                                 m.protect);
    }
    // Comes last, so that options meet a complete table: they can replace or remove unprotected
    // macros, and a clash with a protected one is noticed.
    apply_macro_options();
}
