// The variable contents of value numbering: for every variable, at the block
// being numbered, the value numbers its storage holds. Each content keeps
// one record per block in which something happened to the variable; the
// record in force at a block is that of the nearest dominating block with
// one. Joins and invalidations are noted per variable and carried out when
// the variable is next read or written.

#include "optimizer/scalar/GoValueNumber.h"

#include "optimizer/GoConstEval.h"
#include "optimizer/GoCtrlFlow.h"
#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoDataFlow.h"
#include "optimizer/GoFunction.h"
#include "optimizer/GoInitializerExplorer.h"
#include "optimizer/GoVar.h"
#include "optimizer/GoVarTab.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <algorithm>
#include <unordered_map>

namespace {

bool IsVolatileAccess(const GoIndExprCvm* access) {
    return access->OperandPointeeInfo();
}

PaType* AccessType(const GoIndExprCvm* access) {
    return access->Type() ? access->Type()->Unqualified() : nullptr;
}

bool Identical(PaType* a, PaType* b) {
    return a && b && (a == b || a->IsIdentical(b));
}

// Scalars of one representation: a load of one may read what the other
// stored.
bool Interchangeable(PaType* a, PaType* b) {
    if (Identical(a, b))
        return true;
    if (!a || !b || !a->AsScalar() || !b->AsScalar() || a->Size() != b->Size())
        return false;
    if (a->AsPointer() && b->AsPointer() && GoPointerTargetMatches(a, b->ReferencedType()))
        return true;
    return GoTypesEquivalent(a, b);
}

// A constant, non-volatile object with static storage that is not written
// at run time (a dynamically initialized one is).
bool IsReadOnlyObject(GoVar* variable) {
    PaSymbol* symbol = variable->Symbol();
    PaVariableSymbol* data = symbol ? symbol->AsVariableSymbol() : nullptr;
    if (!data || !data->IsStaticStorage() || !data->IsReadOnly())
        return false;
    PaType* type = data->Type();
    while (type && type->AsArray())
        type = type->ReferencedType();
    return type && type->IsConst() && !type->IsVolatile();
}

bool HasInitialValue(GoVar* variable) {
    PaSymbol* symbol = variable->Symbol();
    PaVariableSymbol* data = symbol ? symbol->AsVariableSymbol() : nullptr;
    if (!data || !data->HasInitializer() || !data->Initializer())
        return false;
    auto* constant = dynamic_cast<PaInitializerQor*>(data->Initializer());
    return !constant || constant->Kind() == 1;
}

} // namespace

// ---------------------------------------------------------------------------
// The content of one variable

class GoVariableContent {
public:
    GoVariableContent(GoVar* variable, GoValueNumberContents& owner)
        : variable_(variable), owner_(owner), readOnly_(IsReadOnlyObject(variable) ? 1 : 0) {}
    virtual ~GoVariableContent() = default;

    virtual bool RecordStore(GoIndExprCvm* access, uint32_t value, GoBasicBlock* block) = 0;
    virtual uint32_t Load(GoIndExprCvm* access, GoBasicBlock* block) = 0;
    virtual void NoteJoin(GoBasicBlock* block) = 0;
    virtual void Join(GoBasicBlock* block) = 0;
    virtual void Kill(GoBasicBlock* block) = 0;

    void NoteKill(GoBasicBlock* block) {
        if (!history_.empty() && history_.back().first == block)
            history_.back().second = 1;
        else
            history_.emplace_back(block, 1);
    }

protected:
    void NoteEntry(GoBasicBlock* block) {
        if (history_.empty() || history_.back().first != block)
            history_.emplace_back(block, 0);
    }
    // The initial value at the offset as a number, or 0.
    uint32_t Explore(int32_t offset, PaType* type) {
        if (!readOnly_ || !type || !type->AsScalar() || !HasInitialValue(variable_))
            return 0;
        PaVariableSymbol* data = variable_->Symbol()->AsVariableSymbol();
        GoInitializerExplorer explorer(static_cast<uint64_t>(offset), type, owner_.Maker());
        data->Initializer()->TraverseBasicTypes(explorer);
        GoConstCvm* constant = explorer.Result();
        if (!constant)
            return 0;
        uint32_t number = owner_.Dictionary().Lookup(constant);
        delete constant;
        return number;
    }
    uint32_t Fresh() { return owner_.Dictionary().NewOpaque(); }

