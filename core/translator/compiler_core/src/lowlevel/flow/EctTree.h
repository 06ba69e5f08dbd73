#pragma once

// A tree node with a value, its parent and its children; the dominator tree
// and the loop tree are made of them. Children form a list through the
// next-sibling links, and a new child goes to the front.

#include <cstdint>

template <class T> class EctTree {
public:
    explicit EctTree(T value) : value_(value) {}
    // Unlinks the node from its parent, then destroys its subtree, leaves
    // first, without recursion.
    virtual ~EctTree() {
        Unlink();
        EctTree* n = this;
        while (firstChild_) {
            while (n->firstChild_)
                n = n->firstChild_;
            EctTree* parent = n->parent_;
            delete n;
            n = parent;
        }
    }
    EctTree(const EctTree&) = delete;
    EctTree& operator=(const EctTree&) = delete;

    T Value() const { return value_; }
    EctTree* Parent() const { return parent_; }
    EctTree* FirstChild() const { return firstChild_; }
    EctTree* NextSibling() const { return nextSibling_; }

    // The node becomes this node's first child; it leaves its old parent.
    void AddChild(EctTree* child) {
        child->Unlink();
        child->parent_ = this;
        child->nextSibling_ = firstChild_;
        firstChild_ = child;
    }
    // Leaves the parent's child list; parent and next sibling become null.
    void Unlink() {
        if (parent_) {
            EctTree** link = &parent_->firstChild_;
            while (*link && *link != this)
                link = &(*link)->nextSibling_;
            if (*link)
                *link = nextSibling_;
        }
        parent_ = nullptr;
        nextSibling_ = nullptr;
    }
    // The node itself, else the first match in each child's subtree in
    // child-list order; none when absent.
    EctTree* Find(const T& value) {
        for (EctTree* n = this; n; n = n->PreorderNext(this))
            if (n->value_ == value)
                return n;
        return nullptr;
    }
    // This node is the given node or one of its ancestors.
    bool IsAncestorOf(const EctTree* node) const {
        for (; node; node = node->parent_)
            if (node == this)
                return true;
        return false;
    }
    uint32_t Depth() const {
        uint32_t depth = 0;
        for (const EctTree* n = parent_; n; n = n->parent_)
            ++depth;
        return depth;
    }
    // The nearest common ancestor; none when the nodes are in different
    // trees.
    static EctTree* CommonAncestor(EctTree* a, EctTree* b) {
        if (!a || !b)
            return nullptr;
        uint32_t da = a->Depth(), db = b->Depth();
        for (; da > db; --da)
            a = a->parent_;
        for (; db > da; --db)
            b = b->parent_;
        while (a != b) {
            a = a->parent_;
            b = b->parent_;
        }
        return a;
    }

    // Post-order: the deepest first-child descendant of the root comes
    // first; after a node its next sibling's deepest first-child
    // descendant, or its parent. None after the root.
    EctTree* PostorderFirst() {
        EctTree* n = this;
        while (n->firstChild_)
            n = n->firstChild_;
        return n;
    }
    EctTree* PostorderNext() const {
        if (nextSibling_)
            return nextSibling_->PostorderFirst();
        return parent_;
    }
    // Pre-order within the subtree of `root`; none at its end.
    EctTree* PreorderNext(const EctTree* root) {
        if (firstChild_)
            return firstChild_;
        for (EctTree* n = this; n && n != root; n = n->parent_)
            if (n->nextSibling_)
                return n->nextSibling_;
        return nullptr;
    }

protected:
    T value_;

private:
    EctTree* parent_ = nullptr;
    EctTree* firstChild_ = nullptr;
    EctTree* nextSibling_ = nullptr;
};
