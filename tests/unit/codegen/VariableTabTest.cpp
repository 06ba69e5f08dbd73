// The variable table: locations by symbol and owner, the storage decisions
// before and between the allocation attempts, parameters and frame copies.

#include "codegen/codegen_support.h"

#include "codegen/CgVariableTab.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The toy interface with regvar terminals: REG16, and REG8 where the value
// dies.
class RegvarInterface : public ToyInterface {
public:
    // Type and symbol play no part, so every variable can have a register terminal here. The two
    // answers differ so that a test can see whether the dying flag reached this call.
    int32_t RegvarTerminal(int32_t, PaSymbol*, bool dies) override {
        return dies ? Toy::REG8 : Toy::REG16;
    }
};

class VariableTabTest : public CgTest {
protected:
    static CgFunctionArgument OnStack(uint32_t size) {
        CgFunctionArgument argument;
        argument.SetStackPlacement(size, 0);
        return argument;
    }
    // A statement storing into `into` the value loaded from `from`; the
    // forest would own it.
    CgCvm* Copy(CgVariableLocation* into, CgVariableLocation* from) {
        // The variable node stands for the address of the variable; the load around it makes it a
        // read of the value.
        auto* load = new CgIndCvm(48, false, nullptr, 3, nullptr, new CgVariableCvm(43, 27, from),
                                  nullptr);
        trees_.emplace_back(new CgQuitExprCvm(
            15, new CgStoreIndCvm(3, false, nullptr, true, nullptr,
                                  new CgVariableCvm(43, 27, into), load)));
        // Whether a variable node is a store's target, a loaded address or a stored value shows
        // only in its parent, so the links must be set before the table judges the references.
        CgCvm::SetParentLinks(trees_.back().get());
        return trees_.back().get();
    }
    // A table that outlives the test's trees.
    CgVariableTab& Table(uint32_t arguments, bool keyByOwner, bool markCandidates) {
        // The vector holds pointers, so a reference returned earlier stays valid when another
        // table is added and the vector grows.
        tables_.push_back(std::make_unique<CgVariableTab>(arguments, keyByOwner, markCandidates));
        return *tables_.back();
    }
    // The nodes leave the reference lists first, while the tables and their locations still exist;
    // then the trees are deleted. The tables go last, with the fixture itself.
    void TearDown() override {
        for (auto& tree : trees_)
            tree->UnregisterVariables();
        trees_.clear();
        CgTest::TearDown();
    }

    std::vector<std::unique_ptr<CgVariableTab>> tables_;
    std::vector<std::unique_ptr<CgCvm>> trees_;
};

TEST_F(VariableTabTest, LocationsAreFoundBySymbolAndOwner) {
    PaSymbol* x = VariableSymbol("x", Int(ik_int));
    CgVariableTab& byOwner = Table(0, true, false);
    CgVariableLocation* a = byOwner.NewWorkSegmentLocation(Int(ik_int), x, 1);
    EXPECT_EQ(byOwner.NewWorkSegmentLocation(Int(ik_int), x, 1), a);
    EXPECT_NE(byOwner.NewWorkSegmentLocation(Int(ik_int), x, 2), a);
    // Without a symbol there is nothing to look up, so each request makes a new location, even for
    // the same owner.
    EXPECT_NE(byOwner.NewWorkSegmentLocation(Int(ik_int), nullptr, 1),
              byOwner.NewWorkSegmentLocation(Int(ik_int), nullptr, 1));
    // The four are x for owner 1, x for owner 2 and the two nameless ones. The repeated request
    // for owner 1 added none.
    EXPECT_EQ(byOwner.LocationCount(), 4u);
    EXPECT_EQ(a->Owner(), 1u);

    CgVariableTab& bySymbol = Table(0, false, false);
    CgVariableLocation* b = bySymbol.NewWorkSegmentLocation(Int(ik_int), x, 1);
    // With keyByOwner false the symbol alone is the key, so owner 2 gets the location made for
    // owner 1.
    EXPECT_EQ(bySymbol.NewWorkSegmentLocation(Int(ik_int), x, 2), b);
    EXPECT_EQ(bySymbol.NewStaticLocation(Int(ik_int), x, 3), b) << "one key, one location";

    // A register temporary with a symbol is a candidate when the table marks
    // them.
    CgVariableTab& marking = Table(0, true, true);
    // It takes both a symbol and a marking table to be in use from the start; the two checks after
    // this one each lack one of them.
    EXPECT_TRUE(marking.NewRegisterTemp(Int(ik_int), x, 0)->InUse());
    EXPECT_FALSE(marking.NewRegisterTemp(Int(ik_int), nullptr, 0)->InUse());
    EXPECT_FALSE(byOwner.NewRegisterTemp(Int(ik_int), x, 0)->InUse());
}

