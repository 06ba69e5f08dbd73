// The module labels and the module functions.
#include "output_support.h"

#include "parser/qor_specific/PaQorViews.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Drives a module's label table and function table by hand, with no front end or back end behind
// them. Labels are created, marked as used, numbered, given addresses and then emitted into a
// recording filter, whose event strings show what would be written. Functions and calls are
// entered first and read back after Finish, which closes the function table to new entries.
// Symbols here carry nothing but a name, so what the label table learns about linkage comes from
// the query callback a test installs.
class Symbol : public PaSymbol {
public:
    explicit Symbol(const char* name) : name_(name) {}
    const char* Name() override { return name_; }

private:
    // Points at the caller's text without copying it, so the text must outlive the symbol; the
    // tests pass string literals.
    const char* name_;
};

using ModuleTablesTest = OutputTest;

TEST_F(ModuleTablesTest, UniqueNames) {
    OgModuleLabels labels(false, false, nullptr);
    // The first request for a text gets no number and a repeat gets _1. A leading letter or
    // underscore brings two question marks, a leading digit just one.
    EXPECT_EQ(labels.MakeUniqueName("abc", false), "??abc");
    EXPECT_EQ(labels.MakeUniqueName("abc", false), "??abc_1");
    EXPECT_EQ(labels.MakeUniqueName("_x", false), "??_x");
    EXPECT_EQ(labels.MakeUniqueName("9lives", false), "?9lives");
    EXPECT_EQ(labels.MakeUniqueName("", true), "?_0");
    EXPECT_EQ(labels.MakeUniqueName("def", true), "??def_0");
    // Long texts are cut before they become names: of the 50 letters 45 remain behind the prefix.
    EXPECT_EQ(labels.MakeUniqueName(std::string(50, 'n'), false), "??" + std::string(45, 'n'));
    // A candidate that is a defined label is skipped.
    labels.GetOrDefineLocal("??q_1");
    EXPECT_EQ(labels.MakeUniqueName("q", false), "??q");
    EXPECT_EQ(labels.MakeUniqueName("q", false), "??q_2");
    OgAsmLabelConcrete* local = labels.DefineUniqueLocal("q", false);
    EXPECT_EQ(local->Name(), "??q_3");
    EXPECT_EQ(labels.FindLabel(local).flags, 8);
}

TEST_F(ModuleTablesTest, ExternalsAreNumberedWhenUsed) {
    OgModuleLabels labels(false, false, nullptr);
    OgAsmLabelConcrete* c = labels.GetExternal("c");
    OgAsmLabelConcrete* a = labels.GetExternal("a");
    OgAsmLabelConcrete* b = labels.GetExternal("b");
    labels.GetExternal("unused");
    // This label counts as used from its creation, yet it is numbered last below, after labels
    // whose use comes later in the test.
    OgAsmLabelConcrete* fn = labels.GetUsedExternalFunction("fn");
    labels.UseLabel("c");
    a->AsmName();
    b->AsmName();
    labels.NumberUsedExternals();
    // First the labels in the order of their first use, then the rest of the
    // used ones in name order.
    EXPECT_EQ(labels.GetLabelNumber(c), 0);
    EXPECT_EQ(labels.GetLabelNumber(a), 1);
    EXPECT_EQ(labels.GetLabelNumber(b), 2);
    EXPECT_EQ(labels.GetLabelNumber(fn), 3);
    // An external that was not used keeps -1 and is also missing from the emitted events.
    EXPECT_EQ(labels.GetLabelNumber(labels.GetExternal("unused")), -1);
    RecordingFilter filter;
    labels.EmitExternals(filter);
    EXPECT_EQ(filter.events, (std::vector<std::string>{"ExternalLabel c 0", "ExternalLabel a 1",
                                                       "ExternalLabel b 2", "ExternalLabel fn 3"}));
    OgModuleFunctionsConcrete functions;
    // Both fn and a are used externals, but fn alone was requested as a function, so it alone
    // reaches the function table.
    labels.RegisterExternalFunctions(functions);
    functions.Finish();
    EXPECT_TRUE(functions.IsKnownFunction(fn));
    EXPECT_FALSE(functions.IsKnownFunction(a));
}

