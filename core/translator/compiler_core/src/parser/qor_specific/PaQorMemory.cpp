// Memory-attribute processing: memory attributes and type attributes applied
// to types through the target, the pending type_attribute, object_attribute
// and vector pragmas, the processing of data object and function
// declarations, pointer type processing, and the memory tables of the
// target's pointers.

#include "console/MsConsole.h"
#include "parser/PaFrontEndHooks.h"
#include "parser/PaKeywords.h"
#include "parser/PaSourceLineSequenceQor.h"
#include "parser/PaTypeToOther.h"
#include "parser/qor/decl_spec.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/fe_messages.h"
#include "parser/qor/il.h"
#include "parser/qor/lexical.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/pragma.h"
#include "parser/qor/types.h"
#include "parser/qor_specific/PaQor.h"
#include "parser/qor_specific/PaQorPragmas.h"
#include "parser/qor_specific/PaTargetControl.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <string>
#include <vector>

namespace {

constexpr int msg_expected_equals = 702; // Pz702
constexpr int msg_expected_comma = 253;  // Pz253

DiSourcePosition Here() { return ToDiSourcePosition(&curr_token_pos); }

PaTargetControl& Target() { return PaQor::TargetControl(); }

a_type_qualifier_set OwnQualifiers(a_type* type) { return accumulated_type_qualifiers(type, FALSE); }

// Looks at the accumulated qualifiers of the type itself. For a pointer that is the memory the
// pointer object lives in, not the memory it points into; PointsInto asks about the latter.
bool HasMemory(a_type* type) {
    return qualifiers_include_any(OwnQualifiers(type), tq_memory_attribute);
}

// The memory index sits in bits 8 to 15 next to the flag that says it is present. Index 3 gives
// tq_memory_attribute | 0x300. The flag is needed because index 0 leaves those bits clear.
a_type_qualifier_set MemoryQualifier(unsigned memory) {
    return tq_memory_attribute | (a_type_qualifier_set(memory & 0xFF) << 8);
}

// Clears the flag and the index bits together, so that a stale index cannot mix with one OR-ed in
// later.
a_type_qualifier_set WithoutMemory(a_type_qualifier_set set) {
    return remove_type_qualifiers(set, tq_memory_attribute) & ~(a_type_qualifier_set(0xFF) << 8);
}

// The type attribute ids of a set (none without its extended-attribute flag).
uint32_t AttributeIds(a_type_qualifier_set set) {
    return qualifiers_include_any(set, tq_extended_attributes) ? extended_attribute_mask(set) : 0;
}

// The ids are a bit mask kept in the upper 32 bits of the set, with a flag in the lower half
// telling that they count. Ids 0 and 2 make the mask 5, which lands in bits 32 and 34. The old
// mask is cleared first, so this replaces the ids rather than adding to them; an empty mask also
// drops the flag.
a_type_qualifier_set WithAttributeIds(a_type_qualifier_set set, uint32_t ids) {
    set &= 0xFFFFFFFFu;
    if (ids == 0)
        return remove_type_qualifiers(set, tq_extended_attributes);
    return add_type_qualifiers(set, tq_extended_attributes) | (a_type_qualifier_set(ids) << 32);
}

// Falls back to an empty string, so the message functions are not handed a null name.
const char* MemoryName(unsigned memory) {
    const char* name = PaKeywordText(PaKeywordTable::kMemory, memory);
    return name ? name : "";
}

const char* TypeAttributeName(unsigned id) {
    const char* name = PaKeywordText(PaKeywordTable::kTypeAttribute, id);
    return name ? name : "";
}

// Declared ahead because TypeAttributeStep and ApplyQualifiers call each other: one applies a
// single id, the other decides what is left to do.
a_type* ApplyQualifiers(a_type* type, a_type_qualifier_set set);

// A memory attribute applied to a type: an object type needs a data memory,
// a function type a code memory; the target decides the rest.
a_type* MemoryStep(a_type* type, unsigned memory) {
    // Only the data side is asked. A memory that is not valid for data is taken as a code memory,
    // so the two mismatches below are data memory on a function and code memory on an object.
    bool dataMemory = PaKeywordValidOnSide(PaKeywordTable::kMemory, true, memory);
    bool function = is_routine_type(type);
    if (!dataMemory && !function) {
        error_str(pa_message(42), MemoryName(memory));
        return type;
    }
    if (dataMemory && function) {
        error_str(pa_message(41), MemoryName(memory));
        return type;
    }
    // Two kinds of refusal are told apart: a null result is reported here, while a thrown Failure
    // adds no message. Both return the type unchanged, so the caller can go on with a usable type.
    try {
        PaType* placed = Target().ApplyMemory(PaTypeOf(type), memory, Here());
        if (!placed) {
            error_str(pa_message(2), MemoryName(memory));
            return type;
        }
        return placed->IlType();
    } catch (const PaTargetControl::Failure&) {
        return type;
    }
}

// The lowest of the type attribute ids applied to the type through the
// target, then the rest of the set.
a_type* TypeAttributeStep(a_type* type, a_type_qualifier_set set, uint32_t ids) {
    // The search for the lowest bit below would not end on an empty mask, so the caller must pass
    // at least one id.
    if (ids == 0) {
        MsConsole::Instance().ReportInternalError("Parser", "Type attribute inconsistency");
        return nullptr;
    }
    unsigned id = 0;
    // Finds the lowest set bit: for the mask 0110 it stops at id 1, and id 2 is left for the
    // recursive call at the end.
    while (!((ids >> id) & 1))
        ++id;
    PaType* view = PaTypeOf(type);
    PaType* result = nullptr;
    bool failed = false;
    try {
        if (is_routine_type(type)) {
            // The id is turned into its number among the function-side attributes. Numbers 0 to 3
            // have target calls of their own; from 4 up the general call takes them counted from
            // zero, so 6 is passed as 2. A number of 128 or more leaves the result null and ends
            // in the message below.
            unsigned n = PaKeywordNumber(PaKeywordTable::kTypeAttribute, false, id);
            switch (n) {
            case 0:
                result = Target().ApplyInterrupt(view, Here());
                break;
            case 1:
                result = Target().ApplyMonitor(view, Here());
                break;
            case 2:
                result = Target().ApplyTrap(view, Here());
                break;
            case 3:
                result = Target().ApplyTask(view, Here());
                break;
            default:
                if (n < 128)
                    result = Target().ApplyFunctionTypeAttribute(view, n - 4, Here());
                break;
            }
        } else {
            unsigned n = PaKeywordNumber(PaKeywordTable::kTypeAttribute, true, id);
            int number = n < 128 ? int(n) : -1;
            if (number <= 64)
                result = Target().ApplyDataTypeAttribute(view, unsigned(number), Here());
        }
    } catch (const PaTargetControl::Failure&) {
        failed = true;
    }
    // A thrown Failure is kept apart from a plain null result so that the message is given just
    // for the latter.
    if (!result && !failed)
        error_str(pa_message(2), TypeAttributeName(id));
    a_type* next = result ? result->IlType() : type;
    // The handled id leaves the set whether or not the target accepted it. That makes the mask
    // shrink with each recursion, so a refused attribute is not tried again and the recursion
    // ends.
    return ApplyQualifiers(next, WithAttributeIds(set, AttributeIds(set) & ~(uint32_t(1) << id)));
}

// Applies the target-dependent parts of the set one at a time, memory first, then the type
// attributes from the lowest id up, and hands what remains to f_make_qualified_type. A null or
// error type comes back as it is.
a_type* ApplyQualifiers(a_type* type, a_type_qualifier_set set) {
    for (;;) {
        if (!type || is_error_type(type))
            return type;
        if (!qualifiers_include_any(set, tq_memory_attribute | tq_extended_attributes))
            break;
        // The target is not asked about a dependent type; the whole set is recorded on it
        // unprocessed.
        if (language_dialect == ld_cplusplus && type_tree_is_dependent(type))
            return f_make_qualified_type(type, set);
        // Read again on each pass, since the memory step may have returned a different type with
        // other qualifiers.
        a_type_qualifier_set own = OwnQualifiers(type);
        // A memory counts as new if the type has none or has a different index. Asking for index 3
        // on a type already in memory 3 skips the target call.
        bool newMemory = qualifiers_include_any(set, tq_memory_attribute) &&
                         (!qualifiers_include_any(own, tq_memory_attribute) ||
                          memory_attribute_index(own) != memory_attribute_index(set));
        if (newMemory) {
            type = MemoryStep(type, memory_attribute_index(set));
            // Removed even when MemoryStep refused it; otherwise the next pass would find the same
            // new memory again and the loop would not end.
            set = WithoutMemory(set);
            continue;
        }
        // Ids the type already carries are masked out. With 0111 requested and 0001 present, 0110
        // goes to the target.
        uint32_t added = AttributeIds(set) & ~AttributeIds(own);
        if (added != 0)
            return TypeAttributeStep(type, set, added);
        break;
    }
    return f_make_qualified_type(type, set);
}

} // namespace

