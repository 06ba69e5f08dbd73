#pragma once
// The concrete value-number classes, their dictionaries and the operator
// factories. Only the flow analysis' own sources and tests include this.

#include "lowlevel/flow/EctPooledObject.h"
#include "lowlevel/flow/EctValueNumber.h"

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

// Links of an object in the bucket chain of its class' dictionary.
template <class T> struct EctDictionaryLinks {
    T* dictNext = nullptr;
    T* dictPrev = nullptr;
    uint32_t dictHash = 0;
};

// Makes objects of one class unique: a hash table of bucket chains linked
// in both directions through the objects themselves. The table doubles when
// it holds more objects than buckets, so a lookup stays short however many
// values are alive.
template <class T> class EctDictionary {
public:
    static constexpr uint32_t kInitialBuckets = 64;

    EctDictionary() : heads_(kInitialBuckets, nullptr) {}
    EctDictionary(const EctDictionary&) = delete;
    EctDictionary& operator=(const EctDictionary&) = delete;

    // The first object of the hash's bucket with that hash that `match` accepts.
    template <class Match> T* Find(uint32_t hash, Match match) const {
        for (T* node = heads_[IndexOf(hash)]; node; node = node->dictNext) {
            if (node->dictHash == hash && match(*node))
                return node;
        }
        return nullptr;
    }

    void Insert(T* node) {
        if (size_ >= heads_.size())
            Grow();
        Link(node);
        ++size_;
    }

    void Remove(T* node) {
        T*& head = heads_[IndexOf(node->dictHash)];
        if (head != node && !node->dictPrev)
            return; // not in the table
        if (head == node)
            head = node->dictNext;
        if (node->dictPrev)
            node->dictPrev->dictNext = node->dictNext;
        if (node->dictNext)
            node->dictNext->dictPrev = node->dictPrev;
        node->dictNext = node->dictPrev = nullptr;
        --size_;
    }

    size_t Size() const { return size_; }
    size_t BucketCount() const { return heads_.size(); }

private:
    // Fibonacci hashing: the high bits of the product pick the bucket, so
    // hashes that differ only in high bits still spread.
    uint32_t IndexOf(uint32_t hash) const {
        return static_cast<uint32_t>((static_cast<uint64_t>(hash) * 0x9E3779B97F4A7C15ull) >>
                                     (64 - shift_));
    }
    void Link(T* node) {
        T*& head = heads_[IndexOf(node->dictHash)];
        node->dictPrev = nullptr;
        node->dictNext = head;
        if (head)
            head->dictPrev = node;
        head = node;
    }
    void Grow() {
        std::vector<T*> old(heads_.size() * 2, nullptr);
        old.swap(heads_);
        ++shift_;
        // Old buckets in order, each chain from its head: the new chains get
        // an order that depends on the hashes only.
        for (T* head : old)
            for (T* node = head; node;) {
                T* next = node->dictNext;
                Link(node);
                node = next;
            }
    }

    std::vector<T*> heads_;
    uint32_t shift_ = 6;
    size_t size_ = 0;
};

// Every concrete kind of value number, for the equality double dispatch.
#define ECT_VALUE_NUMBER_KINDS(X)                                                                  \
    X(Cmp)                                                                                         \
    X(Crap) X(UCast) X(SCast) X(Asr) X(Lsr) X(Lsl) X(Xor) X(Ior) X(And) X(SMod) X(Mod) X(SDiv)     \
        X(Div) X(Mul) X(Sub) X(Add) X(Not) X(Inv) X(Neg) X(ExpressionBase) X(ChainValue)          \
            X(BaseAddr) X(LocValue) X(ConstValue) X(Top) X(Unknown)

namespace EctValueNumberFactory {

class Impl : public EctValueNumber {
public:
#define ECT_DECLARE_KIND(K) class K;
    ECT_VALUE_NUMBER_KINDS(ECT_DECLARE_KIND)
#undef ECT_DECLARE_KIND
    template <class Op> class Expression;

    using EctValueNumber::EctValueNumber;

    // Asks `other` whether it is of this number's kind and equal to it.
    virtual bool Accept(const Impl& other) const = 0;
#define ECT_DECLARE_EQUALS(K)                                                                      \
    virtual bool Equals##K(const K&) const {                                                       \
        return false;                                                                              \
    }
    ECT_VALUE_NUMBER_KINDS(ECT_DECLARE_EQUALS)
#undef ECT_DECLARE_EQUALS
};

