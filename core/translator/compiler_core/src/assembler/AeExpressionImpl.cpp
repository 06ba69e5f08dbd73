// The solver: expansion of source trees through symbol values, folding of
// constant subtrees, validation and the auto-solve lists.
#include "assembler/AeExpressionImpl.h"

#include "assembler/AcAsmListItem.h"
#include "assembler/AcSegmentHandler.h"
#include "assembler/AcState.h"
#include "assembler/AcSymbolTable.h"
#include "assembler/AeExpression.h"
#include "assembler/AeCalculate.h"
#include "assembler/AeLimit.h"
#include "assembler/AsMessages.h"
#include "util/GeCheck.h"

#include <algorithm>

namespace {

// Frees a partly built tree when an expansion is given up.
class TreeHolder {
public:
    // Takes over one count on the tree. The destructor gives it back unless Release has passed the
    // tree on; after that it holds null, for which DeleteTree does nothing.
    explicit TreeHolder(AeExprNode* root) : root_(root) {}
    ~TreeHolder() { DeleteTree(root_); }
    TreeHolder(const TreeHolder&) = delete;
    TreeHolder& operator=(const TreeHolder&) = delete;
    AeExprNode* Release() {
        AeExprNode* root = root_;
        root_ = nullptr;
        return root;
    }

private:
    AeExprNode* root_;
};

// A message needs both the caller's wish and a moment when messages are not held quiet.
bool Reporting(bool report) { return report && !AsIsQuiet(); }

// Gives 0 for no node and for anything but an operator, which matches none of the operator codes,
// as they start at 40000. The root of an expansion, which has no parent, relies on this.
int32_t OperatorCode(const AeExprNode* node) {
    AeExprOperator* op = node ? const_cast<AeExprNode*>(node)->AsOperator() : nullptr;
    return op ? op->mOperator : 0;
}

bool IsSegmentOperator(int32_t code) {
    return code == AeOpLoc || code == AeOpPrm || code == AeOpSfb || code == AeOpSfe;
}

// The variable-size mark of a label constant: that of its defining item.
int32_t MarkOf(const AeExprConstant& c) {
    // A constant without a defining item counts as 0, which the strict folding rules take as not
    // depending on variable size.
    return c.mDefiningItem ? c.mDefiningItem->VariableMark() : 0;
}

DiSourceRange MarkRange(const AeExprConstant& c) {
    AcAsmListItem* item = c.mDefiningItem ? c.mDefiningItem->VariableItem() : nullptr;
    return item ? item->SourceRange() : DiSourceRange();
}

// The result is no label and belongs to no segment, whatever its operands were; only the movable
// flag is passed on.
AeExprConstantInteger* NewAbsolute(const AeValue64& value, const DiSourceRange& range,
                                   bool movable) {
    AeExprConstantInteger* c = new AeExprConstantInteger(value, range);
    c->mMovable = movable ? 1 : 0;
    return c;
}

AcSymbolTable* CurrentTable() {
    AcState* state = AcGetState();
    return state ? state->symbolTable : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and trees

AeExpressionImpl::AeExpressionImpl(AeExpression* owner) : mOwner(owner) {}

// Shares the source tree and takes a count for it. A folded working tree is not copied, so the
// copy has to be solved itself, while a constant root is its own working tree and needs a second
// count. A fresh constant has count 2 after SetRoot and 4 after one copy.
AeExpressionImpl::AeExpressionImpl(AeExpression* owner, const AeExpressionImpl& other)
    : mOwner(owner) {
    mTree = other.mTree;
    AeExprTree::AddRef(mTree);
    mRange = other.mRange;
    if (other.mConstant) {
        mWork = mTree;
        AeExprTree::AddRef(mWork);
        mConstant = 1;
    }
}

// Leaving the list comes first, so the list never keeps a pointer to a freed expression. A list
// table that goes first has cleared mLists by then.
AeExpressionImpl::~AeExpressionImpl() {
    if (mOnAutoSolveList && mLists)
        mLists->Remove(*this);
    DeleteTree(mTree);
    DeleteTree(mWork);
}

// Takes over the caller's count on root. The old trees are released before the new one is stored,
// so root must not depend on counts held by this expression.
void AeExpressionImpl::SetRoot(AeExprNode* root, const DiSourceRange& range) {
    DeleteTree(mWork);
    DeleteTree(mTree);
    mWork = nullptr;
    mTree = root;
    mRange = range;
    mConstant = 0;
    if (root && root->AsConstant()) {
        mWork = root;
        AeExprTree::AddRef(mWork);
        mConstant = 1;
    }
}

// The old root's count passes to the operator node, while the other side's tree is shared and gets
// a count of its own. Both operands are read before mTree changes, so combining an expression with
// itself works and hangs the same tree on both sides. mRange stays that of the left side.
void AeExpressionImpl::Combine(int32_t code, const AeExpressionImpl& other) {
    mConstant = 0;
    AeExprOperator* node = new AeExprOperator(code, MergeRanges(mRange, other.mRange));
    node->mLeft = mTree;
    node->mRight = other.mTree;
    AeExprTree::AddRef(node->mRight);
    mTree = node;
    // The working tree was made from the old source, so the next Solve has to expand again.
    DeleteTree(mWork);
    mWork = nullptr;
}

// Makes the next Solve expand again with the symbol values of that moment. A constant root has
// nothing to drop, as its working tree is the source node itself.
void AeExpressionImpl::ForgetWork() {
    if (!mConstant && mWork && mWork != mTree) {
        DeleteTree(mWork);
        mWork = nullptr;
    }
}

AeExprConstant* AeExpressionImpl::SourceConstant() const {
    return mTree ? mTree->AsConstant() : nullptr;
}

// Getters come through here after Solve; without a working tree, or with one not folded to a
// constant, the failure is reported under the caller's name and null returned.
AeExprConstant* AeExpressionImpl::WorkConstant(const char* caller) {
    if (!mWork) {
        AsReportFailure(caller, "Null mWork pointer", mRange);
        return nullptr;
    }
    AeExprConstant* c = mWork->AsConstant();
    if (!c)
        AsReportFailure(caller, std::string("Bad type ") + mWork->ClassName(), mRange);
    return c;
}

// Gives the smallest range that covers both: columns 3 to 5 and 9 to 12 of one line give 3 to 12.
// Where the two cannot be compared, because of different sequences, missing positions or different
// files, the second range wins.
DiSourceRange MergeRanges(const DiSourceRange& first, const DiSourceRange& second) {
    if (first.IsEmpty())
        return second;
    if (second.IsEmpty())
        return first;
    DiSourcePosition s1 = first.Start(), e1 = first.End(), s2 = second.Start(), e2 = second.End();
    if (first.Sequence() != second.Sequence() || !first.Sequence() || s1.IsNone() ||
        e1.IsNone() || s2.IsNone() || e2.IsNone())
        return second;
    // Positions on one line lie in one file.
    uint32_t line = s1.Number();
    // The files are fetched and compared only when the four positions are not all on one line.
    if (e1.Number() != line || s2.Number() != line || e2.Number() != line) {
        DiFile* file = s1.File();
        if (e1.File() != file || s2.File() != file || e2.File() != file)
            return second;
    }
    return DiSourceRange(s2.Less(s1) ? s2 : s1, e1.Less(e2) ? e2 : e1);
}

// ---------------------------------------------------------------------------
// Binding and expansion

namespace {

// A symbol that is already bound keeps its binding, so repeated calls only fill in what is still
// open.
void Bind(AeExprNode* node, int mode, AcSymbolTable& table) {
    if (!node)
        return;
    Bind(node->mLeft, mode, table);
    Bind(node->mMiddle, mode, table);
    Bind(node->mRight, mode, table);
    AeExprSymbol* s = node->AsSymbol();
    if (!s || s->mSymbol)
        return;
    AcSymbol* found = nullptr;
    int count = table.Lookup(s->mName, found);
    if (!count)
        return;
    // In mode 1 a name with several instances or of kind Set stays unbound, and a later call tries
    // it again.
    if (mode == 0 || (count == 1 && found->kind != AcSymbol::Set))
        s->mSymbol = found;
}

} // namespace

void AeExpressionImpl::BindSymbols(int mode) {
    if (AcSymbolTable* table = CurrentTable())
        Bind(mTree, mode, *table);
}

// Builds a new tree from a source tree, with every bound symbol that has a value replaced by an
// expansion of that value; the source nodes are not replaced. path holds the source nodes from the
// root down to the current one. With A defined as B+1 and B as A*2, expanding A comes to the plus
// node of A a second time while it is still on the path, which is a cycle. A subtree used twice
// side by side is none, since each node leaves the path when done.
AeExprNode* ExpandExprTree(AeExpressionImpl& e, AeExprNode* parent, AeExprNode* node,
                           bool report, std::vector<AeExprNode*>& path) {
    if (!node)
        return nullptr;
    if (e.mSolveState != 2 && std::find(path.begin(), path.end(), node) != path.end()) {
        // The report argument plays no part here: a cycle is reported whenever messages are not
        // quiet. The exception carries this, so that Solve gives the expression up for good only
        // after a message could go out.
        bool reporting = !AsIsQuiet();
        if (reporting && !node->mCycleReported) {
            AsReportAt(AsError, 62, node->mRange);
            // The mark is on the source node, which other expressions may share, so the message
            // comes once for all of them.
            node->mCycleReported = 1;
        }
        throw CircularReference(reporting);
    }
    path.push_back(node);
    // The operands are held so that an exception from a later operand, or from the symbol value
    // below, frees those already built.
    TreeHolder left(ExpandExprTree(e, node, node->mLeft, report, path));
    TreeHolder middle(ExpandExprTree(e, node, node->mMiddle, report, path));
    TreeHolder right(ExpandExprTree(e, node, node->mRight, report, path));
    int32_t parentCode = OperatorCode(parent);
    AeExprNode* result = nullptr;
    bool expandedSymbol = false;
    if (AeExprConstant* c = node->AsConstant()) {
        AeExprConstant* copy;
        AeExprConstantString* text = c->AsString();
        if (IsSegmentOperator(parentCode) && text) {
            // A string under a segment operator names a segment.
            AcState* state = AcGetState();
            int32_t number = state && state->segmentHandler
                                 ? state->segmentHandler->LookupName(text->mText)
                                 : -1;
            // An unknown segment name goes on as number 0, so the expansion can finish after the
            // message.
            if (number == -1) {
                if (Reporting(report))
                    AsReportAt(AsError, 11, node->mRange);
                number = 0;
            }
            copy = new AeExprConstantInteger(AeValue64::FromInt(number), node->mRange);
        } else {
            copy = static_cast<AeExprConstant*>(c->Clone());
        }
        // A clone has these values already, but the integer made for a segment name gets them only
        // here.
        copy->mSegment = c->mSegment;
        copy->mSegmentMode = c->mSegmentMode;
        copy->mLocationMark = c->mLocationMark;
        copy->mDefiningItem = c->mDefiningItem;
        copy->mIsLabel = c->mIsLabel;
        // A label counts as movable even where its own flag is not set.
        copy->mMovable = c->mMovable || c->mIsLabel;
        result = copy;
    } else if (AeExprOperator* op = node->AsOperator()) {
        result = new AeExprOperator(op->mOperator, op->mRange);
    } else if (AeExprSymbol* s = node->AsSymbol()) {
        // The left operand of these two operators stays a symbol node even when it is bound to a
        // value. The code test comes first, because parent is null at the root.
        bool functionOperand =
            (parentCode == AeOpLoc || parentCode == AeOpPrm) && parent->mLeft == node;
        AcSymbol* symbol = s->mSymbol;
        if (!functionOperand && symbol && symbol->value) {
            // The value is expanded under the symbol's parent, not under the symbol, so the
            // parent's rules apply to it: a symbol that stands for a string is looked up as a
            // segment name under a segment operator. The limit on the value's root then gives way
            // to that of this use, even if there is none.
            result = ExpandExprTree(e, parent, symbol->value->Impl()->mTree, report, path);
            if (result)
                result->mLimit = node->mLimit;
            expandedSymbol = true;
        } else {
            result = new AeExprSymbol(*s, s->mRange);
            // Marks the expression as reported, which keeps the messages of Validate's fail quiet.
            if (symbol && symbol->unresolved)
                e.mReported = 1;
        }
    } else {
        AsReportFailure("AeExpression::ExpandExprTree",
                        std::string("Type ") + node->ClassName() + " not implemented",
                        node->mRange);
        path.pop_back();
        return nullptr;
    }
    // For an expanded symbol, result already has the operands and limits of its value, which must
    // not be overwritten.
    if (!expandedSymbol) {
        result->mLeft = left.Release();
        result->mMiddle = middle.Release();
        result->mRight = right.Release();
        result->mLimit = node->mLimit;
    }
    if (result) {
        // For an expanded symbol this replaces the origin set by the inner call, so the node leads
        // back to the place of use.
        result->mOrigin = node;
        // The operand gets limits of 1 and 6 in place of its own. FoldNode checks an operand
        // before it folds the operator above, so the check runs before the operand disappears.
        if (parentCode == AeOpDate) {
            AeExpression one(1, DiSourceRange()), six(6, DiSourceRange());
            result->mLimit = new AeLimit(3, one, six, "DATE argument out of range.",
                                         node->mRange);
        }
    }
    path.pop_back();
    return result;
}

// ---------------------------------------------------------------------------
// Folding

namespace {

// What one folding pass carries along. strict refuses to fold labels whose difference may still
// change with instruction sizes, and outRange takes the position of the first such case.
struct FoldContext {
    AeExpressionImpl& e;
    bool strict;
    DiSourceRange& outRange;
    bool report;
    bool reportLimits;
};

// Folds only when all three operands are constant and absolute. As in the other two fold
// functions, null means that the operator stays as it is.
AeExprNode* FoldTernary(FoldContext& f, AeExprOperator& op, AeExprConstant& a) {
    AeExprConstant* b = op.mMiddle->AsConstant();
    AeExprConstant* c = op.mRight ? op.mRight->AsConstant() : nullptr;
    if (!b || !c || a.Mode() || b->Mode() || c->Mode())
        return nullptr;
    if (f.strict && a.mIsLabel && b->mIsLabel && c->mIsLabel &&
        (MarkOf(a) || MarkOf(*b) || MarkOf(*c)))
        return nullptr;
    bool ok = true;
    AeValue64 value = Calculate(f.e, op, a, *b, *c, ok, f.report);
    if (!ok)
        return nullptr;
    return NewAbsolute(value, MergeRanges(MergeRanges(a.mRange, b->mRange), c->mRange),
                       a.mMovable || b->mMovable || c->mMovable);
}

// Settles what kind of value comes out before calculating. A label at 16 minus a label at 4 of the
// same segment gives the absolute 12; the label at 16 plus 4 gives a relocatable 20 in that
// segment. Labels of different segments, or an absolute value minus a relocatable one, stay
// unfolded.
AeExprNode* FoldBinary(FoldContext& f, AeExprOperator& op, AeExprConstant& a) {
    AeExprConstant* b = op.mRight->AsConstant();
    if (!b)
        return nullptr;
    int32_t code = op.mOperator;
    int32_t ma = a.Mode(), mb = b->Mode();
    bool relocatableResult = false;
    if (ma || mb) {
        if (code == AeOpSub) {
            if (ma && !mb)
                relocatableResult = true;
            else if (!(ma && mb && a.mSegment == b->mSegment))
                return nullptr;
        } else {
            // Only a candidate: the base test below lets through additions with exactly one
            // relocatable side and refuses all other operators.
            relocatableResult = true;
        }
    }
    bool movable = a.mMovable || b->mMovable;
    DiSourceRange range = MergeRanges(a.mRange, b->mRange);
    bool ok = true;
    if (!relocatableResult) {
        // With one label, its mark has to be 0. With two, only a subtraction within one segment
        // folds, and only if the marks are equal and not -1: marks 3 and 3 fold, 3 and 5 do not.
        if (f.strict && (a.mIsLabel || b->mIsLabel)) {
            int32_t markA = MarkOf(a), markB = MarkOf(*b);
            if (a.mIsLabel != b->mIsLabel) {
                if ((a.mIsLabel ? markA : markB) != 0)
                    return nullptr;
            } else if (!(code == AeOpSub && a.mSegment == b->mSegment && markA == markB &&
                         markA != -1)) {
                // Keeps the first place found, taken from the label with the higher mark; with
                // marks 3 and 5 that is the item behind 5.
                if (code == AeOpSub && a.mSegment == b->mSegment && f.outRange.IsEmpty())
                    f.outRange = markA > markB ? MarkRange(a) : MarkRange(*b);
                return nullptr;
            }
        }
        AeValue64 value = Calculate(f.e, op, a, *b, ok, f.report);
        return ok ? NewAbsolute(value, range, movable) : nullptr;
    }
    // The relocatable operand that gives the result its segment.
    const AeExprConstant* base = nullptr;
    if ((code == AeOpAdd || code == AeOpSub) && ma && !mb)
        base = &a;
    else if (code == AeOpAdd && !ma && mb)
        base = b;
    if (!base)
        return nullptr;
    AeValue64 value = Calculate(f.e, op, a, *b, ok, f.report);
    if (!ok)
        return nullptr;
    AeExprConstantInteger* result = new AeExprConstantInteger(value, range);
    result->mSegment = base->mSegment;
    // Mode 1 is set even if the base had another nonzero mode. The result is not a label, as it no
    // longer stands for the place of one item.
    result->mSegmentMode = 1;
    result->mLocationMark = base->mLocationMark;
    result->mMovable = movable;
    return result;
}

// A relocatable operand is never folded by an operator with one operand.
AeExprNode* FoldUnary(FoldContext& f, AeExprOperator& op, AeExprConstant& a) {
    if (a.Mode())
        return nullptr;
    if (f.strict && a.mIsLabel && MarkOf(a) != 0)
        return nullptr;
    bool ok = true;
    AeValue64 value = Calculate(f.e, op, a, ok, f.report);
    return ok ? NewAbsolute(value, a.mRange, a.mMovable) : nullptr;
}

// Works from the operands up, so one pass can fold a whole tree: (1+2)*3 becomes 3*3 and then 9,
// which returns 2 steps. slot is the parent's own pointer, through which the replacement is hooked
// in.
int FoldNode(FoldContext& f, AeExprNode*& slot) {
    AeExprNode* node = slot;
    if (!node)
        return 0;
    int steps = FoldNode(f, node->mLeft) + FoldNode(f, node->mMiddle) + FoldNode(f, node->mRight);
    AeExprOperator* op = node->AsOperator();
    AeExprConstant* a = op && op->mLeft ? op->mLeft->AsConstant() : nullptr;
    if (a) {
        // The operands present decide the form, not the operator code; an operator without a left
        // operand is never folded.
        AeExprNode* replacement = op->mMiddle  ? FoldTernary(f, *op, *a)
                                  : op->mRight ? FoldBinary(f, *op, *a)
                                               : FoldUnary(f, *op, *a);
        if (replacement) {
            // Limit and origin have to move before the old node is released. The release also
            // frees the operand constants, so nothing may use them afterwards.
            replacement->mLimit = node->mLimit;
            replacement->mOrigin = node->mOrigin;
            slot = replacement;
            DeleteTree(node);
            node = replacement;
            ++steps;
        }
    }
    AeExprConstant* c = node->AsConstant();
    AeExprConstantInteger* value = c ? c->AsInteger() : nullptr;
    // A relocatable value is not checked, since its number is only an offset within its segment.
    if (value && node->mLimit && c->Mode() == 0) {
        AeLimit& limit = *node->mLimit;
        // The first check is silent and only notes the failure as state 1. The reporting check
        // needs messages to be allowed, and its state 2 keeps later failures of this expression
        // quiet.
        if (f.e.mLimitState == 0 && !limit.Check(value->mValue, false))
            f.e.mLimitState = 1;
        if (f.e.mLimitState == 1 && Reporting(f.reportLimits)) {
            limit.Check(value->mValue, true);
            f.e.mLimitState = 2;
        }
    }
    return steps;
}

} // namespace

// Makes one pass and returns its steps; callers repeat it until it returns 0. The tree must belong
// to the caller alone unless it is a single constant, because operator nodes in it are replaced.
int Fold(AeExpressionImpl& e, AeExprNode*, AeExprNode*& node, bool strict,
         DiSourceRange& outRange, bool report, bool reportLimits) {
    FoldContext f{e, strict, outRange, report, reportLimits};
    return FoldNode(f, node);
}

// ---------------------------------------------------------------------------
// Solving

int AeExpressionImpl::Solve(bool report, bool reportLimits) {
    // After a reported cycle the expression stays unsolved, and expanding it again is not tried.
    if (mSolveState == 2)
        return 0;
    // A constant root has nothing to fold; the pass is run only to check and report its limit.
    if (mConstant) {
        if (report || reportLimits) {
            DiSourceRange unused;
            Fold(*this, nullptr, mWork, false, unused, report, reportLimits);
        }
        return 0;
    }
    // A failure noted silently is judged anew in this pass, while one already reported stays
    // reported.
    if (mLimitState != 2)
        mLimitState = 0;
    int sum = 0;
    try {
        // An existing working tree is folded further, not rebuilt. Symbols bound or changed since
        // then take effect only after ForgetWork.
        if (!mWork) {
            std::vector<AeExprNode*> path;
            mWork = ExpandExprTree(*this, nullptr, mTree, report, path);
        }
        for (;;) {
            DiSourceRange unused;
            int steps = Fold(*this, nullptr, mWork, false, unused, report, reportLimits);
            if (!steps)
                break;
            sum += steps;
        }
    } catch (const CircularReference& c) {
        // A cycle met in a quiet pass is left for a pass that reports it.
        if (c.reported)
            mSolveState = 2;
        return 0;
    }
    mSolveState = 1;
    return sum;
}

// Looks only at what expansion and folding have left: a symbol replaced by its value no longer
// counts, but a movable label in it still shows through the flag of the folded constant.
int AeExpressionImpl::GetExpressionProperties() {
    if (!mWork) {
        AsReportFailure("AeExpression::GetExpressionProperties",
                        "Null mWork pointer - missing call to Solve()", mRange);
        return 0;
    }
    AcSymbolTable* table = CurrentTable();
    int properties = 0;
    // The order of the walk does not matter, as the bits are only added up.
    std::vector<AeExprNode*> pending{mWork};
    while (!pending.empty()) {
        AeExprNode* node = pending.back();
        pending.pop_back();
        for (AeExprNode* operand : {node->mLeft, node->mMiddle, node->mRight})
            if (operand)
                pending.push_back(operand);
        if (AeExprConstant* c = node->AsConstant()) {
            if (c->mMovable)
                properties |= 4;
        } else if (AeExprSymbol* s = node->AsSymbol(); s && table) {
            AcSymbol* symbol = nullptr;
            // Asks the current table by name, so a symbol node that was never bound is classified
            // too. The qualified call always runs the AcSymbolTable version, without virtual
            // dispatch.
            if (table->AcSymbolTable::Lookup(s->mName, symbol)) {
                if (symbol->placeholder)
                    properties |= 2;
                if (symbol->kind == AcSymbol::Extern)
                    properties |= 1;
            }
        }
    }
    return properties;
}

namespace {

// The label constants left in a tree whose variable-size marks are not 0.
void CollectMarkedLabels(AeExprNode* node, std::vector<AeExprConstant*>& out) {
    if (!node)
        return;
    CollectMarkedLabels(node->mLeft, out);
    CollectMarkedLabels(node->mMiddle, out);
    CollectMarkedLabels(node->mRight, out);
    AeExprConstant* c = node->AsConstant();
    if (c && c->mIsLabel && MarkOf(*c) != 0)
        out.push_back(c);
}

} // namespace

// Expands the source tree a second time and folds it under the strict rules, leaving the normal
// working tree alone. A difference of two labels of one segment with marks 4 and 4 folds away and
// gives false; with marks 3 and 5 both labels stay in the tree and the answer is true. A cycle in
// the expansion throws through to the caller.
bool AeExpressionImpl::DependsOnVariableSize(bool report) {
    AeExpressionImpl temporary(nullptr);
    temporary.mTree = mTree;
    // The temporary releases this tree in its destructor, so it needs a count of its own.
    AeExprTree::AddRef(mTree);
    temporary.mReported = mReported;
    std::vector<AeExprNode*> path;
    temporary.mWork = ExpandExprTree(temporary, nullptr, mTree, false, path);
    for (;;) {
        DiSourceRange unused;
        if (!Fold(temporary, nullptr, temporary.mWork, true, unused, false, false))
            break;
    }
    // The expansion may have met an unresolved symbol and set the flag on the temporary.
    mReported = temporary.mReported;
    bool reporting = Reporting(report);
    if (reporting) {
        DiSourceRange at;
        // Folding has come to rest, so this further pass changes nothing; it is made to learn the
        // position that the loop above dropped.
        Fold(temporary, nullptr, temporary.mWork, true, at, false, false);
        if (!at.IsEmpty()) {
            AsReportAt(AsError, 40, at);
            return true;
        }
    }
    // The collected pointers lead into the temporary's tree and are used before it is freed.
    std::vector<AeExprConstant*> marked;
    CollectMarkedLabels(temporary.mWork, marked);
    if (reporting)
        for (AeExprConstant* c : marked)
            AsReportAt(AsError, 40, MarkRange(*c));
    return !marked.empty();
}

// Solves first and then tests the flags in a fixed order, stopping at the first that fails, so an
// external symbol is named as the cause before the more general lack of a constant.
bool AeExpressionImpl::Validate(int flags, bool report) {
    if (mSolveState == 2)
        return false;
    // Limits are checked here without messages; a failure is only noted in mLimitState.
    Solve(report, false);
    // A cycle met in a quiet pass leaves no working tree either.
    if (mSolveState == 2 || (mTree && !mWork))
        return false;
    bool reporting = Reporting(report);
    int properties = 0;
    if (flags & (AeExpression::NotForward | AeExpression::NotExternal | AeExpression::OnSolveList))
        properties = GetExpressionProperties();
    if ((flags & AeExpression::NotExternal) && (properties & 1)) {
        if (reporting) {
            AsReportAt(AsError, 37, mRange);
            mReported = 1;
        }
        return false;
    }
    if ((flags & AeExpression::NotForward) && (properties & 2)) {
        if (reporting) {
            AsReportAt(AsError, 15, mRange);
            mReported = 1;
        }
        return false;
    }
    // Speaks at most once per expression: it stays quiet if mReported is set, be it by an earlier
    // message or by an unresolved symbol found in the expansion.
    auto fail = [&](int number) {
        if (reporting && !mReported) {
            AsReportAt(AsError, number, mRange);
            mReported = 1;
        }
        return false;
    };
    AeExprConstant* constant = mWork ? mWork->AsConstant() : nullptr;
    if ((flags & AeExpression::Solved) && !constant)
        return fail(38);
    if (flags & AeExpression::Absolute) {
        if (!constant)
            return fail(38);
        if (constant->mSegmentMode != 0)
            return fail(14);
    }
    if (flags & AeExpression::Relocatable) {
        if (!constant)
            return fail(38);
        if (constant->mSegmentMode == 0)
            return fail(41);
    }
    if (!(flags & AeExpression::OnSolveList))
        return true;
    if (!mOnAutoSolveList) {
        AsReportFailure("AeExpression::Validate", "Expression not on auto solve list", mRange);
        return false;
    }
    // The layout is settled by the assembling passes; what is left to ask is
    // whether the value still depends on an instruction of variable size.
    AcState* state = AcGetState();
    // The second expansion is costly, so it is made only for a constant that has something movable
    // behind it.
    if (state && state->phase <= 3 && (properties & 4) && constant &&
        DependsOnVariableSize(report))
        return fail(38);
    return true;
}

// An external symbol or a cycle gives true, since further passes would not settle such a value.
// Otherwise the value must have come down to a constant that hangs on no instruction of variable
// size.
bool AeExpressionImpl::IsSolvable() {
    try {
        if (!Validate(AeExpression::NotExternal, false))
            return true;
        return Validate(AeExpression::Solved, false) && !DependsOnVariableSize(false);
    } catch (const CircularReference&) {
        // DependsOnVariableSize expands without the catch that Solve has, so its cycle ends up
        // here and locks the expression.
        mSolveState = 2;
        return true;
    }
}

// ---------------------------------------------------------------------------
// Auto-solve lists

AeAutoSolveLists::~AeAutoSolveLists() {
    // Expressions may outlive the lists; with mLists cleared their destructors no longer call back
    // into this object.
    for (List& list : lists_)
        for (AeExpressionImpl* e : list.entries)
            if (e) {
                e->mOnAutoSolveList = 0;
                e->mLists = nullptr;
                e->mListIndex = -1;
            }
}

// A new number extends the table, with empty lists for any numbers skipped; an existing one gets a
// fresh list. The module must not be negative.
void AeAutoSolveLists::CreateList(int module) {
    if (static_cast<int>(lists_.size()) <= module)
        lists_.resize(static_cast<size_t>(module) + 1);
    else
        lists_[static_cast<size_t>(module)] = List();
}

// A number out of range is reported and leaves the current list selected.
void AeAutoSolveLists::Select(int module) {
    if (module < 0 || module >= ListCount()) {
        AsReportFailure("AeExpression::SwitchSymbolTable",
                        "Module number " + std::to_string(module) + " out of range 0 - " +
                            std::to_string(ListCount() - 1),
                        DiSourceRange());
        return;
    }
    current_ = module;
}

AeAutoSolveLists::List& AeAutoSolveLists::Selected() {
    GeCheck(current_ >= 0 && current_ < ListCount(), "No auto-solve list selected");
    return lists_[static_cast<size_t>(current_)];
}

// Counts the live entries, not the slots emptied by Remove, and gives 0 before any selection.
int AeAutoSolveLists::Count() const {
    return current_ < 0 ? 0 : static_cast<int>(lists_[static_cast<size_t>(current_)].live);
}

void AeAutoSolveLists::Add(AeExpressionImpl& e) {
    List& list = Selected();
    // Squeezes out empty slots once there are more than 64 and under half are live: 100 slots with
    // 49 live are compacted, with 50 they are not. During a walk this must not happen, as the walk
    // goes by slot number.
    if (!walking_ && list.entries.size() > 64 && list.live * 2 < list.entries.size())
        Compact(list, current_);
    e.mLists = this;
    e.mListIndex = current_;
    // Taken after the compaction, which changes the size; it lets Remove find the entry without a
    // search.
    e.mListSlot = static_cast<int32_t>(list.entries.size());
    e.mOnAutoSolveList = 1;
    list.entries.push_back(&e);
    ++list.live;
}

void AeAutoSolveLists::Remove(AeExpressionImpl& e) {
    if (e.mListIndex < 0 || e.mListIndex >= ListCount())
        return;
    List& list = lists_[static_cast<size_t>(e.mListIndex)];
    // The slot is compared with the expression because CreateList may have put a fresh list in
    // place of the one it was added to.
    if (e.mListSlot >= 0 && static_cast<size_t>(e.mListSlot) < list.entries.size() &&
        list.entries[static_cast<size_t>(e.mListSlot)] == &e) {
        // The slot is emptied, not erased, so the slot numbers of other entries and of a running
        // walk stay right.
        list.entries[static_cast<size_t>(e.mListSlot)] = nullptr;
        --list.live;
    }
    e.mOnAutoSolveList = 0;
    e.mLists = nullptr;
    e.mListIndex = -1;
    e.mListSlot = -1;
}

// Keeps the order of the live entries and gives each its new slot number, without which Remove
// would miss it.
void AeAutoSolveLists::Compact(List& list, int index) {
    std::vector<AeExpressionImpl*> kept;
    kept.reserve(list.live);
    for (AeExpressionImpl* e : list.entries) {
        if (!e)
            continue;
        e->mListIndex = index;
        e->mListSlot = static_cast<int32_t>(kept.size());
        kept.push_back(e);
    }
    list.entries.swap(kept);
}

// Touches only the current list, so the other modules keep their working trees.
void AeAutoSolveLists::ForgetWork() {
    for (AeExpressionImpl* e : Selected().entries)
        if (e)
            e->ForgetWork();
}

void AeAutoSolveLists::DumpChecksIfPending(std::vector<uint8_t>& bytes) {
    if (current_ < 0)
        return;
    // Index by index: a dump may add no expression, but stays safe if it did.
    List& list = Selected();
    for (size_t i = 0; i < list.entries.size(); ++i)
        if (AeExpressionImpl* e = list.entries[i])
            e->mOwner->DumpCheckIfPending(bytes);
}

void AeAutoSolveLists::ForgetWorkEverywhere() {
    for (List& list : lists_)
        for (AeExpressionImpl* e : list.entries)
            if (e)
                e->ForgetWork();
}

// Makes one silent round over all modules, with no binding of symbols. The counter holds off
// compaction and allows one walk inside another.
void AeAutoSolveLists::SolveEverywhere() {
    ++walking_;
    for (List& list : lists_)
        for (size_t i = 0; i < list.entries.size(); ++i)
            if (AeExpressionImpl* e = list.entries[i])
                e->Solve(false, false);
    --walking_;
}

// Repeats rounds over the current module until one passes without a folding step; a finished
// expression adds 0, so the loop comes to an end. A list must have been selected before.
void AeAutoSolveLists::SolveAll(bool report) {
    ++walking_;
    // The module is fixed at the start and its list looked up by number each time, so neither a
    // new selection nor a growing table disturbs the walk.
    int module = current_;
    for (;;) {
        int sum = 0;
        // Entries added while walking are solved in the same round.
        for (size_t i = 0; i < lists_[static_cast<size_t>(module)].entries.size(); ++i) {
            AeExpressionImpl* e = lists_[static_cast<size_t>(module)].entries[i];
            if (!e)
                continue;
            e->BindSymbols(1);
            sum += e->Solve(report, report);
        }
        if (!sum)
            break;
    }
    --walking_;
}

// Makes one reporting round with the flags each expression got from SetAutoSolve; the results are
// not passed on, only the messages count.
void AeAutoSolveLists::ValidateAll() {
    ++walking_;
    int module = current_;
    for (size_t i = 0; i < lists_[static_cast<size_t>(module)].entries.size(); ++i) {
        AeExpressionImpl* e = lists_[static_cast<size_t>(module)].entries[i];
        if (e)
            e->Validate(e->mAutoValidateFlags, true);
    }
    --walking_;
}

// Takes the expressions off the list without deleting them, as they belong to the callers of
// SetAutoSolve.
void AeAutoSolveLists::Empty() {
    List& list = Selected();
    for (AeExpressionImpl* e : list.entries)
        if (e) {
            e->mOnAutoSolveList = 0;
            e->mLists = nullptr;
            e->mListIndex = -1;
            e->mListSlot = -1;
        }
    list.entries.clear();
    list.live = 0;
}
