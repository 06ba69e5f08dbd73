// Installing the target's description and the parser's values in the front
// end: the target settings (SetQorVariables), the language set-up of each
// unit (SetLanguage) and the keywords, types and macros of the primary unit
// (InstallTargetDescription).

#include "parser/PaInitImpl.h"

#include "console/MsConsole.h"
#include "optimizer/SsAbstractType.h"
#include "optimizer/SsIntegralType.h"
#include "optimizer/SsValue.h"
#include "parser/PaCompileStep.h"
#include "parser/PaFrontEndHooks.h"
#include "parser/PaKeywords.h"
#include "parser/PaTypeToOther.h"
#include "parser/qor/class_decl.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/host_envir.h"
#include "parser/qor/il.h"
#include "parser/qor/layout.h"
#include "parser/qor/lexical.h"
#include "parser/qor/macro.h"
#include "parser/qor/pragma.h"
#include "parser/qor_specific/PaQor.h"
#include "parser/qor_specific/PaQorPragmas.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace {

// Texts the front end keeps pointers to for the whole run.
struct QorTexts {
    std::string primarySource;
    std::deque<std::string> furtherSources;
    std::vector<const char*> sourceList; // primary first
    std::deque<std::string> definitions;
    std::vector<const char*> definitionList;
    std::deque<std::string> undefinitions;
    std::vector<const char*> undefinitionList;
    std::deque<std::string> includeDirectories;
    std::string preprocOutput;
    std::string localeName;
    std::string preinclude;
    bool hasPreinclude = false;
};

QorTexts& Texts() {
    static QorTexts texts;
    return texts;
}

const SsAbstractType* OneBitUnsigned() {
    static const SsIntegralType type(1, false);
    return &type;
}

uint64_t MaxOf(const SsAbstractType* type) {
    if (!type)
        return 0;
    SsValue value(type);
    value.SetMax();
    return uint64_t(value.ToWord(0)) | (uint64_t(value.ToWord(1)) << 32);
}

int64_t MinOf(const SsAbstractType* type) {
    if (!type)
        return 0;
    SsValue value(type);
    value.SetMin();
    return int64_t(uint64_t(value.ToWord(0)) | (uint64_t(value.ToWord(1)) << 32));
}

void PaSetQorIntVariables(uint16_t size, int kind, uint16_t alignment) {
    switch (kind) {
    case 1:
        break;
    case 3:
        targ_sizeof_short = size;
        targ_alignof_short = uint8_t(alignment);
        break;
    case 5:
        targ_sizeof_int = size;
        targ_alignof_int = uint8_t(alignment);
        break;
    case 7:
        targ_sizeof_long = size;
        targ_alignof_long = uint8_t(alignment);
        break;
    case 9:
        targ_sizeof_long_long = size;
        targ_alignof_long_long = uint8_t(alignment);
        break;
    default:
        PaInitError("PaSetQorIntVariables", "Unknown ik");
        break;
    }
}

void PaSetQorFloatVariables(uint16_t size, int kind, uint16_t alignment) {
    switch (kind) {
    case 0:
        targ_sizeof_float = size;
        targ_alignof_float = uint8_t(alignment);
        break;
    case 1:
        targ_sizeof_double = size;
        targ_alignof_double = uint8_t(alignment);
        break;
    case 2:
        targ_sizeof_long_double = size;
        targ_alignof_long_double = uint8_t(alignment);
        break;
    default:
        PaInitError("PaSetQorFloatVariables", "Unknown fk");
        break;
    }
}

uint64_t RoundUp(uint64_t value, uint64_t alignment) {
    return alignment ? (value + alignment - 1) / alignment * alignment : value;
}