TEST_F(ModuleTablesTest, DefinitionsAndDeclarations) {
    FakeAssembler assembler;
    OgModuleLabels labels(false, false, &assembler);
    OgAsmLabelConcrete* plain = labels.GetOrDefinePublic("main");
    OgAsmLabelConcrete* odd = labels.GetOrDefineLocal("a.b");
    EXPECT_EQ(odd->Name(), "a.b");
    // The dot does not fit a plain assembler identifier, so the assembler form is put in
    // backquotes while Name keeps the bare text. PeekAsmName reads that form without marking the
    // label as used; AsmName marks it.
    EXPECT_EQ(odd->PeekAsmName(), "`a.b`");
    EXPECT_FALSE(odd->IsUsed());
    EXPECT_EQ(odd->AsmName(), "`a.b`");
    EXPECT_TRUE(odd->IsUsed());
    // Asking for a local label under a name already taken by a public one returns the existing
    // label, whereas DefineNewLabel insists on a free name and throws.
    EXPECT_EQ(labels.GetOrDefineLocal("main"), plain);
    EXPECT_THROW(labels.DefineNewLabel("main", OgLabelDefinition()), MsConsoleException);

    labels.Define(plain, nullptr, 0x40);
    // A label takes one address. The refused second definition leaves the first in place, and 0x40
    // shows up as 64 in the event below.
    EXPECT_THROW(labels.Define(plain, nullptr, 0x41), MsConsoleException);
    RecordingFilter filter;
    labels.EmitLabelDeclarations(filter);
    // Only labels with a definition are declared.
    EXPECT_EQ(filter.events, std::vector<std::string>{"LabelDeclaration main none 64 1"});
}

TEST_F(ModuleTablesTest, SymbolLabels) {
    Symbol local("local"), publicDefined("pub"), publicElsewhere("ext"), routine("func"),
        segment("seg");
    // Stands in for the symbol knowledge of the back end. The callback captures it by reference,
    // so it has to live as long as labels may ask.
    std::map<PaSymbol*, OgSymbolQueries> answers;
    answers[&local].linkageA = true;
    answers[&publicDefined].publicLinkage = true;
    answers[&publicDefined].definedInModule = true;
    answers[&publicElsewhere].publicLinkage = true;
    answers[&routine].publicLinkage = true;
    answers[&routine].hasFunction = true;
    answers[&segment].segmentKind = 1;
    answers[&segment].segmentName = "DATA16_Z";
    for (auto& [symbol, q] : answers)
        q.name = symbol->Name();

    OgModuleLabels labels(true, false, nullptr);
    labels.SetSymbolQueries([&](PaSymbol* s) { return answers[s]; });
    OgAsmLabelConcrete* l = labels.SymbolLabel(&local);
    EXPECT_EQ(l->Name(), "??local");
    EXPECT_EQ(labels.SymbolLabel(&local), l);
    EXPECT_EQ(labels.LabelOrigin(l), &local);
    EXPECT_EQ(labels.LookupSymbolLabel(OgSymbolKey{"", &local}), l);

    OgAsmLabelConcrete* p = labels.SymbolLabel(&publicDefined);
    EXPECT_EQ(p->Name(), "pub");
    // The symbol is public and defined in this module, so it keeps its plain name and is not
    // external. The next one has public linkage without the definition and becomes external.
    EXPECT_FALSE(p->IsExternal());
    EXPECT_EQ(labels.FindLabel(p).flags, 6);

    OgAsmLabelConcrete* e = labels.SymbolLabel(&publicElsewhere);
    EXPECT_TRUE(e->IsExternal());
    OgAsmLabelConcrete* f = labels.SymbolLabel(&routine);
    EXPECT_TRUE(f->IsExternal());
    f->AsmName();
    OgModuleFunctionsConcrete functions;
    labels.RegisterExternalFunctions(functions);
    functions.Finish();
    // f has a function behind it and was used through AsmName; e has neither.
    EXPECT_TRUE(functions.IsKnownFunction(f));
    EXPECT_FALSE(functions.IsKnownFunction(e));

    // A symbol with an extra text gets a unique name of its own and keeps the
    // text in its entry, so it is not the symbol's label.
    OgAsmLabelConcrete* named =
        labels.SymbolLabel(OgSymbolKey{"_init", &publicDefined}, true, true);
    // The name is built from the symbol's name and the extra text, "pub" plus "_init", behind the
    // usual prefix.
    EXPECT_EQ(named->Name(), "??pub_init");
    EXPECT_EQ(labels.LabelOrigin(named), nullptr);

    // A segment operator: a raw name, defined, never declared.
    OgAsmLabelConcrete* sfb = labels.SymbolLabel(&segment);
    EXPECT_EQ(sfb->Name(), "SFB(DATA16_Z)");
    EXPECT_TRUE(sfb->IsRawName());
    std::vector<std::string> segments;
    labels.ForEachSegmentName([&](const std::string& name) { segments.push_back(name); });
    EXPECT_EQ(segments, std::vector<std::string>{"DATA16_Z"});
    // Gives pub an address so that the emission has one label to declare; the segment operator
    // must stay out of the events.
    labels.Define(p, nullptr, 0);
    RecordingFilter filter;
    labels.EmitLabelDeclarations(filter);
    EXPECT_EQ(filter.events, std::vector<std::string>{"LabelDeclaration pub none 0 1"});
}

