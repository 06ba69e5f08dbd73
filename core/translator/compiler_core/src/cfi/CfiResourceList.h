#pragma once
// The storage of a value as a shared list of call frame resources (a
// register, both registers of a pair), as the code generator and the debug
// information describe it.

#include "cfi/CfiNameTable.h"
#include "util/GeRcObject.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

class CfiResourceList : public GeRcObjectShare {
public:
    explicit CfiResourceList(std::vector<CfiNameRef> resources, uint8_t flag = 0,
                             uint32_t number = 0)
        : resources_(std::move(resources)), flag_(flag), number_(number) {}

    size_t Count() const { return resources_.size(); }
    CfiNameRef Resource(size_t i) const { return resources_[i]; }
    uint8_t Flag() const { return flag_; }
    uint32_t Number() const { return number_; }
    // The same resources in the same order.
    bool Equals(const CfiResourceList& other) const { return !Less(other) && !other.Less(*this); }
    bool Less(const CfiResourceList& other) const {
        return std::lexicographical_compare(
            resources_.begin(), resources_.end(), other.resources_.begin(),
            other.resources_.end(), [](CfiNameRef a, CfiNameRef b) { return a.Less(b); });
    }

    struct ListLess {
        bool operator()(const std::vector<CfiNameRef>& a, const std::vector<CfiNameRef>& b) const {
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                [](CfiNameRef x, CfiNameRef y) { return x.Less(y); });
        }
    };
    using InternMap = std::map<std::vector<CfiNameRef>, GeRcRef<const CfiResourceList>, ListLess>;

    // No resources, flag 0, number 0.
    static GeRcRef<const CfiResourceList> MakeEmpty() { return new CfiResourceList({}); }
    // The value of an equal list already in the map, or a new one (flag 0,
    // number -1) entered there.
    static GeRcRef<const CfiResourceList> Intern(InternMap& map,
                                                 const std::vector<CfiNameRef>& resources) {
        GeRcRef<const CfiResourceList>& value = map[resources];
        if (!value)
            value = new CfiResourceList(resources, 0, 0xFFFFFFFFu);
        return value;
    }

private:
    std::vector<CfiNameRef> resources_;
    uint8_t flag_;
    uint32_t number_;
};