// The representation of member pointers from the pointer and index records.
void SetMemberPointerLayout(const PaInitImpl& d, const PaInitInteger* x) {
    const PaInitMemory* data = d.defaultDataRecord;
    const PaInitMemory* function = d.defaultFunctionRecord;
    const PaInitMemory* third = d.thirdPointerRecord;
    if (!data || !function || !third || !x)
        return;
    targ_sizeof_ptr_to_data_member = x->size;
    targ_alignof_ptr_to_data_member = uint8_t(x->alignment);
    targ_member_offset_int_kind = uint8_t(PaGetIK(x->name));
    targ_sizeof_third_pointer = third->size;
    targ_alignof_third_pointer = uint8_t(third->alignment);
    targ_sizeof_pointer = data->size;
    targ_alignof_pointer = uint8_t(data->alignment);
    // A virtual-base pointer and a virtual-function-table pointer are data
    // pointers of the target.
    targ_sizeof_virtual_base_ptr = data->size;
    targ_alignof_virtual_base_ptr = uint8_t(data->alignment);
    targ_sizeof_vtbl_ptr = data->size;
    targ_alignof_vtbl_ptr = uint8_t(data->alignment);
    uint64_t fieldSize = std::max<uint64_t>(function->size, x->size);
    uint64_t fieldAlignment = std::max<uint64_t>(function->alignment, x->alignment);
    uint64_t shortAlignment = targ_alignof_short;
    uint64_t total =
        RoundUp(RoundUp(x->size, shortAlignment) + targ_sizeof_short, fieldAlignment) + fieldSize;
    targ_sizeof_ptr_to_member_function = total;
    targ_alignof_ptr_to_member_function = uint8_t(std::max(fieldAlignment, shortAlignment));
    targ_ptr_to_member_value_1 = ~uint64_t(0);
    targ_ptr_to_member_value_2 = ~uint64_t(0);
    targ_ptr_to_member_value_3 = 4;
}

// The include directories and the pre-include name live in the front end's
// memory, which exists once the front end started: they are handed over at
// the start of the primary unit.
void InstallNameLists() {
    QorTexts& t = Texts();
    for (const std::string& directory : t.includeDirectories)
        append_to_name_list(directory.c_str());
    angle_include_dirs = quoted_include_dirs;
    if (char* full = full_path_name(t.primarySource.c_str(), FALSE))
        add_to_name_list(copy_directory_part(full), &quoted_include_dirs,
                         &quoted_include_dirs_tail);
    if (t.hasPreinclude) {
        a_search_dir_entry* entry = alloc_include_name_list(t.preinclude.c_str());
        a_search_dir_entry** tail = &preinclude_file_names;
        while (*tail)
            tail = &(*tail)->next;
        *tail = entry;
    }
}

} // namespace

