/*
 * Owns a module's functions and data as one list of code objects and drives the high-level
 * optimizer over it. Symbol lookups, reference counts and the call graph sit beside the list, so
 * adding and unlinking objects has to keep the lookups and counts in step with it. A run inlines,
 * offers static variables to functions as locals, drops unreachable objects, merges data used
 * together and finally generates code. The two static-data steps follow one pattern: scan accesses
 * into the data objects, act on them, then reset the records, because they point into trees that
 * later steps change.
 */
#include "optimizer/GoCallGraphObjects.h"

#include "console/MsConsole.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"
#include "optimizer/GoInliner.h"
#include "optimizer/GoMain.h"
#include "optimizer/GoTargetControl.h"
#include "optimizer/GoTargetSettings.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"
#include "util/GeTracer.h"

#include <algorithm>
#include <set>

// Reads the target's default switches, so the answer holds for the module as a whole. Choices that
// differ between functions are read from the function's own Settings() instead.
bool GoTargetDefault(int n) {
    return GoMain::Instance().TargetSettings().DefaultSwitches().Get(n) != 0;
}

namespace {

// Lookups that find nothing return references to these empty lists, so a caller can loop over the
// result without a null check and the reference never dangles during a run.
const GoCallGraphObjects::SymbolList kNoSymbols;
const std::vector<GoCallSite> kNoSites;

// Keys of data objects that never share a cluster.
constexpr int32_t kNeverClustered = INT32_MIN;
// MergeGreedily leaves out objects with this key as well as those with kNeverClustered, so neither
// value may be used as a real cluster key.
constexpr int32_t kNotClustered = -3;

int32_t LevelClass(GoFunction* function) {
    return function->Settings()->LevelClass();
}

// Every node of the root's trees in evaluation order.
template <class Visit> void ForEachNode(GoRootCvm* root, Visit visit) {
    // The successor is asked for after the visit, so the visitor must not delete the node it is
    // given or cut it out of the tree.
    for (GoCvm* node = root->FirstLeaf(); node; node = node->NextPostOrder())
        visit(node);
}

// The static variable of the module that the address node addresses, or
// null.
PaSymbol* StaticVariableOf(GoCvm* node) {
    // The symbol may hang on the address node itself or on the variable it refers to, and the node
    // is asked first. A node that is no variable address leaves everything null and falls through
    // to the null result.
    GoVarAddrCvm* address = node->AsVarAddr();
    PaSymbol* symbol = address ? address->Symbol() : nullptr;
    if (!symbol && address && address->Variable())
        symbol = address->Variable()->Symbol();
    PaVariableSymbol* variable = symbol ? symbol->AsVariableSymbol() : nullptr;
    if (!variable || !variable->IsStaticStorage() || !symbol->IsDefined() ||
        symbol->IsCompilerSpecial() || variable->HasAbsoluteAddress())
        return nullptr;
    return symbol;
}

// Symbols that are neither functions nor variables answer false, which makes their objects
// starting points of the marking in RemoveUnreferenced.
bool MayBeRemoved(PaSymbol* symbol) {
    if (PaFunctionSymbol* function = symbol->AsFunctionSymbol())
        return function->MayBeRemoved();
    if (PaVariableSymbol* variable = symbol->AsVariableSymbol())
        return variable->MayBeRemoved();
    return false;
}

// Accepts null, symbols that are not data and data without an initializer; in those cases the
// visitor is not called.
void WalkInitializer(PaSymbol* symbol, PaInitializerBasicType& visitor) {
    PaDataSymbol* data = symbol ? symbol->AsDataSymbol() : nullptr;
    if (PaInitializer* initializer = data ? data->Initializer() : nullptr)
        initializer->TraverseBasicTypes(visitor);
}

} // namespace

// Orders by caller serial and then callee serial, not by pointer, so the order of the call site
// map does not depend on where symbols happen to be allocated. Both symbols of a pair must be
// non-null.
bool GoCallGraphObjects::PairLess::operator()(const SymbolPair& a, const SymbolPair& b) const {
    if (a.first->Serial() != b.first->Serial())
        return a.first->Serial() < b.first->Serial();
    return a.second->Serial() < b.second->Serial();
}

GoCallGraphObjects::~GoCallGraphObjects() {
    Clear();
}

// The list owns its objects, while the other containers hold plain pointers into them or into
// their trees. They are therefore emptied together with the list; one left filled would point to
// deleted memory.
void GoCallGraphObjects::Clear() {
    for (GoCodeObject* object : objects_)
        delete object;
    objects_.clear();
    callSites_.clear();
    callees_.clear();
    callers_.clear();
    functions_.clear();
    dataObjects_.clear();
    referenceCounts_.clear();
    accessGroups_.clear();
}