    GoVar* variable_;
    GoValueNumberContents& owner_;
    std::vector<std::pair<GoBasicBlock*, uint8_t>> history_;
    uint8_t readOnly_;
};

template <class T> class GoVariableContentBase : public GoVariableContent {
public:
    using GoVariableContent::GoVariableContent;

protected:
    void Enter(GoBasicBlock* block) {
        if (!history_.empty()) {
            std::vector<std::pair<GoBasicBlock*, uint8_t>> history;
            history.swap(history_);
            for (const auto& entry : history) {
                if (entry.second)
                    Kill(entry.first);
                else
                    Join(entry.first);
            }
        }
        ChooseRecord(block);
    }

    void ChooseRecord(GoBasicBlock* block) {
        if (atBlock_ == block && current_)
            return;
        atBlock_ = block;
        if (records_.size() == 1 && GoBasicBlock::Dominates(records_.begin()->first, block)) {
            recordBlock_ = records_.begin()->first;
            current_ = &records_.begin()->second;
            return;
        }
        GoBasicBlock* entry = owner_.EntryBlock();
        // The walk up the dominators stops at the first block with a record,
        // or at a block whose answer was noted while the records were the
        // same (records are only ever added, so their count tells).
        GoBasicBlock* found = nullptr;
        for (GoBasicBlock* b = block; b && b != entry; b = b->ImmediateDominator()) {
            auto noted = nearest_.find(b);
            if (noted != nearest_.end() && noted->second.records == records_.size()) {
                found = noted->second.block;
                break;
            }
            if (records_.count(b)) {
                found = b;
                break;
            }
        }
        if (found) {
            recordBlock_ = found;
            current_ = &records_.find(found)->second;
        } else {
            recordBlock_ = entry;
            current_ = &records_[entry];
        }
        // Noted for the block asked about only, which bounds the notes by
        // the loads and stores.
        nearest_[block] = Nearest{records_.size(), found};
    }

    // The nearest block from block up the dominators, before limit, that has
    // a record; null when none has.
    GoBasicBlock* NearestRecordBlock(GoBasicBlock* block, GoBasicBlock* limit) {
        for (GoBasicBlock* b = block; b && b != limit; b = b->ImmediateDominator()) {
            if (records_.count(b))
                return b;
        }
        return nullptr;
    }

    // The record in force at the end of a finished block.
    T InForce(GoBasicBlock* block) {
        GoBasicBlock* b = NearestRecordBlock(block, nullptr);
        if (b)
            return records_[b];
        return T();
    }

    // At a join whose predecessors are all finished: what the immediate
    // dominator holds at its end, less what some path into the block changed
    // (T::KeepCommon keeps the facts two records share).
    void JoinRecords(GoBasicBlock* block) {
        GoBasicBlock* dominator = block->ImmediateDominator();
        T joined = dominator ? InForce(dominator) : T();
        GoPredecessorIterator predecessors(block);
        for (GoBasicBlock* p = predecessors.Current(); p; p = predecessors.Next()) {
            GoBasicBlock* nearest = NearestRecordBlock(p, dominator);
            if (nearest)
                joined.KeepCommon(records_[nearest]);
        }
        records_[block] = joined;
        atBlock_ = nullptr;
    }

    // The block's own record, a copy of the one in force when it is new.
    T& OwnRecord(GoBasicBlock* block, bool copy) {
        if (recordBlock_ != block || !current_) {
            T fresh = copy && current_ ? *current_ : T();
            T& record = records_[block];
            record = fresh;
            current_ = &record;
            recordBlock_ = atBlock_ = block;
        }
        return *current_;
    }

    std::map<GoBasicBlock*, T> records_;
    // Per block ChooseRecord was asked about: the nearest block with a
    // record below the entry (null: none), and the record count then.
    struct Nearest {
        size_t records;
        GoBasicBlock* block;
    };
    std::unordered_map<const GoBasicBlock*, Nearest> nearest_;
    T* current_ = nullptr;
    GoBasicBlock* recordBlock_ = nullptr;
    GoBasicBlock* atBlock_ = nullptr;
};

namespace {

class GoScalarContent : public GoVariableContentBase<uint32_t> {
public:
    GoScalarContent(GoVar* variable, GoValueNumberContents& owner)
        : GoVariableContentBase(variable, owner),
          type_(variable->Type() ? variable->Type()->Unqualified() : nullptr) {}

