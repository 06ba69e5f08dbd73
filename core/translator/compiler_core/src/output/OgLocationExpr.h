#pragma once
// Location expressions: small immutable trees that say where a value lives or
// how an address is computed (a frame address, a saved register, a variable).
// Nodes are shared through counted handles; they are compared and ordered for
// the sorted containers of the call frame model, printed in assembler syntax
// inside CFI directives and as readable text.

#include "cfi/CfiNameTable.h"
#include "util/GeRcObject.h"

#include <cstdint>
#include <iosfwd>

class OgLocationExpr;
class OgLocationExprVisitor;
class OgLocationRegister;
class OgLocationLiteral;
class OgLocationFrameAddress;
class OgLocationUnaryOp;
class OgLocationBinaryOp;
class OgLocationTrinaryOp;
class OgLocationLoad;
class OgLocationCode;

// Counted handle of a location expression; copying adds a reference, the
// last release deletes the node.
class OgLocationExprRef {
public:
    OgLocationExprRef() = default;

    // Holds node (adding a reference), dropping what was held before.
    void Attach(const OgLocationExpr* node) { node_ = node; }
    // Drops the reference; the handle becomes null.
    void Release() { node_.ReleaseIfSet(); }

    const OgLocationExpr* Get() const { return node_.Get(); }
    const OgLocationExpr* operator->() const { return node_.Get(); }
    const OgLocationExpr& operator*() const { return *node_; }
    explicit operator bool() const { return !node_.IsNull(); }
    bool IsNull() const { return node_.IsNull(); }

    // A literal with high word 0 and the signed flag clear.
    static OgLocationExprRef MakeUnsignedLiteral(uint32_t value);
    // A literal with the value's sign extension as high word and the signed
    // flag set.
    static OgLocationExprRef MakeLiteral(int32_t value);
    static OgLocationExprRef MakeRegister(CfiNameRef resource);
    static OgLocationExprRef MakeFrameAddress(CfiNameRef frame);

    // The total order over expressions: null first (two nulls are
    // unordered), then by kind rank, then within the kind.
    friend bool operator<(const OgLocationExprRef& a, const OgLocationExprRef& b);

private:
    GeRcRef<const OgLocationExpr> node_;
};

class OgLocationExpr : public GeRcObjectShare {
public:
    // Unary operators.
    enum : int32_t { kUminus = 1, kComplement, kNot, kAbs };
    // Binary operators; kRshiftl fills with zeros, kRshifta with the sign.
    enum : int32_t {
        kAdd = 1,
        kSub,
        kMul,
        kDiv,
        kMod,
        kXor,
        kAnd,
        kOr,
        kLshift,
        kRshiftl,
        kRshifta,
        kEq,
        kNeq,
        kLt,
        kLe,
        kGt,
        kGe,
    };
    // The trinary operator: condition, then, else.
    enum : int32_t { kIf = 1 };

    // Prints a resource in the form the caller wants.
    class NameFilter {
    public:
        virtual ~NameFilter() = default;
        virtual void Print(std::ostream& os, CfiNameRef resource) const = 0;
    };
    class AsmPrinter;
    class Printer;

    ~OgLocationExpr() override = default;
    virtual void Accept(OgLocationExprVisitor& visitor) const = 0;
    virtual const OgLocationRegister* AsRegister() const { return nullptr; }
    virtual const OgLocationLiteral* AsLiteral() const { return nullptr; }
    virtual const OgLocationFrameAddress* AsFrameAddress() const { return nullptr; }
    virtual const OgLocationUnaryOp* AsUnaryOp() const { return nullptr; }
    virtual const OgLocationBinaryOp* AsBinaryOp() const { return nullptr; }
    virtual const OgLocationTrinaryOp* AsTrinaryOp() const { return nullptr; }
    virtual const OgLocationLoad* AsLoad() const { return nullptr; }
    virtual const OgLocationCode* AsCode() const { return nullptr; }
    // Structural equality; the signed flag of literals takes no part.
    virtual bool IsEqual(const OgLocationExprRef& other) const = 0;
    // Register 1, literal 2, frame address 3, unary 4, binary 5, trinary 6,
    // load 7.
    virtual int KindRank() const = 0;
    // Order against another node of the same kind.
    virtual bool Less(const OgLocationExprRef& other) const;

