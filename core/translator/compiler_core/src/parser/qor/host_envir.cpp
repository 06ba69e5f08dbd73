#include "parser/qor/host_envir.h"

#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_def.h"
#include "parser/qor/lexical.h"
#include "parser/qor/lower_name.h"
#include "parser/qor/macro.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"
#include "util/GeOutputFiles.h"
#include "util/GeTracer.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

unsigned source_files_opened = 0;
unsigned source_files_failed = 0;
const char* primary_source_file_name = nullptr;
const char* initial_working_directory = nullptr;

namespace {

constexpr char separator = '/';

char* copy_to_permanent(const char* text, size_t length, a_boolean heap) {
    char* copy =
        static_cast<char*>(heap ? checked_malloc(length + 1) : alloc_in_region(0, length + 1));
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// Appends the components of path to out (which holds an absolute name without
// trailing '/', or is empty for the root): "." and empty components are
// dropped, ".." removes the last component.
void fold_components(std::string& out, const char* path) {
    const char* p = path;
    while (*p) {
        while (*p == separator)
            ++p;
        const char* start = p;
        while (*p && *p != separator)
            ++p;
        size_t n = static_cast<size_t>(p - start);
        if (n == 0 || (n == 1 && start[0] == '.'))
            continue;
        if (n == 2 && start[0] == '.' && start[1] == '.') {
            size_t last = out.rfind(separator);
            out.erase(last == std::string::npos ? 0 : last);
            continue;
        }
        out += separator;
        out.append(start, n);
    }
}

// The absolute, folded form of name against directory base (an absolute
// name); "/" for the root.
std::string canonical_name(const char* name, const char* base) {
    std::string out;
    if (name[0] != separator && base)
        fold_components(out, base);
    fold_components(out, name);
    if (out.empty())
        out = "/";
    return out;
}

// The current working directory, or empty when the host does not give it.
std::string current_directory() {
    std::string dir(256, '\0');
    for (;;) {
        if (getcwd(dir.data(), dir.size()) != nullptr) {
            dir.resize(std::strlen(dir.c_str()));
            return dir;
        }
        if (errno != ERANGE)
            return std::string();
        dir.resize(dir.size() * 2);
    }
}

} // namespace

a_file_key file_key_of(const char* name) {
    struct stat st;
    if (std::strcmp(name, "-") == 0 || stat(name, &st) != 0)
        return a_file_key{FALSE, 0, 0};
    return a_file_key{TRUE, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

a_boolean same_file(const char* a, const a_file_key& ka, const char* b, const a_file_key& kb) {
    if (ka.has_identity && kb.has_identity)
        return ka.device == kb.device && ka.inode == kb.inode;
    if (std::strcmp(a, "-") == 0 || std::strcmp(b, "-") == 0)
        return std::strcmp(a, b) == 0;
    return canonical_name(a, initial_working_directory) ==
           canonical_name(b, initial_working_directory);
}

namespace {

// Interned directory parts, in order of first use.
struct an_interned_name {
    an_interned_name* next;
    size_t length;
    char* text;
};
an_interned_name* interned_names = nullptr;

a_search_dir_entry* free_search_entries = nullptr;

// The path buffer of make_path_name when the caller gives none.
a_text_buffer* path_buffer = nullptr;
// A second buffer for the names tried with a suffix.
a_text_buffer* suffix_path_buffer = nullptr;

// The module identifier of the translation unit, once built.
const char* module_id = nullptr;

} // namespace

// ---------------------------------------------------------------------------
// Path names

const char* last_path_separator(const char* path) {
    if (!path || std::strcmp(path, "-") == 0)
        return nullptr;
    return std::strrchr(path, separator);
}

const char* base_file_name(const char* path) {
    const char* sep = last_path_separator(path);
    return sep ? sep + 1 : path;
}

const char* file_name_extension(const char* path) {
    const char* base = base_file_name(path);
    const char* dot = std::strrchr(base, '.');
    return dot ? dot : base + std::strlen(base);
}

const char* interned_directory_part(const char* path) {
    const char* sep = last_path_separator(path);
    size_t length = sep ? static_cast<size_t>(sep - path) + 1 : 0;
    for (an_interned_name* n = interned_names; n; n = n->next) {
        if (n->length == length && std::memcmp(n->text, path, length) == 0)
            return n->text;
    }
    auto* n = static_cast<an_interned_name*>(alloc_in_region(0, sizeof(an_interned_name)));
    n->length = length;
    n->text = copy_to_permanent(path, length, FALSE);
    n->next = nullptr;
    an_interned_name** link = &interned_names;
    while (*link)
        link = &(*link)->next;
    *link = n;
    return n->text;
}

char* copy_directory_part(const char* path) {
    const char* sep = last_path_separator(path);
    size_t length = sep ? static_cast<size_t>(sep - path) + 1 : 0;
    return copy_to_permanent(path, length, FALSE);
}

char* replace_file_extension(const char* path, const char* suffix) {
    const char* base = base_file_name(path);
    size_t stem = static_cast<size_t>(file_name_extension(path) - base);
    size_t suffix_length = std::strlen(suffix);
    char* result = static_cast<char*>(alloc_in_region(0, stem + suffix_length + 1));
    std::memcpy(result, base, stem);
    std::memcpy(result + stem, suffix, suffix_length + 1);
    return result;
}

a_text_buffer* make_path_name(const char* directory, const char* name, a_text_buffer* buffer) {
    if (!buffer) {
        if (!path_buffer)
            path_buffer = buffer_create(256);
        buffer = path_buffer;
    }
    buffer_clear(buffer);
    size_t dir_length = std::strlen(directory);
    buffer_append(buffer, directory, static_cast<uint32_t>(dir_length));
    if (dir_length != 0 && directory[dir_length - 1] != separator)
        buffer_append(buffer, "/", 1);
    buffer_append(buffer, name, static_cast<uint32_t>(std::strlen(name) + 1));
    return buffer;
}

a_boolean is_absolute_path_name(const char* path) {
    return path[0] == separator;
}

char* absolute_path_name(const char* name) {
    if (!name || !*name)
        return nullptr;
    std::string base;
    if (!is_absolute_path_name(name)) {
        base = current_directory();
        if (base.empty())
            return nullptr;
    }
    std::string full = canonical_name(name, base.empty() ? nullptr : base.c_str());
    return copy_to_permanent(full.data(), full.size(), TRUE);
}

char* full_path_name(const char* name, a_boolean permanent) {
    if (name && std::strcmp(name, "-") == 0)
        return const_cast<char*>(name);
    char* full = absolute_path_name(name);
    if (!full || permanent)
        return full;
    char* copy = copy_to_permanent(full, std::strlen(full), FALSE);
    free_memory(full);
    return copy;
}

a_boolean file_names_equal(const char* a, const char* b) {
    return same_file(a, file_key_of(a), b, file_key_of(b));
}

// ---------------------------------------------------------------------------
// Files

namespace {

// Why the files tried since the last reset_open_failure could not be read:
// the first reason other than a missing file, else that one.
int open_failure = 0;
a_boolean open_failure_not_regular = FALSE;

void reset_open_failure() {
    open_failure = 0;
    open_failure_not_regular = FALSE;
}

void note_open_failure(int error, a_boolean not_regular) {
    if (open_failure != 0 && open_failure != ENOENT)
        return;
    if (open_failure_not_regular)
        return;
    open_failure = error;
    open_failure_not_regular = not_regular;
}

} // namespace

const char* source_open_failure_reason() {
    if (open_failure_not_regular)
        return "Not a regular file";
    return std::strerror(open_failure != 0 ? open_failure : ENOENT);
}

FILE* open_source_file(const char* name, a_boolean* open_failed, a_boolean* not_regular,
                       a_boolean* empty_name) {
    GeTracerScope* scope = NewTracerScope("open_source_file", 1);
    if (open_failed)
        *open_failed = FALSE;
    if (not_regular)
        *not_regular = FALSE;
    if (empty_name)
        *empty_name = FALSE;
    FILE* file = nullptr;
    if (!name || !*name) {
        if (empty_name)
            *empty_name = TRUE;
        note_open_failure(ENOENT, FALSE);
    } else {
        file = std::fopen(name, "rb");
        if (!file) {
            note_open_failure(errno, FALSE);
            if (open_failed)
                *open_failed = TRUE;
        } else {
            struct stat st;
            int status = fstat(fileno(file), &st);
            if (status != 0 || !S_ISREG(st.st_mode)) {
                if (status != 0)
                    note_open_failure(errno, FALSE);
                else if (S_ISDIR(st.st_mode))
                    note_open_failure(EISDIR, FALSE);
                else
                    note_open_failure(0, TRUE);
                std::fclose(file);
                file = nullptr;
                if (not_regular)
                    *not_regular = TRUE;
            }
        }
    }
    if (file)
        ++source_files_opened;
    else
        ++source_files_failed;
    DeleteTracerScope(scope);
    return file;
}

FILE* open_file_for_reading(const char* name) {
    FILE* file = std::fopen(name, "rb");
    if (file)
        ++source_files_opened;
    return file;
}

FILE* open_output_file(const char* name, a_boolean binary, a_boolean update, a_boolean* open_failed,
                       a_boolean* invalid_name) {
    *open_failed = FALSE;
    *invalid_name = FALSE;
    // Never write over the source, whatever the spelling of either name.
    if (primary_source_file_name && file_names_equal(name, primary_source_file_name)) {
        *invalid_name = TRUE;
        return nullptr;
    }
    int slot = 0;
    int fd = GeOutputFiles::Open(name, &slot);
    if (fd < 0) {
        *open_failed = TRUE;
        return nullptr;
    }
    const char* mode = update ? (binary ? "w+b" : "w+") : (binary ? "wb" : "w");
    FILE* file = fdopen(fd, mode);
    if (!file) {
        int error = errno;
        close(fd);
        GeOutputFiles::Drop(slot);
        errno = error;
        *open_failed = TRUE;
    }
    return file;
}

a_boolean close_output_file(FILE* file) {
    return std::fclose(file) == 0;
}

a_boolean is_directory(const char* path) {
    size_t n = std::strlen(path);
    if (n != 0 && path[n - 1] == separator)
        return TRUE;
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

a_boolean is_existing_regular_file(const char* path, time_t* modification_time) {
    struct stat st;
    if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return FALSE;
    if (modification_time)
        *modification_time = st.st_mtime;
    return TRUE;
}

a_boolean is_regular_file(const char* path) {
    return is_existing_regular_file(path, nullptr);
}

void change_directory(const char* directory) {
    if (chdir(directory) != 0)
        catastrophe_str(641, directory);
}

// ---------------------------------------------------------------------------
// Search lists

a_search_dir_entry* quoted_include_dirs = nullptr;
a_search_dir_entry* quoted_include_dirs_tail = nullptr;
a_search_dir_entry* angle_include_dirs = nullptr;
a_search_dir_entry* include_suffixes = nullptr;
a_search_dir_entry* implicit_include_suffixes = nullptr;

a_search_dir_entry* alloc_include_name_list(const char* name) {
    a_search_dir_entry* entry = free_search_entries;
    if (entry)
        free_search_entries = entry->next;
    else
        entry = static_cast<a_search_dir_entry*>(alloc_in_region(0, sizeof(a_search_dir_entry)));
    entry->next = nullptr;
    entry->name = name;
    return entry;
}

void append_to_name_list(const char* directory) {
    a_search_dir_entry* entry = alloc_include_name_list(directory);
    if (quoted_include_dirs_tail)
        quoted_include_dirs_tail->next = entry;
    else
        quoted_include_dirs = entry;
    quoted_include_dirs_tail = entry;
}

void add_to_name_list(const char* name, a_search_dir_entry** head, a_search_dir_entry** tail) {
    a_search_dir_entry* entry = alloc_include_name_list(name);
    entry->next = *head;
    *head = entry;
    if (tail && !*tail)
        *tail = entry;
}

void set_primary_source_file_name(const char* directory) {
    if (!quoted_include_dirs)
        assertion_failed(__FILE__, __LINE__, "set_primary_source_file_name:", "empty search list");
    quoted_include_dirs->name = directory;
}

void push_file_directory(const char* directory) {
    add_to_name_list(directory, &quoted_include_dirs, &quoted_include_dirs_tail);
}

void pop_file_directory(const char* includer_directory) {
    a_search_dir_entry* entry = quoted_include_dirs;
    if (!entry)
        assertion_failed(__FILE__, __LINE__, "pop_file_directory:", "empty search list");
    quoted_include_dirs = entry->next;
    if (quoted_include_dirs_tail == entry)
        quoted_include_dirs_tail = nullptr;
    entry->next = free_search_entries;
    free_search_entries = entry;
    if (includer_directory &&
        (!quoted_include_dirs || std::strcmp(quoted_include_dirs->name, includer_directory) != 0))
        assertion_failed(__FILE__, __LINE__,
                         "pop_file_directory:", "search list does not match the including file");
}

a_search_dir_entry* parse_suffix_list(const char* spec) {
    a_search_dir_entry* head = nullptr;
    a_search_dir_entry* tail = nullptr;
    const char* p = spec ? spec : "";
    if (*p == ':')
        ++p;
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        const char* start = p;
        while (*p && *p != ':')
            ++p;
        const char* end = p;
        while (end > start && (end[-1] == ' ' || end[-1] == '\t'))
            --end;
        size_t n = static_cast<size_t>(end - start);
        a_boolean seen = FALSE;
        for (a_search_dir_entry* e = head; e && !seen; e = e->next)
            seen = std::strlen(e->name) == n && std::memcmp(e->name, start, n) == 0;
        if (!seen) {
            a_search_dir_entry* entry = alloc_include_name_list(copy_to_permanent(start, n, FALSE));
            if (tail)
                tail->next = entry;
            else
                head = entry;
            tail = entry;
        }
        if (*p != ':')
            break;
        ++p;
    }
    return head;
}

// ---------------------------------------------------------------------------
// Include search

namespace {

// Opens path, or with suffixes each path with its last component's extension
// replaced by "." and the suffix (the empty suffix: no extension). The name
// that opened is left in *opened (a buffer of this module).
FILE* open_with_suffixes(const char* path, a_search_dir_entry* suffixes, const char** opened) {
    if (!suffixes) {
        *opened = path;
        return open_source_file(path);
    }
    if (!suffix_path_buffer)
        suffix_path_buffer = buffer_create(256);
    std::string stem(path, static_cast<size_t>(file_name_extension(path) - path));
    for (a_search_dir_entry* s = suffixes; s; s = s->next) {
        buffer_clear(suffix_path_buffer);
        buffer_append(suffix_path_buffer, stem.data(), static_cast<uint32_t>(stem.size()));
        if (*s->name) {
            buffer_append(suffix_path_buffer, ".", 1);
            buffer_append(suffix_path_buffer, s->name, static_cast<uint32_t>(std::strlen(s->name)));
        }
        buffer_append(suffix_path_buffer, "", 1);
        FILE* file = open_source_file(suffix_path_buffer->data);
        if (file) {
            *opened = suffix_path_buffer->data;
            return file;
        }
    }
    return nullptr;
}

} // namespace

FILE* open_include_file(const char* name, a_boolean search, a_boolean angle,
                        a_boolean continue_after_current, a_boolean template_definition,
                        const char** full_name, const char** name_as_opened,
                        a_search_dir_entry** found_in, a_boolean suffixes_when_direct) {
    *full_name = nullptr;
    *name_as_opened = nullptr;
    *found_in = nullptr;
    reset_open_failure();
    a_search_dir_entry* list = nullptr;
    if (search) {
        if (continue_after_current) {
            a_source_file_stack_entry* current = curr_source_file_entry();
            list = current && current->dir_entry ? current->dir_entry->next : nullptr;
        } else {
            list = angle ? angle_include_dirs : quoted_include_dirs;
        }
    }
    if (source_file_stack_depth < 0 && std::strcmp(name, "-") == 0) {
        *full_name = "-";
        *name_as_opened = "-";
        return stdin;
    }
    a_search_dir_entry* suffixes = nullptr;
    if (template_definition)
        suffixes = implicit_include_suffixes;
    else if (*file_name_extension(name) == '\0')
        suffixes = include_suffixes;
    FILE* file = nullptr;
    const char* opened = nullptr;
    if (!search || is_absolute_path_name(name)) {
        a_boolean direct_suffixes = template_definition || suffixes_when_direct;
        file = open_with_suffixes(name, direct_suffixes ? suffixes : nullptr, &opened);
        if (file)
            opened = opened == name ? name : copy_to_permanent(opened, std::strlen(opened), FALSE);
    } else {
        if (!list) {
            if (template_definition)
                return nullptr;
            catastrophe_str(182, name);
        }
        const char* previous = nullptr;
        for (a_search_dir_entry* e = list; e && !file; e = e->next) {
            if (e != list && e->name == previous)
                continue;
            previous = e->name;
            a_text_buffer* path = make_path_name(e->name, name, nullptr);
            file = open_with_suffixes(path->data, suffixes, &opened);
            if (file) {
                opened = copy_to_permanent(opened, std::strlen(opened), FALSE);
                *found_in = e;
            }
        }
    }
    if (!file) {
        if (template_definition)
            return nullptr;
        catastrophe_str_reason(5, name, source_open_failure_reason());
    }
    char* full = full_path_name(opened, FALSE);
    if (!full) {
        std::fclose(file);
        catastrophe_str(5, name);
    }
    *full_name = full;
    *name_as_opened = opened;
    return file;
}

// ---------------------------------------------------------------------------
// Included-name list

an_included_file_record* included_file_list = nullptr;

namespace {

// The records of files with an identity by device and inode, and the list's
// last record: a unit that includes thousands of files finds each at once.
std::map<std::pair<uint64_t, uint64_t>, an_included_file_record*> included_files_by_key;
an_included_file_record* included_file_list_tail = nullptr;

} // namespace

a_boolean find_include_file_entry(const char* full_name, an_included_file_record** record,
                                  a_boolean add) {
    a_file_key key = file_key_of(full_name);
    if (included_file_list == nullptr) {
        // The list was emptied (a new unit): so is the index.
        included_files_by_key.clear();
        included_file_list_tail = nullptr;
    }
    if (key.has_identity) {
        auto found = included_files_by_key.find({key.device, key.inode});
        if (found != included_files_by_key.end()) {
            *record = found->second;
            return TRUE;
        }
    } else {
        for (an_included_file_record* r = included_file_list; r; r = r->next) {
            a_file_key rk{r->has_identity, r->device, r->inode};
            if (same_file(full_name, key, r->full_name, rk)) {
                *record = r;
                return TRUE;
            }
        }
    }
    an_included_file_record* last = included_file_list_tail;
    *record = nullptr;
    if (!add)
        return FALSE;
    auto* r =
        static_cast<an_included_file_record*>(alloc_in_region(0, sizeof(an_included_file_record)));
    size_t length = std::strlen(full_name);
    r->next = nullptr;
    r->full_name = copy_to_permanent(full_name, length, FALSE);
    r->length = length;
    r->flags = 0;
    r->guard_macro_name = nullptr;
    r->has_identity = key.has_identity;
    r->device = key.device;
    r->inode = key.inode;
    if (last)
        last->next = r;
    else
        included_file_list = r;
    included_file_list_tail = r;
    if (key.has_identity)
        included_files_by_key[{key.device, key.inode}] = r;
    *record = r;
    return FALSE;
}

a_boolean enter_include_file_name(const char* full_name, an_included_file_record** record) {
    find_include_file_entry(full_name, record, TRUE);
    return included_file_is_skippable(*record);
}

a_boolean included_file_is_skippable(an_included_file_record* record) {
    if (record->flags & iff_once)
        return TRUE;
    if (!(record->flags & iff_guarded) || !(record->flags & (iff_ifdef_guard | iff_ifndef_guard)))
        return FALSE;
    a_boolean defined = record->guard_macro_name && macro_name_is_defined(record->guard_macro_name);
    return (record->flags & iff_ifndef_guard) ? defined : !defined;
}

void clear_included_file_list() {
    included_file_list = nullptr;
    included_file_list_tail = nullptr;
    included_files_by_key.clear();
}

// ---------------------------------------------------------------------------
// Phase times

void get_phase_times(a_phase_time* record) {
    std::clock_t ticks = std::clock();
    record->cpu_milliseconds =
        ticks == static_cast<std::clock_t>(-1)
            ? 0
            : static_cast<uint32_t>(static_cast<double>(ticks) * 1000.0 / CLOCKS_PER_SEC);
    record->seconds = static_cast<uint32_t>(std::time(nullptr));
}

void report_phase_time(const char* label, const a_phase_time* start, const a_phase_time* end) {
    double cpu = static_cast<double>(end->cpu_milliseconds - start->cpu_milliseconds) * 0.001;
    double elapsed = static_cast<double>(end->seconds - start->seconds);
    std::fprintf(stderr, "%-30s %10.2f (CPU) %10.2f (elapsed)\n", label, cpu, elapsed);
}

// ---------------------------------------------------------------------------
// Characters

int multibyte_char_length(const char* p, a_boolean* invalid) {
    std::mbstate_t state{};
    size_t n = std::mbrlen(p, MB_CUR_MAX, &state);
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
        *invalid = TRUE;
        return 1;
    }
    return n == 0 ? 1 : static_cast<int>(n);
}

int multibyte_to_wide_char(const char* p, uint32_t* value, a_boolean* invalid) {
    std::mbstate_t state{};
    wchar_t wc = 0;
    size_t n = std::mbrtowc(&wc, p, MB_CUR_MAX, &state);
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
        *value = 0;
        if (invalid)
            *invalid = TRUE;
        return 1;
    }
    *value = static_cast<uint32_t>(wc);
    return n == 0 ? 1 : static_cast<int>(n);
}

uint64_t multichar_constant_value(const unsigned char* bytes, size_t count) {
    uint64_t value = 0;
    for (size_t k = 0; k < count; ++k) {
        unsigned char byte = targ_little_endian ? bytes[count - 1 - k] : bytes[k];
        value = targ_char_bit >= 64 ? byte : (value << targ_char_bit) + byte;
    }
    return value;
}

// ---------------------------------------------------------------------------
// Module identifier

uint32_t crc32_of_string(const char* text, uint32_t crc) {
    crc = ~crc;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        crc ^= *p;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

namespace {

// TRUE when the type names, through pointers, arrays and routine return
// types, a type declared inside a routine.
a_boolean type_names_local_type(a_type* type) {
    for (int guard = 0; type && guard < 1000; ++guard) {
        if (type->source_corresp.flags1 & scf1_local)
            return TRUE;
        switch (type->kind) {
        case tk_typeref:
            type = type->variant.typeref.type;
            break;
        case tk_pointer:
            type = type->variant.pointer.type;
            break;
        case tk_array:
            type = type->variant.array.element_type;
            break;
        case tk_routine:
            type = type->variant.routine.return_type;
            break;
        case tk_ptr_to_member:
            if (type_names_local_type(type->variant.ptr_to_member.class_type))
                return TRUE;
            type = type->variant.ptr_to_member.type;
            break;
        default:
            return FALSE;
        }
    }
    return FALSE;
}

// Storage kind of an entity defined here with external linkage.
constexpr uint8_t defined_external_storage = 3;

const char* checked_entity_name(const char* name) {
    if (!name)
        assertion_failed(__FILE__, __LINE__, "first_external_entity_name:", "entity has no name");
    return name;
}

void make_identifier_characters(std::string& text) {
    for (char& c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')))
            c = '_';
    }
}

} // namespace

const char* first_external_entity_name(a_scope* scope) {
    if (!scope)
        return nullptr;
    a_boolean cplusplus = language_dialect == ld_cplusplus;
    for (a_routine* r = scope->routines; r; r = r->next) {
        if (r->storage_kind != defined_external_storage || !routine_is_defined(r) || r->template_args)
            continue;
        if (scope->kind == sck_namespace)
            return checked_entity_name(mangled_routine_name(r));
        return checked_entity_name(r->source_corresp.name);
    }
    for (a_variable* v = scope->variables; v; v = v->next) {
        if (v->storage_kind != defined_external_storage || type_names_local_type(v->type))
            continue;
        return checked_entity_name(cplusplus ? mangled_variable_name(v) : v->source_corresp.name);
    }
    for (a_namespace* n = scope->namespaces; n; n = n->next) {
        if (n->is_alias)
            continue;
        if (const char* name = first_external_entity_name(n->variant.scope))
            return name;
    }
    if (cplusplus) {
        for (a_type* t = scope->types; t; t = t->next) {
            if (t->kind != tk_class && t->kind != tk_struct && t->kind != tk_union)
                continue;
            a_class_type_supplement* extra = t->variant.class_struct_union.extra_info;
            if (const char* name = first_external_entity_name(extra ? extra->assoc_scope : nullptr))
                return name;
        }
    }
    return nullptr;
}

const char* unique_module_id() {
    if (module_id)
        return module_id;
    const char* primary = primary_source_file_name ? primary_source_file_name : "";
    std::string file_name = base_file_name(primary);
    std::string text;
    std::string second;
    a_boolean has_second = FALSE;
    if (const char* name = first_external_entity_name(curr_file_scope())) {
        text = name;
    } else {
        time_t when = 0;
        const char* time_text = nullptr;
        if (is_existing_regular_file(primary, &when))
            time_text = std::ctime(&when);
        else if (date_time_text)
            time_text = date_time_text;
        else {
            when = std::time(nullptr);
            time_text = std::ctime(&when);
        }
        text = time_text ? time_text : "";
        second = initial_working_directory ? initial_working_directory : "";
        has_second = TRUE;
    }
    size_t total = text.size() + (has_second ? second.size() + 1 : 0);
    if (total > 8) {
        uint32_t crc = crc32_of_string(text.c_str(), 0);
        if (has_second)
            crc = crc32_of_string(second.c_str(), crc);
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08lx", static_cast<unsigned long>(crc));
        text = hex;
        has_second = FALSE;
    }
    std::string id = "_" + std::to_string(file_name.size()) + "_" + file_name + "_" + text;
    if (has_second)
        id += "_" + second;
    make_identifier_characters(id);
    module_id = copy_to_permanent(id.data(), id.size(), FALSE);
    return module_id;
}

void preset_unique_module_id(const char* id) {
    if (module_id)
        assertion_failed(__FILE__, __LINE__, "preset_unique_module_id:", "already set");
    module_id = copy_to_permanent(id, std::strlen(id), FALSE);
}

// ---------------------------------------------------------------------------
// Interrupts and the error summary

namespace {

// Appends text to buffer[*used], cutting at size - 1.
void append_text(char* buffer, size_t size, size_t* used, const char* text) {
    while (*text && *used + 1 < size)
        buffer[(*used)++] = *text++;
    buffer[*used] = '\0';
}

void append_number(char* buffer, size_t size, size_t* used, unsigned long value) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    char text[24];
    for (int k = 0; k < n; ++k)
        text[k] = digits[n - 1 - k];
    text[n] = '\0';
    append_text(buffer, size, used, text);
}

void write_all(int fd, const char* text, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return;
        }
        text += n;
        length -= static_cast<size_t>(n);
    }
}

