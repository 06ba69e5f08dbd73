// The predefined macros that describe the target to source code and to the
// runtime library's headers: sizes, alignments and limits of the scalar
// types, the C99 integer types, the variable-argument convention, version
// and identification, and the facts and lists of the memories.

#include "parser/PaInitMacros.h"

#include "console/MsConsole.h"
#include "optimizer/SsAbstractType.h"
#include "optimizer/SsValue.h"
#include "parser/PaFrontEndHooks.h"
#include "parser/PaInitImpl.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/macro.h"
#include "parser/qor_specific/PaQor.h"
#include "parser/qor_specific/PaTargetControl.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>

namespace {

// Appends to a vector owned by the caller, so the order of the calls is the order in which
// PaDefinePredefinedMacros later enters the macros. The vector must outlive this object, which
// keeps only a reference.
class MacroList {
public:
    explicit MacroList(std::vector<PaMacro>& out) : out_(out) {}
    void Define(const std::string& name, const std::string& value) {
        // A parameter count of -1 marks an object-like macro. Zero would not do, because a
        // function-like macro may have an empty parameter list.
        out_.push_back(PaMacro{name, value, -1});
    }
    void DefineFunction(const std::string& name, int parameters, const std::string& value) {
        out_.push_back(PaMacro{name, value, parameters});
    }

private:
    std::vector<PaMacro>& out_;
};

std::string Decimal(uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(value));
    return text;
}

