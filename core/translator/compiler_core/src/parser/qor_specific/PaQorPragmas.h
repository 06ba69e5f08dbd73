#pragma once

// The vendor pragmas the bridge handles: their handlers, the states they
// leave for the following declarations, and what they hand to the module's
// debug collector at the end of the module. Also the readers of the pending
// pragmas that a declaration takes.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class DiDebugStuff;
struct a_pending_pragma;

// What "#pragma function" put in force for following function declarations.
struct PaFunctionPragmaState {
    a_type_qualifier_set qualifiers = 0;
    uint32_t objectAttributes[4] = {0, 0, 0, 0};
    uint64_t vector = 0;
    bool vectorGiven = false;
};
const PaFunctionPragmaState& PaFunctionPragma();
// The memory "#pragma memory" put in force for following data declarations.
a_type_qualifier_set PaMemoryPragmaQualifiers();
// The segment handle "#pragma memory", "dataseg" or "constseg" put in force.
void* PaCurrentSegmentHandle();

// The module naming of "#pragma module_name": 0 default, 1 library build,
// 2 named.
int PaModuleNameMode();
const std::string& PaModuleName();
const std::vector<std::pair<std::string, std::string>>& PaRuntimeModels();
const std::vector<std::pair<std::string, uint32_t>>& PaPublicEquates();
// "#pragma vusk_support": requested, and with input/output.
bool PaDebuggerSupport();
bool PaDebuggerIoSupport();

// Hands what the pragmas collected to the module's debug collector.
void PaVendorPragmasModuleEnd(DiDebugStuff& collector);

// Forgets every state the vendor pragmas keep (a new compilation, and tests).
void PaResetVendorPragmas();

// The pending pragmas a declaration reads (memory-attribute processing).
a_type_qualifier_set PaTakeTypeAttributePragma(bool dataSide);
void PaTakeObjectAttributePragma(uint32_t* set, bool dataSide);
bool PaTakeVectorPragma(std::vector<uint64_t>* vectors);
// A type (object) attribute keyword id added to a qualifier set (a 128-bit
// set), with the side and duplicate checks.
void PaAddTypeAttributeKeyword(a_type_qualifier_set* set, unsigned id, bool dataSide);
void PaAddObjectAttributeKeyword(uint32_t* set, unsigned id, bool dataSide);

// The memory tables of the target's pointers, computed on first use: the
// n-th top memory and the n-th usable memory with the mapper's second
// pointer flag (255 past the end).
void PaResetMemoryTables();
unsigned PaTopMemory(unsigned n);
unsigned PaFlaggedMemory(unsigned n);

// The handlers the front end's pragma kinds call.
void process_vyr_function_pragma(a_pending_pragma* pragma);
void process_vyr_memory_pragma(a_pending_pragma* pragma);
void process_vyr_dataseg_pragma(a_pending_pragma* pragma);
void process_vyr_constseg_pragma(a_pending_pragma* pragma);
void process_vyr_diag_pragma(int kind);
void process_vyr_module_name_pragma(a_pending_pragma* pragma);
void process_vyr_segment_pragma(a_pending_pragma* pragma);
void process_vyr_rtmodel_pragma(a_pending_pragma* pragma);
void process_vyr_public_equ_pragma(a_pending_pragma* pragma);
void process_vyr_vusk_support_pragma(a_pending_pragma* pragma);
void process_vyr_building_runtime_pragma(a_pending_pragma* pragma);
