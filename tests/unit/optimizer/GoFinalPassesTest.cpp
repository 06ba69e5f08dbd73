// The passes of the final sequence on small function bodies: conversion
// stripping, address reassociation, the boolean adapter, the clamp and
// conditional-expression adapters and compound assignment formation, with
// the MAXQ target control and with a control that asks for every rewrite.

#include "optimizer/FlowTestSupport.h"
#include "optimizer/GoMain.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/TGoTargetControl.h"
#include "optimizer/scalar/GoScalarPasses.h"

#include <gtest/gtest.h>

#include <map>

using namespace cvmtest;

namespace {

// Says yes to the conditional-expression, clamp and compound-assignment
// questions; bit stores as asked.
class YesControl : public GoTargetControl {
public:
    // The per-function side of the control. It keeps a reference to its YesControl, so that what a
    // pass asks here can be read by the test there.
    class Advanced : public GoTargetControlAdvanced {
    public:
        Advanced(YesControl& control, PaSymbol* function)
            : GoTargetControlAdvanced(control, function, true, 3), yes_(control) {}
        // Accepts whatever range it is given and writes it down, for instance as "0..100". A test
        // can then tell from bounds which range the pass found, or from an empty string that it
        // never asked.
        bool ClampRoutine(PaSymbol*& routine, GoCvmAdapter, GoCvmAdapter, int64_t low,
                          int64_t high) override {
            routine = yes_.clampRoutine;
            yes_.bounds = std::to_string(low) + ".." + std::to_string(high);
            return true;
        }

    private:
        YesControl& yes_;
    };

    // The two flags handed in are ignored: the constructor gives its base true and 3 in every
    // case.
    GoTargetControlAdvanced* CreateAdvanced(PaSymbol* function, bool, int) override {
        return new Advanced(*this, function);
    }
    // Agrees to every conditional expression and gives it the type of the true arm. The answer of
    // IsBooleanSelect is not used, but the call does need a query object, so query must not be
    // null.
    bool AcceptsQMark(GoCvmAdapter, GoCvmAdapter ifTrue, GoCvmAdapter, PaType*& type,
                      GoCvmAdapterQuery* query) override {
        uint8_t inverted = 0;
        query->IsBooleanSelect(ifTrue, ifTrue, ifTrue, inverted);
        type = ifTrue.Type();
        return true;
    }
    bool AllowsCompoundAssignment() override { return true; }
    // Refuses only bit-field stores, and only with bitStores off. That leads the compound
    // assignment pass to its next choice: v |= 8 instead of a store to bit 3.
    bool AcceptsExpression(int32_t kind, GoCvmAdapter) override {
        return kind != GoBackEndKinds::kBitFieldStore || bitStores;
    }
    bool KeepsOffsetInAddress(GoCvmAdapter) override { return keepsOffsets; }

