#pragma once
// Stand-in: the collection of the run's diagnostics for the C list file is not
// built yet; the handler exists but keeps nothing.

#include "console/MsConsole.h"

class OgMessageHandler : public MsMessageHandler {
public:
    void Handle(const MsMessage&) override {}
};
