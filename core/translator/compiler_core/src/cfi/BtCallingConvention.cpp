/*
 * Builds the state that holds at a function's entry and turns it into the common block of call
 * frame information. The row setters write straight into the entry row, while CFA declarations are
 * queued in a list; Replay sends the list and then the row to another builder. GetCommon replays
 * into an exporter that fills an initial row, and caches the block made from it. For the MAXQ
 * cores a constructor fills the entry row from the function information and the registers the
 * resource set has.
 */
#include "cfi/BtCallingConvention.h"

#include "cfi/BtRowExporter.h"
#include "cfi/TBeCfiResources.h"
#include "target/maxq/TEbkHandlers.h"

BtCallingConvention::BtCallingConvention(const BtFrameDescription& description)
    : description_(description), entryRow_(description.names) {}

// Clears a rule given to the CFA earlier, so a rule that is to hold beside the declaration must be
// set after this call.
void BtCallingConvention::SetUsed(CfiNameRef cfa) {
    entryRow_.SetCfaNone(cfa);
    declarations_.push_back(Declaration{cfa, Declaration::kUsed, 0, CfiNameRef()});
}

void BtCallingConvention::SetNotused(CfiNameRef cfa) {
    entryRow_.SetCfaNone(cfa);
    declarations_.push_back(Declaration{cfa, Declaration::kNotused, 0, CfiNameRef()});
}

void BtCallingConvention::SetCfaOffset(CfiNameRef cfa, int32_t offset) {
    declarations_.push_back(Declaration{cfa, Declaration::kOffset, offset, CfiNameRef()});
}

void BtCallingConvention::SetCfaBase(CfiNameRef cfa, CfiNameRef resource) {
    declarations_.push_back(Declaration{cfa, Declaration::kBase, 0, resource});
}

void BtCallingConvention::Replay(BtCallingConventionBuilder& builder) const {
    for (const Declaration& d : declarations_) {
        switch (d.kind) {
        case Declaration::kUsed:
            builder.SetUsed(d.cfa);
            break;
        case Declaration::kNotused:
            builder.SetNotused(d.cfa);
            break;
        case Declaration::kOffset:
            builder.SetCfaOffset(d.cfa, d.offset);
            break;
        default:
            builder.SetCfaBase(d.cfa, d.resource);
            break;
        }
    }
    // The row comes last because SetUsed and SetNotused on a receiving convention clear the CFA's
    // rule: sent first, a rule such as SP17 - 2 would be wiped by the CFA's own declaration.
    entryRow_.Export(builder);
}

OgCallFrameInfo::CommonRef BtCallingConvention::GetCommon() const {
    // The block is built once, so a rule or declaration set after the first call does not reach
    // it.
    if (!common_) {
        OgCallFrameInfoData initialRow(description_.names);
        BtCallingConventionExporter exporter(initialRow, description_.dataAlignment > 0);
        Replay(exporter);
        common_ = OgCallFrameInfo::Common::MakeBasic(
            description_.names, description_.link, description_.codeAlignment,
            description_.dataAlignment, description_.returnAddress,
            description_.returnAddressSegmentKind, initialRow);
    }
    return common_;
}

// ---------------------------------------------------------------------------
// MAXQ

namespace {
constexpr int32_t kCode = 1;
} // namespace

BtFrameDescription TBtCallingConvention::MaxqDescription(const TBeCfiResources& resources) {
    BtFrameDescription d;
    d.names = resources.GetTable();
    d.link = 0;
    d.codeAlignment = 2;
    d.dataAlignment = 2;
    d.returnAddress = resources.Lookup(TBeCfiResources::kRet17);
    d.returnAddressSegmentKind = kCode;
    // Only a set with a hardware stack CFA gets these entries; its alignment of -2 then stands in
    // for the general 2 for that CFA alone.
    if (CfiNameRef hardware = resources.GetHardwareStackCfa(); !hardware.IsEmpty()) {
        d.cfaValues[hardware] = 2;
        d.cfaDataAlignments[hardware] = -2;
    }
    return d;
}

