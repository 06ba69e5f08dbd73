#include "codegen/CgTreeRewriter.h"

#include "codegen/CgCvm.h"
#include "codegen/CgInterface.h"
#include "console/MsConsole.h"
#include "parser/DiStatement.h"
#include "util/GeChunkArena.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int32_t kArenaBlock = 32680;

// Result nodes come from an arena of blocks and go back to a free list; the
// arena is released once per function.
struct NodePool {
    GeChunkArena arena{kArenaBlock};
    CgRewriteNode* free = nullptr;
    size_t itemSize = sizeof(CgRewriteNode);
    size_t inUse = 0;
    // GiveTree's work list, kept between calls so that it is not made anew
    // for every rule the rewriter runs.
    std::vector<CgRewriteNode*> pending;

    CgRewriteNode* Take(CgRewriteNode* first, CgRewriteNode* second) {
        CgRewriteNode* node = free;
        if (node)
            free = node->first;
        else
            node = static_cast<CgRewriteNode*>(arena.Allocate(itemSize));
        ++inUse;
        node->first = first;
        node->second = second;
        node->value = 0;
        return node;
    }
    void Give(CgRewriteNode* node) {
        node->first = free;
        node->second = nullptr;
        free = node;
        --inUse;
    }
    // Gives back a tree, depth first and first link first, except the kept
    // node, its two links and everything below them.
    void GiveTree(CgRewriteNode* tree, CgRewriteNode* kept) {
        pending.clear();
        auto keep = [kept](CgRewriteNode* n) {
            return kept && (n == kept || n == kept->first || n == kept->second);
        };
        if (tree && !keep(tree))
            pending.push_back(tree);
        while (!pending.empty()) {
            CgRewriteNode* node = pending.back();
            pending.pop_back();
            CgRewriteNode* first = node->first;
            CgRewriteNode* second = node->second;
            Give(node);
            if (second && !keep(second))
                pending.push_back(second);
            if (first && !keep(first))
                pending.push_back(first);
        }
    }
};

NodePool& Pool() {
    static NodePool pool;
    return pool;
}

DiStatement*& Current() {
    static DiStatement* statement = nullptr;
    return statement;
}

} // namespace

void CgDriverError(const char*, const std::string& text) {
    DiStatement* statement = Current();
    DiSourceRange range = statement && statement->RangeCount() > 0 ? statement->Extent()
                                                                    : DiSourceRange();
    MsConsole::Instance().ReportInternalErrorAt("CgDriver", text, range);
}

CgTreeRewriter::CgTreeRewriter(CgInterface& target)
    : target_(target), tables_(target.Tables()) {}

void CgTreeRewriter::SetNodeSize(int size) {
    NodePool& pool = Pool();
    pool.itemSize = std::max(static_cast<size_t>(size > 0 ? size : 0), sizeof(CgRewriteNode));
}

void CgTreeRewriter::ReleaseNodes() {
    NodePool& pool = Pool();
    pool.arena.FreeAll();
    pool.free = nullptr;
    pool.inUse = 0;
}

size_t CgTreeRewriter::NodesInUse() {
    return Pool().inUse;
}

DiStatement* CgTreeRewriter::CurrentStatement() {
    return Current();
}

void CgTreeRewriter::Rewrite(CgCvm* root, DiStatement* statement) {
    if (statement) {
        Current() = statement;
        StatementPosition(statement);
        AfterStatementPosition();
    }
    // The initialisation of an automatic variable is not reduced.
    CgCvm* init = root->Kind() == 47 ? root->First() : nullptr;
    if (init && init->Kind() == 67 && init->First() && init->First()->Kind() == 43) {
        if (!init->First()->FlagB())
            VariableSet(*init->First());
        EndStatement(*root);
        return;
    }
    CgRewriteNode* result = Reduce(root, 0);
    EndStatement(*root);
    if (!result) {
        CgDriverError("CgTreeRewriter", "Cannot reduce to 'goal'");
        return;
    }
    Pool().GiveTree(result, nullptr);
}

