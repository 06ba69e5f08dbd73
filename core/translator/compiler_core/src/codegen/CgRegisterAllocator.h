#pragma once

// The graph-colouring register allocator of the code generator: free
// functions over module-wide state, one function allocated at a time.
//
// In the register-allocation phase the target's rule actions describe the
// values of every instruction: which values it creates, copies, uses and
// releases, and which values would like to share a register. From these
// calls the allocator builds an interference graph whose nodes are values and
// whose arcs carry weights in register units (how many registers of one class
// a neighbour can take away). After the phase the colour assignment
// (CgRegisterFile.cpp) gives each value a register; in the code-generation
// phase the same actions take the registers back from the allocation queue,
// one call per value in creation order.
//
// Path codes name a part of a register or a value: 2-bit digits read from the
// least significant end, 1 the left part and 2 the right part; 0 is the
// whole. All records come from the pools of CgStaticSizeMemoryPool.h and are
// valid until the next allocation attempt starts.

#include <algorithm>
#include <cstdint>
#include <vector>

class CgFunctionInfo;
class CgInterface;
class PaSymbol;
struct CgMatcherTables;
struct inf_node;
struct inf_block;
struct pref_node;

// The content of a value: equal value numbers mean equal contents. A value
// number is never changed once built, except that a missing part may be
// filled in with a fresh one (the content of that part was unknown and is
// now named).
struct CgValueNumber {
    int32_t references = 0;
    CgValueNumber* left = nullptr;
    CgValueNumber* right = nullptr;

    // This value number is `other` or holds it among its parts.
    bool Contains(const CgValueNumber* other) const;
    // The path code from this value number down to `other`, which it must
    // contain; 0 when they are equal.
    int32_t PathTo(const CgValueNumber* other) const;
};

enum : int32_t {
    kRegValueNode = 0,
    kRegPathNode = 1,
    kRegListNode = 3,
    kRegListHead = 4,
};

enum : int32_t {
    kRegTemporary = 0,   // must get a register
    kRegVariable = 1,    // may be left in memory
    kRegCostedValue = 2, // may stay without a register
};

enum : uint32_t {
    kRegActive = 1u << 0,
    kRegInLowList = 1u << 1,
    kRegInHighList = 1u << 2,
    kRegHasRegister = 1u << 3,
    kRegKillAtZero = 1u << 5,
};

struct reg_node_C01 {
    int32_t kind = kRegValueNode;
    // Value node: next in the allocation queue. Path node: the node whose
    // left part is meant. List node: the rest of the list.
    reg_node_C01* first = nullptr;
    // Value node in the active list: its successor. Path node (first empty):
    // the node whose right part is meant. List node: its element.
    reg_node_C01* second = nullptr;
    reg_node_C01* previous = nullptr;
    CgValueNumber* value = nullptr;
    reg_node_C01* mergedInto = nullptr;
    int32_t identity = 0;
    int32_t style = kRegTemporary;
    int32_t registerClass = 0;
    int32_t spillCost = 0;
    int32_t preferenceWeight = 0;
    // Sum over the interference arcs: how many registers of this node's
    // class the neighbours can take away.
    int32_t squeeze = 0;
    // Sum over the interference arcs: how many registers of the neighbours'
    // classes this node can take away.
    int32_t inflicted = 0;
    int32_t K = 0;
    int32_t useCount = 0;
    uint32_t flags = 0;
    // Arrivals (see CgRegalState.h): the one at which this value came into
    // the active list with no arcs (-1 when none), where the arrivals it has
    // not taken into its hard arcs yet start while it is active, and its
    // first stay in the active list, as a range of arrivals [from, to)
    // (later stays are kept by the allocator).
    int32_t arrival = -1;
    uint32_t openFrom = 0;
    uint32_t activeFrom = 0;
    uint32_t activeTo = 0;
    int32_t stays = 0;
    pref_node* preferences = nullptr;
    // The latest block of each kind of arc.
    inf_block* hardArcs = nullptr;
    inf_block* softArcs = nullptr;
    int32_t reg = -1;
    // Links of the colour assignment's work lists (low and high list, select
    // stack), apart from the active list's.
    reg_node_C01* workNext = nullptr;
    reg_node_C01* workPrevious = nullptr;
    // The row of hard pairs with values of higher identity, when the value
    // has one (owned by the allocator's pair table).
    uint64_t* upperBits = nullptr;
    uint32_t upperWords = 0;
};

// A preference: the owner and the partner would like to share a register
// (with the partner holding the owner's part at `path`).
struct pref_node {
    pref_node* next = nullptr;
    int32_t path = 0;
    int32_t weight = 0;
    reg_node_C01* partner = nullptr;
    // The arc of the pair on the partner's list, as pref_C01 made them.
    pref_node* mate = nullptr;
};

// An interference arc; arcs come in pairs with opposite paths. A soft arc
// joins two values of related contents, which may share a register: a
// positive path says that the partner holds the owner's part at that path.
struct inf_node {
    reg_node_C01* partner = nullptr; // null when the arc was taken away
    int32_t path = 0;
    int16_t toPartner = 0;   // what the owner adds to the partner's squeeze
    int16_t fromPartner = 0; // what the partner adds to the owner's squeeze
};

