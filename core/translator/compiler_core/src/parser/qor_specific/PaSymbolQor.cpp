/*
 * Presents the front end's IL entries (variables, constants, routines, typedefs, labels and raw
 * symbols) as the translator's own symbol objects. The factory near the end makes one object for
 * an IL entry on first request and hands the same one back afterwards, so pointer comparison works
 * as identity. The objects keep little state: their answers are read from the entry's
 * correspondence header and flags on each call, and setters write straight into the IL. Names are
 * rendered by the front end into strings held by the symbol. The free functions at the end accept
 * general symbols, narrow them by dynamic cast, and supply linkage, template, namespace and
 * member-type facts for debug information and listings.
 */
#include "parser/qor_specific/PaSymbolQor.h"

#include "console/MsConsole.h"
#include "parser/DiBlock.h"
#include "parser/PaKeywords.h"
#include "parser/PaSourceLineSequenceQor.h"
#include "parser/qor/attribute.h"
#include "parser/qor/decls.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/folding.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/il_to_str.h"
#include "parser/qor/lexical.h"
#include "parser/qor/lower_name.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/templates.h"
#include "parser/qor/trans_corresp.h"
#include "parser/qor/trans_unit.h"
#include "parser/qor/types.h"
#include "parser/qor_specific/PaBlockScopes.h"
#include "parser/qor_specific/PaInitializerQor.h"
#include "parser/qor_specific/PaQor.h"
#include "parser/qor_specific/PaTargetControl.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Incremented before use, so the first symbol gets serial 1 and serial 0 never names a symbol.
uint32_t next_symbol_serial = 0;

// Entity flags of the correspondence header (flag byte 1).
constexpr uint8_t kEntityHasPragmas = 0x40;
constexpr uint8_t kEntityLocal = 0x80;
// Routine-type supplement: the inline flag of its first flag byte.
constexpr uint8_t kSupplementInline = 0x08;
// The longest rendering of a constant a name keeps.
constexpr size_t kConstantNameLength = 200;

// Reports an inconsistency as an internal error; the callers here then return null or leave the
// entry unchanged if the report returns.
void Report(const char* category, const char* text) {
    MsConsole::Instance().ReportInternalError(category, text);
}

// Output callback for the front end's formatter. It relies on output_data being a std::string,
// which TextBlock sets up, and appends because one rendering may arrive in several pieces.
void AppendText(const char* text, an_output_control_block* block) {
    static_cast<std::string*>(block->output_data)->append(text);
}

// Text rendered by the front end into a string.
class TextBlock {
public:
    // The control block keeps a pointer to this object's own text_, so a TextBlock has to stay
    // where it was built: a copy would go on writing into the string of the original.
    TextBlock() {
        init_output_control_block(&block_);
        block_.output_text = AppendText;
        block_.output_data = &text_;
    }
    // Taking the address of a TextBlock yields the control block, so it can be passed as &block to
    // the form_ functions like a plain control block.
    an_output_control_block* operator&() { return &block_; }
    const std::string& Text() const { return text_; }

private:
    an_output_control_block block_;
    std::string text_;
};

// A bit of a 128-bit attribute set kept in 16 bytes or four words.
bool TestBit(const uint8_t* bytes, int bit) { return (bytes[bit / 8] >> (bit % 8)) & 1u; }
// Changes one bit and leaves the rest of the set alone. Bit 10, for example, lives in byte 10 / 8
// = 1 under the mask 1 << 2.
void SetBit(uint8_t* bytes, int bit, bool on) {
    if (on)
        bytes[bit / 8] = uint8_t(bytes[bit / 8] | (1u << (bit % 8)));
    else
        bytes[bit / 8] = uint8_t(bytes[bit / 8] & ~(1u << (bit % 8)));
}

// The bit of object attribute (side, number) in an attribute set; -1 when it
// has none. A bit beyond the set is a broken table.
int ObjectAttributeBit(bool dataSide, unsigned number, int line) {
    // The line argument takes no part in the lookup; it is passed on to the assertion when the
    // table yields a bit of 128 or more. Callers have to test for -1 before they index a set with
    // the result.
    int bit = PaKeywordIdOfNumber(PaKeywordTable::kObjectAttribute, dataSide, number);
    if (bit >= 128)
        assertion_failed("qor_specific/PaSymbolQor", line, nullptr, nullptr);
    return bit;
}

// Copies the text, with its terminator, into front-end region 0, so the IL entry does not depend
// on the lifetime of the caller's string. Null stays null, which is how a segment name is cleared.
char* CopyText(const char* text) {
    if (!text)
        return nullptr;
    size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(alloc_in_region(0, n));
    std::memcpy(copy, text, n);
    return copy;
}

// Converts both ends of a front-end range separately to the translator's source positions.
DiSourceRange RangeOf(const a_source_range& range) {
    return DiSourceRange(ToDiSourcePosition(&range.start), ToDiSourcePosition(&range.end));
}

// Creation order of the symbols, for maps that must not depend on addresses.
std::map<uint32_t, unsigned long>& UnnamedNumbers() {
    // Keyed by serial and not by pointer, so the numbering follows from the order of requests and
    // repeats from run to run.
    static std::map<uint32_t, unsigned long> numbers;
    return numbers;
}

} // namespace

// ---------------------------------------------------------------------------
// PaSymbol

// The symbols by serial, for records that name a symbol by its number. Never
// destroyed: symbols held by other static objects may end after it would.
std::vector<PaSymbol*>& SymbolsBySerial() {
    // Allocated once and deliberately left allocated at exit, so that a late ~PaSymbol still finds
    // a live vector.
    static auto* symbols = new std::vector<PaSymbol*>;
    return *symbols;
}

// A symbol without an IL symbol still gets a serial and a slot in the table.
PaSymbol::PaSymbol() : PaSymbol(nullptr) {}
// Registers the new symbol under its serial. The table grows just far enough: with serial 5 and
// five slots (0 to 4) it is resized to six, and new slots start as null.
PaSymbol::PaSymbol(a_symbol* symbol) : il_(symbol), serial_(++next_symbol_serial) {
    std::vector<PaSymbol*>& symbols = SymbolsBySerial();
    if (symbols.size() <= serial_)
        symbols.resize(size_t(serial_) + 1, nullptr);
    symbols[serial_] = this;
}

// Empties the slot but does not reuse the serial, so a record that still holds the number of a
// destroyed symbol finds null and not some other symbol.
PaSymbol::~PaSymbol() {
    std::vector<PaSymbol*>& symbols = SymbolsBySerial();
    if (serial_ < symbols.size())
        symbols[serial_] = nullptr;
}

// Returns null for serial 0, for a number not given out yet and for a symbol that has been
// destroyed, so the caller has to check.
PaSymbol* PaSymbol::FromSerial(uint32_t serial) {
    const std::vector<PaSymbol*>& symbols = SymbolsBySerial();
    return serial < symbols.size() ? symbols[serial] : nullptr;
}

// Falls back to an empty string when a link in the chain is missing, so the result is never null
// here, unlike RawName in the derived class.
const char* PaSymbol::Name() {
    return il_ && il_->header && il_->header->text ? il_->header->text : "";
}

const char* PaSymbol::AttributeNameText(unsigned n) { return PaDataAttributeName(n); }
const char* PaSymbol::FunctionAttributeNameText(unsigned n) { return PaFunctionAttributeName(n); }
PaSymbolPragmaIterator PaSymbol::PragmasBegin() { return PaSymbolPragmaIterator(); }

// The base class has no block to offer. A class whose BlockScope can be asked for has to override
// this; otherwise the check fails.
DiBlock* PaSymbolExpanded::BlockScope() {
    GeCheck(false, "not available: PaSymbolExpanded::BlockScope()");
    return nullptr;
}

// Numbers start at 0 and are given out on the first request for a symbol. Later requests find the
// existing entry and leave the counter alone, so a symbol keeps one number, and with it one
// "<Unnamed n>" name.
unsigned long PaUnnamedSymbolNumber(const PaSymbol* symbol) {
    static unsigned long counter = 0;
    auto [it, inserted] = UnnamedNumbers().emplace(symbol->Serial(), counter);
    if (inserted)
        ++counter;
    return it->second;
}

// ---------------------------------------------------------------------------
// PaSymbolQor

a_source_corresp* PaSymbolQor::Header() { return static_cast<a_source_corresp*>(Entity()); }

// For callers that need the symbol to exist: a missing header or symbol is reported as an internal
// error before null is returned. IlSymbol makes the same lookup silently.
a_symbol* PaSymbolQor::SymbolEntry() {
    a_source_corresp* h = Header();
    if (!h || !h->symbol) {
        Report("PaSymbolQor", "Failed to find corresponding a_symbol_ptr");
        return nullptr;
    }
    return h->symbol;
}

// The const_cast is needed because Header() is not a const method; nothing is modified here.
a_symbol* PaSymbolQor::IlSymbol() const {
    a_source_corresp* h = const_cast<PaSymbolQor*>(this)->Header();
    return h ? h->symbol : nullptr;
}

const char* PaSymbolQor::RawName() {
    a_source_corresp* h = Header();
    return h ? h->name : nullptr;
}

// Global here means neither local to a block nor a member of a class. Without a header the answer
// is false, and IsLocal is then false as well, so the two are not exact opposites.
bool PaSymbolQor::IsGlobal() {
    a_source_corresp* h = Header();
    return h && !(h->flags1 & kEntityLocal) && !(h->flags2 & scf2_class_member);
}

// Defaults for kinds without storage of their own. Kinds that have a storage class override both
// this and IsExternal, and DeclarationText relies on the overrides to choose its prefix.
bool PaSymbolQor::IsStatic() { return false; }
bool PaSymbolQor::IsExternal() { return false; }

// A header alone is not enough: an entry whose header has no front-end symbol counts as unnamed,
// and Name() then gives it a numbered placeholder.
bool PaSymbolQor::HasNoEntity() {
    a_source_corresp* h = Header();
    return !h || !h->symbol;
}

bool PaSymbolQor::IsLocal() {
    a_source_corresp* h = Header();
    return h && (h->flags1 & kEntityLocal);
}

int PaSymbolQor::Access() {
    a_source_corresp* h = Header();
    return h ? PaEntityAccess(h) : 0;
}

PaStructureType* PaSymbolQor::MemberClass() {
    a_source_corresp* h = Header();
    return h ? PaEntityMemberClass(h) : nullptr;
}

// Blocks record their symbols by the symbol's own address, which is not this
// class's address under virtual inheritance.
DiBlock* PaSymbolQor::BlockScope() {
    return PaBlockScopes::BlockOfScope(static_cast<PaSymbol*>(this));
}

namespace {

// The routine type's parameter list follows the name unless the routine has
// C linkage rules.
void AppendParameters(std::string& text, a_type* routineType) {
    // Typedefs around the routine type are skipped first, so that form_param_list gets the routine
    // type itself.
    TextBlock block;
    form_param_list(f_skip_typerefs(routineType), &block);
    text += block.Text();
}

} // namespace

