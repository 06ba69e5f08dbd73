/*
 * Runs flow nodes one at a time through an EctRules object and keeps what they read and wrote for
 * a test to inspect. The machine holds the state in before and after, and two contexts refer back
 * to it: reads of the input context come from before, writes of the output context go to after. A
 * test seeds resources and cells, calls Evaluate, then looks at the written values, the current
 * values or the log. The log grows over the machine's whole life, while lastWritten is replaced at
 * each commit.
 */
#pragma once

// A small machine state for evaluating flow nodes without def-use chains:
// resource values and memory cells per space. An input context reads the
// state before a node (a resource read first without a value gets a fresh
// unknown of its width, kept for later reads); an output context takes the
// node's results, narrowed to the resource's width as the real output
// context stores them. Commit makes the results the state before the next
// node. Memory operations are logged in order.

#include "lowlevel/flow/EctContext.h"
#include "lowlevel/flow/EctRules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// One known memory cell; size is in bytes. A load finds it only with an equal address and the same
// size.
struct EctTestCell {
    EctValueNumberRef address;
    EctValueNumberRef value;
    uint32_t size;
};

// Values are keyed by resource number, cells by the identifier of their memory space.
struct EctTestState {
    std::map<uint32_t, EctValueNumberRef> values;
    std::map<uint32_t, std::vector<EctTestCell>> memory;
};

// Declared ahead because the context keeps a reference to the machine; the methods that use its
// members are defined after the machine's class.
class EctTestMachine;

// One class plays both roles: output_ selects which state GetValue reads and whether writes are
// allowed.
class EctTestContext : public EctUpdateContext::BaseImpl {
public:
    EctTestContext(EctTestMachine& machine, EctRules& rules, bool output)
        : BaseImpl(nullptr, nullptr, &rules, nullptr), machine_(machine), output_(output) {}

    EctValueNumberRef GetValue(uint32_t resource) override;
    void SetValue(uint32_t resource, const EctValueNumberRef& value) override;
    EctValueNumberRef LoadInd(const EctValueNumberRef& address, uint32_t size,
                              const EctMemorySpace& space) override {
        return Load(address, size, space, "load");
    }
    EctValueNumberRef LoadIndVolatile(const EctValueNumberRef& address, uint32_t size,
                                      const EctMemorySpace& space) override {
        return Load(address, size, space, "load volatile");
    }
    void StoreInd(const EctValueNumberRef& address, const EctValueNumberRef& value,
                  uint32_t size, const EctMemorySpace& space) override {
        Store(address, value, size, space, "store");
    }
    void StoreIndVolatile(const EctValueNumberRef& address, const EctValueNumberRef& value,
                          uint32_t size, const EctMemorySpace& space) override {
        Store(address, value, size, space, "store volatile");
    }
    void UseAliasedMemory(const EctMemorySpace& space) override;
    void DefAliasedMemory(const EctMemorySpace& space) override;
    void FlushMemory(const EctMemorySpace& space) override;

private:
    EctValueNumberRef Load(const EctValueNumberRef& address, uint32_t size,
                           const EctMemorySpace& space, const char* what);
    void Store(const EctValueNumberRef& address, const EctValueNumberRef& value, uint32_t size,
               const EctMemorySpace& space, const char* what);
    // Records a test failure without ending the test, and returns false so that the caller leaves
    // the state and the log untouched.
    bool Writable(const char* what) {
        if (!output_)
            ADD_FAILURE() << what << " through the input context";
        return output_;
    }

    EctTestMachine& machine_;
    bool output_;
};

class EctTestMachine {
public:
    // The contexts only store the reference to the machine here, so passing it before the other
    // members are constructed is possible. The rules are held by reference and must outlive the
    // machine.
    explicit EctTestMachine(EctRules& rules)
        : rules_(rules), input_(new EctTestContext(*this, rules, false)),
          output_(new EctTestContext(*this, rules, true)) {
        rules.CreateMemorySpaces();
    }

    EctUpdateContext& Input() { return input_; }
    EctUpdateContext& Output() { return output_; }
    EctRules& Rules() { return rules_; }

    // The state before the next node; virtual resources are split over
    // their parts.
    void Set(uint32_t resource, const EctValueNumberRef& value) {
        // While seeding_ is set, Commit leaves before.memory alone. Without it, the older
        // after.memory would replace cells that SetCell has just added.
        seeding_ = true;
        output_[resource].SetValue(value);
        seeding_ = false;
        Commit();
    }
    void Set(uint32_t resource, uint64_t value) {
        Set(resource, EctValueNumber::MakeConstantData(value));
    }
    // Give each address and size once: the cell is appended without a search, and Load returns the
    // first match.
    void SetCell(uint32_t space, uint64_t address, uint64_t value, uint32_t size) {
        before.memory[space].push_back(EctTestCell{EctValueNumber::MakeConstantData(address),
                                                   EctValueNumber::MakeConstantData(value),
                                                   size});
    }

