#pragma once

// Objects that are held by one owner at a time and swept in one pass when
// nobody holds them: a container keeps its free objects in an intrusive list,
// and CollectAllGarbage deletes the free objects of every live container.

#include <cstddef>
#include <vector>

class TtGCContainerBase {
public:
    // Enters the registry.
    TtGCContainerBase();
    TtGCContainerBase(const TtGCContainerBase&) = delete;
    TtGCContainerBase& operator=(const TtGCContainerBase&) = delete;
    // Leaves the registry; the objects still listed are not deleted.
    virtual ~TtGCContainerBase();
    // Deletes every free object; answers how many.
    virtual size_t Collect() = 0;
};

// The live containers, in the order they were made.
class TtGCContainerRegistry {
public:
    static std::vector<TtGCContainerBase*>& Containers();
};

// Calls Collect on every container of the registry.
void CollectAllGarbage();

// The links an object needs to sit in a container's free list.
class TtGCObject {
public:
    bool IsFree() const { return gcFree_; }

private:
    template <class T> friend class TtGarbageCollectorContainer;
    TtGCObject* gcPrev_ = nullptr;
    TtGCObject* gcNext_ = nullptr;
    bool gcFree_ = false;
};

// The free set of objects of class T (T derives from TtGCObject and is
// deleted through T's virtual destructor). Insertion, removal and the test
// are constant time; nothing depends on object addresses.
template <class T> class TtGarbageCollectorContainer : public TtGCContainerBase {
public:
    void Insert(T* object) {
        TtGCObject* o = object;
        if (o->gcFree_)
            return;
        o->gcFree_ = true;
        o->gcPrev_ = nullptr;
        o->gcNext_ = head_;
        if (head_)
            head_->gcPrev_ = o;
        head_ = o;
        ++count_;
    }
    void Remove(T* object) {
        TtGCObject* o = object;
        if (!o->gcFree_)
            return;
        if (o->gcPrev_)
            o->gcPrev_->gcNext_ = o->gcNext_;
        else
            head_ = o->gcNext_;
        if (o->gcNext_)
            o->gcNext_->gcPrev_ = o->gcPrev_;
        o->gcPrev_ = o->gcNext_ = nullptr;
        o->gcFree_ = false;
        --count_;
    }
    bool Contains(const T* object) const { return static_cast<const TtGCObject*>(object)->gcFree_; }
    size_t FreeCount() const { return count_; }

    // Deleting an object removes it from the list (its destructor calls
    // Remove); objects that a deleted one gives back join the list and are
    // deleted in the same pass.
    size_t Collect() override {
        size_t deleted = 0;
        while (head_) {
            T* object = static_cast<T*>(head_);
            delete object;
            ++deleted;
        }
        return deleted;
    }

private:
    TtGCObject* head_ = nullptr;
    size_t count_ = 0;
};