// The name used in output, chosen in a fixed order: a special name, a placeholder for an entry
// without a symbol, the stored name, and last a rendering by the front end. The returned pointer
// refers to name_ and is good only until the next Name() call on this symbol, so a caller that
// keeps the name has to copy it.
const char* PaSymbolQor::Name() {
    name_ = SpecialName();
    if (!name_.empty())
        return name_.c_str();
    // This test has to come before the header is used below, since it is what rules out a null
    // header. The buffer of 48 bytes holds the text around the number and the longest 64-bit
    // decimal of 20 digits.
    if (HasNoEntity()) {
        char text[48];
        std::snprintf(text, sizeof text, "<Unnamed %lu>", PaUnnamedSymbolNumber(this));
        name_ = text;
        return name_.c_str();
    }
    a_source_corresp* h = Header();
    // The header is flagged to use its alternate name but has none, so the stored name is taken
    // directly and not rendered.
    if (!h->alternate_name && (h->flags2 & scf2_use_alternate_name) && h->name) {
        name_ = h->name;
        return name_.c_str();
    }
    // Null for symbols that are not routines. The steps below use it both to recognise a routine
    // and to reach its type.
    PaFunctionSymbolQor* function = FunctionQor();
    // A lowered C++ unit names its entities for the linker: by their mangled
    // names, and routines that keep their names (main, C linkage) plainly.
    if (h->name && ((h->flags4 & scf4_mangled) || (function && language_dialect == ld_cplusplus))) {
        name_ = h->name;
        return name_.c_str();
    }
    TextBlock block;
    form_name(Entity(), NameEntityKind(), &block);
    name_ = block.Text();
    if (function && !function->LinkageRule())
        AppendParameters(name_, function->Routine()->type);
    return name_.c_str();
}

// The name for messages prefers the source spelling: the alternate name if there is one, then the
// stored name unless the header is flagged to use an alternate. What remains falls back to Name(),
// which also overwrites name_.
const char* PaSymbolQor::DisplayName() {
    a_source_corresp* h = Header();
    if (h && h->alternate_name)
        displayName_ = h->alternate_name;
    else if (h && h->name && !(h->flags2 & scf2_use_alternate_name))
        displayName_ = h->name;
    else
        displayName_ = Name();
    return displayName_.c_str();
}

// Without a header the range is empty. With only the header's position to go by, both ends are
// that one point, so callers must not expect the range to span the identifier.
DiSourceRange PaSymbolQor::Position() {
    a_source_corresp* h = Header();
    if (!h)
        return DiSourceRange();
    // A definition's record can come without the identifier's range; the
    // header's position stands in for it then.
    if (h->decl_position && h->decl_position->identifier_range.start.seq != 0)
        return RangeOf(h->decl_position->identifier_range);
    DiSourcePosition at = ToDiSourcePosition(&h->position);
    return DiSourceRange(at, at);
}

// The stretch of source where the symbol can be seen. A symbol that is not local is visible from
// its declaration to the end of the source; a local one up to the end of its block.
DiSourceRange PaSymbolQor::VisibilityRange() {
    DiSourcePosition start = Position().Start();
    if (!IsLocal())
        return DiSourceRange(start, DiSourcePosition::sEnd);
    // Without a known block, or a block without an opening statement, the extent cannot be told,
    // and an empty range at the declaration is returned.
    DiBlock* block = BlockScope();
    if (!block || !block->OpeningStatement())
        return DiSourceRange(start, start);
    DiSourceRange extent = block->OpeningStatement()->Extent();
    // A missing position, or one before the block such as a parameter's, is moved up to the start
    // of the block, so the range never begins outside it.
    if (start.IsNone() || start.Less(extent.Start()))
        start = extent.Start();
    return DiSourceRange(start, extent.End());
}

bool PaSymbolQor::HasAssociatedPragmas() {
    a_source_corresp* h = Header();
    return h && (h->flags1 & kEntityHasPragmas);
}

PaSymbolPragmaIterator PaSymbolQor::PragmasBegin() {
    GeCheck(HasAssociatedPragmas(), "Must check if has associated pragmas before calling here");
    a_scope* scope = nullptr;
    a_source_corresp* h = Header();
    bool withParent = h && !(h->flags2 & scf2_class_member) && h->parent.namespace_entry;
    // A scope is looked up only for local symbols and for non-members with a parent namespace. In
    // other cases it stays null, and the class type, if there is one, is supplied later by the
    // iterator itself.
    if (IsLocal() || withParent) {
        a_symbol* symbol = IlSymbol();
        if (symbol)
            scope = PaScopeOfNumber(symbol->scope_number);
    }
    return PaSymbolPragmaIterator(this, scope);
}

// Appends to the text and does not replace it. At most one storage word is written, with static
// taking precedence; the type then wraps itself around the name, because a C declarator can have
// parts on both sides of it.
void PaSymbolQor::DeclarationText(std::string& text) {
    if (IsStatic())
        text += "static ";
    else if (!IsDefined())
        text += "extern ";
    PaType* type = Type();
    std::string name = Name();
    text += type ? type->DeclarationText(name) : name;
}

// ---------------------------------------------------------------------------
// Variables and constants used as objects

PaVariableSymbolQor::PaVariableSymbolQor(a_variable* variable, a_constant* constant)
    : variable_(variable), constant_(constant) {}

PaVariableSymbolQor::~PaVariableSymbolQor() = default;

// The object stands either for a variable or for a constant, and the factory sets exactly one of
// the two pointers. The methods below test variable_ and take the constant when it is null, so
// both being null would break Header() and Type().
void* PaVariableSymbolQor::Entity() {
    return variable_ ? static_cast<void*>(variable_) : static_cast<void*>(constant_);
}

a_source_corresp* PaVariableSymbolQor::Header() {
    return variable_ ? &variable_->source_corresp : &constant_->source_corresp;
}

PaType* PaVariableSymbolQor::Type() {
    return PaTypeOf(variable_ ? variable_->type : constant_->type);
}

bool PaVariableSymbolQor::IsGlobal() { return PaSymbolQor::IsGlobal(); }

// A static inside a function does not count here, since IsGlobal excludes local entries;
// DeclarationText therefore writes no "static" for it.
bool PaVariableSymbolQor::IsStatic() {
    return variable_ && variable_->storage_kind == 1 && IsGlobal();
}

bool PaVariableSymbolQor::IsExternal() {
    return variable_ && (variable_->storage_kind == 0 || variable_->storage_kind == 3);
}

// The this parameter has a name of its own, "this", so it must not be treated as an unnamed entry
// even when its header has no symbol.
bool PaVariableSymbolQor::HasNoEntity() {
    if (IsThisParameter())
        return false;
    return PaSymbolQor::HasNoEntity();
}

// A variable is defined unless its storage kind is 0. A constant is defined unless it is the
// address of a segment, which is the same test as PaIsSegmentSymbol.
bool PaVariableSymbolQor::IsDefined() {
    if (variable_)
        return variable_->storage_kind != 0;
    bool segment = constant_->kind == ck_address &&
                   constant_->variant.address.kind == abk_segment &&
                   constant_->variant.address.segment;
    return !segment;
}

// Variables that do not behave like ordinary source objects: local ones of storage kind 3, those
// at an absolute address, those with the vendor flag, and those whose name begins with "__TID_".
// MayBeRemoved treats them differently from other variables.
bool PaVariableSymbolQor::IsCompilerSpecial() {
    if (!variable_)
        return false;
    if (variable_->storage_kind == 3 && IsLocal())
        return true;
    if (HasAbsoluteAddress() || (variable_->vendor_flags_b & 0x02))
        return true;
    const char* name = variable_->source_corresp.name;
    return name && std::strncmp(name, "__TID_", 6) == 0;
}

// Names that do not come from the header. An empty result tells Name() and DisplayName() to go on
// with the ordinary rules.
std::string PaVariableSymbolQor::SpecialName() {
    if (IsThisParameter())
        return "this";
    if (!variable_ && PaSymbolQor::HasNoEntity()) {
        TextBlock block;
        form_constant(constant_, FALSE, &block);
        std::string text = block.Text();
        // Only the rendered value is cut. With the 10 characters of "<Constant " and the closing
        // bracket, the whole name is at most 211 characters long, so two long constants that begin
        // alike can share a name.
        if (text.size() > kConstantNameLength)
            text.resize(kConstantNameLength);
        return "<Constant " + text + ">";
    }
    return std::string();
}

const char* PaVariableSymbolQor::Name() {
    // A local register variable's asm name names its register, not a label.
    if (variable_ && (variable_->flags & vf_other_text) && variable_->other_text_1 &&
        variable_->storage_kind != 2 && variable_->storage_kind != 4 && SpecialName().empty()) {
        name_ = variable_->other_text_1;
        return name_.c_str();
    }
    return PaSymbolQor::Name();
}

// A special name wins here as it does in Name(), so messages and output agree on "this" and on
// unnamed constants.
const char* PaVariableSymbolQor::DisplayName() {
    std::string special = SpecialName();
    if (!special.empty()) {
        displayName_ = special;
        return displayName_.c_str();
    }
    return PaSymbolQor::DisplayName();
}

const char* PaVariableSymbolQor::AttributeNameText(unsigned n) { return PaDataAttributeName(n); }

void PaVariableSymbolQor::DeclarationText(std::string& text) {
    if (IsStatic())
        text += "static ";
    else if (!IsDefined())
        text += "extern ";
    // The bound is inclusive: for a variable n runs from 0 to 29, which are attribute numbers 2 to
    // 31. For a constant the count is 0, and the single pass finds nothing because HasAttribute
    // answers false.
    for (unsigned n = 0; n <= AttributeCount(); ++n) {
        if (HasAttribute(n))
            text += std::string(AttributeNameText(n) ? AttributeNameText(n) : "") + " ";
    }
    // The numbers of the interface start after no_init and root.
    if (HasAttributeNoInit())
        text += std::string(PaKeywordText(PaKeywordTable::kObjectAttribute,
                                          unsigned(ObjectAttributeBit(true, 0, __LINE__)))) +
                " ";
    // The attribute test succeeds only when the table has a bit for the number, so the bit is
    // never -1 when it is converted to unsigned. The same holds for no_init above.
    if (HasAttributeRoot())
        text += std::string(PaKeywordText(PaKeywordTable::kObjectAttribute,
                                          unsigned(ObjectAttributeBit(true, 1, __LINE__)))) +
                " ";
    PaType* type = Type();
    std::string name = Name();
    text += type ? type->DeclarationText(name) : name;
}

// Writes into the IL entry itself, so the new type is seen wherever the front end's entry is read.
// The type must not be null. An initializer already made keeps the size computed from the former
// type.
PaType* PaVariableSymbolQor::SetType(PaType* type) {
    if (variable_)
        variable_->type = type->IlType();
    else
        constant_->type = type->IlType();
    return type;
}

