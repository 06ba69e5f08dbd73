/*
 * Each node keeps its source range and a reference to the row builder, and owns its operands
 * through unique_ptr, so dropping the root frees the whole tree. Build descends from the root to
 * the leaves: constants give literals, while identifier and frame leaves pass their stored text to
 * the row builder. Constructing a node resolves nothing; the answer depends on the builder's state
 * when Build runs.
 */
#pragma once
// The expressions of CFI rules as the grammar reads them: a small tree that
// becomes a location expression while its rule's row is active, names and
// frames resolved by the row builder against the open block.

#include "cfi/ACfiBlocks.h"
#include "parser/DiSourcePosition.h"

#include <cstdint>
#include <memory>
#include <string>

// Nodes are handled through ApCfiExprPtr, so the virtual destructor is needed to delete a derived
// node through the base. Copying is off because each operand has exactly one parent.
class ApCfiExprNode {
public:
    ApCfiExprNode(const DiSourceRange& range, ACfiRowBuilder& resolver)
        : resolver_(resolver), range_(range) {}
    virtual ~ApCfiExprNode() = default;
    ApCfiExprNode(const ApCfiExprNode&) = delete;
    ApCfiExprNode& operator=(const ApCfiExprNode&) = delete;

    // Replaces out with the node's expression; false when a name could not be
    // resolved (the error is reported).
    virtual bool Build(OgLocationExprRef& out) const = 0;
    const DiSourceRange& Range() const { return range_; }

    // The root's expression, empty when the root yields none.
    static OgLocationExprRef BuildRoot(const ApCfiExprNode& root);

protected:
    // Not owned: the row builder must outlive the nodes made with it.
    ACfiRowBuilder& resolver_;
    DiSourceRange range_;
};

using ApCfiExprPtr = std::unique_ptr<ApCfiExprNode>;

class ApCfiExprConstant : public ApCfiExprNode {
public:
    ApCfiExprConstant(const DiSourceRange& range, ACfiRowBuilder& resolver, int64_t value)
        : ApCfiExprNode(range, resolver), value_(value) {}
    bool Build(OgLocationExprRef& out) const override;

private:
    // Kept at 64 bits as read; it is narrowed only in Build.
    int64_t value_;
};

// The value of an assembler expression.
class ApCfiExprLiteral : public ApCfiExprConstant {
public:
    using ApCfiExprConstant::ApCfiExprConstant;
};

// The operand yields the address and this node the read from it. The size has to fit in 8 bits,
// since Build narrows it to uint8_t: 8 stays 8, but 256 would become 0.
class ApCfiExprLoad : public ApCfiExprNode {
public:
    ApCfiExprLoad(const DiSourceRange& range, ACfiRowBuilder& resolver, ApCfiExprPtr operand,
                  int64_t size, int32_t segmentKind)
        : ApCfiExprNode(range, resolver), operand_(std::move(operand)), size_(size),
          segmentKind_(segmentKind) {}
    bool Build(OgLocationExprRef& out) const override;

private:
    ApCfiExprPtr operand_;
    int64_t size_;
    int32_t segmentKind_;
};

class ApCfiExprUnary : public ApCfiExprNode {
public:
    ApCfiExprUnary(const DiSourceRange& range, ACfiRowBuilder& resolver, int32_t op,
                   ApCfiExprPtr operand)
        : ApCfiExprNode(range, resolver), op_(op), operand_(std::move(operand)) {}
    bool Build(OgLocationExprRef& out) const override;
    // Takes over the operand and returns the base pointer type, so the result can go straight in
    // as the operand of another node.
    static ApCfiExprPtr Make(const DiSourceRange& range, ACfiRowBuilder& resolver, int32_t op,
                             ApCfiExprPtr operand) {
        return std::make_unique<ApCfiExprUnary>(range, resolver, op, std::move(operand));
    }

private:
    // Handed to the factory as it is; no check of the code is made here.
    int32_t op_;
    ApCfiExprPtr operand_;
};

// A tree for a + b * 4 has a on the left of the root and a second binary node, holding b and 4, on
// the right.
class ApCfiExprBinary : public ApCfiExprNode {
public:
    ApCfiExprBinary(const DiSourceRange& range, ACfiRowBuilder& resolver, int32_t op,
                    ApCfiExprPtr left, ApCfiExprPtr right)
        : ApCfiExprNode(range, resolver), op_(op), left_(std::move(left)),
          right_(std::move(right)) {}
    bool Build(OgLocationExprRef& out) const override;
    static ApCfiExprPtr Make(const DiSourceRange& range, ACfiRowBuilder& resolver, int32_t op,
                             ApCfiExprPtr left, ApCfiExprPtr right) {
        return std::make_unique<ApCfiExprBinary>(range, resolver, op, std::move(left),
                                                 std::move(right));
    }

private:
    int32_t op_;
    ApCfiExprPtr left_;
    ApCfiExprPtr right_;
};

// The three operands reach MakeTrinaryOp in the order given here, so their order is part of the
// meaning.
class ApCfiExprTrinary : public ApCfiExprNode {
public:
    ApCfiExprTrinary(const DiSourceRange& range, ACfiRowBuilder& resolver, int32_t op,
                     ApCfiExprPtr first, ApCfiExprPtr second, ApCfiExprPtr third)
        : ApCfiExprNode(range, resolver), op_(op), first_(std::move(first)),
          second_(std::move(second)), third_(std::move(third)) {}
    bool Build(OgLocationExprRef& out) const override;

private:
    int32_t op_;
    ApCfiExprPtr first_;
    ApCfiExprPtr second_;
    ApCfiExprPtr third_;
};

class ApCfiExprIdentifier : public ApCfiExprNode {
public:
    ApCfiExprIdentifier(const DiSourceRange& range, ACfiRowBuilder& resolver, std::string name)
        : ApCfiExprNode(range, resolver), name_(std::move(name)) {}
    bool Build(OgLocationExprRef& out) const override {
        // The name is looked up again at each Build, and a failed lookup is passed on to the
        // caller as false.
        return resolver_.ResolveIdentifier(name_, out);
    }

private:
    std::string name_;
};

// A load of size bytes at the named CFA plus the offset.
class ApCfiExprFrame : public ApCfiExprNode {
public:
    ApCfiExprFrame(const DiSourceRange& range, ACfiRowBuilder& resolver, int64_t offset,
                   std::string cfa, int64_t size)
        : ApCfiExprNode(range, resolver), offset_(offset), cfa_(std::move(cfa)), size_(size) {}
    bool Build(OgLocationExprRef& out) const override {
        // The builder finds the CFA by name and forms the load. Size and offset are narrowed to 8
        // and 32 bits here; an offset of -8 keeps its sign.
        return resolver_.FrameExpression(cfa_, static_cast<uint8_t>(size_),
                                         static_cast<int32_t>(offset_), out);
    }

private:
    int64_t offset_;
    std::string cfa_;
    int64_t size_;
};