    // ClampRoutine hands this out as it is, so it must be set before the clamp adapter runs;
    // UseYesControl does that.
    PaSymbol* clampRoutine = nullptr;
    std::string bounds;
    bool bitStores = true;
    bool keepsOffsets = false;
};

// Base of the pass tests. A test adds statements, may switch the control, calls Build and then
// compares the text that After returns. The target control sits in a process-wide singleton, so
// what one test installs must be undone before the next.
class FinalPassTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        PaGlobalType() = S16()->AsInteger();
        // Expects the MAXQ control to be installed at the start of each test. If a TearDown left a
        // YesControl behind, the cast would give null and the assertion would stop the next test.
        maxq_ = dynamic_cast<TGoTargetControl*>(&Settings().TargetControl());
        ASSERT_NE(maxq_, nullptr);
        config_ = &maxq_->Config();
    }
    // The table tests call this between their cases and the framework calls it once more at the
    // end, so it must bear being repeated. yes_ doubles as the sign that the MAXQ control was
    // replaced, and clearing it keeps a second call from installing another.
    void TearDown() override {
        FlowTest::TearDown();
        if (yes_)
            Settings().SetTargetControl(new TGoTargetControl(*config_));
        yes_ = nullptr;
        // The keys are variables of the function just torn down. Clearing them also lets the
        // numbering start at t0 again for the next case.
        temporaries_.clear();
    }
    static GoTargetSettingsImpl& Settings() { return GoMain::Instance().TargetSettings(); }

    // The test control replaces the MAXQ one for the functions made from now.
    YesControl& UseYesControl() {
        yes_ = new YesControl;
        yes_->clampRoutine = &clamp_;
        Settings().SetTargetControl(yes_);
        // The reference lets a test change the answers after the control is installed, such as
        // keepsOffsets or bitStores.
        return *yes_;
    }

    GoVar* Local(const char* name, PaType* type = nullptr) {
        return Variable(type ? type : S16(), true, name);
    }
    // Differs from Local only in the flag. That is what the reassociation test turns on: a
    // constant is moved next to the address of a global but not of a local.
    GoVar* Global(const char* name, PaType* type = nullptr) {
        return Variable(type ? type : S16(), false, name);
    }
    static GoExprCvm* Cmp(int32_t kind, GoExprCvm* a, GoExprCvm* b) {
        return GoCvm::NewCompare(kind, 0, a, b);
    }
    static GoExprCvm* Op(int32_t kind, GoExprCvm* a, GoExprCvm* b) {
        return GoCvm::NewBinary(kind, a, b);
    }
    static GoExprCvm* Cast(GoExprCvm* a, PaType* type) { return GoCvm::NewCast(a, type, 0); }
    static GoExprCvm* K(int64_t value, PaType* type = nullptr) {
        return Const(value, type ? type : S16());
    }
    // *p through a pointer variable.
    static GoExprCvm* Deref(GoVar* pointer) {
        return GoCvm::NewLoad(pointer->Type()->ReferencedType(), Load(pointer), nullptr, 0);
    }
    static GoExprCvm* StoreThrough(GoVar* pointer, GoExprCvm* value) {
        return GoCvm::NewStore(pointer->Type()->ReferencedType(), Load(pointer), value, nullptr, 0);
    }

    // Expressions in infix form; variables by name, temporaries t0, t1, ...
    std::string Name(const GoVarAddrCvm* address) {
        GoVar* variable = address->Variable();
        if (variable->Symbol())
            return SymbolOf(variable)->Name();
        // emplace leaves an existing entry alone, and the size is taken before the insertion, so
        // temporaries are numbered from 0 in the order the listing meets them.
        auto found = temporaries_.emplace(variable, static_cast<int>(temporaries_.size()));
        return "t" + std::to_string(found.first->second);
    }
    std::string Text(const GoExprCvm* node) {
        // Keyed by node kind. A kind that is not listed falls through to the last return and
        // prints as its number, which is why a negation shows up as 12(b) in the expected texts.
        static const std::map<int32_t, const char*> infix = {
            {14, "+"},  {15, "-"},  {16, "*"},  {19, "+="}, {20, "-="}, {21, "*="}, {24, ">>"},
            {25, "<<"}, {28, "&"},  {29, "|"},  {31, "&="}, {32, "|="}, {35, ">"},  {36, "<"},
            {37, ">="}, {38, "<="}, {39, "=="}, {40, "!="}, {50, "="},  {57, "p+"}, {76, ":"},
            {77, "?"}};
        if (!node)
            return "-";
        if (const GoConstCvm* c = node->AsConst())
            return std::to_string(c->Value64());
        // This must come before the general load below: the load of x prints as x, while a load
        // through any other address prints with a star.
        if (node->Kind() == GoCvm::kLoad && node->Op1()->AsVarAddr())
            return Name(node->Op1()->AsVarAddr());
        if (const GoVarAddrCvm* address = node->AsVarAddr())
            return "&" + Name(address);
        if (node->Kind() == GoCvm::kLoad)
            return "*" + Text(node->Op1());
        // The target type is not printed, so a test that depends on it has to look at the node
        // itself.
        if (node->Kind() == GoCvm::kCast)
            return "(cast " + Text(node->Op1()) + ")";
        if (node->Kind() == GoCvm::kCompl)
            return "~" + Text(node->Op1());
        // Only the arguments are printed. The callee is not looked at, so any indirect call would
        // read as a clamp.
        if (node->Kind() == GoCvm::kICall)
            return "clamp(" + Text(node->Op1()) + ")";
        // The argument cells, the innermost first.
        if (node->Kind() == GoCvm::kArg) {
            // Op1 holds the arguments linked earlier, so the recursion prints them first and the
            // end marker adds nothing. The text clamp(100,0,x) therefore has x in the outermost
            // cell.
            std::string rest = node->Op1()->Kind() == GoCvm::kArgListEnd ? "" : Text(node->Op1()) + ",";
            return rest + Text(node->Op2());
        }
        // The location a memory access writes.
        auto target = [this](const GoExprCvm* address) {
            // A writing node has an address as its first operand, not a value: &v is shown as v
            // and a loaded pointer p as *p, so that both sides of an assignment read alike.
            return address->AsVarAddr() ? Name(address->AsVarAddr()) : "*" + Text(address);
        };
        if (const GoBitCvm* bit = node->AsBit())
            return "bit" + std::to_string(bit->BitOffset()) + "/" + std::to_string(bit->BitWidth()) +
                   "(" + target(node->Op1()) + ")=" + Text(node->Op2());
        auto op = infix.find(node->Kind());
        // The range from kAddAssign to kXorAssign also holds shifts and bitwise operators that
        // write nothing; for instance 28 is & and 31 is &=. They are taken out again, because
        // target would print the value x in x & 1 as *x.
        bool writes = node->Kind() == GoCvm::kStore ||
                      (node->Kind() >= GoCvm::kAddAssign && node->Kind() <= GoCvm::kXorAssign &&
                       node->Kind() != GoCvm::kShr && node->Kind() != GoCvm::kShl &&
                       (node->Kind() < GoCvm::kAnd || node->Kind() > GoCvm::kXor));
        if (op != infix.end() && node->Op2())
            return "(" + (writes ? target(node->Op1()) : Text(node->Op1())) + " " + op->second +
                   " " + Text(node->Op2()) + ")";
        // Only the first operand is shown here, so a second operand of an unlisted kind does not
        // appear in the text.
        return std::to_string(node->Kind()) + "(" + Text(node->Op1()) + ")";
    }
    // The blocks reached from the entry, one a line: the statements; a jump
    // as "if c goto Bn" or "goto Bn".
    std::string Listing() {
        std::string text;
        for (GoBasicBlock* b = function_->CtrlFlow()->FirstBlock(); b; b = b->Next()) {
            std::string line;
            for (GoRootCvm* r = b->First(); r; r = r->NextIn(b->First())) {
                std::string item;
                // Labels and the entry and exit markers are left out. Jumps name their target
                // blocks instead, and an empty exit block prints as "B1: " with nothing after it.
                if (r->Kind() == GoCvm::kLabel || r->Kind() == GoCvm::kEnter ||
                    r->Kind() == GoCvm::kExit)
                    continue;
                // A jump without an operand is unconditional. A conditional jump shows only its
                // taken side, and the other side appears as the goto that follows it.
                if (const GoJumpCvm* jump = r->AsJump())
                    item = (jump->Op1() ? "if " + Text(jump->Op1()) + " " : std::string()) + "goto " +
                           BlockName(jump->Target());
                else if (r->Kind() == GoCvm::kReturnValue)
                    item = "return " + Text(r->Op1());
                else
                    item = Text(r->Op1());
                line += (line.empty() ? "" : "; ") + item;
            }
            text += (text.empty() ? "" : "\n") + ("B" + std::to_string(b->Number()) + ": " + line);
        }
        return text;
    }
    // The flow at class Low, refreshed as the pass sequence does it.
    void Build() {
        Exit();
        Flow(GoOptimizeSettings::kLow);
        Refresh();
    }
    void Refresh() {
        function_->CtrlFlow()->JumpOptimize(false, true);
        // Repeats until no block is removed, because dropping one can leave jumps to tidy and
        // further blocks without a way in. The trees are rebuilt last, when the blocks no longer
        // change.
        while (function_->CtrlFlow()->RemoveUnreachable(*function_))
            function_->CtrlFlow()->JumpOptimize(false, true);
        function_->CtrlFlow()->RebuildTrees();
    }
    // Runs the pass; the listing, with no internal error.
    template <class Pass> std::string After(Pass pass) {
        // An internal error fails the test but does not stop it, so the listing is still compared
        // and shows how far the pass came.
        EXPECT_EQ(Errors([&] { pass(*function_); }), "");
        return Listing();
    }

    TGoTargetControl* maxq_ = nullptr;
    const TaTargetConfig* config_ = nullptr;
    YesControl* yes_ = nullptr;
    TestFunction clamp_{"__clamp"};
    std::map<GoVar*, int> temporaries_;
};