    bool RecordStore(GoIndExprCvm* access, uint32_t value, GoBasicBlock* block) override {
        Enter(block);
        PaType* t = AccessType(access);
        bool whole = access->OffsetKnown() && access->Offset() == 0;
        if (value != 0 && *current_ == value && Identical(t, type_) && !IsVolatileAccess(access) &&
            whole)
            return false;
        uint32_t stored =
            whole && t && type_ && t->Size() == type_->Size() && Identical(t, type_) ? value : 0;
        OwnRecord(block, false) = stored;
        return true;
    }

    uint32_t Load(GoIndExprCvm* access, GoBasicBlock* block) override {
        Enter(block);
        PaType* t = AccessType(access);
        bool whole = access->OffsetKnown() && access->Offset() == 0;
        if (*current_ == 0) {
            uint32_t initial = 0;
            if (whole && type_ && type_->AsScalar() && t && t->AsScalar())
                initial = Explore(0, t);
            *current_ = initial ? initial : Fresh();
        }
        if (!whole)
            return Fresh();
        if (!Interchangeable(t, type_))
            return Fresh();
        return *current_;
    }

    void NoteJoin(GoBasicBlock* block) override { NoteEntry(block); }

    void Join(GoBasicBlock* block) override {
        GoPhiCvm* phi = owner_.PhiOf(block, variable_->Number());
        uint32_t& record = records_[block];
        atBlock_ = nullptr;
        record = phi ? owner_.Dictionary().Lookup(phi->Expression()) : Fresh();
        if (!phi || !owner_.AllPredecessorsFinished(block))
            return;
        GoBasicBlock* limit = block->ImmediateDominator();
        uint32_t agreed = 0;
        GoPredecessorIterator predecessors(block);
        for (GoBasicBlock* p = predecessors.Current(); p; p = predecessors.Next()) {
            GoBasicBlock* nearest = NearestRecordBlock(p, limit);
            if (!nearest)
                return;
            uint32_t v = records_[nearest];
            if (v == 0 || (agreed != 0 && v != agreed))
                return;
            agreed = v;
        }
        if (agreed != 0)
            records_[block] = agreed;
    }

    void Kill(GoBasicBlock* block) override {
        if (readOnly_)
            return;
        records_[block] = 0;
        atBlock_ = nullptr;
    }

private:
    PaType* type_;
};

// Erases the entries of map that other does not hold alike.
template <class Map, class Alike> void KeepAlike(Map& map, const Map& other, Alike alike) {
    for (auto it = map.begin(); it != map.end();) {
        auto found = other.find(it->first);
        if (found == other.end() || !alike(found->second, it->second))
            it = map.erase(it);
        else
            ++it;
    }
}

// Contents kept as one record a block: a join whose predecessors are not all
// finished forgets it, one whose predecessors are keeps what they share.
template <class T> class GoRecordContent : public GoVariableContentBase<T> {
public:
    using GoVariableContentBase<T>::GoVariableContentBase;

    void NoteJoin(GoBasicBlock* block) override {
        if (!this->owner_.AllPredecessorsFinished(block))
            this->NoteKill(block);
        else
            this->NoteEntry(block);
    }

    void Join(GoBasicBlock* block) override { this->JoinRecords(block); }

    void Kill(GoBasicBlock* block) override {
        if (this->readOnly_)
            return;
        this->records_[block] = T();
        this->atBlock_ = nullptr;
    }
};

struct GoArrayRecord {
    std::map<int64_t, uint32_t> elements;
    std::pair<uint32_t, uint32_t> lastIndexed{0, 0};
    bool operator==(const GoArrayRecord&) const = default;

    void KeepCommon(const GoArrayRecord& other) {
        KeepAlike(elements, other.elements, [](uint32_t a, uint32_t b) { return a == b; });
        if (lastIndexed != other.lastIndexed)
            lastIndexed = {0, 0};
    }
};

class GoArrayContent : public GoRecordContent<GoArrayRecord> {
public:
    GoArrayContent(GoVar* variable, GoValueNumberContents& owner)
        : GoRecordContent(variable, owner) {
        PaType* type = variable->Type();
        type_ = type && type->ReferencedType() ? type->ReferencedType()->Unqualified() : nullptr;
        size_ = type_ ? static_cast<int64_t>(type_->Size()) : 0;
    }

