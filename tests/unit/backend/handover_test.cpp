// The optimizer's hand-over through the back end's own tree factory: the trees
// of a small function are built without any message, and the forest reaches
// per-function generation.

#include "backend/unit_pipeline.h"

#include "backend/BeCvmFactory.h"
#include "backend/BeCvmForest.h"
#include "backend/BeFunctions.h"
#include "console/MsConsole.h"
#include "console/MsMessage.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoOutput.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Keeps each console message as rendered text, so that the hook can count the messages and put
// them into the report.
class Recorder : public MsMessageHandler {
public:
    std::vector<std::string> texts;
    void Handle(const MsMessage& message) override {
        std::ostringstream os;
        uint16_t column = 0;
        message.Render(column, 0, false, os);
        texts.push_back(os.str());
    }
};

// x = x + 1; for every defined function, handed over and generated.
void HandOverThroughTheFactory() {
    TBeBackend* backend = TBeBackend::Instance;
    trans_unit_record* unit = primary_trans_unit;
    BeCvmFactory* factory = backend ? backend->CvmFactory() : nullptr;
    // A file-scope variable is required as well, because the statement is built on the first one
    // in the list.
    if (!factory || !unit || !unit->file_scope || !unit->file_scope->variables) {
        unit_pipeline::Report() = "no back end, factory or unit\n";
        return;
    }
    // Outlives the hook: the rest of the run reports through it too.
    static Recorder recorder;
    MsConsole::Instance().SetMessageHandler(&recorder);
    backend->StartModule(OgModuleRecord());
    PaSymbol* x = PaAllSymbolsQor::Instance().Variable(unit->file_scope->variables);
    PaType* type = x->Type();
    std::ostringstream os;
    for (a_routine* r = unit->file_scope->routines; r; r = r->next) {
        PaSymbol* symbol = PaAllSymbolsQor::Instance().Routine(r);
        if (!symbol->IsDefined())
            continue;
        GoFunctionImpl function(symbol);
        // The entry heads the list and is the root handed to SetInput(); the statement and the
        // closing root are reached through the chain behind it.
        GoEnterCvm* entry = GoCvm::NewEnter(function.Maker(), symbol, nullptr);
        GoCvmList body;
        body.PushBack(entry);
        GoVar* variable = function.VarTab().FindOrCreate(x, 0);
        // Makes a new address node at each call, so the load and the store have one each and the
        // tree shares no node.
        auto address = [&] { return GoCvm::NewVarAddr(variable, type->PointerTo()); };
        GoExprCvm* sum = GoCvm::NewBinaryTyped(GoCvm::kAdd, type,
                                               GoCvm::NewLoad(type, address(), nullptr, 0),
                                               GoCvm::NewConstInt64(1, 0, type));
        body.PushBack(GoCvm::NewExprStatement(GoCvm::NewStore(type, address(), sum, nullptr, 0)));
        body.PushBack(GoCvm::NewPlainRoot());
        GoOptimizeSettings settings(GoOptimizeSettings::kHigh, GoOptimizeSettings::kSize, {});
        function.SetInput(entry, {}, settings, 0, {}, 0);
        // Detaches the local list from the roots, which the function holds from here on.
        body.SetFirst(nullptr);
        std::vector<BeCvmForest*> forests;
        {
            // The output object lives just in this block and is gone before the forests are
            // generated; the vector outside keeps them.
            GoOutput output(factory, backend, 1, 0, &function, settings);
            forests = output.Generate(&function);
        }
        // Counted before generation, so the number covers the building of the trees. The message
        // texts follow this line, and the list is then emptied.
        os << "HANDED " << symbol->Name() << " forests " << forests.size() << " messages "
           << recorder.texts.size() << "\n";
        for (const std::string& text : recorder.texts)
            os << text;
        recorder.texts.clear();
        for (BeCvmForest* forest : forests) {
            os << "FOREST " << forest->FunctionSymbol()->Name() << "\n";
            // An exception here is passed over on purpose: the FOREST line is already written, and
            // the test asks whether the forest gets this far, not what code it gives.
            try {
                backend->Function(forest, 0, {});
            } catch (const MsConsoleException&) {
            }
        }
    }
    backend->Functions()->EndModule();
    unit_pipeline::Report() = os.str();
}

const size_t kUnit = unit_pipeline::Register("int x;\nvoid h(void) { x = x + 1; }\n", {},
                                             HandOverThroughTheFactory);

TEST(HandOver, TheBackEndsFactoryTakesTheTrees) {
    std::string report = unit_pipeline::Result(kUnit);
    // The two lines are searched as one text. A message would change the count and also push its
    // own text between them, so a match proves one forest and a silent hand-over.
    EXPECT_NE(report.find("HANDED h forests 1 messages 0\nFOREST h\n"), std::string::npos)
        << report;
}

} // namespace