TEST_F(VariableTabTest, WithoutLayoutsWorkSegmentVariablesEndInTheFrame) {
    ToyInterface target;
    CgVariableTab& table = Table(1, true, false);
    CgFunctionArgument argument = OnStack(2);
    // The last argument is the parameter's offset, which ParameterOffsetAt returns below.
    CgVariableLocation* parameter =
        table.NewParameterLocation(Int(ik_int), VariableSymbol("p", Int(ik_int)), 0, argument, 1);
    CgVariableLocation* used = table.NewWorkSegmentLocation(Int(ik_int), nullptr, 0);
    CgVariableLocation* unused = table.NewWorkSegmentLocation(Int(ik_int), nullptr, 0);
    CgVariableLocation* copy = table.NewWorkSegmentLocation(Int(ik_int), nullptr, 0);
    CgVariableLocation* statik = table.NewStaticLocation(Int(ik_int), nullptr, 0);
    // The link must exist before PreprocessVariables, which then lets the copy share the
    // parameter's place instead of giving it one in the frame.
    table.SetParameterMaster(copy, parameter);
    // Gives used and copy a reference each, while unused keeps none. Both used and unused still
    // end in the frame, so a missing reference does not drop a variable there.
    Copy(used, copy);
    table.PreprocessVariables(target);
    EXPECT_TRUE(used->IsFrame());
    EXPECT_EQ(used->RequestedKind(), CgLocationConstants::kFrame);
    EXPECT_TRUE(unused->IsFrame());
    EXPECT_TRUE(statik->IsStatic());
    EXPECT_EQ(copy->Master(), parameter) << "a parameter's copy shares its place";
    EXPECT_EQ(parameter->Kind(), CgLocationConstants::kFrame);
    EXPECT_EQ(table.ParameterOffsetAt(0), 1);
    EXPECT_TRUE(parameter->IsParameter());
    // Nothing is left for the layouts.
    table.AssignWorkSegment(target);
    EXPECT_EQ(table.WorkSegmentSize(nullptr), 0);
    // The frame variables: neither the frame base, nor a parameter, nor an
    // alias.
    EXPECT_EQ(table.FrameVariableAt(0), used);
    EXPECT_EQ(table.FrameVariableAt(1), unused);
    EXPECT_EQ(table.FrameVariableAt(2), nullptr);
    // Index 0 is asked for again after the end was passed: the answer must not depend on the
    // indices rising from call to call.
    EXPECT_EQ(table.FrameVariableAt(0), used);
}

TEST_F(VariableTabTest, ACopyOfAStackParameterLeavingARegisterSharesTheParametersPlace) {
    RegvarInterface target;
    CgVariableTab& table = Table(1, true, false);
    CgFunctionArgument argument = OnStack(2);
    CgVariableLocation* parameter = table.NewParameterLocation(Int(ik_int), nullptr, 0, argument, 0);
    CgVariableLocation* copy = table.NewRegisterTemp(Int(ik_int), nullptr, 0);
    CgVariableLocation* other = table.NewRegisterTemp(Int(ik_int), nullptr, 0);
    // A register temporary may be given a master too. The link matters once the copy leaves its
    // register.
    table.SetParameterMaster(copy, parameter);
    table.MoveToMemory(copy, target);
    table.MoveToMemory(other, target);
    EXPECT_EQ(copy->Master(), parameter);
    EXPECT_TRUE(copy->IsFrame());
    // The copy reaches its place through its master, hence the comparison of its root storage with
    // the storage of the parameter.
    EXPECT_EQ(copy->RootStorage(), parameter->Storage());
    EXPECT_EQ(other->Master(), nullptr);
    EXPECT_TRUE(other->IsFrame());
    // Without a master, the same move makes new storage.
    EXPECT_NE(other->Storage(), parameter->Storage()) << "a place of its own";
}

