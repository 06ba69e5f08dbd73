// Static-to-auto conversion on small bodies: convertible statics become
// temporaries, write-only statics are written into temporaries and
// read-only statics read as their initial values.

#include "optimizer/ScalarPassTestSupport.h"
#include "optimizer/scalar/GoScalarPasses.h"
#include "parser/qor_specific/PaInitializerQor.h"

#include <gtest/gtest.h>

#include <functional>

using namespace cvmtest;

namespace {

// Integer pieces laid one after the other.
class PiecesInitializer : public PaInitializer {
public:
    // The pieces carry no offsets; their order and sizes give the layout. {S16, 1}, {S16, 7} puts
    // the 7 at byte 2.
    explicit PiecesInitializer(std::vector<std::pair<PaType*, int32_t>> pieces)
        : pieces_(std::move(pieces)) {}
    // Reports the pieces between Begin and End and hands back what End returns, so the visitor
    // decides the result. Each value is built in the machine type of its piece, and the types must
    // be integers because AsInteger is passed on untested.
    int TraverseBasicTypes(PaInitializerBasicType& visitor) override {
        visitor.Begin();
        for (auto& [type, value] : pieces_)
            visitor.IntegerValue(type->AsInteger(), SsValue::FromInt(type->SsType(), value));
        return visitor.End();
    }

private:
    std::vector<std::pair<PaType*, int32_t>> pieces_;
};

class InitializedStatic : public TestVariable {
public:
    InitializedStatic(PaType* type, const char* name, PaInitializer* initializer)
        : TestVariable(type, false, name), initializer_(initializer) {}
    bool HasInitializer() override { return true; }
    PaInitializer* Initializer() override { return initializer_; }

private:
    // Not owned. The initializer has to live as long as the symbol may be asked for it; the
    // fixture keeps it in initializers_.
    PaInitializer* initializer_;
};

class GoStaticToAutoTest : public ScalarPassTest {
protected:
    void SetUp() override {
        ScalarPassTest::SetUp();
        a_ = Variable(S16(), true, "a");
        c_ = Variable(S16(), true, "c");
        g_ = Variable(S16(), false, "g");
        converted_.clear();
    }

    // The variable is created as not automatic and its symbol is then marked block-local, which
    // together model a static declared inside a function.
    GoVar* Static(PaType* type, const char* name) {
        GoVar* s = Variable(type, false, name);
        SymbolOf(s)->SetBlockLocal();
        return s;
    }
    // The symbol is stored in symbols_ first and then looked up by its raw pointer, so the fixture
    // owns it for as long as the GoVar refers to it.
    GoVar* Initialized(PaType* type, const char* name, PaInitializer* initializer) {
        symbols_.push_back(std::make_unique<InitializedStatic>(type, name, initializer));
        return Vars().FindOrCreate(symbols_.back().get(), 0);
    }
    // Prepares at the low class and raises the class to high before the conversion. The result
    // goes to changed_ and the converted symbols to converted_, which the tests read afterwards;
    // the returned text is the body after the conversion.
    std::string Convert(const GoStaticLists& lists) {
        Prepare(GoOptimizeSettings::kLow);
        function_->Settings()->SetLevelClass(GoOptimizeSettings::kHigh);
        changed_ = GoStaticToAuto(*function_, lists, converted_);
        return Body();
    }
    std::string Converted() {
        std::string text;
        for (PaSymbol* symbol : converted_)
            text += std::string(text.empty() ? "" : ",") + symbol->Name();
        return text;
    }
    // A struct of the members, laid one after the other.
    static PaType* StructOf(std::vector<PaType*> members) {
        a_type* s = alloc_type(tk_struct);
        // tail points at the link to fill next, first the head of the list and then the next field
        // of the last member, so members are appended in order without a special case for the
        // first.
        a_field** tail = &s->variant.class_struct_union.field_list;
        uint64_t offset = 0;
        for (PaType* type : members) {
            a_field* f = alloc_field();
            f->type = type->IlType();
            // No padding is put between members: {S32, S16} gives offsets 0 and 4 and a size of 6,
            // {S16, S16} gives 0 and 2 and a size of 4.
            field_byte_offset(f) = offset;
            field_container_offset(f) = offset;
            *tail = f;
            tail = &f->next;
            offset += type->Size();
        }
        s->size = offset;
        s->alignment = 1;
        // The layout is filled in by hand, so the incomplete mark has to be taken off by hand too.
        // The cast brings the complement, which is computed as int, back to eight bits.
        s->flags &= uint8_t(~tf_incomplete);
        return pa_type_for_il_type(s);
    }
    // A read of the member at the offset: (type*)&v + offset.
    static GoExprCvm* Member(GoVar* v, int64_t offset, PaType* type) {
        // The address is cast to the member's pointer type before the addition, and the offset is
        // added in bytes, not in elements: 2 reaches the second S16. At offset 0 the addition is
        // left out.
        GoExprCvm* address = GoCvm::NewCast(Address(v), PointerTo(type), 0);
        if (offset != 0)
            address = GoCvm::NewPointerAdd(address, Const(offset, S16()));
        return GoCvm::NewLoad(type, address, nullptr, 0);
    }
    // if (c) then(); else otherwise();  without else when otherwise is null.
    void If(const std::function<void()>& then, const std::function<void()>& otherwise) {
        // The skip label exists only when there is an else arm. Without one, a zero c jumps
        // straight to the join.
        GoLabelCvm* skip = otherwise ? GoCvm::NewLabel() : nullptr;
        GoLabelCvm* join = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfFalse, Load(c_), otherwise ? skip : join);
        then();
        if (otherwise) {
            // Keeps the first arm from running on into the second.
            Goto(join);
            AddLabel(skip);
            otherwise();
        }
        AddLabel(join);
    }

