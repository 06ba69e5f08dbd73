#pragma once

// A label of its own name, as the graph's labels get one; shared by the MAXQ
// unit tests and the flowdrive tool.

#include "lowlevel/graph/EbkLabel.h"
#include "output/OgAsmLabel.h"

#include <cstdint>
#include <string>

// A label of its own name, as the graph's labels get one.
class NamedLabel : public OgAsmLabel {
public:
    explicit NamedLabel(std::string name) : name_(std::move(name)) { label.nameObject = this; }
    const std::string& AsmName() override { return name_; }
    const std::string& Name() const override { return name_; }
    uint8_t IsExternal() const override { return 0; }
    uint8_t IsUsed() const override { return 1; }

    EbkLabel label;

private:
    std::string name_;
};