// Takes ownership. The object remembers its list position, which lets later steps erase or move it
// without a search, and its references are counted here so that Unlink can take the same ones off
// again.
void GoCallGraphObjects::Append(GoCodeObject* object) {
    objects_.push_back(object);
    object->SetPlace(this, std::prev(objects_.end()));
    std::vector<PaSymbol*> references;
    object->References(references);
    CountReferences(references, 1);
}

// A symbol listed twice counts twice. An entry that falls back to zero stays in the map, so
// readers have to compare the count and not just test for presence.
void GoCallGraphObjects::CountReferences(const std::vector<PaSymbol*>& references, int delta) {
    for (PaSymbol* symbol : references) {
        if (symbol)
            referenceCounts_[symbol] += delta;
    }
}

// An object without a symbol joins the list and is generated like the others, but DataObject
// cannot find it. If a symbol is added twice, the lookup returns the later object.
void GoCallGraphObjects::AddDataObject(PaSymbol* symbol, const BeSegmentSnapshot* snapshot,
                                       const std::vector<PaSymbol*>& references) {
    auto* object = new GoDataObject(symbol, snapshot, references);
    Append(object);
    if (symbol)
        dataObjects_[symbol] = object;
}

void GoCallGraphObjects::AddFunction(GoFunctionImpl* function,
                                     const std::vector<PaSymbol*>& references) {
    auto* object = new GoFunctionObject(function, references);
    Append(object);
    if (object->Symbol())
        functions_[object->Symbol()] = object;
}

// References gained after Append have to be counted as well, or Unlink would subtract more than
// was added. Those passed to a cluster are left out of the counts.
void GoCallGraphObjects::AppendReferences(GoCodeObject* to, const std::vector<PaSymbol*>& symbols) {
    to->AddReferences(symbols);
    if (!to->AsCluster())
        CountReferences(symbols, 1);
}

// Returns null for a null symbol and for a function without a code object in this module, so
// callers can pass whatever an address node gives them.
GoFunctionObject* GoCallGraphObjects::FunctionObject(PaSymbol* symbol) const {
    auto found = symbol ? functions_.find(symbol) : functions_.end();
    return found == functions_.end() ? nullptr : found->second;
}

GoDataObject* GoCallGraphObjects::DataObject(PaSymbol* symbol) const {
    auto found = symbol ? dataObjects_.find(symbol) : dataObjects_.end();
    return found == dataObjects_.end() ? nullptr : found->second;
}

// Returns a snapshot, so a caller may move or delete objects in the list while it walks the
// result. Objects whose function has been taken away are skipped, which lets callers use
// Function() unchecked. A snapshot goes stale once objects are deleted, so later phases ask again.
std::vector<GoFunctionObject*> GoCallGraphObjects::FunctionObjects() const {
    std::vector<GoFunctionObject*> out;
    for (GoCodeObject* object : objects_) {
        if (auto* function = dynamic_cast<GoFunctionObject*>(object); function && function->Function())
            out.push_back(function);
    }
    return out;
}

// The cluster takes the place of whichever of the two comes first, and the other place is closed.
// With the list a, b, c and the pair c, a, a new cluster n gives n, b. If c itself is the cluster,
// the list briefly reads c, b, c until the old entry is erased, giving c, b.
void GoCallGraphObjects::ReplaceInList(GoCodeObject* cluster, GoCodeObject* first,
                                       GoCodeObject* second) {
    GoCodeObject* earlier = nullptr;
    for (GoCodeObject* object : objects_) {
        if (object == first || object == second) {
            earlier = object;
            break;
        }
    }
    if (!earlier)
        return;
    GoCodeObject* later = earlier == first ? second : first;
    GoCodeObjectList::iterator slot = earlier->Position();
    *slot = cluster;
    // Skipped when the other object no longer belongs to this list, since its stored position
    // would then not be an iterator of objects_.
    if (later != cluster && later->Owner() == this)
        objects_.erase(later->Position());
    // The cluster's stored position still names its old entry here, which is why SetPlace must
    // come after this erase.
    if (earlier != cluster && later == cluster)
        objects_.erase(cluster->Position());
    cluster->SetPlace(this, slot);
}

// Undoes Append without deleting, so the object passes to the caller. The position has to be used
// before SetPlace overwrites it, and the references read before they can change. The object must
// be in this list.
void GoCallGraphObjects::Unlink(GoCodeObject* object) {
    objects_.erase(object->Position());
    object->SetPlace(nullptr, objects_.end());
    std::vector<PaSymbol*> references;
    object->References(references);
    CountReferences(references, -1);
    if (PaSymbol* symbol = object->Symbol()) {
        if (object->AsDataObject())
            dataObjects_.erase(symbol);
        else
            functions_.erase(symbol);
    }
}

// The function is taken out before the object is deleted, and the caller becomes its owner.
GoFunctionImpl* GoCallGraphObjects::RemoveFunctionObject(GoFunctionObject* object) {
    Unlink(object);
    GoFunctionImpl* function = object->TakeFunction();
    delete object;
    return function;
}