    GoVar* a_;
    GoVar* c_;
    GoVar* g_;
    GoSymbolSet converted_;
    bool changed_ = false;
    // Holds the initializers that InitializedStatic points to. SetUp does not clear it, so entries
    // of earlier cases simply stay until the fixture goes.
    std::vector<std::unique_ptr<PiecesInitializer>> initializers_;
};

TEST_F(GoStaticToAutoTest, AStaticSetBeforeEveryReadBecomesATemporary) {
    struct Case {
        const char* name;
        std::function<void(GoVar*)> body;
        const char* expected;
    } cases[] = {
        {"s = a; g = s; s = 1: the last store reaches no read",
         [this](GoVar* s) {
             // The first store reaches the read, so both move to the temporary. Nothing reads the
             // final 1 within the body, and its store still goes to s itself.
             Statement(Store(s, Load(a_)));
             Statement(Store(g_, Load(s)));
             Statement(Store(s, Const(1, S16())));
         },
         "48: 50(&t?,a)\n48: 50(&g,t?)\n48: 50(&s,1)\n"},
        {"set on both arms, read after the join",
         [this](GoVar* s) {
             // Both stores reach the read after the join, whichever way c goes, so all three
             // accesses move to a temporary. The 7 in the expected text is the conditional jump on
             // c.
             If([&] { Statement(Store(s, Const(1, S16()))); },
                [&] { Statement(Store(s, Const(2, S16()))); });
             Statement(Store(g_, Load(s)));
         },
         "7: c\n48: 50(&t?,1)\n48: 50(&t?,2)\n48: 50(&g,t?)\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TearDown();
        SetUp();
        GoVar* s = Static(S16(), "s");
        test.body(s);
        GoStaticLists lists;
        lists.local.push_back(s->Symbol());
        EXPECT_EQ(Convert(lists), test.expected);
        EXPECT_EQ(Converted(), "s");
        EXPECT_TRUE(changed_);
    }
}

TEST_F(GoStaticToAutoTest, AStaticWhoseValueMayOutliveTheCallStays) {
    struct Case {
        const char* name;
        std::function<PaType*()> type;
        std::function<void(GoVar*)> body;
    } cases[] = {
        {"read before any assignment", [] { return S16(); },
         [this](GoVar* s) {
             // The read sees whatever an earlier call left in s, so a temporary would lose that
             // value.
             Statement(Store(g_, Load(s)));
             Statement(Store(s, Load(a_)));
         }},
        {"assigned on one arm only", [] { return S16(); },
         [this](GoVar* s) {
             // When c is zero the store is skipped and the read gets the value from an earlier
             // call; one path of this kind is enough to keep s.
             If([&] { Statement(Store(s, Const(1, S16()))); }, nullptr);
             Statement(Store(g_, Load(s)));
         }},
        {"address taken", [] { return S16(); },
         [this](GoVar* s) {
             // q is not automatic, so the address stored in it can outlast the call even though s
             // is assigned before it is read.
             GoVar* q = Variable(PointerTo(S16()), false, "q");
             Statement(Store(q, Address(s)));
             Statement(Store(s, Load(a_)));
             Statement(Store(g_, Load(s)));
         }},
        {"an array", [] { return Array(U8(), 2); },
         [this](GoVar* s) {
             // The array is set as a whole before the read, so the order of accesses would permit
             // conversion. Its type is what keeps it.
             GoVar* w = Variable(Array(U8(), 2), true, "w");
             Statement(Store(s, Load(w)));
             Statement(Store(g_, GoCvm::NewCast(Member(s, 0, U8()), S16(), 0)));
         }},
        {"a structure of 6 bytes", [] { return StructOf({S32(), S16()}); },
         [this](GoVar* s) {
             // Also set as a whole before the read. The 4-byte structure in a later test does
             // convert, which leaves the size, 4 + 2 = 6, as the difference.
             GoVar* w = Variable(s->Type(), true, "w");
             Statement(Store(s, Load(w)));
             Statement(Store(g_, Member(s, 4, S16())));
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TearDown();
        SetUp();
        GoVar* s = Static(test.type(), "s");
        test.body(s);
        GoStaticLists lists;
        lists.local.push_back(s->Symbol());
        // Convert is not used here because the text is needed between the preparation and the
        // conversion.
        Prepare(GoOptimizeSettings::kLow);
        std::string before = Body();
        EXPECT_FALSE(GoStaticToAuto(*function_, lists, converted_));
        EXPECT_EQ(Body(), before);
        EXPECT_EQ(Converted(), "");
    }
}

TEST_F(GoStaticToAutoTest, ASmallStructureKeepsTheOffsetsOfItsMembers) {
    GoVar* s = Static(StructOf({S16(), S16()}), "s");
    GoVar* w = Variable(s->Type(), true, "w");
    Statement(Store(s, Load(w)));
    Statement(Store(g_, Member(s, 2, S16())));
    GoStaticLists lists;
    lists.local.push_back(s->Symbol());
    // The whole-structure store goes to the temporary, and the member read becomes a load (49) at
    // the temporary's address, cast (34) and advanced (57) by the same 2 bytes as before.
    EXPECT_EQ(Convert(lists), "48: 50(&t?,w)\n48: 50(&g,49(57(34(&t?),2)))\n");
}

TEST_F(GoStaticToAutoTest, ReadOnlyStaticsReadTheirInitialValues) {
    struct Case {
        const char* name;
        // A function, because the variable has to be created after SetUp has run again for the
        // case.
        std::function<GoVar*()> variable;
        int64_t offset;
        const char* expected;
    } cases[] = {
        {"initializer 5",
         [this] {
             initializers_.push_back(std::make_unique<PiecesInitializer>(
                 std::vector<std::pair<PaType*, int32_t>>{{S16(), 5}}));
             return Initialized(S16(), "r", initializers_.back().get());
         },
         0, "48: 50(&g,5)\n"},
        {"no initializer", [this] { return Static(S16(), "r"); }, 0, "48: 50(&g,0)\n"},
        {"the second member",
         [this] {
             // 1 fills bytes 0 and 1, and 7 fills bytes 2 and 3, so the read at offset 2 must give
             // 7.
             initializers_.push_back(std::make_unique<PiecesInitializer>(
                 std::vector<std::pair<PaType*, int32_t>>{{S16(), 1}, {S16(), 7}}));
             return Initialized(StructOf({S16(), S16()}), "r", initializers_.back().get());
         },
         2, "48: 50(&g,7)\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TearDown();
        SetUp();
        GoVar* r = test.variable();
        // Offset 0 loads r by its name; another offset goes through Member. The static without an
        // initializer reads as 0, the value C gives such storage.
        Statement(Store(g_, test.offset ? Member(r, test.offset, S16()) : Load(r)));
        GoStaticLists lists;
        lists.readOnly.push_back(r->Symbol());
        EXPECT_EQ(Convert(lists), test.expected);
        // The reads are replaced, yet r is not entered among the converted symbols.
        EXPECT_EQ(Converted(), "");
    }
}

TEST_F(GoStaticToAutoTest, StoresToAWriteOnlyStaticGoToTemporaries) {
    GoVar* w = Static(S16(), "w");
    Statement(Store(w, Load(a_)));
    GoStaticLists lists;
    lists.writeOnly.push_back(w->Symbol());
    EXPECT_EQ(Convert(lists), "48: 50(&t?,a)\n");
}

TEST_F(GoStaticToAutoTest, NothingChangesWithSwitch24Clear) {
    // The same order of store and read that converts in the first test, so the cleared switch is
    // what holds s back.
    GoVar* s = Static(S16(), "s");
    Statement(Store(s, Load(a_)));
    Statement(Store(g_, Load(s)));
    // These steps stand in for Prepare so that the switches can be handed to Flow. The scan is
    // then started through the function's own StaticScan instead of the direct call the other
    // tests use.
    Exit();
    GoOptimizeFlags switches;
    switches.Clear(24);
    Flow(GoOptimizeSettings::kHigh, switches);
    function_->ScalarPasses();
    std::string before = Body();
    GoStaticLists lists;
    lists.local.push_back(s->Symbol());
    EXPECT_FALSE(function_->StaticScan(lists, converted_));
    EXPECT_EQ(Body(), before);
}

} // namespace