// An explicit alignment replaces that of the type, and a GNU attribute can then raise the result
// but not lower it. Explicit 2 with a GNU value of 8 gives 8; explicit 8 with a GNU value of 4
// stays 8.
uint64_t PaVariableSymbolQor::Alignment() {
    uint64_t alignment = 1;
    if (variable_ && variable_->explicit_alignment) {
        alignment = variable_->explicit_alignment;
    } else {
        PaType* type = Type();
        alignment = type ? type->Alignment() : 1;
    }
    // A GNU aligned attribute only makes the object's alignment stricter.
    if (variable_)
        if (a_gnu_entity_attributes* gnu = variable_gnu_attributes(variable_, FALSE))
            alignment = std::max<uint64_t>(alignment, gnu->alignment);
    return alignment;
}

// Rounds the size up to a multiple of the alignment. Size 10 at alignment 4 gives (10 + 3) / 4 = 3
// units, so 12; a size of 12 stays 12, and 0 stays 0.
uint64_t PaVariableSymbolQor::AlignedSize() {
    PaType* type = Type();
    uint64_t size = type ? type->Size() : 0;
    uint64_t alignment = Alignment();
    // Keeps the division below from dividing by zero; the size is then returned without rounding.
    if (alignment == 0)
        return size;
    return (size + alignment - 1) / alignment * alignment;
}

bool PaVariableSymbolQor::HasFlagA6() { return variable_ && (variable_->vendor_flags_a & 0x40); }
bool PaVariableSymbolQor::HasFlagA5() { return variable_ && (variable_->vendor_flags_a & 0x20); }

// Storage kinds 0, 1 and 3 are static storage, and 2 and 5 are automatic. Kind 4 is in neither
// group, so one answer cannot be derived by negating the other.
bool PaVariableSymbolQor::IsStaticStorage() {
    if (!variable_)
        return true;
    uint8_t k = variable_->storage_kind;
    return k == 0 || k == 1 || k == 3;
}

bool PaVariableSymbolQor::IsAutomatic() {
    return variable_ && (variable_->storage_kind == 2 || variable_->storage_kind == 5);
}

bool PaVariableSymbolQor::HasAllocation() {
    if (!variable_)
        return true;
    return variable_->byte_1 != 0 && variable_->byte_1 != 3;
}

// Made on the first request: over the constant itself, or over the
// variable's initialization as the front end records it.
PaInitializer* PaVariableSymbolQor::Initializer() {
    // The initializer is made once and kept. The aligned size passed to it is that of the first
    // request, so type and alignment should be settled before the first call.
    if (!initializer_) {
        if (!variable_) {
            initializer_ = std::make_unique<PaInitializerQor>(1, constant_, AlignedSize());
        } else {
            void** slot = nullptr;
            // The slot is read as a constant only for kind 1. For other kinds the initializer gets
            // the kind and a null constant, so what the slot holds is not misread.
            uint8_t kind = local_static_init_info(variable_, scope_, &slot);
            a_constant* constant = kind == 1 && slot ? static_cast<a_constant*>(*slot) : nullptr;
            initializer_ = std::make_unique<PaInitializerQor>(kind, constant, AlignedSize());
        }
    }
    return initializer_.get();
}

bool PaVariableSymbolQor::HasInitializer() {
    if (!variable_)
        return constant_ != nullptr;
    // A local static keeps its initial value in its scope's records.
    void** slot = nullptr;
    // Asks the front end afresh and does not look at the cached initializer, so the call neither
    // creates one nor depends on one. Kind 1 with an empty slot counts as no initializer.
    return local_static_init_info(variable_, scope_, &slot) == 1 && slot && *slot;
}

// The check applies to constants too, but only a variable has a place to store the value, so for a
// constant the call changes nothing.
void PaVariableSymbolQor::SetAlignment(uint64_t alignment) {
    PaType* type = Type();
    GeCheck(!type || alignment >= type->Alignment(),
            "Cannot set object alignment to less than type alignment");
    if (variable_)
        variable_->explicit_alignment = alignment;
}

bool PaVariableSymbolQor::HasExplicitAlignment() {
    return variable_ && variable_->explicit_alignment != 0;
}

// The interface number n is shifted by 2, because numbers 0 and 1 are no_init and root, which have
// accessors of their own. A number without a bit in the keyword table reads as not set.
bool PaVariableSymbolQor::HasAttribute(unsigned n) {
    if (!variable_)
        return false;
    int bit = ObjectAttributeBit(true, n + 2, 1372);
    return bit >= 0 && TestBit(variable_->bytes_1, bit);
}

// Quietly ignores constants and numbers without a bit, unlike the no_init and root setters, which
// fail a check on a constant.
void PaVariableSymbolQor::SetAttribute(unsigned n) {
    int bit = ObjectAttributeBit(true, n + 2, 1381);
    if (variable_ && bit >= 0)
        SetBit(variable_->bytes_1, bit, true);
}

void PaVariableSymbolQor::ClearAttribute(unsigned n) {
    int bit = ObjectAttributeBit(true, n + 2, 1390);
    if (variable_ && bit >= 0)
        SetBit(variable_->bytes_1, bit, false);
}

unsigned PaVariableSymbolQor::AttributeCount() { return variable_ ? 29 : 0; }

bool PaVariableSymbolQor::HasFlagC1() { return variable_ && (variable_->vendor_flags_c & 0x02); }

// Constants are read-only. For a variable the vendor flag and byte_1 equal to 2 overrule the type;
// otherwise the type must be const and not volatile, since a volatile object may change even when
// the program cannot write it.
bool PaVariableSymbolQor::IsReadOnly() {
    if (!variable_)
        return true;
    if ((variable_->vendor_flags_c & vvfc_not_read_only) || variable_->byte_1 == 2)
        return false;
    PaType* type = Type();
    return type && type->IsConst() && !type->IsVolatile();
}

// True when the object's address may be zero: it is placed at absolute address 0, or it is weak
// and may stay undefined at link time. A comparison of its address with null must then not be
// folded away.
bool PaVariableSymbolQor::MayLackStorage() {
    if (!variable_)
        return false;
    if (variable_->has_absolute_address && variable_->absolute_address == 0)
        return true;
    a_gnu_entity_attributes* attributes = variable_gnu_attributes(variable_, FALSE);
    return attributes && (attributes->flags & gaf_weak) != 0;
}

bool PaVariableSymbolQor::HasAbsoluteAddress() {
    return variable_ && variable_->has_absolute_address;
}

uint64_t PaVariableSymbolQor::AbsoluteAddress() {
    return HasAbsoluteAddress() ? variable_->absolute_address : 0;
}

// Keeps the low 32 bits of the address: 0x100000010 is stored as 0x10. With flag false the address
// is still stored, but AbsoluteAddress answers 0.
void PaVariableSymbolQor::SetAbsoluteAddress(bool flag, uint64_t address) {
    if (!variable_)
        return;
    variable_->has_absolute_address = flag ? 1 : 0;
    variable_->absolute_address = address & 0xFFFFFFFFu;
}

const char* PaVariableSymbolQor::SegmentName() {
    return variable_ ? variable_->segment_name : nullptr;
}

// The IL entry gets its own copy, so the caller may release its text after the call. Passing null
// removes the segment name.
void PaVariableSymbolQor::SetSegmentName(const char* text) {
    if (variable_)
        variable_->segment_name = CopyText(text);
}

namespace {

// Takes attribute numbers as the keyword table counts them, without the shift by 2 that
// HasAttribute applies.
bool TestNumber(a_variable* variable, unsigned number, int line) {
    int bit = ObjectAttributeBit(true, number, line);
    return variable && bit >= 0 && TestBit(variable->bytes_1, bit);
}

// Setting or clearing on a constant is a caller's error and fails the check with the given
// message; there is no attribute set to write to. A number without a bit is passed over.
void SetNumber(a_variable* variable, unsigned number, bool on, const char* constantCheck,
               int line) {
    if (!variable) {
        GeCheck(false, "%s", constantCheck);
        return;
    }
    int bit = ObjectAttributeBit(true, number, line);
    if (bit >= 0)
        SetBit(variable->bytes_1, bit, on);
}

} // namespace

bool PaVariableSymbolQor::HasAttributeNoInit() { return TestNumber(variable_, 0, 1372); }
void PaVariableSymbolQor::ClearAttributeNoInit() {
    SetNumber(variable_, 0, false, "ClearAttributeNoInit on a constant", 1390);
}
void PaVariableSymbolQor::SetAttributeNoInit() {
    SetNumber(variable_, 0, true, "SetAttributeNoInit on a constant", 1381);
}
bool PaVariableSymbolQor::HasAttributeRoot() { return TestNumber(variable_, 1, 1372); }
void PaVariableSymbolQor::ClearAttributeRoot() {
    SetNumber(variable_, 1, false, "ClearAttributeRoot on a constant", 1390);
}
void PaVariableSymbolQor::SetAttributeRoot() {
    SetNumber(variable_, 1, true, "SetAttributeRoot on a constant", 1381);
}

// Decides whether an unused variable may be dropped. The tests run from the cheap local ones to
// the question put to the target, and one reason to keep the variable is enough to end the search.
bool PaVariableSymbolQor::MayBeRemoved() {
    if (!variable_)
        return false;
    // With discarding of unused publics switched off, a variable of storage kind 3 is kept,
    // because another module may refer to it. The compiler-special ones are the exception, unless
    // bit 0x02 of value_1 is set.
    if (variable_->storage_kind == 3 && !PaQor::DiscardUnusedPublics()) {
        if (!IsCompilerSpecial())
            return false;
        if (variable_->value_1 & 0x02)
            return false;
    }
    if (HasAttributeRoot())
        return false;
    if (variable_->vendor_flags_a & vvfa_keep_definition)
        return false;
    // If the target control cannot answer, the variable is kept: keeping an unused one costs
    // space, while dropping a used one breaks the link.
    try {
        return PaQor::TargetControl().VariableMayBeRemoved(this);
    } catch (const PaTargetControl::Failure&) {
        return false;
    }
}

bool PaVariableSymbolQor::HasFlagW0OrB7() {
    return variable_ && ((variable_->value_1 & 0x01) || (variable_->vendor_flags_b & 0x80));
}

bool PaVariableSymbolQor::IsThisParameter() {
    return variable_ && (variable_->vendor_flags_b & vvfb_object_parameter);
}

// ---------------------------------------------------------------------------
// Routines

namespace {

// Looks through typedefs and returns null for a null type or one that is not a routine, so callers
// need just the one test.
a_routine_type_supplement* SupplementOf(a_type* type) {
    a_type* t = type ? f_skip_typerefs(type) : nullptr;
    return t && t->kind == tk_routine ? t->variant.routine.extra_info : nullptr;
}

} // namespace

PaFunctionSymbolQor::PaFunctionSymbolQor(a_routine* routine) : routine_(routine) {}

// Dereferences routine_ without a check. The factory makes no object for a null routine, which is
// what this relies on.
a_source_corresp* PaFunctionSymbolQor::Header() { return &routine_->source_corresp; }

PaType* PaFunctionSymbolQor::Type() { return PaTypeOf(routine_->type); }

// Class membership alone decides. Unlike the base version, a routine declared inside a block still
// counts as global.
bool PaFunctionSymbolQor::IsGlobal() {
    return !(routine_->source_corresp.flags2 & scf2_class_member);
}