// A function's references to itself do not keep it alive. With a total count of 3 of which 1 is
// its own recursion, 2 remain and the answer is true; with 1 and 1 it is false.
bool GoCallGraphObjects::IsReferencedByOthers(GoFunctionObject* object) const {
    PaSymbol* symbol = object->Symbol();
    auto found = referenceCounts_.find(symbol);
    int count = found == referenceCounts_.end() ? 0 : found->second;
    const std::vector<PaSymbol*>& own = object->ReferenceVector();
    count -= static_cast<int>(std::count(own.begin(), own.end(), symbol));
    return count > 0;
}

// ---------------------------------------------------------------------------
// The run

void GoCallGraphObjects::RunHighLevel(BeInput* beInput) {
    {
        GeTracerScope highLevel("HighLevel Optimizer", false);
        targetControl_ = &GoMain::Instance().TargetSettings().TargetControl();
        // This snapshot serves the three preparing passes, each of which finishes for the whole
        // module before the next begins. Inlining needs the control flow and the call graph of
        // callers and callees alike, so neither can be built function by function along the way.
        std::vector<GoFunctionObject*> functions = FunctionObjects();
        for (GoFunctionObject* object : functions)
            object->Function()->Canonicalize();
        for (GoFunctionObject* object : functions)
            object->Function()->RewriteMisaligned();
        for (GoFunctionObject* object : functions)
            object->Function()->BuildControlFlow();
        BuildCallGraph();
        {
            GeTracerScope phase("HighLevel Optimizer phase 1", false);
            GoInliner(*this).InlinePhase();
        }
        if (MsConsole::Instance().ErrorCount() != 0) {
            // Nothing of a module with errors reaches the back end.
            Clear();
            return;
        }
        // Comes after inlining, because a static variable whose accesses were spread over several
        // functions may by then be used by a single one. It also comes before phase 2, so that
        // phase works on the converted trees.
        StaticToAuto();
        {
            GeTracerScope phase("HighLevel Optimizer phase 2", false);
            for (GoFunctionObject* object : FunctionObjects())
                object->Function()->Phase2();
        }
        // Removal precedes clustering, so data that nothing reaches is not merged into a cluster
        // and kept alive by its neighbours.
        RemoveUnreferenced();
        {
            GeTracerScope phase("HighLevel Optimizer clustering", false);
            Cluster();
        }
        {
            GeTracerScope phase("HighLevel Optimizer phase 3", false);
            for (GoFunctionObject* object : FunctionObjects())
                object->Function()->Phase3();
        }
        for (GoFunctionObject* object : FunctionObjects())
            object->Function()->GcseAndAdapters();
        // Placed last among the list changes: whether a caller can fall through depends on its
        // final neighbour.
        PlaceThunkCallers();
    }
    GeTracerScope generation("Functionwise CodeGeneration and Lowlevel optimization", false);
    GenerateCode(beInput);
}

// ---------------------------------------------------------------------------
// Call graph

void GoCallGraphObjects::BuildCallGraph() {
    // Without this switch the graph stays empty. Callees and Callers then answer with empty lists,
    // and BottomUpOrder yields the reverse of the list order.
    if (!GoTargetDefault(4))
        return;
    for (GoFunctionObject* object : FunctionObjects()) {
        GoFunction* function = object->Function();
        if (LevelClass(function) < 1)
            continue;
        PaSymbol* caller = object->Symbol();
        // Holds the statement of the latest sync node. It lives outside the lambda because a call
        // belongs to the last sync seen before it, which is a separate root.
        DiStatement* current = nullptr;
        GoForEachRoot(function, [&](GoRootCvm* root) {
            if (root->Kind() == GoCvm::kSync) {
                if (GoSyncCvm* sync = root->AsSync())
                    current = sync->Statement();
                return;
            }
            if (root->Kind() != GoCvm::kExprStatement)
                return;
            // A call gets a site when it is the whole statement or the value of the outermost
            // store, as in f() or x = f(). A call nested deeper, such as the one in x = f() + 1,
            // gets none, nor does a call through a pointer or to a function without a code object
            // here.
            GoExprCvm* expression = root->Op1();
            if (expression && expression->Kind() == GoCvm::kStore)
                expression = expression->Op2();
            if (!expression || (expression->Kind() != GoCvm::kFCall &&
                                expression->Kind() != GoCvm::kThunkCall))
                return;
            GoCallCvm* call = expression->AsCall();
            GoFuncAddrCvm* address = call && call->Op1() ? call->Op1()->AsFuncAddr() : nullptr;
            PaSymbol* callee = address ? address->Function() : nullptr;
            if (!callee || !callee->AsFunctionSymbol() || !FunctionObject(callee))
                return;
            std::vector<GoCallSite>& sites = callSites_[SymbolPair(caller, callee)];
            // The first site of a pair also enters the edge in both directions. If f calls g
            // twice, g appears once among the callees of f, while the pair has two sites.
            if (sites.empty()) {
                callees_[caller].push_back(callee);
                callers_[callee].push_back(caller);
            }
            sites.push_back(GoCallSite{call, current});
        });
    }
}

