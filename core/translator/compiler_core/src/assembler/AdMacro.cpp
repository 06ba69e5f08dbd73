// Stand-in: macros and repeat blocks.
#include "assembler/AdMacro.h"

#include "assembler/AcParser.h"
#include "assembler/AsMessages.h"

namespace {
ApAction NotAvailable(const char* category, const char* what) {
    AsReportFailure(category, std::string(what) + " not available yet", AcParserCurrentRange());
    return ApActionMakeEmpty();
}
} // namespace

ApAction AdMacro::Create(ApAction, ApAction, ApAction) {
    return NotAvailable("AdMacro::Create", "macros are");
}

ApAction AdMacro::CreateBlockEnd(ApAction) {
    return NotAvailable("AdMacro::Create", "macro and repeat blocks are");
}

ApAction AdMacro::CreateLocal(ApAction, ApAction) {
    return NotAvailable("AdLocal::Create", "macro local symbols are");
}

ApAction AdMacro::CreateFakeLine(ApAction) { return ApActionMakeEmpty(); }

ApAction AdMacro::CreateCall(ApAction, const std::string*, const DiSourceRange&) {
    return NotAvailable("AdMacroCall::Create", "macro calls are");
}

ApAction AdMacro::CreateRept(ApAction, ApAction) {
    return NotAvailable("AdRept::Create", "repeat blocks are");
}