// The name part of a type macro.
std::string Name(const std::string& type) {
    if (type == "short int")
        return "SHORT";
    if (type == "long int")
        return "LONG";
    if (type == "long long int")
        return "LONG_LONG";
    std::string name;
    // toupper is undefined for negative values other than EOF, hence the cast for a char that may
    // be signed.
    for (char c : type)
        name += c == ' ' ? '_' : char(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// Types no wider than int get no suffix, since C has no literal suffix for char or short.
std::string SignedSuffix(const std::string& cname) {
    if (cname == "long int")
        return "L";
    if (cname == "long long int")
        return "LL";
    return "";
}

std::string UnsignedSuffix(const std::string& cname) {
    if (cname == "int")
        return "U";
    if (cname == "long int")
        return "UL";
    if (cname == "long long int")
        return "ULL";
    return "";
}

// Gives signed maxima in decimal and unsigned ones in hexadecimal, so 16 bits yield 32767 or
// 0xffff. A missing type gives "0". The literal suffix is left to the caller.
std::string MaxText(const SsAbstractType* type) {
    if (!type)
        return "0";
    SsValue value(type);
    value.SetMax();
    char text[64];
    if (type->IsSigned())
        return value.ToDecimalString(text, sizeof text);
    return std::string("0x") + value.ToText(text, sizeof text, "x", false);
}

// The limit macros of a type: prefix + NAME(base) + "_MAX__" and, for a
// signed type, "_MIN__".
void Limits(MacroList& m, const SsAbstractType* type, const std::string& base,
            const std::string& prefix, const std::string& cname) {
    if (!type)
        return;
    std::string max = prefix + Name(base) + "_MAX__";
    bool isSigned = type->IsSigned();
    m.Define(max, MaxText(type) + (isSigned ? SignedSuffix(cname) : UnsignedSuffix(cname)));
    // The minimum is written in terms of the maximum because a literal such as -32768 is the
    // negation of 32768, which does not fit a 16-bit int. It also inherits the suffix from the
    // maximum macro.
    if (isSigned)
        m.Define(prefix + Name(base) + "_MIN__", "(-" + max + "-1)");
}

// The printf length modifier of a type, as a string literal.
std::string SizePrefix(const std::string& type) {
    if (type == "char")
        return "\"hh\"";
    if (type == "short int")
        return "\"h\"";
    if (type == "int")
        return "\"\"";
    if (type == "long int")
        return "\"l\"";
    if (type == "long long int")
        return "\"ll\"";
    GeCheck(false, "PaInit - SizePrefix: Unknown type '%s'", type.c_str());
    return "";
}

int Width(const PaInitInteger& r) { return r.signedType ? r.signedType->Width() : 0; }

// Writes the macros of one signed and unsigned pair. With suffix "_least", width "16" and "short
// int", the base is int_least16 and the names start with __INT_LEAST16_T and __UINT_LEAST16_T; the
// type text is "signed short int" and "unsigned short int".
void TypeSet(MacroList& m, const std::string& suffix, const std::string& w,
             const PaInitInteger& r) {
    std::string base = "int" + suffix + w;
    m.Define("__" + Name(base + "_t") + "_TYPE__", "signed " + r.name);
    Limits(m, r.signedType, base + "_t", "__", r.name);
    m.Define("__" + Name("u" + base + "_t") + "_TYPE__", "unsigned " + r.name);
    Limits(m, r.unsignedType, "u" + base + "_t", "__", r.name);
    // These names carry the width but not the suffix, so the exact, least and fast passes would
    // all produce __INT16_C_SUFFIX__. Writing them only for the least types and for "max" defines
    // each one once.
    if (suffix == "_least" || w == "max") {
        m.Define("__INT" + Name(w) + "_C_SUFFIX__", SignedSuffix(r.name));
        m.Define("__UINT" + Name(w) + "_C_SUFFIX__", UnsignedSuffix(r.name));
    }
    m.Define("__INT" + Name(suffix + w) + "_SIZE_PREFIX__", SizePrefix(r.name));
}

// Reduces the integer types to one for each width, then derives the exact, least, fast and max
// families from that ascending list.
void IntegerTypes(MacroList& m, const PaInitImpl& d) {
    std::vector<PaInitInteger> records = d.integers;
    // Sorting by name first and then stably by width makes the choice among equally wide types
    // independent of the input order. If int and long int are both 32 bits wide, "int" comes first
    // and is the one kept.
    std::sort(records.begin(), records.end(),
              [](const PaInitInteger& a, const PaInitInteger& b) { return a.name < b.name; });
    std::stable_sort(records.begin(), records.end(),
                     [](const PaInitInteger& a, const PaInitInteger& b) {
                         return Width(a) < Width(b);
                     });
    std::vector<PaInitInteger> kept;
    for (const PaInitInteger& r : records) {
        if (kept.empty() || Width(kept.back()) != Width(r))
            kept.push_back(r);
    }
    if (kept.empty())
        return;
    for (const PaInitInteger& r : kept)
        TypeSet(m, "", Decimal(unsigned(Width(r))), r);

    const int widths[] = {8, 16, 32, 64};
    // Merges the standard widths with the widths that exist. With types of 8, 16, 24 and 32 bits
    // it writes 8, 16, 24, 32; with only 16 and 32 it writes 8 (using the 16-bit type), 16 and 32.
    // A standard width above the widest type gets no macros.
    for (const char* suffix : {"_least", "_fast"}) {
        bool fast = std::string(suffix) == "_fast";
        // A least type is the narrowest that fits. A fast type may be any kept type from i
        // upwards, so it is never too narrow; the highest fastPreference wins, and the strict
        // comparison leaves a tie with the narrower type.
        auto chosen = [&](size_t i) -> const PaInitInteger& {
            if (!fast)
                return kept[i];
            size_t best = i;
            for (size_t k = i + 1; k < kept.size(); ++k) {
                if (kept[k].fastPreference > kept[best].fastPreference)
                    best = k;
            }
            return kept[best];
        };
        size_t i = 0;
        size_t j = 0;
        while (i < kept.size()) {
            int width = Width(kept[i]);
            if (j < 4 && width >= widths[j]) {
                TypeSet(m, suffix, Decimal(unsigned(widths[j])), chosen(i));
                // When the type is wider than the standard width, i stays put so that the same
                // type is tried against the next standard width.
                if (width == widths[j])
                    ++i;
                ++j;
            } else {
                // Reached for a width between the standard ones, such as 24, or beyond 64 once all
                // four are used up.
                TypeSet(m, suffix, Decimal(unsigned(width)), chosen(i));
                ++i;
            }
        }
    }
    // The list ascends, so its last entry is the widest type.
    TypeSet(m, "", "max", kept.back());
}

// The text of a scalar type's basic kind.
std::string ScalarTypeName(int integerKind) {
    static const char* const names[] = {"char",           "signed char",  "unsigned char",
                                        "signed short",   "unsigned short", "signed int",
                                        "unsigned int",   "signed long",  "unsigned long",
                                        "signed long long", "unsigned long long"};
    if (integerKind >= 0 && integerKind < 11)
        return names[integerKind];
    MsConsole::Instance().ReportInternalError("PaInit -- ScalarTypeName", "unknown scalar");
    return "";
}

// ---------------------------------------------------------------------------
// Memories

struct MemoryInfo {
    // Points into the memories of the PaInitImpl, which must not be changed while these entries
    // are in use.
    const PaInitMemory* record;
    int index; // within its class (data or code)
};

// The three list macros of a name part over a set of memories. A helper
// call is preceded by a blank unless its memory is the first visible memory
// of its class.
void ListsForSet(MacroList& m, const std::string& part, bool code,
                 const std::vector<MemoryInfo>& visible, const std::set<uint16_t>& set) {
    for (int k = 1; k <= 3; ++k) {
        std::string value;
        bool firstOfClassSeen = false;
        for (const MemoryInfo& info : visible) {
            if (info.record->codeMemory != code)
                continue;
            bool firstOfClass = !firstOfClassSeen;
            // Set before the test of the set, because position counts among the visible memories
            // of the class and not among those listed.
            firstOfClassSeen = true;
            if (!set.count(info.record->memory))
                continue;
            if (!firstOfClass)
                value += ' ';
            value += "__" + part + "_MEM_HELPER" + Decimal(unsigned(k)) + "__(" +
                     info.record->keyword + ", " + Decimal(unsigned(info.index));
            for (int p = 1; p < k; ++p)
                value += ", _P" + Decimal(unsigned(p));
            value += ")";
        }
        // The first list has zero parameters but is still function-like, so it must be invoked
        // with parentheses.
        m.DefineFunction("__" + part + "_MEMORY_LIST" + Decimal(unsigned(k)) + "__", k - 1, value);
    }
}

// A routine type returning void.
PaType* VoidFunctionType() {
    a_type* routine = alloc_type(tk_routine);
    routine->variant.routine.return_type = get_void_type();
    return PaTypeOf(routine);
}

// A pointer into the memory can be made and its pointed-to type keeps the
// memory: to void for a data memory, to a function for a code memory.
bool PointerOk(const PaInitMemory& memory) {
    PaType* target = memory.codeMemory ? VoidFunctionType() : PaType::VoidType();
    if (!target)
        return false;
    // Any step that yields null counts as a failure. The final comparison goes back through the
    // finished pointer, which catches an attribute that was lost or replaced on the way.
    PaType* placed = target->WithMemoryAttribute(memory.memory);
    PaPointerType* pointer = placed ? placed->PointerTo() : nullptr;
    if (!pointer)
        return false;
    PaType* pointee = pointer->ReferencedType();
    return pointee && pointee->HasMemoryAttribute() && pointee->MemoryAttribute() == memory.memory;
}

// A failure thrown by the target control counts as "does not convert", so it does not stop the
// building of the list.
bool Converts(uint16_t from, uint16_t to) {
    try {
        return PaQor::TargetControl().PointerConverts(from, to);
    } catch (const PaTargetControl::Failure&) {
        return false;
    }
}

// Works in stages on one shrinking set, so the order of the list calls matters: CODE and DATA need
// the full set, the pointer lists need it without the memories whose pointers are not unique, and
// VAR needs it further reduced.
void MemoryMacros(MacroList& m, const PaInitImpl& d) {
    std::vector<MemoryInfo> visible;
    int dataIndex = 0;
    int codeIndex = 0;
    for (const PaInitMemory& r : d.memories) {
        if (!r.visible)
            continue;
        // Data and code memories are numbered separately from 0. Invisible memories take no
        // number.
        visible.push_back(MemoryInfo{&r, r.codeMemory ? codeIndex++ : dataIndex++});
    }
    std::set<uint16_t> working;
    // Invisible memories enter the set too, but have no effect because ListsForSet walks only the
    // visible ones.
    for (const PaInitMemory& r : d.memories)
        working.insert(r.memory);
    ListsForSet(m, "CODE", true, visible, working);
    ListsForSet(m, "DATA", false, visible, working);

    std::vector<const PaInitMemory*> unique;
    for (const MemoryInfo& info : visible) {
        const PaInitMemory& r = *info.record;
        std::string p = std::string("__") + (r.codeMemory ? "CODE" : "DATA") + "_MEM" +
                        Decimal(unsigned(info.index));
        m.Define(p + "__", r.keyword);
        bool ok = PointerOk(r);
        bool isUnique = ok;
        // A memory loses uniqueness when an earlier unique one has the same pointerParst or
        // converts to this one's. If two memories share a value, the first in d.memories keeps the
        // unique pointer and the second gets 0, though its pointer is still OK. The default data
        // memory skips the comparison, so it stays unique wherever it stands.
        if (ok && r.memory != d.defaultDataMemory) {
            for (const PaInitMemory* earlier : unique) {
                if (earlier->pointerParst == r.pointerParst ||
                    Converts(earlier->pointerParst, r.pointerParst))
                    isUnique = false;
            }
        }
        if (isUnique)
            unique.push_back(&r);
        else
            working.erase(r.memory);
        m.Define(p + "_POINTER_OK__", ok ? "1" : "0");
        m.Define(p + "_UNIQUE_POINTER__", isUnique ? "1" : "0");
        m.Define(p + "_VAR_OK__", d.noVariableMemories.count(r.memory) ? "0" : "1");
        // The remaining macros describe a distinct data pointer, so code memories and memories
        // without a unique pointer stop here.
        if (r.codeMemory || !isUnique)
            continue;
        int indexKind = PaGetIK(r.indexType);
        int unsignedKind = indexKind == 11 ? 11 : PaGetUnsignedIK(indexKind);
        m.Define(p + "_INDEX_TYPE__", ScalarTypeName(indexKind));
        m.Define(p + "_SIZE_TYPE__", ScalarTypeName(unsignedKind));
        const PaInitInteger* intptr = nullptr;
        // A type configured for this memory takes precedence. Otherwise the smallest integer that
        // can hold the pointer is taken: a size of 3 with integers of 1, 2 and 4 selects 4. If
        // none is found, the three INTPTR macros are left undefined.
        auto given = d.intPtrTypes.find(r.memory);
        if (given != d.intPtrTypes.end()) {
            intptr = PaFindInteger(d, given->second);
        } else {
            for (const PaInitInteger& candidate : d.integers) {
                if (candidate.size >= r.size && (!intptr || candidate.size < intptr->size))
                    intptr = &candidate;
            }
        }
        if (intptr) {
            m.Define(p + "_INTPTR_TYPE__", intptr->signedName);
            m.Define(p + "_UINTPTR_TYPE__", intptr->unsignedName);
            m.Define(p + "_INTPTR_SIZE_PREFIX__", SizePrefix(intptr->name));
        }
        const PaInitInteger* index = PaFindInteger(d, r.indexType);
        const SsAbstractType* unsignedIndex = index ? index->unsignedType : nullptr;
        // The largest object size is the maximum of the unsigned index type, halved for the
        // memories in halfSizeMemories, so 0xffff becomes 0x7fff. Without an unsigned index type
        // it stays "0".
        std::string maxSize = "0";
        if (unsignedIndex) {
            SsValue value(unsignedIndex);
            value.SetMax();
            if (d.halfSizeMemories.count(r.memory)) {
                SsValue two = SsValue::FromInt(unsignedIndex, 2);
                value.DivAssign(two);
            }
            char text[64];
            maxSize = std::string("0x") + value.ToText(text, sizeof text, "x", false);
        }
        m.Define(p + "_MAX_SIZE__", maxSize);
        if (r.hasHeap) {
            std::string segment;
            auto named = d.heapSegmentNames.find(r.memory);
            if (named != d.heapSegmentNames.end()) {
                segment = named->second;
            } else {
                // The default segment name comes from the keyword without its leading underscores,
                // so "__far" gives FAR_HEAP. A keyword made only of underscores gives _HEAP; the
                // npos check is needed because substr would throw on that position.
                std::string k = r.keyword;
                size_t start = k.find_first_not_of('_');
                for (char c : k.substr(start == std::string::npos ? k.size() : start))
                    segment += char(std::toupper(static_cast<unsigned char>(c)));
                segment += "_HEAP";
            }
            m.Define(p + "_HEAP_SEGMENT__", "\"" + segment + "\"");
            // A configured page size wins. Otherwise an index type smaller than the pointer limits
            // the page to that type's unsigned maximum, such as 0xffff for a 16-bit index, and "0"
            // is left when neither case applies.
            std::string page = "0";
            auto size = d.pageSizes.find(r.memory);
            if (size != d.pageSizes.end()) {
                char text[32];
                std::snprintf(text, sizeof text, "0x%llx",
                              static_cast<unsigned long long>(size->second));
                page = text;
            } else if (index && index->size < r.size) {
                page = MaxText(unsignedIndex);
            }
            m.Define(p + "_PAGE_SIZE__", page);
            // A memory uses its own heap unless heapMemories redirects it. The redirection takes
            // effect only if the target is a visible memory of the same class; otherwise the
            // memory's own index stands.
            int heapIndex = info.index;
            auto heap = d.heapMemories.find(r.memory);
            if (heap != d.heapMemories.end()) {
                for (const MemoryInfo& other : visible) {
                    if (other.record->memory == heap->second &&
                        other.record->codeMemory == r.codeMemory)
                        heapIndex = other.index;
                }
            }
            m.Define(p + "_HEAP__", Decimal(unsigned(heapIndex)));
        }
    }
    ListsForSet(m, "CODE_PTR", true, visible, working);
    ListsForSet(m, "DATA_PTR", false, visible, working);

    // Pointer uniqueness has already been applied to the set, so VAR lists the data memories that
    // have a unique pointer and also allow variables.
    for (uint16_t memory : d.noVariableMemories)
        working.erase(memory);
    ListsForSet(m, "VAR", false, visible, working);

    std::set<uint16_t> heaps;
    int heapNumber = 0;
    for (const MemoryInfo& info : visible) {
        if (!info.record->hasHeap)
            continue;
        // Heaps are numbered consecutively and map to memory indexes: with heaps in data memories
        // 0 and 2, __HEAP_MEM0__ is 0 and __HEAP_MEM1__ is 2. Uniqueness of the pointer plays no
        // part here.
        m.Define("__HEAP_MEM" + Decimal(unsigned(heapNumber++)) + "__",
                 Decimal(unsigned(info.index)));
        heaps.insert(info.record->memory);
    }
    ListsForSet(m, "HEAP", false, visible, heaps);

    std::set<uint16_t> top;
    for (const PaInitMemory& r : d.memories) {
        // The default data memory is held back so that TOPM_DATA omits it; it is added afterwards
        // for TOPP_DATA, whether or not it is a top memory.
        if (r.memory != d.defaultDataMemory && vyr_is_top_memory(r.memory))
            top.insert(r.memory);
    }
    ListsForSet(m, "TOPM_DATA", false, visible, top);
    top.insert(d.defaultDataMemory);
    ListsForSet(m, "TOPP_DATA", false, visible, top);
}

} // namespace

// Only collects the macros; PaDefinePredefinedMacros enters them. Front-end types must already be
// usable, because the memory part builds pointer types to test them.
std::vector<PaMacro> PaTargetMacroList(const PaInitImpl& d) {
    std::vector<PaMacro> out;
    MacroList m(out);
    const PaInitInteger& c = d.charRecord;

    m.Define("__CHAR_SIZE__", Decimal(c.size));
    m.Define("__CHAR_ALIGN__", Decimal(c.alignment));
    m.Define("__CHAR_BITS__", Decimal(unsigned(c.signedType ? c.signedType->Width() : 0)));
    Limits(m, c.plainCharSigned ? c.signedType : c.unsignedType, "char", "__", "char");
    // Limits writes a minimum only for signed types, so an unsigned plain char needs its own.
    if (!c.plainCharSigned)
        m.Define("__CHAR_MIN__", "0");

    for (const PaInitInteger& r : d.integers) {
        m.Define("__" + Name(r.name) + "_SIZE__", Decimal(r.size));
        Limits(m, r.unsignedType, r.name, "__UNSIGNED_", r.name);
        Limits(m, r.signedType, r.name, "__SIGNED_", r.name);
        m.Define("__" + Name(r.name) + "_ALIGN__", Decimal(r.alignment));
    }

    IntegerTypes(m, d);

    for (const PaInitFloat& f : d.floats) {
        m.Define("__" + Name(f.name) + "_SIZE__", Decimal(f.size));
        m.Define("__" + Name(f.name) + "_ALIGN__", Decimal(f.alignment));
    }
    m.Define("__NAN_HAS_HIGH_MANTISSA_BIT_SET__", d.nanHasHighMantissaBit ? "1" : "0");
    m.Define("__SUBNORMAL_FLOATING_POINTS__", d.noSubnormals ? "0" : "1");

    // size_t has no record of its own here: it is the unsigned counterpart of the type used for
    // ptrdiff_t.
    if (const PaInitInteger* r = d.ptrdiffRecord) {
        Limits(m, r->unsignedType, "size_t", "__", r->name);
        Limits(m, r->signedType, "ptrdiff_t", "__", r->name);
    }
    if (!d.intPtrType.empty()) {
        if (const PaInitInteger* r = PaFindInteger(d, d.intPtrType)) {
            Limits(m, r->signedType, "intptr_t", "__", r->name);
            Limits(m, r->unsignedType, "uintptr_t", "__", r->name);
            m.Define("__INTPTR_SIZE_PREFIX__", SizePrefix(r->name));
        }
    }
    m.Define("__JMP_BUF_ELEMENT_TYPE__", d.jmpBufElementType);
    m.Define("__JMP_BUF_NUM_ELEMENTS__", Decimal(d.jmpBufCount));
    m.Define("__TID__", d.tidText);
    m.Define("__VER__", Decimal(unsigned(d.version)));
    // The cast keeps the value within 0 to 255; a negative char would otherwise widen to a huge
    // number.
    m.Define("__SUBVERSION__", Decimal(static_cast<unsigned char>(d.subversion)));
    m.Define("__BUILD_NUMBER__", Decimal(unsigned(d.buildNumber)));
    m.Define(d.assemblerMode ? "__VYR_SYSTEMS_ASM__" : "__VYR_SYSTEMS_YEM__", "6");
    m.Define("__VA_STACK_DECREASING__", d.vaStackDecreasing ? "1" : "0");
    m.Define("__VA_STACK_ALIGN__", Decimal(d.vaStackAlignment));
    m.Define("__VA_STACK_ALIGN_EXTRA_BEFORE__", d.vaAlignmentExtraBefore ? "1" : "0");
    m.Define("__LITTLE_ENDIAN__", d.littleEndian ? "1" : "0");

    m.Define("__BOOL_TYPE__",
             (d.boolRecord.isUnsigned ? "unsigned " : "") + d.boolRecord.baseName);
    m.Define("__WCHAR_T_TYPE__",
             (d.wcharRecord.isUnsigned ? "unsigned " : "") + d.wcharRecord.baseName);
    // Left undefined for an unsigned wchar_t, so source code must test whether it is defined and
    // not what it contains.
    if (!d.wcharRecord.isUnsigned)
        m.Define("__SIGNED_WCHAR_T__", "1");
    m.Define("__WCHAR_T_SIZE__", Decimal(targ_sizeof_wchar_t));
    // Limits knows no suffix for the C name "wchar_t", so these maxima are plain literals whatever
    // the base type is.
    if (const PaInitInteger* w = PaFindInteger(d, d.wcharRecord.baseName))
        Limits(m, d.wcharRecord.isUnsigned ? w->unsignedType : w->signedType, "wchar_t", "__",
               "wchar_t");

    if (d.defaultDataRecord)
        m.Define("__DEF_PTR_MEM__", d.defaultDataRecord->keyword);
    MemoryMacros(m, d);
    if (d.pragmaPackAllowed)
        m.Define("__PRAGMA_PACK_ON__", "1");
    m.Define("__C99_BOOL__", "1");
    m.Define("__MULTIPLE_INHERITANCE__", d.multipleInheritance ? "1" : "0");
    // Configured macros come after the built-in ones in the list and are therefore entered after
    // them.
    for (const auto& [name, value] : d.targetMacros)
        m.Define(name, value);
    return out;
}

void PaDefinePredefinedMacros(PaInitImpl& d) {
    for (const PaMacro& macro : PaTargetMacroList(d)) {
        // The sign of the count selects the call, so a function-like macro with zero parameters
        // goes to the second branch. Both calls take the text before the name. The strings belong
        // to a temporary list that is destroyed when the loop ends.
        if (macro.parameters < 0) {
            enter_predefined_macro(macro.value.c_str(), macro.name.c_str(), FALSE);
        } else {
            define_macro_from_option(macro.parameters, macro.value.c_str(), macro.value.size(),
                                     macro.name.c_str(), FALSE);
        }
    }
}