// A value nothing is known of; equal only to itself.
class Impl::Unknown final : public Impl, public EctPooledObject<Unknown> {
public:
    explicit Unknown(int32_t width) : Impl(Kind::Unknown, width) {}
    void Delete() override { delete this; }
    std::string ToString(bool) const override { return "???"; }
    bool Accept(const Impl& other) const override { return other.EqualsUnknown(*this); }
    bool EqualsUnknown(const Unknown& other) const override { return &other == this; }

    using EctPooledObject<Unknown>::operator new;
    using EctPooledObject<Unknown>::operator delete;
};

// The evaluator's value of a register not reached yet.
class Impl::Top final : public Impl, public EctPooledObject<Top> {
public:
    explicit Top(int32_t width) : Impl(Kind::Top, width) {}
    void Delete() override { delete this; }
    std::string ToString(bool) const override { return "???"; }
    bool Accept(const Impl& other) const override { return other.EqualsTop(*this); }
    bool EqualsTop(const Top& other) const override { return &other == this; }

    using EctPooledObject<Top>::operator new;
    using EctPooledObject<Top>::operator delete;
};

// A known 64-bit constant; width 0, so it adapts to any width.
class Impl::ConstValue final : public Impl,
                               public EctDictionaryLinks<ConstValue>,
                               public EctPooledObject<ConstValue> {
public:
    static EctValueNumberRef Make(uint64_t value);
    static EctDictionary<ConstValue>& Dictionary();

    ~ConstValue() override;
    void Delete() override { delete this; }
    std::string ToString(bool hexConstants) const override;
    bool GetConstantInRange(int32_t& out, int32_t lo, int32_t hi) const override;
    int32_t GetConstantInt32(bool& overflow) const override;
    bool IsStatic() const override { return true; }
    uint32_t GetUnsignedBits() const override;
    uint32_t GetSignedBits() const override { return GetUnsignedBits() + 1; }
    bool Accept(const Impl& other) const override { return other.EqualsConstValue(*this); }
    bool EqualsConstValue(const ConstValue& other) const override {
        return other.constant_ == constant_;
    }

    using EctPooledObject<ConstValue>::operator new;
    using EctPooledObject<ConstValue>::operator delete;

private:
    explicit ConstValue(uint64_t value);
};

// A named base address, such as the stack pointer at the function's entry.
class Impl::BaseAddr final : public Impl,
                             public EctDictionaryLinks<BaseAddr>,
                             public EctPooledObject<BaseAddr> {
public:
    static EctValueNumberRef Make(int32_t width, const std::string& name, bool isStatic);
    static EctDictionary<BaseAddr>& Dictionary();

    ~BaseAddr() override;
    void Delete() override { delete this; }
    std::string ToString(bool) const override { return name_; }
    bool IsStatic() const override { return static_; }
    const std::string& GetBaseName() const override { return name_; }
    bool Accept(const Impl& other) const override { return other.EqualsBaseAddr(*this); }
    bool EqualsBaseAddr(const BaseAddr& other) const override {
        return other.width_ == width_ && other.name_ == name_;
    }

    using EctPooledObject<BaseAddr>::operator new;
    using EctPooledObject<BaseAddr>::operator delete;

private:
    BaseAddr(int32_t width, const std::string& name, bool isStatic);
    std::string name_;
    bool static_;
};

// A value the def-use analysis identifies by a set of chain numbers.
class Impl::ChainValue final : public Impl,
                               public EctDictionaryLinks<ChainValue>,
                               public EctPooledObject<ChainValue> {
public:
    static EctValueNumberRef Make(int32_t width, const std::set<uint32_t>& chains);
    // The same from serials in increasing order, without repeats.
    static EctValueNumberRef Make(int32_t width, const std::vector<uint32_t>& chains);
    // The same with the sum of the serials' mixes given: a phi whose inputs
    // come and go one at a time keeps the sum as they do, and a join of many
    // blocks is not hashed again at each change.
    static EctValueNumberRef Make(int32_t width, const std::vector<uint32_t>& chains,
                                  uint64_t mixSum);
    // A serial's share of the hash of a set: the hash is of the sum of the
    // shares, the same in whatever order the serials came.
    static uint64_t Mix(uint32_t serial) {
        uint64_t x = serial + 0x9E3779B97F4A7C15ull;
        x = (x ^ x >> 30) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ x >> 27) * 0x94D049BB133111EBull;
        return x ^ x >> 31;
    }
    static EctDictionary<ChainValue>& Dictionary();

    ~ChainValue() override;
    void Delete() override { delete this; }
    // "[0x1, 0x2A]".
    std::string ToString(bool) const override;
    const std::vector<uint32_t>& GetChain() const override { return chains_; }
    bool Accept(const Impl& other) const override { return other.EqualsChainValue(*this); }
    bool EqualsChainValue(const ChainValue& other) const override {
        return other.width_ == width_ && other.chains_ == chains_;
    }

    using EctPooledObject<ChainValue>::operator new;
    using EctPooledObject<ChainValue>::operator delete;