a_type* vyr_qualified_type_processing(a_type* type, a_type_qualifier_set qualifiers) {
    // Without a target control there is nobody to judge memories or attributes, so the set goes
    // onto the type unchecked by a target.
    if (!PaQor::HasTargetControl())
        return f_make_qualified_type(type, qualifiers);
    return ApplyQualifiers(type, qualifiers);
}

// ---------------------------------------------------------------------------
// Attribute keywords into sets

void PaAddTypeAttributeKeyword(a_type_qualifier_set* set, unsigned id, bool dataSide) {
    if (!PaKeywordValidOnSide(PaKeywordTable::kTypeAttribute, dataSide, id))
        error_str(pa_message(2), TypeAttributeName(id));
    // The ids share one 32-bit mask, so 31 is the highest that can be shifted into it.
    if (id > 31) {
        assertion_failed(__FILE__, __LINE__, "PaAddTypeAttributeKeyword:", "bad type attribute id");
        return;
    }
    uint32_t ids = AttributeIds(*set);
    // A repeated attribute just draws a warning; setting its bit a second time changes nothing.
    if ((ids >> id) & 1)
        warning(pa_message(13));
    *set = WithAttributeIds(*set, ids | (uint32_t(1) << id));
}

void PaAddObjectAttributeKeyword(uint32_t* set, unsigned id, bool dataSide) {
    if (!PaKeywordValidOnSide(PaKeywordTable::kObjectAttribute, dataSide, id)) {
        const char* name = PaKeywordText(PaKeywordTable::kObjectAttribute, id);
        error_str(pa_message(2), name ? name : "");
    }
    if (id > 127) {
        assertion_failed(__FILE__, __LINE__, "PaAddObjectAttributeKeyword:",
                         "bad object attribute id");
        return;
    }
    // The set is four 32-bit words, which is where the limit of 127 comes from. Id 70 is bit 6 of
    // word 2.
    uint32_t bit = uint32_t(1) << (id % 32);
    if (set[id / 32] & bit) {
        warning(pa_message(14));
        return;
    }
    set[id / 32] |= bit;
}

