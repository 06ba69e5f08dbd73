#pragma once
// Stand-in: the code node of the instruction graph, as far as an instruction
// reads it when it is assembled: the byte size the graph gave it.

#include <cstdint>

class EbkCodeNode;

class EbkNode {
public:
    virtual ~EbkNode() = default;
    virtual EbkCodeNode* AsCodeNode() { return nullptr; }
};

class EbkCodeNode : public EbkNode {
public:
    EbkCodeNode* AsCodeNode() override { return this; }
    uint32_t Size() const { return byteSize; }

    uint32_t byteSize = 0;
};