const GoCallGraphObjects::SymbolList& GoCallGraphObjects::Callees(PaSymbol* caller) const {
    auto found = callees_.find(caller);
    return found == callees_.end() ? kNoSymbols : found->second;
}

const GoCallGraphObjects::SymbolList& GoCallGraphObjects::Callers(PaSymbol* callee) const {
    auto found = callers_.find(callee);
    return found == callers_.end() ? kNoSymbols : found->second;
}

const std::vector<GoCallSite>& GoCallGraphObjects::CallSites(PaSymbol* caller,
                                                             PaSymbol* callee) const {
    auto found = callSites_.find(SymbolPair(caller, callee));
    return found == callSites_.end() ? kNoSites : found->second;
}

// A depth-first walk with its own stack, so that long call chains cannot exhaust the machine
// stack. Callees come out before their callers, except where recursion closes a cycle. With the
// list main, f, g, where main calls f and f calls g, the result is g, f, main.
void GoCallGraphObjects::BottomUpOrder(std::vector<GoFunctionObject*>& out) const {
    std::vector<GoFunctionObject*> work = FunctionObjects();
    // Index in the work list by sequence number; cleared when visited.
    std::map<uint32_t, bool> pending;
    for (GoFunctionObject* object : work)
        pending[object->Sequence()] = true;
    struct Frame {
        GoFunctionObject* object;
        size_t next;
    };
    std::vector<Frame> stack;
    while (!work.empty()) {
        GoFunctionObject* top = work.back();
        work.pop_back();
        // A function already reached as somebody's callee has been handed out or is on the stack;
        // skipping it here keeps the result free of duplicates.
        if (!pending[top->Sequence()])
            continue;
        pending[top->Sequence()] = false;
        stack.push_back(Frame{top, 0});
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const SymbolList& callees = Callees(frame.object->Symbol());
            if (frame.next < callees.size()) {
                GoFunctionObject* callee = FunctionObject(callees[frame.next++]);
                if (callee && callee->Function() && pending[callee->Sequence()]) {
                    // Cleared when the function is pushed, not when it is finished, so a recursive
                    // call finds it no longer pending and the walk ends. The push may move the
                    // stack's storage, so the frame reference must not be used after it.
                    pending[callee->Sequence()] = false;
                    stack.push_back(Frame{callee, 0});
                }
                continue;
            }
            out.push_back(frame.object);
            stack.pop_back();
        }
    }
}

// ---------------------------------------------------------------------------
// Static data

void GoCallGraphObjects::ScanStaticAccesses(GoFunction* function) {
    if (LevelClass(function) <= 1 || !function->Settings()->IsEnabled(17))
        return;
    // Collects the variables once each, in order of first use. MergeGreedily later treats such a
    // list as variables used together by one function.
    SymbolList candidates;
    std::set<PaSymbol*, GoSymbolLess> seen;
    GoForEachRoot(function, [&](GoRootCvm* root) {
        if (root->Kind() == GoCvm::kSync)
            return;
        ForEachNode(root, [&](GoCvm* node) {
            PaSymbol* symbol = StaticVariableOf(node);
            GoDataObject* data = DataObject(symbol);
            if (!data)
                return;
            if (seen.insert(symbol).second)
                candidates.push_back(symbol);
            data->RecordAccess(function, node);
            function->MarkDataFlowStale();
            // Climbs from the address towards the access that uses it, adding up constant offsets.
            // An address plus 4, cast, plus 8 and then loaded is recorded as a load at offset 12.
            int32_t offset = 0;
            GoCvm* from = node;
            for (GoCvm* parent = from->Parent(); parent; from = parent, parent = from->Parent()) {
                if (parent->Kind() == GoCvm::kCast)
                    continue;
                if (parent->Kind() == GoCvm::kPtrAdd) {
                    const GoConstCvm* constant = parent->Op2() ? parent->Op2()->AsConst() : nullptr;
                    // A variable offset, or the address standing on the other side of the
                    // addition, ends the climb without a load or store. The access itself has been
                    // recorded already, and that difference tells StaticToAuto that the address is
                    // used in some other way.
                    if (!constant || parent->Op1() != from)
                        break;
                    offset += static_cast<int32_t>(constant->Value64());
                    continue;
                }
                // For a store the address must be the target. When it is the value being stored,
                // the address escapes, and no store to the variable is recorded.
                if (parent->Kind() == GoCvm::kLoad ||
                    (parent->Kind() == GoCvm::kStore && parent->Op1() == from))
                    data->RecordLoadStore(parent, offset, function);
                break;
            }
        });
    });
    if (!candidates.empty())
        accessGroups_.emplace_back(function, std::move(candidates));
}

