// The rewriting of operators into calls of runtime routines.

#include "optimizer/GoOutputCvmToCallTransformer.h"

#include "console/MsConsole.h"
#include "optimizer/GoConstEval.h"
#include "optimizer/GoCvmAdapter.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoMaker.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/GoTargetSettings.h"
#include "optimizer/GoVarTab.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeCheck.h"

#include <cstdio>

namespace {

using K = GoCvmConstants;

// Walks a function's trees leaf to root and turns each node the target asks for into a call of a
// runtime routine, adding helper statements where an operand or result has to go through memory.
// RewriteRoot drives the walk: NextNode picks the successor and RewriteNode cuts out the operands,
// passes them by style, builds the call and puts it, or a read of its result, in the node's place.
// Helper roots go in front of root_ in the order they are made, so that order is the run order.
// Temporaries come from the pool and are free again once the root is finished.
constexpr const char* kLocation = "GoOutputCvmToCallTransformer::RewriteNode";

// A read-only object that holds a constant passed by address.
class GoNamedConstantSymbol : public PaVariableSymbol {
public:
    // Copies the name and the value, so the symbol outlives the constant node it was made from;
    // the type is only borrowed.
    GoNamedConstantSymbol(std::string name, PaType* type, const SsValue& value)
        : name_(std::move(name)), type_(type), value_(value) {}
    const char* Name() override { return name_.c_str(); }
    PaType* Type() override { return type_; }
    bool IsStatic() override { return true; }
    bool IsDefined() override { return true; }
    bool IsCompilerSpecial() override { return true; }
    bool IsStaticStorage() override { return true; }
    bool IsReadOnly() override { return true; }
    bool HasInitializer() override { return true; }
    const SsValue& Value() const { return value_; }

private:
    std::string name_;
    PaType* type_;
    SsValue value_;
};

// One object per name for the whole run.
std::map<std::string, std::unique_ptr<GoNamedConstantSymbol>>& NamedConstants() {
    // The map holds owning pointers, so a symbol keeps its address as the map grows, and variable
    // tables and trees can go on pointing at it.
    static std::map<std::string, std::unique_ptr<GoNamedConstantSymbol>> constants;
    return constants;
}

// Parents of these kinds test a value for nonzero. RewriteNode therefore gives them an explicit
// comparison with zero instead of the raw call or load. A null parent gives false.
bool IsConditionalParent(const GoCvm* parent) {
    if (!parent)
        return false;
    int32_t kind = parent->Kind();
    return kind == K::kJumpIfFalse || kind == K::kJumpIfTrue || kind == K::kQMark;
}

// Whether a call lies in the subtree; an explicit stack keeps deep trees safe.
bool ContainsCall(GoCvm* top) {
    // The top node itself counts, so an operand that is a call gives true; null children are
    // pushed and then skipped.
    std::vector<GoCvm*> stack{top};
    while (!stack.empty()) {
        GoCvm* node = stack.back();
        stack.pop_back();
        if (!node)
            continue;
        if (node->AsCall())
            return true;
        stack.push_back(node->Op1());
        stack.push_back(node->Op2());
    }
    return false;
}

// True when evaluating the subtree twice could differ from evaluating it once: it holds a call, a
// store, a compound assignment or an increment form. RewriteNode asks this before it clones a
// destination address.
bool HasSideEffects(GoCvm* top) {
    std::vector<GoCvm*> stack{top};
    while (!stack.empty()) {
        GoCvm* node = stack.back();
        stack.pop_back();
        if (!node)
            continue;
        int32_t kind = node->Kind();
        if (node->AsCall() || kind == K::kStore || kind == K::kBitStore ||
            (kind >= K::kAddAssign && kind <= K::kRemAssign) || kind == K::kShrAssign ||
            kind == K::kShlAssign || (kind >= K::kAndAssign && kind <= K::kXorAssign) ||
            (kind >= K::kPostInc && kind <= K::kPtrSubAssign) ||
            (kind >= K::kBitPostInc && kind <= K::kBitXorAssign) || kind == K::kDependentStore)
            return true;
        stack.push_back(node->Op1());
        stack.push_back(node->Op2());
    }
    return false;
}

bool AncestorIsCall(GoCvm* node) {
    // Starts at the parent, so the node itself is not tested, and stops at the root, which is not
    // an expression.
    for (GoCvm* up = node->Parent(); up && !up->AsRoot(); up = up->Parent())
        if (up->AsCall())
            return true;
    return false;
}

// Null for a null or non-pointer type; callers then fall back to the type of the value at hand.
PaType* Pointee(PaType* pointer) {
    return pointer && pointer->AsPointer() ? pointer->ReferencedType() : nullptr;
}

GoExprCvm* ZeroOf(PaType* type) {
    return GoCvm::NewConstInt64(0, 0, type);
}

} // namespace

