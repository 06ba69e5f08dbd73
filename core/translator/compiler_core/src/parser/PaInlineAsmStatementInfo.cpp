#include "parser/PaInlineAsmStatementInfo.h"

#include "optimizer/SsValue.h"
#include "parser/Il2cvm.h"
#include "parser/qor/folding.h"
#include "parser/qor_specific/PaSymbolQor.h"
#include "parser/qor_specific/PaTypeQor.h"

#include <sstream>

namespace {

constexpr const char* kOperation = "PaInlineAsmStatementInfoConcrete";

} // namespace

PaInlineAsmStatementInfoConcrete::PaInlineAsmStatementInfoConcrete(
    an_asm_entry* entry, a_constant* operands, std::vector<PaSymbol*>& literals) {
    a_constant* text = entry ? entry->text : nullptr;
    if (text && text->kind == ck_string && text->variant.string.value) {
        // The stored length counts the terminating character.
        size_t length = text->variant.string.length;
        const char* characters = text->variant.string.value;
        while (length > 0 && characters[length - 1] == '\0')
            --length;
        text_.assign(characters, length);
    }
    size_t count = 0;
    for (a_constant* c = operands; c; c = c->next)
        ++count;
    records_.reserve(count);
    PaAllSymbolsQor& symbols = PaAllSymbolsQor::Instance();
    for (a_constant* c = operands; c; c = c->next) {
        Record record;
        PaType* type = c->type ? PaTypeOf(c->type) : nullptr;
        record.operand.type = type ? type->AsScalar() : nullptr;
        switch (c->kind) {
        case ck_integer: {
            const SsAbstractType* scalar = type ? type->SsType() : nullptr;
            if (scalar) {
                SsValue value = SsValue::FromText(scalar, integer_constant_text(c));
                uint64_t low = value.ToWord(0);
                uint64_t high = value.ToWord(1);
                record.operand.value = static_cast<int64_t>(low | (high << 32));
            }
            break;
        }
        case ck_string:
        case ck_aggregate:
            record.operand.symbol = symbols.Constant(c);
            literals.push_back(record.operand.symbol);
            break;
        case ck_address:
            record.operand.value = c->variant.address.offset;
            switch (c->variant.address.kind) {
            case abk_routine:
                record.operand.symbol = symbols.Routine(c->variant.address.routine);
                break;
            case abk_variable:
                record.operand.symbol = symbols.Variable(c->variant.address.variable);
                break;
            case abk_constant:
                record.operand.symbol = symbols.Constant(c->variant.address.constant);
                break;
            case abk_segment:
                record.operand.symbol = symbols.Constant(c);
                break;
            default:
                Il2cvmReport(kOperation, "Unexpected address constant kind");
                break;
            }
            break;
        default:
            Il2cvmReport(kOperation, "Unexpected constant kind");
            break;
        }
        std::istringstream numbers(c->source_corresp.name ? c->source_corresp.name : "");
        numbers >> record.firstNumber >> record.secondNumber;
        records_.push_back(record);
    }
}