TEST_F(VariableTabTest, RegisterVariablesStayOnlyWhereTheirReferencesAllowIt) {
    RegvarInterface target;
    CgVariableTab& table = Table(0, true, false);
    CgVariableLocation* memory = table.NewWorkSegmentLocation(Int(ik_int), nullptr, 0);
    CgVariableLocation* read = table.NewRegisterTemp(Int(ik_int), nullptr, 0);
    CgVariableLocation* written = table.NewRegisterTemp(Int(ik_int), nullptr, 0);
    CgVariableLocation* addressed = table.NewRegisterTemp(Int(ik_int), nullptr, 0);
    Copy(memory, read);
    // A store into a variable writes its register; a store of a variable's
    // address needs the variable in memory.
    Copy(written, memory);
    // The variable node is itself the stored value, with no load around it, so its address is what
    // gets stored. A register has no address, which is why this one reference forces the variable
    // into memory.
    trees_.emplace_back(new CgQuitExprCvm(
        15, new CgStoreIndCvm(27, false, nullptr, true, nullptr,
                              new CgVariableCvm(43, 27, memory),
                              new CgVariableCvm(43, 27, addressed))));
    CgCvm::SetParentLinks(trees_.back().get());
    table.PreprocessVariables(target);
    EXPECT_TRUE(read->IsRegister());
    EXPECT_TRUE(written->IsRegister());
    EXPECT_FALSE(addressed->IsRegister());
    // The request changes along with the place, so a later FixStorage has no register request to
    // restore for this variable.
    EXPECT_EQ(addressed->RequestedKind(), CgLocationConstants::kFrame);
    // The two are read and written; addressed no longer counts.
    EXPECT_EQ(table.RegisterCandidateCount(), 2u);

    // Fixing the storage gives the register variable its class and its
    // references their terminals; the dying one where the value dies.
    CgCvm* reference = *read->References().begin();
    // Must come before FixStorage, which passes the flag on when it asks for the terminal: true
    // gives REG8, false would give REG16.
    reference->SetFlagB(true);
    table.FixStorage(target);
    EXPECT_EQ(reference->Terminal(), Toy::REG8);
    int32_t registerClass = -1;
    EXPECT_TRUE(read->RegisterClass(registerClass));
    // The class belongs to the variable as a whole and comes from REG16, the terminal of a value
    // that lives on, although its one reference has REG8.
    EXPECT_EQ(registerClass, ToyMatcherTables.RegvarNumber(Toy::REG16));
    // Back in memory, the references are labelled as variables again.
    table.MoveToMemory(read, target);
    EXPECT_EQ(reference->Terminal(), Toy::VAR);
    // MoveToMemory changed the present place but not the requested kind, so fixing the storage
    // again returns the variable to a register.
    table.FixStorage(target);
    EXPECT_TRUE(read->IsRegister()) << "the requested kind comes back";
}