// A node's arcs of one kind lie together in blocks of its own, so that
// walking them reads memory in order. Each block is followed by its arcs and
// holds the node's block before it; a walk takes the latest arc first. A
// soft arc is an inf_node (blocks of 4, 16, then 64). A hard arc has path 0
// and the weights of its two classes, so it keeps only the partner's
// identity, as the difference from the block's arc before it (from 0 for its
// first) in a run of 7-bit groups (blocks of 16, 64, then 256 bytes): a
// value live across many others holds an arc from each of them, most of them
// its neighbours in creation order, and an arc in a byte is fewer pages to
// clear. The lowest bit of a code tells a difference (0, the zigzag form
// above it) from a repeat (1): a byte that says how many more arcs, up to
// 63, follow with the same difference as the arc before, as the arcs of a
// value live across a run of new values do. A block of capacity 0 holds no
// codes: its arcs are the values that arrived in the active list, each
// meeting every active value, while the owner was active (the arrivals
// [last, difference), latest first, those of a class that takes none of the
// owner's registers and those that met it softly left out).
struct inf_block {
    inf_block* previous = nullptr;
    int16_t used = 0;     // arcs, or bytes of hard arcs
    int16_t capacity = 0; // the same
    // Hard arcs: how many the block holds, where its last code is when that
    // is a repeat that may count one more (else -1), the identity of the
    // last arc and its difference from the one before.
    int16_t count = 0;
    int16_t repeatAt = -1;
    uint32_t last = 0;
    uint32_t difference = 0;
    inf_node* Arcs() { return reinterpret_cast<inf_node*>(this + 1); }
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
};

// The most hard arcs a block holds.
constexpr int32_t kMaxHardArcsPerBlock = 256;

// The value node of an identity in the current attempt.
reg_node_C01* node_of_identity_C01(uint32_t identity);

// The live arcs of one kind of a node, latest first. A hard arc is read into
// an inf_node of the iterator's own, valid until the iterator moves on.
class inf_arcs {
public:
    class iterator {
    public:
        iterator() = default;
        iterator(inf_block* block, bool soft, const reg_node_C01* owner);
        inf_node* operator*() { return soft_ ? at_ : &hard_; }
        // To the next live arc, or to the end (no block).
        iterator& operator++() {
            for (;;) {
                if (soft_) {
                    while (at_ != block_->Arcs()) {
                        if ((--at_)->partner)
                            return *this;
                    }
                } else if (index_ > 0) {
                    ReadHard(identities_[--index_]);
                    return *this;
                } else if (block_->capacity == 0 && arrivalNext_ > block_->last) {
                    DecodeArrivals();
                    continue;
                }
                block_ = block_->previous;
                if (!block_) {
                    at_ = nullptr;
                    index_ = 0;
                    return *this;
                }
                if (soft_)
                    at_ = block_->Arcs() + block_->used;
                else
                    Decode();
            }
        }
        // Only the end is compared with: a live iterator has a block.
        bool operator!=(const iterator& other) const { return block_ != other.block_; }

    private:
        // The identities of the block's hard arcs, first to last.
        void Decode() {
            if (block_->capacity == 0) {
                arrivalNext_ = block_->difference;
                index_ = 0;
                return;
            }
            const uint8_t* at = block_->Bytes();
            uint32_t identity = 0;
            uint32_t difference = 0;
            // In locals: the identities written could alias the members.
            const int32_t count = block_->count;
            uint32_t* identities = identities_;
            index_ = count;
            for (int32_t i = 0; i < count;) {
                uint64_t code = 0;
                for (int shift = 0;; shift += 7) {
                    uint8_t byte = *at++;
                    code |= uint64_t{byte & 0x7fu} << shift;
                    if (!(byte & 0x80))
                        break;
                }
                if (code & 1) {
                    int32_t end = i + static_cast<int32_t>(std::min<uint64_t>(code >> 1, uint64_t(count - i)));
                    for (; i < end; ++i)
                        identities[i] = identity += difference;
                    continue;
                }
                uint32_t zigzag = static_cast<uint32_t>(code >> 1);
                difference = (zigzag >> 1) ^ (0u - (zigzag & 1));
                identities[i++] = identity += difference;
            }
        }
        // The next arrivals of a block of them, latest first, into the
        // identities.
        void DecodeArrivals();
        void ReadHard(uint32_t identity) {
            reg_node_C01* partner = nodes_[identity];
            hard_.partner = partner;
            if (weights_) {
                uint32_t both = weights_[partner->registerClass];
                hard_.toPartner = static_cast<int16_t>(both & 0xffffu);
                hard_.fromPartner = static_cast<int16_t>(both >> 16);
            }
        }