namespace {

// The keyword id of the current vendor keyword token.
unsigned CurrentKeywordId() { return vendor_keyword_number(&curr_identifier_locator, curr_token); }

// Checks the 128 ids of a four-word set and fails on the first one that does not fit the side. An
// empty set passes.
bool AllOnSide(const uint32_t* set, bool dataSide) {
    for (unsigned id = 0; id < 128; ++id) {
        if (((set[id / 32] >> (id % 32)) & 1) &&
            !PaKeywordValidOnSide(PaKeywordTable::kObjectAttribute, dataSide, id))
            return false;
    }
    return true;
}

// The pending pragmas of a declaration of one kind; more than one gives the
// warning, and only the first is read.
a_pending_pragma* TakePending(int kind, int more_than_one) {
    // The caller gets the whole list, or null if there is none, and has to free it with
    // free_pending_pragma_list, including the entries that are not read.
    a_pending_pragma* list = take_pending_pragmas_of_kind(kind, nullptr, nullptr, FALSE);
    if (list && list->next)
        warning_at(more_than_one, &list->next->name_position);
    return list;
}

} // namespace

a_type_qualifier_set PaTakeTypeAttributePragma(bool dataSide) {
    a_type_qualifier_set set = empty_type_qualifier_set;
    a_pending_pragma* list = TakePending(pk_type_attribute, pa_message(20));
    if (!list)
        return set;
    begin_pragma_token_scan(list);
    bool malformed = !expect_token(tok_assign, msg_expected_equals);
    while (!malformed && curr_token != tok_end_of_source) {
        if (curr_token == tok_vyr_memory_attribute) {
            vyr_apply_memory_keyword(&set);
        } else if (curr_token == tok_vyr_type_qualifier) {
            PaAddTypeAttributeKeyword(&set, CurrentKeywordId(), dataSide);
        } else {
            warning_at(pa_message(7), &curr_token_pos);
            malformed = true;
            break;
        }
        get_token();
    }
    // The token scan has to be closed on the malformed path too, which is why the loop sets a flag
    // and breaks instead of returning. The list is freed after that, once its tokens are no longer
    // being read.
    end_pragma_token_scan(malformed ? TRUE : FALSE);
    free_pending_pragma_list(list);
    return set;
}

