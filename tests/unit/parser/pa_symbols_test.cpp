// The views of front-end entities: the factory, names, declaration texts,
// positions, attributes, placement and the removal decisions of variables and
// routines.

#include "frontend/source_file_support.h"
#include "parser/maxq_description_support.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor_specific/PaBlockScopes.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/PaTargetHooks.h"
#include "parser/qor_specific/PaNoTargetControl.h"

#include <gtest/gtest.h>

namespace {

// A target that removes whatever the bridge lets it decide about, and counts
// the questions.
class RemovingTarget : public PaNoTargetControl {
public:
    // Raised only by the two removal questions. Comparing it before and after a call shows whether
    // an entity was kept before the target was asked.
    int questions = 0;
    PaType* OkToPointTo(PaType* t, const DiSourcePosition&) override { return t; }
    // The comma expression counts the question and then answers true, so a false from MayBeRemoved
    // cannot come from this target.
    bool RoutineMayBeRemoved(PaFunctionSymbol*) override { return ++questions, true; }
    bool VariableMayBeRemoved(PaVariableSymbol*) override { return ++questions, true; }
    bool CallSiteQuery(PaFunctionSymbol*, int) override { return true; }
    bool CallQuery(PaFunctionSymbol*, int) override { return true; }
};

// Fixture that builds front-end entities by hand, in the few fields the views read, and looks at
// them through the shared symbol factory.
class PaSymbolsTest : public MaxqDescriptionTest {
protected:
    void SetUp() override {
        MaxqDescriptionTest::SetUp();
        Install();
    }
    // The discard setting is static, so it outlives the test object. Resetting it here covers a
    // test that stops between switching it on and off.
    void TearDown() override {
        PaQor::SetDiscardUnusedPublics(false);
        MaxqDescriptionTest::TearDown();
    }