// ---------------------------------------------------------------------------
// Temporaries

GoOutputTemporaryPool::~GoOutputTemporaryPool() {
    // The pool owns only the addresses it made itself. Trees hold clones from Take, so deleting
    // these leaves no dangling node in a tree. The free and in-use lists borrow the same pointers
    // and must not delete them.
    for (GoVarAddrCvm* address : all_)
        delete address;
}

GoVarAddrCvm* GoOutputTemporaryPool::Take(PaType* type) {
    // Reuse goes by the Parst value alone, so a recycled temporary may have been made for another
    // type than the one asked for. That is why callers take the stored type from the pointee of
    // the returned address and not from their own request.
    uint16_t parst = type->Parst();
    std::vector<GoVarAddrCvm*>& list = free_[parst];
    GoVarAddrCvm* address;
    if (!list.empty()) {
        address = list.front();
        list.erase(list.begin());
    } else {
        address = maker_.NewTemporaryAddr(type, false);
        all_.push_back(address);
        locations_.AddTemporary(address->Variable(), type, type->Size());
    }
    // Entered as in use until ReleaseAll, so two requests within one root never share a temporary,
    // even when their types match.
    inUse_.push_back({parst, address});
    // The caller gets a clone that it must put in a tree or delete; the original stays with the
    // pool for the next use.
    return static_cast<GoVarAddrCvm*>(address->Clone(maker_));
}

// Valid only between roots: once released, a temporary can be overwritten by the next Take of the
// same Parst value, so no tree still to be built may rely on its content.
void GoOutputTemporaryPool::ReleaseAll() {
    for (const Temporary& temporary : inUse_)
        free_[temporary.parst].push_back(temporary.address);
    inUse_.clear();
}

// ---------------------------------------------------------------------------
// The walk

GoOutputCvmToCallTransformer::GoOutputCvmToCallTransformer(BeCvmFactory* factory,
                                                           BeInput* beInput, GoFunction* function,
                                                           GoOutputLocationMap& locations,
                                                           GoOutputCallSetMap& callSets)
    : maker_(function->Maker()), factory_(factory), locations_(locations),
      varTab_(function->VarTab()), pool_(function->Maker(), locations),
      control_(function->TargetControl()), beInput_(beInput),
      targetSettings_(function->TargetSettings()), function_(function), callSets_(callSets) {}

GoOutputCvmToCallTransformer::~GoOutputCvmToCallTransformer() = default;

void GoOutputCvmToCallTransformer::RewriteFunction(GoFunction* function) {
    GoCvmList& list = function->Statements();
    // Roots inserted before the current one are not walked again.
    std::vector<GoRootCvm*> roots;
    for (GoRootCvm* root = list.First(); root; root = root->NextIn(list.First()))
        roots.push_back(root);
    for (GoRootCvm* root : roots)
        RewriteRoot(root);
}

void GoOutputCvmToCallTransformer::RewriteRoot(GoRootCvm* root) {
    // Sets the per-root state that the helpers read: InsertRoot needs root_, and a dependent
    // access left over from an earlier root would be marked wrongly.
    root_ = root;
    dependents_.clear();
    GoExprCvm* expression = root->Op1();
    GoIndExprCvm* access = expression ? expression->AsIndExpr() : nullptr;
    // The scope is put on the loads, stores and calls made for this root. It comes from the top
    // access, or else from the first memory access with a scope that the walk reaches; until then
    // it is null.
    scope_ = access ? access->Scope() : nullptr;
    GoCvm* node = expression ? expression->FirstLeaf() : nullptr;
    while (node) {
        if (!scope_)
            if (GoIndExprCvm* memory = node->AsIndExpr())
                scope_ = memory->Scope();
        GoCvmRef ref;
        ref.node = node;
        // The node may be deleted here, so the walk goes on from ref.node, which then holds the
        // replacement. The replacement is not offered to the target again.
        RewriteNode(ref);
        node = NextNode(ref.node);
    }
    pool_.ReleaseAll();
    root_ = nullptr;
}

