#pragma once

// The graph-colouring register allocator of the code generator: free
// functions over module-wide state, one function allocated at a time.
//
// Stand-in: no interference graph and no colouring yet. Register-variable
// nodes are made and queued in creation order, and every one comes back
// without a register, so the variable table moves each register variable to
// memory and the allocation settles.

#include <cstdint>

class CgFunctionInfo;
class CgInterface;
class PaSymbol;
struct reg_node_C01;

// Binds the allocator to the target interface chosen for the function.
void set_register_target_C01(CgInterface* target, PaSymbol* function, int32_t first,
                             int32_t second);
void set_loop_weight_C01(uint32_t weight);
// Every pool item becomes free.
void recycle_pools_C01();
// Starts an allocation attempt for `count` register-variable candidates.
void init_regal_C01(uint32_t count, CgInterface* target, CgFunctionInfo* info);
void assign_colors_C01();
// "Registers left in queue" when values are still queued.
void exit_regal_C01();
void free_register_file_C01();

// A register-variable node of the class, appended to the allocation queue.
reg_node_C01* new_regvar_C01(int32_t registerClass, int active, int32_t cost);
int is_regvar_C01(reg_node_C01* node);
void kill_regvar_C01(reg_node_C01* node);
void unkill_regvar_C01(reg_node_C01* node);
void forget_values_C01();
// The register of the next queued node, -1 when it got none; "Queue empty".
int32_t get_next_reg_C01();
// The register of a register variable, -1 when it got none.
int32_t get_regvar_C01(reg_node_C01* node);
