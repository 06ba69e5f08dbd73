// The hand-over to the back end: normalises the forms the back end does not
// take, lets the operator-to-call rewriting run, splits a function around a
// covariant-return thunk call, and rebuilds every root and expression through
// the back end's tree factory. Trees are walked with explicit stacks.

#include "optimizer/GoOutput.h"

#include "backend/BeCvmFactory.h"
#include "backend/BeCvmForest.h"
#include "backend/BeSwitchTable.h"
#include "codegen/CgLocation.h"
#include "console/MsConsole.h"
#include "optimizer/GoCallEffects.h"
#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoDataFlow.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoOptimizeSettings.h"
#include "optimizer/GoOutputCvmToCallTransformer.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/GoTargetSettings.h"
#include "optimizer/GoVarTab.h"
#include "parser/DiBlock.h"
#include "parser/DiStatement.h"
#include "parser/PaInlineAsmStatementInfo.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/il.h"
#include "parser/qor/types.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <vector>
#include <string>

// Orders by number rather than by pointer, so the order does not depend on where the variables
// were allocated. Neither pointer may be null.
bool GoVarNumberLess::operator()(const GoVar* a, const GoVar* b) const {
    return a->Number() < b->Number();
}

namespace {

using K = GoCvmConstants;

bool IsBool(const PaType* type) {
    return type && type->IlType() && is_bool_type(type->IlType());
}

// The width in bits, as IsZeroOrOne compares it with shift amounts. A missing type gives 0, which
// matches no one-bit test.
int TypeWidth(const PaType* type) {
    const SsAbstractType* ss = type ? type->SsType() : nullptr;
    return ss ? ss->Width() : 0;
}

bool IsConstOne(const GoCvm* node) {
    return node && node->AsConstValue(1, 0);
}

bool IsConstZeroOrOne(const GoCvm* node) {
    return node && (node->AsConstValue(1, 0) || node->AsConstValue(0, 0));
}

// Splits the value into the low and high words that the constant node takes: 1 becomes (1, 0), and
// -1 becomes 0xFFFFFFFF twice.
GoConstCvm* ConstOf(int64_t value, PaType* type) {
    auto bits = static_cast<uint64_t>(value);
    return GoCvm::NewConstInt64(static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32),
                                type);
}

// The nodes of the root's expression in evaluation order, operands first.
std::vector<GoCvm*> PostOrder(GoRootCvm* root) {
    // The nodes are gathered before the caller touches the tree, because callers cut, replace and
    // delete the node they stand on, after which NextPostOrder could no longer be asked of it.
    // Nodes a caller adds meanwhile are not visited.
    std::vector<GoCvm*> nodes;
    GoCvm* expression = root->Op1();
    for (GoCvm* node = expression ? expression->FirstLeaf() : nullptr; node;
         node = node->NextPostOrder())
        nodes.push_back(node);
    return nodes;
}

// The function a wrapper is made for keeps its parameters; the result type is
// the thunk target's.
PaType* WrapperType(PaType* own, PaType* resultType) {
    a_type* il = own ? own->IlType() : nullptr;
    il = il ? skip_typerefs(il) : nullptr;
    // Without a routine type or a result type nothing can be composed, so the function's own type
    // is used unchanged.
    if (!il || il->kind != tk_routine || !resultType || !resultType->IlType())
        return own;
    // A fresh type is filled by copying the extra record, so the parameters carry over and the
    // function's own type is not altered.
    a_type* made = alloc_type(tk_routine);
    *made->variant.routine.extra_info = *il->variant.routine.extra_info;
    // The copied record still points to the routine of the original type, which the wrapper is
    // not, so the link is dropped.
    made->variant.routine.extra_info->assoc_routine = nullptr;
    made->variant.routine.return_type = resultType->IlType();
    return PaTypeOf(made);
}

// The function symbol of a covariant-return wrapper.
class GoWrapperSymbol : public PaFunctionSymbol {
public:
    GoWrapperSymbol(std::string name, PaType* type) : name_(std::move(name)), type_(type) {}
    const char* Name() override { return name_.c_str(); }
    PaType* Type() override { return type_; }
    bool IsStatic() override { return true; }
    bool IsDefined() override { return true; }
    bool IsCompilerSpecial() override { return true; }

private:
    std::string name_;
    PaType* type_;
};

// Wrappers live until exit; the counter never repeats within a run.
std::vector<std::unique_ptr<GoWrapperSymbol>>& Wrappers() {
    // Holding the symbols by pointer keeps their addresses fixed while the vector grows; forests
    // and call nodes keep using the raw pointers that MakeWrapper returns.
    static std::vector<std::unique_ptr<GoWrapperSymbol>> wrappers;
    return wrappers;
}

// The callee symbol of a direct or thunk call.
PaSymbol* CalleeOf(const GoCvm* call) {
    // The function address is either the first operand itself or the second operand of a dependent
    // load in that place. Any other form of address has no known callee and gives null, so callers
    // must test the result.
    const GoCvm* address = call->Op1();
    if (!address)
        return nullptr;
    if (const GoFuncAddrCvm* function = address->AsFuncAddr())
        return function->Function();
    if (address->Kind() == K::kDependentLoad && address->Op2())
        if (const GoFuncAddrCvm* function = address->Op2()->AsFuncAddr())
            return function->Function();
    return nullptr;
}

// A pointer plus a constant 0 that changes nothing: its operand is used.
bool IsTrivialPointerAdd(GoExprCvm* node) {
    // The types must be equivalent as well, since dropping an addition that also changes the
    // pointer type would lose that change. ConvertExpr and ConvertNode both ask this question and
    // depend on getting the same answer.
    return node->Kind() == K::kPtrAdd && node->Op2() && node->Op2()->AsConstValue(0, 0) &&
           node->Op1() && GoTypesEquivalent(node->Type(), node->Op1()->Type());
}