private:
    ChainValue(int32_t width, const std::vector<uint32_t>& chains);
    // In increasing order, without repeats: compared and hashed as a run.
    std::vector<uint32_t> chains_;
};

// The address of a code-generator location (a symbol, label or constant).
class Impl::LocValue final : public Impl,
                             public EctDictionaryLinks<LocValue>,
                             public EctPooledObject<LocValue> {
public:
    static EctValueNumberRef Make(int32_t width, const CgAddress& location);
    static EctDictionary<LocValue>& Dictionary();

    ~LocValue() override;
    void Delete() override { delete this; }
    std::string ToString(bool) const override;
    bool IsStatic() const override { return true; }
    CgAddress GetLocation() const override { return location_; }
    bool Accept(const Impl& other) const override { return other.EqualsLocValue(*this); }
    bool EqualsLocValue(const LocValue& other) const override {
        return other.width_ == width_ && other.location_ == location_;
    }

    using EctPooledObject<LocValue>::operator new;
    using EctPooledObject<LocValue>::operator delete;

private:
    LocValue(int32_t width, const CgAddress& location);
    CgAddress location_;
};

// An operator applied to one or two value numbers at a width in bits.
class Impl::ExpressionBase : public Impl {
public:
    ExpressionBase(int32_t op, int32_t width, const EctValueNumberRef& first,
                   const EctValueNumberRef& second);

    std::string ToString(bool hexConstants) const override;
    bool IsStatic() const override { return static_; }
    uint32_t TreeSize() const override { return treeSize_; }
    int32_t Precedence() const override;
    EctValueNumberRef Substitute(const EctValueNumberRef& from,
                                 const EctValueNumberRef& to) override;
    uint32_t GetUnsignedBits() const override;
    uint32_t GetSignedBits() const override;
    bool EqualsExpressionBase(const ExpressionBase& other) const override {
        return ExpressionEquals(other);
    }

    // Bit bounds computed once for the caches; the width by default.
    virtual uint32_t ComputeUnsignedBits() const { return static_cast<uint32_t>(width_); }
    virtual uint32_t ComputeSignedBits() const { return static_cast<uint32_t>(width_); }

    bool ExpressionEquals(const ExpressionBase& other) const {
        return op_ == other.op_ && width_ == other.width_ && first_.Get() == other.first_.Get() &&
               second_.Get() == other.second_.Get();
    }

    // The printing precedence of an operator code; 255 after an internal error.
    static int32_t PrecedenceOf(int32_t op);

protected:
    bool static_;
    uint32_t treeSize_;
    mutable int32_t unsignedBits_ = -1;
    mutable int32_t signedBits_ = -1;
};