void GoCallGraphObjects::ScanInitializers() {
    for (GoCodeObject* object : objects_) {
        if (GoFunction* function = object->AsFunction()) {
            ScanStaticAccesses(function);
        } else if (object->AsDataObject()) {
            InitializerExplorer2 explorer(*this);
            WalkInitializer(object->Symbol(), explorer);
        }
    }
}

void GoCallGraphObjects::ResetAccesses() {
    for (GoCodeObject* object : objects_)
        object->ResetAccesses();
    accessGroups_.clear();
}

// Initializers can keep an address in an integer as well as in a pointer, so both callbacks gather
// symbols into the same list.
void GoCallGraphObjects::InitializerExplorer::AddressInInteger(PaIntegerType*, PaSymbol* symbol,
                                                               const SsValue&) {
    if (symbol)
        out_.push_back(symbol);
}

void GoCallGraphObjects::InitializerExplorer::AddressInPointer(PaPointerType*, PaSymbol* symbol,
                                                               const SsValue&) {
    if (symbol)
        out_.push_back(symbol);
}

// Marks the data whose address an initializer holds, which makes StaticToAuto leave it alone, as
// it could be reached through that stored address. The list is emptied so that the next use of the
// visitor starts afresh.
int GoCallGraphObjects::InitializerExplorer2::End() {
    for (PaSymbol* symbol : found_) {
        if (GoDataObject* data = symbol->AsDataSymbol() ? objects_.DataObject(symbol) : nullptr)
            data->SetAddressInInitializer();
    }
    found_.clear();
    return 0;
}

// Sorts static variables by who loads and who stores them, lets the functions convert what they
// can, and then removes stores in other functions to variables that were converted.
void GoCallGraphObjects::StaticToAuto() {
    if (!GoTargetDefault(24))
        return;
    ScanInitializers();
    std::map<GoFunction*, GoStaticLists> lists;
    for (GoCodeObject* object : objects_) {
        GoDataObject* data = object->AsDataObject();
        PaSymbol* symbol = data ? data->Symbol() : nullptr;
        PaDataSymbol* view = symbol ? symbol->AsDataSymbol() : nullptr;
        if (!view || data->AddressInInitializer() || !(view->IsLocal() || symbol->IsStatic()))
            continue;
        uint32_t loadsAndStores = 0;
        std::vector<GoFunction*> loaders;
        std::vector<GoFunction*> storers;
        for (const GoDataObject::Accesses& entry : data->AccessRecord()) {
            loadsAndStores += entry.loads + entry.stores;
            if (entry.loads)
                loaders.push_back(entry.function);
            if (entry.stores)
                storers.push_back(entry.function);
        }
        // Every recorded address must have ended in a plain load or store. With 5 accesses but 4
        // loads and stores, one address went elsewhere and the variable is left as it is.
        if (loadsAndStores != data->AccessCount())
            continue;
        // Written but not read, read but not written, or read by a single function that also
        // writes it. If f loads and stores a scalar and g stores it too, f is the sole loader and
        // gets it as local; the stores in g are dealt with after the conversion.
        if (!storers.empty() && loaders.empty()) {
            for (GoFunction* function : storers)
                lists[function].writeOnly.push_back(symbol);
        } else if (!loaders.empty() && storers.empty()) {
            for (GoFunction* function : loaders)
                lists[function].readOnly.push_back(symbol);
        } else if (loaders.size() == 1 &&
                   std::find(storers.begin(), storers.end(), loaders[0]) != storers.end() &&
                   view->Type() && view->Type()->AsScalar()) {
            lists[loaders[0]].local.push_back(symbol);
        }
    }
    GoSymbolSet converted;
    std::map<PaSymbol*, std::vector<GoFunction*>, GoSymbolLess> converters;
    // StaticScan runs for functions without candidates too, with empty lists, and reports in own
    // which symbols it converted. A listed symbol need not be converted, so the clean-up below
    // goes by that report and not by the lists.
    for (GoFunctionObject* object : FunctionObjects()) {
        GoFunction* function = object->Function();
        auto found = lists.find(function);
        GoSymbolSet own;
        function->StaticScan(found == lists.end() ? GoStaticLists() : found->second, own);
        for (PaSymbol* symbol : own) {
            converted.insert(symbol);
            converters[symbol].push_back(function);
        }
    }
    for (GoCodeObject* object : objects_) {
        GoDataObject* data = object->AsDataObject();
        if (!data || !converted.count(data->Symbol()))
            continue;
        const std::vector<GoFunction*>& done = converters[data->Symbol()];
        for (const GoDataObject::Accesses& entry : data->AccessRecord()) {
            // Functions that converted the variable have handled their own accesses. The others go
            // on storing to a variable whose value nobody reads from there any more.
            if (!entry.stores || std::find(done.begin(), done.end(), entry.function) != done.end())
                continue;
            for (GoCvm* node : entry.nodes) {
                // A plain store whose value is not used otherwise: keep the
                // value's evaluation only.
                GoCvm* store = node->Parent();
                if (!store || store->Kind() != GoCvm::kStore || store->Op1() != node)
                    continue;
                // The store must sit directly below an expression statement. Inside a larger
                // expression its result is still needed, so it stays.
                GoCvm* root = store->Parent();
                if (store->FindRoot() != root || !root || root->Kind() != GoCvm::kExprStatement)
                    continue;
                GoCvm* value = store->Op2();
                if (!value)
                    continue;
                // The value is cut loose before the store is replaced, since deleting the store
                // would otherwise take its operand along. In s = g() the call to g remains and is
                // still evaluated.
                value->CutSelf();
                delete store->ReplaceWith(value);
                entry.function->MarkDataFlowStale();
            }
        }
    }
    // Conversion and store removal have changed or deleted recorded nodes, so the records must not
    // survive this step. Cluster scans again for itself.
    ResetAccesses();
}