    // Each returns a new node that the caller owns.
    static OgLocationExprRef MakeRegister(CfiNameRef resource);
    static OgLocationExprRef MakeLiteral(uint32_t low, uint32_t high);
    static OgLocationExprRef MakeSignedLiteral(uint32_t low, uint32_t high);
    static OgLocationExprRef MakeFrameAddress(CfiNameRef frame);
    static OgLocationExprRef MakeUnaryOp(int32_t op, const OgLocationExprRef& operand);
    static OgLocationExprRef MakeBinaryOp(int32_t op, const OgLocationExprRef& left,
                                          const OgLocationExprRef& right);
    static OgLocationExprRef MakeTrinaryOp(int32_t op, const OgLocationExprRef& condition,
                                           const OgLocationExprRef& then,
                                           const OgLocationExprRef& otherwise);
    static OgLocationExprRef MakeLoad(const OgLocationExprRef& address, uint8_t size,
                                      int32_t segmentType);

    // Assembler syntax, as CFI directives write it; registers go through the
    // filter when there is one.
    static void PrintAsm(const OgLocationExpr& e, std::ostream& os,
                         const NameFilter* filter = nullptr);
    // Readable text with infix operators.
    static void ToText(const OgLocationExpr& e, std::ostream& os);

    // Three-way order of two expressions, either of which may be null; 0
    // exactly when both are null or the expressions are equal.
    static int Compare(const OgLocationExpr* a, const OgLocationExpr* b);

protected:
    // Three-way order against another node of the same kind.
    virtual int CompareSameKind(const OgLocationExpr& other) const = 0;
};

class OgLocationExprVisitor {
public:
    virtual ~OgLocationExprVisitor() = default;
    virtual void Visit(const OgLocationCode& e) = 0;
    virtual void Visit(const OgLocationLoad& e) = 0;
    virtual void Visit(const OgLocationTrinaryOp& e) = 0;
    virtual void Visit(const OgLocationBinaryOp& e) = 0;
    virtual void Visit(const OgLocationUnaryOp& e) = 0;
    virtual void Visit(const OgLocationFrameAddress& e) = 0;
    virtual void Visit(const OgLocationLiteral& e) = 0;
    virtual void Visit(const OgLocationRegister& e) = 0;
};

class OgLocationRegister : public OgLocationExpr {
public:
    explicit OgLocationRegister(CfiNameRef resource) : resource_(resource) {}
    CfiNameRef Resource() const { return resource_; }

    void Accept(OgLocationExprVisitor& visitor) const override { visitor.Visit(*this); }
    const OgLocationRegister* AsRegister() const override { return this; }
    bool IsEqual(const OgLocationExprRef& other) const override;
    int KindRank() const override { return 1; }
    int CompareSameKind(const OgLocationExpr& other) const override;

private:
    CfiNameRef resource_;
};

class OgLocationLiteral : public OgLocationExpr {
public:
    OgLocationLiteral(uint32_t low, uint32_t high, bool isSigned)
        : low_(low), high_(high), signed_(isSigned) {}
    uint32_t Low() const { return low_; }
    uint32_t High() const { return high_; }
    bool IsSigned() const { return signed_; }
    uint64_t Value() const { return uint64_t(high_) << 32 | low_; }

    void Accept(OgLocationExprVisitor& visitor) const override { visitor.Visit(*this); }
    const OgLocationLiteral* AsLiteral() const override { return this; }
    bool IsEqual(const OgLocationExprRef& other) const override;
    int KindRank() const override { return 2; }
    int CompareSameKind(const OgLocationExpr& other) const override;

private:
    uint32_t low_;
    uint32_t high_;
    bool signed_;
};

class OgLocationFrameAddress : public OgLocationExpr {
public:
    explicit OgLocationFrameAddress(CfiNameRef frame) : frame_(frame) {}
    CfiNameRef Frame() const { return frame_; }

    void Accept(OgLocationExprVisitor& visitor) const override { visitor.Visit(*this); }
    const OgLocationFrameAddress* AsFrameAddress() const override { return this; }
    bool IsEqual(const OgLocationExprRef& other) const override;
    int KindRank() const override { return 3; }
    int CompareSameKind(const OgLocationExpr& other) const override;

private:
    CfiNameRef frame_;
};

class OgLocationUnaryOp : public OgLocationExpr {
public:
    OgLocationUnaryOp(int32_t op, const OgLocationExprRef& operand) : op_(op), operand_(operand) {}
    int32_t Op() const { return op_; }
    const OgLocationExprRef& Operand() const { return operand_; }

    void Accept(OgLocationExprVisitor& visitor) const override { visitor.Visit(*this); }
    const OgLocationUnaryOp* AsUnaryOp() const override { return this; }
    bool IsEqual(const OgLocationExprRef& other) const override;
    int KindRank() const override { return 4; }
    int CompareSameKind(const OgLocationExpr& other) const override;

private:
    int32_t op_;
    OgLocationExprRef operand_;
};

class OgLocationBinaryOp : public OgLocationExpr {
public:
    OgLocationBinaryOp(int32_t op, const OgLocationExprRef& left, const OgLocationExprRef& right)
        : op_(op), left_(left), right_(right) {}
    int32_t Op() const { return op_; }
    const OgLocationExprRef& Left() const { return left_; }
    const OgLocationExprRef& Right() const { return right_; }