bool PaFunctionSymbolQor::IsStatic() { return routine_->storage_kind == 1; }

bool PaFunctionSymbolQor::IsExternal() {
    return routine_->storage_kind == 0 || routine_->storage_kind == 3;
}

// A routine counts as defined if it has an IL region of its own or if its header is marked as
// defined; either is enough.
bool PaFunctionSymbolQor::IsDefined() {
    return (routine_->flags2 & rf2_has_own_region) ||
           (routine_->source_corresp.flags3 & scf3_defined);
}

// Storage kind 3 together with an inline request counts as special, as do the vendor flag
// combinations below: 0x10 counts only while 0x20 is clear.
bool PaFunctionSymbolQor::IsCompilerSpecial() {
    if (routine_->storage_kind == 3 && IsInlineRequested())
        return true;
    if ((routine_->vendor_flags_s & 0x10) && !(routine_->vendor_flags_s & 0x20))
        return true;
    return routine_->vendor_flags_t & 0x01;
}

// A GNU built-in that stands for a C library function is a call of that
// function: "__builtin_memcpy" links against "memcpy".
std::string PaFunctionSymbolQor::SpecialName() {
    static const char* const library[] = {
        "abort",   "abs",    "bcmp",    "bzero",   "cos",     "cosf",    "exit",    "_exit",
        "_Exit",   "exp",    "expf",    "fabs",    "fabsf",   "ffs",     "fprintf", "fputc",
        "fputs",   "fwrite", "index",   "labs",    "llabs",   "log",     "logf",    "memcmp",
        "memcpy",  "memset", "printf",  "putchar", "puts",    "rindex",  "sin",     "sinf",
        "snprintf", "sprintf", "sqrt",  "sqrtf",   "strcat",  "strchr",  "strcmp",  "strcpy",
        "strcspn", "strlen", "strncat", "strncmp", "strncpy", "strpbrk", "strrchr", "strspn",
        "strstr",  "vprintf", "vsprintf", "vsnprintf"};
    static const char prefix[] = "__builtin_";
    const char* name = routine_->source_corresp.name;
    // The routine must be a front-end built-in as well as carry the prefix, so a user's own
    // function with such a name keeps it.
    if (!routine_builtin_kind(routine_) || !name ||
        std::strncmp(name, prefix, sizeof prefix - 1) != 0)
        return std::string();
    // Skips the 10 characters of the prefix: "__builtin_strlen" leaves "strlen", which the table
    // then has to contain.
    const char* plain = name + sizeof prefix - 1;
    // A trap ends the program the way abort does.
    if (std::strcmp(plain, "trap") == 0)
        return "abort";
    for (const char* function : library)
        if (std::strcmp(plain, function) == 0)
            return plain;
    // A built-in outside the table gets no special name and is named by the ordinary rules, prefix
    // included.
    return std::string();
}

// The routine's own other_text_1 wins over the general naming rules, but a library built-in keeps
// its library name even when such a text is present.
const char* PaFunctionSymbolQor::Name() {
    if (routine_ && routine_->other_text_1 && SpecialName().empty()) {
        name_ = routine_->other_text_1;
        return name_.c_str();
    }
    return PaSymbolQor::Name();
}

// A routine without either name is described by its special kind. Named routines, and unnamed ones
// that match none of the cases, go on to the general rules.
const char* PaFunctionSymbolQor::DisplayName() {
    a_source_corresp& h = routine_->source_corresp;
    if (!h.name && !h.alternate_name) {
        switch (routine_->special_kind) {
        case sfk_constructor:
            return displayName_ = "<Constructor>", displayName_.c_str();
        case sfk_destructor:
            return displayName_ = "<Destructor>", displayName_.c_str();
        case sfk_conversion:
            return displayName_ = "<Conversion>", displayName_.c_str();
        case sfk_operator: {
            // The stored operator number is one higher than the index into opname_names: 1 selects
            // entry 0, and 0 becomes -1, which the range test rejects. The general rules then
            // supply the name.
            int op = int(routine_->special_kind_data) - 1;
            if (op >= 0 && op < number_of_opname_kinds && opname_names[op]) {
                displayName_ = opname_names[op];
                return displayName_.c_str();
            }
            break;
        }
        default:
            break;
        }
    }
    return PaSymbolQor::DisplayName();
}

const char* PaFunctionSymbolQor::FunctionAttributeNameText(unsigned n) {
    return PaFunctionAttributeName(n);
}

void PaFunctionSymbolQor::DeclarationText(std::string& text) {
    if (IsStatic())
        text += "static ";
    else if (!IsDefined())
        text += "extern ";
    // These are the numbered attributes that start after the three with accessors of their own; of
    // those three, only attribute 0 is written, as "__intrinsic".
    for (unsigned n = 0; n <= AttributeCount(); ++n) {
        if (HasAttribute(n)) {
            const char* name = FunctionAttributeNameText(n);
            text += std::string(name ? name : "") + " ";
        }
    }
    if (HasAttribute0())
        text += "__intrinsic ";
    int special = SpecialKind();
    if (special == 1 || special == 2 || special == 4) {
        // A constructor, a destructor or an operator is written as declared:
        // the qualifiers of its type, its name and its parameters, with no
        // result type.
        a_type* type = routine_->type;
        // Walks the typedef chain from the outside in and writes the qualifiers found at each
        // level, since skipping straight to the routine type would lose them.
        for (a_type* level = type; level && level->kind == tk_typeref;
             level = level->variant.typeref.type) {
            TextBlock qualifiers;
            form_type_qualifiers(level->variant.typeref.qualifiers, TRUE, &qualifiers);
            text += qualifiers.Text();
        }
        TextBlock name;
        form_name(routine_, 11, &name);
        TextBlock parameters;
        form_param_list(type, &parameters);
        text += name.Text() + parameters.Text();
        return;
    }
    PaType* type = Type();
    std::string name = Name();
    text += type ? type->DeclarationText(name) : name;
}

// Changes the routine's IL entry directly, so the type must not be null and later questions about
// linkage or membership are answered from the new type.
PaType* PaFunctionSymbolQor::SetType(PaType* type) {
    routine_->type = type->IlType();
    return type;
}

// The routine the front end records: the program's main routine.
bool PaFunctionSymbolQor::IsRecordedRoutine() { return routine_ == main_routine; }

// Recognised by the vendor flag together with "__sti__" in the rendered name. The flag and the
// entity are tested first, so most routines are answered without rendering a name.
bool PaFunctionSymbolQor::IsStaticInitializer() {
    if (!(routine_->vendor_flags_f & 0x40) || HasNoEntity())
        return false;
    TextBlock block;
    form_name(routine_, 7, &block);
    return block.Text().find("__sti__") != std::string::npos;
}

namespace {

// The routine's attribute words are viewed as bytes here and in SetFunctionNumber, so a bit
// written by one is found by the other.
bool TestFunctionNumber(a_routine* routine, unsigned number) {
    int bit = ObjectAttributeBit(false, number, 1372);
    return bit >= 0 && TestBit(reinterpret_cast<const uint8_t*>(routine->function_attributes), bit);
}

void SetFunctionNumber(a_routine* routine, unsigned number, bool on, int line) {
    int bit = ObjectAttributeBit(false, number, line);
    if (bit >= 0)
        SetBit(reinterpret_cast<uint8_t*>(routine->function_attributes), bit, on);
}

} // namespace

// Interface numbers begin after attributes 0, 1 and 2, so n = 0 means attribute number 3. The
// accessors for those three pass their number unshifted.
bool PaFunctionSymbolQor::HasAttribute(unsigned n) { return TestFunctionNumber(routine_, n + 3); }
void PaFunctionSymbolQor::SetAttribute(unsigned n) { SetFunctionNumber(routine_, n + 3, true, 1381); }
void PaFunctionSymbolQor::ClearAttribute(unsigned n) {
    SetFunctionNumber(routine_, n + 3, false, 1390);
}
bool PaFunctionSymbolQor::HasAttribute0() { return TestFunctionNumber(routine_, 0); }
void PaFunctionSymbolQor::SetAttribute0() { SetFunctionNumber(routine_, 0, true, 1381); }
void PaFunctionSymbolQor::ClearAttribute0() { SetFunctionNumber(routine_, 0, false, 1390); }
bool PaFunctionSymbolQor::HasAttribute1() { return TestFunctionNumber(routine_, 1); }
void PaFunctionSymbolQor::SetAttribute1() { SetFunctionNumber(routine_, 1, true, 1381); }
void PaFunctionSymbolQor::ClearAttribute1() { SetFunctionNumber(routine_, 1, false, 1390); }
bool PaFunctionSymbolQor::HasAttribute2() { return TestFunctionNumber(routine_, 2); }
void PaFunctionSymbolQor::SetAttribute2() { SetFunctionNumber(routine_, 2, true, 1381); }
void PaFunctionSymbolQor::ClearAttribute2() { SetFunctionNumber(routine_, 2, false, 1390); }

bool PaFunctionSymbolQor::HasAbsoluteAddress() { return routine_->has_absolute_address; }

uint64_t PaFunctionSymbolQor::AbsoluteAddress() {
    return HasAbsoluteAddress() ? routine_->absolute_address : 0;
}

// As for variables, only 32 bits are kept, and the address is reported only while the flag is set.
void PaFunctionSymbolQor::SetAbsoluteAddress(bool flag, uint64_t address) {
    routine_->has_absolute_address = flag ? 1 : 0;
    routine_->absolute_address = address & 0xFFFFFFFFu;
}

const char* PaFunctionSymbolQor::SegmentName() { return routine_->segment_name; }

void PaFunctionSymbolQor::SetSegmentName(const char* text) {
    routine_->segment_name = CopyText(text);
}

bool PaFunctionSymbolQor::HasVectors() { return routine_->vectors != nullptr; }

// Returns a sorted copy, by first and then second number, so the order does not depend on how the
// list was written. Changing the copy has no effect on the routine; SetVectors writes it back.
std::vector<std::pair<uint32_t, uint32_t>> PaFunctionSymbolQor::Vectors() {
    std::vector<std::pair<uint32_t, uint32_t>> vectors;
    if (!HasVectors())
        return vectors;
    for (uint32_t i = 0; i < routine_->vectors->count; ++i)
        vectors.emplace_back(routine_->vectors->pairs[i][0], routine_->vectors->pairs[i][1]);
    std::stable_sort(vectors.begin(), vectors.end());
    return vectors;
}

// Replaces the contents of an existing vector list. It cannot make a routine vectorized: without a
// list the call is reported as an internal error and changes nothing.
void PaFunctionSymbolQor::SetVectors(const std::vector<std::pair<uint32_t, uint32_t>>& vectors) {
    if (!HasVectors()) {
        Report("PaFunctionSymbolQor", "Changing vector on a non vectorized symbol");
        return;
    }
    a_vector_list* list = routine_->vectors;
    // Room for at least one pair is requested, so an empty vector list does not lead to a request
    // for zero bytes: no pairs ask for 8 bytes, three pairs for 24. The previous array is left to
    // its region.
    list->pairs = static_cast<uint32_t(*)[2]>(
        alloc_in_region(0, sizeof(uint32_t[2]) * (vectors.empty() ? 1 : vectors.size())));
    list->count = uint32_t(vectors.size());
    for (size_t i = 0; i < vectors.size(); ++i) {
        list->pairs[i][0] = vectors[i].first;
        list->pairs[i][1] = vectors[i].second;
    }
}