void PaInit::SetQorVariables(
    const char* primarySource, const std::list<std::string>& furtherSources,
    const std::list<std::string>& definitions, const std::list<std::string>& undefinitions,
    const std::list<std::string>& includeDirectories, int plainChar, int, int, int,
    const PaPreprocSettings& preproc, int, bool requirePrototypes, bool enableRestrict,
    bool useLocale, const std::string& localeName, bool noPathInFileMacros, bool headerContext,
    bool preinclude, const std::string& preincludeName) {
    PaInitImpl& d = *impl_;
    QorTexts& t = Texts();
    t = QorTexts();

    // Sources: the primary name for the run, then the further ones.
    t.primarySource = primarySource ? primarySource : "";
    PaSourceFileName = t.primarySource;
    for (const std::string& name : furtherSources)
        t.furtherSources.push_back(name);
    t.sourceList.push_back(t.primarySource.c_str());
    for (const std::string& name : t.furtherSources)
        t.sourceList.push_back(name.c_str());
    primary_source_file_name = t.sourceList[0];
    set_source_file_list(t.sourceList.data() + 1, int(t.furtherSources.size()));

    nonstandard_usage_severity_1 = 3;
    nonstandard_usage_severity_2 = 3;

    targ_little_endian = d.littleEndian;
    targ_enum_switch = d.enumSwitch;
    targ_truncate_oversized_bit_fields = d.bitFieldTruncation;
    targ_const_dynamic_init_allowed = d.constDynamicInit;
    targ_located_constants_allowed = d.locatedConstants;
    default_bitfield_layout_style = d.bitFieldStyle ? 2 : 0;
    prototypes_required = requirePrototypes;
    restrict_keyword_enabled = enableRestrict;

    // Plain char: the option overrides the target's choice.
    if (plainChar == 1)
        d.charRecord.plainCharSigned = true;
    else if (plainChar == 2)
        d.charRecord.plainCharSigned = false;
    if (!d.integers.empty() && d.integers.front().name == "char")
        d.integers.front().plainCharSigned = d.charRecord.plainCharSigned;
    targ_plain_char_is_signed = d.charRecord.plainCharSigned;
    if (d.charRecord.signedType)
        targ_char_bit = d.charRecord.signedType->Width();

    int wcharKind = PaGetIK(d.wcharRecord.baseName);
    if (d.wcharRecord.isUnsigned)
        wcharKind = PaGetUnsignedIK(wcharKind);
    int boolKind = PaGetIK(d.boolRecord.baseName);
    if (d.boolRecord.isUnsigned)
        boolKind = PaGetUnsignedIK(boolKind);
    targ_wchar_t_int_kind = uint8_t(wcharKind);
    targ_bool_int_kind = uint8_t(boolKind);

    // Memories: the default data memory's index type is ptrdiff_t and size_t.
    d.defaultDataRecord = nullptr;
    d.defaultFunctionRecord = nullptr;
    d.thirdPointerRecord = nullptr;
    for (const PaInitMemory& m : d.memories) {
        if (m.memory == d.defaultDataMemory && !m.codeMemory)
            d.defaultDataRecord = &m;
        if (m.memory == d.defaultFunctionMemory && m.codeMemory)
            d.defaultFunctionRecord = &m;
        if (m.memory == d.thirdPointerMemory)
            d.thirdPointerRecord = &m;
    }
    if (!d.thirdPointerRecord)
        d.thirdPointerRecord = d.defaultDataRecord;
    const PaInitInteger* ptrdiff =
        d.defaultDataRecord ? PaFindInteger(d, d.defaultDataRecord->indexType) : nullptr;
    d.ptrdiffRecord = ptrdiff;

    bool haveLongLong = false;
    bool jmpBufFound = false;
    for (const PaInitInteger& r : d.integers) {
        int unsignedKind = 11;
        int kind = PaGetIK(r.name, &unsignedKind);
        PaSetQorIntVariables(r.size, kind, r.alignment);
        haveLongLong = haveLongLong || kind == 9;
        if (kind == wcharKind || unsignedKind == wcharKind)
            targ_sizeof_wchar_t = r.size;
        if (&r == ptrdiff) {
            targ_ptrdiff_t_int_kind = uint8_t(kind);
            targ_ptrdiff_t_max = int64_t(MaxOf(r.signedType));
            targ_ptrdiff_t_min = MinOf(r.signedType);
            targ_size_t_int_kind = uint8_t(unsignedKind);
            targ_size_t_is_signed = FALSE;
            targ_size_t_max = MaxOf(r.unsignedType);
        }
        if (d.jmpBufElementType == r.unsignedName) {
            targ_jmp_buf_element_is_float = FALSE;
            targ_jmp_buf_element_kind = uint8_t(unsignedKind);
            jmpBufFound = true;
        } else if (d.jmpBufElementType == r.signedName) {
            targ_jmp_buf_element_is_float = FALSE;
            targ_jmp_buf_element_kind = uint8_t(kind);
            jmpBufFound = true;
        }
    }
    targ_has_long_long = haveLongLong;
    if (!haveLongLong) {
        targ_sizeof_long_long = targ_sizeof_long;
        targ_alignof_long_long = targ_alignof_long;
    }
    for (const PaInitFloat& f : d.floats) {
        PaSetQorFloatVariables(f.size, PaGetFK(f.name), f.alignment);
        if (f.name == d.jmpBufElementType) {
            targ_jmp_buf_element_is_float = TRUE;
            targ_jmp_buf_element_kind = uint8_t(PaGetFK(f.name));
            jmpBufFound = true;
        }
    }
    targ_jmp_buf_num_elements = d.jmpBufCount;
    MsConsole& console = MsConsole::Instance();
    if (!ptrdiff)
        console.ReportInternalError("PaInit -- SetQorVariables",
                                    "ptrdiff_t or size_t not set up correctly");
    if (!jmpBufFound)
        console.ReportInternalError("PaInit -- SetQorVariables",
                                    "jmp_buf element type not set up correctly");

    targ_minimum_struct_alignment = d.minStructureAlignment;
    targ_minimum_pack_alignment = 1;
    targ_maximum_pack_alignment = 128;
    targ_pragma_pack_allowed = d.pragmaPackAllowed;
    targ_layout_flag = TRUE;
    SetMemberPointerLayout(d, ptrdiff);
    targ_third_pointer_memory = d.thirdPointerMemory;
    targ_multiple_inheritance_allowed = d.multipleInheritance;

    // Command-line macros: "name#value" is "name=value".
    for (std::string text : definitions) {
        std::string::size_type hash = text.find('#');
        if (hash != std::string::npos)
            text[hash] = '=';
        t.definitions.push_back(text);
    }
    for (const std::string& text : t.definitions)
        t.definitionList.push_back(text.c_str());
    for (const std::string& name : undefinitions)
        t.undefinitions.push_back(name);
    for (const std::string& name : t.undefinitions)
        t.undefinitionList.push_back(name.c_str());
    command_line_macro_definitions = t.definitionList.data();
    command_line_macro_definition_count = int(t.definitionList.size());
    command_line_macro_undefinitions = t.undefinitionList.data();
    command_line_macro_undefinition_count = int(t.undefinitionList.size());
    for (const std::string& directory : includeDirectories)
        t.includeDirectories.push_back(directory);

    // Preprocessing output ("-": standard output).
    generate_pp_output = !preproc.name.empty();
    keep_comments = preproc.flags[0] != 0;
    preprocess_only = preproc.flags[1] != 0;
    pp_line_directives = preproc.flags[2] != 0;
    t.preprocOutput = preproc.name;
    pp_output_file_name =
        preproc.name.empty() || preproc.name == "-" ? nullptr : t.preprocOutput.c_str();

    assembler_mode_1 = d.assemblerMode;
    assembler_mode_2 = d.assemblerMode;
    assembler_flag_3 = TRUE;

    multibyte_chars_enabled = useLocale;
    t.localeName = localeName;
    multibyte_locale_name = t.localeName.c_str();

    no_path_in_file_macros = noPathInFileMacros;
    include_context_option = headerContext;

    t.hasPreinclude = preinclude;
    t.preinclude = preincludeName;

    check_target_config();
}