    // Evaluates the node with the state before it and makes its results
    // the new state.
    bool Evaluate(EctFlowNode* node) {
        // Emptying the values makes Written and Wrote speak of this node only. Memory starts as a
        // copy instead, because Commit replaces it as a whole and cells the node does not touch
        // must survive.
        after.values.clear();
        after.memory = before.memory;
        // The results are committed even when the rules return false.
        bool done = rules_.Evaluate(node, input_, output_);
        Commit();
        return done;
    }

    // A resource's value after the last node, composed for virtual
    // resources; "-" when the node did not write it.
    std::string Written(uint32_t resource) {
        if (!Wrote(resource))
            return "-";
        return output_[resource].GetValue().ToString();
    }
    // A virtual resource counts as written only when all the parts it resolves to were written;
    // one missing part gives false.
    bool Wrote(uint32_t resource) {
        EctBitSet set;
        set.Set(resource);
        rules_.ResolveVirtualResources(set);
        for (uint32_t r : set)
            if (!lastWritten.count(r))
                return false;
        return true;
    }
    // The value a resource holds now.
    EctValueNumberRef Value(uint32_t resource) { return input_[resource].GetValue(); }

    EctTestState before;
    EctTestState after;
    std::map<uint32_t, EctValueNumberRef> lastWritten;
    std::vector<std::string> log;
    bool seeding_ = false;

private:
    void Commit() {
        lastWritten = after.values;
        // Values are merged one by one, so resources the node did not write keep their earlier
        // value.
        for (auto& [resource, value] : after.values)
            before.values[resource] = value;
        if (!seeding_)
            before.memory = after.memory;
    }

    EctRules& rules_;
    EctUpdateContext input_;
    EctUpdateContext output_;
};

inline EctValueNumberRef EctTestContext::GetValue(uint32_t resource) {
    if (output_) {
        auto found = machine_.after.values.find(resource);
        // An empty reference tells that this resource has no result yet.
        return found == machine_.after.values.end() ? EctValueNumberRef() : found->second;
    }
    // The reference points into the map, so an unknown made below stays there and a second read
    // returns the same one.
    EctValueNumberRef& value = machine_.before.values[resource];
    if (!value)
        value = EctValueNumberRef::MakeUnknown(
            static_cast<int32_t>(Rules()->GetResourceWidth(resource)));
    return value;
}

inline void EctTestContext::SetValue(uint32_t resource, const EctValueNumberRef& value) {
    if (!Writable("SetValue"))
        return;
    int32_t width = static_cast<int32_t>(Rules()->GetResourceWidth(resource));
    // With width 8 and mask 0xFF, 0x1234 is kept as 0x34.
    machine_.after.values[resource] = value.Narrow(width).And(Rules()->GetResourceMask(resource));
}

inline EctValueNumberRef EctTestContext::Load(const EctValueNumberRef& address, uint32_t size,
                                              const EctMemorySpace& space, const char* what) {
    machine_.log.push_back(std::string(what) + " " + std::to_string(space.identifier) + " [" +
                           address.ToString() + "] " + std::to_string(size));
    // Loads search the state before the node, even through the output context, so a node does not
    // see its own stores.
    for (const EctTestCell& cell : machine_.before.memory[space.identifier])
        if (cell.size == size && address && cell.address->IsEqual(address))
            return cell.value;
    // This unknown is not kept as a cell, unlike the one GetValue makes for a resource. A size of
    // 2 gives 16 bits.
    return EctValueNumberRef::MakeUnknown(static_cast<int32_t>(size * 8));
}

inline void EctTestContext::Store(const EctValueNumberRef& address,
                                  const EctValueNumberRef& value, uint32_t size,
                                  const EctMemorySpace& space, const char* what) {
    if (!Writable(what))
        return;
    machine_.log.push_back(std::string(what) + " " + std::to_string(space.identifier) + " [" +
                           address.ToString() + "] " + std::to_string(size) + " = " +
                           value.ToString());
    auto& cells = machine_.after.memory[space.identifier];
    // The size is not compared: storing 1 byte at the address of a 2-byte cell replaces that cell,
    // and a later 2-byte load there finds nothing. Cells at other addresses stay, even if they
    // overlap.
    for (EctTestCell& cell : cells)
        if (cell.address->IsEqual(address)) {
            cell = EctTestCell{address, value, size};
            return;
        }
    cells.push_back(EctTestCell{address, value, size});
}

// Allowed through both contexts; the log entry marks a use through the input one.
inline void EctTestContext::UseAliasedMemory(const EctMemorySpace& space) {
    machine_.log.push_back("use " + std::to_string(space.identifier) +
                           (output_ ? "" : " (input)"));
}

// Only logged: the known cells stay, in contrast to FlushMemory.
inline void EctTestContext::DefAliasedMemory(const EctMemorySpace& space) {
    if (Writable("DefAliasedMemory"))
        machine_.log.push_back("def " + std::to_string(space.identifier));
}

inline void EctTestContext::FlushMemory(const EctMemorySpace& space) {
    if (!Writable("FlushMemory"))
        return;
    machine_.log.push_back("flush " + std::to_string(space.identifier));
    // Takes effect for loads after Commit, when before.memory receives the emptied list.
    machine_.after.memory[space.identifier].clear();
}