// Without a definition there is nothing to ask the target about. A failure of the target control
// counts as a refusal.
bool PaFunctionSymbolQor::TargetAcceptsCall(int n) {
    if (!IsDefined())
        return false;
    try {
        return PaQor::TargetControl().CallQuery(this, n);
    } catch (const PaTargetControl::Failure&) {
        return false;
    }
}

bool PaFunctionSymbolQor::IsAddressTaken() { return routine_->flags1 & rf1_address_taken; }

int PaFunctionSymbolQor::MemoryForTemps() { return int(PaQor::MemoryForTemps(this)); }

bool PaFunctionSymbolQor::IsInlineRequested() { return routine_->flags6 & rf6_inline_requested; }
bool PaFunctionSymbolQor::IsInlineForced() { return routine_->flags6 & rf6_forced_inline; }

// The counterpart of the variable's test: language and flag reasons to keep the routine come
// first, and the target is asked last.
bool PaFunctionSymbolQor::MayBeRemoved() {
    // A routine of storage kind 3 may be called from other modules, so it is kept unless
    // discarding publics is on or inlining was requested.
    if (routine_->storage_kind == 3 && !PaQor::DiscardUnusedPublics()) {
        if (!IsInlineRequested())
            return false;
    }
    // The main routine and static initializers are reached without a visible call, so an absence
    // of callers does not show that they are unused.
    if (IsRecordedRoutine() || HasAttribute1() || (routine_->vendor_flags_t & rvft_keep_definition) ||
        IsStaticInitializer())
        return false;
    // Attributes 0 and 2 of the routine's type also keep it, independently of the attributes of
    // the routine itself.
    PaType* type = Type();
    if (type && (type->HasAttribute0() || type->HasAttribute2()))
        return false;
    // A failing target control again means that the routine is kept.
    try {
        return PaQor::TargetControl().RoutineMayBeRemoved(this);
    } catch (const PaTargetControl::Failure&) {
        return false;
    }
}

// Attribute 1 on the routine's type rules the call site out before the target is asked. Unlike
// TargetAcceptsCall, this does not require the routine to be defined.
bool PaFunctionSymbolQor::TargetAcceptsCallSite(int n) {
    PaType* type = Type();
    if (type && type->HasAttribute1())
        return false;
    try {
        return PaQor::TargetControl().CallSiteQuery(this, n);
    } catch (const PaTargetControl::Failure&) {
        return false;
    }
}

// An explicit specialization is defined once, like any other function.
bool PaFunctionSymbolQor::HasVagueLinkage() {
    // Each of these conditions alone excludes vague linkage: another language, static storage,
    // linkage no wider than internal, or a routine that may not be defined in more than one unit.
    if (language_dialect != ld_cplusplus || routine_->storage_kind == sc_static ||
        entity_linkage(&routine_->source_corresp) <= nlk_internal ||
        !may_be_defined_in_each_unit(routine_))
        return false;
    // Routines that are no template instances have no such record and remain eligible, for example
    // ordinary inline functions.
    template_instance_info* info = template_instance_info_of_symbol(routine_->source_corresp.symbol);
    return !(info && (info->flags & tiif_explicit_spec));
}

// True when the name stands without a parameter list, as with C linkage; Name() appends the
// parameters when this is false. With a supplement, bits 1 and 2 of linkage_flags decide: 0x04
// gives 2 and so false, 0x02 gives 1 and so true.
bool PaFunctionSymbolQor::LinkageRule() {
    if (a_routine_type_supplement* info = SupplementOf(routine_->type))
        return ((info->linkage_flags >> 1) & 3) != 2;
    // Without a supplement the header's bits decide, and the default depends on the language: in
    // C++ only the value 0x20 gives false, elsewhere only 0x30 gives true.
    unsigned bits = routine_->source_corresp.flags1 & 0x30;
    return language_dialect == ld_cplusplus ? bits != 0x20 : bits == 0x30;
}

// Translates the front end's numbering into the one the callers use. Kinds 3 and 4 change places,
// so the result must not be compared with the front end's own constants.
int PaFunctionSymbolQor::SpecialKind() {
    switch (routine_->special_kind) {
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
        return 4;
    case 4:
        return 3;
    default:
        return 0;
    }
}

bool PaFunctionSymbolQor::HasFlagS2() { return routine_->vendor_flags_s & 0x04; }

// Judged by the type and not by the class-member flag: the routine must have a class for its this
// pointer, so a static member function does not count.
bool PaFunctionSymbolQor::IsMemberFunction() {
    a_routine_type_supplement* info = SupplementOf(routine_->type);
    return info && info->this_class;
}

bool PaFunctionSymbolQor::IsFlaggedMember() {
    return IsMemberFunction() && (routine_->flags1 & rf1_kept_with_class);
}

bool PaFunctionSymbolQor::HasFlagF6() { return routine_->vendor_flags_f & 0x40; }

// ---------------------------------------------------------------------------
// Typedefs, labels and other symbols

PaTypedefSymbolQor::PaTypedefSymbolQor(a_type* type) : type_(type) {}
a_source_corresp* PaTypedefSymbolQor::Header() { return &type_->source_corresp; }
PaType* PaTypedefSymbolQor::Type() { return PaTypeOf(type_); }
bool PaTypedefSymbolQor::IsGlobal() { return PaSymbolQor::IsGlobal(); }

PaLabelSymbolQor::PaLabelSymbolQor(a_label* label) : label_(label) {}
a_source_corresp* PaLabelSymbolQor::Header() { return &label_->source_corresp; }
PaType* PaLabelSymbolQor::Type() { return PaType::VoidType(); }

PaOtherSymbolQor::PaOtherSymbolQor(a_symbol* symbol)
    : symbol_(symbol), entity_(nullptr), header_(nullptr) {
    // The kinds listed carry a correspondence header, which serves as the entity too. For the rest
    // both pointers stay null, and the queries below have to work without a header.
    switch (symbol->kind) {
    case sk_constant:
    case sk_type:
    case sk_class_or_struct:
    case sk_union:
    case sk_enum:
    case sk_variable:
    case sk_field:
    case sk_static_data_member:
    case sk_member_function:
    case sk_routine:
    case sk_label:
    case sk_class_template:
    case sk_function_template:
    case sk_namespace:
        header_ = source_corresp_for_symbol(symbol);
        entity_ = header_;
        break;
    default:
        break;
    }
}

// Bits 4 and 5 of flags1 equal to 1 mean static; other values count as external. Without a header
// both answers are false.
bool PaOtherSymbolQor::IsStatic() { return header_ && ((header_->flags1 >> 4) & 3) == 1; }
bool PaOtherSymbolQor::IsExternal() { return header_ && ((header_->flags1 >> 4) & 3) != 1; }

// Looks for a name and not for a symbol, which always exists here. A kind without a header is left
// to the front end to judge.
bool PaOtherSymbolQor::HasNoEntity() {
    if (header_)
        return header_->name == nullptr;
    return symbol_has_no_name(symbol_);
}

// ---------------------------------------------------------------------------
// The symbol factory

PaAllSymbolsQor& PaAllSymbolsQor::Instance() {
    // Built on first use, so static objects in other units can ask for symbols during their own
    // initialization.
    static PaAllSymbolsQor instance;
    return instance;
}

PaAllSymbolsQor::~PaAllSymbolsQor() {
    // Destroying the symbols empties their slots in the serial table, so FromSerial returns null
    // for them from here on.
    others_.objects.clear();
    types_.objects.clear();
    labels_.objects.clear();
    routines_.objects.clear();
    constants_.objects.clear();
    variables_.objects.clear();
}

namespace {

// Finds the one symbol for an IL entry or makes it. The map's objects own the symbols and byEntry
// only points to them; since they are held by smart pointers, a symbol's address stays the same
// while the collection grows. A null entry gives null and adds nothing to the map.
template <class Map, class Entry, class Make>
auto* FindOrMake(Map& map, Entry* entry, Make make) {
    using Object = typename decltype(map.objects)::value_type::element_type;
    if (!entry)
        return static_cast<Object*>(nullptr);
    Object*& slot = map.byEntry[entry];
    if (!slot) {
        map.objects.emplace_back(make());
        slot = map.objects.back().get();
    }
    return slot;
}

} // namespace

PaVariableSymbolQor* PaAllSymbolsQor::Variable(a_variable* variable) {
    // A GNU alias declares no object of its own: it stands for its target.
    a_gnu_entity_attributes* gnu = variable ? variable_gnu_attributes(variable, FALSE) : nullptr;
    // The target replaces the alias before the lookup, so alias and target share one symbol, and
    // attributes set through one are seen through the other.
    if (gnu && gnu->alias_target)
        variable = static_cast<a_variable*>(gnu->alias_target);
    return FindOrMake(variables_, variable,
                      [&] { return new PaVariableSymbolQor(variable, nullptr); });
}

// Shares the variable's class but has its own map. Two separate constant entries get two symbols
// even if their values are equal.
PaVariableSymbolQor* PaAllSymbolsQor::Constant(a_constant* constant) {
    return FindOrMake(constants_, constant,
                      [&] { return new PaVariableSymbolQor(nullptr, constant); });
}

PaFunctionSymbolQor* PaAllSymbolsQor::Routine(a_routine* routine) {
    // A GNU "extern inline" definition that a later definition replaced
    // stands for the later one: calls made before the replacement reach it.
    a_symbol* name = routine && (routine->flags4 & rf4_gnu_extern_inline)
                         ? routine->source_corresp.symbol
                         : nullptr;
    // The replacement is taken before the alias is resolved, so the alias attribute that counts is
    // that of the later definition.
    if (name && name->kind == sk_routine && name->variant.routine.ptr)
        routine = name->variant.routine.ptr;
    a_gnu_entity_attributes* gnu = routine ? routine_gnu_attributes(routine, FALSE) : nullptr;
    if (gnu && gnu->alias_target)
        routine = static_cast<a_routine*>(gnu->alias_target);
    return FindOrMake(routines_, routine, [&] { return new PaFunctionSymbolQor(routine); });
}

PaLabelSymbolQor* PaAllSymbolsQor::Label(a_label* label) {
    return FindOrMake(labels_, label, [&] { return new PaLabelSymbolQor(label); });
}

PaTypedefSymbolQor* PaAllSymbolsQor::Typedef(a_type* type) {
    return FindOrMake(types_, type, [&] { return new PaTypedefSymbolQor(type); });
}

PaOtherSymbolQor* PaAllSymbolsQor::Other(a_symbol* symbol) {
    return FindOrMake(others_, symbol, [&] { return new PaOtherSymbolQor(symbol); });
}

