#include "output/OgMessageHandler.h"

void OgMessageHandler::Handle(const MsMessage& message) {
    OgMessageHandlerMessageVisitor visitor(message, messages_);
    message.Visit(visitor);
}

void OgMessageHandlerMessageVisitor::Keep() {
    // Running out of memory while copying only loses the listed copy; the
    // console reports the message itself.
    try {
        messages_.push_back(message_);
    } catch (...) {
    }
}
