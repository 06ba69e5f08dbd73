// The views of front-end types: the factory, the class of each kind, the
// queries and derived types, the integer relations and the scalar-type
// registry.

#include "optimizer/SsAbstractType.h"
#include "parser/PaTypeToOther.h"
#include "parser/pa_test_support.h"

#include <gtest/gtest.h>

namespace {

class PaTypesTest : public PaIlTest {
protected:
    // Size and alignment are set by hand because no front-end layout runs here. The element size
    // is read through typedefs: three 2-byte ints give 6.
    static a_type* Array(a_type* element, uint64_t count) {
        a_type* a = alloc_type(tk_array);
        a->variant.array.element_type = element;
        a->variant.array.number_of_elements = count;
        a->size = count * f_skip_typerefs(element)->size;
        a->alignment = type_alignment(element);
        a->flags &= uint8_t(~tf_incomplete);
        return a;
    }
    static a_type* Routine(a_type* result) {
        a_type* r = alloc_type(tk_routine);
        r->variant.routine.return_type = result;
        return r;
    }
    // Each call makes a new entry, so two calls give two different types. What sets it apart from
    // plain int is the itf_enum flag, while its kind stays ik_int.
    static a_type* Enum() {
        a_type* e = alloc_type(tk_integer);
        e->variant.integer.int_kind = ik_int;
        e->variant.integer.int_flags |= itf_enum;
        e->size = 2;
        e->alignment = 2;
        return e;
    }
};

// Which downcasts answer the view itself, as letters: I integer, F float,
// P pointer, D data, S scalar, A array, T struct, U union, R structure,
// G aggregate, N function, V void.
std::string Downcasts(PaType* t) {
    std::string s;
    // A downcast that answers must return the very object it was asked on, not a helper object,
    // hence the address comparison. Letters are appended in the order of the calls below, so an
    // expected string such as "DTRG" has to keep that order.
    auto mark = [&](const void* p, char c) {
        if (p) {
            EXPECT_EQ(p, static_cast<const void*>(t)) << c;
            s += c;
        }
    };
    mark(t->AsInteger(), 'I');
    mark(t->AsFloat(), 'F');
    mark(t->AsPointer(), 'P');
    mark(t->AsData(), 'D');
    mark(t->AsScalar(), 'S');
    mark(t->AsArray(), 'A');
    mark(t->AsStruct(), 'T');
    mark(t->AsUnion(), 'U');
    mark(t->AsStructure(), 'R');
    mark(t->AsAggregate(), 'G');
    mark(t->AsFunction(), 'N');
    mark(t->AsVoid(), 'V');
    return s;
}

// Covers one entry of each kind, including the error type, which has a view but answers no
// downcast, and a typedef, which answers like the int beneath it.
TEST_F(PaTypesTest, OneViewPerEntryOfTheClassOfItsKind) {
    a_type* i = get_integer_type(ik_int);
    struct Case {
        a_type* type;
        const char* downcasts;
    } cases[] = {
        {i, "IDS"},
        {Enum(), "IDS"},
        {get_float_type(fk_float), "FDS"},
        {make_pointer_type(i), "PDS"},
        {Array(i, 3), "DAG"},
        {Struct({i}), "DTRG"},
        {Struct({i}, tk_union), "DURG"},
        {get_void_type(), "DV"},
        {Routine(i), "N"},
        {make_ptr_to_member_type(i, Struct({i})), "D"},
        {get_error_type(), ""},
        {Typedef(i, "T"), "IDS"},
    };
    for (const Case& c : cases) {
        PaType* view = PaTypeOf(c.type);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(PaTypeOf(c.type), view) << "one object per entry";
        EXPECT_EQ(view->IlType(), c.type) << "the view keeps the entry it was asked for";
        EXPECT_EQ(Downcasts(view), c.downcasts) << c.downcasts;
    }
    EXPECT_EQ(PaTypeOf(nullptr), nullptr);

    // The enum has a view of its own, but its integer base is the shared view of plain int, which
    // no longer answers AsEnum.
    PaIntegerType* e = PaTypeOf(Enum())->AsInteger();
    ASSERT_NE(e->AsEnum(), nullptr);
    PaIntegerType* base = e->IntegerBase();
    EXPECT_EQ(base, Int(ik_int));
    EXPECT_EQ(base->AsEnum(), nullptr);
}

TEST_F(PaTypesTest, ComplexTypesHaveNoViewAndAreReportedOnce) {
    a_type* complex = get_complex_type(fk_float);
    // If the report throws, the inner comparison is not reached, so this call mainly checks the
    // text. The second call below expects no message, so there the null result itself is compared.
    EXPECT_EQ(Errors([&] { EXPECT_EQ(PaTypeOf(complex), nullptr); }),
              "[PaType - PaAllTypesQor - Create]: Unknown kind");
    EXPECT_EQ(Errors([&] { EXPECT_EQ(PaTypeOf(complex), nullptr); }), "");
}

TEST_F(PaTypesTest, TyperefWithSecondaryTypeIsMadeAgainOnce) {
    a_type* i = get_integer_type(ik_int);
    a_type* t = Typedef(i, "T");
    PaType* first = PaTypeOf(t);
    // The secondary type is set after the first view was made. That makes the first view out of
    // date, so the next request gives a new one, and the request after that must return the new
    // one again instead of making a third.
    t->variant.typeref.second_type = get_integer_type(ik_long);
    PaType* second = PaTypeOf(t);
    EXPECT_NE(second, first);
    EXPECT_EQ(PaTypeOf(t), second);
    // The old view is still alive for whoever kept it.
    EXPECT_EQ(first->IlType(), t);
    // The size is that of the int under the typedef, 2 bytes, so the replaced view still answers
    // from its entry.
    EXPECT_EQ(first->Size(), 2u);
    EXPECT_EQ(second->TyperefSecondaryType(), Int(ik_long));
}

// Size and width are separate columns because they do not follow from each other: bool takes 1
// byte but is 1 bit wide, and a pointer into memory 9 takes 2 bytes but is 8 bits wide, against 16
// for a pointer to plain int.
TEST_F(PaTypesTest, ScalarTypesAndParstsOfEveryKind) {
    a_type* i = get_integer_type(ik_int);
    struct Case {
        a_type* type;
        uint64_t size;
        int width;
        bool isSigned;
        uint16_t parst;
        int basicKind;
    } cases[] = {
        {get_integer_type(ik_char), 1, 8, false, 2, 1},
        {get_integer_type(ik_signed_char), 1, 8, true, 1, 2},
        {get_integer_type(ik_unsigned_char), 1, 8, false, 2, 3},
        {get_integer_type(ik_short), 2, 16, true, 3, 4},
        {get_integer_type(ik_unsigned_int), 2, 16, false, 4, 7},
        {get_integer_type(ik_long), 4, 32, true, 5, 8},
        {get_integer_type(ik_unsigned_long), 4, 32, false, 6, 9},
        {get_bool_type(), 1, 1, false, 2, 15},
        {get_float_type(fk_float), 4, 32, true, 9, 14},
        {get_float_type(fk_long_double), 4, 32, true, 9, 12},
        {Typedef(i, "T"), 2, 16, true, 3, 6},
        {make_pointer_type(i), 2, 16, false, 27, 0},
        {make_pointer_type(InMemory(i, 9)), 2, 8, false, 25, 0},
    };
    for (const Case& c : cases) {
        PaType* view = PaTypeOf(c.type);
        const SsAbstractType* scalar = view->SsType();
        ASSERT_NE(scalar, nullptr) << c.parst;
        EXPECT_EQ(scalar->Width(), c.width) << c.parst;
        EXPECT_EQ(scalar->IsSigned(), c.isSigned) << c.parst;
        EXPECT_EQ(view->Parst(), c.parst);
        EXPECT_EQ(view->BasicKind(), c.basicKind) << c.parst;
        // The byte property must agree with the width column and not with the size; the bool and
        // memory 9 rows are the ones that tell the two apart.
        EXPECT_EQ(view->SsTypeByteProperty(), c.width);
    }
    EXPECT_TRUE(Int(ik_int)->IsPlainInteger());
    EXPECT_FALSE(Int(ik_unsigned_int)->IsPlainInteger());
    EXPECT_FALSE(PaBoolType()->IsPlainInteger());

    // These types are no scalars. Their parst comes from their kind alone, so only that number and
    // the failing AsScalar are checked.
    struct Structural {
        a_type* type;
        uint16_t parst;
    } structural[] = {
        {Struct({i}), 11}, {Struct({i}, tk_union), 12}, {Array(i, 2), 14},
        {get_void_type(), 15}, {Routine(i), 16},
    };
    for (const Structural& c : structural) {
        EXPECT_EQ(PaTypeOf(c.type)->Parst(), c.parst);
        EXPECT_EQ(PaTypeOf(c.type)->AsScalar(), nullptr);
    }
}

// A type keeps the scalar type it found only while no registration changes
// the registry: a later registration is what it finds then.
TEST_F(PaTypesTest, ScalarTypesFollowLaterRegistrations) {
    PaTypeToOther& mapper = PaTypeToOther::Instance();
    PaType* i = PaTypeOf(get_integer_type(ik_int));
    const SsAbstractType* first = i->SsType();
    ASSERT_NE(first, nullptr);
    // Asking twice with no registration in between must give the same object.
    EXPECT_EQ(i->SsType(), first);
    const SsAbstractType* other = PaTypeOf(get_integer_type(ik_long))->SsType();
    ASSERT_NE(other, first);
    // Registers int again under its own parst but with the scalar type of long. The view had
    // already found its scalar type above, so a remembered answer that ignored the registry would
    // show here.
    mapper.RegisterInteger(i, mapper.Parst(i), other);
    EXPECT_EQ(i->SsType(), other);
    // Puts the first scalar type back, as the mapper is one shared instance; the check after it
    // also shows that a second change is noticed.
    mapper.RegisterInteger(i, mapper.Parst(i), first);
    EXPECT_EQ(i->SsType(), first);
}

TEST_F(PaTypesTest, MissingRegistrationsAreReported) {
    // A memory no pointer was registered for.
    PaType* pointer = PaTypeOf(make_pointer_type(InMemory(get_integer_type(ik_int), 13)));
    EXPECT_EQ(Errors([&] { EXPECT_EQ(pointer->SsType(), nullptr); }),
              "[PaTypeToOther - Find]: Don't find Mattr");
    // MAXQ has no long long.
    EXPECT_EQ(Errors([&] { Int(ik_long_long)->SsType(); }),
              "[PaTypeToOther - Find]: Don't find integer");
    // A parst without a name is shown as "Parst" and its number. The name set next lands in the
    // shared mapper.
    EXPECT_EQ(ParstName(12), "Parst12");
    PaTypeToOther::Instance().SetParstName(12, "union");
    EXPECT_EQ(ParstName(12), "union");
}

// With the equivalence on, a struct with exactly one scalar member takes the parst and scalar type
// of that member, so a struct of one int changes from 11 to 3. The same view gives both answers,
// so the parst must follow the switch and not be fixed when the view is made.
TEST_F(PaTypesTest, SingleMemberEquivalence) {
    a_type* one = Struct({get_integer_type(ik_int)});
    a_type* array = Struct({Array(get_integer_type(ik_int), 1)});
    a_type* two = Struct({get_integer_type(ik_char), get_integer_type(ik_char)});
    PaTypeToOther& mapper = PaTypeToOther::Instance();

    EXPECT_EQ(PaTypeOf(one)->Parst(), 11);
    EXPECT_EQ(PaSingleMemberEquivalentType(PaTypeOf(one)), PaTypeOf(one));
    mapper.EnableSingleMemberEquivalence(true);
    EXPECT_EQ(PaTypeOf(one)->Parst(), 3);
    EXPECT_EQ(PaTypeOf(one)->SsType(), Int(ik_int)->SsType());
    EXPECT_EQ(PaSingleMemberEquivalentType(PaTypeOf(one)), Int(ik_int));
    EXPECT_EQ(PaTypeOf(array)->Parst(), 11) << "an array member never stands for the struct";
    // Two chars fill the same 2 bytes as one int, yet the struct keeps 11: the number of members
    // decides, not the size.
    EXPECT_EQ(PaTypeOf(two)->Parst(), 11);
    // A struct of a struct of one int is the int.
    EXPECT_EQ(PaTypeOf(Struct({one}))->Parst(), 3);
    // The switch belongs to the shared mapper, so it is turned off again before the next test
    // runs.
    mapper.EnableSingleMemberEquivalence(false);
}

// A struct gets a registered parst only when size and alignment both match. The size here is 4
// throughout: alignment 2 finds 40, alignment 4 finds 41, and alignment 1 matches neither and
// falls back to the plain struct parst 11.
TEST_F(PaTypesTest, AggregateClassesBySizeAndAlignment) {
    PaTypeToOther& mapper = PaTypeToOther::Instance();
    mapper.RegisterAggregate(40, 4, 2, "agg4a2");
    mapper.RegisterAggregate(41, 4, 4, nullptr);
    a_type* s = Struct({get_integer_type(ik_long)});
    struct Case {
        uint8_t alignment;
        uint16_t parst;
    } cases[] = {{2, 40}, {4, 41}, {1, 11}};
    for (const Case& c : cases) {
        // The entry is changed in place, so the same view must look at the current alignment on
        // each request.
        s->alignment = c.alignment;
        EXPECT_EQ(PaTypeOf(s)->Parst(), c.parst) << int(c.alignment);
    }
    EXPECT_EQ(ParstName(40), "agg4a2");
}

TEST_F(PaTypesTest, FixedPointRegistrations) {
    PaTypeToOther& mapper = PaTypeToOther::Instance();
    // Registers fx0 to fx6 under parsts 50 to 56. The kinds are handed out in order from 17, so
    // fx0 gets 17 and fx5 gets 22; after these six none is left, and fx6 answers 0.
    for (int k = 0; k < 7; ++k)
        mapper.RegisterFixedPoint("fx" + std::to_string(k), uint16_t(50 + k),
                                  Int(ik_int)->SsType());
    EXPECT_EQ(mapper.FixedPointKind("fx0"), 17);
    EXPECT_EQ(mapper.FixedPointKind("fx5"), 22);
    EXPECT_EQ(mapper.FixedPointKind("fx6"), 0) << "a seventh registration is ignored";
    // A fixed-point parst has a scalar type but no basic type, which is reported as an error,
    // whereas the unknown parst 99 below gives null.
    EXPECT_EQ(Errors([&] { EXPECT_EQ(mapper.BasicType(50), nullptr); }),
              "[PaTypeToOther - BasicType]: FixedPoint type non-existant");
    // Both short and int have parst 3, so the way back from the number to a type is not unique.
    EXPECT_EQ(mapper.BasicType(3), Int(ik_int)) << "the later registration of a parst";
    EXPECT_EQ(mapper.BasicType(99), nullptr);
}

// The ladders link integer types by width, one for signed and one for unsigned types, and end in
// null at both ends. Signed char leads to short and then long; int is not on the ladder but still
// finds long above it.
TEST_F(PaTypesTest, IntegerRelations) {
    EXPECT_EQ(Int(ik_long)->NextLargerInteger(), nullptr) << "the widest signed type";
    EXPECT_EQ(Int(ik_unsigned_long)->NextLargerInteger(), nullptr);
    EXPECT_EQ(Int(ik_signed_char)->NextLesserInteger(), nullptr);
    EXPECT_EQ(Int(ik_signed_char)->NextLargerInteger(), Int(ik_short));
    EXPECT_EQ(Int(ik_int)->NextLargerInteger(), Int(ik_long));
    EXPECT_EQ(PaBoolType()->NextLargerInteger(), Int(ik_unsigned_char))
        << "bool climbs the unsigned ladder";
    EXPECT_EQ(Int(ik_unsigned_int)->SignedInteger(), Int(ik_int));
    EXPECT_EQ(Int(ik_int)->UnsignedInteger(), Int(ik_unsigned_int));
    // short and int are both 16 bits: the first inserted stays on the ladder,
    // while each keeps its own counterparts.
    EXPECT_EQ(Int(ik_short)->NextLesserInteger(), Int(ik_signed_char));
    EXPECT_EQ(Int(ik_signed_char)->NextLargerInteger(), Int(ik_short));
    EXPECT_EQ(Int(ik_unsigned_short)->SignedInteger(), Int(ik_short));
    // A size between two types is rounded up: no signed type has 3 bytes, so the 4-byte long
    // answers. Nothing holds 5 bytes, so that gives null.
    EXPECT_EQ(PaIntegerType::SignedOfSize(3), Int(ik_long));
    EXPECT_EQ(PaIntegerType::SignedOfSize(5), nullptr);
    // Int already has its relations, and inserting it a second time must be reported instead of
    // silently relinking the ladder.
    EXPECT_EQ(Errors([&] {
                  PaIntegerType::InsertRelation(Int(ik_int)->AsInteger(), Int(ik_int)->AsInteger(),
                                                nullptr);
              }),
              "[PaIntegerType - InsertRelation]: Already inserted into signed");
}

TEST_F(PaTypesTest, Qualifiers) {
    a_type* i = get_integer_type(ik_int);
    // The memory attribute is put on first and const and volatile are added in a second step, so
    // the checks below also show that qualifiers add up and that restrict is not set by accident.
    PaType* cv = PaTypeOf(f_make_qualified_type(InMemory(i, 9), tq_const | tq_volatile));
    EXPECT_TRUE(cv->IsConst());
    EXPECT_TRUE(cv->IsVolatile());
    EXPECT_FALSE(cv->IsRestrict());
    EXPECT_EQ(cv->MemoryAttribute(), 9u);
    EXPECT_EQ(cv->Unqualified(), Int(ik_int));
    // Removing one qualifier must leave the others: without the memory attribute the type is still
    // const, and without const it is still volatile.
    PaType* noMemory = cv->WithoutMemoryAttribute();
    EXPECT_FALSE(noMemory->HasMemoryAttribute());
    EXPECT_TRUE(noMemory->IsConst());
    EXPECT_FALSE(cv->WithoutConst()->IsConst());
    EXPECT_TRUE(cv->WithoutConst()->IsVolatile());
    EXPECT_EQ(Int(ik_int)->WithMemoryAttribute(11)->MemoryAttribute(), 11u);
    // Views are unique per entry, so equality here means that WithConst reaches the same const
    // entry as the front end's own call.
    EXPECT_EQ(Int(ik_int)->WithConst(), PaTypeOf(f_make_qualified_type(i, tq_const)));

    // A type without a memory attribute has no default value to return. Callers that are not sure
    // must ask HasMemoryAttribute first.
    EXPECT_EQ(Errors([&] { Int(ik_int)->MemoryAttribute(); }),
              "[PaType - MemoryAttribute]: no memory attribute set");
    // No attribute table is registered: an attribute has no bit and changes
    // nothing.
    EXPECT_EQ(Int(ik_int)->WithAttribute(40), Int(ik_int));
    EXPECT_FALSE(Int(ik_int)->HasAttribute(0));
}

// A member takes on the memory attribute and the qualifiers of the container it is reached
// through, so the type of the same field depends on the view used to ask for it.
TEST_F(PaTypesTest, MembersAdjustedToTheirContainer) {
    a_type* i = get_integer_type(ik_int);
    a_type* s = Struct({i, get_integer_type(ik_long)});
    EXPECT_EQ(PaTypeOf(s)->MemberCount(), 2u);
    EXPECT_EQ(PaTypeOf(s)->Member(0), Int(ik_int)) << "a plain container changes nothing";
    a_type* container = f_make_qualified_type(InMemory(s, 9), tq_const | tq_volatile);
    // The field itself is a plain long. Memory 9, const and volatile come from the container, and
    // stripping them leads back to the view of long.
    PaType* member = PaTypeOf(container)->Member(1);
    EXPECT_EQ(member->MemoryAttribute(), 9u);
    EXPECT_TRUE(member->IsConst());
    EXPECT_TRUE(member->IsVolatile());
    EXPECT_EQ(member->Unqualified(), Int(ik_long));
    // Indices start at 0, so for two members the index 2 is the first one out of range.
    EXPECT_EQ(Errors([&] { PaTypeOf(s)->Member(2); }),
              "[CoreUtil/General]: Field index too large: 2");

    // A struct completed after its view was made is asked again.
    a_type* late = alloc_type(tk_struct);
    PaType* view = PaTypeOf(late);
    EXPECT_EQ(view->MemberCount(), 0u);
    a_type* complete = Struct({i});
    // The two entries now share one chain of fields. The view made while the list was empty must
    // count 1 without being requested again.
    late->variant.class_struct_union.field_list = complete->variant.class_struct_union.field_list;
    late->size = complete->size;
    EXPECT_EQ(view->MemberCount(), 1u);
}

TEST_F(PaTypesTest, PointersArraysAndFunctions) {
    a_type* i = get_integer_type(ik_int);
    PaType* array = PaTypeOf(Array(i, 5));
    EXPECT_EQ(array->ElementCount(), 5u);
    EXPECT_EQ(array->ReferencedType(), Int(ik_int));
    PaPointerType* pointer = Int(ik_int)->PointerTo();
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->ReferencedType(), Int(ik_int));
    EXPECT_FALSE(pointer->IsReference());
    EXPECT_EQ(PaType::VoidType(), PaTypeOf(get_void_type()));
    // Char is narrower than int, so its promotion gives the int view itself.
    EXPECT_EQ(Int(ik_char)->PromotedType(), Int(ik_int));
}

