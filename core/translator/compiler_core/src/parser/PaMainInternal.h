#pragma once

// Callbacks run once at the end of a compilation that ended with exit code 0.
namespace PaMainInternal {
class Handle {
public:
    virtual ~Handle() = default;
    virtual void Callback() = 0;
};
} // namespace PaMainInternal
