#pragma once
// A deferred call of a visitor operation: the operation and copies of its
// arguments, replayed later on whatever visitor is given.

#include <tuple>
#include <utility>

template <class Visitor> class OgHolderInterface {
public:
    virtual ~OgHolderInterface() = default;
    virtual void Apply(Visitor& visitor) const = 0;
};

template <class Visitor, class... Args> class OgHolder : public OgHolderInterface<Visitor> {
public:
    using Operation = void (Visitor::*)(Args...);
    explicit OgHolder(Operation operation, Args... args)
        : operation_(operation), args_(std::move(args)...) {}
    void Apply(Visitor& visitor) const override {
        std::apply([&](const auto&... a) { (visitor.*operation_)(a...); }, args_);
    }

private:
    Operation operation_;
    std::tuple<std::decay_t<Args>...> args_;
};

template <class Visitor, class A> using OgHolder1 = OgHolder<Visitor, A>;
template <class Visitor, class A, class B> using OgHolder2 = OgHolder<Visitor, A, B>;
template <class Visitor, class A, class B, class C> using OgHolder3 = OgHolder<Visitor, A, B, C>;
template <class Visitor, class A, class B, class C, class D>
using OgHolder4 = OgHolder<Visitor, A, B, C, D>;
template <class Visitor, class A, class B, class C, class D, class E>
using OgHolder5 = OgHolder<Visitor, A, B, C, D, E>;
