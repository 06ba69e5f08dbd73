// Cross call over the module's graphs: candidate points and their classes,
// the search of one class with the forward and backward tries, and the
// outlining of the chosen occurrences into a subroutine.

#include "lowlevel/graph/EbkCrossCall.h"

#include "lowlevel/graph/EbkFrameDescriptor.h"
#include "lowlevel/graph/EbkGraph.h"
#include "lowlevel/graph/EbkGraphOrder.h"
#include "lowlevel/graph/EbkHandler.h"
#include "lowlevel/graph/EbkSubroutineBuilder.h"
#include "lowlevel/graph/EbkThreadCopier.h"
#include "cfi/BtCallingConvention.h"
#include "util/GeCheck.h"
#include "util/GeTracer.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>

namespace {

// Whether the target orders its instructions; asked once per run.
bool OrdersInstructions(EbkCrossCallHandler& handler, const EbkCodeNode& node) {
    static int known = -1;
    if (known < 0) {
        try {
            handler.InstructionLess(node, node);
            known = 1;
        } catch (const EbkInstruction::NotImplementedLessThan&) {
            known = 0;
        }
    }
    return known == 1;
}

EbkObjectNode* StepObjects(EbkNode* node, size_t count, bool forward) {
    EbkObjectNode* at = node ? node->AsObjectNode() : nullptr;
    for (size_t i = 0; at && i < count; ++i)
        at = forward ? EbkNode::NextObjectNode(at) : EbkNode::PreviousObjectNode(at);
    return at;
}

} // namespace

EbkCrossCallPass::EbkCrossCallPass(EbkCrossCallHandler& handler, EbkHandler& driver)
    : handler_(handler), driver_(driver) {}

// --- Candidates ---------------------------------------------------------------------------

void EbkCrossCallPass::CollectCandidates(const std::vector<EbkGraph*>& group) {
    records_.clear();
    records_.reserve(8000);
    std::vector<EbkNode*> scratch;
    for (EbkGraph* graph : group) {
        if (!(graph->optimizationMask & 0x2))
            continue;
        for (EbkNode* n = graph->First(); n; n = n->Next()) {
            const uint32_t index = static_cast<uint32_t>(records_.size());
            if (EbkLabelNode* label = n->AsLabelNode()) {
                int32_t distance = positions_.BackEdgeDistance(*label);
                if (distance != -1)
                    records_.push_back({n, distance, index});
                continue;
            }
            EbkCodeNode* code = n->AsCodeNode();
            if (!code)
                continue;
            const EbkInstruction& instruction = *code->Instruction();
            scratch.clear();
            bool offered = instruction.IsCall() && handler_.IsOutlinable(*code, true, scratch) &&
                           scratch.empty();
            if (!offered)
                offered = !(code->flags & EbkCodeNode::kNoReturn) &&
                          !instruction.EndsFlow(code, 0) && !instruction.IsCrossCallBarrier() &&
                          handler_.IsCandidateEnd(*code);
            if (offered && !(code->flags & EbkCodeNode::kCrossCall))
                records_.push_back({n, 0, index});
        }
    }
}

