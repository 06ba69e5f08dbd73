#pragma once
// Stand-in: the call frame information of a block of code as a segment part
// keeps it; the rows, common blocks and names tables are not built yet.

#include <string>
#include <vector>

class OgCallFrameInfo {
public:
    OgCallFrameInfo() = default;
    // A private copy of the data and of the row data.
    OgCallFrameInfo(const OgCallFrameInfo& other) = default;
    virtual ~OgCallFrameInfo() = default;

    // The row data's mark flag.
    bool Marked() const { return marked_; }
    void SetMarked() { marked_ = true; }

private:
    bool marked_ = false;
};

// A cross-call routine that a block of call frame information refers to.
struct OgLabelSource {
    std::string name;
};