// The counts as the front end sees them: fatal messages count among the
// console's errors as well.
void front_end_counts(unsigned long* errors, unsigned long* catastrophes) {
    long all = *static_cast<volatile int*>(&front_end_error_count);
    long fatal = *static_cast<volatile int*>(&catastrophe_count);
    *catastrophes = fatal > 0 ? static_cast<unsigned long>(fatal) : 0;
    *errors = all > fatal ? static_cast<unsigned long>(all - fatal) : 0;
}

} // namespace

size_t format_error_summary(char* buffer, size_t size, unsigned long errors,
                            unsigned long catastrophes, const char* primary_name) {
    size_t used = 0;
    if (size == 0)
        return 0;
    buffer[0] = '\0';
    if (errors == 0 && catastrophes == 0)
        return 0;
    if (errors != 0) {
        append_number(buffer, size, &used, errors);
        append_text(buffer, size, &used, errors == 1 ? " error" : " errors");
    }
    if (errors != 0 && catastrophes != 0)
        append_text(buffer, size, &used, " and ");
    if (catastrophes != 0) {
        append_number(buffer, size, &used, catastrophes);
        append_text(buffer, size, &used,
                    catastrophes == 1 ? " catastrophic error" : " catastrophic errors");
    }
    if (primary_name && *primary_name && std::strcmp(primary_name, "-") != 0) {
        append_text(buffer, size, &used, " detected in the compilation of \"");
        append_text(buffer, size, &used, primary_name);
        append_text(buffer, size, &used, "\".\n");
    } else {
        append_text(buffer, size, &used, " detected in this compilation.\n");
    }
    return used;
}