void EbkCrossCallPass::GroupCandidates() {
    classes_.clear();
    openers_.clear();
    const EbkCodeNode* someCode = nullptr;
    for (const Record& r : records_)
        if ((someCode = r.node->AsCodeNode()))
            break;
    const bool ordered = someCode && OrdersInstructions(handler_, *someCode);
    auto less = [&](const Record& a, const Record& b) {
        EbkCodeNode* ca = a.node->AsCodeNode();
        EbkCodeNode* cb = b.node->AsCodeNode();
        if (!ca || !cb) {
            if (ca || cb)
                return cb != nullptr;
            return a.distance < b.distance;
        }
        return ordered && handler_.InstructionLess(*ca, *cb);
    };
    std::stable_sort(records_.begin(), records_.end(), less);

    auto equal = [&](EbkNode* a, EbkNode* b) {
        EbkCodeNode* ca = a->AsCodeNode();
        EbkCodeNode* cb = b->AsCodeNode();
        if (!ca || !cb)
            return !ca && !cb;
        bool ja = EbkCrossCallHandler::IsJump(ca), jb = EbkCrossCallHandler::IsJump(cb);
        if (ja || jb)
            return ja && jb && ca->Instruction()->IsSameKindOfBranch(*cb->Instruction());
        EbkGraph* ga = ContainingGraph(ca);
        EbkGraph* gb = ContainingGraph(cb);
        return ga && gb &&
               handler_.InstructionsEqual(*ga, *gb, *ca, *cb, *ca->Instruction(),
                                          *cb->Instruction());
    };
    // Classes as lists of record positions; within a run of equivalent
    // records, equal instructions print alike, so only openers that print
    // alike are compared.
    std::vector<std::vector<size_t>> classes;
    for (size_t i = 0; i < records_.size();) {
        size_t j = i + 1;
        while (j < records_.size() && !less(records_[i], records_[j]) &&
               !less(records_[j], records_[i]))
            ++j;
        if (j == i + 1) {
            // A record alone in its run opens a class of its own: nothing to
            // print or compare.
            classes.emplace_back(1, i);
            i = j;
            continue;
        }
        std::map<std::string, std::vector<size_t>> buckets;
        for (size_t r = i; r < j; ++r) {
            EbkCodeNode* code = records_[r].node->AsCodeNode();
            std::string key;
            if (!code)
                key = "label";
            else if (EbkCrossCallHandler::IsJump(code))
                key = "jump";
            else
                code->Instruction()->Print(key);
            std::vector<size_t>& openers = buckets[key];
            size_t c = 0;
            for (; c < openers.size(); ++c)
                if (equal(records_[classes[openers[c]].front()].node, records_[r].node))
                    break;
            if (c == openers.size()) {
                openers.push_back(classes.size());
                classes.emplace_back();
            }
            classes[openers[c]].push_back(r);
        }
        i = j;
    }
    // Large classes are searched in parts; single members go.
    std::vector<std::vector<size_t>> parts;
    for (std::vector<size_t>& members : classes) {
        for (size_t from = 0; from < members.size(); from += kMaxClassSize) {
            size_t to = std::min(members.size(), from + kMaxClassSize);
            if (to - from >= 2)
                parts.emplace_back(members.begin() + static_cast<std::ptrdiff_t>(from),
                                   members.begin() + static_cast<std::ptrdiff_t>(to));
        }
    }
    std::stable_sort(parts.begin(), parts.end(),
                     [&](const std::vector<size_t>& a, const std::vector<size_t>& b) {
                         return records_[a.front()].index < records_[b.front()].index;
                     });
    for (const std::vector<size_t>& part : parts) {
        if (!classes_.empty() && classes_.back().size() + part.size() <= kMaxMergedSize) {
            for (size_t r : part)
                classes_.back().push_back(records_[r].node);
            continue;
        }
        classes_.emplace_back();
        openers_.push_back(records_[part.front()].index);
        for (size_t r : part)
            classes_.back().push_back(records_[r].node);
    }
}

void EbkCrossCallPass::RemoveOutlinedCandidates(const std::vector<EbkNode*>& outlined) {
    // Joined copies are gone: their nodes are compared, never read. The
    // classes drop them when they are searched.
    gone_.insert(outlined.begin(), outlined.end());
}

void EbkCrossCallPass::Compact(std::vector<EbkNode*>& members) const {
    members.erase(std::remove_if(members.begin(), members.end(),
                                 [&](EbkNode* m) { return !m || gone_.count(m) != 0; }),
                  members.end());
}

// --- Search -------------------------------------------------------------------------------

bool EbkCrossCallPass::Run(const std::vector<EbkGraph*>& group) {
    for (EbkGraph* graph : group) {
        if (!(graph->optimizationMask & 0x2))
            continue;
        graph->BuildFlow(true);
        positions_.Forget(graph);
    }
    CollectCandidates(group);
    GroupCandidates();
    bool changed = false;
    touched_.clear();
    touchedSet_.clear();
    for (std::vector<EbkNode*>& members : classes_) {
        Compact(members);
        if (members.size() >= 2 && SearchClass(members))
            changed = true;
    }
    // The graphs whose flows were kept up to date in place get their
    // addresses too.
    for (EbkGraph* graph : touched_)
        graph->BuildFlow(true);
    return changed;
}