GoCvm* GoOutputCvmToCallTransformer::NextNode(GoCvm* node) {
    GoCvm* parent = node->Parent();
    // Reaching the root ends the walk, because the top expression is the last one to be evaluated.
    if (!parent || parent->AsRoot())
        return nullptr;
    GoExprCvm* op2 = parent->Op2();
    // Coming up from the first operand, the walk goes down to the first leaf of the second. For a
    // + b * c the order is a, b, c, the product, the sum.
    if (op2 && op2 != node) {
        int32_t kind = parent->Kind();
        if (kind == K::kDependentStore || kind == K::kDependentStoreMoved) {
            // The stack holds the dependent accesses whose second operand is being walked,
            // innermost at the back. RewriteNode looks there to learn whether a call would land
            // inside one.
            dependents_.push_back(parent);
        } else if (kind == K::kDependentLoad || kind == K::kDependentLoadMoved) {
            GoCvm* top = dependents_.empty() ? nullptr : dependents_.back();
            GoDependentLoadCvm* load = top ? top->AsDependentLoad() : nullptr;
            // Inside a load that is already marked as a real access, a nested dependent load is
            // not pushed, so the marked one stays on top.
            if (!(load && load->SharedMark()))
                dependents_.push_back(parent);
        }
        return op2->FirstLeaf();
    }
    int32_t kind = parent->Kind();
    if ((kind == K::kDependentLoad || kind == K::kDependentStore ||
         kind == K::kDependentLoadMoved || kind == K::kDependentStoreMoved) &&
        !dependents_.empty() && dependents_.back() == parent)
        dependents_.pop_back();
    return parent;
}

void GoOutputCvmToCallTransformer::Report(const char* text) {
    MsConsole::Instance().ReportInternalError(kLocation, text);
}

// ---------------------------------------------------------------------------
// Passing

void GoOutputCvmToCallTransformer::InsertRoot(GoExprCvm* expression) {
    GoRootCvm* root = GoCvm::NewExprStatement(expression);
    root->SetBlock(root_->Block());
    GoCvmList& list = function_->Statements();
    // Read before the insertion: when root_ heads the list, the head has to be moved to the new
    // root by hand, or a walk from First would miss it.
    bool atFront = list.First() == root_;
    root->InsertBefore(root_);
    if (atFront)
        list.SetFirst(root);
}

GoVarAddrCvm* GoOutputCvmToCallTransformer::NewTemporary(PaType* type) {
    return pool_.Take(type);
}

GoExprCvm* GoOutputCvmToCallTransformer::ThroughTemporary(GoExprCvm* value, PaType* type) {
    // The store takes the address itself and the load a clone, since a node has one place in one
    // tree. The value moves as it is, without a copy, so a call inside keeps its entry in
    // callSets_, which is keyed by node address.
    GoVarAddrCvm* address = NewTemporary(type);
    PaType* stored = Pointee(address->Type()) ? Pointee(address->Type()) : type;
    InsertRoot(GoCvm::NewStore(stored, address, value, scope_, 0));
    return GoCvm::NewLoad(stored, address->Clone(maker_), scope_, 0);
}

GoExprCvm* GoOutputCvmToCallTransformer::PassByValue(GoExprCvm* operand, PaType* parameter) {
    // Without a parameter type, as when the routine has no function type, the operand keeps its
    // own type.
    if (parameter && !GoTypesEquivalent(operand->Type(), parameter))
        operand = GoCvm::NewCast(operand, parameter, 1);
    // With switch 6 off, calls are not nested in arguments: the operand is evaluated in a root of
    // its own and the argument becomes a load of the temporary.
    if (!targetSettings_.DefaultSwitches().Get(6) && ContainsCall(operand))
        operand = ThroughTemporary(operand, operand->Type());
    return operand;
}