void write_error_summary() {
    char text[1024];
    unsigned long errors = 0;
    unsigned long catastrophes = 0;
    front_end_counts(&errors, &catastrophes);
    size_t n =
        format_error_summary(text, sizeof text, errors, catastrophes, primary_source_file_name);
    write_all(STDERR_FILENO, text, n);
}

void terminate_on_signal(int) {
    // Only async-signal-safe calls: unlink, write, _exit.
    GeOutputFiles::RemoveTemporaries();
    write_all(STDERR_FILENO, "\n", 1);
    write_error_summary();
    static const char terminated[] = "Compilation terminated.\n";
    write_all(STDERR_FILENO, terminated, sizeof terminated - 1);
    _exit(4);
}

// ---------------------------------------------------------------------------
// Lifecycle

namespace {

void install_signal_handler(int signal_number) {
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = terminate_on_signal;
    // A second signal while the handler runs waits: the process ends first.
    sigemptyset(&action.sa_mask);
    for (int other : kGeTerminationSignals)
        sigaddset(&action.sa_mask, other);
    action.sa_flags = 0;
    // An interrupt, hangup or quit ignored from the start (a background or
    // nohup run) stays ignored.
    if (signal_number != SIGTERM && sigaction(signal_number, nullptr, &previous) == 0 &&
        previous.sa_handler == SIG_IGN)
        return;
    sigaction(signal_number, &action, nullptr);
}

} // namespace