// Picks the view that suits the symbol's kind. Classes, enums, fields, templates and other kinds
// without a case of their own get the general view, so a symbol that is not null still yields a
// view unless its entry is missing.
PaSymbol* PaAllSymbolsQor::OfSymbol(a_symbol* symbol) {
    if (!symbol)
        return nullptr;
    switch (symbol->kind) {
    case sk_constant:
        return Constant(symbol->variant.constant);
    case sk_type:
        return Typedef(symbol->variant.type.ptr);
    case sk_variable:
        return Variable(symbol->variant.variable.ptr);
    case sk_static_data_member:
        return Variable(symbol->variant.static_data_member.ptr);
    case sk_member_function:
    case sk_routine:
        return Routine(symbol->variant.routine.ptr);
    case sk_label:
        return Label(symbol->variant.label.ptr);
    // An extern declaration reaches its entity through a separate record. While that record is
    // missing there is no entity, and the result is null.
    case sk_extern_variable:
        return Variable(symbol->variant.extern_info
                            ? static_cast<a_variable*>(symbol->variant.extern_info->entity)
                            : nullptr);
    case sk_extern_routine:
        return Routine(symbol->variant.extern_info
                           ? static_cast<a_routine*>(symbol->variant.extern_info->entity)
                           : nullptr);
    default:
        return Other(symbol);
    }
}

// Shorthands for callers that do not name the factory. Null in gives null out.
PaSymbol* PaSymbolOfVariable(a_variable* v) { return PaAllSymbolsQor::Instance().Variable(v); }
PaSymbol* PaSymbolOfConstant(a_constant* c) { return PaAllSymbolsQor::Instance().Constant(c); }
PaSymbol* PaSymbolOfRoutine(a_routine* r) { return PaAllSymbolsQor::Instance().Routine(r); }
PaSymbol* PaSymbolOfLabel(a_label* l) { return PaAllSymbolsQor::Instance().Label(l); }
PaSymbol* PaSymbolOfTypedef(a_type* t) { return PaAllSymbolsQor::Instance().Typedef(t); }
PaSymbol* PaSymbolOfSymbol(a_symbol* s) { return PaAllSymbolsQor::Instance().OfSymbol(s); }

// ---------------------------------------------------------------------------
// Pragma iterator

PaSymbolPragmaIterator::PaSymbolPragmaIterator(PaSymbolQor* symbol, a_scope* scope)
    : symbol_(symbol), scope_(scope) {
    Next();
}

void PaSymbolPragmaIterator::Next() {
    // An iterator past its end has no symbol, so advancing it again does nothing.
    if (!symbol_)
        return;
    a_source_corresp* h = symbol_->Header();
    // For a class member the search needs the class, because the parent field names a class only
    // when the member flag is set.
    a_type* cls = h && (h->flags2 & scf2_class_member) ? h->parent.class_type : nullptr;
    pragma_ = find_assoc_pragma(symbol_->Entity(), scope_, cls, pragma_);
    if (!pragma_)
        symbol_ = nullptr;
}

const char* PaSymbolPragmaIterator::Name() const {
    GeCheck(pragma_ != nullptr, "PaSymbolPragmaIterator - using value beyond end");
    if (!pragma_ || pragma_->kind > number_of_pragma_ids)
        return nullptr;
    return pragma_ids[pragma_->kind];
}

const char* PaSymbolPragmaIterator::Content() const {
    GeCheck(pragma_ != nullptr, "PaSymbolPragmaIterator - using value beyond end");
    if (!pragma_)
        return nullptr;
    bool text = pragma_->kind >= 55 && pragma_->kind <= 64 && pragma_->text;
    GeCheck(text, "PaSymbolPragmaIterator - Content() can only be called for text pragmas");
    return text ? pragma_->text : nullptr;
}

const char* PaSymbolPragmaIterator::FullText() const {
    GeCheck(pragma_ != nullptr, "PaSymbolPragmaIterator - using value beyond end");
    return pragma_ ? pragma_->text : nullptr;
}

DiSourceRange PaSymbolPragmaIterator::Range() const {
    GeCheck(pragma_ != nullptr, "PaSymbolPragmaIterator - using value beyond end");
    if (!pragma_)
        return DiSourceRange();
    DiSourcePosition at = ToDiSourcePosition(&pragma_->position);
    return DiSourceRange(at, at);
}

// ---------------------------------------------------------------------------

a_scope* PaScopeOfNumber(int32_t number) {
    // A negative number marks a symbol without a scope. Together with the upper bound this keeps
    // the table index in range, and callers have to handle null.
    if (number < 0 || number >= il_scope_table_size)
        return nullptr;
    return il_scope_table[number];
}

// ---------------------------------------------------------------------------
// Queries

namespace {

// A dynamic cast of null gives null, so the queries built on these three helpers accept a null
// symbol as well as one of another kind.
PaSymbolQor* Qor(PaSymbol* symbol) { return dynamic_cast<PaSymbolQor*>(symbol); }
PaFunctionSymbolQor* FunctionQor(PaSymbol* symbol) {
    return dynamic_cast<PaFunctionSymbolQor*>(symbol);
}
PaVariableSymbolQor* VariableQor(PaSymbol* symbol) {
    return dynamic_cast<PaVariableSymbolQor*>(symbol);
}

} // namespace

a_symbol* PaSymbolQorSymbolEntry(PaSymbol* symbol) {
    PaSymbolQor* q = Qor(symbol);
    return q ? q->SymbolEntry() : nullptr;
}

PaStructureType* PaSymbolQorVirtualForward(PaSymbol* symbol) {
    PaSymbolExpanded* e = symbol ? symbol->AsExpanded() : nullptr;
    return e ? e->MemberClass() : nullptr;
}

int PaSymbolAccess(PaSymbol* symbol) {
    PaSymbolExpanded* e = symbol ? symbol->AsExpanded() : nullptr;
    return e ? e->Access() : 0;
}

// Tells whether parent holds a namespace. The member flag has to be tested first, since for a
// class member the parent is a class.
bool PaSymbolIsNonMemberWithParent(PaSymbol* symbol) {
    PaSymbolQor* q = Qor(symbol);
    a_source_corresp* h = q ? q->Header() : nullptr;
    return h && !(h->flags2 & scf2_class_member) && h->parent.namespace_entry;
}

void* PaSymbolParentScope(PaSymbol* symbol) {
    PaSymbolQor* q = Qor(symbol);
    a_source_corresp* h = q ? q->Header() : nullptr;
    return h ? PaEntityParentScope(h) : nullptr;
}

bool PaSymbolInOtherUnit(PaSymbol* symbol) {
    // A symbol without an entry or a scope cannot be placed in a unit, so it counts as belonging
    // elsewhere whenever a unit is current.
    a_symbol* entry = symbol ? symbol->IlSymbol() : nullptr;
    if (!entry || entry->scope_number < 0)
        return curr_trans_unit != nullptr;
    return trans_unit_for_symbol(entry) != curr_trans_unit;
}

// The stored name comes first, so for a lowered C++ entity this is the linker's form; the
// alternate name is used only when there is no stored one.
const char* PaSymbolRawText(PaSymbol* symbol) {
    PaSymbolQor* q = Qor(symbol);
    a_source_corresp* h = q ? q->Header() : nullptr;
    if (!h)
        return nullptr;
    return h->name ? h->name : h->alternate_name;
}

// Orders by creation and not by address, so sorted output is the same in every run. Neither
// pointer may be null.
bool PaSymbolLess(const PaSymbol* a, const PaSymbol* b) { return a->Serial() < b->Serial(); }

bool PaTypedefIsFlagged(PaSymbol* symbol) {
    auto* t = dynamic_cast<PaTypedefSymbolQor*>(symbol);
    a_type* type = t ? static_cast<a_type*>(t->Entity()) : nullptr;
    return type && type->kind == tk_typeref && (type->variant.typeref.typeref_flags & 0x40);
}

// A typedef can be left out only if it is flagged and the type behind it has a generated name. A
// flagged typedef of a type with a name from the source still needs its record.
bool PaTypedefSymbol::NeedsRecord(PaSymbol* typedefSymbol) {
    if (!PaTypedefIsFlagged(typedefSymbol))
        return true;
    // The flag test above succeeds only for typedef symbols, so this cast cannot give null.
    auto* t = dynamic_cast<PaTypedefSymbolQor*>(typedefSymbol);
    a_type* named = static_cast<a_type*>(t->Entity())->variant.typeref.type;
    named = named ? f_skip_typerefs(named) : nullptr;
    return !named || !(named->source_corresp.flags4 & scf4_generated_name);
}

bool PaFunctionSymbolQorVirtualForward(PaSymbol* symbol) {
    PaFunctionSymbolQor* f = FunctionQor(symbol);
    return f && f->IsMemberFunction();
}

bool PaFunctionLinkageRule(PaSymbol* symbol) {
    PaFunctionSymbolQor* f = FunctionQor(symbol);
    return f && f->LinkageRule();
}

int PaFunctionSpecialKind(PaSymbol* symbol) {
    PaFunctionSymbolQor* f = FunctionQor(symbol);
    return f ? f->SpecialKind() : 0;
}

bool PaFunctionHasFlagS2(PaSymbol* symbol) {
    PaFunctionSymbolQor* f = FunctionQor(symbol);
    return f && f->HasFlagS2();
}

bool PaFunctionIsFlaggedMember(PaSymbol* symbol) {
    PaFunctionSymbolQor* f = FunctionQor(symbol);
    return f && f->IsFlaggedMember();
}

bool PaFunctionHasFlagF6(PaSymbol* symbol) {
    PaFunctionSymbolQor* f = FunctionQor(symbol);
    return f && f->HasFlagF6();
}

// Both the routine's vendor flag and the inline flag of its type have to be set; one alone is not
// enough.
bool PaFunctionSymbolIsInline(PaSymbol* symbol) {
    PaFunctionSymbolQor* f = FunctionQor(symbol);
    if (!f)
        return false;
    a_routine_type_supplement* info = SupplementOf(f->Routine()->type);
    return (f->Routine()->vendor_flags_s & 0x01) && info && (info->byte_1 & kSupplementInline);
}

bool PaFunctionHasFlag7(PaSymbol* symbol) {
    PaFunctionSymbolQor* f = FunctionQor(symbol);
    return f && (f->Routine()->vendor_flags_f & 0x80);
}

bool PaFunctionHasLinkWord(PaSymbol* symbol) { return PaFunctionLinkWord(symbol) != 0; }

// 0 stands both for a symbol that is no routine and for a routine without a link word, which is
// why PaFunctionHasLinkWord can test for it.
uintptr_t PaFunctionLinkWord(PaSymbol* symbol) {
    PaFunctionSymbolQor* f = FunctionQor(symbol);
    return f ? f->Routine()->link_word : 0;
}

// The same property sits in different places: bit 0x04 of a variable's flags and bit 0x20 of a
// routine's. A constant has no variable and so answers false.
bool PaSymbolIsFlaggedObject(PaSymbol* symbol) {
    if (PaVariableSymbolQor* v = VariableQor(symbol))
        return v->Variable() && (v->Variable()->vendor_flags_b & 0x04);
    if (PaFunctionSymbolQor* f = FunctionQor(symbol))
        return f->Routine()->vendor_flags_s & 0x20;
    return false;
}