// The actions of a rule's chain, innermost first, each on the result of the
// one before.
CgRewriteNode* CgTreeRewriter::RunChain(CgRewriteNode* result, int rule) {
    // Chains are short: their actions are collected on the stack, and only a
    // long one spills into a vector.
    constexpr size_t kInline = 16;
    int inlineActions[kInline];
    std::vector<int> moreActions;
    size_t count = 0;
    for (int entry = rule; entry >= 0 && !tables_.IsPattern(entry); entry = tables_.InnerRule(entry)) {
        if (count > static_cast<size_t>(tables_.derivationCount))
            break;
        int action = tables_.ActionNumber(entry);
        if (count < kInline) {
            inlineActions[count] = action;
        } else {
            if (moreActions.empty())
                moreActions.assign(inlineActions, inlineActions + kInline);
            moreActions.push_back(action);
        }
        ++count;
    }
    const int* actions = count <= kInline ? inlineActions : moreActions.data();
    NodePool& pool = Pool();
    CgRewriteNode* in = result;
    for (size_t i = count; i-- > 0;) {
        CgRewriteNode* out = pool.Take(nullptr, nullptr);
        Action(actions[i], in, out);
        tables_.RunCommonAction(actions[i], in, out);
        pool.GiveTree(in, out);
        in = out;
    }
    return in;
}

void CgTreeRewriter::NoteVariables(CgCvm& node) {
    if (node.FlagB() && !node.FlagA()) {
        VariableDies(node);
        return;
    }
    if (CgCvm* variable = node.AssignedVariable()) {
        VariableSet(*variable);
        if (variable->FlagB())
            VariableDies(*variable);
    }
}

// Reduces the tree to the nonterminal with an explicit stack of frames, one per
// node being reduced, so that deep trees need no deep recursion.
CgRewriteNode* CgTreeRewriter::Reduce(CgCvm* root, int nonterminal) {
    struct Frame {
        CgCvm* node;
        int nonterminal;
        int rule = -1;
        int wanted[2] = {-1, -1};
        int stage = 0;
        bool secondFirst = false;
        CgRewriteNode* results[2] = {nullptr, nullptr}; // of the first and second operand
    };
    NodePool& pool = Pool();
    // One statement's tree at a time is reduced: the frames' storage is kept
    // from one statement to the next.
    static std::vector<Frame> stack;
    stack.clear();
    stack.push_back({root, nonterminal});
    CgRewriteNode* returned = nullptr;
    auto fail = [&](Frame& f) {
        pool.GiveTree(f.results[0], nullptr);
        pool.GiveTree(f.results[1], nullptr);
        returned = nullptr;
        stack.pop_back();
    };
    while (!stack.empty()) {
        Frame& f = stack.back();
        CgCvm* node = f.node;
        int index = f.secondFirst ? 1 : 0; // the operand reduced first
        switch (f.stage) {
        case 0: {
            if (node->State() < 0) {
                fail(f);
                continue;
            }
            f.rule = tables_.SelectRule(node->State(), f.nonterminal, f.wanted[0], f.wanted[1]);
            if (f.rule < 0) {
                fail(f);
                continue;
            }
            if (!node->First()) {
                f.stage = 3;
                continue;
            }
            if (node->Kind() == 61)
                EnterAlternatives(*node);
            f.secondFirst = node->Swap() && node->Second();
            f.stage = 1;
            CgCvm* operand = f.secondFirst ? node->Second() : node->First();
            int wanted = f.wanted[f.secondFirst ? 1 : 0];
            stack.push_back({operand, wanted});
            continue;
        }
        case 1: {
            f.results[index] = returned;
            if (!returned) {
                fail(f);
                continue;
            }
            if (!node->Second()) {
                f.stage = 3;
                continue;
            }
            BetweenOperands(*node, returned);
            f.stage = 2;
            CgCvm* operand = f.secondFirst ? node->First() : node->Second();
            int wanted = f.wanted[f.secondFirst ? 0 : 1];
            stack.push_back({operand, wanted});
            continue;
        }
        case 2: {
            f.results[1 - index] = returned;
            if (!returned) {
                fail(f);
                continue;
            }
            AfterOperands(*node, f.results[index]);
            f.stage = 3;
            continue;
        }
        default: {
            CgRewriteNode* result = pool.Take(f.results[0], f.results[1]);
            int rule = f.rule;
            stack.pop_back();
            BeforeReduce(*node, *result);
            CgRewriteNode* out = RunChain(result, rule);
            AfterReduce(*node, *result);
            NoteVariables(*node);
            returned = out;
            continue;
        }
        }
    }
    return returned;
}
