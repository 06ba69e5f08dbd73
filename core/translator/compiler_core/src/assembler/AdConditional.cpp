// Conditional assembly, radix and case directives.
#include "assembler/AdConditional.h"

#include "assembler/AcItemList.h"
#include "assembler/AcScan.h"
#include "assembler/AcState.h"
#include "assembler/AdMacro.h"
#include "assembler/AeExpression.h"
#include "assembler/AsMessages.h"
#include "assembler/OgAssemblerListFlags.h"

#include <memory>
#include <vector>

namespace {

// Directive codes.
enum { kElseIf = 30027, kElse = 30028, kEndIf = 30030, kIf = 30040, kCaseOn = 30007 };

std::vector<AdConditionalState>& Stack() {
    static std::vector<AdConditionalState> stack;
    return stack;
}

// The level around the innermost one.
const AdConditionalState& Enclosing() {
    static const AdConditionalState outermost;
    const std::vector<AdConditionalState>& stack = Stack();
    return stack.size() < 2 ? outermost : stack[stack.size() - 2];
}

// The listing word of ELSE and ENDIF from the innermost level's activity
// before and after the directive.
int32_t ListingWord(bool before, bool after) { return !before ? 0 : after ? 1 : 2; }

} // namespace

AdConditionalState AdConditionalState::Make(const DiSourceRange& range, bool taken,
                                            const AdConditionalState& enclosing,
                                            const AdConditionalState& previous) {
    AdConditionalState s;
    s.taken = taken;
    s.count = previous.count + (taken ? 1 : 0);
    s.elseCount = previous.elseCount;
    s.active = enclosing.active && s.count == 1 && taken;
    s.range = range;
    s.levelRange = previous.levelRange;
    return s;
}

const AdConditionalState& AdConditional::Top() {
    static const AdConditionalState outermost;
    return Stack().empty() ? outermost : Stack().back();
}

int AdConditional::Depth() { return static_cast<int>(Stack().size()); }

void AdConditional::SkipIfInactive() {
    if (!Top().active || Top().count != 1)
        AcScan::SetMode(3);
}

void AdConditional::Reset() { Stack().clear(); }

void AdConditional::EndOfText() {
    for (const AdConditionalState& level : Stack())
        AsReportAt(AsError, 16, level.levelRange);
    Reset();
}

bool AdSolveOperandNow(ApAction& operand, AeValue64& value) {
    AeExpression e;
    operand >> e;
    std::unique_ptr<AeExpression> copy(e.SetAutoSolve(0));
    if (!copy->Validate(AeExpression::NotForward | AeExpression::NotExternal |
                            AeExpression::Absolute | AeExpression::OnSolveList,
                        1))
        return false;
    copy->Value(value);
    return true;
}

ApAction AdConditional::Create(ApAction dir, ApAction condition) {
    AcState& state = *AcGetState();
    int32_t kind = ApActionGetInt(dir);
    DiSourceRange range = ApActionCurrentRange(dir);
    std::vector<AdConditionalState>& stack = Stack();
    if (kind == kElseIf && stack.empty()) {
        AsReportAt(AsError, 18, range);
    } else {
        // A condition that cannot decide anything is not evaluated: inside a
        // skipped level, or after the level's taken branch, it may well name
        // what only exists when the branch is assembled.
        const AdConditionalState& enclosing = kind == kIf ? Top() : Enclosing();
        bool needed = enclosing.active && (kind == kIf || stack.back().count == 0);
        AeValue64 value;
        bool taken = needed && AdSolveOperandNow(condition, value) && value != AeValue64();
        if (kind == kIf) {
            AdConditionalState fresh;
            fresh.count = 0;
            fresh.levelRange = range;
            stack.push_back(AdConditionalState::Make(range, taken, enclosing, fresh));
        } else {
            stack.back() = AdConditionalState::Make(range, taken, enclosing, stack.back());
        }
    }
    state.items->Append(new AdConditional(kind, Top().active));
    if (AdMacro::ExitFlag())
        AcScan::SetMode(3);
    else
        SkipIfInactive();
    return dir;
}

ApAction AdConditional::CreateEnd(ApAction dir) {
    AcState& state = *AcGetState();
    int32_t kind = ApActionGetInt(dir);
    DiSourceRange range = ApActionCurrentRange(dir);
    std::vector<AdConditionalState>& stack = Stack();
    bool before = Top().active;
    if (kind == kElse) {
        if (stack.empty() || stack.back().elseCount > 0)
            AsReportAt(AsError, 18, range);
        if (!stack.empty()) {
            AdConditionalState next = AdConditionalState::Make(range, true, Enclosing(), stack.back());
            ++next.elseCount;
            stack.back() = next;
        }
    } else if (stack.empty()) {
        AsReportAt(AsError, 19, range);
    } else {
        stack.pop_back();
    }
    auto* item = new AdConditional(kind, Top().active);
    item->word_ = ListingWord(before, Top().active);
    state.items->Append(item);
    if (AdMacro::ExitFlag())
        AcScan::SetMode(3);
    else
        SkipIfInactive();
    return dir;
}

void AdConditional::GenerateListLine(AcListFlags& state) {
    state.d = !state.a || value_;
    state.conditional = word_;
}

void AdConditional::UpdateListState(AcListFlags& state) { state.d = true; }

// ---------------------------------------------------------------------------

ApAction AdCase::Create(ApAction dir) {
    ApAction list = dir;
    bool on = ApActionGetInt(list) == kCaseOn;
    AcGetState()->settings.caseSensitive = on;
    AcGetState()->items->Append(new AdCase(on));
    return dir;
}

ApAction AdRadix::Create(ApAction value) {
    ApAction list = value;
    AeValue64 radix;
    int32_t r = AdSolveOperandNow(list, radix) ? static_cast<int32_t>(radix.Low()) : 10;
    // Numbers are read with the state's radix as the scanner meets them: the
    // next line is the first one to be read with it.
    AcGetState()->settings.defaultRadix = r;
    AcGetState()->items->Append(new AdRadix(r));
    return value;
}