// Adds to the caller's four words without clearing them, so they must be initialised beforehand.
// As with the type attributes, what was read before a malformed token is kept.
void PaTakeObjectAttributePragma(uint32_t* set, bool dataSide) {
    a_pending_pragma* list = TakePending(pk_object_attribute, pa_message(21));
    if (!list)
        return;
    begin_pragma_token_scan(list);
    bool malformed = !expect_token(tok_assign, msg_expected_equals);
    while (!malformed && curr_token != tok_end_of_source) {
        if (curr_token != tok_vyr_object_attribute) {
            warning_at(pa_message(7), &curr_token_pos);
            malformed = true;
            break;
        }
        PaAddObjectAttributeKeyword(set, CurrentKeywordId(), dataSide);
        get_token();
    }
    end_pragma_token_scan(malformed ? TRUE : FALSE);
    free_pending_pragma_list(list);
}

bool PaTakeVectorPragma(std::vector<uint64_t>* vectors) {
    a_pending_pragma* list = TakePending(pk_vector, pa_message(23));
    if (!list)
        return false;
    begin_pragma_token_scan(list);
    bool malformed = !expect_token(tok_assign, msg_expected_equals);
    bool given = false;
    while (!malformed) {
        uint64_t value = 0;
        if (!vyr_scan_unsigned_constant(&value)) {
            malformed = true;
            break;
        }
        vectors->push_back(value);
        given = true;
        // The end is tested after a value, so the list can end there but not after a comma, where
        // another constant is required.
        if (curr_token == tok_end_of_source)
            break;
        if (!expect_token(tok_comma, msg_expected_comma)) {
            malformed = true;
            break;
        }
    }
    end_pragma_token_scan(malformed ? TRUE : FALSE);
    free_pending_pragma_list(list);
    return given;
}

// ---------------------------------------------------------------------------
// Declarations

namespace {

// The qualifiers a declaration and its pragmas give its type, merged after
// the type's own (so the first memory stays), then applied.
void ApplyDeclarationQualifiers(a_type** type, a_type_qualifier_set declared,
                                a_type_qualifier_set defaults) {
    a_type_qualifier_set own = OwnQualifiers(*type);
    a_type_qualifier_set result = merge_type_qualifiers(merge_type_qualifiers(own, declared),
                                                        defaults);
    // Nothing was added, so the type is left alone and is not marked as checked by the target.
    if (qualifier_sets_equal(result, own) && qualifier_sets_equal(own, result))
        return;
    a_type* qualified = vyr_qualified_type_processing(*type, result);
    if (qualified) {
        type_target_checked(qualified) = 1;
        *type = qualified;
    }
}

// Creates the record on first use. It comes from the file scope region, so it is not freed singly,
// and the fields are set by hand because the region call returns raw storage.
a_location_record* LocationOf(decl_specifier_info* info) {
    if (!info->location) {
        info->location = static_cast<a_location_record*>(
            alloc_in_region(file_scope_region, sizeof(a_location_record)));
        info->location->has_address = 0;
        info->location->address = 0;
        info->location->segment_name = nullptr;
    }
    return info->location;
}

void TakeLocation(decl_specifier_info* info) {
    a_location_record record{0, 0, nullptr};
    if (info->location)
        record = *info->location;
    if (!PaQor::TakeLocationPragma(&record))
        return;
    *LocationOf(info) = record;
}

a_vector_list* MakeVectorList(const std::vector<uint64_t>& vectors) {
    auto* list = static_cast<a_vector_list*>(
        alloc_in_region(file_scope_region, sizeof(a_vector_list)));
    list->count = uint32_t(vectors.size());
    // Room for one pair is requested even for an empty list, which avoids a request for zero
    // bytes.
    list->pairs = static_cast<uint32_t(*)[2]>(alloc_in_region(
        file_scope_region, sizeof(uint32_t[2]) * (vectors.empty() ? 1 : vectors.size())));
    for (size_t i = 0; i < vectors.size(); ++i) {
        // Each 64-bit value is stored as its low half followed by its high half: 0x200000010
        // becomes {0x10, 0x2}.
        list->pairs[i][0] = uint32_t(vectors[i]);
        list->pairs[i][1] = uint32_t(vectors[i] >> 32);
    }
    return list;
}

} // namespace

