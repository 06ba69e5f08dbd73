// String intrinsic folding: strlen of a read-only string variable becomes a
// constant, a small memcpy between aligned scalars a load and a store; every
// other call stays.

#include "optimizer/FlowTestSupport.h"
#include "optimizer/scalar/GoScalarPasses.h"
#include "parser/qor_specific/PaInitializerQor.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace cvmtest;

namespace {

// An initial value made of one string leaf and the zeros after it, or of an
// integer.
class TestInitializer : public PaInitializer {
public:
    // size is the full length in bytes, zeros included. With integer set, neither the text nor the
    // size is used when the value is traversed.
    TestInitializer(std::string text, uint64_t size, bool integer = false)
        : text_(std::move(text)), size_(size), integer_(integer) {}
    int TraverseBasicTypes(PaInitializerBasicType& visitor) override {
        visitor.Begin();
        if (integer_) {
            PaType* type = pa_type_for_il_type(get_integer_type(ik_unsigned_int));
            visitor.IntegerValue(type->AsInteger(), SsValue(type->SsType()));
        } else {
            visitor.NarrowString(text_.data(), text_.size(), 8);
            // "abc" in 4 bytes leaves 1 byte to fill and in 10 bytes leaves 7. "abcde" in 5 leaves
            // none, and the visitor then sees a string without a zero after it.
            if (text_.size() < size_)
                visitor.FillBytes(size_ - text_.size());
        }
        return visitor.End();
    }

private:
    std::string text_;
    uint64_t size_;
    bool integer_;
};

class InitializedVariable : public TestVariable {
public:
    InitializedVariable(PaType* type, PaInitializer* initializer)
        : TestVariable(type, false, "s"), initializer_(initializer) {}
    PaInitializer* Initializer() override { return initializer_; }

private:
    // Not owned; the tests pass members of the fixture, which outlast the symbol's use.
    PaInitializer* initializer_;
};

class GoStringIntrinsicsTest : public FlowTest {
protected:
    static PaType* CharArray(uint64_t count, bool constant) {
        PaType* element = U8();
        // The const goes on the element type, as in C, where a qualified array is an array of
        // qualified elements. The pass has to look there to tell a read-only string from a
        // writable one.
        if (constant)
            element = pa_type_for_il_type(f_make_qualified_type(element->IlType(), tq_const));
        a_type* array = alloc_type(tk_array);
        array->variant.array.element_type = element->IlType();
        array->variant.array.number_of_elements = count;
        array->size = count;
        array->alignment = 1;
        array->flags &= uint8_t(~tf_incomplete);
        return pa_type_for_il_type(array);
    }

    GoVar* StringVariable(PaType* type, PaInitializer* initializer) {
        auto symbol = std::make_unique<InitializedVariable>(type, initializer);
        // Taken before the move, which leaves the unique_ptr empty; the lookup still needs the
        // address.
        TestVariable* raw = symbol.get();
        symbols_.push_back(std::move(symbol));
        return Vars().FindOrCreate(raw, 0);
    }

    // A direct call with the arguments, the first outermost.
    GoExprCvm* Call(TestFunction& callee, PaType* type, std::vector<GoExprCvm*> arguments) {
        GoExprCvm* list = GoCvm::NewArgListEnd();
        // Walks the arguments backwards, so the last one sits next to the end marker and the first
        // is wrapped around the rest. memcpy(d, s, 4) prints as 46(46(46(2,41=4),s),d), with 2 for
        // the end of the list.
        for (auto it = arguments.rbegin(); it != arguments.rend(); ++it)
            list = GoCvm::NewArg(list, *it);
        return GoCvm::NewFCallPlain(nullptr, type, GoCvm::NewFuncAddr(&callee, nullptr), list);
    }
    GoExprCvm* VoidPointer(GoExprCvm* address) {
        return GoCvm::NewCast(address, PointerTo(Void()), 0);
    }