        inf_block* block_ = nullptr;
        inf_node* at_ = nullptr;
        int32_t index_ = 0;
        uint32_t arrivalNext_ = 0;
        bool soft_ = true;
        int32_t ownerClass_ = 0;
        uint32_t ownerIdentity_ = 0;
        // What a hard arc is read with: the nodes by identity and the
        // table of weights by classes (none without a table).
        reg_node_C01* const* nodes_ = nullptr;
        const int16_t* worst_ = nullptr;
        int32_t classCount_ = 0;
        // The owner's row of the table, and of both weights by the
        // partner's class.
        const int16_t* fromOwner_ = nullptr;
        const uint32_t* weights_ = nullptr;
        inf_node hard_;
        uint32_t identities_[kMaxHardArcsPerBlock];
    };
    // The node's soft arcs when `soft` is set, else its hard ones.
    inf_arcs(const reg_node_C01* owner, bool soft) : owner_(owner), soft_(soft) {}
    iterator begin() const;
    iterator end() const { return iterator(); }

private:
    const reg_node_C01* owner_;
    bool soft_;
};


// A temporary whose live range was split around the evaluation of another
// operand: copied into a costed value, then into a new temporary.
struct spill_node_C01 {
    spill_node_C01* next = nullptr;
    reg_node_C01* spilled = nullptr;
    reg_node_C01* copy = nullptr;
    reg_node_C01* newTemporary = nullptr;
    uintptr_t* operandField = nullptr;
    uint32_t pathBits = 0;
    int32_t registerClass = 0;
    // The target's answer when the operand was saved in code generation.
    int32_t restoreMode = 0;
};

// Binding to the target and allocation attempts.
void set_register_target_C01(CgInterface* target, PaSymbol* function, int32_t first,
                             int32_t second);
// 0 becomes 1, values above 2^24 become 2^24.
void set_loop_weight_C01(uint32_t weight);
uint32_t get_loop_weight_C01();
void recycle_pools_C01();
// Starts an allocation attempt for `count` register-variable candidates.
void init_regal_C01(uint32_t count, CgInterface* target, CgFunctionInfo* info);
// Colours the graph; 1 when every register variable received a register.
int assign_colors_C01();
// "Registers left in queue" when values are still queued; releases the pools.
void exit_regal_C01();
void free_register_file_C01();

// Values.
reg_node_C01* new_value_C01(int32_t registerClass, int32_t style, int active);
reg_node_C01* new_temp_C01(int32_t registerClass, int active);
reg_node_C01* new_costed_value_C01(int32_t registerClass, int active, int32_t cost);
reg_node_C01* new_regvar_C01(int32_t registerClass, int active, int32_t cost);
reg_node_C01* make_path_C01(reg_node_C01* v);
reg_node_C01* append_path_C01(reg_node_C01* list, reg_node_C01* v);
void defines_C01(reg_node_C01* dst, reg_node_C01* src, int32_t weight);
void use_value_C01(reg_node_C01* v);
void release_C01(reg_node_C01* v);
void pref_C01(reg_node_C01* a, reg_node_C01* b, int32_t weight);
void add_spill_cost_C01(reg_node_C01* v, int32_t n);
int32_t get_spill_cost_C01(reg_node_C01* v);
void set_spill_cost_C01(reg_node_C01* v, int32_t cost);

// Register variables.
int is_regvar_C01(reg_node_C01* node);
void increment_count_C01(reg_node_C01* v);
void delayed_kill_C01(reg_node_C01* v);
void kill_regvar_C01(reg_node_C01* v);
void unkill_regvar_C01(reg_node_C01* v);
void forget_values_C01();
// Appends the register variables in the active list, in its order.
void active_regvars_C01(std::vector<reg_node_C01*>& out);

// Operands around a point that needs the registers.
void kill_values_C01(reg_node_C01* list);
void revive_values_C01(reg_node_C01* list);
// Splits the live range of every active temporary in the operand list held
// by the field; the new spill nodes go in front of the chain.
spill_node_C01* spill_C01(uintptr_t* operandField, uint32_t pathBits, spill_node_C01* chain);
void unspill_C01(spill_node_C01* spill, int32_t cost);

// After colouring.
// The register of the next queued value, -1 when it got none; "Queue empty".
int32_t get_next_reg_C01();
// The register of a register variable, -1 when it got none.
int32_t get_regvar_C01(reg_node_C01* node);
int32_t get_reg_or_none_C01(reg_node_C01* node);
int is_register_used_C01(int32_t reg);

// Register-table helpers.
// The index of the part of register r at the path, -1 when a step has none.
int32_t subreg_C01(int32_t r, int32_t path);
int regs_overlap_C01(int32_t a, int32_t b);

// Queries of the allocator's own state, for the phases and for tests.
// The allocator node a result node's value field holds, or null when it
// holds something else (a tree node, a register, an operand).
reg_node_C01* as_reg_node_C01(uintptr_t value);
// The node that absorbed this one by coalescing, followed to its end.
reg_node_C01* representative_C01(reg_node_C01* node);
int has_hard_interference_C01(reg_node_C01* a, reg_node_C01* b);
// The soft arc of a towards b, or null.
inf_node* soft_interference_C01(reg_node_C01* a, reg_node_C01* b);
// The preference arc of a towards b with the path, or null.
pref_node* preference_C01(reg_node_C01* a, reg_node_C01* b, int32_t path);
// The register table the allocator is bound to, or null.
const CgMatcherTables* register_table_C01();