    // A named entity: the symbol table entry carries the name.
    a_symbol* Named(a_source_corresp* header, const char* name, a_symbol_kind kind) {
        // The region hands out raw memory, so the entry is assigned an empty value first; fields
        // not set below are then zero or null.
        auto* s = static_cast<a_symbol*>(alloc_in_region(0, sizeof(a_symbol)));
        *s = a_symbol{};
        auto* h = static_cast<symbol_header*>(alloc_in_region(0, sizeof(symbol_header)));
        *h = symbol_header{};
        // The header points at the caller's text without copying it, so the name must outlive the
        // entity. The tests pass string literals.
        h->text = const_cast<char*>(name);
        h->length = uint32_t(std::strlen(name));
        s->header = h;
        s->kind = kind;
        // No scope has number -1: PaScopeOfNumber(-1) is null.
        s->scope_number = -1;
        // This links the entity to its symbol table entry. The caller sets the link back, in the
        // variant member that fits the kind, and OfSymbol needs that one to find the entity.
        header->symbol = s;
        header->name = const_cast<char*>(name);
        return s;
    }
    // Storage 0 is an extern declaration, 1 static, 2 automatic and 3 a public definition, as the
    // table in VariableAnswers spells out. A null type means int; a null name leaves the variable
    // without a symbol table entry.
    a_variable* Variable(uint8_t storage, const char* name, a_type* type = nullptr) {
        a_variable* v = alloc_variable(storage);
        v->type = type ? type : get_integer_type(ik_int);
        if (name)
            Named(&v->source_corresp, name, sk_variable)->variant.variable.ptr = v;
        return v;
    }
    a_routine* Routine(uint8_t storage, const char* name) {
        a_routine* r = alloc_routine();
        // Each routine gets a routine type of its own, so a test can change the type of one
        // without touching another.
        r->type = alloc_type(tk_routine);
        r->type->variant.routine.return_type = get_void_type();
        r->storage_kind = storage;
        if (name)
            Named(&r->source_corresp, name, sk_routine)->variant.routine.ptr = r;
        return r;
    }
    static PaAllSymbolsQor& Symbols() { return PaAllSymbolsQor::Instance(); }
};

TEST_F(PaSymbolsTest, OneSymbolPerEntity) {
    a_variable* v = Variable(1, "v");
    a_variable* w = Variable(1, "w");
    // The first request creates the view and later requests return the same pointer, so views can
    // be compared by address. The serial number follows this first request: v is asked for before
    // w.
    PaVariableSymbolQor* first = Symbols().Variable(v);
    EXPECT_EQ(Symbols().Variable(v), first);
    PaVariableSymbolQor* second = Symbols().Variable(w);
    EXPECT_LT(first->Serial(), second->Serial()) << "serial numbers grow in creation order";
    EXPECT_TRUE(PaSymbolLess(first, second));
    EXPECT_EQ(Symbols().Variable(nullptr), nullptr);

    // A constant used as an object is never the variable's symbol.
    a_constant* c = alloc_constant(ck_integer);
    c->type = get_integer_type(ik_int);
    // Both sides are cast to the common base class so that the two views are compared as plain
    // addresses.
    EXPECT_NE(static_cast<PaSymbol*>(Symbols().Constant(c)), static_cast<PaSymbol*>(first));
    EXPECT_EQ(Symbols().Constant(c)->Constant(), c);

    // By the symbol table entry's kind.
    EXPECT_EQ(Symbols().OfSymbol(v->source_corresp.symbol), first);
    // The kind says variable but the variant pointer is still null, which gives no symbol at all.
    // An undefined kind, below, gives a PaOtherSymbolQor that still leads back to its entry.
    a_symbol empty{};
    empty.kind = sk_variable;
    EXPECT_EQ(Symbols().OfSymbol(&empty), nullptr) << "a variable symbol without a variable";
    a_symbol odd{};
    odd.kind = sk_undefined;
    odd.scope_number = -1;
    PaSymbol* other = Symbols().OfSymbol(&odd);
    ASSERT_NE(dynamic_cast<PaOtherSymbolQor*>(other), nullptr);
    EXPECT_EQ(other->IlSymbol(), &odd);
    a_routine* r = Routine(1, "f");
    EXPECT_EQ(Symbols().OfSymbol(r->source_corresp.symbol), Symbols().Routine(r));
    // The As functions are checked conversions: the object itself when the kind fits, null
    // otherwise.
    EXPECT_EQ(first->AsVariableSymbol(), first);
    EXPECT_EQ(first->AsFunctionSymbol(), nullptr);
    EXPECT_EQ(Symbols().Routine(r)->AsDataSymbol(), nullptr);
}

TEST_F(PaSymbolsTest, VariableAnswers) {
    // In each row exactly one of isStatic, external and automatic holds, and staticStorage is the
    // opposite of automatic. Only storage 0 is not defined, though it is external like storage 3.
    struct Case {
        uint8_t storage;
        bool isStatic, external, defined, staticStorage, automatic;
    } cases[] = {
        {0, false, true, false, true, false},
        {1, true, false, true, true, false},
        {2, false, false, true, false, true},
        {3, false, true, true, true, false},
    };
    for (const Case& c : cases) {
        PaVariableSymbolQor* s = Symbols().Variable(Variable(c.storage, "v"));
        // The cast makes a failure print the storage as a number; a uint8_t would be streamed as a
        // character.
        EXPECT_EQ(s->IsStatic(), c.isStatic) << int(c.storage);
        EXPECT_EQ(s->IsExternal(), c.external) << int(c.storage);
        EXPECT_EQ(s->IsDefined(), c.defined) << int(c.storage);
        EXPECT_EQ(s->IsStaticStorage(), c.staticStorage) << int(c.storage);
        EXPECT_EQ(s->IsAutomatic(), c.automatic) << int(c.storage);
        EXPECT_EQ(s->AttributeCount(), 29u);
        EXPECT_EQ(s->Type(), PaTypeOf(get_integer_type(ik_int)));
    }

    // Placement.
    PaVariableSymbolQor* s = Symbols().Variable(Variable(1, "p"));
    EXPECT_FALSE(s->HasAbsoluteAddress());
    EXPECT_EQ(s->AbsoluteAddress(), 0u);
    // Bit 32 does not survive: 0x100001234 reads back as 0x1234.
    s->SetAbsoluteAddress(true, 0x100001234ull);
    EXPECT_TRUE(s->HasAbsoluteAddress());
    EXPECT_EQ(s->AbsoluteAddress(), 0x1234u);
    EXPECT_TRUE(s->IsCompilerSpecial()) << "an absolute address needs special placement";
    // A local array gives the text an address of its own, so the test can tell equal text from an
    // equal pointer.
    char segment[] = "MYSEG";
    s->SetSegmentName(segment);
    EXPECT_STREQ(s->SegmentName(), "MYSEG");
    EXPECT_NE(s->SegmentName(), segment) << "a copy, not the caller's text";
    s->SetSegmentName(nullptr);
    EXPECT_EQ(s->SegmentName(), nullptr);

    // A 5-byte object aligned on 2 takes 6 bytes.
    a_type* array = alloc_type(tk_array);
    array->variant.array.element_type = get_integer_type(ik_char);
    array->variant.array.number_of_elements = 5;
    // The size is set by hand to match five one-byte elements. With the natural alignment
    // AlignedSize stays 5; with alignment 2 it is rounded up to the next multiple, 6.
    array->size = 5;
    PaVariableSymbolQor* bytes = Symbols().Variable(Variable(1, "b", array));
    EXPECT_EQ(bytes->AlignedSize(), 5u);
    bytes->SetAlignment(2);
    EXPECT_TRUE(bytes->HasExplicitAlignment());
    EXPECT_EQ(bytes->Alignment(), 2u);
    EXPECT_EQ(bytes->AlignedSize(), 6u);
    // Explicit alignment may raise the alignment of the type but not lower it, so 1 is refused for
    // a long. Reported runs the call and returns the message it raised.
    PaVariableSymbolQor* wide = Symbols().Variable(Variable(1, "l", get_integer_type(ik_long)));
    EXPECT_EQ(Reported([&] { wide->SetAlignment(1); }),
              "[CoreUtil/General]: Cannot set object alignment to less than type alignment");
}

TEST_F(PaSymbolsTest, AttributesAndReadOnly) {
    // Storage 0 is what puts "extern" in the text below; the attribute is written between it and
    // the type.
    PaVariableSymbolQor* s = Symbols().Variable(Variable(0, "x"));
    EXPECT_FALSE(s->HasAttributeNoInit());
    s->SetAttributeNoInit();
    EXPECT_TRUE(s->HasAttributeNoInit());
    EXPECT_FALSE(s->HasAttributeRoot());
    std::string text;
    s->DeclarationText(text);
    EXPECT_EQ(text, "extern __no_init int x");
    s->ClearAttributeNoInit();
    EXPECT_FALSE(s->HasAttributeNoInit());

    a_variable* c = Variable(1, "k", f_make_qualified_type(get_integer_type(ik_int), tq_const));
    EXPECT_TRUE(Symbols().Variable(c)->IsReadOnly());
    // The type is still const, but the flag overrides it. The same view changes its answer, so
    // read-only is worked out from the variable at each call.
    c->vendor_flags_c |= vvfc_not_read_only;
    EXPECT_FALSE(Symbols().Variable(c)->IsReadOnly());
    // Volatile cancels the effect of const here.
    a_variable* cv = Variable(
        1, "cv", f_make_qualified_type(get_integer_type(ik_int), tq_const | tq_volatile));
    EXPECT_FALSE(Symbols().Variable(cv)->IsReadOnly());

    // A string literal as an object: read-only, no attributes.
    a_constant* literal = alloc_constant(ck_integer);
    literal->type = get_integer_type(ik_int);
    // The value becomes part of the name the view makes up, "<Constant 5>".
    literal->variant.integer_value = 5;
    PaVariableSymbolQor* constant = Symbols().Constant(literal);
    EXPECT_EQ(constant->AttributeCount(), 0u);
    EXPECT_TRUE(constant->IsReadOnly());
    EXPECT_TRUE(constant->HasAllocation());
    EXPECT_FALSE(constant->HasAttributeNoInit());
    EXPECT_STREQ(constant->Name(), "<Constant 5>");
    // Asking a constant about an attribute just gives false, while setting one is reported as an
    // error.
    EXPECT_EQ(Reported([&] { constant->SetAttributeRoot(); }),
              "[CoreUtil/General]: SetAttributeRoot on a constant");
}

TEST_F(PaSymbolsTest, NamesOfUnnamedEntitiesAndTheObjectParameter) {
    PaVariableSymbolQor* a = Symbols().Variable(Variable(2, nullptr));
    PaVariableSymbolQor* b = Symbols().Variable(Variable(2, nullptr));
    // Numbered in the order they are first named, whatever their creation.
    std::string bName = b->Name();
    std::string aName = a->Name();
    // "<Unnamed " is 9 characters long, and stoul stops at the closing bracket. The number is read
    // rather than assumed because the test relies only on a's number being one above b's.
    unsigned long bNumber = std::stoul(bName.substr(9));
    EXPECT_EQ(bName, "<Unnamed " + std::to_string(bNumber) + ">");
    EXPECT_EQ(aName, "<Unnamed " + std::to_string(bNumber + 1) + ">");
    EXPECT_EQ(std::string(b->Name()), bName) << "the number stays";
    EXPECT_TRUE(a->HasNoEntity());

    a_variable* self = Variable(2, nullptr);
    // The flag alone supplies the name "this" and makes the view count as having an entity,
    // although there is no symbol table entry.
    self->vendor_flags_b |= vvfb_object_parameter;
    PaVariableSymbolQor* s = Symbols().Variable(self);
    EXPECT_STREQ(s->Name(), "this");
    EXPECT_FALSE(s->HasNoEntity());
    EXPECT_TRUE(s->IsThisParameter());
    EXPECT_TRUE(PaVariableIsThisParameter(s));

    PaVariableSymbolQor* named = Symbols().Variable(Variable(1, "counter"));
    EXPECT_STREQ(named->Name(), "counter");
    EXPECT_STREQ(named->DisplayName(), "counter");
    EXPECT_STREQ(PaSymbolRawText(named), "counter");
}

TEST_F(PaSymbolsTest, RemovalOfVariables) {
    RemovingTarget target;
    PaQor::SetTargetControl(&target);
    // The decision is made afresh at each call, so one variable can be asked again after a flag or
    // setting has changed.
    auto removed = [&](a_variable* v) { return Symbols().Variable(v)->MayBeRemoved(); };
    EXPECT_TRUE(removed(Variable(1, "s"))) << "a static variable: the target decides";
    EXPECT_EQ(target.questions, 1);
    a_variable* pub = Variable(3, "p");
    EXPECT_FALSE(removed(pub)) << "a public variable is kept";
    // The count is still 1: the public variable was kept without asking the target.
    EXPECT_EQ(target.questions, 1);
    PaQor::SetDiscardUnusedPublics(true);
    EXPECT_TRUE(removed(pub)) << "unless unused publics are discarded";
    // Must be off again before the located variable below. That one is public too, and would
    // otherwise be removable because of this setting and not because of its address.
    PaQor::SetDiscardUnusedPublics(false);
    a_variable* root = Variable(1, "r");
    Symbols().Variable(root)->SetAttributeRoot();
    EXPECT_FALSE(removed(root));
    a_variable* kept = Variable(1, "k");
    kept->vendor_flags_a |= vvfa_keep_definition;
    EXPECT_FALSE(removed(kept));
    a_variable* noInit = Variable(1, "n");
    Symbols().Variable(noInit)->SetAttributeNoInit();
    EXPECT_TRUE(removed(noInit)) << "__no_init does not keep a variable";
    // A public variable placed at an address is compiler-special: the target
    // decides, unless its flag word keeps it.
    a_variable* located = Variable(3, "loc");
    Symbols().Variable(located)->SetAbsoluteAddress(true, 0x20);
    EXPECT_TRUE(removed(located));
    // Only this bit changes between the two calls, so it alone turns the answer from true to
    // false.
    located->value_1 |= 0x02;
    EXPECT_FALSE(removed(located));
}

TEST_F(PaSymbolsTest, RemovalOfRoutines) {
    RemovingTarget target;
    PaQor::SetTargetControl(&target);
    auto removed = [&](a_routine* r) { return Symbols().Routine(r)->MayBeRemoved(); };
    EXPECT_TRUE(removed(Routine(1, "s")));
    a_routine* pub = Routine(3, "p");
    EXPECT_FALSE(removed(pub)) << "a public routine is kept";
    pub->flags6 |= rf6_inline_requested;
    EXPECT_TRUE(removed(pub)) << "unless inlining was asked for";
    a_routine* root = Routine(1, "r");
    Symbols().Routine(root)->SetAttribute1();
    EXPECT_FALSE(removed(root)) << "__root";
    a_routine* kept = Routine(1, "k");
    kept->vendor_flags_t |= rvft_keep_definition;
    EXPECT_FALSE(removed(kept));
    a_routine* handler = Routine(1, "h");
    // Being an interrupt routine is a property of the type, not of the routine, so the type is
    // replaced by a variant carrying the attribute.
    handler->type = PaTypeOf(handler->type)->WithAttribute0()->IlType();
    EXPECT_FALSE(removed(handler)) << "an __interrupt routine";
    // Two questions for six calls: the static routine and the public one after its inline request.
    // The four refusals were settled before the target was reached.
    EXPECT_EQ(target.questions, 2);
}

TEST_F(PaSymbolsTest, RoutineAnswers) {
    // Storage 3 alone does not make a routine defined, unlike a variable; that takes the flag set
    // below.
    a_routine* r = Routine(3, "f");
    PaFunctionSymbolQor* s = Symbols().Routine(r);
    EXPECT_EQ(s->AttributeCount(), 28u);
    EXPECT_FALSE(s->IsDefined());
    r->source_corresp.flags3 |= scf3_defined;
    EXPECT_TRUE(s->IsDefined());
    EXPECT_TRUE(s->IsExternal());
    EXPECT_FALSE(s->IsAddressTaken());
    r->flags1 |= rf1_address_taken;
    EXPECT_TRUE(s->IsAddressTaken());
    EXPECT_EQ(s->MemoryForTemps(), 11) << "__data16, the memory of automatic objects";
    EXPECT_EQ(Symbols().Routine(Routine(1, "g"))->MemoryForTemps(), 11);

    // Interrupt vectors come back sorted; a routine without vectors has none
    // to change.
    EXPECT_FALSE(s->HasVectors());
    EXPECT_TRUE(s->Vectors().empty());
    EXPECT_EQ(Reported([&] { s->SetVectors({{1, 2}}); }),
              "[PaFunctionSymbolQor]: Changing vector on a non vectorized symbol");
    // Sorting goes by the first number of each pair and the second moves with it: 5, 1, 3 becomes
    // 1, 3, 5.
    uint32_t pairs[3][2] = {{5, 0}, {1, 9}, {3, 3}};
    a_vector_list list{3, pairs};
    r->vectors = &list;
    std::vector<std::pair<uint32_t, uint32_t>> sorted = {{1, 9}, {3, 3}, {5, 0}};
    EXPECT_EQ(s->Vectors(), sorted);
    // A routine that already has vectors accepts a new list, even one of another length: two pairs
    // replace three.
    s->SetVectors({{7, 1}, {2, 2}});
    std::vector<std::pair<uint32_t, uint32_t>> changed = {{2, 2}, {7, 1}};
    EXPECT_EQ(s->Vectors(), changed);
    // The list and its pairs are local to this test, so the routine must stop pointing at them
    // before they go out of scope.
    r->vectors = nullptr;

    // Special members are shown by their kind.
    a_routine* ctor = Routine(1, nullptr);
    ctor->special_kind = sfk_constructor;
    EXPECT_STREQ(Symbols().Routine(ctor)->DisplayName(), "<Constructor>");
    EXPECT_EQ(Symbols().Routine(ctor)->SpecialKind(), 1);
    // The same routine is given another kind, and its existing view follows: 1 for a constructor,
    // 4 for a conversion.
    ctor->special_kind = sfk_conversion;
    EXPECT_EQ(Symbols().Routine(ctor)->SpecialKind(), 4);

    // Function attributes: __fastcall is target number 2.
    EXPECT_FALSE(s->HasAttribute(2));
    s->SetAttribute(2);
    EXPECT_TRUE(s->HasAttribute(2));
    std::string text;
    s->DeclarationText(text);
    // "__fastcall " with its space is 11 characters, so the attribute must open the declaration.
    EXPECT_EQ(text.substr(0, 11), "__fastcall ");
}

// A target whose call query answers yes for every routine.
class AcceptingTarget : public PaNoTargetControl {
public:
    bool CallQuery(PaFunctionSymbol*, int) override { return true; }
};

TEST_F(PaSymbolsTest, AllocationSchemeIsTheNegatedCallAnswer) {
    a_routine* routine = Routine(1, "f");
    // The base class refuses the call query by default, so it serves as the refusing target
    // without any override.
    PaNoTargetControl refusing;
    PaQor::SetTargetControl(&refusing);
    EXPECT_TRUE(vyr_class_uses_default_new(routine))
        << "a target that refuses the call query (the MAXQ answer) takes the scheme";
    EXPECT_TRUE(vyr_class_uses_default_new(nullptr)) << "outside any routine too";
    AcceptingTarget accepting;
    PaQor::SetTargetControl(&accepting);
    EXPECT_FALSE(vyr_class_uses_default_new(routine))
        << "a target that accepts it calls the allocation functions directly";
    // With no routine the result is true under both targets, so the target's answer makes no
    // difference there.
    EXPECT_TRUE(vyr_class_uses_default_new(nullptr));
}

TEST_F(PaSymbolsTest, OtherKinds) {
    a_type* t = alloc_type(tk_typeref);
    t->variant.typeref.type = get_integer_type(ik_int);
    Named(&t->source_corresp, "T", sk_type)->variant.type.ptr = t;
    PaSymbol* typedefSymbol = Symbols().OfSymbol(t->source_corresp.symbol);
    ASSERT_NE(typedefSymbol->AsTypedefSymbol(), nullptr);
    // The typedef's type is the typeref itself, not the int beneath it, and that type leads back
    // to the same symbol.
    EXPECT_EQ(typedefSymbol->Type(), PaTypeOf(t));
    EXPECT_EQ(PaTypeOf(t)->TypedefSymbol(), typedefSymbol);
    EXPECT_TRUE(typedefSymbol->IsDefined());
    EXPECT_TRUE(typedefSymbol->IsGlobal());

    // A label needs no set-up: it has type void and counts as defined from the start, but is not
    // global.
    a_label* l = alloc_label();
    PaLabelSymbolQor* label = Symbols().Label(l);
    EXPECT_EQ(label->Type(), PaType::VoidType());
    EXPECT_TRUE(label->IsDefined());
    EXPECT_FALSE(label->IsGlobal());
    EXPECT_EQ(label->AsLabelSymbol(), label);
}

TEST_F(PaSymbolsTest, PragmasAndBlocks) {
    // A default-constructed iterator is already at the end, and reading from it is reported
    // instead of returning an empty name.
    PaSymbolPragmaIterator end;
    EXPECT_TRUE(end.AtEnd());
    EXPECT_EQ(Reported([&] { end.Name(); }),
              "[CoreUtil/General]: PaSymbolPragmaIterator - using value beyond end");
    PaVariableSymbolQor* s = Symbols().Variable(Variable(1, "v"));
    EXPECT_FALSE(s->HasAssociatedPragmas());
    EXPECT_EQ(Reported([&] { s->PragmasBegin(); }),
              "[CoreUtil/General]: Must check if has associated pragmas before calling here");

    // Only the address of key matters. Its scope is null, yet the second call is still reported,
    // so a null scope counts as set.
    int key = 0;
    PaBlockScopes::SetScopeBlock(&key, nullptr);
    EXPECT_EQ(Reported([&] { PaBlockScopes::SetScopeBlock(&key, nullptr); }),
              "[CoreUtil/General]: PaBlockScopes - Setting scope more than once");
    // -1 and the table size lie just outside the range of scope numbers on either side, and both
    // give null.
    EXPECT_EQ(PaScopeOfNumber(-1), nullptr);
    EXPECT_EQ(PaScopeOfNumber(il_scope_table_size), nullptr);
    EXPECT_EQ(PaScopeOfNumber(file_scope_->number), file_scope_);
}

// Front-end lines 1 to 40 are the target's pre-include text; the primary
// file starts at 41.
TEST_F(PaSymbolsTest, PositionsBehindThePreInclude) {
    // The front-end line numbers used below hold only if counting starts afresh; the reset at the
    // end keeps these files out of later tests.
    ResetSourceFiles();
    a_source_file_entry* main = EnterFile(nullptr, 1, "main.c", "/src/main.c");
    a_source_file_entry* internal =
        EnterFile(main, 1, "internal preinclude.h", "internal preinclude.h", 1, TRUE, FALSE, TRUE);
    // Every line of the pre-include is marked hidden, one by one and with both ends included.
    for (uint32_t p = 1; p <= 40; ++p)
        PaSourceLineSequenceQor::NoteHiddenLine(p);
    end_source_file(internal, 40);
    resume_source_file(main, 41, 1);
    end_source_file(main, 45);

    a_variable* v = Variable(1, "v");
    v->source_corresp.position = a_source_position{41, 5};
    DiSourcePosition at = Symbols().Variable(v)->Position().Start();
    EXPECT_EQ(at.Number(), 1u);
    EXPECT_EQ(at.Line(), 1u);
    EXPECT_EQ(at.Column(), 5u);
    DiSourceRange visible = Symbols().Variable(v)->VisibilityRange();
    EXPECT_TRUE(visible.End().IsEnd()) << "a global is visible to the end of the source";

    a_variable* hidden = Variable(1, "h");
    hidden->source_corresp.position = a_source_position{20, 1};
    EXPECT_TRUE(Symbols().Variable(hidden)->Position().Start().IsNone());
    ResetSourceFiles();
}

} // namespace