    // Runs the pass over the body; the first statement's expression kind
    // and, for a constant, its value ("41=3").
    std::string RunOn() {
        // The body is closed and the flow built at the low class before ScalarPasses, which
        // includes the folding. Statements of other kinds are skipped, and "none" comes back if
        // the block has no expression statement.
        Exit();
        Flow(GoOptimizeSettings::kLow);
        function_->ScalarPasses();
        GoBasicBlock* first = function_->CtrlFlow()->FirstBlock();
        for (GoCvmList::Iterator it = first->Begin(); it.current; first->IteratorNext(it)) {
            if (it.current->Kind() != GoCvm::kExprStatement)
                continue;
            GoExprCvm* e = it.current->AsRootExpr()->Expression();
            return Shape(e);
        }
        return "none";
    }

    // Prints kinds as numbers and operands in parentheses, so a store of a load is 50(45,49(45)).
    // Variable addresses print as a bare 45, which means a shape does not tell which variable is
    // meant.
    static std::string Shape(const GoExprCvm* e) {
        std::string text = std::to_string(e->Kind());
        if (const GoConstCvm* c = e->AsConst())
            return text + "=" + std::to_string(c->Value64());
        if (e->Op1() || e->Op2()) {
            text += "(";
            if (e->Op1())
                text += Shape(e->Op1());
            if (e->Op2())
                text += "," + Shape(e->Op2());
            text += ")";
        }
        return text;
    }