// ---------------------------------------------------------------------------
// Removal of what nothing refers to

void GoCallGraphObjects::RemoveUnreferenced() {
    // Marks what can be reached from objects that must stay and deletes the rest. Two functions
    // that only call each other are removed this way, although their reference counts are not
    // zero. A single function of level class 0 turns the step off for the whole module.
    std::vector<GoFunctionObject*> functions = FunctionObjects();
    for (GoFunctionObject* object : functions) {
        if (LevelClass(object->Function()) == 0)
            return;
    }
    std::vector<GoCodeObject*> work;
    auto mark = [&](GoCodeObject* object) {
        // Marking before queueing puts an object on the work list at most once, so cycles of
        // references end.
        if (object && object->Owner() == this && !object->Mark()) {
            object->SetMark(1);
            work.push_back(object);
        }
    };
    auto markSymbol = [&](PaSymbol* symbol) {
        if (!symbol)
            return;
        if (GoFunctionObject* function = FunctionObject(symbol))
            mark(function);
        else
            mark(DataObject(symbol));
    };
    for (GoCodeObject* object : objects_)
        object->SetMark(0);
    // The starting points are objects that may not be removed, and those without a symbol, since
    // no reference could ever name them.
    for (GoCodeObject* object : objects_) {
        if (!object->Symbol() || !MayBeRemoved(object->Symbol()))
            mark(object);
    }
    while (!work.empty()) {
        GoCodeObject* object = work.back();
        work.pop_back();
        // Trees and initializers are searched for addresses in addition to the object's reference
        // list, so a symbol counts as used if either source names it.
        if (GoFunction* function = object->AsFunction()) {
            GoForEachRoot(function, [&](GoRootCvm* root) {
                ForEachNode(root, [&](GoCvm* node) {
                    if (GoFuncAddrCvm* address = node->AsFuncAddr())
                        markSymbol(address->Function());
                    else if (GoVarAddrCvm* variable = node->AsVarAddr())
                        markSymbol(variable->Symbol() ? variable->Symbol()
                                                      : variable->Variable()
                                                            ? variable->Variable()->Symbol()
                                                            : nullptr);
                });
            });
        } else {
            std::vector<PaSymbol*> found;
            InitializerExplorer explorer(found);
            WalkInitializer(object->Symbol(), explorer);
            for (PaSymbol* symbol : found)
                markSymbol(symbol);
        }
        std::vector<PaSymbol*> references;
        object->References(references);
        for (PaSymbol* symbol : references)
            markSymbol(symbol);
    }
    // Collected first, because Unlink erases from the list that this loop is walking.
    std::vector<GoCodeObject*> unmarked;
    for (GoCodeObject* object : objects_) {
        if (!object->Mark())
            unmarked.push_back(object);
    }
    for (GoCodeObject* object : unmarked) {
        Unlink(object);
        delete object;
    }
}

// ---------------------------------------------------------------------------
// Clustering

void GoCallGraphObjects::ComputeClusterKeys() {
    // The targets here supply no key builder (Query6 answers 0): every
    // object gets the plain key.
    for (GoCodeObject* object : objects_) {
        if (GoDataObject* data = object->AsDataObject())
            data->SetClusterKey(targetControl_
                                    ? targetControl_->ClusterKey(data->Symbol(), data->Snapshot())
                                    : kNeverClustered);
    }
}

namespace {

// Co-access counts of code objects, by sequence number.
class GoClusterPairs {
public:
    using Pair = std::pair<uint32_t, uint32_t>;

