// The rewriting of operators into calls of runtime routines, run by the
// hand-over before the trees are rebuilt for the back end. The target answers
// node by node whether a node becomes a call, of which routine, and how each
// operand and the result travel (the passing styles).

#pragma once

#include "optimizer/GoOutput.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class BeCvmFactory;
class BeInput;
class GoCvm;
class GoExprCvm;
class GoFunction;
class GoRootCvm;
class GoScope;
class GoSimpleMaker;
class GoTargetControlAdvanced;
class GoTargetSettingsImpl;
class GoVar;
class GoVarAddrCvm;
class GoVarTab;
class PaType;
class SsValue;
struct GoCvmRef;

// The temporaries of one function, reused by storage class between roots.
class GoOutputTemporaryPool {
public:
    GoOutputTemporaryPool(GoSimpleMaker& maker, GoOutputLocationMap& locations)
        : maker_(maker), locations_(locations) {}
    ~GoOutputTemporaryPool();
    GoOutputTemporaryPool(const GoOutputTemporaryPool&) = delete;
    GoOutputTemporaryPool& operator=(const GoOutputTemporaryPool&) = delete;

    // A copy of the address of a free temporary of the type; in use until
    // ReleaseAll.
    GoVarAddrCvm* Take(PaType* type);
    void ReleaseAll();

private:
    struct Temporary {
        uint16_t parst;
        GoVarAddrCvm* address;
    };
    GoSimpleMaker& maker_;
    GoOutputLocationMap& locations_;
    std::map<uint16_t, std::vector<GoVarAddrCvm*>> free_;
    std::vector<Temporary> inUse_;
    std::vector<GoVarAddrCvm*> all_;
};

class GoOutputCvmToCallTransformer {
public:
    GoOutputCvmToCallTransformer(BeCvmFactory* factory, BeInput* beInput, GoFunction* function,
                                 GoOutputLocationMap& locations, GoOutputCallSetMap& callSets);
    GoOutputCvmToCallTransformer(const GoOutputCvmToCallTransformer&) = delete;
    GoOutputCvmToCallTransformer& operator=(const GoOutputCvmToCallTransformer&) = delete;
    ~GoOutputCvmToCallTransformer();

    void RewriteFunction(GoFunction* function);
    void RewriteRoot(GoRootCvm* root);
    // The evaluation-order successor, keeping the dependent-access stack.
    GoCvm* NextNode(GoCvm* node);
    // Rewrites the node when the target asks for it; the reference then
    // holds the node that took its place.
    void RewriteNode(GoCvmRef& node);

    // The name of the read-only object that holds a constant passed by
    // address: its 32-bit words, lowest first, in hexadecimal.
    static std::string ConstantName(const SsValue& value, PaType* type);

private:
    GoExprCvm* PassByValue(GoExprCvm* operand, PaType* parameter);
    GoExprCvm* PassByAddress(GoExprCvm* operand, PaType* parameter, GoVar*& variable);
    GoExprCvm* PassByCopy(GoExprCvm* operand, GoVar*& variable);
    // Styles 0 to 2, shared by both operands; false for any other style.
    bool PassOperand(GoExprCvm*& operand, int style, PaType* parameter, GoVar*& variable);
    // A new root before the current one that stores the value into a new
    // temporary of the type; a load of the temporary.
    GoExprCvm* ThroughTemporary(GoExprCvm* value, PaType* type);
    GoVarAddrCvm* NewTemporary(PaType* type);
    void InsertRoot(GoExprCvm* expression);
    GoExprCvm* NamedConstant(GoExprCvm* constant, PaType* parameter, GoVar*& variable);
    void Report(const char* text);

    GoSimpleMaker& maker_;
    BeCvmFactory* factory_;
    GoOutputLocationMap& locations_;
    GoVarTab& varTab_;
    GoOutputTemporaryPool pool_;
    GoTargetControlAdvanced* control_;
    BeInput* beInput_;
    std::deque<GoCvm*> dependents_;
    GoRootCvm* root_ = nullptr;
    GoScope* scope_ = nullptr;
    GoTargetSettingsImpl& targetSettings_;
    GoFunction* function_;
    GoOutputCallSetMap& callSets_;
};