// The members every operator class shares: its dictionary, its pool, finding
// or making a node, and destruction.
template <class Op>
class Impl::Expression : public Impl::ExpressionBase,
                         public EctDictionaryLinks<Op>,
                         public EctPooledObject<Op> {
public:
    static EctDictionary<Op>& Dictionary() {
        // Lives until the process ends, so nodes released late still find it.
        static EctDictionary<Op>* dictionary = new EctDictionary<Op>;
        return *dictionary;
    }

    // The unique node of the key, made when missing.
    static EctValueNumberRef FindOrCreate(int32_t op, int32_t width, const EctValueNumberRef& a,
                                          const EctValueNumberRef& b) {
        // Each part multiplied by its own odd constant: a plain exclusive or
        // of the operands' serials gives every pair (n, n + 1) one hash.
        uint64_t key = Identity(a) * 0x9E3779B97F4A7C15ull ^ Identity(b) * 0xC2B2AE3D27D4EB4Full ^
                       (static_cast<uint64_t>(static_cast<uint32_t>(op)) << 32 |
                        static_cast<uint32_t>(width)) *
                           0x165667B19E3779F9ull;
        uint32_t hash = static_cast<uint32_t>(key ^ key >> 32);
        Op* found = Dictionary().Find(hash, [&](const Op& node) {
            return node.GetOperator() == op && node.GetWidth() == width &&
                   node.first_.Get() == a.Get() && node.second_.Get() == b.Get();
        });
        if (found)
            return EctValueNumberRef(found);
        Op* node = new Op(op, width, a, b);
        node->dictHash = hash;
        Dictionary().Insert(node);
        return EctValueNumberRef(node);
    }

    Expression(int32_t op, int32_t width, const EctValueNumberRef& a, const EctValueNumberRef& b)
        : ExpressionBase(op, width, a, b) {}

    void Delete() override { delete static_cast<Op*>(this); }
    bool Accept(const Impl& other) const override {
        return Op::Dispatch(other, static_cast<const Op&>(*this));
    }

    using EctPooledObject<Op>::operator new;
    using EctPooledObject<Op>::operator delete;

private:
    static uint64_t Identity(const EctValueNumberRef& v) { return v ? v->Serial() : 0; }
};