TEST_F(ModuleTablesTest, FunctionsAndFrames) {
    OgModuleFunctionsConcrete functions;
    OgFrameKind* stack0 = functions.NewFrameKind(nullptr, 1);
    OgFrameKind* stack1 = functions.NewFrameKindAlternative(nullptr, 2);
    // Indexes follow the order of creation, and GetStack below finds a frame kind by the same
    // index.
    EXPECT_EQ(stack1->Index(), 1u);
    EXPECT_EQ(stack1->Kind(), 1);
    OgAsmLabelConcrete caller("caller", false, false, nullptr);
    OgAsmLabelConcrete other("other", false, false, nullptr);
    OgAsmLabelConcrete callee("callee", true, false, nullptr);
    OgFunctionRecord record;
    record.label = &caller;
    functions.DefineFunction(record, nullptr, 0);
    record.label = &other;
    functions.DefineFunction(record, nullptr, 4);
    // The record still names other, which already has a definition.
    EXPECT_THROW(functions.DefineFunction(record, nullptr, 8), MsConsoleException);

    OgCallRecord call;
    call.caller = &caller;
    call.callee = &callee;
    call.calleeArgumentFrame.Set(*stack0, 2);
    functions.AddCall(call, nullptr, 2);
    call.caller = &other;
    // The call record is reused, so this overwrites the 2 of the first call. The callee ends with
    // the maximum per stack: 4 from 2 and 4 on stack0, and 3 on stack1, which the first call left
    // unset.
    call.calleeArgumentFrame.Set(*stack0, 4);
    call.calleeArgumentFrame.Set(*stack1, 3);
    functions.AddCall(call, nullptr, 6);
    // A call without a callee is an indirect one, and it is charged to other, the caller still set
    // in the record.
    call.callee = nullptr;
    functions.AddCall(call, nullptr, 8);
    OgCallRecord stray;
    OgAsmLabelConcrete nobody("nobody", false, false, nullptr);
    stray.caller = &nobody;
    // The caller of a call has to be a defined function.
    EXPECT_THROW(functions.AddCall(stray, nullptr, 0), MsConsoleException);
    EXPECT_THROW(functions.GetModuleFlags(), MsConsoleException); // not done yet

    functions.Finish();
    EXPECT_THROW(functions.NewFrameKind(nullptr, 3), MsConsoleException); // already done
    // The external callee enters the table; its argument frame is the largest
    // the calls pass, per stack.
    EXPECT_TRUE(functions.IsKnownFunction(&callee));
    EXPECT_EQ(functions.GetArgFrame(&callee).Get(*stack0), 4u);
    EXPECT_EQ(functions.GetArgFrame(&callee).Get(*stack1), 3u);
    // The two defined functions come first, so the callee that Finish adds gets number 2.
    EXPECT_EQ(functions.GetFunctionNumber(&callee), 2);
    EXPECT_TRUE(functions.HasDirectCalls(&other));
    EXPECT_TRUE(functions.HasIndirectCalls(&other));
    EXPECT_FALSE(functions.HasIndirectCalls(&caller));
    EXPECT_EQ(functions.GetStack(1), stack1);
    EXPECT_EQ(functions.GetStack(2), nullptr);
    // Unknown functions are treated differently by query: the argument frame comes back empty,
    // while the number and the local maximum throw.
    EXPECT_EQ(functions.GetArgFrame(&nobody).Size(), 0u);
    EXPECT_THROW(functions.GetFunctionNumber(&nobody), MsConsoleException);
    EXPECT_THROW(functions.GetLocMax(&nobody), MsConsoleException);
}

TEST_F(ModuleTablesTest, IdVectors) {
    OgIdVector v;
    // Reading past the end gives 0 and does not grow the vector: after the Add at index 3 the size
    // is 4, not 6.
    EXPECT_EQ(v.Get(5u), 0u);
    v.Add(3u, 7);
    EXPECT_EQ(v.Size(), 4u);
    EXPECT_EQ(v.Get(3u), 7u);
    EXPECT_EQ(v.Get(2u), 0u);
    OgIdVector w;
    w.Set(0u, 9);
    w.Set(5u, 1);
    // Takes the larger value at each index and grows to the longer length: 0 0 0 7 raised to 9 0 0
    // 0 0 1 becomes 9 0 0 7 0 1.
    v.RaiseTo(w);
    EXPECT_EQ(v.Size(), 6u);
    EXPECT_EQ(v.Get(0u), 9u);
    EXPECT_EQ(v.Get(3u), 7u);
}

} // namespace
