#pragma once

// Base of immutable objects shared by many owners, with an intrusive count.
// A new object (also a copy) starts with count 0; it is deleted when the count
// drops from 1 to 0.
class GeRcObjectShare {
public:
    GeRcObjectShare() = default;
    GeRcObjectShare(const GeRcObjectShare&) : count_(0) {}
    GeRcObjectShare& operator=(const GeRcObjectShare&) { return *this; }
    virtual ~GeRcObjectShare() = default;

    void AddRef() const { ++count_; }
    void Release() const {
        if (--count_ == 0)
            delete this;
    }
    bool IsShared() const { return count_ > 1; }
    int RefCount() const { return count_; }

private:
    mutable int count_ = 0;
};

// Counted pointer to a GeRcObjectShare (or a class derived from it).
template <class T> class GeRcRef {
public:
    GeRcRef() = default;
    GeRcRef(T* p) : p_(p) { AddRefIfSet(); }
    GeRcRef(const GeRcRef& other) : p_(other.p_) { AddRefIfSet(); }
    GeRcRef(GeRcRef&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    ~GeRcRef() { ReleaseIfSet(); }

    GeRcRef& operator=(T* p) {
        if (p != p_) {
            if (p)
                p->AddRef();
            ReleaseIfSet();
            p_ = p;
        }
        return *this;
    }
    GeRcRef& operator=(const GeRcRef& other) { return *this = other.p_; }
    GeRcRef& operator=(GeRcRef&& other) noexcept {
        if (this != &other) {
            ReleaseIfSet();
            p_ = other.p_;
            other.p_ = nullptr;
        }
        return *this;
    }

    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool IsNull() const { return p_ == nullptr; }

    void ReleaseIfSet() {
        if (p_)
            p_->Release();
        p_ = nullptr;
    }

private:
    void AddRefIfSet() {
        if (p_)
            p_->AddRef();
    }
    T* p_ = nullptr;
};