void vyr_apply_data_memory_attribute(a_type** type, decl_specifier_info* info, int placement_kind) {
    a_type_qualifier_set pragma = PaTakeTypeAttributePragma(true);
    a_type_qualifier_set declared = vyr_merge_qualifiers(info->object_memory, pragma, TRUE);
    ApplyDeclarationQualifiers(type, declared, PaMemoryPragmaQualifiers());
    uint32_t objects[4] = {0, 0, 0, 0};
    PaTakeObjectAttributePragma(objects, true);
    if (!AllOnSide(objects, true)) {
        warning(pa_message(27));
    } else {
        for (int w = 0; w < 4; ++w)
            info->object_attributes[w] |= objects[w];
    }
    if (placement_kind == 0)
        TakeLocation(info);
    if (placement_kind == 0 || placement_kind == 1) {
        uint64_t alignment = 0;
        // The alignment is that of the type after its qualifiers were applied, so this has to
        // follow ApplyDeclarationQualifiers.
        if (PaQor::TakeDataAlignmentPragma(&alignment, type_alignment(*type)))
            info->data_alignment = alignment;
    }
    info->segment = PaCurrentSegmentHandle();
    PaQor::TakeRequiredPragmas(info);
}

void vyr_apply_routine_memory_attribute(a_type** type, decl_specifier_info* info) {
    a_type_qualifier_set pragma = PaTakeTypeAttributePragma(false);
    a_type_qualifier_set declared = vyr_merge_qualifiers(info->object_memory, pragma, TRUE);
    const PaFunctionPragmaState& function = PaFunctionPragma();
    ApplyDeclarationQualifiers(type, declared, function.qualifiers);
    uint32_t objects[4] = {0, 0, 0, 0};
    PaTakeObjectAttributePragma(objects, false);
    if (!AllOnSide(objects, false)) {
        warning(pa_message(28));
    } else {
        for (int w = 0; w < 4; ++w)
            info->object_attributes[w] |= objects[w];
    }
    for (int w = 0; w < 4; ++w)
        info->object_attributes[w] |= function.objectAttributes[w];
    std::vector<uint64_t> vectors;
    bool pragmaVectors = PaTakeVectorPragma(&vectors);
    if (pragmaVectors && function.vectorGiven)
        warning(pa_message(26));
    if (!pragmaVectors && function.vectorGiven)
        vectors.push_back(function.vector);
    if (!vectors.empty()) {
        // A vector list already present is kept; a second one is an internal error and is not
        // merged.
        if (info->vectors)
            MsConsole::Instance().ReportInternalError("PaQor - vyr_function_object_type_processing",
                                                      "vector already set");
        else
            info->vectors = MakeVectorList(vectors);
    }
    TakeLocation(info);
    PaQor::TakeRequiredPragmas(info);
}

// ---------------------------------------------------------------------------
// Pointer type processing

