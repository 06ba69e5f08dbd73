#include "optimizer/GoPassLog.h"

namespace {
std::vector<std::string>* pass_log = nullptr;
} // namespace

void GoPassLogTo(std::vector<std::string>* log) {
    pass_log = log;
}

void GoPassLogAdd(const std::string& entry) {
    if (pass_log)
        pass_log->push_back(entry);
}