// ---------------------------------------------------------------------------
// Language

void PaInit::SetLanguage(bool extensions, bool migration, bool cOnly, int language, bool strict,
                         bool) {
    PaInitImpl& d = *impl_;
    if (d.fixedPointAllowed && d.preIncludeText && language == 0) {
        PaQor::SetPreIncludeEndCallback(nullptr);
        language = 1;
    }
    language_dialect = language != 0 ? ld_cplusplus : ld_c;
    set_default_strict_mode(strict);
    set_default_extensions_mode(extensions);
    set_default_migration_preprocessor_mode(migration);
    only_c_mode = cOnly;
    PaQor::SetDialect(language == 0 || language == 1 || language == 2 ? language : 3);
}

// ---------------------------------------------------------------------------
// The second installation step

namespace {

PaIntegerType* IntegerView(int kind) {
    PaType* view = PaTypeOf(get_integer_type(an_integer_kind(kind)));
    return view ? view->AsInteger() : nullptr;
}

// bool and wchar_t take their representation from the integer record of
// their base name; bool always computes in one bit.
void InstallSpecialInteger(PaInitImpl& d, const PaInitSpecialInteger& record, a_type* type,
                           bool isBool) {
    const PaInitInteger* base = PaFindInteger(d, record.baseName);
    if (!base) {
        PaInitError("InitSpecialIntegerQor",
                    "Didn't find the integer named '" + record.baseName + "'");
        return;
    }
    uint16_t parst = record.parst;
    if (parst == kPaNoParst)
        parst = record.isUnsigned ? base->unsignedParst : base->signedParst;
    const SsAbstractType* scalar =
        isBool ? OneBitUnsigned() : (record.isUnsigned ? base->unsignedType : base->signedType);
    PaTypeToOther::Instance().RegisterInteger(PaTypeOf(type), parst, scalar);
}

void AppendBuiltInAttributes(PaInitImpl& d) {
    auto attribute = [](const std::string& keyword, uint16_t number, bool extended, bool available,
                        const char* suffix) {
        PaInitAttribute a;
        a.keyword = keyword;
        a.number = number;
        a.extended = extended;
        a.available = available;
        a.hasSuffix = suffix != nullptr;
        a.messageSuffix = suffix ? suffix : "";
        return a;
    };
    auto spelling = [](int mode, const char* plain) {
        return mode == 2 ? std::string(plain) : "__" + std::string(plain);
    };
    const char* rootSuffix = "__root not supported when doing ELF output";
    d.functionObjectAttributes.push_back(attribute("__intrinsic", 0, false, true, nullptr));
    d.functionObjectAttributes.push_back(attribute("__root", 1, true, d.rootAllowed, rootSuffix));
    d.functionObjectAttributes.push_back(attribute("__noreturn", 2, true, true, nullptr));
    if (d.interruptMode)
        d.functionTypeAttributes.push_back(
            attribute(spelling(d.interruptMode, "interrupt"), 0, true, true, nullptr));
    if (d.trapMode)
        d.functionTypeAttributes.push_back(
            attribute(spelling(d.trapMode, "trap"), 2, true, true, nullptr));
    if (d.monitorMode)
        d.functionTypeAttributes.push_back(
            attribute(spelling(d.monitorMode, "monitor"), 1, true, true, nullptr));
    if (d.taskMode)
        d.functionTypeAttributes.push_back(
            attribute(spelling(d.taskMode, "task"), 3, true, true, nullptr));
    if (d.noInitMode)
        d.dataObjectAttributes.push_back(
            attribute(spelling(d.noInitMode, "no_init"), 0, true, true, nullptr));
    d.dataObjectAttributes.push_back(attribute("__root", 1, true, d.rootAllowed, rootSuffix));
}

} // namespace