    void Accept(OgLocationExprVisitor& visitor) const override { visitor.Visit(*this); }
    const OgLocationBinaryOp* AsBinaryOp() const override { return this; }
    bool IsEqual(const OgLocationExprRef& other) const override;
    int KindRank() const override { return 5; }
    int CompareSameKind(const OgLocationExpr& other) const override;

private:
    int32_t op_;
    OgLocationExprRef left_;
    OgLocationExprRef right_;
};

class OgLocationTrinaryOp : public OgLocationExpr {
public:
    OgLocationTrinaryOp(int32_t op, const OgLocationExprRef& condition,
                        const OgLocationExprRef& then, const OgLocationExprRef& otherwise)
        : op_(op), condition_(condition), then_(then), else_(otherwise) {}
    int32_t Op() const { return op_; }
    const OgLocationExprRef& Condition() const { return condition_; }
    const OgLocationExprRef& Then() const { return then_; }
    const OgLocationExprRef& Else() const { return else_; }

    void Accept(OgLocationExprVisitor& visitor) const override { visitor.Visit(*this); }
    const OgLocationTrinaryOp* AsTrinaryOp() const override { return this; }
    bool IsEqual(const OgLocationExprRef& other) const override;
    int KindRank() const override { return 6; }
    int CompareSameKind(const OgLocationExpr& other) const override;

private:
    int32_t op_;
    OgLocationExprRef condition_;
    OgLocationExprRef then_;
    OgLocationExprRef else_;
};

class OgLocationLoad : public OgLocationExpr {
public:
    OgLocationLoad(const OgLocationExprRef& address, uint8_t size, int32_t segmentType)
        : address_(address), size_(size), segmentType_(segmentType) {}
    const OgLocationExprRef& Address() const { return address_; }
    // The number of bytes loaded.
    uint8_t Size() const { return size_; }
    int32_t SegmentType() const { return segmentType_; }

    void Accept(OgLocationExprVisitor& visitor) const override { visitor.Visit(*this); }
    const OgLocationLoad* AsLoad() const override { return this; }
    bool IsEqual(const OgLocationExprRef& other) const override;
    int KindRank() const override { return 7; }
    int CompareSameKind(const OgLocationExpr& other) const override;

private:
    OgLocationExprRef address_;
    uint8_t size_;
    int32_t segmentType_;
};

// An expression given as DWARF expression bytes. The compiler makes none;
// the visitors still take one.
class OgLocationCode : public OgLocationExpr {
public:
    void Accept(OgLocationExprVisitor& visitor) const override { visitor.Visit(*this); }
    const OgLocationCode* AsCode() const override { return this; }
    // The operators by name, separated by blanks.
    virtual void PrintOperators(std::ostream& os) const = 0;
};

// Assembler syntax: operators as words applied to their operands in
// parentheses ("add(CFA_SP, 4)").
class OgLocationExpr::AsmPrinter : public OgLocationExprVisitor {
public:
    AsmPrinter(std::ostream& os, const NameFilter* filter) : os_(os), filter_(filter) {}
    void Visit(const OgLocationCode& e) override;
    void Visit(const OgLocationLoad& e) override;
    void Visit(const OgLocationTrinaryOp& e) override;
    void Visit(const OgLocationBinaryOp& e) override;
    void Visit(const OgLocationUnaryOp& e) override;
    void Visit(const OgLocationFrameAddress& e) override;
    void Visit(const OgLocationLiteral& e) override;
    void Visit(const OgLocationRegister& e) override;

private:
    std::ostream& os_;
    const NameFilter* filter_;
};

// Readable text: infix operators with the parentheses that their precedences
// need. Each node is printed by a Sub that knows the precedence of the place
// it is printed in.
class OgLocationExpr::Printer {
public:
    explicit Printer(std::ostream& os) : os_(os) {}
    void Print(const OgLocationExpr& e) { Print(e, 0); }

    class Sub : public OgLocationExprVisitor {
    public:
        Sub(Printer& printer, int precedence) : printer_(printer), precedence_(precedence) {}
        void Visit(const OgLocationCode& e) override;
        void Visit(const OgLocationLoad& e) override;
        void Visit(const OgLocationTrinaryOp& e) override;
        void Visit(const OgLocationBinaryOp& e) override;
        void Visit(const OgLocationUnaryOp& e) override;
        void Visit(const OgLocationFrameAddress& e) override;
        void Visit(const OgLocationLiteral& e) override;
        void Visit(const OgLocationRegister& e) override;

    private:
        Printer& printer_;
        int precedence_;
    };

private:
    void Print(const OgLocationExpr& e, int precedence);
    std::ostream& os_;
};