void host_envir_early_init() {
    for (int signal_number : kGeTerminationSignals)
        install_signal_handler(signal_number);
    if (!initial_working_directory) {
        std::string dir = current_directory();
        initial_working_directory = copy_to_permanent(dir.data(), dir.size(), TRUE);
    }
}

void host_envir_one_time_init() {
    quoted_include_dirs = nullptr;
    quoted_include_dirs_tail = nullptr;
    angle_include_dirs = nullptr;
    free_search_entries = nullptr;
    interned_names = nullptr;
    included_file_list = nullptr;
    module_id = nullptr;
    f_register_trans_unit_variable(&quoted_include_dirs, sizeof quoted_include_dirs, 0);
    f_register_trans_unit_variable(&angle_include_dirs, sizeof angle_include_dirs, 0);
    f_register_trans_unit_variable(&module_id, sizeof module_id, 0);
}

void host_envir_init_for_trans_unit() {
    module_id = nullptr;
}

void host_envir_reset() {
    if (path_buffer) {
        free_memory(path_buffer->data);
        free_memory(path_buffer);
        path_buffer = nullptr;
    }
    if (suffix_path_buffer) {
        free_memory(suffix_path_buffer->data);
        free_memory(suffix_path_buffer);
        suffix_path_buffer = nullptr;
    }
}