void PaInstallMemories(PaInitImpl& d, int charBits) {
    PaTypeToOther& mapper = PaTypeToOther::Instance();
    mapper.SetDefaultFunctionMemory(d.defaultFunctionMemory);
    for (const PaInitMemory& m : d.memories) {
        int width = m.pointerType ? m.pointerType->Width() : 0;
        GeCheck(unsigned(charBits) * m.size >= unsigned(width),
                "PaInit - Size of '%s pointer' (%lu bits) is not big enough to hold value (%lu "
                "bits)",
                m.keyword.c_str(), static_cast<unsigned long>(unsigned(charBits) * m.size),
                static_cast<unsigned long>(width));
        PaRegisterKeyword(PaKeywordTable::kMemory, !m.codeMemory, m.keyword.c_str(), m.memory, true,
                          m.visible, m.hasSuffix ? m.messageSuffix.c_str() : nullptr);
        uint16_t defaultMemory = m.codeMemory ? d.defaultFunctionMemory : d.defaultDataMemory;
        mapper.RegisterPointer(m.memory, m.pointerParst, m.pointerType, m.size, m.alignment,
                               m.visible, m.memory == defaultMemory);
        if (!m.indexType.empty() && m.memory < 256) {
            int kind = PaGetIK(m.indexType);
            targ_memory_index_int_kind[m.memory] = uint8_t(kind);
            if (PaIntegerType* index = IntegerView(kind))
                PaPointerType::InsertIndexType(m.memory, index);
        }
    }
    for (uint16_t memory : d.halfSizeMemories)
        mapper.AddMemoryAttribute(memory);
    // The memories with a heap, and the visible data memories (the default
    // one first), in the order of their description.
    target_heap_memory_count = 0;
    target_data_memory_count = 0;
    for (const PaInitMemory& m : d.memories) {
        if (m.codeMemory || m.memory > 254)
            continue;
        if (m.hasHeap && target_heap_memory_count < 255)
            target_heap_memory_attributes[target_heap_memory_count++] = uint8_t(m.memory);
        if (m.visible && target_data_memory_count < 255)
            target_data_memory_attributes[target_data_memory_count++] = uint8_t(m.memory);
    }
    // The default data memory goes first.
    std::stable_partition(target_data_memory_attributes,
                          target_data_memory_attributes + target_data_memory_count,
                          [&](uint8_t memory) { return memory == d.defaultDataMemory; });
    // The front end's table of memory names, by memory number.
    static std::string names[256];
    for (int m = 0; m < 256; ++m) {
        const char* name = PaKeywordText(PaKeywordTable::kMemory, unsigned(m));
        names[m] = name ? name : "";
        target_memory_attribute_names[m] = name ? names[m].c_str() : nullptr;
    }
}

void PaRegisterKeywordTables(PaInitImpl& d) {
    auto registerAll = [](const std::vector<PaInitAttribute>& records, int tokenKind,
                          bool dataSide) {
        for (const PaInitAttribute& a : records)
            PaRegisterKeyword(tokenKind, dataSide, a.keyword.c_str(), a.number, a.extended,
                              a.available, a.hasSuffix ? a.messageSuffix.c_str() : nullptr);
    };
    registerAll(d.dataTypeAttributes, PaKeywordTable::kTypeAttribute, true);
    registerAll(d.functionTypeAttributes, PaKeywordTable::kTypeAttribute, false);
    registerAll(d.dataObjectAttributes, PaKeywordTable::kObjectAttribute, true);
    registerAll(d.functionObjectAttributes, PaKeywordTable::kObjectAttribute, false);
}