namespace {

// Notes whether a message the target threw is an error.
class ErrorDetector : public MsMessage::Visitor {
public:
    bool error = false;
    void VisitInternalError() override { error = true; }
    void VisitOutOfMemory() override { error = true; }
    void VisitFatal() override { error = true; }
    void VisitCommandLineError() override { error = true; }
    void VisitError() override { error = true; }
    void VisitWarning() override {}
    void VisitRemark() override {}
    void VisitInfo() override {}
    void VisitUserMessage() override {}
    void VisitDependency() override {}
    void VisitOutputFile() override {}
};

} // namespace

// Returns the type to be pointed to, possibly changed by the target, not the pointer itself. On
// refusal a nonzero argument gives a message and the error type; zero gives a silent null, so a
// caller can probe. A null or error type yields the error type in both modes.
a_type* vyr_pointer_type_processing(a_type* type, int argument) {
    if (!type || is_error_type(type))
        return get_error_type();
    if (is_template_param_type(type) || !PaQor::HasTargetControl())
        return type;
    a_type* pointee = type;
    // A type without a memory may get one from its class. If that lookup reports that there is no
    // memory, the type is accepted as it stands.
    if (!HasMemory(pointee)) {
        a_boolean no_memory = FALSE;
        pointee = vyr_pointed_to_class_memory(pointee, &no_memory);
        if (no_memory)
            return type;
    }
    bool diagnostics = argument != 0;
    bool quiet = false;
    PaType* pointer = nullptr;
    // A pointee whose memory lacks this pointer property is not put to the target at all; pointer
    // stays null and the refusal below applies.
    if (!HasMemory(pointee) || PaTypeToOther::Instance().PointerHasFirstProperty(
                                   uint16_t(memory_attribute_index(OwnQualifiers(pointee))))) {
        try {
            pointer = vyr_check_pointer_type(pointee);
        } catch (const MsMessage& message) {
            // The thrown message is passed on if diagnostics are wanted. If it was an error, quiet
            // keeps the general message below from reporting the same refusal twice; after a mere
            // warning that message still follows.
            ErrorDetector detector;
            message.Visit(detector);
            if (diagnostics)
                MsConsole::Instance().Report(new MsMessage(message));
            if (detector.error) {
                pointer = nullptr;
                quiet = true;
            }
        } catch (const PaTargetControl::Failure&) {
            MsConsole::Instance().ReportInternalError(
                "Parser", "Illegal exception (PaTargetControl::Failure) in OkToPointTo");
            pointer = nullptr;
            quiet = true;
        }
    }
    a_type* result = pointer ? type_pointed_to(pointer->IlType()) : nullptr;
    if (result)
        return result;
    if (!diagnostics)
        return nullptr;
    if (!quiet)
        error_type(pa_message(9), type);
    return get_error_type();
}

// ---------------------------------------------------------------------------
// Memory tables