DiBlock* ScopeOfStatement(DiStatement* statement) {
    return statement ? statement->Block() : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Locations

bool GoOutputLocationMap::RegisterCandidate(GoVar* variable, PaType* type) const {
    // Decides whether the back end may keep the variable in a register. With switch7_ off nothing
    // qualifies; otherwise a variable that may be aliased or is volatile is refused, because its
    // accesses must reach memory.
    if (!switch7_ || !variable || variable->MayBeAliased(true))
        return false;
    if (type && type->IsVolatile())
        return false;
    // The symbol's own type is checked besides the one passed in, so volatile on either is enough
    // to refuse. A variable without a symbol has passed all tests by now.
    if (PaSymbol* symbol = variable->Symbol()) {
        PaDataSymbol* data = symbol->AsDataSymbol();
        if (!data || (data->Type() && data->Type()->IsVolatile()))
            return false;
    }
    return true;
}

BeLocation* GoOutputLocationMap::LocationOf(GoVar* variable) {
    if (!variable)
        return nullptr;
    // A member split off a structure has no storage of its own: its accesses
    // still address the structure's words, so they name the structure's
    // location, and the structure stays live while any member is.
    while (GoVar* whole = variable->Container())
        variable = whole;
    // One location per variable and forest: every access must name the same location, or the back
    // end would see unrelated storage.
    auto cached = locations_.find(variable);
    if (cached != locations_.end())
        return cached->second;
    BeLocation* location;
    // Variables announced through AddTemporary carry their own type and size, so these are used in
    // place of what the variable says about itself.
    auto temporary = temporaries_.find(variable);
    if (temporary != temporaries_.end()) {
        location = factory_->TemporaryLocation(temporary->second.type, false,
                                               temporary->second.size, true);
    } else {
        bool candidate = RegisterCandidate(variable, variable->Type());
        location = factory_->NewVariableLocation(variable->Type(), candidate, variable->Symbol(),
                                                 variable->Instance(), variable->MayBeAliased(true));
    }
    locations_[variable] = location;
    return location;
}

BeLocation* GoOutputLocationMap::Declare(PaType* type, PaSymbol* symbol, GoVar* variable,
                                         uint32_t index) {
    // A null variable marks a parameter nothing needs. It is still passed to the factory, so that
    // the parameter keeps its index, but it is neither a register candidate nor aliased.
    bool candidate = variable && RegisterCandidate(variable, type);
    bool aliased = variable && variable->MayBeAliased(true);
    BeLocation* location =
        factory_->ParameterLocation(type, symbol, candidate, variable != nullptr, index, aliased);
    // Entered in the cache so that later accesses through LocationOf find the parameter. Declare
    // must therefore run before any expression using it is converted, or LocationOf would make a
    // separate variable location first.
    if (variable)
        locations_[variable] = location;
    return location;
}

// Only records the request; LocationOf makes the location at the first use. A variable whose
// location is already cached keeps that one, so the call has to come first.
void GoOutputLocationMap::AddTemporary(GoVar* variable, PaType* type, uint64_t size) {
    temporaries_[variable] = Temporary{type, size};
}

// ---------------------------------------------------------------------------
// Construction

GoOutput::GoOutput(BeCvmFactory* factory, BeInput* beInput, uint8_t switch7, uint8_t switch8,
                   GoFunction* function, const GoOptimizeSettings& defaults)
    : maker_(function->Maker()), factory_(factory), locationMap_(factory, switch7),
      varTab_(function->VarTab()), targetControl_(function->TargetControl()), beInput_(beInput),
      callEffects_(std::make_unique<GoCallEffects>(GoFunctionImpl::SideEffectSummaries(),
                                                   function->VarTab())),
      defaults_(defaults), dataFlow_(nullptr), targetSettings_(function->TargetSettings()),
      switch8_(switch8), function_(function) {
    // The data flow answers only while the blocks it was computed over exist.
    GoCtrlFlow* flow = function->CtrlFlow();
    // Without blocks dataFlow_ stays null. Everything that uses it has a fallback: no parameter
    // counts as dead, loop depth stays 0 and indirect accesses take their alias sets.
    if (flow && flow->BlockCount() > 0)
        dataFlow_ = function->DataFlow();
}

// Defined where GoCallEffects is a complete type, which the deleter of the owning pointer needs.
GoOutput::~GoOutput() = default;

// Unlike GoOptimizeSettings::BackEndLevel, this takes no fallback: debug is a fixed 2, and a class
// that is none or unknown gives 0.
uint8_t GoOutput::BackEndLevel(int32_t levelClass) {
    switch (levelClass) {
    case GoOptimizeSettings::kDebug:
        return 2;
    case GoOptimizeSettings::kLow:
        return 3;
    case GoOptimizeSettings::kMedium:
        return 6;
    case GoOptimizeSettings::kHigh:
        return 9;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Normalisations

void GoOutput::FlipFloatJumps(GoRootCvm* root) {
    if (root->Kind() != K::kJumpIfTrue)
        return;
    GoCvm* condition = root->Op1();
    GoCmpCvm* compare = condition ? condition->AsCmp() : nullptr;
    if (!compare || !compare->IsNegated())
        return;
    // The operand's type is asked because the comparison's own type describes its result, not what
    // is compared.
    GoExprCvm* operand = compare->Op1();
    if (!operand || !operand->Type()->AsFloat())
        return;
    // For floats a negated test differs from the opposite test: with a NaN both a < b and a >= b
    // are false, yet !(a < b) is true. Jumping when a < b is false keeps the NaN case right
    // without a reversed comparison. The two changes belong together, since either one alone would
    // invert the branch.
    root->SetKind(K::kJumpIfFalse);
    GoCvm::NegateComparisonKind(compare);
}

// True means the value is known to be 0 or 1; false may just mean that nothing is known.
// NormalizeBooleans leaves out a mask on the strength of a true answer, so a new case must be
// certain, while a missing one costs only a redundant operation.
bool GoOutput::IsZeroOrOne(const GoCvm* e) {
    // Deep chains of and, or and exclusive or give up rather than recurse.
    struct Local {
        static bool Test(const GoCvm* e, int depth) {
            if (!e || depth > 64)
                return false;
            const GoExprCvm* expression = e->AsExpr();
            PaType* type = expression ? expression->Type() : nullptr;
            switch (e->Kind()) {
            case K::kShr: {
                const GoConstCvm* amount = e->Op2() ? e->Op2()->AsConst() : nullptr;
                if (!amount)
                    return false;
                int64_t c = amount->Value64();
                if (TypeWidth(type) - c == 1)
                    return true;
                const GoCvm* masked = e->Op1();
                // A single bit masked out and moved down to bit 0, such as (x & 8) >> 3: c is 3,
                // the expected mask is 1 << 3 = 8, and the result is 0 or 1. The range test keeps
                // the shift of the 64-bit one defined.
                if (masked && masked->Kind() == K::kAnd && c >= 0 && c < 63) {
                    const GoCvm* mask = masked->Op2();
                    uint64_t bit = uint64_t{1} << c;
                    return mask && mask->AsConstValue(static_cast<uint32_t>(bit),
                                                      static_cast<uint32_t>(bit >> 32));
                }
                return false;
            }
            case K::kAnd:
                // One operand limited to bit 0 is enough, since an and cannot set a bit that
                // either side lacks.
                return IsConstZeroOrOne(e->Op1()) || IsConstZeroOrOne(e->Op2()) ||
                       Test(e->Op1(), depth + 1) || Test(e->Op2(), depth + 1);
            case K::kOr:
            case K::kXor:
                // Here both sides must qualify, because a higher bit in either would survive: 2 |
                // 1 is 3.
                return Test(e->Op1(), depth + 1) && Test(e->Op2(), depth + 1);
            case K::kCast:
            case K::kLoad:
                return TypeWidth(type) == 1;
            case K::kConst:
                return IsConstZeroOrOne(e);
            case K::kBitLoad: {
                const GoBitCvm* bit = e->AsBit();
                // Only an unsigned one-bit field qualifies. A signed one reads its set bit as -1.
                return bit && bit->BitWidth() == 1 && type &&
                       PaIntegerType::Unsigned(type) == type;
            }
            case K::kDependentLoad:
            case K::kDependentLoadMoved:
                // The second operand is the expression the load stands for, so it decides the
                // value.
                return Test(e->Op2(), depth + 1);
            default:
                return false;
            }
        }
    };
    return Local::Test(e, 0);
}

void GoOutput::NormalizeBooleans(GoRootCvm* root) {
    // The walk goes operands first, so by the time a node is examined its operands already have
    // their final form. Generate calls this only when bool and its underlying integer look alike
    // to the back end, which then cannot be relied on to reduce a bool to 0 or 1.
    for (GoCvm* node : PostOrder(root)) {
        GoExprCvm* expression = node->AsExpr();
        if (!expression)
            continue;
        PaType* type = expression->Type();
        if (node->Kind() == K::kCast && IsBool(type)) {
            GoExprCvm* operand = expression->Op1();
            if (operand && operand->Kind() == K::kBitLoad) {
                const GoBitCvm* bit = operand->AsBit();
                PaType* field = operand->Type();
                PaIntegerType* unsignedType = field ? PaIntegerType::Unsigned(field) : nullptr;
                // Reading the field as unsigned makes a set bit 1 instead of -1, which also lets
                // the test below recognise the operand as 0 or 1.
                if (bit && bit->BitWidth() == 1 && unsignedType && unsignedType != field)
                    operand->SetType(unsignedType);
            }
            GoCvm* parent = node->Parent();
            // Between a 0-or-1 operand and an outer cast to an integer, the cast to bool adds
            // nothing. The operand is cut loose first so that it is no longer tied to the node
            // being deleted.
            if (IsZeroOrOne(operand) && parent && parent->Kind() == K::kCast &&
                parent->AsExpr()->Type()->AsInteger()) {
                operand->CutSelf();
                node->ReplaceWith(operand);
                delete node;
                continue;
            }
            GoCvm* place = parent;
            int position = 0;
            // The cast becomes the left operand of a new and with 1, which takes over its old
            // place. Cutting first records the position and frees the node, as it cannot hang
            // under the and and its old parent at once.
            node->Cut(&position);
            GoExprCvm* masked = GoCvm::NewBinaryTyped(K::kAnd, type, expression, ConstOf(1, type));
            if (place && position)
                masked->PasteUnder(place, position);
            continue;
        }
        // A bitwise complement of a bool held in an integer would turn 1 into a value with all
        // higher bits set, which still counts as true. Exclusive or with 1 flips bit 0 alone: 1
        // becomes 0 and 0 becomes 1.
        if (node->Kind() == K::kCompl && IsBool(type)) {
            GoExprCvm* operand = expression->Op1();
            if (!operand)
                continue;
            GoCvm* place = node->Parent();
            int position = 0;
            node->Cut(&position);
            operand->CutSelf();
            GoExprCvm* value = operand;
            // Exclusive or keeps higher bits, so an operand not known to be 0 or 1 is masked
            // first: 2 would otherwise become 3.
            if (!IsZeroOrOne(operand))
                value = GoCvm::NewBinaryTyped(K::kAnd, type, operand, ConstOf(1, type));
            GoExprCvm* flipped = GoCvm::NewBinaryTyped(K::kXor, type, value, ConstOf(1, type));
            if (place && position)
                flipped->PasteUnder(place, position);
            delete node;
            continue;
        }
        if ((node->Kind() == K::kEq || node->Kind() == K::kNe) && node->Op2() &&
            node->Op2()->AsConstValue(0, 0)) {
            GoExprCvm* conversion = expression->Op1();
            GoExprCvm* mask = conversion && conversion->Kind() == K::kCast &&
                                      IsBool(conversion->Type())
                                  ? conversion->Op1()
                                  : nullptr;
            GoExprCvm* field = mask && mask->Kind() == K::kAnd && IsConstOne(mask->Op2())
                                   ? mask->Op1()
                                   : nullptr;
            const GoBitCvm* bit = field ? field->AsBit() : nullptr;
            if (field && field->Kind() == K::kBitLoad && bit && bit->BitWidth() == 1) {
                field->CutSelf();
                mask->ReplaceWith(field);
                delete mask;
            }
        }
    }
    // The switch value gets a cast to the unsigned type, put between root and value. If Cut
    // reports no position, operand 1 is used, where a switch keeps its value.
    if (root->Kind() == K::kSwitch) {
        GoExprCvm* value = root->Op1();
        if (value && IsBool(value->Type())) {
            PaType* unsignedType = PaIntegerType::Unsigned(value->Type());
            if (unsignedType && unsignedType != value->Type()) {
                int position = 0;
                value->Cut(&position);
                GoCvm::NewCast(value, unsignedType, 1)->PasteUnder(root, position ? position : 1);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Thunk calls

void GoOutput::ReplaceThunkCall(GoRootCvm* root, GoExprCvm* expression) {
    // Searches the tree again instead of using thunk_.call, because the root passed in is a clone
    // whose call is a different node. The first thunk call in evaluation order is replaced; if
    // there is none, an internal error is reported and the expression stays unattached.
    for (GoCvm* node : PostOrder(root)) {
        if (node->Kind() != K::kThunkCall)
            continue;
        node->ReplaceWith(expression);
        delete node;
        return;
    }
    MsConsole::Instance().ReportInternalError("GoOutput - ReplaceThunkCall:",
                                              "Missing ThunkCall cvm");
}

void GoOutput::MoveThunkArguments(GoFunction* function) {
    // Stores each argument in the parameter of the same position ahead of the call statement and
    // passes a load of that parameter instead. The call, which BuildForest may clone, then holds
    // simple loads, and the work of computing the arguments stays in the statements before it.
    if (!thunk_.call || !thunk_.statement)
        return;
    const std::vector<PaSymbol*>& parameters = function->Parameters();
    size_t n = 0;
    // The argument list is a chain of cells from the first argument to the
    // last; the first argument pairs with the first parameter.
    std::vector<GoExprCvm*> cells;
    for (GoExprCvm* cell = thunk_.call->Op2(); cell && cell->Kind() == K::kArg; cell = cell->Op1())
        cells.push_back(cell);
    // Pairing stops at the shorter list, so arguments beyond the last parameter stay as they are.
    for (auto it = cells.begin(); it != cells.end() && n < parameters.size(); ++it, ++n) {
        GoExprCvm* argument = (*it)->Op2();
        if (!argument)
            continue;
        const GoCvm* address = argument->Op1();
        // An argument that already is a load straight from such a variable address needs no store.
        if (argument->Kind() == K::kLoad && address && address->AsVarAddrWithFlag(1))
            continue;
        PaSymbol* parameter = parameters[n];
        GoVar* variable = varTab_.FindOrCreate(parameter, 0);
        if (!variable)
            continue;
        // Frees the argument to become the stored value; the cell's second operand stays empty
        // until the new load is pasted there below.
        argument->CutSelf();
        PaType* type = variable->Type();
        GoExprCvm* store = GoCvm::NewStore(type, GoCvm::NewVarAddrTyped(maker_, parameter,
                                                                        type->PointerTo(), 1),
                                           argument, nullptr, 0);
        GoRootCvm* root = GoCvm::NewExprStatement(store);
        root->InsertBefore(thunk_.statement);
        // The new root stands before the old head in the ring, so the head must move too, or a
        // walk from First would reach the store last instead of first.
        if (function->Statements().First() == thunk_.statement)
            function->Statements().SetFirst(root);
        GoExprCvm* load = GoCvm::NewLoad(
            type, GoCvm::NewVarAddrTyped(maker_, parameter, type->PointerTo(), 1), nullptr, 0);
        load->PasteUnder(*it, 2);
    }
}

PaSymbol* GoOutput::MakeWrapper(GoFunction* function) {
    static uint32_t counter = 0;
    // A function without a symbol leaves the type null. BuildForest allows for that and keeps the
    // old address type when it redirects the call.
    PaType* own = function->Symbol() ? function->Symbol()->Type() : nullptr;
    PaType* type = WrapperType(own, thunk_.call->Type());
    Wrappers().push_back(
        std::make_unique<GoWrapperSymbol>("cvr wrapper " + std::to_string(counter++), type));
    return Wrappers().back().get();
}

// ---------------------------------------------------------------------------
// Generation

std::vector<BeCvmForest*> GoOutput::Generate(GoFunction* function) {
    // Without a factory no tree can be built, so the error is reported and the result is empty,
    // with the function left unmodified.
    if (!factory_) {
        MsConsole::Instance().ReportInternalError("GoOutput::Generate",
                                                  "the back end has no tree factory");
        return {};
    }
    GoCvmList& list = function->Statements();
    GoRootCvm* first = list.First();
    // This runs on the target's request and before the boolean pass, while the comparisons are
    // still directly under their jumps.
    if (targetSettings_.FlipFloatJumps())
        for (GoRootCvm* root = first; root; root = root->NextIn(first))
            FlipFloatJumps(root);
    // The typedefs around the front end's bool are peeled off to reach its integer kind. Booleans
    // are normalised only if that integer and bool share the same Parst(); if any of the types is
    // missing, the pass is skipped.
    PaType* boolType = PaBoolType();
    a_type* boolIl = get_bool_type();
    a_type* boolBase = boolIl ? skip_typerefs(boolIl) : nullptr;
    PaType* boolInteger = boolBase && boolBase->kind == tk_integer
                              ? PaTypeOf(get_integer_type(boolBase->variant.integer.int_kind))
                              : nullptr;
    if (boolType && boolInteger && boolType->Parst() == boolInteger->Parst())
        for (GoRootCvm* root = list.First(); root; root = root->NextIn(list.First()))
            NormalizeBooleans(root);
    // The rewriting fills callSets_ with what its calls kill and touch, keyed by call node.
    // ConvertCall looks the sets up later, so those nodes must stay alive until then.
    if (targetControl_ && targetControl_->RewritesOperators()) {
        GoOutputCvmToCallTransformer transformer(factory_, beInput_, function, locationMap_,
                                                 callSets_);
        transformer.RewriteFunction(function);
    }
    // Asked last because thunk_ keeps pointers to a call and its statement, while the steps above
    // may replace nodes.
    function->FindThunkCall(thunk_);
    std::vector<BeCvmForest*> forests;
    // The main forest has to come first: building it creates wrapper_, and without that the second
    // call returns null. A function that is not split therefore yields one forest.
    if (BeCvmForest* forest = BuildForest(function, true))
        forests.push_back(forest);
    if (BeCvmForest* forest = BuildForest(function, false))
        forests.push_back(forest);
    return forests;
}

void GoOutput::ResetForestCaches() {
    // Locations and labels belong to the forest that made them.
    locationMap_.ClearLocations();
    labels_.clear();
    // These caches hold locations as well, so they go together with the location map; a leftover
    // entry would put a location of the previous forest into the new one.
    bitSets_.clear();
    visible_.reset();
}

BeCvmForest* GoOutput::BuildForest(GoFunction* function, bool main) {
    // A split leaves the code before the call in the function, which then returns a call of the
    // wrapper; the statement with the call and all that follows move into the wrapper. The second
    // build is refused unless the first one has made the wrapper.
    bool split = thunk_.call && (thunk_.notPlainForward == 0 || thunk_.resultUsed == 1);
    if (!main && !(split && wrapper_))
        return nullptr;
    // Done before the roots are collected, so that the new parameter stores are among them.
    if (main && thunk_.call)
        MoveThunkArguments(function);

    GoOptimizeSettings* settings = function->Settings();
    BeForestSettings forestSettings;
    // Two levels are passed on, the function's own here and the default one in flagSettingA. A
    // medium function under high defaults gives 6 and 9.
    forestSettings.optimizationLevel = BackEndLevel(settings->LevelClass());
    forestSettings.flagSettingB = settings->Goal();
    forestSettings.flagSettingA = BackEndLevel(defaults_.LevelClass());
    forestSettings.cfiSettingB = defaults_.Goal();
    for (const std::string& token : function->TargetTokens())
        forestSettings.names.push_back(token);

    GoCvmList& list = function->Statements();
    GoRootCvm* first = list.First();
    // Collect the roots of this forest; the entry is never among them.
    std::vector<GoRootCvm*> roots;
    GoRootCvm* holder = thunk_.statement;
    GoExprCvm* temporary = nullptr;
    // Read now because the statement that holds the call is deleted further down when the call's
    // result is used.
    PaSymbol* thunkTarget = thunk_.call ? CalleeOf(thunk_.call) : nullptr;
    if (main) {
        for (GoRootCvm* root = first; root; root = root->NextIn(first)) {
            if (root->Kind() == K::kEnter)
                continue;
            // The call statement and everything after it belong to the second forest.
            if (split && root == holder)
                break;
            roots.push_back(root);
        }
        if (split) {
            wrapper_ = MakeWrapper(function);
            // A clone is redirected to the wrapper, since the original call must stay in its
            // statement for the second forest.
            GoExprCvm* call = thunk_.call->Clone(maker_);
            if (call) {
                GoExprCvm* address = call->Op1();
                PaType* addressType =
                    wrapper_->Type() ? wrapper_->Type()->PointerTo() : address->Type();
                // The whole first operand goes, even if it is a dependent load around the function
                // address. It is deleted only after ReplaceWith has taken it out of the call.
                address->ReplaceWith(GoCvm::NewFuncAddr(wrapper_, addressType));
                delete address;
                GoRootCvm* forward = GoCvm::NewReturnValue(call);
                // Generation reads the block for the loop depth, and also for the dead parameters
                // if this is the first root, so the new return takes the block of the statement it
                // precedes.
                forward->SetBlock(holder->Block());
                roots.push_back(forward);
                // Placed after the roots it follows so that the list owns it.
                forward->InsertBefore(holder);
            }
        }
    } else {
        for (GoRootCvm* root = holder; root; root = root->NextIn(first))
            roots.push_back(root);
        // The wrapper receives the call's result from outside: a load of a new temporary takes the
        // place of the call, and the temporary is later declared as parameter 0.
        if (thunk_.resultUsed == 1) {
            GoVarAddrCvm* address = maker_.NewTemporaryAddr(thunk_.call->Type(), false);
            temporary = GoCvm::NewLoad(thunk_.call->Type(), address, nullptr, 0);
            // Makers refuse to copy roots unless told otherwise. The permission covers this one
            // copy, and the previous setting is put back at once.
            bool allowed = maker_.AllowRootCloning(true);
            GoRootCvm* copy = holder->Clone(maker_);
            maker_.AllowRootCloning(allowed);
            if (copy) {
                ReplaceThunkCall(copy, temporary);
                // The old statement is about to be deleted, so each place that names it is
                // switched over: the ring, the list head, the first collected root and
                // thunk_.statement. After this thunk_.call may only be tested for null, not
                // followed.
                holder->ReplaceInRingBy(copy);
                if (list.First() == holder)
                    list.SetFirst(copy);
                delete holder;
                roots.front() = copy;
                thunk_.statement = copy;
            } else {
                delete copy;
                delete temporary;
                temporary = nullptr;
            }
        }
    }

    // Mode 3 is the wrapper that takes the call's result, 1 any other forest of a function with a
    // thunk call, 2 a function with the input flag and no thunk call, and 0 the rest. The order of
    // the tests matters, as a mode 3 forest also satisfies the test for 1.
    int32_t mode = 0;
    if (!main && thunk_.resultUsed == 1)
        mode = 3;
    else if (thunk_.call)
        mode = 1;
    else if (function->InputFlag())
        mode = 2;
    forestSettings.intSettingA = mode;
    forestSettings.flagSettingC = main ? 1 : 0;
    forestSettings.flagSettingD = (main && split) ? 0 : 1;
    forestSettings.thunkTarget = mode == 3 ? thunkTarget : nullptr;

    PaSymbol* symbol = main ? function->Symbol() : wrapper_;
    DiStatement* entryStatement = nullptr;
    if (main)
        if (GoEnterCvm* entry = first ? first->AsEnter() : nullptr)
            entryStatement = entry->Sync() ? entry->Sync()->Statement() : nullptr;
    // The caches are emptied before the new forest exists, so that the declarations and labels
    // below are made for it.
    ResetForestCaches();
    BeCvmForest* forest = factory_->CreateForest(symbol, entryStatement, forestSettings);
    // The symbol has been handed to the forest, and clearing the member keeps a later build from
    // taking this wrapper for its own.
    if (!main)
        wrapper_ = nullptr;

    if (mode == 3 && temporary) {
        // The only parameter here is the one carrying the call's result; the function's own
        // parameters are not declared. AddressBase finds the variable behind the temporary's
        // address, so the load that replaced the call resolves to this declaration.
        GoVar* variable = GoCvm::AddressBase(temporary->Op1());
        locationMap_.Declare(temporary->Type(), nullptr, variable, 0);
        factory_->FlushParameterConversions();
    } else {
        GeBitVector dead;
        // Deadness is taken at the block of the first root, which for the second forest is where
        // the split lies, not the function's entry. Without data flow or a block the set stays
        // empty and no parameter counts as dead.
        GoBasicBlock* block = roots.empty() ? nullptr : roots.front()->Block();
        if (dataFlow_ && block)
            dataFlow_->DeadAtStart(dead, block);
        DeclareParameters(function->Parameters(), dead);
    }

    GeBitVector outliving;
    // Must precede the conversion of the roots, because AccessedLocations and TouchedByCall query
    // callEffects_ for each memory access or call that needs a computed set.
    callEffects_->Prepare(outliving);
    bitSets_.clear();

    uint32_t depth = 0;
    bool justEnded = false;
    for (GoRootCvm* root : roots) {
        // Kept because a label closes the block before it, whose depth may differ. When a label at
        // depth 1 follows code at depth 0, that code is closed with 0 and only then does 1 apply.
        uint32_t inForce = depth;
        GoBasicBlock* block = dataFlow_ ? root->Block() : nullptr;
        // Depth is the number of ancestors in the loop tree: a node without a parent gives 0, its
        // child 1. A root with no loop information keeps the depth of the root before it.
        if (block && block->Loop()) {
            depth = 0;
            for (GoBlockTree* loop = block->Loop()->Parent(); loop; loop = loop->Parent())
                ++depth;
        }
        if (GoLabelCvm* label = root->AsLabel()) {
            // Nothing refers to this label, so it is dropped and the code around it stays in one
            // block.
            if (label->LinkHead()->IsAlone())
                continue;
            // After a jump the block is closed already, and closing it again would produce an
            // empty one.
            if (!justEnded)
                factory_->EndBlock(inForce);
        } else if (!root->AsSync()) {
            // Synchronisation roots do not clear the flag because they add no code: in the
            // sequence jump, synchronisation, label, the label still finds the block closed.
            justEnded = false;
        }
        if (GoSyncCvm* sync = root->AsSync()) {
            // A synchronisation root produces no tree, only a debug statement with the locations
            // visible in its scope. For other roots a null tree is skipped.
            DiStatement* statement = sync->Statement();
            factory_->AddDebugStatement(
                statement, VisibleLocations(ScopeOfStatement(statement),
                                            statement ? statement->InstanceNumber() : 0));
        } else if (CgCvm* tree = ConvertRoot(root)) {
            factory_->AddStatement(tree);
        }
        int32_t kind = root->Kind();
        if (kind == K::kGoto || kind == K::kJumpIfFalse || kind == K::kJumpIfTrue ||
            kind == K::kSwitch || kind == K::kExit) {
            // These roots leave the block, so it ends right behind them, at the depth of the root
            // itself.
            factory_->EndBlock(depth);
            justEnded = true;
        }
    }
    return forest;
}

void GoOutput::DeclareParameters(const std::vector<PaSymbol*>& parameters,
                                 const GeBitVector& dead) {
    uint32_t n = 0;
    for (PaSymbol* parameter : parameters) {
        GoVar* variable = varTab_.Find(parameter, 0);
        // With switch8_ set, a parameter whose value is not needed at the start loses its
        // variable. Otherwise each parameter gets one, dead or not, so that VisibleLocations,
        // which works only in that case, can find it.
        if (switch8_) {
            if (variable && dead.Test(variable->Number())) {
                bool livePart = false;
                // A structure split into members can be dead as a whole while one member is still
                // read. Members share the structure's location, so one live part keeps the
                // parameter.
                if (variable->HasParts()) {
                    GeBitVector parts = variable->Parts();
                    for (uint32_t part : parts)
                        livePart = livePart || !dead.Test(part);
                }
                if (!livePart)
                    variable = nullptr;
            }
        } else if (!variable) {
            variable = varTab_.FindOrCreate(parameter, 0);
        }
        PaDataSymbol* data = parameter->AsDataSymbol();
        PaType* type = data ? data->Type() : parameter->Type();
        // The index advances for unneeded parameters too, which keeps the later ones at their true
        // positions.
        locationMap_.Declare(type, parameter, variable, n++);
    }
    factory_->FlushParameterConversions();
}

// ---------------------------------------------------------------------------
// Roots

CgCvm* GoOutput::LabelOf(GoLabelCvm* label) {
    // A label is made at its first mention, which may be a forward jump or a switch; its own root
    // later receives the same node from the map. A null label, such as a missing default, gives
    // null.
    if (!label)
        return nullptr;
    auto found = labels_.find(label);
    if (found != labels_.end())
        return found->second;
    CgCvm* made = factory_->LabelCvm();
    labels_[label] = made;
    return made;
}

BeSwitchTable* GoOutput::ConvertSwitchTable(GoSwitchCvm* root) {
    GoSwitchTable& table = root->Table();
    BeSwitchTable* made = factory_->SwitchTable(static_cast<uint64_t>(table.CaseCount()));
    // A table that does not accept insertions is returned as the factory made it.
    auto* insert = dynamic_cast<BeSwitchTableInsert*>(made);
    if (!insert)
        return made;
    insert->InsertDefault(LabelOf(table.DefaultLabel()));
    // The back end takes the cases in ascending order of their values read as
    // unsigned numbers. The ring holds them in descending order of the value
    // type, which for a signed type (or a table converted from one) puts the
    // negative values last: reversed, the ring ascends up to one step down,
    // from where the cases are taken first.
    std::vector<GoCaseLabel*> cases;
    for (GoCaseLabel* c = table.FirstCase(); c; c = table.NextCase(c))
        cases.push_back(c);
    std::reverse(cases.begin(), cases.end());
    // On 32-bit values, a ring of 5, 1, -1, -2 is reversed to -2, -1, 1, 5, whose words are
    // 0xFFFFFFFE, 0xFFFFFFFF, 1, 5. The step down is at index 2, so the cases go out as 1, 5, -2,
    // -1. With no step down the start stays 0.
    size_t start = 0;
    for (size_t i = 1; i < cases.size() && start == 0; ++i)
        if (cases[i]->Value().ToWord(0) < cases[i - 1]->Value().ToWord(0))
            start = i;
    for (size_t k = 0; k < cases.size(); ++k) {
        GoCaseLabel* c = cases[(start + k) % cases.size()];
        insert->InsertCase(LabelOf(c->Target()), c->Value());
    }
    return made;
}

CgCvm* GoOutput::ConvertRoot(GoRootCvm* root) {
    int32_t kind = root->Kind();
    switch (kind) {
    case K::kLabel:
        return LabelOf(root->AsLabel());
    case K::kGoto:
    case K::kJumpIfFalse:
    case K::kJumpIfTrue: {
        // A goto has no operand, so ConvertExpr answers null and the jump is unconditional.
        CgCvm* condition = ConvertExpr(root->Op1());
        return factory_->JumpCvm(GoCvm::MapKind(kind), LabelOf(root->AsJump()->Target()),
                                 condition);
    }
    case K::kSwitch: {
        CgCvm* value = ConvertExpr(root->Op1());
        GoSwitchCvm* node = root->AsSwitch();
        PaType* type = root->Op1() ? root->Op1()->Type() : nullptr;
        return factory_->SwitchCvm(type, ConvertSwitchTable(node), value);
    }
    case K::kExit:
        return factory_->OperatorCvm(GoCvm::MapKind(kind), PaType::VoidType(), nullptr, nullptr);
    case K::kReturnValue:
    case K::kExprStatement: {
        CgCvm* value = ConvertExpr(root->Op1());
        // A root without an operand is passed on with the void type and a null value.
        PaType* type = root->Op1() ? root->Op1()->Type() : PaType::VoidType();
        return factory_->OperatorCvm(GoCvm::MapKind(kind), type, value, nullptr);
    }
    case K::kAsm:
        return factory_->AsmCvm(root->AsAsm()->Info());
    default:
        // The entry root and synchronisation roots do not arrive here, since BuildForest handles
        // them itself; any other kind in this place is an error.
        GeCheck(false, "Illegal CVM (%d)", kind);
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Expressions

GoOutput::MemoryAccess GoOutput::MemoryAccessInfo(const GoExprCvm* node) {
    const GoExprCvm* address = node->Op1();
    PaType* pointer = address ? address->Type() : nullptr;
    if (pointer && pointer->AsPointer()) {
        PaType* target = pointer->ReferencedType();
        return {target ? target->IsVolatile() : true, target};
    }
    // An address that is not of pointer type says nothing about its target, so the access counts
    // as volatile, the cautious answer, with no target type.
    return {true, nullptr};
}

CgCvm* GoOutput::ConvertExpr(GoExprCvm* top) {
    if (!top)
        return nullptr;
    // Post-order with an explicit stack; a marked dependent load leaves out
    // the expression it stands for.
    struct Frame {
        GoExprCvm* node;
        int stage;
        CgCvm* first;
    };
    // Each node passes three stages. For a - b the frame first pushes a, then stores its tree in
    // first and pushes b, and finally calls ConvertNode with both trees. The explicit stack keeps
    // deep trees from exhausting the call stack.
    std::vector<Frame> stack{{top, 0, nullptr}};
    CgCvm* result = nullptr;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        GoExprCvm* node = frame.node;
        if (frame.stage == 0) {
            frame.stage = 1;
            if (GoExprCvm* op1 = node->Op1()) {
                // A push may move the stack's storage and leave the frame reference dangling, so
                // the stage is set beforehand and the loop restarts right after it.
                stack.push_back({op1, 0, nullptr});
                continue;
            }
            // Cleared so that a missing operand reads as null and not as the tree of some node
            // converted earlier.
            result = nullptr;
        }
        if (frame.stage == 1) {
            frame.first = result;
            frame.stage = 2;
            GoDependentLoadCvm* load = node->AsDependentLoad();
            // The operand left out here must be one that ConvertNode does not expect: it passes
            // null for a marked load and returns the first tree for a trivial addition.
            bool skip = (load && load->UpdateSharedMark()) || IsTrivialPointerAdd(node);
            if (GoExprCvm* op2 = skip ? nullptr : node->Op2()) {
                stack.push_back({op2, 0, nullptr});
                continue;
            }
            result = nullptr;
        }
        CgCvm* made = ConvertNode(node, frame.first, result);
        stack.pop_back();
        result = made;
    }
    return result;
}

BeLocationSet* GoOutput::LocationSetOfVar(const GoIndExprCvm* node) {
    // The factory may answer null, which is passed on as no set at all. A variable without a
    // location leaves the set empty.
    BeLocationSet* set = factory_->NewLocationSet();
    if (set)
        if (BeLocation* location = locationMap_.LocationOf(node->Variable()))
            set->Insert(location);
    return set;
}

BeLocationSet* GoOutput::LocationSetOfVars(const GoVarSet& variables) {
    BeLocationSet* set = factory_->NewLocationSet();
    if (set)
        for (GoVar* variable : variables)
            if (BeLocation* location = locationMap_.LocationOf(variable))
                set->Insert(location);
    return set;
}

BeLocationSet* GoOutput::LocationSetOfBits(const GeBitVector& bits) {
    // The variable numbers serve as the key, so equal bit vectors share one set. A set returned
    // from here must not be extended, because other nodes may hold the same one.
    std::vector<uint32_t> key;
    for (uint32_t n : bits)
        key.push_back(n);
    auto found = bitSets_.find(key);
    if (found != bitSets_.end())
        return found->second;
    BeLocationSet* set = factory_->NewLocationSet();
    if (set)
        for (uint32_t n : key)
            if (n < varTab_.Size())
                if (BeLocation* location = locationMap_.LocationOf(varTab_.At(n)))
                    set->Insert(location);
    bitSets_[key] = set;
    return set;
}

BeLocationSet* GoOutput::AccessedLocations(const GoIndExprCvm* node) {
    GoVar* variable = node->Variable();
    // A member split off a structure of this frame is that structure's
    // storage, whether or not the data flow still answers.
    if (variable && (variable->AsReal() || (variable->Container() && !variable->IsIndirect())))
        return LocationSetOfVar(node);
    GeBitVector bits;
    if (dataFlow_) {
        node->TouchedSet(bits, *dataFlow_);
        // The member's storage is that of its structure, so the structure has to be in the set
        // too.
        if (variable && variable->Container())
            bits.Set(variable->Container()->Number());
        bits.Subtract(callEffects_->ExcludedVariables());
    } else {
        // Without data flow, all that the access's scope may alias is taken, a wider set.
        bits = callEffects_->AliasSet(node->Scope());
        bits.Subtract(callEffects_->ExcludedVariables());
    }
    return LocationSetOfBits(bits);
}

BeLocationSet* GoOutput::TouchedByCall(const GoCvm* call) {
    GeBitVector read;
    GeBitVector written;
    bool unknown = false;
    callEffects_->CallEffects(call, read, written, unknown);
    // The back end gets one set per call here, so reads and writes are merged before the excluded
    // variables are taken out.
    read.UnionWith(written);
    read.Subtract(callEffects_->ExcludedVariables());
    return LocationSetOfBits(read);
}

BeImmutableLocationSet GoOutput::VisibleLocations(DiBlock* scope, uint32_t instance) {
    // Visible variables are of use only while switch8_ is off; otherwise, or without a scope, the
    // set is empty.
    if (switch8_ || !scope)
        return BeImmutableLocationSet();
    if (!visible_)
        visible_ = std::make_unique<std::map<std::pair<DiBlock*, uint32_t>, BeImmutableLocationSet>>();
    // The chain of enclosing blocks up to the first one already cached.
    std::vector<DiBlock*> chain;
    BeImmutableLocationSet base;
    for (DiBlock* block = scope; block;) {
        // The instance is part of the key because the same source block can occur several times
        // through inlining, each time with its own variables.
        auto found = visible_->find({block, instance});
        if (found != visible_->end()) {
            base = found->second;
            break;
        }
        chain.push_back(block);
        DiInnerBlock* inner = block->AsInnerBlock();
        block = inner ? inner->Parent() : nullptr;
    }
    // Built from the outside in, each set extending that of the enclosing block. For C inside B
    // inside A with A cached, the chain is C, B: first B is made from A, then C from B, and both
    // are cached for the next query.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        DiBlock* block = *it;
        std::vector<PaSymbol*> symbols = block->Symbols();
        if (DiFunctionBlock* function = block->AsFunctionBlock())
            symbols.insert(symbols.end(), function->Parameters().begin(),
                           function->Parameters().end());
        std::vector<BeLocation*> entries;
        for (PaSymbol* symbol : symbols) {
            if (!symbol || symbol->IsCompilerSpecial())
                continue;
            // Looks up without creating, so a symbol that has no variable in this instance is left
            // out.
            if (GoVar* variable = varTab_.Find(symbol, instance))
                if (BeLocation* location = locationMap_.LocationOf(variable))
                    entries.push_back(location);
        }
        base = MakeImmutableLocationSet(base, entries);
        (*visible_)[{block, instance}] = base;
    }
    return base;
}

CgCvm* GoOutput::ConvertCall(GoExprCvm* node, CgCvm* first, CgCvm* second) {
    GoCallCvm* call = node->AsCall();
    BeCallParts parts;
    // Sets recorded by the operator rewriting take precedence over computed ones. A call with
    // neither a record nor a scope goes out without sets, except for runtime routines, which are
    // given one below.
    auto recorded = callSets_.find(node);
    if (recorded != callSets_.end()) {
        parts.firstSet = LocationSetOfVars(recorded->second.killed);
        parts.secondSet = LocationSetOfVars(recorded->second.touched);
    } else if (call->Scope()) {
        parts.secondSet = TouchedByCall(node);
    }
    DiCallPoint* point = call->CallPoint();
    parts.callPointRequest = point;
    DiStatement* statement = point ? point->Statement() : nullptr;
    if (point)
        parts.argumentHandle = VisibleLocations(ScopeOfStatement(statement),
                                                statement ? statement->InstanceNumber() : 0);
    switch (node->Kind()) {
    case K::kFCall:
    case K::kThunkCall: {
        PaSymbol* callee = CalleeOf(node);
        PaType* calleeType = callee ? callee->Type() : nullptr;
        // The type of a known callee is preferred, and an indirect call falls back on the function
        // type stored in the call.
        parts.calleeType = calleeType ? calleeType : call->FunctionType();
        return factory_->FCallCvm(node->Type(), first, second, parts, GoCvm::MapKind(node->Kind()));
    }
    case K::kVCall: {
        GoVCallCvm* virtualCall = node->AsVCall();
        parts.calleeType = call->FunctionType();
        // The table offset and the slot are widened with their sign before they become unsigned,
        // so -8 keeps its bit pattern at the full width. The table pointer's type travels as an
        // integer.
        return factory_->VCallCvm(
            node->Type(), nullptr, first, parts,
            static_cast<uintptr_t>(static_cast<intptr_t>(virtualCall->TableOffset())),
            reinterpret_cast<uintptr_t>(virtualCall->TablePointerType()),
            static_cast<uintptr_t>(static_cast<intptr_t>(virtualCall->Slot())));
    }
    default: {
        // A runtime routine: no call point, so nothing visible.
        parts.argumentHandle = BeImmutableLocationSet();
        parts.callPointRequest = nullptr;
        if (!parts.secondSet)
            parts.secondSet = TouchedByCall(node);
        return factory_->IntrinsicCvm(node->Type(), node->AsICall()->Routine(), first, nullptr,
                                      parts);
    }
    }
}

CgCvm* GoOutput::ConvertNode(GoExprCvm* node, CgCvm* first, CgCvm* second) {
    int32_t kind = node->Kind();
    PaType* type = node->Type();
    if (GoDependentStoreCvm* store = node->AsDependentStore()) {
        // Marked dependent stores and loads are handled before the kind is looked at, because they
        // go out with fixed codes, 49 and 48, rather than the mapped code of their kind. Unmarked
        // ones fall through to the switch.
        if (store->SharedMark()) {
            MemoryAccess access = MemoryAccessInfo(node);
            return factory_->AssignCvm(49, access.isVolatile, access.type, type,
                                       LocationSetOfVar(store), first, second);
        }
    }
    if (GoDependentLoadCvm* load = node->AsDependentLoad()) {
        if (load->UpdateSharedMark()) {
            MemoryAccess access = MemoryAccessInfo(node);
            // The second tree is passed as null, matching ConvertExpr, which does not convert it
            // for a marked load.
            return factory_->IndCvm(48, access.isVolatile, access.type, type,
                                    LocationSetOfVar(load), first, nullptr, 0);
        }
    }
    switch (kind) {
    case K::kConst:
        return factory_->ConstCvm(type, node->AsConst()->Value());
    case K::kFuncAddr: {
        PaSymbol* function = node->AsFuncAddr()->Function();
        return function ? factory_->FunctionCvm(type, function) : nullptr;
    }
    case K::kVarAddr:
        return factory_->VariableCvm(GoCvm::MapNodeKind(node), type,
                                     locationMap_.LocationOf(node->AsVarAddr()->Variable()));
    case K::kFCall:
    case K::kThunkCall:
    case K::kVCall:
    case K::kICall:
        return ConvertCall(node, first, second);
    case K::kArg:
        return factory_->OperatorCvm(44, type, first, second);
    case K::kBitStore:
    case K::kBitLoad:
    case K::kBitLoadSigned: {
        GoBitCvm* bit = node->AsBit();
        MemoryAccess access = MemoryAccessInfo(node);
        // The signed bit load carries no location set, while the other two name their variable.
        BeLocationSet* set = kind == K::kBitLoadSigned ? nullptr : LocationSetOfVar(bit);
        return factory_->BitCvm(GoCvm::MapKind(kind), access.isVolatile, access.type, type,
                                bit ? bit->BitOffset() : 0, bit ? bit->BitWidth() : 0, set, first,
                                second);
    }
    case K::kPostInc:
    case K::kPreInc:
    case K::kPostDec:
    case K::kPreDec: {
        GoIncDecCvm* step = node->AsIncDec();
        MemoryAccess access = MemoryAccessInfo(node);
        // The direction is folded into the amount: a step of 4 is passed as 4 for an increment and
        // as -4 for a decrement.
        int32_t amount = step ? step->Step() : 1;
        if (kind == K::kPostDec || kind == K::kPreDec)
            amount = -amount;
        return factory_->IncDecCvm(GoCvm::MapKind(kind), access.isVolatile, access.type, type,
                                   LocationSetOfVar(node->AsIndExpr()), amount, first);
    }
    case K::kCast: {
        // The conversion starts from the operand's type. Without an operand, source and result
        // type are the same.
        PaType* source = node->Op1() ? node->Op1()->Type() : type;
        return factory_->CastCvm(source, type, first);
    }
    case K::kAddAssign: case K::kSubAssign: case K::kMulAssign: case K::kDivAssign:
    case K::kRemAssign: case K::kShrAssign: case K::kShlAssign: case K::kAndAssign:
    case K::kOrAssign: case K::kXorAssign: case K::kPtrAddAssign: case K::kPtrSubAssign:
    case K::kLoad: {
        MemoryAccess access = MemoryAccessInfo(node);
        // Loads and compound assignments may go through a pointer, so they list every location
        // they could reach. The dependent forms below name just their own variable.
        return factory_->IndCvm(GoCvm::MapKind(kind), access.isVolatile, access.type, type,
                                AccessedLocations(node->AsIndExpr()), first, second, 0);
    }
    case K::kDependentLoad:
    case K::kDependentLoadMoved: {
        MemoryAccess access = MemoryAccessInfo(node);
        GoDependentLoadCvm* load = node->AsDependentLoad();
        return factory_->IndCvm(GoCvm::MapKind(kind), access.isVolatile, access.type, type,
                                LocationSetOfVar(load), first, second,
                                static_cast<uint32_t>(load ? load->Weight() : 0));
    }
    case K::kVarMark: {
        MemoryAccess access = MemoryAccessInfo(node);
        return factory_->IndCvm(GoCvm::MapKind(kind), access.isVolatile, access.type, type,
                                nullptr, first, second, 0);
    }
    case K::kStore: {
        MemoryAccess access = MemoryAccessInfo(node);
        return factory_->AssignCvm(GoCvm::MapKind(kind), access.isVolatile, access.type, type,
                                   AccessedLocations(node->AsIndExpr()), first, second);
    }
    case K::kDependentStore: {
        MemoryAccess access = MemoryAccessInfo(node);
        return factory_->AssignCvm(GoCvm::MapKind(kind), access.isVolatile, access.type, type,
                                   LocationSetOfVar(node->AsIndExpr()), first, second);
    }
    case K::kPtrAdd:
        // ConvertExpr has left the zero unconverted, so second is null and the pointer's tree
        // stands for the whole addition.
        if (IsTrivialPointerAdd(node))
            return first;
        return factory_->OperatorCvm(GoCvm::MapKind(kind), type, first, second);
    case K::kArgListEnd: case K::kNeg: case K::kCompl: case K::kAdd: case K::kSub:
    case K::kMul: case K::kDiv: case K::kRem: case K::kShr: case K::kShl: case K::kAnd:
    case K::kOr: case K::kXor: case K::kPtrSub: case K::kAlternatives:
        return factory_->OperatorCvm(GoCvm::MapKind(kind), type, first, second);
    case K::kLt:
    case K::kGe:
    case K::kEq:
    case K::kNe: {
        const GoCmpCvm* compare = node->AsCmp();
        PaType* operand = node->Op1() ? node->Op1()->Type() : nullptr;
        // With switch 21 off, a negated float comparison must not reach the back end, so finding
        // one here is an internal error. Integer comparisons are exempt, since for them the
        // negated and the opposite test agree.
        if (!targetSettings_.DefaultSwitches().Get(21) && operand && operand->AsFloat() &&
            compare && compare->IsNegated())
            GeCheck(false, "Unexpected reversed test found.");
        return factory_->OperatorCvm(GoCvm::MapKind(kind), type, first, second);
    }
    case K::kQMark:
        return factory_->QMarkCvm(type, first, second, nullptr);
    default:
        GeCheck(false, "Illegal CVM (%d)", kind);
        return nullptr;
    }
}
