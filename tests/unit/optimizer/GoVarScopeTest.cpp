// The optimizer's variables (declared, parts, memory behind pointers) and the
// lexical scopes of a function.

#include "optimizer/CvmTestSupport.h"
#include "optimizer/GoScope.h"

#include <gtest/gtest.h>

using namespace cvmtest;

namespace {

// Checks how optimizer variables relate to their parts, to the memory behind pointers and to the
// scopes that own them. Tests create declared variables through the fixture and derive parts,
// indirect variables and temporaries from the table Vars(). Creating a part does not register it
// with its whole, so tests that ask about parts link them by hand first. The scope tests grow
// trees from a GoScopeImpl root, bind symbols to scopes and let AssignVariables carry those
// bindings over to the variables in the same table.
class GoVarTest : public CvmTest {
protected:
    // The cast yields null for a variable that is not a GoVar::Common, and callers dereference the
    // result unchecked, so pass only kinds that derive from it.
    static GoVar::Common* Common(GoVar* v) { return dynamic_cast<GoVar::Common*>(v); }
};

TEST_F(GoVarTest, PartsAreNamedAndCountedThroughTheirWhole) {
    GoVar* s = Variable(S32(), true, "s");
    GoVar::Sub* y = Vars().NewVariable(s, S16(), "y", 0);
    GoVar::Sub* x = Vars().NewVariable(y, S8(), "x", 1);
    GoVar::Sub* unnamed = Vars().NewVariable(s, S16(), nullptr, 2);
    EXPECT_EQ(x->Name(), ".y.x");
    EXPECT_EQ(unnamed->Name(), ".???");
    EXPECT_EQ(x->Container(), y);
    EXPECT_EQ(x->Symbol(), s->Symbol());
    EXPECT_TRUE(x->IsLocal());
    EXPECT_FALSE(x->IsIndirect());

    EXPECT_FALSE(s->HasParts());
    Common(s)->AddPart(y);
    EXPECT_TRUE(s->HasParts());
    EXPECT_TRUE(s->Parts().Test(y->Number()));
    Common(s)->RemovePart(y);
    EXPECT_FALSE(s->HasParts()) << "the last part took the set with it";
}

TEST_F(GoVarTest, TheExposedMarkClimbsToTheOwner) {
    GoVar* s = Variable(S32(), true, "s");
    GoVar::Sub* y = Vars().NewVariable(s, S16(), "y", 0);
    GoVar::Sub* x = Vars().NewVariable(y, S8(), "x", 0);
    // A new declared variable starts out exposed, so without clearing the marks first the climb
    // from x could not be seen. The casts give the braced list a single element type.
    for (GoVar* v : {s, static_cast<GoVar*>(y), static_cast<GoVar*>(x)})
        Common(v)->SetExposed(0);
    x->SetExposed(1);
    EXPECT_EQ(x->Exposed(), 1);
    EXPECT_EQ(y->Exposed(), 1);
    EXPECT_EQ(s->Exposed(), 1);
    x->SetExposed(0);
    EXPECT_EQ(x->Exposed(), 0);
    EXPECT_EQ(y->Exposed(), 1) << "clearing stays on the part";

    GoVar* p = Variable(PointerTo(S16()), true, "p");
    GoVar::Indirect* star = Vars().NewIndirectVariable(p, S16());
    Common(p)->SetExposed(0);
    star->SetExposed(1);
    EXPECT_EQ(p->Exposed(), 1) << "the pointer variable owns the memory";
}

TEST_F(GoVarTest, IndirectVariables) {
    GoVar* p = Variable(PointerTo(S32()), true, "p");
    GoVar* target = Variable(S32(), false, "g");
    GoVar::Indirect* star = Vars().NewIndirectVariable(p, S32());
    GoVar::Sub* half = Vars().NewVariable(star, S16(), "h", 0);
    star->AddPart(half);
    Common(p)->AddIndirect(star);
    EXPECT_EQ(star->Name(), "*");
    EXPECT_TRUE(star->IsIndirect());
    EXPECT_TRUE(half->IsIndirect());
    EXPECT_EQ(half->PointerVariable(), p);
    EXPECT_FALSE(star->IsLocal());
    EXPECT_EQ(star->Symbol(), nullptr);
    // Only star was added to p; half is found through star's own parts.
    GeBitVector indirects = p->Indirects();
    EXPECT_TRUE(indirects.Test(star->Number()));
    EXPECT_TRUE(indirects.Test(half->Number())) << "with the parts of each indirect variable";

    star->SetExposed(0);
    EXPECT_FALSE(star->MayBeAliased(false));
    // The two flags differ so that the queries below must differ too: MayBeAliased(false) becomes
    // true while MayBeAliased(true) stays false.
    target->SetAliasFlags(1, 0);
    star->SetTarget(target->AsReal());
    EXPECT_TRUE(star->MayBeAliased(false)) << "the known target answers";
    EXPECT_FALSE(star->MayBeAliased(true));
    target->AsReal()->AddKnownIndirect(star);
    EXPECT_TRUE(target->HasKnownIndirects());
    EXPECT_TRUE(target->KnownIndirects().Test(star->Number()));
}

TEST_F(GoVarTest, RealVariablesAndTemporaries) {
    GoVar* local = Variable(S16(), true, "a");
    GoVar* global = Variable(S16(), false, "b");
    GoVar::Real* temporary = Vars().NewTemporary(S16(), false);
    EXPECT_TRUE(local->IsLocal());
    EXPECT_FALSE(global->IsLocal());
    EXPECT_TRUE(temporary->IsLocal());
    EXPECT_TRUE(temporary->IsTemporary());
    EXPECT_FALSE(local->IsTemporary());
    EXPECT_EQ(local->Name(), "");
    EXPECT_EQ(local->Exposed(), 1);
    EXPECT_EQ(local->Tag(), 0);
    EXPECT_EQ(local->SecondType(), local->Type());
    EXPECT_EQ(Vars().Find(local->Symbol(), 0), local);
    // This must precede the FindOrCreate call for instance 1, which would make the lookup succeed.
    EXPECT_EQ(Vars().Find(local->Symbol(), 1), nullptr);
    EXPECT_EQ(Vars().FindOrCreate(local->Symbol(), 0), local);
    EXPECT_NE(Vars().FindOrCreate(local->Symbol(), 1), local) << "a second instance";
    // Valid indexes end at Size() - 1, so Size() itself is the smallest one that must be refused.
    EXPECT_EQ(Errors([&] { Vars().At(Vars().Size()); }),
              "[CoreUtil/General]: GoVarTab index out of range");
}

TEST_F(GoVarTest, ClusterMembers) {
    GoVar* cluster = Variable(S32(), false, "c");
    GoVar* member = Variable(S32(), false, "m");
    GoVar::Sub* part = Vars().NewVariable(member, S16(), "p", 2);
    EXPECT_FALSE(cluster->IsClusterMember(member));
    cluster->AsReal()->AddClusterMember(member, 4);
    EXPECT_TRUE(cluster->IsClusterMember(member));
    EXPECT_TRUE(cluster->IsClusterMember(part)) << "through the part's container";
    // Membership runs one way, from the cluster to its members.
    EXPECT_FALSE(member->IsClusterMember(cluster));
}

TEST_F(GoVarTest, ARealVariableKeepsTheFirstScopeItIsGiven) {
    GoScopeImpl root;
    GoScope* inner = root.NewChild(nullptr);
    GoVar* local = Variable(S16(), true, "a");
    EXPECT_EQ(local->SetScope(inner), inner);
    // SetScope returns the scope it was handed, not the one in force: here it returns the root
    // while the variable stays in inner. Read Scope() to learn the result.
    EXPECT_EQ(local->SetScope(&root), &root);
    EXPECT_EQ(local->Scope(), inner);
    EXPECT_EQ(local->SetScope(nullptr), nullptr);
    EXPECT_EQ(local->Scope(), nullptr) << "a null scope clears it";
    GoVar::Real* temporary = Vars().NewTemporary(S16(), false);
    // A temporary takes no scope, and the null return reports that.
    EXPECT_EQ(temporary->SetScope(inner), nullptr);
    EXPECT_EQ(temporary->Scope(), nullptr);

    GoVar* p = Variable(PointerTo(S16()), true, "p");
    // Putting p in inner shows that the indirect variable does not simply inherit its pointer's
    // scope.
    p->SetScope(inner);
    EXPECT_EQ(Vars().NewIndirectVariable(p, S16())->Scope(), &root)
        << "memory behind a pointer belongs to the outermost scope";
}

class GoScopeTest : public CvmTest {};

TEST_F(GoScopeTest, BindingsAssignScopesOnce) {
    GoScopeImpl root;
    GoScope* block = root.NewChild(nullptr);
    GoScope* other = root.NewChild(nullptr);
    GoVar* bound = Variable(S16(), true, "a");
    GoVar* unbound = Variable(S16(), true, "b");
    GoVar* global = Variable(S16(), false, "g");
    block->Bind(bound->Symbol());
    other->Bind(bound->Symbol());
    other->Bind(global->Symbol());
    root.AssignVariables(Vars());
    EXPECT_EQ(bound->Scope(), block) << "the first binding wins";
    EXPECT_EQ(unbound->Scope(), nullptr);
    EXPECT_EQ(global->Scope(), nullptr) << "only automatic variables are given scopes";

    SymbolOf(global)->SetFlagA6();
    // The first call used up the bindings, so this one has nothing to hand out, whatever the
    // symbol's flag says.
    root.AssignVariables(Vars());
    EXPECT_EQ(global->Scope(), nullptr) << "the bindings were forgotten";
}

TEST_F(GoScopeTest, CloningATreeUnderAScope) {
    GoScopeImpl source;
    GoScope* a = source.NewChild(nullptr);
    GoScope* b = a->NewChild(nullptr);
    GoScopeImpl target;
    GoScope* call = target.NewChild(nullptr);
    // The receiver is the destination: copies of the source tree are hung below call. The caller
    // owns the returned map, which leads from each source scope to its copy.
    std::unique_ptr<GoScopeMap> map(call->CloneInto(&source));
    ASSERT_NE(map->Lookup(&source), nullptr);
    EXPECT_EQ(static_cast<GoScopeMapImpl*>(map.get())->Size(), 4u) << "three scopes and null";
    EXPECT_EQ(map->Lookup(&source)->Parent(), call);
    EXPECT_EQ(map->Lookup(a)->Parent(), map->Lookup(&source));
    EXPECT_EQ(map->Lookup(b)->Parent(), map->Lookup(a));
    EXPECT_EQ(map->Lookup(b)->Root(), &target);
    // Lookup gives null both for an unmapped scope and for null itself, so the result alone does
    // not tell them apart.
    EXPECT_EQ(map->Lookup(call), nullptr) << "a scope of another tree";
    EXPECT_EQ(map->Lookup(nullptr), nullptr);
    int count = 0;
    for (auto it = target.Begin(); it != target.End(); ++it)
        ++count;
    // The target tree now holds its root, call and the copies of source, a and b: 2 + 3 = 5.
    EXPECT_EQ(count, 5);
}

TEST_F(GoScopeTest, DeletingAnyScopeDeletesTheTree) {
    // The root lives on the heap because deleting the child frees it as well; a root with
    // automatic storage would be destroyed twice.
    GoScopeImpl* root = new GoScopeImpl;
    GoScope* child = root->NewChild(nullptr);
    child->NewChild(nullptr);
    delete child; // the sanitizer build sees a leak or a double free
}

} // namespace