TEST_F(VariableTabTest, AVariableThatNoCodeUsesLeavesTheRegistersBeforeAllocation) {
    // Marked candidates, as at the debug level: one read by a copy, one
    // only auto-initialised, one without any reference.
    RegvarInterface target;
    CgVariableTab& table = Table(0, true, true);
    CgVariableLocation* memory = table.NewWorkSegmentLocation(Int(ik_int), nullptr, 0);
    // The symbol is needed: in a marking table it makes the temporary a candidate even before any
    // code refers to it.
    auto candidate = [&](const char* name) {
        return table.NewRegisterTemp(Int(ik_int), VariableSymbol(name, Int(ik_int)), 0);
    };
    CgVariableLocation* read = candidate("r");
    CgVariableLocation* initialised = candidate("i");
    CgVariableLocation* bare = candidate("b");
    Copy(memory, read);
    // This reference initialises the variable without reading or storing a value, so it does not
    // count as a use by code.
    trees_.emplace_back(
        new CgQuitExprCvm(15, new CgInitAutoCvm(27, new CgVariableCvm(43, 27, initialised))));
    CgCvm::SetParentLinks(trees_.back().get());

    table.PreprocessVariables(target);
    // Preprocessing still counts all three; the two without a real use leave in FixStorage.
    EXPECT_EQ(table.RegisterCandidateCount(), 3u);
    table.FixStorage(target);
    EXPECT_TRUE(read->IsRegister());
    EXPECT_TRUE(initialised->IsFrame());
    EXPECT_TRUE(bare->IsFrame());
    EXPECT_EQ(table.RegisterCandidateCount(), 1u) << "the allocator sees only the read one";
    // The variable went to the frame, yet its request for a register stays on record.
    EXPECT_EQ(initialised->RequestedKind(), CgLocationConstants::kRegister);
}

TEST_F(VariableTabTest, ChecksOfTheTable) {
    ToyInterface target;
    CgVariableTab& table = Table(1, true, false);
    CgVariableLocation* plain = table.NewWorkSegmentLocation(Int(ik_int), nullptr, 0);
    CgVariableLocation* temp = table.NewRegisterTemp(Int(ik_int), nullptr, 0);
    EXPECT_EQ(Errors([&] { table.SetParameterMaster(temp, plain); }),
              "[CoreUtil/General]: Master location is not a parameter");
    // The second argument must already lie in the frame, and temp is a register temporary.
    EXPECT_EQ(Errors([&] { table.PushParameterToFrame(plain, temp); }),
              "[CoreUtil/General]: Trying to push non-frame variable onto frame");
    EXPECT_EQ(Errors([&] { table.NewStorage(plain, 4, target); }),
              "[CoreUtil/General]: Illegal storage type");
    // The rejected kind has left the location as it was.
    EXPECT_TRUE(plain->IsWorkSegment());
    // A frame copy of a parameter, and its removal with the location.
    CgFunctionArgument argument;
    // An argument that arrives in a register makes the parameter a register location, counted
    // among the register parameters.
    argument.SetRegister(3);
    CgVariableLocation* parameter = table.NewParameterLocation(Int(ik_int), nullptr, 0, argument, 0);
    EXPECT_TRUE(parameter->IsRegister());
    EXPECT_EQ(table.RegisterParameterCount(), 1u);
    CgVariableLocation* slot = table.NewWorkSegmentLocation(Int(ik_int), nullptr, 0);
    // Moves the slot from the work segment to the frame first, since PushParameterToFrame refuses
    // a slot that is not there.
    table.NewStorage(slot, CgLocationConstants::kFrame, target);
    table.PushParameterToFrame(parameter, slot);
    // Starts at a value that is no valid result, so the 0 below shows that FindFrameCopy wrote the
    // parameter's index.
    uint32_t index = 9;
    EXPECT_EQ(table.FindFrameCopy(slot, index), parameter);
    EXPECT_EQ(index, 0u);
    // Removing the slot must also clear the parameter's frame copy, which would otherwise point to
    // a location that is gone. The slot was the fourth location made, after plain, temp and
    // parameter, hence index 3.
    table.RemoveLocation(slot);
    EXPECT_EQ(table.FrameCopyAt(0), nullptr);
    EXPECT_EQ(table.LocationAt(3), nullptr);
    // The table was made for one argument, so 0 is its single valid parameter index.
    EXPECT_EQ(Errors([&] { table.NewParameterLocation(Int(ik_int), nullptr, 1, argument, 0); }),
              "[CoreUtil/General]: Parameter index 1 out of range");
}

} // namespace