// Symbols outside a class count as plain. For a member, typedefs are skipped before the class
// flags are read, because those fields belong to the class type.
bool PaMemberClassIsPlain(PaSymbol* symbol) {
    PaSymbolQor* q = Qor(symbol);
    a_source_corresp* h = q ? q->Header() : nullptr;
    if (!h || !(h->flags2 & scf2_class_member))
        return true;
    a_type* cls = h->parent.class_type ? f_skip_typerefs(h->parent.class_type) : nullptr;
    return !cls || !(cls->variant.class_struct_union.class_flags1 & 0x20);
}

// Looks at the two lowest bits of flags1, where 2 and 3 count as external. Symbols that are not
// class members always answer false, even if they have external linkage.
bool PaMemberHasExternalLinkage(PaSymbol* symbol) {
    PaSymbolQor* q = Qor(symbol);
    a_source_corresp* h = q ? q->Header() : nullptr;
    if (!h || !(h->flags2 & scf2_class_member))
        return false;
    unsigned linkage = h->flags1 & 3;
    return linkage == 2 || linkage == 3;
}

bool PaVariableHasFlagW0OrB7(PaSymbol* symbol) {
    PaVariableSymbol* v = symbol ? symbol->AsVariableSymbol() : nullptr;
    PaVariableSymbolExpanded* e = v ? v->AsVariableExpanded() : nullptr;
    return e && e->HasFlagW0OrB7();
}

bool PaVariableIsThisParameter(PaSymbol* symbol) {
    PaVariableSymbol* v = symbol ? symbol->AsVariableSymbol() : nullptr;
    PaVariableSymbolExpanded* e = v ? v->AsVariableExpanded() : nullptr;
    return e && e->IsThisParameter();
}

// A segment symbol is a constant that holds the address of a segment, so real variables answer
// false.
bool PaIsSegmentSymbol(PaSymbol* symbol) {
    PaVariableSymbolQor* v = VariableQor(symbol);
    a_constant* c = v ? v->Constant() : nullptr;
    return c && c->kind == ck_address && c->variant.address.kind == abk_segment &&
           c->variant.address.segment;
}

// If the target control fails, 1 is returned, which demands no particular alignment. A symbol that
// is not data reaches the target as null.
unsigned PaTargetSymbolQuery(PaSymbol* symbol) {
    PaDataSymbol* data = symbol ? symbol->AsDataSymbol() : nullptr;
    try {
        return PaQor::TargetControl().RequiredAlignment(data);
    } catch (const PaTargetControl::Failure&) {
        return 1;
    }
}

std::string PaSymbolDisplayNameText(PaSymbol* symbol) {
    return symbol ? symbol->DisplayName() : std::string();
}

std::string PaSymbolOwnerFileName(PaSymbol* symbol) {
    a_symbol* entry = symbol ? symbol->IlSymbol() : nullptr;
    // A routine the lowering made has no scope: the unit being compiled owns it.
    trans_unit_record* unit = !entry                     ? nullptr
                              : entry->scope_number >= 0 ? trans_unit_for_symbol(entry)
                              : curr_trans_unit          ? curr_trans_unit
                                                         : primary_trans_unit;
    return unit && unit->file_name ? unit->file_name : "";
}

PaFunctionSymbol* PaDeclareBuiltinRoutine(const char* name, a_type* returnType,
                                          const std::vector<a_type*>& parameterTypes,
                                          bool variadic) {
    // The front end declares the routine, and the result goes through the factory, so repeated
    // requests for the same IL routine give the same symbol.
    a_symbol* symbol = declare_builtin_routine(name, returnType, parameterTypes.size(),
                                               parameterTypes.data(), variadic ? TRUE : FALSE,
                                               TRUE);
    if (!symbol || symbol->kind != sk_routine || !symbol->variant.routine.ptr)
        return nullptr;
    return PaAllSymbolsQor::Instance().Routine(symbol->variant.routine.ptr);
}

// ---------------------------------------------------------------------------
// C++ names for debug information and listings

namespace {

bool IsCplusplus() {
    return language_dialect == ld_cplusplus;
}

// The source name of an entity the lowering may have mangled.
const char* SourceNameOf(const a_source_corresp* h) {
    // When the entity is mangled or flagged, the stored name is not the source spelling, and the
    // alternate name takes its place. That can be null, so callers need a fallback.
    if ((h->flags4 & scf4_mangled) || (h->flags2 & scf2_use_alternate_name))
        return h->alternate_name;
    return h->name;
}

} // namespace

// The qualified C++ name for debug information and listings. Other languages, unnamed entries,
// special names and plainly linked functions use Name(), as they have no qualified form that
// differs from it.
std::string PaSymbolQualifiedText(PaSymbol* symbol) {
    if (!symbol)
        return std::string();
    PaSymbolQor* q = Qor(symbol);
    if (!IsCplusplus() || !q || q->HasNoEntity() || !q->SpecialName().empty())
        return symbol->Name() ? symbol->Name() : "";
    PaFunctionSymbolQor* function = FunctionQor(symbol);
    if (function && PaFunctionHasPlainLinkage(symbol))
        return symbol->Name() ? symbol->Name() : "";
    // The number tells form_name what sort of entity the untyped pointer refers to: 11 for
    // routines, 6 for typedefs, 7 for the rest. A wrong number would make it read the entry as
    // another structure.
    int kind = function ? 11 : dynamic_cast<PaTypedefSymbolQor*>(symbol) ? 6 : 7;
    TextBlock block;
    form_name(q->Entity(), kind, &block);
    std::string text = block.Text();
    if (function && !function->LinkageRule())
        AppendParameters(text, function->Routine()->type);
    return text;
}

a_namespace* PaSymbolNamespace(PaSymbol* symbol) {
    PaSymbolQor* q = Qor(symbol);
    a_source_corresp* h = q ? q->Header() : nullptr;
    // The parent of a class member is a class, so reading it as a namespace would be wrong; null
    // is returned, as it is for an entity without a parent namespace.
    if (!h || (h->flags2 & scf2_class_member))
        return nullptr;
    return h->parent.namespace_entry;
}

a_namespace* PaTypeNamespace(const PaType* type) {
    const a_source_corresp& h = type->IlType()->source_corresp;
    return (h.flags2 & scf2_class_member) ? nullptr : h.parent.namespace_entry;
}

PaStructureType* PaTypeMemberClass(const PaType* type) {
    return PaEntityMemberClass(&type->IlType()->source_corresp);
}

a_namespace* PaNamespaceTarget(a_namespace* ns) {
    // Aliases may name aliases; a cycle cannot be declared.
    while (ns && ns->is_alias)
        ns = ns->variant.namespace_entry;
    return ns;
}

// Null means the namespace is at the outermost level, or that none was given, so a loop that
// climbs through the parents ends there.
a_namespace* PaNamespaceParent(a_namespace* ns) {
    return ns && !(ns->source_corresp.flags2 & scf2_class_member)
               ? ns->source_corresp.parent.namespace_entry
               : nullptr;
}

std::string PaNamespaceNameText(a_namespace* ns) {
    if (!ns)
        return std::string();
    const char* name = SourceNameOf(&ns->source_corresp);
    // An unnamed namespace keeps the name the lowering gave it.
    if (!name)
        name = ns->source_corresp.name;
    return name ? name : "";
}

bool PaFunctionHasPlainLinkage(PaSymbol* symbol) {
    // C linkage, or a name the lowering kept as the linker's name (main).
    PaFunctionSymbolQor* f = FunctionQor(symbol);
    // Member functions never count as plain, since their names need the class and the parameters.
    if (!f || f->IsMemberFunction())
        return false;
    return f->LinkageRule() || !(f->Routine()->source_corresp.flags4 & scf4_mangled);
}

// Symbols without an entity and those special to the compiler get no typed name; null is excluded
// with them.
bool PaFunctionTypedNameExcluded(PaSymbol* symbol) {
    return !symbol || symbol->HasNoEntity() || symbol->IsCompilerSpecial();
}

namespace {

// Finds the unit through the symbol's scope number. A symbol without an IL entry has no unit, and
// both users below treat null as unknown.
trans_unit_record* UnitOf(PaSymbol* symbol) {
    a_symbol* entry = symbol ? symbol->IlSymbol() : nullptr;
    return entry ? trans_unit_for_scope_number(entry->scope_number) : nullptr;
}

} // namespace

// Compares with the primary unit, while PaSymbolInOtherUnit compares with the current one. An
// unknown unit counts as not secondary.
bool PaSymbolInSecondaryUnit(PaSymbol* symbol) {
    trans_unit_record* unit = UnitOf(symbol);
    return unit && primary_trans_unit && unit != primary_trans_unit;
}

std::string PaSymbolUnitName(PaSymbol* symbol) {
    trans_unit_record* unit = UnitOf(symbol);
    return unit && unit->file_name ? unit->file_name : "";
}

namespace {

a_class_type_supplement* ClassSupplement(const PaType* type) {
    if (!type)
        return nullptr;
    // Typedefs are looked through first, so a typedef of a class gives the class's supplement.
    // Types that are no classes give null.
    a_type* t = f_skip_typerefs(type->IlType());
    return is_class_kind_type(t) ? t->variant.class_struct_union.extra_info : nullptr;
}

} // namespace

// Copies the linked list into an array for access by number. Only the pointers are kept, so the IL
// arguments have to outlive this object.
PaTemplateArgList::PaTemplateArgList(const a_template_arg* first) {
    for (const a_template_arg* a = first; a; a = a->next)
        args_.push_back(a);
}

// The accessors by number do not check n, so the caller has to keep it below the number of
// arguments collected.
bool PaTemplateArgList::IsNonTypeArg(unsigned n) const {
    return args_[n]->kind == tak_nontype;
}
bool PaTemplateArgList::IsTemplateArg(unsigned n) const {
    return args_[n]->kind == tak_template;
}
PaType* PaTemplateArgList::TypeArg(unsigned n) const {
    return PaTemplateArgType(args_[n]);
}
PaSymbol* PaTemplateArgList::TemplateArg(unsigned n) const {
    return PaTemplateArgSymbol(args_[n]);
}
uint8_t PaTemplateArgList::Flags(unsigned n) const {
    return args_[n]->flags;
}

// A null type, a type that is no class and a class without arguments all produce an empty list.
PaClassTemplateArgs::PaClassTemplateArgs(const PaType* classType)
    : PaTemplateArgList(ClassSupplement(classType) ? ClassSupplement(classType)->template_args_1
                                                   : nullptr) {}

namespace {

// Accepts a routine only if it is flagged as an instance and has its arguments, its template and
// that template's routine. The users below can then read those fields without testing them again.
a_routine* TemplateInstanceRoutine(PaSymbol* function) {
    PaFunctionSymbolQor* f = FunctionQor(function);
    a_routine* routine = f ? f->Routine() : nullptr;
    if (!routine || !(routine->flags7 & rf7_template_instance) || !routine->template_args ||
        !routine->template_entry || !routine->template_entry->entity.routine)
        return nullptr;
    return routine;
}

} // namespace

