/*
 * Gives neutral answers to every question of the target control interface, so that callers can ask
 * without testing for a target first. PaQor::TargetControl() hands out one shared instance while
 * no target control is set. The class holds no state, and its overrides neither report nor throw,
 * so the Failure handlers around the callers' questions stay idle. Hooks that need a real target's
 * opinion test PaQor::HasTargetControl() before asking.
 */
#pragma once

#include "parser/qor_specific/PaTargetControl.h"
#include "parser/qor_specific/PaTypeQor.h"

// Answers of a target that described nothing: every declaration and type is
// accepted as it is, no memory converts to another, nothing is removed.
class PaNoTargetControl : public PaTargetControl {
public:
    PaType* ApplyMemory(PaType* type, unsigned, const DiSourcePosition&) override { return type; }
    PaType* ApplyFunctionTypeAttribute(PaType* type, unsigned, const DiSourcePosition&) override {
        return type;
    }
    PaType* ApplyDataTypeAttribute(PaType* type, unsigned, const DiSourcePosition&) override {
        return type;
    }
    PaType* ApplyInterrupt(PaType* type, const DiSourcePosition&) override { return type; }
    PaType* ApplyTrap(PaType* type, const DiSourcePosition&) override { return type; }
    PaType* ApplyMonitor(PaType* type, const DiSourcePosition&) override { return type; }
    PaType* ApplyTask(PaType* type, const DiSourcePosition&) override { return type; }
    // Unlike the Apply functions, this turns the given type into a pointer to it; a null type
    // yields null instead of being dereferenced.
    PaType* OkToPointTo(PaType* type, const DiSourcePosition&) override {
        return type ? type->PointerToUnqualified() : nullptr;
    }
    PaType* SegmentType(const char*, PaType* type, const DiSourcePosition&) override {
        return type;
    }
    bool CheckDataDeclaration(PaSymbol*, unsigned, PaDataSymbol*, bool,
                              const DiSourcePosition&) override {
        return true;
    }
    bool CheckRoutineDeclaration(PaFunctionSymbol*, const DiSourcePosition&) override {
        return true;
    }
    bool CheckInitializer(PaDataSymbol*, const DiSourcePosition&) override { return true; }
    // One byte does not exceed the alignment of any type aligned to at least one byte, so
    // vyr_finish_data_alignment then leaves the symbol alone.
    unsigned RequiredAlignment(PaDataSymbol*) override { return 1; }
    bool CheckCallWithCallee(PaFunctionSymbol*, PaType*, const DiSourcePosition&,
                             PaFunctionSymbol*) override {
        return true;
    }
    bool CheckCall(PaFunctionSymbol*, PaType*, const DiSourcePosition&) override { return true; }
    bool TypesCompatible(const PaType*, const PaType*, uint32_t*) override { return true; }
    // The first type wins and the option word is not written, so vyr_composite_pointer_type, which
    // starts it at zero, stores no result code.
    PaType* CompositePointerType(PaType* a, PaType*, uint32_t*) override { return a; }
    bool CanReinterpret(const PaType*, const PaType*, uint32_t*) override { return true; }
    bool RoutineMayBeRemoved(PaFunctionSymbol*) override { return false; }
    bool VariableMayBeRemoved(PaVariableSymbol*) override { return false; }
    bool FunctionPointersCompatible(const PaType*, const PaType*) override { return true; }
    bool CallSiteQuery(PaFunctionSymbol*, int) override { return false; }
    // A false answer makes vyr_class_uses_default_new return TRUE.
    bool CallQuery(PaFunctionSymbol*, int) override { return false; }
    void* Segment(const char*, int, bool, unsigned, const DiSourcePosition&, bool) override {
        return nullptr;
    }
    bool PointerConverts(uint16_t, uint16_t) override { return false; }
    bool HasCompanionRoutine(PaFunctionSymbol*) override { return true; }
};