std::string GoOutputCvmToCallTransformer::ConstantName(const SsValue& value, PaType* type) {
    // Without a type, one word is taken. A 2-byte constant gives (2 + 3) / 4 = 1 word and an
    // 8-byte one gives 2.
    uint64_t bytes = type ? type->Size() : 4;
    // Rounded up, so that a constant narrower than a word keeps its value in
    // the name.
    uint64_t words = (bytes + 3) / 4;
    std::string name = "__Constant_";
    for (uint64_t i = 0; i < words; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "%x", value.ToWord(static_cast<int>(i)));
        // The words are not padded with zeros, so the separator keeps 1,23 and 12,3 apart. An
        // 8-byte value with low word 0 and high word 3ff00000 is named __Constant_0_3ff00000.
        if (i)
            name += "_";
        name += text;
    }
    return name;
}

GoExprCvm* GoOutputCvmToCallTransformer::NamedConstant(GoExprCvm* constant, PaType* parameter,
                                                       GoVar*& variable) {
    PaType* type = constant->Type();
    // This reference points into the constant node, so the node can be deleted only after the
    // symbol has taken its copy.
    const SsValue& value = constant->AsConst()->Value();
    std::string name = ConstantName(value, type);
    auto& constants = NamedConstants();
    auto found = constants.find(name);
    if (found == constants.end()) {
        PaType* placed = type->WithMemoryAttribute(control_->MemoryForConstants());
        found = constants
                    .emplace(name, std::make_unique<GoNamedConstantSymbol>(name, placed, value))
                    .first;
    }
    GoNamedConstantSymbol* symbol = found->second.get();
    variable = varTab_.FindOrCreate(symbol, 0);
    delete constant;
    PaType* addressType = parameter ? parameter : symbol->Type()->PointerTo();
    return GoCvm::NewVarAddrTyped(maker_, symbol, addressType, 0);
}

GoExprCvm* GoOutputCvmToCallTransformer::PassByAddress(GoExprCvm* operand, PaType* parameter,
                                                       GoVar*& variable) {
    // An address can only be passed to a pointer parameter. Otherwise the operand comes back
    // unchanged and no variable is reported.
    if (!parameter || !parameter->AsPointer()) {
        GeCheck(false, "Must be a pointer type!");
        return operand;
    }
    // A cast to an equivalent type would hide the load below it, and the operand would then be
    // copied to a temporary for nothing.
    if (operand->Kind() == K::kCast && operand->Op1() && operand->Op1()->Kind() == K::kLoad &&
        GoTypesEquivalent(operand->Type(), operand->Op1()->Type())) {
        GoExprCvm* load = operand->Op1();
        load->CutSelf();
        delete operand;
        operand = load;
    }
    PaType* target = Pointee(parameter);
    if (operand->Kind() == K::kLoad && operand->Op1()) {
        GoExprCvm* address = operand->Op1();
        PaType* pointee = Pointee(address->Type());
        // A load of the parameter's pointee type needs no copy: its own address is the argument.
        // The address is cut out before the load is deleted, because deleting a node takes its
        // operands along.
        if (pointee && target && GoTypesEquivalent(pointee, target)) {
            address->CutSelf();
            delete operand;
            if (!GoTypesEquivalent(address->Type(), parameter))
                address = GoCvm::NewCast(address, parameter, 1);
            variable = GoCvm::AddressBase(address);
            return address;
        }
    }
    if (operand->AsConst())
        return NamedConstant(operand, parameter, variable);
    // A computed value has no address, so it is stored in a temporary before the current root and
    // the temporary's address is passed.
    PaType* type = target ? target : operand->Type();
    GoVarAddrCvm* address = NewTemporary(type);
    PaType* stored = Pointee(address->Type()) ? Pointee(address->Type()) : type;
    InsertRoot(GoCvm::NewStore(stored, address->Clone(maker_), operand, scope_, 0));
    variable = address->Variable();
    return address;
}

bool GoOutputCvmToCallTransformer::PassOperand(GoExprCvm*& operand, int style, PaType* parameter,
                                               GoVar*& variable) {
    // Only styles 1 and 2 can set the variable. By value it stays null, and the operand then adds
    // nothing to the call's read and write sets.
    switch (style) {
    case 0:
        operand = PassByValue(operand, parameter);
        return true;
    case 1:
        operand = PassByAddress(operand, parameter, variable);
        return true;
    case 2:
        operand = PassByCopy(operand, variable);
        return true;
    default:
        return false;
    }
}