TBtCallingConvention::TBtCallingConvention(const TBeCfiResources& resources,
                                           const TEbkFunctionInfo* info,
                                           const BtFrameDescription& description,
                                           bool sharedCode)
    : BtCallingConvention(description), resources_(resources) {
    // Without function information the convention counts as neither interrupt, main nor task, so
    // registers are kept unless it is for shared code.
    const bool interrupt = info && info->isInterrupt;
    // The missing hardware stack CFA is what tells the cores apart; it selects the base register
    // and the offsets below.
    const bool maxq68 = resources.GetHardwareStackCfa().IsEmpty();
    // A set made without the module driver's table: the convention keeps its
    // values itself.
    BtValueTable* values = resources.GetValueTable();
    if (!values) {
        // The entry row refers to values from this table, so the convention owns it instead of
        // leaving it local to the constructor.
        ownValues_ = std::make_unique<BtValueTable>();
        values = ownValues_.get();
    }
    auto reg = [&](int32_t number) { return resources.Lookup(number); };
    // An empty name means the set lacks the register. It is skipped because the row picks its slot
    // by the name's index.
    auto lose = [&](CfiNameRef r) {
        if (!r.IsEmpty())
            SetUndefined(r);
    };
    // main, task functions and shared code save no registers: what the
    // convention keeps is lost in them.
    const bool savesNone = sharedCode || (info && (info->isMain || info->isTask));
    // A kept register gets a rule that refers to the register itself: the caller's value is still
    // in it.
    auto keep = [&](CfiNameRef r) {
        if (r.IsEmpty())
            return;
        if (savesNone)
            SetUndefined(r);
        else
            SetValue(r, values->MakeResourceCell(r));
    };

    CfiNameRef sp17 = reg(TBeCfiResources::kSp17);
    if (!maxq68)
        SetCfa(resources.GetHardwareStackCfa(), sp17, -2);
    // An interrupt entry lies 6 further on either core: from SP17 the offset 2 becomes 8, from
    // DP17 the offset 0 becomes 6.
    SetCfa(resources.GetStackCfa(), maxq68 ? sp17 : reg(TBeCfiResources::kDp17),
           maxq68 ? (interrupt ? 8 : 2) : (interrupt ? 6 : 0));
    SetConcat(reg(TBeCfiResources::kRet17));
    SetValue(reg(TBeCfiResources::kRet1),
             values->MakeExpression(OgLocationExprRef::MakeLiteral(0)));
    CfiNameRef ret16 = reg(TBeCfiResources::kRet16);
    SetValue(ret16, values->MakeFrameCell(resources.GetCoreResource(), maxq68 ? -2 : 2,
                                          ret16.GetSize()));

    // The accumulators: A[0] to A[3] are lost; A[4] to A[7] keep their
    // value with 8 accumulators, are lost with more, where the rest keep
    // theirs.
    int accumulators = 0;
    // Counts from number 0 to the first gap. The limit of 32 keeps LC[0], which has number 32 in
    // the list below, from being taken for an accumulator.
    while (accumulators < 32 && !reg(accumulators).IsEmpty())
        ++accumulators;
    for (int i = 0; i < 4 && i < accumulators; ++i)
        lose(reg(i));
    for (int i = 4; i < 8 && i < accumulators; ++i) {
        if (accumulators == 8)
            keep(reg(i));
        else
            lose(reg(i));
    }
    // With 16 accumulators this keeps A[8] to A[15] after A[0] to A[7] were lost; with 8 it does
    // not run.
    for (int i = 8; i < accumulators; ++i)
        keep(reg(i));

    // LC[0], LC[1], DP[0], DP[1], CP, SP, BP, OFFS, DPC, GR, AP, IC, ?SP1
    // and ?DP1 (CP and ?DP1 exist on one core each).
    for (int32_t number : {32, 33, 35, 36, 48, 39, 37, 40, 46, 34, 41, 42,
                           int32_t(TBeCfiResources::kSp1), int32_t(TBeCfiResources::kDp1)})
        lose(reg(number));
}
