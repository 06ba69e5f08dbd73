#pragma once
// Stand-in: the register list of a register location, as far as the variable
// locations and their writers use it; the resources of the call frame model
// are not built yet, so a resource is known by its name only.

#include "util/GeRcObject.h"

#include <cstdint>
#include <string>
#include <vector>

class CfiResourceList : public GeRcObjectShare {
public:
    explicit CfiResourceList(std::vector<std::string> resources, uint8_t flag = 0,
                             uint32_t value = 0)
        : resources_(std::move(resources)), flag_(flag), value_(value) {}

    size_t Count() const { return resources_.size(); }
    const std::string& Resource(size_t i) const { return resources_[i]; }
    uint8_t Flag() const { return flag_; }
    uint32_t Value() const { return value_; }
    // The same resources in the same order.
    bool Equals(const CfiResourceList& other) const { return resources_ == other.resources_; }
    bool Less(const CfiResourceList& other) const { return resources_ < other.resources_; }

private:
    std::vector<std::string> resources_;
    uint8_t flag_;
    uint32_t value_;
};
