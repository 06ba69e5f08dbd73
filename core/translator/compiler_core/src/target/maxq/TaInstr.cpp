#include "target/maxq/TaInstr.h"

#include "console/MsConsole.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkHandler.h"
#include "output/OgModuleLabels.h"
#include "output/OgOutput.h"
#include "output/OgSegmentPart.h"
#include "target/maxq/TaLibRoutineTable.h"

namespace {

const char* KindName(int32_t kind) {
    switch (kind) {
    case TaInstrKind::NOP: return "NOP";
    case TaInstrKind::RET: return "RET";
    case TaInstrKind::REQUIRE: return "REQUIRE";
    case TaInstrKind::JUMP: return "JUMP";
    case TaInstrKind::CALL: return "CALL";
    default: return "?";
    }
}

void NotEncodable(const char* place) {
    MsConsole::Instance().ReportInternalError(
        place, "MAXQ instructions cannot be encoded yet: the MAXQ code generator is not built");
}

OgOutput* OutputOf(const EbkGraph& graph) {
    return graph.Owner() ? graph.Owner()->OutputGenerator() : nullptr;
}

} // namespace

bool TaOpLibrary::IsEqual(const TaOp& other) const {
    auto* library = dynamic_cast<const TaOpLibrary*>(&other);
    return library && library->routine_ == routine_;
}

std::string TaOpLibrary::Text(OgOutput*) const {
    return TaLibRoutineTable::Instance().Name(routine_);
}

bool TaOpLabel::IsEqual(const TaOp& other) const {
    return other.Label() == label_ && dynamic_cast<const TaOpLabel*>(&other);
}

std::string TaOpLabel::Text(OgOutput*) const {
    return label_ ? GetNameChecked(*label_) : "";
}

TaInstr::TaInstr(int32_t kind, TaOp* first, TaOp* second, uint32_t flags)
    : kind_(kind), operands_{std::unique_ptr<TaOp>(first), std::unique_ptr<TaOp>(second)},
      flags_(flags) {}

bool TaInstr::IsEqual(const EbkInstruction& other) const {
    auto* instr = dynamic_cast<const TaInstr*>(&other);
    if (!instr || instr->kind_ != kind_ || instr->flags_ != flags_)
        return false;
    for (int i = 0; i < 2; ++i) {
        const TaOp* a = operands_[i].get();
        const TaOp* b = instr->operands_[i].get();
        if ((a == nullptr) != (b == nullptr) || (a && !a->IsEqual(*b)))
            return false;
    }
    return true;
}

bool TaInstr::LessThan(const EbkInstruction& other) const {
    auto* instr = dynamic_cast<const TaInstr*>(&other);
    return instr && kind_ < instr->kind_;
}

EbkInstruction* TaInstr::Clone() const {
    return new TaInstr(kind_, operands_[0] ? operands_[0]->Clone() : nullptr,
                       operands_[1] ? operands_[1]->Clone() : nullptr, flags_);
}

int TaInstr::ByteCount() const {
    if (kind_ == TaInstrKind::REQUIRE)
        return 0;
    NotEncodable("TaInstr::ByteCount");
    return 2;
}

bool TaInstr::IsOutOfRange(int distance, int span) const {
    return span == 2 && (distance < -253 || distance > 255);
}

bool TaInstr::IsSameKindOfBranch(const EbkInstruction& other) const {
    auto* instr = dynamic_cast<const TaInstr*>(&other);
    if (!instr)
        return false;
    return IsUnconditionalBranch() && instr->IsUnconditionalBranch();
}

EbkLabel* TaInstr::Destination() const {
    for (const auto& operand : operands_)
        if (operand && operand->Label())
            return operand->Label();
    return nullptr;
}

void TaInstr::SetDestination(EbkGraph*, EbkGraph*, EbkLabel* label) {
    for (auto& operand : operands_) {
        if (operand && operand->Label()) {
            operand = std::make_unique<TaOpLabel>(label);
            return;
        }
    }
}

void TaInstr::Assemble(OgSegmentPart& part, EbkGraph& graph, EbkCodeNode&) const {
    OgOutput* output = OutputOf(graph);
    auto* library = dynamic_cast<const TaOpLibrary*>(operands_[0].get());
    if (kind_ != TaInstrKind::REQUIRE || !library || !output) {
        NotEncodable("TaInstr::Assemble");
        return;
    }
    part.Require(output->ExternalDataLabel(library->Text(output)));
}

void TaInstr::Print(std::string& text) const {
    text += '\t';
    text += KindName(kind_);
    for (int i = 0; i < 2; ++i) {
        if (!operands_[i])
            continue;
        text += i == 0 ? " " : ", ";
        text += operands_[i]->Text(nullptr);
    }
    text += '\n';
}
