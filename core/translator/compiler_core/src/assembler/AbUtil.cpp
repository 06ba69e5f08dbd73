#include "assembler/AbUtil.h"

#include "assembler/AcTokens.h"
#include "assembler/AsMessages.h"
#include "target/maxq/TaTargetConfig.h"

#include <cctype>

using namespace AcTok;

namespace {

bool IsMaxq68() { return TaTargetConfig::Instance && TaTargetConfig::Instance->IsMaxq68(); }

int AccumulatorCount() {
    return TaTargetConfig::Instance ? TaTargetConfig::Instance->GetAccumulatorCount() : 16;
}

void CoreCheck(const DiSourceRange& range) {
    if (!IsMaxq68())
        AbReportAt(AsError, 14, range);
}

void AccumulatorCheck(int n, const DiSourceRange& range) {
    int count = AccumulatorCount();
    if (count == 8 && n >= 8)
        AbReportAt(AsWarning, 7, range);
    else if (count == 16 && n >= 16)
        AbReportAt(AsWarning, 8, range);
}

// The code of A[n] or Mk[n] (the operand list holds n next): the module in
// the low nibble, n modulo the registers the field can name in the high one.
int IndexedRegisterCode(int token, ApAction& operand, int& index, int fieldSize,
                        const DiSourceRange& range) {
    int n = ApActionGetInt(operand);
    index = n;
    if (token == AREGS) {
        AccumulatorCheck(n, range);
        return 0x09 + 16 * (n % fieldSize);
    }
    return (token - M0) + 16 * (n % fieldSize);
}

} // namespace

int AbUtil::SourceRegisterCode(ApAction& operand, int& index) {
    int token = ApActionGetInt(operand);
    DiSourceRange range = ApActionCurrentRange(operand);
    if (token == AREGS || (token >= M0 && token <= M15))
        return IndexedRegisterCode(token, operand, index, 16, range);
    switch (token) {
    case AP: return 0x08;
    case APC: return 0x18;
    case PSF: return 0x48;
    case IC: return 0x58;
    case IMR: return 0x68;
    case SC: return 0x88;
    case IIR: return 0xB8;
    case CKCN: return 0xE8;
    case WDCN: return 0xF8;
    case Acc: return 0x0A;
    case IP: return 0x0C;
    case SP: return 0x1D;
    case IV: return 0x2D;
    case OFFS: return 0x3E;
    case DPC: return 0x4E;
    case GR: return 0x5E;
    case GRL: return 0x6E;
    case GRH: return 0x9E;
    case GRS: return 0x8E;
    case BP: return 0x7E;
    case GRXL: return 0xAE;
    case A_AP: return 0x1A;
    case LC0: return 0x6D;
    case LC1: return 0x7D;
    case DP0: return 0x3F;
    case DP0i: return 0x0F;
    case DP0pi: return 0x1F;
    case DP0pd: return 0x2F;
    case DP1: return 0x7F;
    case DP1i: return 0x4F;
    case DP1pi: return 0x5F;
    case DP1pd: return 0x6F;
    case BPi: return 0x0E;
    case BPpi: return 0x1E;
    case BPpd: return 0x2E;
    case BPea: return 0xBE;
    case SPpd: return 0x0D;
    case SPIpd: return 0x8D;
    case CP: CoreCheck(range); return 0xBF;
    case CPi: CoreCheck(range); return 0x8F;
    case CPpi: CoreCheck(range); return 0x9F;
    case CPpd: CoreCheck(range); return 0xAF;
    }
    return 0;
}

int AbUtil::DestinationRegisterCode(ApAction& operand, int& index) {
    int token = ApActionGetInt(operand);
    DiSourceRange range = ApActionCurrentRange(operand);
    if (token == PFXREGS)
        return 0x0B + 16 * ApActionGetInt(operand);
    if (token == AREGS || (token >= M0 && token <= M15))
        return IndexedRegisterCode(token, operand, index, 8, range);
    switch (token) {
    case AP: return 0x08;
    case APC: return 0x18;
    case PSF: return 0x48;
    case IC: return 0x58;
    case IMR: return 0x68;
    case SC: index = 8; return 0x08;
    case CKCN: index = 8; return 0x68;
    case WDCN: index = 8; return 0x78;
    case Acc: return 0x0A;
    case SP: return 0x1D;
    case IV: return 0x2D;
    case OFFS: return 0x3E;
    case DPC: return 0x4E;
    case GR: return 0x5E;
    case GRL: return 0x6E;
    case GRH: index = 8; return 0x1E;
    case BP: return 0x7E;
    case NUL: return 0x76;
    case LC0: return 0x6D;
    case LC1: return 0x7D;
    case DP0: return 0x3F;
    case DP0i: return 0x0F;
    case DP0prei: return 0x1F;
    case DP0pred: return 0x2F;
    case DP1: return 0x7F;
    case DP1i: return 0x4F;
    case DP1prei: return 0x5F;
    case DP1pred: return 0x6F;
    case BPi: return 0x0E;
    case BPprei: return 0x1E;
    case BPpred: return 0x2E;
    case SPpi: return 0x0D;
    case CP: CoreCheck(range); index = 8; return 0x3F;
    }
    return 0;
}

bool AbUtil::NeedsPrefix(int dstIndex, int srcIndex) { return dstIndex > 7 || srcIndex > 15; }

int AbUtil::PrefixRegister(int dstIndex, int srcIndex) {
    if (dstIndex < 0)
        dstIndex = 0;
    if (srcIndex < 0)
        srcIndex = 0;
    if (dstIndex > 31 || srcIndex > 31)
        return -1;
    return (dstIndex / 8) * 2 + srcIndex / 16;
}

int32_t AbUtil::LookupCode(const AbCodeEntry* table, int token, const DiSourceRange& range) {
    for (const AbCodeEntry* e = table; e->token != -1; ++e) {
        if (e->token == token)
            return e->code;
    }
    AsReportFailure("AbUtil::LookupCode",
                    "Mnemonic token " + std::to_string(token) + " not implemented", range);
    return 0;
}

const AbCondEntry AbBranchLit::kConditions[] = {
    {"ne", 0x7C00}, {"nz", 0x5C00}, {"nc", 0x6C00}, {"c", 0x2C00},
    {"z", 0x1C00},  {"e", 0x3C00},  {"s", 0x4C00},  {nullptr, 0},
};

int32_t AbBranchLit::FindCondCode(std::string text, const AbCondEntry* table,
                                  const DiSourceRange& range) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const AbCondEntry* e = table; e->code != 0; ++e) {
        if (text.rfind(e->name) != std::string::npos)
            return e->code;
    }
    AsReportFailure("AbBranchLit::FindCondCode", "Unknown condition " + text, range);
    return 0;
}
