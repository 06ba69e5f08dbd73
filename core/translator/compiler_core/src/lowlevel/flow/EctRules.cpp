#include "lowlevel/flow/EctRules.h"

#include "lowlevel/flow/EctDUChain.h"

#include "codegen/CgAddress.h"
#include "console/MsConsole.h"
#include "lowlevel/flow/EctFlowGraph.h"
#include "util/GeCheck.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <string>

class EctRules::Impl {
public:
    EctBitSet virtuals;
    uint32_t defaultWidth = 16;
    // By resource number; only the members of `virtuals` have one. Shared
    // by the rules made from the same saved tables until one of them
    // defines a virtual resource: every flow analysis makes its rules anew.
    std::shared_ptr<std::vector<Composition>> compositions =
        std::make_shared<std::vector<Composition>>();
    std::vector<uint32_t> widths;
    std::vector<uint32_t> memorySpaces;
    // The width of each resource asked for since the last definition, 0 for
    // one not asked yet: the evaluator asks for widths at every write. Only
    // resources below kKnownWidthLimit (the registers and the first virtual
    // resources) are kept, so that a far resource number grows no table.
    static constexpr uint32_t kKnownWidthLimit = 4096;
    std::vector<uint32_t> knownWidths;
    // For each virtual resource, the real resources it resolves to; built on
    // first use after the last change of a composition. A leaf set spans the
    // words of every part met on the way, as setting the parts one by one
    // would grow a set. Shared as the compositions are; made anew when
    // they change.
    std::shared_ptr<const std::vector<EctBitSet>> leaves =
        std::make_shared<const std::vector<EctBitSet>>();
    bool leavesValid = false;

    // A resource's own width changed; the widths of the others stay.
    void ForgetWidth(uint32_t resource) {
        if (resource < knownWidths.size())
            knownWidths[resource] = 0;
    }
    void Grow(uint32_t resource) {
        if (widths.size() <= resource)
            widths.resize(resource + 1, defaultWidth);
    }
};

namespace {

// Kept until the end of the run.
std::map<uint32_t, std::shared_ptr<const EctMemorySpace>>& Registry() {
    static auto* registry = new std::map<uint32_t, std::shared_ptr<const EctMemorySpace>>;
    return *registry;
}

} // namespace

EctRules::EctRules(EbkGraph* graph, EctTracker* tracker) : graph_(graph), tracker_(tracker) {}

EctRules::~EctRules() = default;

EctRules::Impl& EctRules::Implementation() {
    if (!impl_)
        impl_ = std::make_unique<Impl>();
    return *impl_;
}

uint32_t EctRules::GetResourceCount() {
    Impl& impl = Implementation();
    uint32_t count = static_cast<uint32_t>(impl.widths.size());
    uint32_t virtuals = impl.virtuals.Length();
    return count > virtuals ? count : virtuals;
}

bool EctRules::IsVirtualResource(uint32_t resource) {
    return impl_ && impl_->virtuals.Contains(resource);
}

void EctRules::ResolveVirtualResources(EctBitSet& set) {
    if (!impl_) {
        for (uint32_t r : set)
            GeCheck(!IsVirtualResource(r), "Register set contains unresolved virtual resource: %d",
                    static_cast<int>(r));
        return;
    }
    const EctBitSet& virtuals = impl_->virtuals;
    if (set.Disjoint(virtuals))
        return;
    const std::vector<EctBitSet>& leaves = VirtualLeaves();
    // Only the virtual members are visited, word by word in increasing
    // order. The leaves hold no virtual resource, so a word's virtual
    // members stay as they were until the walk reaches it.
    const uint32_t words = std::min(set.WordCount(), virtuals.WordCount());
    for (uint32_t i = 0; i < words; ++i) {
        for (uint32_t m = set.Words()[i] & virtuals.Words()[i]; m; m &= m - 1) {
            uint32_t r = i * 32 + static_cast<uint32_t>(std::countr_zero(m));
            set.Reset(r);
            if (r < leaves.size())
                set.UnionWith(leaves[r]);
        }
    }
}

const std::vector<EctBitSet>& EctRules::VirtualLeaves() {
    Impl& impl = Implementation();
    if (impl.leavesValid)
        return *impl.leaves;
    // First every part met on the way, virtual ones too, then the virtual
    // ones taken out; a state of 1 marks a resource in progress.
    auto fresh = std::make_shared<std::vector<EctBitSet>>(impl.virtuals.Length());
    std::vector<EctBitSet>& leaves = *fresh;
    std::vector<uint8_t> state(leaves.size(), 0);
    auto expand = [&](auto& self, uint32_t v) -> void {
        state[v] = 1;
        EctBitSet& out = leaves[v];
        if (const Composition* c = GetVirtualResource(v))
            for (int32_t part : c->parts) {
                if (part < 0)
                    continue;
                uint32_t p = static_cast<uint32_t>(part);
                out.Set(p);
                if (!impl.virtuals.Contains(p) || state[p] == 1)
                    continue;
                if (state[p] == 0)
                    self(self, p);
                out.UnionWith(leaves[p]);
            }
        state[v] = 2;
    };
    for (uint32_t v : impl.virtuals)
        if (state[v] == 0)
            expand(expand, v);
    for (EctBitSet& out : leaves)
        out.Subtract(impl.virtuals);
    impl.leaves = std::move(fresh);
    impl.leavesValid = true;
    return *impl.leaves;
}