// Unlike PassByAddress, this copies even an operand that is a plain load, so the routine works on
// the temporary and the operand's own storage is left alone.
GoExprCvm* GoOutputCvmToCallTransformer::PassByCopy(GoExprCvm* operand, GoVar*& variable) {
    GoVarAddrCvm* address = NewTemporary(operand->Type());
    PaType* stored = Pointee(address->Type()) ? Pointee(address->Type()) : operand->Type();
    InsertRoot(GoCvm::NewStore(stored, address->Clone(maker_), operand, scope_, 0));
    variable = address->Variable();
    return address;
}

// ---------------------------------------------------------------------------
// One node

void GoOutputCvmToCallTransformer::RewriteNode(GoCvmRef& ref) {
    GoCvm* node = ref.node;
    GoExprCvm* expression = node ? node->AsExpr() : nullptr;
    if (!expression || !control_)
        return;
    PaSymbol* routine = nullptr;
    PaType* resultType = nullptr;
    int resultStyle = 0;
    int op1Style = 0;
    int op2Style = 0;
    uint8_t swap = 0;
    if (!control_->RewriteQuery(GoCvmAdapter(node), routine, resultType, resultStyle, op1Style,
                                op2Style, swap))
        return;
    // The walk is inside the second operand of a dependent access. The access is marked first;
    // under a load the node is then left as it is, while under a store the rewriting goes on.
    if (!dependents_.empty()) {
        GoCvm* top = dependents_.back();
        if (GoDependentCvm* dependent = top->AsDependent()) {
            // Generated as a real memory access from now on.
            dependent->SetSharedMark();
            if (top->AsDependentLoad())
                return;
        }
    }

    std::vector<PaType*> parameters;
    PaType* functionType = routine ? routine->Type() : nullptr;
    if (functionType)
        for (unsigned i = 0, count = functionType->ParamCount(); i < count; ++i)
            parameters.push_back(functionType->ParamType(i));
    else if (node->Kind() == K::kArg)
        parameters.push_back(expression->Type()->PointerTo());
    // Parameter types are handed out from the last to the first, in step with the operands: with
    // three parameters, b takes the third, a the second, and the first is left for the result.
    // When they run out, the type is null.
    size_t next = parameters.size();
    auto nextParameter = [&]() -> PaType* { return next > 0 ? parameters[--next] : nullptr; };

    PaType* type = expression->Type();
    GoCvm* parent = node->Parent();
    // The swap exchanges the operands before any style is applied, so op1Style belongs to a and
    // op2Style to b after the exchange.
    GoExprCvm* a = swap ? expression->Op2() : expression->Op1();
    GoExprCvm* b = swap ? expression->Op1() : expression->Op2();
    GoVar* aVariable = nullptr;
    GoVar* bVariable = nullptr;
    PaType* unsignedType = PaGlobalType();

    // The second operand.
    GoExprCvm* width = nullptr;
    if (b) {
        // Both operands are cut out of the node, so that deleting the node later does not delete
        // them with it.
        b->CutSelf();
        if (!PassOperand(b, op2Style, nextParameter(), bVariable))
            Report("passing style for op2 NYI");
    } else if (op2Style == 6) {
        const GoBitCvm* bit = node->AsBit();
        if (bit && (node->Kind() == K::kBitLoad || node->Kind() == K::kBitLoadSigned) &&
            unsignedType) {
            // Style 6 passes the width of a bit-field load as an extra argument, for example 5 for
            // a 5-bit field. The original node is kept because result style 6 may pass the width
            // once more. The parameter is used up to keep the rest in step.
            width = GoCvm::NewConstInt64(bit->BitWidth(), 0, unsignedType);
            b = width->Clone(maker_);
            nextParameter();
        } else {
            Report("Illegal use of argument passing style.");
        }
    }

    // The destination of an enclosing store.
    GoExprCvm* destination = nullptr;
    // Counts only when the node is the stored value and not the address that is stored to.
    if (parent && parent->Kind() == K::kStore && parent->Op1() != node)
        destination = parent->Op1();
    // The store goes when the routine writes its destination.
    bool storeTarget = destination != nullptr;

    if (a) {
        a->CutSelf();
        PaType* parameter = nextParameter();
        switch (op1Style) {
        case 0:
        case 1:
        case 2:
            PassOperand(a, op1Style, parameter, aVariable);
            break;
        case 5:
            if (!destination) {
                Report("bad passing style for op1");
                break;
            }
            // The operand's value is written to the destination first and the destination's
            // address is then passed in its place, so the routine works on it directly.
            InsertRoot(GoCvm::NewStore(Pointee(destination->Type()) ? Pointee(destination->Type())
                                                                     : a->Type(),
                                       destination->Clone(maker_), a, scope_, 0));
            destination->CutSelf();
            aVariable = GoCvm::AddressBase(destination);
            a = destination;
            destination = nullptr;
            break;
        default:
            Report("passing style for op1 NYI");
            break;
        }
    }

    // Without a routine only the way the operands travel changes: the node stays and gets them
    // back.
    if (!routine) {
        if (a)
            a->PasteUnder(node, 1);
        if (b) {
            // The second operand has become an address here, while the node expects a value, so a
            // load is put around it.
            if (op2Style == 1 || op2Style == 2 || op2Style == 5)
                b = GoCvm::NewLoad(Pointee(b->Type()) ? Pointee(b->Type()) : b->Type(), b,
                                   scope_, 0);
            b->PasteUnder(node, 2);
        }
        delete width;
        return;
    }

    // The result argument.
    GoExprCvm* result = nullptr;
    GoExprCvm* storage = nullptr; // where the result is read back from
    GoVar* resultVariable = nullptr;
    PaType* callType = resultType ? resultType : type;
    switch (resultStyle) {
    case 0:
        // For these comparisons the call has the routine's own result type, which may differ from
        // the node's; the difference is settled below by a test against zero or a cast.
        if (node->Kind() == K::kLt || node->Kind() == K::kGe || node->Kind() == K::kEq ||
            node->Kind() == K::kNe)
            callType = functionType && functionType->ResultType() ? functionType->ResultType()
                                                                  : callType;
        break;
    case 1:
        // In x = a op b the routine can write x itself; without an enclosing store it writes a
        // temporary that is read back afterwards.
        if (destination) {
            destination->CutSelf();
            result = destination;
        } else {
            result = NewTemporary(type);
        }
        // Cloned now, because the result node itself goes into the argument list.
        storage = result->Clone(maker_);
        resultVariable = GoCvm::AddressBase(result);
        break;
    case 2:
        if (!destination)
            Report("bad passing style for result (1)");
        // Always a temporary, even under a store: the store stays and its value becomes a load of
        // the temporary.
        result = NewTemporary(type);
        storage = result->Clone(maker_);
        resultVariable = GoCvm::AddressBase(result);
        break;
    // The result shares storage with an operand: a for style 3, b for style 4. With a destination,
    // the operand's value is copied there first and the routine gets the destination as its
    // result; without one, it gets the operand's own address.
    case 3:
    case 4: {
        GoExprCvm* operand = resultStyle == 3 ? a : b;
        if (!operand)
            break;
        if (destination) {
            GoExprCvm* target = destination;
            target->CutSelf();
            // The address is used several times below: for the copy, as the argument and for
            // reading back. One with side effects is evaluated once into a temporary, or an
            // increment in it would run repeatedly.
            if (HasSideEffects(target)) {
                GoVarAddrCvm* holder = NewTemporary(target->Type());
                PaType* held = Pointee(holder->Type()) ? Pointee(holder->Type()) : target->Type();
                InsertRoot(GoCvm::NewStore(held, holder->Clone(maker_), target, scope_, 0));
                target = GoCvm::NewLoad(held, holder, scope_, 0);
            }
            // For x = x op b the destination already holds the operand, so the copy is left out.
            if (!target->Equals(operand)) {
                PaType* valueType = Pointee(operand->Type()) ? Pointee(operand->Type()) : type;
                InsertRoot(GoCvm::NewStore(
                    valueType, target->Clone(maker_),
                    GoCvm::NewLoad(valueType, operand->Clone(maker_), scope_, 0), scope_, 0));
            }
            result = target;
        } else {
            result = operand->Clone(maker_);
        }
        storage = result->Clone(maker_);
        resultVariable = GoCvm::AddressBase(result);
        break;
    }
    case 5:
        Report("bad passing style for result (2)");
        break;
    case 6:
        // The width node becomes an argument; clearing the pointer keeps the delete below from
        // freeing it.
        if (width)
            result = width;
        width = nullptr;
        break;
    default:
        Report("passing style for result NYI");
        break;
    }
    delete width;

    // The call: arguments B, A, R.
    GoExprCvm* list = GoCvm::NewArgListEnd();
    // Each step wraps the list built so far, and null entries are left out: a routine with a
    // by-value result and one operand gets a one-argument list.
    for (GoExprCvm* argument : {b, a, result})
        if (argument)
            list = GoCvm::NewArg(list, argument);
    GoOutputCallSets sets;
    if (aVariable)
        sets.touched.insert(aVariable);
    if (bVariable)
        sets.touched.insert(bVariable);
    if (resultVariable) {
        // The variable counts as completely written only when its size equals the node's. A 4-byte
        // result in a 4-byte variable is killed; in a 16-byte one it is only touched, since the
        // other bytes keep their values.
        if (resultVariable->Type() && resultVariable->Type()->Size() == node->TypeSize())
            sets.killed.insert(resultVariable);
        else
            sets.touched.insert(resultVariable);
    }
    GoExprCvm* address = GoCvm::NewFuncAddr(routine, functionType ? functionType->PointerTo()
                                                                  : nullptr);
    GoFCallCvm* call =
        GoCvm::NewFCall(functionType, callType, address, list, nullptr, scope_, nullptr);
    // Keyed by the node's address, so from here on the call may be moved but not cloned, or its
    // sets would not be found.
    callSets_[call] = std::move(sets);

    // Put the call in the tree.
    GoExprCvm* replacement = nullptr;
    bool conditional = IsConditionalParent(parent);
    if (resultStyle == 0) {
        GoExprCvm* value = call;
        // A conditional parent gets call != 0 in the node's type, which also makes a cast
        // unnecessary.
        if (conditional)
            value = GoCvm::NewCompareTyped(K::kNe, type, call, ZeroOf(callType));
        else if (!GoTypesEquivalent(callType, type))
            value = GoCvm::NewCast(call, type, 1);
        // Must run before the node is replaced, because the ancestors are found through its parent
        // link. Under another call the value is computed in an earlier root.
        if (!targetSettings_.DefaultSwitches().Get(6) && AncestorIsCall(node))
            value = ThroughTemporary(value, value->Type());
        replacement = value;
    } else if (resultStyle == 6) {
        replacement = call;
    } else if ((resultStyle == 1 || resultStyle == 3 || resultStyle == 4) && storeTarget) {
        // The routine writes the destination: the store goes.
        GoCvm* storeParent = parent->Parent();
        if (!IsConditionalParent(storeParent)) {
            delete storage;
            // The node is cut from the store first, so that it is deleted once and not again with
            // the store. The walk then goes on from the call, which stands where the store stood.
            node->CutSelf();
            delete node;
            parent->ReplaceWith(call);
            delete parent;
            ref.node = call;
            return;
        }
        // Under a jump the store's value is the condition: the call goes
        // before the jump and the destination it wrote is tested.
        InsertRoot(call);
        PaType* read = Pointee(storage->Type()) ? Pointee(storage->Type()) : type;
        // The load takes over storage, the clone of the destination address, so the value tested
        // is the one the routine has just written.
        GoExprCvm* written = GoCvm::NewLoad(read, storage, scope_, 0);
        GoExprCvm* test = GoCvm::NewCompareTyped(K::kNe, read, written, ZeroOf(read));
        node->CutSelf();
        delete node;
        parent->ReplaceWith(test);
        delete parent;
        ref.node = test;
        return;
    } else {
        // The call runs as a statement before the current root, and the node's place is taken by a
        // load of what it wrote. Without any storage a zero of the node's type fills the place.
        InsertRoot(call);
        PaType* read = storage && Pointee(storage->Type()) ? Pointee(storage->Type()) : type;
        replacement = storage ? static_cast<GoExprCvm*>(GoCvm::NewLoad(read, storage, scope_, 0))
                              : ZeroOf(type);
        if (conditional)
            replacement = GoCvm::NewCompareTyped(K::kNe, type, replacement, ZeroOf(read));
    }
    if (resultStyle != 1 && resultStyle != 2 && resultStyle != 3 && resultStyle != 4)
        delete storage;
    // Operands that travel in the call were cut out earlier, so deleting the old node does not
    // touch them. The reference must be updated, as the walk continues from it.
    node->ReplaceWith(replacement);
    delete node;
    ref.node = replacement;
}
