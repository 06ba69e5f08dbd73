#include "optimizer/GoPassLog.h"

namespace {
GoPassObserver& Observer() {
    static GoPassObserver observer;
    return observer;
}
} // namespace

void GoPassLogTo(GoPassObserver observer) {
    Observer() = std::move(observer);
}

void GoPassLogAdd(const std::string& entry) {
    if (Observer())
        Observer()(entry);
}