// ---------------------------------------------------------------------------
// Conversion stripping and address reassociation

TEST_F(FinalPassTest, StripsConversionsThatChangeNothing) {
    GoVar* x = Local("x");
    GoVar* y = Local("y");
    GoVar* p = Local("p", PointerTo(S8()));
    GoVar* q = Local("q", PointerTo(S8()));
    GoVar* v = Local("v", PointerTo(Volatile(S8())));
    Statement(Store(y, Cast(Load(x), S16())));
    Statement(Store(q, Cast(Load(p), PointerTo(S8()))));
    // This one stays: the pointed-to type gains volatile, so the conversion does change the type,
    // unlike the two before it.
    Statement(Store(v, Cast(Load(p), PointerTo(Volatile(S8())))));
    Statement(Store(q, GoCvm::NewPointerAdd(Load(p), K(0))));
    // The sum is typed as a pointer to volatile data: the base takes it.
    GoExprCvm* sum = GoCvm::NewPointerAddTyped(PointerTo(Volatile(S8())), Load(p), K(0));
    // Kept because the listing shows v = p whatever type the operand has.
    GoRootCvm* last = Statement(Store(v, sum));
    Build();
    EXPECT_EQ(After(GoStripNoOpConversions), "B0: (y = x); (q = p); (v = (cast p)); (q = p); (v = p); goto B1\n"
                                             "B1: ");
    // Once the addition of zero is gone, p stands alone with its own type, pointer to plain S8. It
    // must take over the type of the sum, or the volatile would be lost.
    EXPECT_EQ(last->Op1()->Op2()->Type(), PointerTo(Volatile(S8())));
}