const EctValueNumberRef& EctRules::GetResourceMask(uint32_t resource) {
    return EctValueNumber::MaskOfWidth(GetResourceWidth(resource));
}

uint32_t EctRules::GetResourceWidth(uint32_t resource) {
    if (impl_ && resource < impl_->knownWidths.size())
        if (uint32_t width = impl_->knownWidths[resource])
            return width;
    return LookUpResourceWidth(resource);
}

uint32_t EctRules::LookUpResourceWidth(uint32_t resource) {
    Impl& impl = Implementation();
    uint32_t width = impl.defaultWidth;
    if (impl.virtuals.Contains(resource) && resource < impl.compositions->size())
        width = (*impl.compositions)[resource].totalWidth;
    else if (resource < impl.widths.size())
        width = impl.widths[resource];
    if (width != 0 && resource < Impl::kKnownWidthLimit) {
        if (resource >= impl.knownWidths.size())
            impl.knownWidths.resize(resource + 1, 0);
        impl.knownWidths[resource] = width;
    }
    return width;
}

EctValueNumberRef EctRules::ComposeVirtualValue(uint32_t resource,
                                                EctUpdateContext::BaseImpl& context) {
    const Composition* c = GetVirtualResource(resource);
    EctValueNumberRef value = EctValueNumber::MakeConstant(0);
    if (!c)
        return value;
    int32_t offset = 0;
    for (size_t i = 0; i < c->parts.size(); ++i) {
        int32_t part = c->parts[i];
        int32_t bits = static_cast<int32_t>(c->widths[i]);
        if (part >= 0) {
            EctValueNumberRef v =
                EctUpdateContext::ResourceAccess(&context, static_cast<uint32_t>(part)).GetValue();
            if (!v)
                return {};
            value = EctValueNumber::WithPart(value, v, static_cast<int32_t>(c->totalWidth), bits,
                                             offset);
        }
        offset += bits;
    }
    return value;
}

uint32_t EctRules::DecomposeVirtualValue(uint32_t resource, const EctValueNumberRef& value,
                                         EctUpdateContext::BaseImpl& context) {
    const Composition* c = GetVirtualResource(resource);
    if (!c)
        return 0;
    int32_t offset = 0;
    for (size_t i = 0; i < c->parts.size(); ++i) {
        int32_t part = c->parts[i];
        int32_t bits = static_cast<int32_t>(c->widths[i]);
        if (part >= 0 && value) {
            uint32_t r = static_cast<uint32_t>(part);
            EctValueNumberRef v = EctValueNumber::PartOf(value, offset, bits, GetResourceMask(r));
            EctUpdateContext::ResourceAccess(&context, r).SetValue(v);
        }
        offset += bits;
    }
    return static_cast<uint32_t>(c->parts.size());
}

bool EctRules::Evaluate(EctFlowNode* node, EctUpdateContext& input, EctUpdateContext& output) {
    switch (node->kind) {
    case EctNodeKind::Label:
        return true;
    case EctNodeKind::Entry: {
        // Every resource the entry defines starts unknown unless its chain
        // already brings a value.
        EctBitSet used, defined;
        if (node->record)
            defined = node->record->defined;
        else
            GetNodeResources(node, used, defined);
        for (uint32_t r : defined) {
            EctValueNumberRef v = output[r].GetValue();
            if (!v || v.IsTop())
                output[r].SetValue(EctValueNumberRef::MakeUnknown(
                    static_cast<int32_t>(GetResourceWidth(r))));
        }
        for (uint32_t space : MemorySpaces())
            output.Memory(space).FlushMemory();
        return true;
    }
    case EctNodeKind::Exit:
        for (uint32_t space : MemorySpaces())
            input.Memory(space).UseAliasedMemory();
        return true;
    case EctNodeKind::Phi: {
        // A phi merges the definitions behind its chains.
        if (!node->record) {
            MsConsole::Instance().ReportInternalError("EctRules::Evaluate",
                                                      "phi nodes need the def-use chains");
            return false;
        }
        std::vector<EctChainSlots::Entry> defs(node->record->defChains.begin(),
                                               node->record->defChains.end());
        for (auto& [resource, chain] : defs)
            if (EctPhiNode* phi = chain->AsPhiNode())
                phi->Evaluate(output, resource, *this);
        return true;
    }
    default:
        return false;
    }
}

bool EctRules::HasSideEffects(const EctFlowNode* node) {
    switch (node->kind) {
    case EctNodeKind::Entry:
    case EctNodeKind::Exit:
    case EctNodeKind::BlockMerge:
    case EctNodeKind::Instruction:
        return true;
    default:
        return false;
    }
}

