#pragma once

#include "assembler/AsInterface.h"

// The MAXQ back end of the built-in assembler.
class AbBackend : public AsBackendInterface {
public:
    void RegisterMessages() override;
    void Unused() override {}
    bool IsReservedWord(const std::string& word) override;
};