TEST_F(FinalPassTest, ReassociatesOffsetsOfStaticAddresses) {
    struct Case {
        bool global;
        bool chain;
        bool keeps;
        const char* after;
    };
    // Only the first case changes: (&g + i) + 4 becomes (&g + 4) + i, which puts the constant next
    // to the static address. The others stay because g is local, because there is no index to move
    // past, or because the control wants the offset kept outside.
    for (const Case& c : {Case{true, true, false, "B0: (y = *((&g p+ 4) p+ i)); goto B1\nB1: "},
                          Case{false, true, false, "B0: (y = *((&g p+ i) p+ 4)); goto B1\nB1: "},
                          Case{true, false, false, "B0: (y = *(&g p+ 4)); goto B1\nB1: "},
                          Case{true, true, true, "B0: (y = *((&g p+ i) p+ 4)); goto B1\nB1: "}}) {
        // The framework has already run SetUp, so each case first tears that state down and then
        // builds its own; the framework's final TearDown ends the last case.
        TearDown();
        SetUp();
        GoVar* g = c.global ? Global("g") : Local("g");
        GoVar* i = Local("i");
        GoVar* y = Local("y");
        GoExprCvm* address = Address(g);
        // The index goes in first, so the constant 4 ends up in the outer addition, which is the
        // order the pass has to turn round.
        if (c.chain)
            address = GoCvm::NewPointerAdd(address, Load(i));
        address = GoCvm::NewPointerAdd(address, K(4));
        Statement(Store(y, GoCvm::NewLoad(S16(), address, nullptr, 0)));
        if (c.keeps)
            UseYesControl().keepsOffsets = true;
        Build();
        EXPECT_EQ(After(GoReassociateAddressOffsets), c.after) << c.global << c.chain << c.keeps;
    }
}

// ---------------------------------------------------------------------------
// The boolean adapter

TEST_F(FinalPassTest, BooleanMadeWithShiftsBecomesABranch) {
    GoVar* flag = Local("flag", Bool());
    GoVar* other = Local("other", Bool());
    GoVar* x = Local("x");
    GoVar* a = Local("a");
    GoVar* b = Local("b");
    // The shift in the value is what triggers the rewrite: the store splits into one arm storing 1
    // and one storing 0, which meet again in B4.
    Statement(Store(flag, Cast(Op(GoCvm::kAnd, Op(GoCvm::kShr, Load(x), K(3)), K(1)), Bool())));
    // Also a boolean, but made without a shift, so it remains a single store.
    Statement(Store(other, Cmp(GoCvm::kLt, Load(a), Load(b))));
    Build();
    EXPECT_EQ(After(GoBoolAdapter::Function),
              "B0: if ((cast ((x >> 3) & 1)) != 0) goto B2; goto B3\n"
              "B2: (flag = 1); goto B4\n"
              "B3: (flag = 0); goto B4\n"
              "B4: (other = (a < b)); goto B1\n"
              "B1: ");
}

TEST_F(FinalPassTest, BooleanConvertedToAnIntegerGoesThroughATemporary) {
    GoVar* i = Local("i");
    GoVar* a = Local("a");
    GoVar* b = Local("b");
    GoVar* n = Local("n");
    // The target is an integer, so the pass first branches to set the boolean t0 and then converts
    // t0 in the original statement, which keeps its conversion.
    Statement(Store(i, Cast(Cmp(GoCvm::kGt, Load(a), Op(GoCvm::kShr, Load(b), K(2))), S16())));
    // A boolean without shifts is left as it is.
    GoExprCvm* plain = Cmp(GoCvm::kGt, Load(a), Load(b));
    // A comparison is typed like its operands, here S16. It has to be made Bool by hand for the
    // cast to count as boolean to integer, so that the missing shift is the only reason it is left
    // alone.
    plain->SetType(Bool());
    Statement(Store(n, Cast(plain, S16())));
    Build();
    // The way down from the statement after the block's first: Op1 is the store, its Op2 the cast
    // and that one's Op1 the comparison a > (b >> 2).
    GoExprCvm* test = function_->CtrlFlow()->FirstBlock()->First()->Next()->Op1()->Op2()->Op1();
    test->SetType(Bool());
    // The temporary's store is then itself a boolean made with a shift.
    EXPECT_EQ(After(GoBoolAdapter::Function),
              "B0: if ((a > (b >> 2)) != 0) goto B2; goto B3\n"
              "B2: (t0 = 1); goto B4\n"
              "B3: (t0 = 0); goto B4\n"
              "B4: (i = (cast t0)); (n = (cast (a > b))); goto B1\n"
              "B1: ");
}