    TestFunction strlen_{"strlen", true};
    // Same name as strlen_ but without the intrinsic flag, so the call has to stay: the name alone
    // must not trigger the folding.
    TestFunction plainStrlen_{"strlen", false};
    TestFunction memcpy_{"memcpy", true};
    TestFunction memmove_{"memmove", true};
    TestInitializer abc_{"abc", 4};
    TestInitializer abcInTen_{"abc", 10};
    TestInitializer unterminated_{"abcde", 5};
    TestInitializer integer_{"", 2, true};
};

TEST_F(GoStringIntrinsicsTest, StrlenOfAReadOnlyStringVariableIsItsLength) {
    struct Case {
        const char* name;
        // A function, so that variables and trees are built after SetUp has run again for the
        // case.
        std::function<GoExprCvm*()> argument;
        TestFunction* callee;
        bool stored;
        const char* shape;
    };
    GoVar* n = Variable(U16(), true, "n");
    // A folded call shows just its constant, 41=3. One that stays shows as 3(42,46(2,45)): the
    // call, the function address and a list of one argument. The ten-byte array still gives 3, as
    // counting ends at the first zero, and the unterminated one gives 5, the whole of its text.
    Case cases[] = {
        {"literal of three", [&] { return Address(StringVariable(CharArray(4, true), &abc_)); },
         &strlen_, false, "41=3"},
        {"stored into a variable",
         [&] { return Address(StringVariable(CharArray(4, true), &abc_)); }, &strlen_, true,
         "50(45,41=3)"},
        {"array of ten",
         [&] { return VoidPointer(Address(StringVariable(CharArray(10, true), &abcInTen_))); },
         &strlen_, false, "41=3"},
        {"no terminating zero",
         [&] { return Address(StringVariable(CharArray(5, true), &unterminated_)); }, &strlen_,
         false, "41=5"},
        {"writable array", [&] { return Address(StringVariable(CharArray(4, false), &abc_)); },
         &strlen_, false, "3(42,46(2,45))"},
        {"integer initializer",
         [&] { return Address(StringVariable(CharArray(2, true), &integer_)); }, &strlen_, false,
         "3(42,46(2,45))"},
        {"no initializer",
         [&] { return Address(StringVariable(CharArray(4, true), nullptr)); }, &strlen_, false,
         "3(42,46(2,45))"},
        {"pointer variable",
         [&] { return Load(Variable(PointerTo(U8()), true, "p")); }, &strlen_, false,
         "3(42,46(2,49(45)))"},
        {"not intrinsic", [&] { return Address(StringVariable(CharArray(4, true), &abc_)); },
         &plainStrlen_, false, "3(42,46(2,45))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Made again after each SetUp, so that the store names a variable of the body being built.
        n = Variable(U16(), true, "n");
        GoExprCvm* call = Call(*c.callee, U16(), {c.argument()});
        Statement(c.stored ? Store(n, call) : call);
        EXPECT_EQ(RunOn(), c.shape);
    }
}

TEST_F(GoStringIntrinsicsTest, SmallCopiesBetweenAlignedScalarsBecomeALoadAndAStore) {
    struct Case {
        const char* name;
        bool wide; // 4-byte scalars, else 2-byte
        int64_t size;
        int64_t offset; // of the destination, in bytes
        int32_t index;  // 0, or the offset is an index times (16) or shifted by (25) it
        TestFunction* callee;
        bool used;
        const char* shape;
    };
    // A copy folds when the destination offset is sure to be a multiple of the scalar's size: 4, i
    // * 4 and i << 2 qualify for 4-byte scalars, while 1 and i * 1 do not. 3 bytes match no
    // scalar, 4 bytes exceed a 2-byte one, and a call whose result is stored must keep producing
    // that result.
    Case cases[] = {
        {"memcpy of 4", true, 4, 0, 0, &memcpy_, false, "50(45,49(45))"},
        {"memmove of 2", false, 2, 0, 0, &memmove_, false, "50(45,49(45))"},
        {"aligned offset", true, 4, 4, 0, &memcpy_, false, "50(57(45,41=4),49(45))"},
        {"index times 4", true, 4, 4, GoCvm::kMul, &memcpy_, false,
         "50(57(45,16(49(45),41=4)),49(45))"},
        {"index shifted by 2", true, 4, 2, GoCvm::kShl, &memcpy_, false,
         "50(57(45,25(49(45),41=2)),49(45))"},
        {"index times 1", true, 4, 1, GoCvm::kMul, &memcpy_, false,
         "3(42,46(46(46(2,41=4),34(45)),34(57(45,49(45)))))"},
        {"3 bytes", true, 3, 0, 0, &memcpy_, false, "3(42,46(46(46(2,41=3),34(45)),34(45)))"},
        {"size beyond the type", false, 4, 0, 0, &memcpy_, false,
         "3(42,46(46(46(2,41=4),34(45)),34(45)))"},
        {"misaligned offset", true, 4, 1, 0, &memcpy_, false,
         "3(42,46(46(46(2,41=4),34(45)),34(57(45,41=1))))"},
        {"result used", true, 4, 0, 0, &memcpy_, true,
         "50(45,3(42,46(46(46(2,41=4),34(45)),34(45))))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        PaType* type = c.wide ? S32() : S16();
        GoVar* a = Variable(type, true, "a");
        GoVar* b = Variable(type, true, "b");
        GoVar* p = Variable(PointerTo(Void()), true, "p");
        GoVar* i = Variable(S16(), true, "i");
        GoExprCvm* destination = Address(a);
        // The same field serves three ways: as a byte offset when index is 0, as the factor for a
        // multiplication and as the count for a shift, where 2 means i * 4.
        GoExprCvm* step = Const(c.offset, S16());
        if (c.index != 0)
            step = GoCvm::NewBinary(c.index, Load(i), step);
        // With offset 0 the destination stays the plain address. The constant already built then
        // belongs to no tree and has to be deleted here.
        if (c.offset != 0)
            destination = GoCvm::NewPointerAddTyped(PointerTo(type), destination, step);
        else
            GoDeleteTrees(nullptr, step);
        // The casts to void pointers appear as 34 in the shapes of the calls that stay. In the
        // folded shapes they are gone, and the load and store use the addresses beneath them.
        GoExprCvm* call = Call(*c.callee, PointerTo(Void()),
                               {VoidPointer(destination), VoidPointer(Address(b)),
                                Const(c.size, U16())});
        Statement(c.used ? Store(p, call) : call);
        EXPECT_EQ(RunOn(), c.shape);
    }
}

} // namespace