// For a symbol that is no template instance the list is empty, so callers can loop over it without
// asking first.
PaFunctionTemplateArgs::PaFunctionTemplateArgs(PaSymbol* function)
    : PaTemplateArgList(TemplateInstanceRoutine(function)
                            ? TemplateInstanceRoutine(function)->template_args
                            : nullptr) {}

a_template* PaFunctionTemplate(PaSymbol* function) {
    a_routine* routine = TemplateInstanceRoutine(function);
    return routine ? routine->template_entry : nullptr;
}

PaSourceName PaTemplateSourceName(a_template* templ) {
    PaSourceName result;
    // The entity is read as a routine only for template kinds 2 and 3; for other kinds the empty
    // result is returned.
    a_routine* routine =
        templ && (templ->kind == 2 || templ->kind == 3) ? templ->entity.routine : nullptr;
    if (!routine || !routine->type)
        return result;
    // Counts the name itself and then one for each enclosing class: a free function has depth 1,
    // and a member of a class nested in another has depth 3.
    result.depth = 1;
    for (PaStructureType* c = PaEntityMemberClass(&routine->source_corresp); c;
         c = PaTypeMemberClass(c))
        ++result.depth;
    TextBlock first;
    form_type_first_part(routine->type, FALSE, TRUE, empty_type_qualifier_set, &first);
    TextBlock second;
    form_type_second_part(routine->type, FALSE, &second);
    // The "%n" marks where the name belongs between the two halves of the type: the result type
    // comes before it and the parameter list after it.
    result.text = first.Text() + "%n" + second.Text();
    // The types a debugger can be told about: those naming no parameter.
    a_type* type = skip_typerefs(routine->type);
    // The result type is entered first and the parameters follow in order, which fixes the order
    // of the types reported.
    std::vector<a_type*> referenced{type->variant.routine.return_type};
    for (a_param_type* p = type->variant.routine.extra_info
                               ? type->variant.routine.extra_info->param_type_list
                               : nullptr;
         p; p = p->next)
        referenced.push_back(p->type);
    for (a_type* t : referenced) {
        if (!t || type_tree_is_dependent(t))
            continue;
        PaType* pa = PaTypeOf(t);
        // A type is listed once, where it first appears. For int f(T, int, char), T is skipped as
        // dependent and the second int as a repeat, which leaves int and char.
        if (pa && std::find(result.types.begin(), result.types.end(), pa) == result.types.end())
            result.types.push_back(pa);
    }
    return result;
}

std::string PaTemplateNameText(a_template* templ) {
    if (!templ)
        return std::string();
    const char* name = SourceNameOf(&templ->source_corresp);
    // If a function template's own header has no source name, the name of the routine it declares
    // is used.
    if (!name && (templ->kind == 2 || templ->kind == 3) && templ->entity.routine)
        name = SourceNameOf(&templ->entity.routine->source_corresp);
    return name ? name : "";
}

// Returns the template a class was instantiated from, or null for an ordinary class or a type that
// is no class.
a_template* PaClassTemplate(const PaType* classType) {
    a_class_type_supplement* info = ClassSupplement(classType);
    // The class a template declares is no instance: its arguments are the
    // template's own parameters.
    if (!info || !info->template_entry || !info->template_args_1)
        return nullptr;
    a_type* t = f_skip_typerefs(classType->IlType());
    // A class that still depends on template parameters is not a finished instance, so it has no
    // template to report either.
    if (t->variant.class_struct_union.class_flags2 & ctf2_template_dependent)
        return nullptr;
    return info->template_entry;
}

// Collects the parameters in declaration order; a null template or one without a parameter list
// gives an empty vector.
std::vector<a_template_param*> PaTemplateParameters(a_template* templ) {
    std::vector<a_template_param*> params;
    for (a_template_param* p = templ && templ->params ? templ->params->first : nullptr; p;
         p = p->next)
        params.push_back(p);
    return params;
}

int PaTemplateParameterKind(const a_template_param* param) {
    // The result is 1 for a template parameter, 2 for a value and 0 for a type, which is also the
    // answer for kinds not named here.
    switch (param->kind) {
    case tpk_template:
        return 1;
    case tpk_nontype:
        return 2;
    default:
        return 0;
    }
}

std::string PaTemplateParameterName(const a_template_param* param) {
    const char* name = param->source_corresp.name;
    return name ? name : "";
}

// Only a value parameter has a type to describe; type and template parameters give null.
PaType* PaTemplateParameterType(const a_template_param* param) {
    if (param->kind != tpk_nontype || !param->param.constant || !param->param.constant->type)
        return nullptr;
    // A parameter whose type names another parameter (template <class T, T v>)
    // has no type of its own to describe.
    a_type* type = param->param.constant->type;
    if (type_tree_is_dependent(type))
        return nullptr;
    return PaTypeOf(type);
}

a_template* PaTemplateParameterTemplate(const a_template_param* param) {
    return param->kind == tpk_template ? param->param.templ : nullptr;
}

// Sorts a value argument into one of six results: 0 integer, 1 variable, 2 routine, 3 data member,
// 4 member function or null member pointer, 5 not expressible. Text is set for 0, 3 and 4 and left
// as it was otherwise; symbol is set for 1 and 2. The caller must pass a value argument, because
// the constant is read without testing the kind.
int PaTemplateArgValue(const a_template_arg* arg, std::string& text, PaSymbol*& symbol,
                       PaType*& memberClass) {
    symbol = nullptr;
    memberClass = nullptr;
    a_constant* c = arg->variant.constant;
    // A constant can be forwarded to another entry, so the chain is followed to its end before the
    // kind is looked at.
    while (c && c->forward_link)
        c = c->forward_link;
    if (!c)
        return 5;
    if (c->kind == ck_ptr_to_member) {
        PaType* type = PaTypeOf(c->type);
        // The class of the pointer goes back for both member forms, results 3 and 4, as the
        // member's name alone does not tell which class it belongs to.
        memberClass = type ? type->PtrToMemberClass() : nullptr;
        const auto& member = c->variant.ptr_to_member;
        // This bit separates pointers to member functions from pointers to data members, and so
        // decides which field of the constant may be read.
        if (member.member_flags & 0x02) {
            PaSymbol* routine =
                member.routine ? PaAllSymbolsQor::Instance().Routine(member.routine) : nullptr;
            text = routine && routine->Name() ? routine->Name() : "0";
            return 4;
        }
        if (member.field && member.field->source_corresp.name) {
            text = member.field->source_corresp.name;
            return 3;
        }
        // No routine and no named field is left, so the argument is written as a null member
        // pointer.
        text = "0";
        return 4;
    }
    if (c->kind == ck_integer) {
        text = integer_constant_text(c);
        // Longer digits are cut to 254 characters, so the text fits a name with a one-byte length.
        if (text.size() > 254)
            text.resize(254);
        return 0;
    }
    // Only the address of a whole object or routine can be named by a symbol. An address with an
    // offset, such as 4 bytes into an array, ends up as result 5.
    if (c->kind == ck_address && c->variant.address.offset == 0) {
        if (c->variant.address.kind == abk_variable && c->variant.address.variable) {
            symbol = PaAllSymbolsQor::Instance().Variable(c->variant.address.variable);
            return 1;
        }
        if (c->variant.address.kind == abk_routine && c->variant.address.routine) {
            symbol = PaAllSymbolsQor::Instance().Routine(c->variant.address.routine);
            return 2;
        }
    }
    return 5;
}

namespace {

// The member types of every class, found in one walk over the scope tree
// of the units (the lowering moves them out of their classes' scopes).
struct MemberTypeIndex {
    // The file scope the index was built from. It is compared on each request, and null means that
    // nothing has been indexed yet.
    a_scope* root = nullptr;
    std::map<const a_type*, std::vector<a_type*>> byClass;
};

void IndexScopeTypes(a_scope* root, MemberTypeIndex& index) {
    // An explicit stack takes the place of recursion, so deep nesting of scopes does not use up
    // the call stack.
    std::vector<a_scope*> pending{root};
    while (!pending.empty()) {
        a_scope* scope = pending.back();
        pending.pop_back();
        for (a_type* type = scope->types; type; type = type->next) {
            const a_source_corresp& h = type->source_corresp;
            // Only classes and enums are indexed; member typedefs are left out. The class is
            // stored without its typedefs, which has to match the key PaClassMemberTypes looks up.
            if ((h.flags2 & scf2_class_member) && h.parent.class_type &&
                (is_class_kind_type(type) || is_enum_type(type)))
                index.byClass[f_skip_typerefs(h.parent.class_type)].push_back(type);
            // A class's own scope can hold further types, so it is visited as well; a class
            // without a supplement or scope has nothing to visit.
            if (is_class_kind_type(type) && type->variant.class_struct_union.extra_info &&
                type->variant.class_struct_union.extra_info->assoc_scope)
                pending.push_back(type->variant.class_struct_union.extra_info->assoc_scope);
        }
        // An alias holds a link to another namespace where a real one holds its scope, so its
        // scope must not be read. The types of its target are found through the target itself.
        for (a_namespace* ns = scope->namespaces; ns; ns = ns->next)
            if (!ns->is_alias && ns->variant.scope)
                pending.push_back(ns->variant.scope);
        // Nested scopes are walked in reverse so that the stack visits them
        // in list order; their own types come in declaration order.
        std::vector<a_scope*> children;
        for (a_scope* child = scope->nested_scopes; child; child = child->next)
            children.push_back(child);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

MemberTypeIndex& TheMemberTypeIndex() {
    static MemberTypeIndex index;
    return index;
}

} // namespace

// The index is rebuilt only when the primary file scope changes. If types are added under the same
// scope, or a new compilation gets a scope at the same address, this call is what drops the
// outdated pointers.
void PaClearMemberTypeIndex() { TheMemberTypeIndex() = MemberTypeIndex(); }

// Gives the classes and enums declared inside a class. The first call pays for a walk over the
// units, and later calls are a lookup; a class without member types gives an empty vector. The
// class type must not be null.
std::vector<PaType*> PaClassMemberTypes(const PaType* classType) {
    MemberTypeIndex& index = TheMemberTypeIndex();
    a_scope* root = primary_trans_unit ? primary_trans_unit->file_scope : nullptr;
    if (!root)
        return {};
    // The old index is discarded whole before the new walk, since its pointers belong to the
    // previous scope tree. Secondary units are walked too, in list order after the primary one.
    if (index.root != root) {
        index = MemberTypeIndex();
        index.root = root;
        for (trans_unit_record* unit = primary_trans_unit; unit; unit = unit->next)
            if (unit->file_scope)
                IndexScopeTypes(unit->file_scope, index);
    }
    std::vector<PaType*> types;
    auto found = index.byClass.find(f_skip_typerefs(classType->IlType()));
    if (found == index.byClass.end())
        return types;
    // Types without a view are left out, so callers never meet a null pointer in the result.
    for (a_type* type : found->second)
        if (PaType* view = PaTypeOf(type))
            types.push_back(view);
    return types;
}