    bool RecordStore(GoIndExprCvm* access, uint32_t value, GoBasicBlock* block) override {
        Enter(block);
        PaType* t = AccessType(access);
        bool same = Identical(t, type_) && !IsVolatileAccess(access);
        if (access->OffsetKnown()) {
            int64_t o = access->Offset();
            auto found = current_->elements.find(o);
            if (same && value != 0 && found != current_->elements.end() && found->second == value)
                return false;
            GoArrayRecord& record = OwnRecord(block, true);
            record.lastIndexed = {0, 0};
            // Every element the store overlaps goes.
            int64_t end = o + static_cast<int64_t>(t ? t->Size() : 1);
            for (auto it = record.elements.begin(); it != record.elements.end();) {
                if (it->first < end && o < it->first + std::max<int64_t>(size_, 1))
                    it = record.elements.erase(it);
                else
                    ++it;
            }
            if (Interchangeable(t, type_) && value != 0)
                record.elements[o] = value;
            return true;
        }
        uint32_t a = access->Op1() ? access->Op1()->Mark() : 0;
        if (same && a != 0 && value != 0 && current_->lastIndexed == std::make_pair(a, value))
            return false;
        GoArrayRecord& record = OwnRecord(block, false);
        record.elements.clear();
        record.lastIndexed = {0, 0};
        if (a != 0 && Interchangeable(t, type_))
            record.lastIndexed = {a, value};
        return true;
    }

    uint32_t Load(GoIndExprCvm* access, GoBasicBlock* block) override {
        Enter(block);
        PaType* t = AccessType(access);
        if (access->OffsetKnown()) {
            int64_t o = access->Offset();
            auto found = current_->elements.find(o);
            if (found != current_->elements.end())
                return Interchangeable(t, type_) ? found->second : Fresh();
            uint32_t initial = t && t->AsScalar() ? Explore(o, t) : 0;
            uint32_t r = initial ? initial : Fresh();
            if (Interchangeable(t, type_))
                current_->elements[o] = r;
            return r;
        }
        uint32_t a = access->Op1() ? access->Op1()->Mark() : 0;
        if (a != 0 && current_->lastIndexed.first == a && Interchangeable(t, type_))
            return current_->lastIndexed.second;
        uint32_t r = Fresh();
        if (a != 0 && Interchangeable(t, type_))
            current_->lastIndexed = {a, r};
        return r;
    }

private:
    PaType* type_;
    int64_t size_;
};

struct GoMessyRecord {
    using Piece = std::pair<uint32_t, PaType*>;
    std::map<std::pair<int64_t, int64_t>, Piece> pieces;
    std::pair<uint32_t, Piece> lastIndexed{0, {0, nullptr}};
    bool operator==(const GoMessyRecord&) const = default;

    void KeepCommon(const GoMessyRecord& other) {
        KeepAlike(pieces, other.pieces, [](const Piece& a, const Piece& b) {
            return a.first == b.first && Identical(a.second, b.second);
        });
        if (lastIndexed != other.lastIndexed)
            lastIndexed = {0, {0, nullptr}};
    }
};

class GoMessyContent : public GoRecordContent<GoMessyRecord> {
public:
    using GoRecordContent::GoRecordContent;

    bool RecordStore(GoIndExprCvm* access, uint32_t value, GoBasicBlock* block) override {
        Enter(block);
        PaType* t = AccessType(access);
        bool isVolatile = IsVolatileAccess(access);
        if (access->OffsetKnown() && t) {
            int64_t o = access->Offset();
            auto key = std::make_pair(o, o + static_cast<int64_t>(t->Size()));
            auto found = current_->pieces.find(key);
            if (!isVolatile && value != 0 && found != current_->pieces.end() &&
                found->second.first == value && Identical(found->second.second, t))
                return false;
            GoMessyRecord& record = OwnRecord(block, true);
            record.lastIndexed = {0, {0, nullptr}};
            for (auto it = record.pieces.begin(); it != record.pieces.end();) {
                if (it->first.first < key.second && key.first < it->first.second)
                    it = record.pieces.erase(it);
                else
                    ++it;
            }
            if (value != 0)
                record.pieces[key] = {value, t};
            return true;
        }
        uint32_t a = access->Op1() ? access->Op1()->Mark() : 0;
        if (!isVolatile && a != 0 && value != 0 && current_->lastIndexed.first == a &&
            current_->lastIndexed.second.first == value &&
            Identical(current_->lastIndexed.second.second, t))
            return false;
        GoMessyRecord& record = OwnRecord(block, false);
        record.pieces.clear();
        record.lastIndexed = {0, {0, nullptr}};
        if (a != 0 && value != 0)
            record.lastIndexed = {a, {value, t}};
        return true;
    }