void PaInit::InstallTargetDescription() {
    PaInitImpl& d = *impl_;
    PaTypeToOther& mapper = PaTypeToOther::Instance();
    mapper.Clear();
    PaClearTypeTables();
    PaClearKeywordTables();
    InstallNameLists();

    AppendBuiltInAttributes(d);
    memory_pragma_allowed = d.memoryPragmaAllowed;
    function_pragma_allowed = d.functionPragmaAllowed;
    PaQor::SetTargetControl(d.targetControl);
    mapper.EnableSingleMemberEquivalence(d.singleMemberEquivalence);

    InstallSpecialInteger(d, d.boolRecord, get_bool_type(), true);
    InstallSpecialInteger(d, d.wcharRecord, get_wchar_type(), false);

    for (const PaInitInteger& r : d.integers) {
        int unsignedKind = 11;
        int kind = PaGetIK(r.name, &unsignedKind);
        if (kind == 11)
            continue;
        PaIntegerType* s = IntegerView(kind);
        PaIntegerType* u = IntegerView(unsignedKind);
        mapper.RegisterInteger(s, r.signedParst, r.signedType);
        mapper.RegisterInteger(u, r.unsignedParst, r.unsignedType);
        PaIntegerType::InsertRelation(s, s, u);
        PaIntegerType::InsertRelation(u, s, u);
    }
    if (d.hasChar) {
        const PaInitInteger& c = d.charRecord;
        PaIntegerType* plain = IntegerView(ik_char);
        bool isSigned = c.plainCharSigned;
        mapper.RegisterInteger(plain, isSigned ? c.signedParst : c.unsignedParst,
                               isSigned ? c.signedType : c.unsignedType);
        PaIntegerType::InsertRelation(plain, IntegerView(ik_signed_char),
                                      IntegerView(ik_unsigned_char));
    }
    if (PaIntegerType* b = PaBoolType())
        PaIntegerType::InsertRelation(b, nullptr, b);
    if (PaType* w = PaTypeOf(get_wchar_type())) {
        PaIntegerType* wchar = w->AsInteger();
        int base = PaGetIK(d.wcharRecord.baseName);
        if (wchar && base != 11) {
            if (d.wcharRecord.isUnsigned)
                PaIntegerType::InsertRelation(wchar, IntegerView(base), wchar);
            else
                PaIntegerType::InsertRelation(wchar, wchar, IntegerView(PaGetUnsignedIK(base)));
        }
    }

    for (const PaInitFloat& f : d.floats) {
        int kind = PaGetFK(f.name);
        PaSetQorFloatVariables(f.size, kind, f.alignment);
        mapper.RegisterFloat(PaTypeOf(get_float_type(a_float_kind(kind))), f.parst, f.type);
    }
    for (const PaInitFixedPoint& f : d.fixedPoints)
        mapper.RegisterFixedPoint(f.name, f.parst, f.type);

    int charBits = d.charRecord.signedType ? d.charRecord.signedType->Width() : 8;
    PaInstallMemories(d, charBits);
    PaRegisterKeywordTables(d);

    mapper.SetVoidParst(d.voidParst);
    mapper.SetUnionParst(d.unionParst);
    mapper.SetStructParst(d.structParst);
    mapper.SetFunctionParst(d.functionParst);
    mapper.SetArrayParst(d.arrayParst);
    for (const PaTypeMapperRecord& r : d.typeMapperRecords)
        mapper.RegisterAggregate(r.first, r.fourth, r.second, nullptr);

    std::string shift = d.shiftCountType;
    bool isUnsigned = shift.compare(0, 9, "unsigned ") == 0;
    if (isUnsigned)
        shift = shift.substr(9);
    int shiftKind = PaGetIK(shift);
    if (isUnsigned)
        shiftKind = PaGetUnsignedIK(shiftKind);
    targ_shift_count_int_kind = uint8_t(shiftKind);
    // Shift counts reach the optimizer in this type.
    PaGlobalType() = IntegerView(shiftKind);

    // Pointers may be made from here on: the memory of the default data
    // pointer and the memory tables follow from the target's answers.
    PaResetMemoryTables();
    PaResetVendorPragmas();
    vyr_compute_default_pointer_memory_attribute();
    PaDefinePredefinedMacros(d);

    if (d.preIncludeText) {
        target_builtin_preinclude = d.preIncludeText;
        PaQor::InitPreIncludeFile(d.preIncludeText);
    }
    if (d.fixedPointAllowed) {
        target_types_nameable = TRUE;
        enter_predefined_macro("1", "__FIXED_POINT_TYPES_ALLOWED__", FALSE);
    }
    for (const auto& [name, kind] : d.objectPragmas) {
        if (!add_target_pragma_kind(name.c_str(), !d.assemblerMode, kind != 0, kind == 2))
            MsConsole::Instance().ReportInternalError("PaInit -- SetQorVariables",
                                                      "Too many object pragmas entered");
    }
}