    // Raises the count of a pair and moves it to the matching bucket: a pair at 2 that gains 3
    // leaves bucket 2 for bucket 5. It must leave the old bucket before the total changes, or it
    // would be listed under two counts. A total of 0 means the pair is new, so counts have to be
    // positive.
    void Add(GoCodeObject* a, GoCodeObject* b, int count) {
        objects_[a->Sequence()] = a;
        objects_[b->Sequence()] = b;
        Pair key = Ordered(a, b);
        int& total = counts_[key];
        if (total)
            byCount_[total].erase(key);
        total += count;
        byCount_[total].insert(key);
        partners_[a->Sequence()].insert(b->Sequence());
        partners_[b->Sequence()].insert(a->Sequence());
    }

    // The pair to merge next: highest count, then smallest total size, then
    // set order. False when none is left.
    bool Next(GoCodeObject*& first, GoCodeObject*& second) {
        // Remove leaves empty buckets behind; they are dropped here, so that the last bucket
        // really holds the highest count.
        while (!byCount_.empty() && byCount_.rbegin()->second.empty())
            byCount_.erase(std::prev(byCount_.end()));
        if (byCount_.empty())
            return false;
        const std::set<Pair>& pairs = byCount_.rbegin()->second;
        const Pair* best = nullptr;
        uint64_t bestSize = 0;
        // Sizes are asked for afresh on each call, so a cluster that has grown is weighed by its
        // present size. Among pairs of equal count, sizes 8 and 4 go before 16 and 16, and a tie
        // keeps the earlier pair because the comparison is strict.
        for (const Pair& pair : pairs) {
            uint64_t size = objects_[pair.first]->Size() + objects_[pair.second]->Size();
            if (!best || size < bestSize) {
                best = &pair;
                bestSize = size;
            }
        }
        first = objects_[best->first];
        second = objects_[best->second];
        // The numbers are passed by value, as Remove erases the very set element that best points
        // to. Taking the pair out here also means that a refused merge is not offered again at
        // once.
        Remove(best->first, best->second);
        return true;
    }

    // Every pair of the object with a third one: removed; the partners and
    // their counts are returned.
    std::vector<std::pair<GoCodeObject*, int>> Detach(GoCodeObject* object) {
        std::vector<std::pair<GoCodeObject*, int>> out;
        // A copy, because Remove takes partners out of the original set while this loop runs.
        std::set<uint32_t> partners = partners_[object->Sequence()];
        for (uint32_t partner : partners) {
            Pair key = Ordered(object->Sequence(), partner);
            out.emplace_back(objects_[partner], counts_[key]);
            Remove(key.first, key.second);
        }
        partners_.erase(object->Sequence());
        return out;
    }

private:
    static Pair Ordered(uint32_t a, uint32_t b) { return a < b ? Pair(a, b) : Pair(b, a); }
    static Pair Ordered(GoCodeObject* a, GoCodeObject* b) {
        return Ordered(a->Sequence(), b->Sequence());
    }
    // Keeps the counts, the buckets and both partner sets in agreement. The numbers must come in
    // increasing order, as Ordered gives them; a reversed pair would not be found.
    void Remove(uint32_t a, uint32_t b) {
        Pair key(a, b);
        auto found = counts_.find(key);
        if (found == counts_.end())
            return;
        byCount_[found->second].erase(key);
        counts_.erase(found);
        partners_[a].erase(b);
        partners_[b].erase(a);
    }

    std::map<uint32_t, GoCodeObject*> objects_;
    std::map<Pair, int> counts_;
    std::map<int, std::set<Pair>> byCount_;
    std::map<uint32_t, std::set<uint32_t>> partners_;
};

} // namespace

// Variables used by the same function and sharing a key gain one point per such function, and the
// pair with the most points is merged first, until no pair is left.
void GoCallGraphObjects::MergeGreedily() {
    GoClusterPairs pairs;
    for (const auto& group : accessGroups_) {
        std::map<int32_t, std::vector<GoDataObject*>> byKey;
        for (PaSymbol* symbol : group.second) {
            GoDataObject* data = DataObject(symbol);
            if (data && data->ClusterKey() != kNeverClustered &&
                data->ClusterKey() != kNotClustered)
                byKey[data->ClusterKey()].push_back(data);
        }
        for (const auto& key : byKey) {
            const std::vector<GoDataObject*>& members = key.second;
            for (size_t i = 0; i < members.size(); ++i) {
                for (size_t j = i + 1; j < members.size(); ++j) {
                    if (members[i] != members[j])
                        pairs.Add(members[i], members[j], 1);
                }
            }
        }
    }
    std::vector<GoCodeObject*> absorbed;
    GoCodeObject* first = nullptr;
    GoCodeObject* second = nullptr;
    while (pairs.Next(first, second)) {
        GoCodeObject* cluster = first->Merge(second, absorbed);
        // The two could not be merged. Next has already taken the pair out, so the loop simply
        // moves on.
        if (!cluster)
            continue;
        std::map<uint32_t, std::pair<GoCodeObject*, int>> partners;
        // The cluster inherits the partners of both halves with their counts added. If a and b
        // meet 3 times, a and c twice and b and c once, merging a and b leaves the cluster and c
        // with 3.
        for (GoCodeObject* merged : {first, second}) {
            for (const auto& partner : pairs.Detach(merged)) {
                auto& entry = partners[partner.first->Sequence()];
                entry.first = partner.first;
                entry.second += partner.second;
            }
        }
        for (const auto& partner : partners) {
            if (partner.second.first != cluster)
                pairs.Add(cluster, partner.second.first, partner.second.second);
        }
    }
    // Emptied objects are deleted after the loop, while the pair table that still holds their
    // addresses is no longer used.
    for (GoCodeObject* emptied : absorbed)
        delete emptied;
}