// Counts integers only; what happens for the other kinds is inherited from PaPtrToMemberDetector.
class CountingVisitor : public PaPtrToMemberDetector {
public:
    int visits = 0;
    void VisitInteger(PaIntegerType*) override { ++visits; }
};

TEST_F(PaTypesTest, Visitors) {
    CountingVisitor visitor;
    Int(ik_int)->Accept(visitor);
    EXPECT_EQ(visitor.visits, 1);
    // The error type reports instead of calling a visit method, so the count must stay at 1.
    EXPECT_EQ(Errors([&] { PaTypeOf(get_error_type())->Accept(visitor); }),
              "[Visit types]: Error type");
    EXPECT_EQ(visitor.visits, 1);
    a_type* pm = make_ptr_to_member_type(get_integer_type(ik_int), Struct({get_integer_type(ik_int)}));
    // The search returns the pointer-to-member type itself, not what it points to, and null when
    // the type contains none.
    EXPECT_EQ(PaTypeOf(pm)->PtrToMemberTarget(), PaTypeOf(pm));
    EXPECT_EQ(Int(ik_int)->PtrToMemberTarget(), nullptr);
}

TEST_F(PaTypesTest, OrderOfTypesDoesNotDependOnAddresses) {
    a_type* first = Struct({get_integer_type(ik_int)});
    a_type* second = Struct({get_integer_type(ik_long)});
    // The order is the creation order of the views.
    PaTypeOf(second);
    // The views are requested in the reverse of the order in which the entries were made. Swapping
    // these two requests would turn round the expected results below.
    PaTypeOf(first);
    EXPECT_TRUE(type_less(second, first, 0));
    EXPECT_FALSE(type_less(first, second, 0));
    // A type is never less than itself, as a strict ordering for sorted containers requires.
    EXPECT_FALSE(type_less(first, first, 0));
    // Different kinds: by kind number; integers by kind.
    EXPECT_TRUE(type_less(get_integer_type(ik_long), get_float_type(fk_float), 0));
    EXPECT_TRUE(type_less(get_integer_type(ik_short), get_integer_type(ik_long), 0));
    // A typedef is its type in mode 0 and a type of its own in mode 1.
    a_type* t = Typedef(get_integer_type(ik_int), "T");
    // Neither is less than the other, so in mode 0 a sorted container treats typedef and int as
    // the same key; in mode 1 they are two keys.
    EXPECT_FALSE(type_less(t, get_integer_type(ik_int), 0));
    EXPECT_FALSE(type_less(get_integer_type(ik_int), t, 0));
    EXPECT_TRUE(type_less(get_integer_type(ik_int), t, 1));

    // Null sorts before any view and is not less than itself, so it can be a key too.
    EXPECT_TRUE(PaTypeLessNullFirst(nullptr, Int(ik_int)));
    EXPECT_FALSE(PaTypeLessNullFirst(Int(ik_int), nullptr));
    EXPECT_FALSE(PaTypeLessNullFirst(nullptr, nullptr));
}

} // namespace
