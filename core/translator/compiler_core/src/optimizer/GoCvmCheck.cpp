/*
 * Walks expression trees and root rings and writes a line of text for each mismatch between links
 * that should agree in both directions. GoCheckTree starts from a single node and GoCheckList from
 * a list of roots. Both make a fresh Checker, whose set of visited expressions and output stream
 * last for that one check. For a root, the ring links come first, then the links of a jump, switch
 * or label, then the expression tree. In a list check the visited set spans the roots, so an
 * expression shared by two statements is found as well.
 */
#include "optimizer/GoCvmCheck.h"

#include "optimizer/GoCvmExpr.h"
#include "optimizer/GoCvmRoot.h"

#include <set>
#include <sstream>

namespace {

class Checker {
public:
    std::string Problems() const { return out_.str(); }

    void Root(const GoRootCvm* root) {
        // Both neighbours are dereferenced untested, so a root must be linked into a ring before
        // it is checked; a lone root passes when it is linked to itself.
        if (root->Next()->Prev() != root || root->Prev()->Next() != root)
            Problem(root, "ring not closed");
        if (const GoJumpCvm* jump = root->AsJump())
            Jump(jump);
        if (const GoSwitchCvm* sw = root->AsSwitch())
            Switch(sw);
        if (const GoLabelCvm* label = root->AsLabel())
            Label(label);
        if (const GoExprCvm* expression = root->Op1())
            Expression(expression, root);
    }

    void Expression(const GoExprCvm* node, const GoCvm* parent) {
        // Stopping at a node already seen also ends the walk on a cyclic tree, where going on
        // would recurse without end.
        if (!seen_.insert(node).second) {
            Problem(node, "node reached twice");
            return;
        }
        if (node->ParentNode() != parent)
            Problem(node, "parent link does not match the operand slot");
        if (const GoStmtExprCvm* statements = node->AsStmtExpr()) {
            if (statements->Result())
                Expression(statements->Result(), node);
            return;
        }
        if (node->Op1())
            Expression(node->Op1(), node);
        if (node->Op2())
            Expression(node->Op2(), node);
    }

    void Problem(const GoCvm* node, const char* text) {
        out_ << "kind " << node->Kind() << " #" << node->Serial() << ": " << text << '\n';
    }

private:
    // The list is a ring with the label's head as sentinel, so an empty list yields false at once.
    // The const_cast is for reading only.
    static bool OnList(const GoLabelCvm* label, const GoLink* link) {
        GoLabelCvm* mutableLabel = const_cast<GoLabelCvm*>(label);
        for (GoLink* l = mutableLabel->LinkHead()->Next(); l != mutableLabel->LinkHead();
             l = l->Next()) {
            if (l == link)
                return true;
        }
        return false;
    }

    void Target(const GoCvm* owner, const GoUseDef& link) {
        if (link.Owner() != owner)
            Problem(owner, "link owned by another node");
        // A link without a target has no list to be on and passes.
        if (link.Target() && !OnList(link.Target(), &link))
            Problem(owner, "link not on its label's list");
    }

    void Jump(const GoJumpCvm* jump) { Target(jump, const_cast<GoJumpCvm*>(jump)->Link()); }

    void Switch(const GoSwitchCvm* sw) {
        GoSwitchTable& table = const_cast<GoSwitchCvm*>(sw)->Table();
        Target(sw, table.DefaultLink());
        const GoCaseLabel* previous = nullptr;
        for (const GoCaseLabel* label = table.FirstCase(); label; label = table.NextCase(label)) {
            Target(sw, label->TargetLink());
            // Equal neighbours pass, and values of different types are not compared: 9, 5, 5 is
            // accepted, while 5 followed by 9 is reported.
            if (previous && previous->Value().Type() == label->Value().Type() &&
                previous->Value() < label->Value())
                Problem(sw, "cases out of order");
            previous = label;
        }
    }

    void Label(const GoLabelCvm* label) {
        GoLabelCvm* mutableLabel = const_cast<GoLabelCvm*>(label);
        for (GoLink* l = mutableLabel->LinkHead()->Next(); l != mutableLabel->LinkHead();
             l = l->Next()) {
            if (static_cast<GoUseDef*>(l)->Target() != label)
                Problem(label, "link on the list targets another label");
        }
    }

    std::set<const GoCvm*> seen_;
    std::ostringstream out_;
};

} // namespace

// The top expression is measured against its own parent link, so a detached tree or a subtree can
// be checked alone. A node that is neither root nor expression gives an empty answer.
std::string GoCheckTree(const GoCvm* node) {
    Checker checker;
    if (const GoRootCvm* root = node->AsRoot())
        checker.Root(root);
    else if (const GoExprCvm* expression = node->AsExpr())
        checker.Expression(expression, expression->ParentNode());
    return checker.Problems();
}

std::string GoCheckList(const GoCvmList& list) {
    Checker checker;
    std::set<const GoRootCvm*> roots;
    for (GoCvmList::Iterator it = list.Begin(); it.current; list.IteratorNext(it)) {
        // The walk ends by itself only if the ring leads back to the first root. Meeting a root
        // twice means it loops elsewhere, and without the break it would never end.
        if (!roots.insert(it.current).second) {
            checker.Problem(it.current, "ring does not return to the first root");
            break;
        }
        checker.Root(it.current);
    }
    return checker.Problems();
}