void GoCallGraphObjects::Cluster() {
    if (!GoTargetDefault(17))
        return;
    if (!targetControl_)
        targetControl_ = &GoMain::Instance().TargetSettings().TargetControl();
    // The scan has to be repeated, since StaticToAuto discarded its records and the phases in
    // between changed the trees. RewriteAccesses works after merging, when the objects have their
    // final places, and before the records are reset.
    ScanInitializers();
    ComputeClusterKeys();
    MergeGreedily();
    for (GoCodeObject* object : objects_)
        object->RewriteAccesses();
    ResetAccesses();
}

// ---------------------------------------------------------------------------
// Thunk callers and the hand-over

void GoCallGraphObjects::PlaceThunkCallers() {
    // Moves functions that end in a thunk call directly in front of the function they call, so
    // that the last of them can run on into it without a jump.
    std::map<PaSymbol*, std::vector<GoFunctionObject*>, GoSymbolLess> callersOf;
    for (GoFunctionObject* object : FunctionObjects()) {
        GoOutputThunkInfo info;
        object->Function()->FindThunkCall(info);
        if (!info.call || info.notPlainForward != 1 || info.resultUsed != 0)
            continue;
        GoFuncAddrCvm* address = info.call->Op1() ? info.call->Op1()->AsFuncAddr() : nullptr;
        PaSymbol* callee = address ? address->Function() : nullptr;
        // A function that forwards to itself cannot stand in front of itself, so it is left out.
        if (callee && callee != object->Symbol() && !callee->IsCompilerSpecial())
            callersOf[callee].push_back(object);
    }
    if (callersOf.empty())
        return;
    // Callees in module order; one without a code object here keeps its
    // callers where they are and none of them falls through.
    std::vector<GoFunctionObject*> callees;
    for (GoFunctionObject* object : FunctionObjects()) {
        if (callersOf.count(object->Symbol()))
            callees.push_back(object);
    }
    for (GoFunctionObject* callee : callees) {
        for (GoFunctionObject* caller : callersOf[callee->Symbol()]) {
            // Splicing keeps list iterators valid, so stored positions stay right. With a, x, b, c
            // and callers a and b of c, moving a gives x, b, a, c and moving b gives x, a, b, c:
            // the callers keep their order and b ends up next to c.
            if (std::next(caller->Position()) != callee->Position())
                objects_.splice(callee->Position(), objects_, caller->Position());
        }
    }
    // A later move can take a callee away from the caller placed in front of
    // it: only a caller that ends directly in front falls through, and only
    // when the objects reach the back end in list order.
    if (!GoTargetDefault(30))
        return;
    for (GoFunctionObject* callee : callees) {
        // Callers were placed in order, so just the last one can touch the callee; those before it
        // would run into another caller.
        GoFunctionObject* last = callersOf[callee->Symbol()].back();
        if (std::next(last->Position()) == callee->Position())
            last->Function()->SetFallThrough(true);
    }
}

// With switch 30 on, the list order is kept, which the fall-through marks rely on. Otherwise data
// and clusters go first, followed by the functions in bottom-up order, so that a callee is
// generated before its callers unless they are mutually recursive.
void GoCallGraphObjects::GenerateCode(BeInput* beInput) {
    if (GoTargetDefault(30)) {
        // Walks a copy, so the loop does not depend on the list staying unchanged during
        // generation.
        std::vector<GoCodeObject*> all(objects_.begin(), objects_.end());
        for (GoCodeObject* object : all)
            object->Generate(beInput);
        return;
    }
    std::vector<GoCodeObject*> data;
    for (GoCodeObject* object : objects_) {
        if (!dynamic_cast<GoFunctionObject*>(object))
            data.push_back(object);
    }
    for (GoCodeObject* object : data)
        object->Generate(beInput);
    std::vector<GoFunctionObject*> functions;
    BottomUpOrder(functions);
    for (GoFunctionObject* object : functions)
        object->Generate(beInput);
}