    uint32_t Load(GoIndExprCvm* access, GoBasicBlock* block) override {
        Enter(block);
        PaType* t = AccessType(access);
        if (access->OffsetKnown() && t) {
            int64_t o = access->Offset();
            auto key = std::make_pair(o, o + static_cast<int64_t>(t->Size()));
            auto found = current_->pieces.find(key);
            if (found != current_->pieces.end())
                return Identical(found->second.second, t) ? found->second.first : Fresh();
            uint32_t initial = t->AsScalar() ? Explore(o, t) : 0;
            uint32_t r = initial ? initial : Fresh();
            current_->pieces[key] = {r, t};
            return r;
        }
        uint32_t a = access->Op1() ? access->Op1()->Mark() : 0;
        if (a != 0 && current_->lastIndexed.first == a &&
            Identical(current_->lastIndexed.second.second, t))
            return current_->lastIndexed.second.first;
        uint32_t r = Fresh();
        if (a != 0)
            current_->lastIndexed = {a, {r, t}};
        return r;
    }
};

} // namespace

// ---------------------------------------------------------------------------
// The contents of all variables

GoValueNumberContents::GoValueNumberContents(GoFunction& function,
                                             ValueNumberDictionary& dictionary,
                                             GoConstEval& constEval, GoMaker& maker)
    : function_(function), dictionary_(dictionary), dataFlow_(function.DataFlow()),
      constEval_(constEval), maker_(maker),
      entry_(function.CtrlFlow() ? function.CtrlFlow()->FirstBlock() : nullptr) {}

GoValueNumberContents::~GoValueNumberContents() = default;

void GoValueNumberContents::CreateContent(uint32_t index) {
    GoVar* variable = function_.VarTab().At(index);
    PaType* type = variable->Type();
    std::unique_ptr<GoVariableContent> content;
    if (type && type->AsArray()) {
        PaType* element = type->ReferencedType();
        if (element && element->AsScalar())
            content = std::make_unique<GoArrayContent>(variable, *this);
        else
            content = std::make_unique<GoMessyContent>(variable, *this);
    } else if (type && type->AsScalar()) {
        content = std::make_unique<GoScalarContent>(variable, *this);
    } else {
        content = std::make_unique<GoMessyContent>(variable, *this);
    }
    variables_.push_back(std::move(content));
    if (variable->IsIndirect())
        indirects_.push_back(index);
}

GoVariableContent* GoValueNumberContents::ContentOf(GoIndExprCvm* access) {
    GoVar* variable = access->Variable();
    if (!variable)
        return nullptr;
    uint32_t index = variable->Number();
    if (index >= function_.VarTab().Size() || function_.VarTab().At(index) != variable)
        return nullptr;
    while (variables_.size() <= index)
        CreateContent(static_cast<uint32_t>(variables_.size()));
    return variables_[index].get();
}

bool GoValueNumberContents::AllPredecessorsFinished(GoBasicBlock* block) const {
    GoPredecessorIterator predecessors(block);
    for (GoBasicBlock* p = predecessors.Current(); p; p = predecessors.Next()) {
        if (p == block || !IsFinished(p))
            return false;
    }
    return true;
}

GoPhiCvm* GoValueNumberContents::PhiOf(GoBasicBlock* block, uint32_t variable) const {
    const GoDataFlow::PhiLists& phis = dataFlow_->Phis();
    if (static_cast<size_t>(block->Number()) >= phis.Size())
        return nullptr;
    const std::vector<GoPhiCvm*>& list = phis.ForBlock(block);
    auto found =
        std::lower_bound(list.begin(), list.end(), variable, [](GoPhiCvm* phi, uint32_t v) {
            return phi->Expression()->AsIndExpr()->VariableNumber() < v;
        });
    if (found != list.end() && (*found)->Expression()->AsIndExpr()->VariableNumber() == variable)
        return *found;
    return nullptr;
}

void GoValueNumberContents::BeginBlock(GoBasicBlock* block) {
    currentBlock_ = block;
    if (block == entry_) {
        for (uint32_t i = static_cast<uint32_t>(variables_.size()); i < function_.VarTab().Size();
             ++i)
            CreateContent(i);
        return;
    }
    bool finished = AllPredecessorsFinished(block);
    if (finished && block->PredecessorCount() == 1) {
        GoPredecessorIterator predecessors(block);
        if (GoBasicBlock* p = predecessors.Current())
            LearnFromBranch(block, p);
        return;
    }
    const GoDataFlow::PhiLists& phis = dataFlow_->Phis();
    if (static_cast<size_t>(block->Number()) >= phis.Size())
        return;
    for (GoPhiCvm* phi : phis.ForBlock(block)) {
        GoIndExprCvm* access = phi->Expression()->AsIndExpr();
        if (GoVariableContent* content = access ? ContentOf(access) : nullptr)
            content->NoteJoin(block);
    }
}