TEST_F(FinalPassTest, BooleanTests) {
    struct Case {
        // A function and not a finished tree, because the variables x, a and b are made afresh for
        // every case and the condition must refer to the current ones.
        std::function<GoExprCvm*(GoVar*, GoVar*, GoVar*)> condition;
        const char* after;
    };
    auto boolOf = [this](GoExprCvm* e) { return Cast(e, Bool()); };
    auto shr = [](GoVar* v, int n) { return Op(GoCvm::kShr, Load(v), K(n)); };
    const Case cases[] = {
        // A bit shifted down is tested against a mask, also through an and.
        {[&](GoVar* x, GoVar*, GoVar*) { return Cmp(GoCvm::kNe, boolOf(shr(x, 5)), K(0, Bool())); },
         "B0: if ((x & 32) != 0) goto B1; goto B2"},
        {[&](GoVar* x, GoVar*, GoVar*) {
             // The value is masked first and then shifted: bit 5 has the mask 1 << 5 = 32, so the
             // shift by 5 can go and the mask stays.
             return Cmp(GoCvm::kNe, boolOf(Op(GoCvm::kShr, Op(GoCvm::kAnd, Load(x), K(32)), K(5))),
                        K(0, Bool()));
         },
         "B0: if ((x & 32) != 0) goto B1; goto B2"},
        // Complements go down or go.
        {[&](GoVar*, GoVar* a, GoVar*) {
             // For a boolean a, ~a is true exactly when a is 0, so the complement disappears into
             // the opposite comparison.
             return Cmp(GoCvm::kNe, GoCvm::NewComplement(Load(a)), K(0, Bool()));
         },
         "B0: if (a == 0) goto B1; goto B2"},
        {[&](GoVar*, GoVar* a, GoVar* b) {
             // The complement of an and is the or of the complements, so it moves down to the two
             // loads.
             return Cmp(GoCvm::kNe, GoCvm::NewComplement(Op(GoCvm::kAnd, Load(a), Load(b))),
                        K(0, Bool()));
         },
         "B0: if ((~a | ~b) != 0) goto B1; goto B2"},
        {[&](GoVar*, GoVar* a, GoVar* b) {
             // Moving the complement down meets the one already on a, and the two cancel: ~(~a |
             // b) becomes a & ~b.
             return Cmp(GoCvm::kNe,
                        GoCvm::NewComplement(Op(GoCvm::kOr, GoCvm::NewComplement(Load(a)), Load(b))),
                        K(0, Bool()));
         },
         "B0: if ((a & ~b) != 0) goto B1; goto B2"},
        // Without a shift an or of booleans stays one test.
        {[&](GoVar*, GoVar* a, GoVar* b) {
             return Cmp(GoCvm::kNe, Op(GoCvm::kOr, Load(a), Load(b)), K(0, Bool()));
         },
         "B0: if ((a | b) != 0) goto B1; goto B2"},
        // With one, an or becomes two tests of the same target, an and a
        // chain; a test for zero swaps the two.
        {[&](GoVar* x, GoVar* a, GoVar*) {
             // A true a goes straight to B1. Otherwise the new block B3 tests bit 1 of x with the
             // mask 1 << 1 = 2.
             return Cmp(GoCvm::kNe, Op(GoCvm::kOr, Load(a), boolOf(shr(x, 1))), K(0, Bool()));
         },
         "B0: if (a != 0) goto B1; goto B3\nB3: if ((x & 2) != 0) goto B1; goto B2"},
        {[&](GoVar* x, GoVar* a, GoVar*) {
             // A false a settles the and, so the first test leaves for B2 and only a true a
             // reaches the second test in B3.
             return Cmp(GoCvm::kNe, Op(GoCvm::kAnd, Load(a), boolOf(shr(x, 1))), K(0, Bool()));
         },
         "B0: if (a != 0) goto B3; goto B2\nB3: if ((x & 2) != 0) goto B1; goto B2"},
        {[&](GoVar* x, GoVar* a, GoVar*) {
             // The and is zero as soon as one side is, so either test may jump to B1. With a = 1
             // and bit 1 of x set, both fail and control reaches B2.
             return Cmp(GoCvm::kEq, Op(GoCvm::kAnd, Load(a), boolOf(shr(x, 1))), K(0, Bool()));
         },
         "B0: if (a == 0) goto B1; goto B3\nB3: if ((x & 2) == 0) goto B1; goto B2"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        GoVar* x = Local("x");
        GoVar* a = Local("a", Bool());
        GoVar* b = Local("b", Bool());
        GoVar* y = Local("y");
        GoLabelCvm* then = GoCvm::NewLabel();
        GoLabelCvm* end = GoCvm::NewLabel();
        // Sets the block numbers used in the table: B1 stores 1 into y and is reached when the
        // condition holds, B2 is where both ways meet. Blocks added by the pass start at B3.
        Jump(GoCvm::kJumpIfTrue, c.condition(x, a, b), then);
        Goto(end);
        AddLabel(then);
        Statement(Store(y, K(1)));
        AddLabel(end);
        Build();
        std::string listing = After(GoBoolAdapter::Function);
        // Keeps all that is listed before B1. A block the pass adds is listed ahead of B1, so B3
        // is still part of the compared text.
        EXPECT_EQ(listing.substr(0, listing.find("\nB1")), c.after);
    }
}

// Each arm then inserts a constant bit, which the shift rules fold.
TEST_F(FinalPassTest, BitInsertOfAShiftedBooleanBranches) {
    GoVar* port = Local("port", U8());
    GoVar* x = Local("x");
    // port = (port & ~16) | ((unsigned char)b << 4), b a boolean with a shift.
    GoExprCvm* b = Cast(Op(GoCvm::kShr, Load(x), K(2)), Bool());
    GoExprCvm* inserted = Op(GoCvm::kShl, Cast(b, U8()), K(4, U8()));
    // With b = 1 the arm is (port & 239) | (1 << 4), which folds to port | 16. With b = 0 the or
    // adds nothing and port & 239 is left. 239 is 0xEF, all bits but bit 4.
    Statement(Store(port, Op(GoCvm::kOr, Op(GoCvm::kAnd, Load(port), K(0xEF, U8())), inserted)));
    Build();
    EXPECT_EQ(After(GoBoolAdapter::Function),
              "B0: if ((x & 4) != 0) goto B2; goto B3\n"
              "B2: (port = (port | 16)); goto B4\n"
              "B3: (port = (port & 239)); goto B4\n"
              "B4: goto B1\n"
              "B1: ");
}

// ---------------------------------------------------------------------------
// The clamp and conditional-expression adapters

// if (c) x = 1; else x = y;  and  if (c) return a; else return -b;
class QMarkShapes : public FinalPassTest {
protected:
    // Lays the false arm out first, directly after the jump, so it becomes B1 and the true arm B2.
    // Both statements become part of the function, and a return may stand in place of a store.
    void IfElse(GoExprCvm* condition, GoRootCvm* ifTrue, GoRootCvm* ifFalse) {
        GoLabelCvm* then = GoCvm::NewLabel();
        GoLabelCvm* join = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfTrue, condition, then);
        Add(ifFalse);
        Goto(join);
        AddLabel(then);
        Add(ifTrue);
        AddLabel(join);
    }
};

