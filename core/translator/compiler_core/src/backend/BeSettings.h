#pragma once

class TBeBackend;

// The back-end settings: the back end built by the target setup, and the byte
// order.
class BeSettings {
public:
    virtual ~BeSettings() = default;
    virtual void SetBackEnd(TBeBackend* backEnd) = 0;
    virtual void SetLittleEndian(bool little) = 0;
};
