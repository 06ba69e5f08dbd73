#pragma once

// Helpers for the scalar type tests.

#include "console/MsConsole.h"
#include "optimizer/SsFloatType.h"
#include "optimizer/SsValue.h"

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace sstest {

// Keeps the text of every internal error the console reports.
class ErrorRecorder : public MsMessageHandler {
public:
    std::vector<std::string> texts;
    void Handle(const MsMessage& message) override {
        std::ostringstream os;
        uint16_t column = 0;
        message.Render(column, 0, false, os);
        std::string text = os.str();
        const std::string prefix = "[CoreUtil/General]: ";
        if (text.compare(0, prefix.size(), prefix) == 0)
            text = text.substr(prefix.size());
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        texts.push_back(text);
    }
};

// Runs `action` and returns the internal errors it reported, joined by '|'.
template <class Action> std::string InternalErrors(Action action) {
    static ErrorRecorder recorder;
    recorder.texts.clear();
    MsConsole::Instance().SetMessageHandler(&recorder);
    MsConsole::Instance().Start();
    try {
        action();
    } catch (const MsConsoleException&) {
    }
    std::string joined;
    for (const std::string& text : recorder.texts)
        joined += (joined.empty() ? "" : "|") + text;
    return joined;
}

inline std::string Decimal(const SsValue& value) {
    char buffer[64];
    return value.ToDecimalString(buffer, sizeof buffer);
}

inline std::string Text(const SsValue& value, const char* format) {
    char buffer[200];
    return value.ToText(buffer, sizeof buffer, format, false);
}

// A floating value from its target image.
inline SsValue FloatBits(const SsAbstractType* type, uint64_t bits) {
    SsValue value(type);
    uint8_t bytes[8];
    int count = type->Width() / 8;
    for (int i = 0; i < count; ++i)
        bytes[count - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
    type->FromBytes(value.Payload(), bytes);
    value.ClearOverflow();
    return value;
}

inline uint64_t Bits(const SsValue& value) {
    uint64_t bits = value.ToWord(0);
    if (value.Type()->Width() > 32)
        bits |= static_cast<uint64_t>(value.ToWord(1)) << 32;
    return bits;
}

inline uint32_t HostBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

inline uint64_t HostBits(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

inline float HostFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline double HostDouble(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Deterministic pseudo-random numbers (xorshift64*).
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 2685821657736338717ull;
    }
    // A number from 0 to n-1.
    uint64_t Below(uint64_t n) { return Next() % n; }

private:
    uint64_t state_;
};

} // namespace sstest