void EbkCrossCallPass::MarkOccurrences(const std::vector<EbkNode*>& starts, size_t n,
                                       uint8_t value, bool refresh) {
    for (EbkNode* s : starts) {
        EbkObjectNode* at = s ? s->AsObjectNode() : nullptr;
        for (size_t i = 0; at && i < std::max<size_t>(n, 1); ++i) {
            at->mark = value;
            if (refresh)
                if (EbkCodeNode* code = at->AsCodeNode())
                    EbkCrossCallHandler::RefreshSize(*code);
            at = EbkNode::NextObjectNode(at);
        }
    }
}

bool EbkCrossCallPass::SearchClass(std::vector<EbkNode*>& members) {
    bool outlinedAny = false;
    for (;;) {
        Compact(members);
        if (members.size() < 2)
            break;
        std::unique_ptr<InstrTrie> trie =
            InstrTrie::BuildTrie(handler_, members, true, false, &positions_);
        InstrBestPath best = trie->BestPath();
        if (best.size == 0)
            break;
        const InstrPath& path = best.path;
        std::vector<EbkNode*> kept;
        for (EbkNode* start : trie->Starts())
            if (trie->PathMatchesAt(path, start) &&
                !trie->Discounted(start, static_cast<uint32_t>(path.Length())))
                kept.push_back(start);
        const InstrNode* lastNode = path.nodes.back();
        uint32_t n = path.endByte && lastNode->AsCode() ? lastNode->AsCode()->endCount
                                                        : lastNode->count;
        if (n >= 2 && kept.size() <= 1)
            GeCheck(false, "Mismatch in cross call count.");
        // One occurrence alone is not worth a subroutine.
        if (kept.size() < 2)
            break;
        trie->SetStarts(kept);

        MarkOccurrences(kept, path.Length(), 1, true);
        std::unique_ptr<InstrTrie> back =
            InstrTrie::BuildTrie(handler_, kept, false, false, &positions_);
        MarkOccurrences(kept, path.Length(), 0, false);
        InstrBestPrelude found = back->BestPrelude(false);
        InstrPath prelude;
        prelude.trie = back.get();
        if (found.path.Length() >= 2) {
            int64_t h = 0;
            for (const InstrNode* node : found.path.nodes)
                h += node->representative->Size();
            int64_t c = found.path.nodes.back()->count;
            if (c * h - h > 0)
                prelude = found.path;
        }
        std::vector<EbkNode*> outlined;
        // Nothing to take apart: the class is done, as searching it again
        // would find the same.
        if (!OutlinePath(trie.get(), path, back.get(), prelude, outlined))
            break;
        outlinedAny = true;
        RemoveOutlinedCandidates(outlined);
    }
    return outlinedAny;
}

// --- Outlining ----------------------------------------------------------------------------

EbkGraph* EbkCrossCallPass::PickSubroutineHost(const std::vector<EbkNode*>& firstGroup,
                                               const std::vector<std::vector<EbkNode*>>& groups,
                                               size_t n) {
    std::vector<EbkGraph*> collected;
    auto collect = [&](EbkGraph* graph) {
        if (graph && std::find(collected.begin(), collected.end(), graph) == collected.end())
            collected.push_back(graph);
    };
    for (EbkNode* s : firstGroup) {
        EbkObjectNode* after = StepObjects(s, n, true);
        EbkCodeNode* code = after ? after->AsCodeNode() : nullptr;
        if (code && code->Instruction()->EndsFlow(code, 1) && !EbkNode::NextObjectNode(code))
            collect(ContainingGraph(code));
    }
    if (!collected.empty())
        return handler_.PickHostGraph(collected);
    EbkGraphOrder& order = driver_.GraphOrder();
    for (const std::vector<EbkNode*>& group : groups) {
        for (EbkNode* s : group) {
            EbkGraph* graph = ContainingGraph(s);
            EbkGraphOrder::Group* owner = graph ? order.GroupOf(graph) : nullptr;
            for (size_t steps = 0; owner && graph && EbkGraph::FallsThrough(*graph) &&
                                   steps < owner->emission.size();
                 ++steps) {
                EbkGraph* next = EbkGraphOrder::NextGraph(owner->emission, graph);
                if (!next)
                    break;
                graph = next;
            }
            collect(graph);
        }
    }
    return handler_.PickHostGraph(collected);
}