bool EctRules::IsEntryNode(const EctFlowNode* node) {
    return node->kind == EctNodeKind::Entry;
}

bool EctRules::GetNodeResources(const EctFlowNode* node, EctBitSet&, EctBitSet& defined) {
    switch (node->kind) {
    case EctNodeKind::Entry:
    case EctNodeKind::BlockMerge: {
        uint32_t count = GetResourceCount();
        EctBitSet all(count, true);
        if (impl_)
            all.Subtract(impl_->virtuals);
        ResolveVirtualResources(all);
        defined.Assign(all);
        return true;
    }
    case EctNodeKind::Phi:
    case EctNodeKind::Label:
        return true;
    default:
        return false;
    }
}

bool EctRules::IsValueAccepted(const EctValueNumberRef&) {
    return true;
}

bool EctRules::IsNonAddressValue(const EctValueNumberRef& value) {
    CgAddress location;
    std::string name;
    EctValueNumberRef offset;
    return !EctValueNumberRef::DecomposeLocation(value, location, offset) &&
           !EctValueNumberRef::DecomposeBaseAddress(value, name, offset);
}

bool EctRules::MayOverlap(const EctValueNumberRef& address) {
    return IsNonAddressValue(address);
}

void EctRules::CreateMemorySpaces() {
    MsConsole::Instance().ReportInternalError("EctRules::CreateMemorySpaces",
                                              "Must be implemented if memory tracking is used");
}

uint32_t EctRules::GetMaxMemorySpace() {
    uint32_t max = 0;
    if (impl_)
        for (uint32_t id : impl_->memorySpaces)
            max = id > max ? id : max;
    return max;
}

void EctRules::SetDefaultResourceWidth(uint32_t bits) {
    Implementation().defaultWidth = bits;
    impl_->knownWidths.clear();
}

void EctRules::SetResourceWidth(uint32_t resource, uint32_t bits) {
    Impl& impl = Implementation();
    impl.ForgetWidth(resource);
    impl.Grow(resource);
    impl.widths[resource] = bits;
}

EctRules::Composition& EctRules::DefineVirtualResource(uint32_t resource) {
    Impl& impl = Implementation();
    impl.ForgetWidth(resource);
    impl.Grow(resource);
    impl.virtuals.Set(resource);
    impl.leavesValid = false;
    // Rules that share the tables keep theirs.
    if (impl.compositions.use_count() > 1)
        impl.compositions = std::make_shared<std::vector<Composition>>(*impl.compositions);
    if (impl.compositions->size() <= resource)
        impl.compositions->resize(resource + 1);
    return (*impl.compositions)[resource] = Composition();
}

void EctRules::AddVirtualResourcePart(Composition& composition, int32_t resource, uint32_t bits) {
    Implementation().knownWidths.clear();
    Implementation().leavesValid = false;
    composition.parts.push_back(resource);
    composition.widths.push_back(bits);
    composition.totalWidth += bits;
}

void EctRules::DefineVirtualResourcePair(uint32_t resource, uint32_t high, uint32_t low) {
    uint32_t lowWidth = GetResourceWidth(low);
    uint32_t highWidth = GetResourceWidth(high);
    Composition& c = DefineVirtualResource(resource);
    c.parts = {static_cast<int32_t>(low), static_cast<int32_t>(high)};
    c.widths = {lowWidth, highWidth};
    c.totalWidth = lowWidth + highWidth;
}

void EctRules::AddMemorySpace(uint32_t identifier, uint8_t flag, uint32_t unitBits) {
    auto& registry = Registry();
    if (!registry.count(identifier))
        registry[identifier] =
            std::make_shared<const EctMemorySpace>(EctMemorySpace{unitBits, identifier, flag});
    Implementation().memorySpaces.push_back(identifier);
}

const EctRules::Composition* EctRules::GetVirtualResource(uint32_t resource) {
    Impl& impl = Implementation();
    if (!impl.virtuals.Contains(resource) || resource >= impl.compositions->size()) {
        MsConsole::Instance().ReportInternalError(
            "EctRules::Impl::GetVirtualResource",
            ("Uninitialized virtual resource: " + std::to_string(resource)).c_str());
        return nullptr;
    }
    return &(*impl.compositions)[resource];
}

std::shared_ptr<const EctRules::Impl> EctRules::SaveTables() {
    VirtualLeaves();
    return std::make_shared<const Impl>(Implementation());
}

void EctRules::LoadTables(const Impl& tables) {
    impl_ = std::make_unique<Impl>(tables);
}

const std::vector<uint32_t>& EctRules::MemorySpaces() {
    return Implementation().memorySpaces;
}

std::shared_ptr<const EctMemorySpace> EctRules::LookupMemorySpace(uint32_t identifier) {
    auto& registry = Registry();
    auto it = registry.find(identifier);
    return it == registry.end() ? nullptr : it->second;
}
