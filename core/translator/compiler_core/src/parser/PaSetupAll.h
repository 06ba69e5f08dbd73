#pragma once

class TaTargetConfig;

// The parser settings as the target setup fills them.
class PaSetupAll {
public:
    virtual ~PaSetupAll() = default;
    virtual void InitCDialectAllowed(int dialect, int dialectKind) = 0;
    virtual void SetLittleEndian(bool little) = 0;
};

// Describes the MAXQ target to the front end (type sizes, memory attributes,
// keywords, intrinsics, predefined macros).
void DescribeTargetToFrontEnd(const TaTargetConfig& config, PaSetupAll& settings);