void GoValueNumberContents::LearnFromBranch(GoBasicBlock* block, GoBasicBlock* predecessor) {
    GoRootCvm* last = predecessor->Last();
    GoRootCvm* first = predecessor->First();
    while (last && last != first && last->Kind() == GoCvm::kSync)
        last = last->Prev();
    if (!last || last == first || last->Kind() != GoCvm::kGoto)
        return;
    GoRootCvm* before = last->Prev();
    while (before != first && before->Kind() == GoCvm::kSync)
        before = before->Prev();
    GoJumpCvm* branch = before->AsJump(GoCvm::kJumpIfTrue);
    GoJumpCvm* jump = last->AsJump(GoCvm::kGoto);
    if (!branch || !jump || branch->Target() == jump->Target())
        return;
    GoExprCvm* condition = branch->Expression();
    if (!condition || !condition->AsCmp())
        return;
    GoLabelCvm* label = block->Label();
    bool holds = (condition->Kind() == GoCvm::kEq && branch->Target() == label) ||
                 (condition->Kind() == GoCvm::kNe && jump->Target() == label);
    if (!holds)
        return;
    GoExprCvm* x = condition->Op1();
    GoExprCvm* c = condition->Op2();
    GoIndExprCvm* load = x && x->Kind() == GoCvm::kLoad ? x->AsIndExpr() : nullptr;
    if (!load || !c || !c->AsConst() || IsVolatileAccess(load) || !ContentOf(load))
        return;
    // Equal floating values may still differ (a zero's sign).
    PaType* type = load->Type();
    if (!type || !(type->AsInteger() || type->AsPointer()))
        return;
    if (c->Mark() == 0)
        c->SetMark(dictionary_.Lookup(c));
    RecordStore(load, c->Mark());
}

void GoValueNumberContents::EndBlock() {
    if (currentBlock_)
        finished_.insert(currentBlock_);
    currentBlock_ = nullptr;
}

void GoValueNumberContents::Kill(const GeBitVector& variables) {
    for (uint32_t v : variables) {
        if (v >= function_.VarTab().Size())
            continue;
        while (variables_.size() <= v)
            CreateContent(static_cast<uint32_t>(variables_.size()));
        variables_[v]->NoteKill(currentBlock_);
    }
}

bool GoValueNumberContents::RecordStore(GoIndExprCvm* access, uint32_t value) {
    GeBitVector touched;
    access->TouchedSet(touched, *dataFlow_);
    bool result = true;
    GoVariableContent* content = ContentOf(access);
    if (content) {
        result = content->RecordStore(access, value, currentBlock_);
        touched.Clear(access->Variable()->Number());
    }
    Kill(touched);
    return result;
}

uint32_t GoValueNumberContents::LoadValue(GoIndExprCvm* access) {
    return LoadValueAt(access, currentBlock_);
}

uint32_t GoValueNumberContents::LoadValueAt(GoIndExprCvm* access, GoBasicBlock* block) {
    GoVariableContent* content = IsVolatileAccess(access) ? nullptr : ContentOf(access);
    if (!content)
        return dictionary_.NewOpaque();
    return content->Load(access, block);
}

void GoValueNumberContents::ForgetCallDefinitions(GoCvm* call) {
    GeBitVector uses;
    GeBitVector defs;
    bool unknown = false;
    dataFlow_->NodeEffects(call, uses, defs, unknown);
    Kill(defs);
    // A callee's summary names what it writes; whatever a pointer reaches
    // may be among it.
    if (unknown || !defs.IsEmpty())
        KillIndirects();
}

void GoValueNumberContents::KillIndirects() {
    for (uint32_t index : indirects_)
        variables_[index]->NoteKill(currentBlock_);
}

void GoValueNumberContents::ForgetAsmDefinitions() {
    GeBitVector uses;
    GeBitVector defs;
    bool unknown = false;
    dataFlow_->NodeEffects(nullptr, uses, defs, unknown);
    Kill(defs);
    KillIndirects();
}