namespace {

// Built once on the first query and kept until PaResetMemoryTables. The computed flag is separate
// from the lists because empty lists are a valid result.
struct MemoryTables {
    bool computed = false;
    std::vector<unsigned> usable; // memories usable for data
    std::vector<unsigned> top;    // memories whose pointers no other pointer holds
    std::vector<unsigned> flagged;
};

MemoryTables& Tables() {
    static MemoryTables tables;
    return tables;
}

// A candidate pointer to void together with the memory it points into and the parst value by which
// candidates are compared.
struct WorkingPointer {
    a_type* pointer;
    unsigned memory;
    uint16_t parst;
};

a_type* PointeeOf(a_type* pointer) { return pointer ? type_pointed_to(pointer) : nullptr; }

bool PointsInto(a_type* pointer, unsigned memory) {
    a_type* pointee = PointeeOf(pointer);
    return pointee && HasMemory(pointee) &&
           memory_attribute_index(OwnQualifiers(pointee)) == memory;
}

// A Failure from the target counts as "does not convert", so building the tables goes on with the
// next candidate.
bool Converts(uint16_t from, uint16_t to) {
    try {
        return Target().PointerConverts(from, to);
    } catch (const PaTargetControl::Failure&) {
        return false;
    }
}

bool Compatible(a_type* a, a_type* b) {
    uint32_t option = 0;
    try {
        return Target().TypesCompatible(PaTypeOf(a), PaTypeOf(b), &option);
    } catch (const PaTargetControl::Failure&) {
        return false;
    }
}

// Collects pointers to void in the different memories, folding those that an earlier candidate
// already covers, and derives the three lists from them. The plain void pointer comes first and so
// has priority as a holder.
void Compute(MemoryTables& t) {
    t = MemoryTables();
    // Set before the work starts, so an early return still counts as computed and leaves the lists
    // empty instead of trying again on the next query.
    t.computed = true;
    std::vector<WorkingPointer> working;
    a_type* plain = f_make_pointer_type(get_void_type(), TRUE, 0);
    a_type* plainPointee = PointeeOf(plain);
    if (!plain || !plainPointee || !HasMemory(plainPointee))
        return;
    unsigned first = memory_attribute_index(OwnQualifiers(plainPointee));
    working.push_back({plain, first, PaTypeOf(plain)->Parst()});
    t.usable.push_back(first);
    PaTypeToOther& mapper = PaTypeToOther::Instance();
    // Memory indices are eight bits wide, hence 256. Those without a keyword, without a pointer
    // parst or without the target feature are passed over.
    for (unsigned i = 0; i < 256; ++i) {
        if (!PaKeywordText(PaKeywordTable::kMemory, i) ||
            mapper.PointerParstOfMemory(uint16_t(i)) == 0 || !vyr_target_feature_with_void(int(i)))
            continue;
        a_type* placed = f_make_qualified_type(get_void_type(), MemoryQualifier(i));
        a_type* pointer = f_make_pointer_type(placed, TRUE, 0);
        // Remembers whether the first form of the call succeeded. The second form still yields a
        // pointer for comparison, but such a memory is not entered as usable.
        bool accepted = pointer != nullptr;
        if (!accepted)
            pointer = f_make_pointer_type(placed, FALSE, 0);
        // The target may have refused the memory or put another in its place. Only a pointer that
        // really points into memory i stands for it.
        if (!PointsInto(pointer, i))
            continue;
        uint16_t parst = PaTypeOf(pointer)->Parst();
        WorkingPointer* holder = nullptr;
        for (WorkingPointer& q : working) {
            // The first earlier candidate with the same parst, or one that converts to this one,
            // covers it. The pointer into the vector stays valid because push_back happens only
            // when no holder was found.
            if (q.parst == parst || Converts(q.parst, parst)) {
                holder = &q;
                break;
            }
        }
        if (!holder) {
            working.push_back({pointer, i, parst});
            if (accepted)
                t.usable.push_back(i);
        } else if (accepted && !f_make_pointer_type(PointeeOf(holder->pointer), TRUE, 0)) {
            *holder = {pointer, i, parst};
        }
    }
    for (const WorkingPointer& p : working) {
        bool top = true;
        for (const WorkingPointer& q : working) {
            // A candidate drops out as soon as it is compatible with one other. If two are
            // compatible in both directions, neither is top; a lone candidate is.
            if (&p != &q && Compatible(p.pointer, q.pointer)) {
                top = false;
                break;
            }
        }
        if (top)
            t.top.push_back(p.memory);
    }
    for (unsigned m : t.usable) {
        if (mapper.PointerSecondFlag(uint16_t(m)))
            t.flagged.push_back(m);
    }
}

const MemoryTables& ComputedTables() {
    MemoryTables& t = Tables();
    if (!t.computed)
        Compute(t);
    return t;
}

// An index past the end gives 255 instead of failing: in a list of two, n = 2 returns 255.
unsigned Nth(const std::vector<unsigned>& list, unsigned n) { return n < list.size() ? list[n] : 255; }

} // namespace

// Clears the lists and the computed flag, so the next query builds them anew. Needed when what the
// target answers has changed, since the tables are otherwise kept.
void PaResetMemoryTables() { Tables() = MemoryTables(); }

unsigned PaTopMemory(unsigned n) { return Nth(ComputedTables().top, n); }

unsigned PaFlaggedMemory(unsigned n) { return Nth(ComputedTables().flagged, n); }

a_boolean vyr_is_top_memory(unsigned memory) {
    for (unsigned m : ComputedTables().top) {
        if (m == memory)
            return TRUE;
    }
    return FALSE;
}