#define ECT_OPERATOR_CLASS(K, BODY)                                                                \
    class Impl::K final : public Impl::Expression<K> {                                             \
    public:                                                                                        \
        using Expression<K>::Expression;                                                           \
        ~K() override { Dictionary().Remove(this); }                                               \
        static bool Dispatch(const Impl& other, const K& self) { return other.Equals##K(self); }   \
        bool Equals##K(const K& other) const override { return ExpressionEquals(other); }          \
        BODY                                                                                       \
    };

#define ECT_UNSIGNED_BITS uint32_t ComputeUnsignedBits() const override;
#define ECT_SIGNED_BITS uint32_t ComputeSignedBits() const override;

ECT_OPERATOR_CLASS(Not, )
ECT_OPERATOR_CLASS(Inv, )
ECT_OPERATOR_CLASS(Neg, )
ECT_OPERATOR_CLASS(Mul, ECT_UNSIGNED_BITS ECT_SIGNED_BITS)
ECT_OPERATOR_CLASS(Div, )
ECT_OPERATOR_CLASS(SDiv, )
ECT_OPERATOR_CLASS(Mod, )
ECT_OPERATOR_CLASS(SMod, )
ECT_OPERATOR_CLASS(Add, ECT_SIGNED_BITS)
ECT_OPERATOR_CLASS(Sub, ECT_SIGNED_BITS)
ECT_OPERATOR_CLASS(And, ECT_UNSIGNED_BITS ECT_SIGNED_BITS)
ECT_OPERATOR_CLASS(Ior, ECT_UNSIGNED_BITS ECT_SIGNED_BITS)
ECT_OPERATOR_CLASS(Xor, )
ECT_OPERATOR_CLASS(Lsl, ECT_UNSIGNED_BITS)
ECT_OPERATOR_CLASS(Lsr, ECT_UNSIGNED_BITS)
ECT_OPERATOR_CLASS(Asr, ECT_SIGNED_BITS)
ECT_OPERATOR_CLASS(Cmp, )
ECT_OPERATOR_CLASS(
    SCast, ECT_SIGNED_BITS std::string ToString(bool hexConstants) const override;
    bool IsStatic() const override { return false; })
ECT_OPERATOR_CLASS(
    UCast, ECT_UNSIGNED_BITS std::string ToString(bool hexConstants) const override;
    bool IsStatic() const override { return false; })
ECT_OPERATOR_CLASS(
    Crap, bool IsStatic() const override { return false; })

#undef ECT_UNSIGNED_BITS
#undef ECT_SIGNED_BITS
#undef ECT_OPERATOR_CLASS

using Ref = EctValueNumberRef;

// A unary operator's steps, tried in this order by EctValueNumber::Create:
// Fold (a constant operand becomes the folded constant; true when it did),
// Simplify and Canonicalize (each answers the operand itself when no rule
// applies), then Create (find or make the node).
class UnaryFactory : public EctValueConstants {
public:
    virtual ~UnaryFactory() = default;
    virtual Ref Create(int32_t op, const Ref& x) const = 0;
    virtual bool Fold(Ref& x) const = 0;
    virtual Ref Simplify(const Ref& x) const { return x; }
    virtual Ref Canonicalize(const Ref& x) const { return x; }
};

class NotFactory final : public UnaryFactory {
public:
    Ref Create(int32_t op, const Ref& x) const override;
    bool Fold(Ref& x) const override;
    Ref Canonicalize(const Ref& x) const override;
};

class InvFactory final : public UnaryFactory {
public:
    Ref Create(int32_t op, const Ref& x) const override;
    bool Fold(Ref& x) const override;
    Ref Simplify(const Ref& x) const override;
};

class NegFactory final : public UnaryFactory {
public:
    Ref Create(int32_t op, const Ref& x) const override;
    bool Fold(Ref& x) const override;
    Ref Simplify(const Ref& x) const override;
};

// How many ors deep a constant mask is moved into their operands; deeper
// ones keep the mask outside.
inline constexpr int32_t kMaskDistributionDepth = 64;

// A binary operator's steps; the creation loop calls Fold, Prepare, Simplify
// and Create until one gives a value number. Fold folds two constant operands
// (the loop asks it only for those); Prepare and Simplify rewrite the operator
// code and operands in place; Simplify returns a number only with the final
// answer.
class BinaryFactory : public EctValueConstants {
public:
    virtual ~BinaryFactory() = default;
    virtual Ref Fold(int32_t op, int32_t width, const Ref& x, const Ref& y) const;
    virtual void Prepare(int32_t& op, int32_t width, Ref& x, Ref& y) const;
    virtual Ref Simplify(int32_t& op, int32_t width, Ref& x, Ref& y) const;
    virtual Ref Create(int32_t op, int32_t width, const Ref& x, const Ref& y) const = 0;
    virtual bool IsCommutative() const { return false; }
};

#define ECT_FACTORY(Name, Node, Commutative, Members)                                              \
    class Name final : public BinaryFactory {                                                      \
    public:                                                                                        \
        Ref Create(int32_t op, int32_t width, const Ref& x, const Ref& y) const override {         \
            return Impl::Node::FindOrCreate(op, width, x, y);                                      \
        }                                                                                          \
        bool IsCommutative() const override { return Commutative; }                                \
        Members                                                                                    \
    };

#define ECT_PREPARE void Prepare(int32_t& op, int32_t width, Ref& x, Ref& y) const override;
#define ECT_SIMPLIFY Ref Simplify(int32_t& op, int32_t width, Ref& x, Ref& y) const override;

ECT_FACTORY(MulFactory, Mul, true, ECT_PREPARE ECT_SIMPLIFY)
ECT_FACTORY(DivFactory, Div, false, ECT_PREPARE ECT_SIMPLIFY)
ECT_FACTORY(ModFactory, Mod, false, ECT_PREPARE ECT_SIMPLIFY)
ECT_FACTORY(SDivFactory, SDiv, false, ECT_PREPARE ECT_SIMPLIFY)
ECT_FACTORY(SModFactory, SMod, false, ECT_PREPARE ECT_SIMPLIFY)
ECT_FACTORY(AddFactory, Add, true, ECT_PREPARE ECT_SIMPLIFY)
ECT_FACTORY(SubFactory, Sub, false, ECT_PREPARE ECT_SIMPLIFY)
ECT_FACTORY(AndFactory, And, true, ECT_PREPARE ECT_SIMPLIFY)
ECT_FACTORY(IorFactory, Ior, true, ECT_PREPARE ECT_SIMPLIFY)
ECT_FACTORY(XorFactory, Xor, true, ECT_PREPARE ECT_SIMPLIFY)
ECT_FACTORY(LslFactory, Lsl, false, ECT_PREPARE ECT_SIMPLIFY)
ECT_FACTORY(LsrFactory, Lsr, false, ECT_PREPARE ECT_SIMPLIFY)
ECT_FACTORY(AsrFactory, Asr, false, ECT_PREPARE ECT_SIMPLIFY)
ECT_FACTORY(CmpFactory, Cmp, true, ECT_PREPARE ECT_SIMPLIFY)
ECT_FACTORY(SCastFactory, SCast, false, ECT_SIMPLIFY)
ECT_FACTORY(UCastFactory, UCast, false, ECT_SIMPLIFY)
ECT_FACTORY(
    CrapFactory, Crap, false,
    Ref Fold(int32_t, int32_t, const Ref&, const Ref&) const override { return {}; })

#undef ECT_PREPARE
#undef ECT_SIMPLIFY
#undef ECT_FACTORY

// Shared steps of the factories.

// A constant first operand goes second; two non-constants are ordered by
// creation. True when the operands were exchanged.
inline bool OrderOperands(int32_t op, Ref& x, Ref& y);
// (u op c1) op c2 becomes u op (c1 op c2); x op (v op c) becomes (x op v) op c.
inline void Reassociate(int32_t op, int32_t width, Ref& x, Ref& y);
// A constant operand becomes its low `width` bits (nothing for width 0).
inline void MaskConstantToWidth(int32_t width, Ref& x);
// v = f * g: a * b, a << k as a * 2^k, else v * 1.
void SplitFactor(const Ref& v, int32_t width, Ref& f, Ref& g);

// Pattern helpers of the rules.
inline bool IsConst(const Ref& v) {
    return v && v->IsConstant();
}
inline bool IsOp(const Ref& v, int32_t op) {
    return v && v->IsOperator(op);
}
inline uint64_t ConstOf(const Ref& v) {
    return v->GetConstant();
}
inline Ref K(uint64_t value) {
    return EctValueNumber::MakeConstantData(value);
}
inline const Ref& A(const Ref& v) {
    return v->FirstOperand();
}
inline const Ref& B(const Ref& v) {
    return v->SecondOperand();
}
inline bool Same(const Ref& a, const Ref& b) {
    return EctValueNumberRef::IsSame(a, b);
}
// v is an `op` node whose second operand is a constant.
inline bool IsOpConst(const Ref& v, int32_t op) {
    return IsOp(v, op) && IsConst(B(v));
}
// The constant in [lo, hi] that v holds, or false.
inline bool ConstIn(const Ref& v, int64_t lo, int64_t hi, int64_t& out);
inline int32_t Width(const Ref& v) {
    return v->GetWidth();
}
inline Ref Make(int32_t op, const Ref& p, const Ref& q) {
    return EctValueNumber::CreateBinary(op, p, q);
}
inline Ref MakeW(int32_t op, int32_t width, const Ref& p, const Ref& q) {
    return EctValueNumber::CreateBinaryWidth(op, width, p, q);
}
inline Ref Eval(int32_t op, int32_t width, const Ref& p, const Ref& q) {
    return EctValueNumber::FoldConstants(op, width, p, q);
}
// Mask width of a constant: k for 2^k - 1 with k at least 1, else -1.
inline int32_t LowMaskWidth(const Ref& v) {
    int32_t k = v ? v->GetMaskWidth() : -1;
    return k >= 1 ? k : -1;
}

// The shared steps are inline: every factory request runs several of them.

inline bool ConstIn(const Ref& v, int64_t lo, int64_t hi, int64_t& out) {
    if (!IsConst(v))
        return false;
    uint64_t c = ConstOf(v);
    if (c > static_cast<uint64_t>(INT64_MAX))
        return false;
    int64_t s = static_cast<int64_t>(c);
    if (s < lo || s > hi)
        return false;
    out = s;
    return true;
}

inline bool OrderOperands(int32_t, Ref& x, Ref& y) {
    bool swapped = false;
    if (IsConst(x) && !IsConst(y)) {
        std::swap(x, y);
        swapped = true;
    }
    if (!IsConst(x) && !IsConst(y) && x->Serial() > y->Serial()) {
        std::swap(x, y);
        swapped = !swapped;
    }
    return swapped;
}

inline void Reassociate(int32_t op, int32_t width, Ref& x, Ref& y) {
    if (IsConst(y) && IsOpConst(x, op)) {
        y = Eval(op, width, B(x), y);
        x = Ref(A(x));
    }
    if (IsOpConst(y, op) && !IsConst(A(y)) && !IsConst(x)) {
        Ref c = B(y);
        x = MakeW(op, width, x, A(y));
        y = c;
    }
}

inline void MaskConstantToWidth(int32_t width, Ref& x) {
    if (!IsConst(x) || width == 0)
        return;
    // Constants are unique: one already inside the width stays as it is.
    uint64_t c = ConstOf(x);
    if ((c & EctBits::Mask(width)) != c)
        x = K(c & EctBits::Mask(width));
}

} // namespace EctValueNumberFactory
