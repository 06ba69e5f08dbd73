#include "codegen/CgInterface.h"

#include "codegen/CgCvm.h"
#include "console/MsConsole.h"

#include <vector>

CgInterface::CgInterface(const CgMatcherTables& tables) : tables_(tables) {}

BeCallingConvention* CgInterface::GetCallingConvention(PaType*) {
    MsConsole::Instance().ReportInternalError("CgInterface::GetCallingConvention",
                                              "Must override this method");
    return nullptr;
}

bool CgInterface::AcceptsFunction(PaFunctionSymbol*) {
    return true;
}

std::vector<int32_t> CgInterface::ExcludedRegisters() {
    return {};
}

std::vector<int32_t> CgInterface::ExcludedRegistersFor(PaFunctionSymbol*) {
    return ExcludedRegisters();
}

std::vector<int32_t> CgInterface::GetDynamicRegisters(PaFunctionSymbol*) {
    MsConsole::Instance().ReportInternalError(
        "CgInterface::GetDynamicRegisters",
        "Override this method when using dynamic register sets");
    return {};
}

void* CgInterface::DynamicRegisterSet(PaFunctionSymbol*, int32_t, int32_t) {
    return nullptr;
}

int32_t CgInterface::RegvarTerminal(int32_t, PaSymbol*) {
    return 0;
}

int32_t CgInterface::RegvarTerminal(int32_t parst, PaSymbol* symbol, bool) {
    return RegvarTerminal(parst, symbol);
}

int32_t CgInterface::RegvarTerminal(int32_t parst, PaSymbol* symbol, bool valueDies,
                                    CgVariableLocation*) {
    return RegvarTerminal(parst, symbol, valueDies);
}

bool CgInterface::OperandTest(CgCvm& node) {
    CgCvm* parent = node.Parent();
    if (!parent)
        return false;
    int32_t kind = parent->Kind();
    switch (kind) {
    // Memory accesses, stores and CSE definitions: the variable may be the
    // place written (the first operand) but not a value whose address is
    // needed (the second).
    case 19: case 20: case 21: case 22: case 23: case 26: case 27: case 31: case 32: case 33:
    case 41: case 49: case 55: case 56: case 63: case 64: case 65: case 66:
        return parent->First() == &node;
    case 42: case 48: case 50: case 51: case 52: case 53:
        return true;
    default:
        return false;
    }
}

std::vector<int32_t> CgInterface::CfiResourcesOf(int32_t registerIndex) {
    auto found = physicalRegisters_.find(registerIndex);
    if (found == physicalRegisters_.end()) {
        MsConsole::Instance().ReportInternalError("CgInterface::CfiResourcesOf",
                                                  "A CgPhysicalRegister hasn't a tuple");
        return {};
    }
    return found->second;
}

uint16_t CgInterface::UnspillCost(int32_t registerClass) {
    return static_cast<uint16_t>(tables_.ClassValue(registerClass));
}

int8_t CgInterface::SwapOperands(int32_t terminal, CgCvm&) {
    return static_cast<int8_t>(tables_.SwapByte(terminal));
}

int32_t CgInterface::ConversionStep(int32_t, int32_t stepParst, int32_t, bool&) {
    return stepParst;
}

bool CgInterface::ConvertsParameter(int32_t) {
    return true;
}

int32_t CgInterface::ParameterAdjustment(uint32_t, uint32_t) {
    return 0;
}

bool CgInterface::ConvertsParameterInRegister(int32_t) {
    return false;
}

bool CgInterface::KeysLocationsByOwner() {
    return true;
}

bool CgInterface::OverlaysFrameVariables() {
    return true;
}

bool CgInterface::FunctionTypeQueryDefault() {
    return false;
}

bool CgInterface::FunctionTypeQuery(PaFunctionSymbol*, PaType*) {
    return FunctionTypeQueryDefault();
}

bool CgInterface::AllowsEmptyClass() {
    return false;
}

bool CgInterface::AllowsSharedRegisterVariables() {
    return false;
}

bool CgInterface::AllowsParameterCopyPropagation() {
    return false;
}

bool CgInterface::UsesLoopWeights() {
    return false;
}

uint32_t CgInterface::LoopWeight(uint32_t depth) {
    return depth >= 8 ? 1u << 24 : 1u << (3 * depth);
}

void CgInterface::BeforeAlternatives(CgCvm&) {}

void CgInterface::BetweenAlternatives(CgCvm&) {}

namespace {

// Whether the tree loads a variable (a load through a variable's address, or
// through a pointer-plus-constant over one).
bool HoldsVariableLoad(CgCvm& tree) {
    std::vector<CgCvm*> pending{&tree};
    while (!pending.empty()) {
        CgCvm* node = pending.back();
        pending.pop_back();
        if (node->Kind() == 48 && node->First()) {
            CgCvm* address = node->First();
            if (address->Kind() == 57 && address->First())
                address = address->First();
            if (address->Kind() == 43 || address->Kind() == 40)
                return true;
        }
        if (node->First())
            pending.push_back(node->First());
        if (node->Second())
            pending.push_back(node->Second());
    }
    return false;
}

} // namespace

bool CgInterface::AcceptsTree(CgCvm& tree, uint32_t flags, CgVariableLocation* location) {
    if (!location || location->IsRegister())
        return true;
    return !(flags & 2) || HoldsVariableLoad(tree);
}

uint32_t CgInterface::TreeCost(CgCvm& node) {
    uint32_t low = 0, high = 0;
    std::vector<CgCvm*> pending{&node};
    while (!pending.empty()) {
        CgCvm* n = pending.back();
        pending.pop_back();
        int32_t kind = n->Kind();
        bool free = kind == 48 || kind == 49;
        if ((kind == 40 || kind == 43) && n->Location() && n->Location()->IsRegister())
            free = true;
        if (!free) {
            ++low;
            ++high;
        }
        if (n->First())
            pending.push_back(n->First());
        if (n->Second())
            pending.push_back(n->Second());
    }
    return (low & 0xFFFF) | (high & 0xFFFF) << 16;
}

uint32_t CgInterface::LoadCost() {
    return 0x00020002;
}

uint32_t CgInterface::StoreCost(CgCvm&) {
    return 0x00020002;
}

uint32_t CgInterface::MoveCost() {
    return 0x00020002;
}
