// Stand-in of the register allocator (see the header).

#include "codegen/CgRegisterAllocator.h"

#include "codegen/CgStandIn.h"
#include "codegen/CgTreeRewriter.h"

#include <deque>
#include <string>
#include <vector>

struct reg_node_C01 {
    int32_t registerClass = -1;
    int32_t reg = -1;
};

namespace {

struct Allocator {
    std::deque<reg_node_C01> nodes;
    std::vector<reg_node_C01*> queue;
    size_t head = 0;
};

Allocator& State() {
    static Allocator state;
    return state;
}

} // namespace

void set_register_target_C01(CgInterface*, PaSymbol*, int32_t, int32_t) {
    CgStandInNote("set_register_target_C01");
}

void set_loop_weight_C01(uint32_t) {}

void recycle_pools_C01() {
    CgStandInNote("recycle_pools_C01");
    State().nodes.clear();
}

void init_regal_C01(uint32_t count, CgInterface*, CgFunctionInfo*) {
    CgStandInNote("init_regal_C01 " + std::to_string(count));
    Allocator& state = State();
    state.queue.clear();
    state.head = 0;
}

void assign_colors_C01() {
    CgStandInNote("assign_colors_C01");
}

void exit_regal_C01() {
    CgStandInNote("exit_regal_C01");
    Allocator& state = State();
    bool left = state.head < state.queue.size();
    state.queue.clear();
    state.head = 0;
    if (left)
        CgDriverError("exit_regal_C01", "Registers left in queue");
}

void free_register_file_C01() {}

reg_node_C01* new_regvar_C01(int32_t registerClass, int, int32_t) {
    Allocator& state = State();
    state.nodes.emplace_back();
    reg_node_C01* node = &state.nodes.back();
    node->registerClass = registerClass;
    state.queue.push_back(node);
    return node;
}

int is_regvar_C01(reg_node_C01* node) {
    return node != nullptr;
}

void kill_regvar_C01(reg_node_C01*) {}

void unkill_regvar_C01(reg_node_C01*) {}

void forget_values_C01() {}

int32_t get_next_reg_C01() {
    Allocator& state = State();
    if (state.head >= state.queue.size()) {
        CgDriverError("get_next_reg_C01", "Queue empty");
        return -1;
    }
    return state.queue[state.head++]->reg;
}

int32_t get_regvar_C01(reg_node_C01* node) {
    return node ? node->reg : -1;
}