TEST_F(QMarkShapes, StoresAndReturnsOfSimpleValuesBecomeConditionalExpressions) {
    struct Case {
        int shape;
        bool yes;
        const char* after;
    };
    for (const Case& c : {
             // The jump goes to the arm that stores 1, so 1 comes first in the conditional
             // expression. The next case has the same shape under the MAXQ control and keeps its
             // branch.
             Case{0, true, "B0: (x = ((c != 0) ? (1 : y))); goto B1"},
             Case{0, false, "B0: if (c != 0) goto B2; goto B1"},
             Case{1, true, "B0: if (c != 0) goto B2; goto B1"}, // other addresses
             Case{2, true, "B0: if (c != 0) goto B2; goto B1"}, // volatile local
             Case{3, true, "B0: return ((c != 0) ? (a : 12(b))); goto B1"},
             Case{4, true, "B0: (x = ((c < 0) ? (y : 1))); goto B1"}, // negated condition
         }) {
        TearDown();
        SetUp();
        GoVar* cv = Local("c");
        GoVar* x = Local("x");
        GoVar* y = Local("y");
        GoVar* z = Local("z");
        GoVar* a = Local("a");
        GoVar* b = Local("b");
        GoVar* vol = Local("vol", Volatile(S16()));
        GoExprCvm* condition = Cmp(GoCvm::kNe, Load(cv), K(0));
        switch (c.shape) {
        case 0:
            IfElse(condition, GoCvm::NewExprStatement(Store(x, K(1))),
                   GoCvm::NewExprStatement(Store(x, Load(y))));
            break;
        case 1:
            IfElse(condition, GoCvm::NewExprStatement(Store(x, K(1))),
                   GoCvm::NewExprStatement(Store(z, K(2))));
            break;
        case 2:
            IfElse(condition, GoCvm::NewExprStatement(Store(x, K(1))),
                   GoCvm::NewExprStatement(Store(x, Load(vol))));
            break;
        case 3:
            // Two returns need no common variable: they join into one return of the chosen value.
            IfElse(condition, GoCvm::NewReturnValue(Load(a)),
                   GoCvm::NewReturnValue(GoCvm::NewNegate(Load(b))));
            break;
        case 4: {
            // !(c >= 0): the arms are exchanged and the test turned round.
            delete condition;
            // The node tests c >= 0 and carries the negated mark. Choosing 1 or y by c >= 0 is the
            // same as choosing y or 1 by c < 0; for c = 3 both give 1. Arms and test must change
            // together, or the value would.
            GoExprCvm* negated = GoCvm::NewCompare(GoCvm::kGe, 1, Load(cv), K(0));
            IfElse(negated, GoCvm::NewExprStatement(Store(x, K(1))),
                   GoCvm::NewExprStatement(Store(x, Load(y))));
            break;
        }
        }
        if (c.yes)
            UseYesControl();
        Build();
        std::string listing = After(GoQMarkAdapter::Function);
        // Only B0 is compared, so blocks that remain after it do not matter here.
        EXPECT_EQ(listing.substr(0, listing.find('\n')), c.after) << c.shape << c.yes;
    }
}

