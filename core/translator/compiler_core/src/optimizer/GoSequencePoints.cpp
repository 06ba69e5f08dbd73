#include "optimizer/GoSequencePoints.h"

#include "console/MsConsole.h"
#include "parser/PaMisra.h"
#include "parser/qor_specific/PaSymbolQor.h"

namespace {

enum Row { kModifiedTwice, kReadAndModified, kVolatileOrder };

// Message numbers by row and by column: no variable, a variable, "this".
const uint16_t kPmNumbers[3][3] = {{39, 40, 110}, {41, 42, 111}, {43, 44, 112}};
const uint16_t kPaNumbers[3][3] = {{78, 79, 85}, {80, 81, 86}, {82, 83, 87}};

void Issue(Row row, const DiSourceRange& position, PaSymbol* variable) {
    bool misra = misra_rule_enabled(46);
    int column = !variable ? 0 : PaVariableIsThisParameter(variable) ? 2 : 1;
    MsMessageId id = misra ? MsMessageId('P', 'm', kPmNumbers[row][column])
                           : MsMessageId('P', 'a', kPaNumbers[row][column]);
    MsConsole::Level level = misra || column == 2 ? MsConsole::SoftError : MsConsole::Warning;
    MsConsole& console = MsConsole::Instance();
    if (column == 2)
        console.ReportText(level, id, position, "this", nullptr);
    else
        console.ReportSymbols(level, id, position, column == 1 ? variable : nullptr, nullptr);
}

} // namespace

void GoReportModifiedTwice(const DiSourceRange& position, PaSymbol* variable) {
    Issue(kModifiedTwice, position, variable);
}

void GoReportReadAndModified(const DiSourceRange& position, PaSymbol* variable) {
    Issue(kReadAndModified, position, variable);
}

void GoReportVolatileOrder(const DiSourceRange& position, PaSymbol* variable) {
    Issue(kVolatileOrder, position, variable);
}