bool EbkCrossCallPass::OutlinePath(InstrTrie* pathTrie, const InstrPath& path,
                                   InstrTrie* preludeTrie, const InstrPath& prelude,
                                   std::vector<EbkNode*>& outlined) {
    if (!path.Empty() && !prelude.Empty() && pathTrie && preludeTrie) {
        const std::vector<EbkNode*>& all = pathTrie->Starts();
        for (EbkNode* s : preludeTrie->Starts())
            if (std::find(all.begin(), all.end(), s) == all.end()) {
                GeCheck(false, "Start node in preludePath not in path.");
                break;
            }
    }
    const size_t n = path.Length();
    InstrTrie* startTrie = path.Empty() ? preludeTrie : pathTrie;
    if (!startTrie || startTrie->Starts().empty())
        return false;
    const std::vector<EbkNode*> starts = startTrie->Starts();
    EbkGraph* firstGraph = ContainingGraph(starts.front());
    GeCheck(firstGraph != nullptr, "NodeContainer should be graph.");
    if (!firstGraph)
        return false;
    auto outside = [](const InstrNode* node) {
        const InstrNodeLabel* label = node ? node->AsLabel() : nullptr;
        return label && label->reachedFromOutside;
    };
    const bool freshEnd = n > 0 && outside(path.nodes.back());
    const bool freshStart = n > 0 && outside(path.nodes.front());

    // Occurrence groups by prelude length.
    MarkOccurrences(starts, n, 1, false);
    std::map<uint32_t, std::vector<EbkNode*>> groups;
    std::unordered_set<const EbkNode*> enteredStarts;
    const uint32_t callSize = handler_.CallSize(*firstGraph);
    for (EbkNode* s : starts) {
        uint32_t v = prelude.Empty() || !preludeTrie ? 0 : preludeTrie->PreludeLength(prelude, s);
        if (path.Empty()) {
            uint32_t bytes = 0;
            EbkObjectNode* at = s->AsObjectNode();
            for (uint32_t i = 0; at && i < v; ++i, at = EbkNode::PreviousObjectNode(at))
                bytes += at->Size();
            if (v == 0 || bytes <= callSize)
                continue;
        }
        // A start label entered from outside its occurrence keeps its place in
        // front of the call, and the moved code gets a fresh label: no prelude
        // goes with it. The trie sees only the nearest back edge of a first
        // label, so a jump from beyond the occurrence is looked for here.
        if (EbkLabelNode* label = s->AsLabelNode()) {
            int32_t at = positions_.Of(s);
            int32_t from = at - int32_t(v > 1 ? v - 1 : 0), to = at + int32_t(n ? n - 1 : 0);
            bool entered = (label->Label()->flags & EbkLabel::kOutsideReference) != 0;
            for (uint32_t i = 0; i < label->PredecessorCount() && !entered; ++i) {
                EbkNode* p = label->Predecessor(i);
                int32_t pos = ContainingGraph(p) == ContainingGraph(s) ? positions_.Of(p) : -1;
                entered = pos < from || pos > to;
            }
            if (entered) {
                v = 1;
                enteredStarts.insert(s);
            }
        }
        groups[v].push_back(s);
    }
    if (groups.size() > 1 && groups.rbegin()->second.size() == 1) {
        auto largest = std::prev(groups.end());
        std::prev(largest)->second.push_back(largest->second.front());
        groups.erase(largest);
    }
    MarkOccurrences(starts, n, 0, false);
    if (groups.empty()) {
        GeCheck(false, "No chains to break out.");
        return false;
    }

    // The occurrences in processing order, each with its ends; one that
    // would share a node with an earlier one stays where it is.
    struct Occurrence {
        EbkNode* start;
        uint32_t v;
        EbkObjectNode* first;
        EbkObjectNode* last;
    };
    std::vector<Occurrence> occurrences;
    std::vector<EbkObjectNode*> marked;
    for (auto g = groups.rbegin(); g != groups.rend(); ++g) {
        for (EbkNode* s : g->second) {
            uint32_t v = g->first;
            EbkObjectNode* first = StepObjects(s, v > 1 ? v - 1 : 0, false);
            EbkObjectNode* last = StepObjects(s, n > 1 ? n - 1 : 0, true);
            if (!first || !last)
                continue;
            bool taken = false;
            for (EbkObjectNode* at = first; at; at = EbkNode::NextObjectNode(at)) {
                taken = taken || at->mark;
                if (at == last)
                    break;
            }
            if (taken)
                continue;
            for (EbkObjectNode* at = first; at; at = EbkNode::NextObjectNode(at)) {
                at->mark = 1;
                marked.push_back(at);
                if (at == last)
                    break;
            }
            occurrences.push_back({s, v, first, last});
        }
    }
    for (EbkObjectNode* at : marked)
        at->mark = 0;
    if (occurrences.size() < 2)
        return false;

    EbkGraph* host = PickSubroutineHost(groups.rbegin()->second,
                                        [&] {
                                            std::vector<std::vector<EbkNode*>> all;
                                            for (auto& [key, list] : groups)
                                                all.push_back(list);
                                            return all;
                                        }(),
                                        n);
    if (!host)
        host = firstGraph;
    TBtCallingConvention* convention = handler_.SubroutineConvention();
    EbkCrossCallThreadHandler thread(convention,
                                     convention ? convention->GetNames() : CfiNameTableRef());
    EbkSubroutineBuilder builder(driver_, thread, *firstGraph);
    EbkGraph* sub = builder.SubroutineGraph();
    // The entries of the subroutine; occurrences that join at one place
    // share its label.
    struct Entry {
        EbkNode* node;
        EbkLabel* label;
        EbkOutlineList outlines;
        EbkFrameDescriptorSet frames;
        // The outlines of the list: an entry that many occurrences join
        // gathers thousands.
        std::unordered_set<const EbkOutline*> listed = {};
    };
    std::vector<Entry> entries;
    std::unordered_map<const EbkNode*, size_t> entryAt;
    auto note = [&](Entry& entry, bool withOwn) {
        for (EbkOutline* outline : builder.TargetOutlines())
            if (entry.listed.insert(outline).second)
                entry.outlines.push_back(outline);
        if (withOwn && thread.newFrameDescriptor)
            entry.frames.insert(thread.newFrameDescriptor);
        for (const auto& mapped : thread.frameMap)
            entry.frames.insert(mapped.second);
    };
    std::unordered_set<const EbkNode*> gone;
    // Patching ends in each source as its occurrence is done. The call that
    // replaces an occurrence gets its flows and position in place, so the
    // search goes on without building the flows of whole graphs; a graph
    // changed in another way gets its flows built once at the end.
    std::vector<EbkGraph*> changed;
    std::vector<EbkGraph*> rebuild;
    auto needsRebuild = [&](EbkGraph* graph) {
        if (std::find(rebuild.begin(), rebuild.end(), graph) == rebuild.end())
            rebuild.push_back(graph);
    };
    auto before = [&](const EbkNode* a, const EbkNode* b) {
        return positions_.Of(a) < positions_.Of(b);
    };
    auto finishSource = [&](EbkCodeNode* call) {
        EbkGraph* source = builder.SourceGraph();
        if (!source)
            return;
        source->EndPatching();
        source->Invalidate();
        if (call && ContainingGraph(call) == source) {
            positions_.Replace(source, builder.OccurrenceSerials(), call);
            source->LinkInPlace(*call, before);
        } else {
            needsRebuild(source);
        }
    };
    EbkNode* startInSub = nullptr;
    EbkObjectNode* firstFront = nullptr;
    EbkObjectNode* firstBack = nullptr;
    bool firstDone = false;
    auto newLabelBefore = [&](EbkGraph* graph, EbkNode* before) {
        auto* label = new EbkLabel;
        EbkRetireLabel(label);
        auto* node = new EbkLabelNode(label);
        graph->InsertNodeAfter(node, before->Previous());
        return node;
    };

    for (const Occurrence& o : occurrences) {
        EbkNode* s = o.start;
        EbkObjectNode* first = o.first;
        EbkObjectNode* last = o.last;
        if (firstDone && gone.count(s))
            continue;
        EbkGraph* source = ContainingGraph(s);
        GeCheck(source != nullptr, "NodeContainer should be graph.");
        if (!source)
            continue;
        EbkNode* startNode = s;
        if (freshEnd && last->AsLabelNode()) {
            EbkLabel* old = last->AsLabelNode()->Label();
            EbkLabelNode* fresh = newLabelBefore(source, last);
            for (EbkNode* at = first; at && at != fresh; at = at->Next())
                if (EbkCodeNode* code = at->AsCodeNode())
                    if (EbkCrossCallHandler::IsJump(code) &&
                        code->Instruction()->Destination() == old)
                        EbkCrossCallHandler::Retarget(*code, fresh->Label());
            if (first == last)
                first = fresh;
            last = fresh;
        }
        if ((freshStart || enteredStarts.count(s)) && first == s && first->AsLabelNode()) {
            EbkLabel* old = first->AsLabelNode()->Label();
            auto* label = new EbkLabel;
            EbkRetireLabel(label);
            auto* fresh = new EbkLabelNode(label);
            source->InsertNodeAfter(fresh, first);
            for (EbkNode* at = fresh->Next(); at; at = at->Next()) {
                if (EbkCodeNode* code = at->AsCodeNode())
                    if (EbkCrossCallHandler::IsJump(code) &&
                        code->Instruction()->Destination() == old)
                        EbkCrossCallHandler::Retarget(*code, label);
                if (at == last)
                    break;
            }
            if (last == first)
                last = fresh;
            first = fresh;
            startNode = fresh;
        }
        if (std::find(changed.begin(), changed.end(), source) == changed.end())
            changed.push_back(source);
        if (!firstDone) {
            firstDone = true;
            driver_.GraphOrder().InsertGraphAfter(sub, host, false);
            builder.OutlineFirst(first, last);
            sub->SetFlag(2, 1);
            if (EbkGraph* from = builder.SourceGraph())
                from->SetFlag(2, 1);
            for (EbkObjectNode* object : builder.Occurrence()) {
                outlined.push_back(object);
                gone.insert(object);
            }
            if (!builder.Occurrence().empty()) {
                firstFront = builder.Occurrence().front();
                firstBack = builder.Occurrence().back();
            }
            startInSub = startNode;
            finishSource(builder.MakeSubroutineCall());
            entries.push_back({sub->First(), builder.EntryLabel(), {}, {}});
            note(entries.back(), true);
            if (EbkNode* start = StepObjects(startInSub, o.v > 1 ? o.v - 1 : 0, false))
                entryAt[start] = 0;
            builder.MakeReturn();
            continue;
        }
        EbkNode* join = StepObjects(startInSub, o.v > 1 ? o.v - 1 : 0, false);
        if (!join || ContainingGraph(join) != sub) {
            // Fresh labels may stand in the source.
            needsRebuild(source);
            continue;
        }
        auto shared = entryAt.find(join);
        bool reuse = shared != entryAt.end() &&
                     entries[shared->second].label == builder.CurrentEntryLabel();
        builder.OutlineJoin(first, last, join, !reuse);
        for (EbkObjectNode* object : builder.Occurrence()) {
            outlined.push_back(object);
            gone.insert(object);
        }
        if (EbkGraph* from = builder.SourceGraph())
            from->SetFlag(2, 1);
        finishSource(builder.MakeSubroutineCall());
        builder.MakeReturn();
        if (!reuse) {
            entryAt[join] = entries.size();
            entries.push_back({join, builder.CurrentEntryLabel(), {}, {}});
        }
        note(entries[entryAt[join]], false);
    }
    if (!firstDone) {
        for (EbkGraph* graph : changed) {
            graph->BuildFlow(true);
            positions_.Forget(graph);
        }
        return false;
    }
    EbkReturnLabelList labels(*sub);
    for (const Entry& entry : entries)
        labels.Add(entry.node, entry.label, entry.outlines, entry.frames);
    labels.Apply();
    if (firstFront && firstBack && handler_.NeedsMergeBarrier(firstFront, firstBack, true))
        sub->mergeBarrier = 1;
    sub->BuildFlow(true);
    positions_.Forget(sub);
    for (EbkGraph* graph : rebuild) {
        graph->BuildFlow(true);
        positions_.Forget(graph);
    }
    for (EbkGraph* graph : changed)
        if (touchedSet_.insert(graph).second)
            touched_.push_back(graph);
    return true;
}