// y = x < 0 ? 0 : (x >= 101 ? 100 : x), written as two tests with stores.
class ClampShapes : public FinalPassTest {
protected:
    // Builds y = lowStored for x < low, y = highStored for x >= high and y = x otherwise. The
    // upper test includes high itself, so a true clamp stores high - 1 there.
    void BoundTests(int64_t low, int64_t lowStored, int64_t high, int64_t highStored) {
        x_ = Local("x");
        y_ = Local("y");
        GoLabelCvm* lowArm = GoCvm::NewLabel();
        GoLabelCvm* second = GoCvm::NewLabel();
        GoLabelCvm* highArm = GoCvm::NewLabel();
        GoLabelCvm* copy = GoCvm::NewLabel();
        GoLabelCvm* join = GoCvm::NewLabel();
        Jump(GoCvm::kJumpIfTrue, Cmp(GoCvm::kLt, Load(x_), K(low)), lowArm);
        Goto(second);
        AddLabel(lowArm);
        Statement(Store(y_, K(lowStored)));
        Goto(join);
        AddLabel(second);
        Jump(GoCvm::kJumpIfTrue, Cmp(GoCvm::kGe, Load(x_), K(high)), highArm);
        Goto(copy);
        AddLabel(highArm);
        Statement(Store(y_, K(highStored)));
        Goto(join);
        AddLabel(copy);
        Statement(Store(y_, Load(x_)));
        AddLabel(join);
        // Reads y after the three ways have met, which gives the join a statement of its own that
        // has to survive the rewrite.
        Statement(Store(x_, Load(y_)));
    }
    GoVar* x_ = nullptr;
    GoVar* y_ = nullptr;
};

TEST_F(ClampShapes, BoundTestsBecomeAClampCall) {
    // For integers x >= 101 means x > 100, so storing 100 fits that test and the range is 0 to
    // 100.
    BoundTests(0, 0, 101, 100);
    YesControl& yes = UseYesControl();
    Build();
    std::string listing = After(GoClampAdapter::Function);
    EXPECT_EQ(yes.bounds, "0..100");
    // The pass puts the call in front and leaves the old test in place with both its ways leading
    // to the join, B5. Either outcome is then the same.
    EXPECT_EQ(listing.substr(0, listing.find('\n')),
              "B0: (y = clamp(100,0,x)); if (x < 0) goto B5; goto B5");
    // The pass leaves the cleaning up to the flow refresh, which drops the pointless test and
    // joins the two blocks.
    Refresh();
    EXPECT_EQ(Listing(), "B0: (y = clamp(100,0,x)); (x = y); goto B1\nB1: ");
}

// if (x >= 0) { if (x < 100) y = x; else y = 100; } else y = 0;
TEST_F(ClampShapes, NestedBoundTestsBecomeAClampCall) {
    x_ = Local("x");
    y_ = Local("y");
    GoLabelCvm* inner = GoCvm::NewLabel();
    GoLabelCvm* copy = GoCvm::NewLabel();
    GoLabelCvm* highArm = GoCvm::NewLabel();
    GoLabelCvm* join = GoCvm::NewLabel();
    // Here the tests are turned round: x >= 0 leads inward and the low bound is stored on the way
    // that falls through.
    Jump(GoCvm::kJumpIfTrue, Cmp(GoCvm::kGe, Load(x_), K(0)), inner);
    Statement(Store(y_, K(0)));
    Goto(join);
    AddLabel(inner);
    // The bound in the test is 100 and not 101 as before. At x = 100 the copy and the constant
    // give the same value, so both forms describe the range 0 to 100.
    Jump(GoCvm::kJumpIfTrue, Cmp(GoCvm::kLt, Load(x_), K(100)), copy);
    Goto(highArm);
    AddLabel(highArm);
    Statement(Store(y_, K(100)));
    Goto(join);
    AddLabel(copy);
    Statement(Store(y_, Load(x_)));
    AddLabel(join);
    Statement(Store(x_, Load(y_)));
    YesControl& yes = UseYesControl();
    Build();
    // The listing is not compared at this stage, but After still checks that the pass reports no
    // internal error.
    After(GoClampAdapter::Function);
    EXPECT_EQ(yes.bounds, "0..100");
    Refresh();
    EXPECT_EQ(Listing(), "B0: (y = clamp(100,0,x)); (x = y); goto B1\nB1: ");
}

TEST_F(ClampShapes, BoundsThatDoNotMatchStay) {
    // Not a clamp: x = 100 would be copied as 100 while x = 101 would give 99. The empty bounds
    // below show that the pass gave up before asking for a routine.
    BoundTests(0, 0, 101, 99);
    YesControl& yes = UseYesControl();
    Build();
    std::string before = Listing();
    EXPECT_EQ(After(GoClampAdapter::Function), before);
    EXPECT_EQ(yes.bounds, "");
}

TEST_F(ClampShapes, TheMaxqControlKeepsBranches) {
    BoundTests(0, 0, 101, 100);
    Build();
    std::string before = Listing();
    EXPECT_EQ(After(GoClampAdapter::Function), before);
    // Runs on the same flow after the clamp adapter, and comparing with the same text is valid
    // because that pass changed nothing.
    EXPECT_EQ(After(GoQMarkAdapter::Function), before);
}

