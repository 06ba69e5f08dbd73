// The hand-over to the back end: rebuilds one optimized function's CVM
// trees through the back end's tree factory. Made once per function by the
// function code object's generate step, after every optimizer pass.

#pragma once

#include <cstdint>
#include <vector>

class BeCvmFactory;
class BeCvmForest;
class BeInput;
class GoFunction;
class GoOptimizeSettings;

class GoOutput {
public:
    // switch7 and switch8: those switches of the function's settings.
    GoOutput(BeCvmFactory* factory, BeInput* beInput, uint8_t switch7, uint8_t switch8,
             GoFunction* function, const GoOptimizeSettings& defaults);
    ~GoOutput();
    GoOutput(const GoOutput&) = delete;
    GoOutput& operator=(const GoOutput&) = delete;

    // The function's back-end forests in hand-over order: none, one, or two
    // when a covariant-return companion splits the function.
    std::vector<BeCvmForest*> Generate(GoFunction* function);

private:
    BeCvmFactory* factory_;
    BeInput* beInput_;
    uint8_t switch7_;
    uint8_t switch8_;
    GoFunction* function_;
    const GoOptimizeSettings& defaults_;
};