// ---------------------------------------------------------------------------
// Compound assignment formation

TEST_F(FinalPassTest, CompoundAssignments) {
    struct Case {
        bool yes;
        bool bitStores;
        std::function<GoExprCvm*(GoVar* p, GoVar* v, GoVar* x, GoVar* y)> store;
        const char* after;
    };
    const Case cases[] = {
        {true, true, [](GoVar* p, GoVar*, GoVar* x, GoVar*) {
             return StoreThrough(p, Op(GoCvm::kSub, Deref(p), Load(x)));
         }, "(*p -= x)"},
        {true, true, [](GoVar* p, GoVar*, GoVar* x, GoVar*) {
             // Subtraction cannot be turned round: x - *p is not *p - x, so no compound form fits
             // and the store stays.
             return StoreThrough(p, Op(GoCvm::kSub, Load(x), Deref(p)));
         }, "(*p = (x - *p))"},
        {true, true, [](GoVar* p, GoVar*, GoVar* x, GoVar* y) {
             // The old value sits deep in a chain of additions. It can be taken out because the
             // order of the terms does not matter, and x + y is what remains to be added.
             return StoreThrough(p, Op(GoCvm::kAdd, Load(x), Op(GoCvm::kAdd, Load(y), Deref(p))));
         }, "(*p += (x + y))"},
        {true, true, [](GoVar*, GoVar* v, GoVar*, GoVar*) {
             // 8 is 1 << 3, a single bit, so the or becomes a store of 1 into the one-bit field at
             // bit 3.
             return Store(v, Op(GoCvm::kOr, Load(v), K(8, U8())));
         }, "bit3/1(v)=1"},
        {true, true, [](GoVar*, GoVar* v, GoVar*, GoVar*) {
             // 0xF7 lacks only bit 3, so the and clears just that bit and becomes a store of 0.
             return Store(v, Op(GoCvm::kAnd, Load(v), K(0xF7, U8())));
         }, "bit3/1(v)=0"},
        {true, true, [](GoVar*, GoVar* v, GoVar*, GoVar*) {
             // 6 has two bits set, 2 and 4, so the single-bit form does not apply and an
             // or-assignment is made.
             return Store(v, Op(GoCvm::kOr, Load(v), K(6, U8())));
         }, "(v |= 6)"},
        {true, false, [](GoVar*, GoVar* v, GoVar*, GoVar*) {
             // The same or with 8 as above, but the control refuses bit stores, so the pass falls
             // back to the or-assignment.
             return Store(v, Op(GoCvm::kOr, Load(v), K(8, U8())));
         }, "(v |= 8)"},
        // The MAXQ control answers no: nothing changes.
        {false, true, [](GoVar* p, GoVar*, GoVar* x, GoVar*) {
             return StoreThrough(p, Op(GoCvm::kSub, Deref(p), Load(x)));
         }, "(*p = (*p - x))"},
        {false, true, [](GoVar*, GoVar* v, GoVar*, GoVar*) {
             return Store(v, Op(GoCvm::kOr, Load(v), K(8, U8())));
         }, "(v = (v | 8))"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        GoVar* p = Local("p", PointerTo(S16()));
        GoVar* v = Local("v", U8());
        GoVar* x = Local("x");
        GoVar* y = Local("y");
        Statement(c.store(p, v, x, y));
        // bitStores reaches only the YesControl; in the cases without it the flag has no effect.
        if (c.yes)
            UseYesControl().bitStores = c.bitStores;
        Build();
        std::string listing = After(GoCompoundAssignmentPass::Run);
        EXPECT_EQ(listing, "B0: " + std::string(c.after) + "; goto B1\nB1: ") << c.after;
    }
}

TEST_F(FinalPassTest, CompoundAssignmentsInsideJumpsAndReturns) {
    GoVar* p = Local("p", PointerTo(S16()));
    GoVar* x = Local("x");
    GoLabelCvm* then = GoCvm::NewLabel();
    // The store is an operand of the comparison, so the pass has to search inside trees and not
    // just at the top of statements. The label follows at once, so both ways of the jump lead to
    // B1.
    Jump(GoCvm::kJumpIfTrue,
         Cmp(GoCvm::kNe, StoreThrough(p, Op(GoCvm::kAdd, Deref(p), Load(x))), K(0)), then);
    AddLabel(then);
    // *p is the second factor here. Unlike the subtraction x - *p, a product may be turned round,
    // so it still becomes *p *= x, and the return yields the value of that assignment.
    Add(GoCvm::NewReturnValue(StoreThrough(p, Op(GoCvm::kMul, Load(x), Deref(p)))));
    UseYesControl();
    Build();
    EXPECT_EQ(After(GoCompoundAssignmentPass::Run),
              "B0: if ((*p += x) != 0) goto B1; goto B1\n"
              "B1: return (*p *= x); goto B2\n"
              "B2: ");
}

} // namespace
