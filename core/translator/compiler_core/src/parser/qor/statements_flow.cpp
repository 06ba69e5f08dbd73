// Control-flow descriptors: a list, in source order, of the block
// boundaries, declaration points, gotos, labels and case labels of the
// routine body being parsed, from which jumps past initializations and into
// protected blocks are diagnosed. Blocks that can no longer matter are
// dropped from the list as parsing goes on.
#include "parser/qor/class_decl.h"
#include "parser/qor/error.h"
#include "parser/qor/fe_init.h"
#include "parser/qor/il.h"
#include "parser/qor/lexical.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/statements_internal.h"
#include "parser/qor/symbol_tbl.h"
#include "parser/qor/types.h"

#include <cstring>
#include <vector>

// Jumps are checked as soon as both ends are known. add_control_flow_descr links a descriptor into
// the list and sets its parent to the innermost open block. A goto to a label already defined is
// checked at the goto, and a forward goto waits on the label's symbol until the label is recorded.
// Case labels are checked when their switch block closes, with the jump taken to start at the
// switch. Counters and flags on the enclosing blocks tell close_block whether a finished block can
// be dropped, and dropped descriptors are reused through a free list.
a_control_flow_descr* first_control_flow_descr = nullptr;
a_control_flow_descr* last_control_flow_descr = nullptr;
// Gotos that are off the main list but whose statements may still name a lifetime that goes away.
// They are chained through next, so a descriptor is either here, on the main list or on the free
// list.
a_control_flow_descr* deferred_control_flow_descrs = nullptr;

namespace {

constexpr int msg_bypasses_initialization = 546;
constexpr int msg_bypassed_variable = 547;
constexpr int msg_into_handler = 548;
constexpr int msg_into_try_block = 656;
constexpr int msg_into_stmt_expr = 1227;
constexpr int msg_out_of_stmt_expr = 1228;

// A goto descriptor whose jump has not been checked yet (a_control_flow_descr
// flags of gotos).
constexpr uint8_t cfdf_goto_waiting = 0x02;

// Descriptors ready for reuse, chained through next. alloc_control_flow_descr takes from here
// before it asks the region for memory.
a_control_flow_descr* free_descrs = nullptr;

// Gotos waiting for one label, oldest first (reused).
std::vector<a_control_flow_descr*> waiting_gotos;

// Declaration points linked so far (the stamp of a_control_flow_descr::
// decls_before; it only grows).
uint32_t decl_points_linked = 0;

a_boolean is_block_begin(const a_control_flow_descr* d) {
    return d->kind == cfdk_block_begin;
}

// The descriptor must already be unlinked, and a caller that walks a list must read next first,
// because next is overwritten here.
void free_descr(a_control_flow_descr* d) {
    d->next = free_descrs;
    free_descrs = d;
}

// The innermost open block: the last descriptor when it begins a block, else
// its parent.
a_control_flow_descr* innermost_open_block() {
    a_control_flow_descr* last = last_control_flow_descr;
    if (last == nullptr)
        return nullptr;
    // Works after a block end too: close_block gives the end descriptor the parent of the closed
    // block, so the parent of the last descriptor is again the block that is still open.
    return is_block_begin(last) ? last : last->parent;
}

// Takes back the counts that add_control_flow_descr put on the enclosing blocks of the goto. The
// waiting flag makes a second call do nothing, so the counters are not lowered twice. A goto
// nested three blocks deep raised three counters and lowers the same three here.
void resolve_goto(a_control_flow_descr* g) {
    if (!(g->flags & cfdf_goto_waiting))
        return;
    g->flags &= uint8_t(~cfdf_goto_waiting);
    for (a_control_flow_descr* b = g->parent; b != nullptr; b = b->parent) {
        if (b->pending_gotos > 0)
            --b->pending_gotos;
    }
}

// Takes first through last out of the list by joining their neighbours. The links inside the range
// stay intact, and remove_control_flow_descr_range relies on them to walk the range afterwards. A
// missing neighbour must mean the range touches the head or the tail, otherwise the list is
// corrupt and the assertion fires.
void unlink_range(a_control_flow_descr* first, a_control_flow_descr* last) {
    a_control_flow_descr* before = first->previous;
    a_control_flow_descr* after = last->next;
    if (before == nullptr) {
        if (first != first_control_flow_descr)
            assertion_failed(__FILE__, __LINE__, "remove_control_flow_descr_range:",
                             "range without previous is not at the head");
        first_control_flow_descr = after;
    } else {
        before->next = after;
    }
    if (after == nullptr) {
        if (last != last_control_flow_descr)
            assertion_failed(__FILE__, __LINE__, "remove_control_flow_descr_range:",
                             "range without next is not at the tail");
        last_control_flow_descr = before;
    } else {
        after->previous = before;
    }
}

// A goto that leaves to a lifetime after a label (or a case) of an
// enclosing block: that lifetime may still be dropped as useless when its
// block ends, and the goto must then follow it to its parent.
a_boolean goto_may_need_lifetime_fixup(const a_control_flow_descr* d) {
    if (!in_cplusplus() || d->kind != cfdk_goto || d->statement == nullptr)
        return FALSE;
    const an_object_lifetime* lifetime = d->statement->variant.label_ref.lifetime;
    return lifetime != nullptr && lifetime->kind == olk_block_after_label;
}

// Both ends are included, and last must be reachable from first through next. Gotos inside are not
// resolved here: close_block and the case label check call this only for blocks without pending
// gotos.
void remove_control_flow_descr_range(a_control_flow_descr* first, a_control_flow_descr* last) {
    unlink_range(first, last);
    a_control_flow_descr* d = first;
    for (;;) {
        // Read before the descriptor moves to another list, since both the deferred list and the
        // free list reuse next.
        a_control_flow_descr* next = d->next;
        a_boolean done = d == last;
        if (goto_may_need_lifetime_fixup(d)) {
            d->next = deferred_control_flow_descrs;
            deferred_control_flow_descrs = d;
        } else {
            free_descr(d);
        }
        if (done)
            break;
        d = next;
    }
}

// A closed block matters only while a jump can still enter it or leave it unchecked. A label can
// be the target of a later goto, a waiting case label is still to be checked against its switch,
// and a pending goto still needs its descriptor when its label appears.
a_boolean block_is_useless(const a_control_flow_descr* b) {
    return !(b->flags & cfdf_has_label) && b->waiting_case_label == nullptr &&
           b->pending_gotos == 0;
}

void remove_control_flow_descr(a_control_flow_descr* d) {
    unlink_range(d, d);
    if (d->kind == cfdk_goto) {
        // Must come before the descriptor is given away, or the enclosing blocks would keep
        // counting a goto that is gone and could not be dropped.
        resolve_goto(d);
        a_routine* routine = curr_routine();
        a_scope* scope = routine != nullptr && function_scope_depth >= 0
                             ? scope_stack[function_scope_depth].assoc_scope
                             : nullptr;
        an_object_lifetime* outermost = scope != nullptr ? scope->lifetime : nullptr;
        // A goto that refers to the function scope's own lifetime, when that lifetime has
        // destructions, is deferred instead of freed, so its statement can still be found if the
        // lifetime is replaced.
        if (in_cplusplus() && d->statement != nullptr && outermost != nullptr &&
            outermost->destructions != nullptr &&
            d->statement->variant.label_ref.lifetime == outermost) {
            d->next = deferred_control_flow_descrs;
            deferred_control_flow_descrs = d;
            return;
        }
    }
    free_descr(d);
}

// ---------------------------------------------------------------------------
// Object lifetimes (C++)

int lifetime_depth(an_object_lifetime* lifetime) {
    // Counts the lifetime itself and the block lifetimes around it; null gives 0. Lifetimes of
    // other kinds are skipped on the way up and do not count.
    int depth = 0;
    for (; lifetime != nullptr; lifetime = innermost_block_object_lifetime(lifetime->parent_lifetime))
        ++depth;
    return depth;
}

// The innermost block lifetime that encloses both.
an_object_lifetime* common_ancestor_lifetime(an_object_lifetime* a, an_object_lifetime* b) {
    // Both sides are first brought to the same depth, then climb in step until they meet. With
    // depths 4 and 2, the first climbs twice and then both climb together. If either side is null,
    // the other climbs to null as well and the result is null.
    a = innermost_block_object_lifetime(a);
    b = innermost_block_object_lifetime(b);
    int depth_a = lifetime_depth(a);
    int depth_b = lifetime_depth(b);
    auto up = [](an_object_lifetime* l) {
        return innermost_block_object_lifetime(l->parent_lifetime);
    };
    for (; depth_a > depth_b; --depth_a)
        a = up(a);
    for (; depth_b > depth_a; --depth_b)
        b = up(b);
    while (a != b && a != nullptr && b != nullptr) {
        a = up(a);
        b = up(b);
    }
    return a == b ? a : nullptr;
}

// Jumps and labels recorded after the block begin that refer to one lifetime
// refer to another from now on.
void replace_lifetime_in_jumps(a_control_flow_descr* block, an_object_lifetime* from,
                               an_object_lifetime* to) {
    // Goes to the end of the list without looking for a block end. That is right because it runs
    // while the block is being closed, when what follows its begin lies inside it.
    for (a_control_flow_descr* d = block->next; d != nullptr; d = d->next) {
        if ((d->kind == cfdk_goto || d->kind == cfdk_label) && d->statement != nullptr &&
            d->statement->variant.label_ref.lifetime == from)
            d->statement->variant.label_ref.lifetime = to;
    }
    // The gotos of nested blocks that went away.
    for (a_control_flow_descr* d = deferred_control_flow_descrs; d != nullptr; d = d->next) {
        if (d->statement != nullptr && d->statement->variant.label_ref.lifetime == from)
            d->statement->variant.label_ref.lifetime = to;
    }
}

// The label flag answers without a walk. Otherwise the rest of the list is searched for a goto,
// which again depends on the block being the innermost open one.
a_boolean block_has_jumps_or_labels(a_control_flow_descr* block) {
    if (block->flags & cfdf_has_label)
        return TRUE;
    for (a_control_flow_descr* d = block->next; d != nullptr; d = d->next) {
        if (d->kind == cfdk_goto)
            return TRUE;
    }
    return FALSE;
}

// Called when a C++ block closes, before its descriptors are dropped. It ends the lifetimes opened
// after labels in the block, then decides whether the block's own lifetime is needed, and moves
// jumps and labels off any lifetime that goes away.
void fixup_curr_block_labels_and_gotos(a_control_flow_descr* block) {
    if (block->flags & cfdf_switch_block)
        return;
    an_object_lifetime* lifetime = block->lifetime;
    if (lifetime == nullptr)
        return;
    if (lifetime->kind != olk_block)
        assertion_failed(__FILE__, __LINE__, "fixup_curr_block_labels_and_gotos:",
                         "block lifetime expected");
    // Reasons to keep the block's own lifetime whatever the jumps are: it is the outermost block,
    // it has something to destroy, or it is a handler block.
    a_boolean keep = block->parent == nullptr || lifetime->destructions != nullptr ||
                     (block->flags & cfdf_handler_block);
    a_boolean jumps = block_has_jumps_or_labels(block);
    // Lifetimes opened after labels are stacked on the block's own, so they are popped innermost
    // first until the block's lifetime is current. A different kind of lifetime on the way means
    // the nesting is broken.
    while (curr_object_lifetime != nullptr && curr_object_lifetime != lifetime) {
        an_object_lifetime* popped = curr_object_lifetime;
        if (popped->kind != olk_block_after_label)
            assertion_failed(__FILE__, __LINE__, "fixup_curr_block_labels_and_gotos:",
                             "lifetime after label expected");
        // Taken before the pop because it is the replacement target afterwards. When the pop
        // returns false, jumps that named the popped lifetime go to this parent; when it returns
        // true, they stay and the block's lifetime is kept too.
        an_object_lifetime* parent = popped->parent_lifetime;
        if (pop_object_lifetime())
            keep = TRUE;
        else if (jumps)
            replace_lifetime_in_jumps(block, popped, parent);
    }
    // The block's lifetime does nothing, so jumps and labels that name it are moved to the parent
    // and the descriptor forgets it. The parent must be a block, after-label or try lifetime.
    if (!keep && is_useless_object_lifetime(lifetime) && jumps) {
        an_object_lifetime* parent = lifetime->parent_lifetime;
        if (parent == nullptr ||
            (parent->kind != olk_block && parent->kind != olk_block_after_label &&
             parent->kind != olk_try_block))
            assertion_failed(__FILE__, __LINE__, "fixup_curr_block_labels_and_gotos:",
                             "bad parent of curr block lifetime");
        replace_lifetime_in_jumps(block, lifetime, parent);
        block->lifetime = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Bypassed initializations

// The message being built: its severity (0: none open).
struct a_bypass_message {
    int severity = 0;
};

// Arrays are judged by their innermost element, with typedefs stripped at each level: for S
// a[2][3] the question is asked about S.
a_boolean needs_construction_or_destruction(a_type* type) {
    type = skip_typerefs(type);
    while (type->kind == tk_array)
        type = skip_typerefs(type->variant.array.element_type);
    return is_class_kind_type(type) && class_needs_nontrivial_special_member(type, FALSE);
}

// Adds one variable to the open diagnostic or starts a new one. Declarations without a variable
// and three storage kinds are passed over.
void report_bypassed_decl(a_bypass_message* message, a_control_flow_descr* decl,
                          a_source_position* jump_position, a_boolean case_label) {
    a_variable* variable = decl->variable;
    if (variable == nullptr)
        return;
    if (variable->storage_kind == 0 || variable->storage_kind == 1 ||
        variable->storage_kind == 3)
        return;
    // C gives a warning. C++ gives an error when the class needs nontrivial construction or
    // destruction. For other types, a jump to a case label gives a warning, and a goto gives one
    // only in strict mode.
    int severity;
    if (!in_cplusplus()) {
        severity = es_warning;
    } else if (needs_construction_or_destruction(variable->type)) {
        severity = es_error;
    } else if (case_label) {
        severity = es_warning;
    } else {
        severity = strict_mode ? es_warning : 0;
    }
    if (severity == 0)
        return;
    // Variables of equal severity in a row share one diagnostic. In strict mode, a goto past an
    // int and then two objects with nontrivial constructors gives a warning naming one variable
    // and an error naming two.
    if (severity != message->severity) {
        if (message->severity != 0)
            finish_diag_info();
        plain_diag_at(severity, msg_bypasses_initialization, jump_position);
        message->severity = severity;
    }
    diag_info_sym(msg_bypassed_variable, variable->source_corresp.symbol);
}

// Does nothing if no variable was reported. Otherwise the open diagnostic is closed, which has to
// happen before another one is started.
void finish_bypass_message(a_bypass_message* message) {
    if (message->severity != 0)
        finish_diag_info();
    message->severity = 0;
}

// Marks or unmarks the blocks around d, not d itself. The marks belong to one check at a time, so
// whoever sets them must clear them before the next label is looked at.
void mark_path(a_control_flow_descr* d, a_boolean on) {
    for (a_control_flow_descr* b = d->parent; b != nullptr; b = b->parent) {
        if (on)
            b->flags2 |= cfdf2_on_path;
        else
            b->flags2 &= uint8_t(~cfdf2_on_path);
    }
}

// Strict: a block does not enclose itself, which is why the switch check compares for equality
// separately.
a_boolean encloses(a_control_flow_descr* block, a_control_flow_descr* d) {
    for (a_control_flow_descr* b = d->parent; b != nullptr; b = b->parent) {
        if (b == block)
            return TRUE;
    }
    return FALSE;
}

// The block directly inside outer on the way from outer to d.
a_control_flow_descr* child_toward(a_control_flow_descr* outer, a_control_flow_descr* d) {
    // Expects d to be nested at least one block deeper than outer. If d sits directly in outer,
    // the climb misses outer's child and ends at null.
    a_control_flow_descr* b = d->parent;
    while (b != nullptr && b->parent != outer)
        b = b->parent;
    return b;
}

// Null when the block is still open, because block_link is set only at its close, or when nothing
// follows its end.
a_control_flow_descr* after_block(a_control_flow_descr* block) {
    return block != nullptr && block->block_link != nullptr ? block->block_link->next : nullptr;
}

// Reports the declaration points from start to the label L, skipping the
// blocks that do not contain L (L's enclosing blocks carry the path mark).
void report_bypassed_decls(a_bypass_message* message, a_control_flow_descr* start,
                           a_control_flow_descr* label, a_source_position* jump_position) {
    // No declaration point was linked between the two: nothing to walk (a
    // jump over a stretch of gotos and labels costs no time per descriptor).
    if (start->decls_before == label->decls_before)
        return;
    a_control_flow_descr* d = start;
    // A block marked as on the path is entered, since the label is inside it. A closed block off
    // the path is skipped to the descriptor after its end, as its variables are out of scope at
    // the label. An off-path block that is still open has no end to skip to and is walked through.
    while (d != nullptr && d != label) {
        if (is_block_begin(d)) {
            if (d->flags2 & cfdf2_on_path) {
                d = d->next;
            } else if (d->block_link != nullptr) {
                d = d->block_link->next;
            } else {
                d = d->next;
            }
            continue;
        }
        if (d->kind == cfdk_decl)
            report_bypassed_decl(message, d, jump_position, FALSE);
        d = d->next;
    }
}

a_boolean check_for_branch_out_of_stmt_expr(a_control_flow_descr* g, a_control_flow_descr* l) {
    // The protected mark is inherited by nested blocks, so if the goto's own block lacks it, no
    // statement expression surrounds the goto and the climb is not needed.
    if (!in_cplusplus() || g->parent == nullptr || !(g->parent->flags2 & cfdf2_protected))
        return FALSE;
    for (a_control_flow_descr* b = g->parent; b != nullptr; b = b->parent) {
        if ((b->flags & cfdf_stmt_expr_block) && !encloses(b, l)) {
            error_at(msg_out_of_stmt_expr, &g->position);
            return TRUE;
        }
    }
    return FALSE;
}

// A null jump stands for a case label, whose jump starts at the nearest enclosing switch block.
// Returns TRUE after giving an error, and the callers then skip their other checks on this jump.
a_boolean check_for_branch_into_goto_protected_block(a_control_flow_descr* jump,
                                                     a_control_flow_descr* label) {
    a_control_flow_descr* block = label->parent;
    if (block == nullptr || !(block->flags2 & cfdf2_protected))
        return FALSE;
    constexpr uint8_t protected_kinds =
        cfdf_handler_block | cfdf_try_block | cfdf_stmt_expr_block;
    // Only the nearest handler, try or statement expression block needs testing: a jump that
    // starts inside it is also inside the protected blocks around it.
    a_control_flow_descr* protector = block;
    while (protector != nullptr && !(protector->flags & protected_kinds))
        protector = protector->parent;
    if (protector == nullptr)
        assertion_failed(__FILE__, __LINE__, "check_for_branch_into_goto_protected_block:",
                         "no protected block");
    if (jump == nullptr) {
        jump = block;
        while (jump != nullptr && !(jump->flags & cfdf_switch_block))
            jump = jump->parent;
        if (jump == nullptr)
            return FALSE;
        // A switch that is itself in the protected block does not cross its border, so its case
        // labels there are allowed.
        if (jump == protector || encloses(protector, jump))
            return FALSE;
    } else if (encloses(protector, jump)) {
        return FALSE;
    }
    int message;
    if (protector->flags & cfdf_handler_block)
        message = msg_into_handler;
    else if (protector->flags & cfdf_try_block)
        message = msg_into_try_block;
    else if (protector->flags & cfdf_stmt_expr_block)
        message = msg_into_stmt_expr;
    else
        assertion_failed(__FILE__, __LINE__, "check_for_branch_into_goto_protected_block:",
                         "unknown block kind");
    error_at(message, &jump->position);
    return TRUE;
}

// Picks the descriptor where the walk over bypassed declarations starts, depending on how the two
// blocks nest. With { goto L; int a; { int b; } L: ; } both ends share a block, so the walk goes
// from the goto to L and considers a but not b. Backward jumps within one block, or out to an
// enclosing one, bypass nothing.
void check_goto_against_label(a_control_flow_descr* label, a_control_flow_descr* g,
                              a_boolean forward) {
    mark_path(label, TRUE);
    if (!check_for_branch_into_goto_protected_block(g, label) &&
        !check_for_branch_out_of_stmt_expr(g, label)) {
        // The label's enclosing blocks are marked by now, so whether the goto's block contains the
        // label is one flag test.
        a_control_flow_descr* bg = g->parent;
        a_control_flow_descr* bl = label->parent;
        a_control_flow_descr* start = nullptr;
        if (bg == bl) {
            if (forward)
                start = g;
        } else if (bg != nullptr && (bg->flags2 & cfdf2_on_path)) {
            // The label lies inside the goto's block.
            start = forward ? g : child_toward(bg, label);
        } else if (bl != nullptr && encloses(bl, g)) {
            // A jump out to an enclosing block.
            if (forward)
                start = after_block(child_toward(bl, g));
        } else {
            // Neither block contains the other. The first marked block above the goto is the
            // common one. A forward jump is walked from the end of the common block's child that
            // holds the goto, and a backward jump from the start of the child that holds the
            // label.
            a_control_flow_descr* common = bg;
            while (common != nullptr && !(common->flags2 & cfdf2_on_path))
                common = common->parent;
            if (common == bg)
                assertion_failed(__FILE__, __LINE__, "check_goto_against_label:",
                                 "common block is the start block");
            start = forward ? after_block(child_toward(common, g)) : child_toward(common, label);
        }
        if (start != nullptr) {
            a_bypass_message message;
            report_bypassed_decls(&message, start, label, &g->position);
            finish_bypass_message(&message);
        }
    }
    // Cleared on the error paths too; marks left behind would make a later check enter the wrong
    // blocks.
    mark_path(label, FALSE);
    // The goto comes in with the lifetime at its own place and leaves with the innermost block
    // lifetime that holds both the goto and the label.
    if (in_cplusplus() && g->statement != nullptr && label->statement != nullptr)
        g->statement->variant.label_ref.lifetime =
            common_ancestor_lifetime(g->statement->variant.label_ref.lifetime,
                                     label->statement->variant.label_ref.lifetime);
    // Done even after an error, since the jump is dealt with and must not keep its enclosing
    // blocks in the list.
    resolve_goto(g);
}

// The case labels of a switch: the declarations a jump from the switch to
// its waiting case label bypasses.
void check_case_labels_bypassing_decls(a_control_flow_descr* block, a_bypass_message* message,
                                       a_source_position* switch_position) {
    // The last case label recorded in this block or in a block nested in it. Earlier ones met on
    // the way are removed, so one walk covers them and names a declaration once.
    a_control_flow_descr* waiting = block->waiting_case_label;
    a_control_flow_descr* d = block->next;
    while (d != nullptr) {
        if (is_block_begin(d)) {
            if (d->waiting_case_label != nullptr) {
                // The nested block holds a waiting case label of its own. The walk inside it
                // reports the declarations before that label and clears it, and the outer walk
                // ends too if it was waiting for the same label.
                check_case_labels_bypassing_decls(d, message, switch_position);
                if (d->waiting_case_label != nullptr)
                    assertion_failed(__FILE__, __LINE__, "check_case_labels_bypassing_decls:",
                                     "waiting case label not resolved");
                // The end and its successor are read before the nested block may be removed, which
                // can happen now that its case label no longer keeps it.
                a_control_flow_descr* end = d->block_link;
                a_control_flow_descr* next = end != nullptr ? end->next : nullptr;
                if (end != nullptr && block_is_useless(d))
                    remove_control_flow_descr_range(d, end);
                d = next;
                if (block->waiting_case_label == nullptr)
                    return;
                continue;
            }
            d = d->block_link != nullptr ? d->block_link->next : d->next;
            continue;
        }
        // Reached when walking a nested block. The switch block's own end is not linked yet, so
        // there the walk stops at the end of the list.
        if (d->kind == cfdk_block_end)
            return;
        if (d->kind == cfdk_decl) {
            report_bypassed_decl(message, d, switch_position, TRUE);
        } else if (d->kind == cfdk_case_label) {
            a_control_flow_descr* next = d->next;
            a_boolean is_waiting = d == waiting;
            remove_control_flow_descr(d);
            if (is_waiting) {
                // The descriptor is already on the free list, and only its address is compared
                // from here on. Blocks from this one up to the switch may wait for the same label,
                // so the reference is cleared in each of them.
                for (a_control_flow_descr* b = block; b != nullptr; b = b->parent) {
                    if (b->waiting_case_label == d)
                        b->waiting_case_label = nullptr;
                    if (b->flags & cfdf_switch_block)
                        break;
                }
                return;
            }
            d = next;
            continue;
        }
        d = d->next;
    }
}

void link_after_last(a_control_flow_descr* d) {
    // Stamped before the increment, so a declaration point counts as lying after its own stamp. A
    // walk that starts at a declaration therefore sees a difference and does not skip it. Removing
    // a declaration does not lower the count, which at worst costs an unneeded walk.
    d->decls_before = decl_points_linked;
    if (d->kind == cfdk_decl)
        ++decl_points_linked;
    d->previous = last_control_flow_descr;
    d->next = nullptr;
    if (last_control_flow_descr != nullptr)
        last_control_flow_descr->next = d;
    else
        first_control_flow_descr = d;
    last_control_flow_descr = d;
}

// A block ends: returns FALSE when its end is not to be linked.
a_boolean close_block(a_control_flow_descr* end) {
    a_control_flow_descr* last = last_control_flow_descr;
    // Nothing is left inside the block, so its begin is dropped as well. The lifetime fixup has to
    // come first because it still uses the block descriptor.
    if (is_block_begin(last)) {
        if (in_cplusplus())
            fixup_curr_block_labels_and_gotos(last);
        remove_control_flow_descr(last);
        return FALSE;
    }
    a_control_flow_descr* block = last->parent;
    if (block == nullptr)
        assertion_failed(__FILE__, __LINE__, "add_control_flow_descr:", "block end without block");
    if (in_cplusplus())
        fixup_curr_block_labels_and_gotos(block);
    // The block goes with everything in it, including its declarations, so later walks do not meet
    // it.
    if (block_is_useless(block)) {
        remove_control_flow_descr_range(block, last);
        return FALSE;
    }
    block->flags &= uint8_t(~cfdf_decl_since_case);
    block->block_link = end;
    end->block_link = block;
    // The end counts as lying in the outer block, which makes that block the innermost open one
    // again.
    end->parent = block->parent;
    if ((block->flags & cfdf_switch_block) && block->waiting_case_label != nullptr) {
        a_bypass_message message;
        check_case_labels_bypassing_decls(block, &message, &block->position);
        finish_bypass_message(&message);
    }
    // Declaration points at the end of the block can no longer be bypassed.
    a_control_flow_descr* d = last_control_flow_descr;
    // Walks back from the end and stops at a label, since a later goto to it could bypass what
    // stands before it. In { int a; L: ; int b; } the declaration of b is dropped and that of a
    // stays. Inner blocks that no label or waiting case label holds are stepped over whole.
    while (d != nullptr && d != block) {
        if (d->kind == cfdk_label || d->kind == cfdk_case_label)
            break;
        if (d->kind == cfdk_block_end) {
            a_control_flow_descr* begin = d->block_link;
            if ((begin->flags & cfdf_has_label) || begin->waiting_case_label != nullptr)
                break;
            d = begin->previous;
            continue;
        }
        a_control_flow_descr* previous = d->previous;
        if (d->kind == cfdk_decl)
            remove_control_flow_descr(d);
        d = previous;
    }
    return TRUE;
}

} // namespace

// ---------------------------------------------------------------------------
// The list

a_control_flow_descr* alloc_control_flow_descr(uint8_t kind) {
    // The test relies on the block end being the highest kind.
    if (kind > cfdk_block_end)
        internal_error("alloc_control_flow_descr: bad kind");
    a_control_flow_descr* d = free_descrs;
    if (d != nullptr)
        free_descrs = d->next;
    else
        d = static_cast<a_control_flow_descr*>(alloc_in_region(0, sizeof(a_control_flow_descr)));
    // A reused descriptor still carries old links, flags and counters, so it is cleared. The
    // position defaults to the current token; block begins and ends keep it, while the other
    // makers set their own.
    std::memset(d, 0, sizeof *d);
    d->kind = kind;
    d->position = curr_token_pos;
    return d;
}

// Takes over the descriptor. Block begins, gotos and labels are linked and may be used afterwards,
// but a declaration, case label or block end may go straight to the free list, so callers must not
// touch those again.
void add_control_flow_descr(a_control_flow_descr* d) {
    if (last_control_flow_descr == nullptr) {
        if (d->kind == cfdk_block_end) {
            free_descr(d);
            return;
        }
        link_after_last(d);
        return;
    }
    a_control_flow_descr* block = innermost_open_block();
    switch (d->kind) {
    case cfdk_block_end:
        if (!close_block(d)) {
            free_descr(d);
            return;
        }
        break;
    case cfdk_block_begin:
        d->parent = block;
        if (block != nullptr) {
            // A block inside a switch is marked so that a case label in it can climb to the
            // switch. It also inherits the fact that a declaration was seen, so in switch (x) {
            // int i; { case 1: ; } } the label is known to follow i. A nested switch starts
            // afresh.
            if (!(d->flags & cfdf_switch_block) &&
                (block->flags & (cfdf_switch_block | cfdf_in_switch))) {
                d->flags |= cfdf_in_switch;
                d->flags |= block->flags & cfdf_decl_since_case;
            }
            d->flags2 |= block->flags2 & cfdf2_protected;
        }
        break;
    case cfdk_decl:
        d->parent = block;
        // In the outermost block only a forward goto that is still waiting can bypass a
        // declaration. In { int a; goto L; int b; L: ; } the point for a is freed and the one for
        // b is linked.
        if (block == nullptr || (block->parent == nullptr && block->pending_gotos == 0)) {
            free_descr(d);
            return;
        }
        block->flags |= cfdf_decl_since_case;
        break;
    case cfdk_goto:
        d->parent = block;
        d->flags |= cfdf_goto_waiting;
        // Counted in every enclosing block, so none of them is dropped before the goto has met its
        // label. resolve_goto takes the counts back.
        for (a_control_flow_descr* b = block; b != nullptr; b = b->parent)
            ++b->pending_gotos;
        break;
    case cfdk_label:
        d->parent = block;
        // Stops at the first block that has the flag, because the blocks around it were flagged at
        // the same time or earlier. The flag keeps these blocks, and so the label descriptor that
        // later gotos look up.
        for (a_control_flow_descr* b = block; b != nullptr && !(b->flags & cfdf_has_label);
             b = b->parent)
            b->flags |= cfdf_has_label;
        break;
    case cfdk_case_label:
        d->parent = block;
        // The protected block check reads the parent just set and runs first, so its error is
        // given even if no declaration came before the label. A label with no declaration since
        // the previous case label bypasses nothing new: in case 1: int i; case 2: case 3: only
        // case 2 is linked.
        if (block == nullptr || check_for_branch_into_goto_protected_block(nullptr, d) ||
            !(block->flags & cfdf_decl_since_case)) {
            free_descr(d);
            return;
        }
        // The blocks up to the switch now wait for this label in place of an earlier one, and
        // start looking for a new declaration from here.
        for (a_control_flow_descr* b = block;; b = b->parent) {
            if (b == nullptr || !(b->flags & (cfdf_switch_block | cfdf_in_switch)))
                assertion_failed(__FILE__, __LINE__, "add_control_flow_descr:",
                                 "case label outside switch block");
            b->flags &= uint8_t(~cfdf_decl_since_case);
            b->waiting_case_label = d;
            if (b->flags & cfdf_switch_block)
                break;
        }
        break;
    default:
        internal_error("add_control_flow_descr: bad kind");
    }
    link_after_last(d);
}

// The returned pointer is good only while the block is open; when the block closes, its descriptor
// may be freed for reuse.
a_control_flow_descr* add_block_begin_descr(uint8_t flags, an_object_lifetime* lifetime) {
    a_control_flow_descr* d = alloc_control_flow_descr(cfdk_block_begin);
    d->flags = flags;
    d->lifetime = lifetime;
    if (flags & (cfdf_handler_block | cfdf_try_block | cfdf_stmt_expr_block))
        d->flags2 |= cfdf2_protected;
    add_control_flow_descr(d);
    return d;
}

void add_block_end_descr() {
    add_control_flow_descr(alloc_control_flow_descr(cfdk_block_end));
}

void push_control_flow_descr_for_statement(a_statement* statement) {
    if (statement == nullptr || statement->kind != stmk_init)
        assertion_failed(__FILE__, __LINE__, "push_control_flow_descr_for_statement:",
                         "initialization statement expected");
    // No structured statement is open, so no declaration point is recorded.
    if (depth_stmt_stack < 0)
        return;
    a_control_flow_descr* d = alloc_control_flow_descr(cfdk_decl);
    d->position = statement->position;
    d->statement = statement;
    d->variable = statement->variant.init != nullptr ? statement->variant.init->variable : nullptr;
    add_control_flow_descr(d);
}

// The symbol's descriptor field has two uses: until the label is defined it heads the chain of
// waiting gotos, and afterwards it holds the label's descriptor.
void record_goto_or_label(a_statement* statement, a_source_position position) {
    a_label* label = statement->variant.label_ref.label;
    a_symbol* symbol = label != nullptr ? label->source_corresp.symbol : nullptr;
    if (statement->kind == stmk_label) {
        a_control_flow_descr* d = alloc_control_flow_descr(cfdk_label);
        d->position = position;
        d->statement = statement;
        add_control_flow_descr(d);
        if (symbol == nullptr || symbol->kind != sk_label)
            return;
        // Must be read before the label descriptor takes over the field, or the waiting gotos
        // would be lost and their blocks kept.
        a_control_flow_descr* waiting = symbol->variant.label.control_flow_descrs;
        symbol->variant.label.control_flow_descrs = d;
        // The waiting list is newest first; the gotos are checked in source
        // order.
        size_t base = waiting_gotos.size();
        for (a_control_flow_descr* g = waiting; g != nullptr; g = g->next_goto)
            waiting_gotos.push_back(g);
        // Gotos g1, g2, g3 are chained and pushed as g3, g2, g1; going down from the top checks g1
        // first. Only the entries above base belong to this label.
        for (size_t i = waiting_gotos.size(); i > base; --i)
            check_goto_against_label(d, waiting_gotos[i - 1], TRUE);
        waiting_gotos.resize(base);
        return;
    }
    a_control_flow_descr* d = alloc_control_flow_descr(cfdk_goto);
    d->position = position;
    d->statement = statement;
    add_control_flow_descr(d);
    if (symbol == nullptr || symbol->kind != sk_label)
        return;
    // The label stands before the goto, so the check is made at once as a backward jump. Without a
    // label descriptor there is nothing to check, and the goto is only resolved so that it does
    // not hold its blocks.
    if (symbol->variant.label.flags & slbf_defined) {
        a_control_flow_descr* label_descr = symbol->variant.label.control_flow_descrs;
        if (label_descr != nullptr && label_descr->kind == cfdk_label)
            check_goto_against_label(label_descr, d, FALSE);
        else
            resolve_goto(d);
    } else {
        d->next_goto = symbol->variant.label.control_flow_descrs;
        symbol->variant.label.control_flow_descrs = d;
    }
}

// Chains the jump on the caller's list through next_goto. The list is handed to
// place_label_and_resolve_jumps once the target label is placed.
void add_loop_jump_descr(a_statement* statement, a_control_flow_descr** jumps) {
    a_control_flow_descr* d = alloc_control_flow_descr(cfdk_goto);
    d->position = statement->position;
    d->statement = statement;
    add_control_flow_descr(d);
    d->next_goto = *jumps;
    *jumps = d;
}

a_statement* define_label(a_label* label) {
    // The reachability before the label is saved in its flags first, because the next call
    // overwrites it. From the label on, the code counts as reachable, since a jump may arrive
    // here.
    if (reachable)
        label->flags |= lf_reachable;
    else
        label->flags &= uint8_t(~lf_reachable);
    set_reachability(TRUE, TRUE, FALSE);
    a_statement* statement = add_statement_of_kind(stmk_label, label->source_corresp.position);
    statement->variant.label_ref.label = label;
    label->statement = statement;
    return statement;
}

void place_label_and_resolve_jumps(a_control_flow_descr* jumps, a_label* label) {
    a_statement* statement = define_label(label);
    if (!in_cplusplus())
        return;
    a_control_flow_descr* d = alloc_control_flow_descr(cfdk_label);
    d->position = null_source_position;
    d->statement = statement;
    add_control_flow_descr(d);
    statement->variant.label_ref.lifetime = innermost_block_object_lifetime(curr_object_lifetime);
    // These jumps get the common lifetime and are resolved, but are not tested for bypassed
    // declarations or protected blocks. Resolving frees nothing, so next_goto can still be
    // followed.
    for (a_control_flow_descr* j = jumps; j != nullptr; j = j->next_goto) {
        if (j->statement != nullptr)
            j->statement->variant.label_ref.lifetime = common_ancestor_lifetime(
                j->statement->variant.label_ref.lifetime, statement->variant.label_ref.lifetime);
        resolve_goto(j);
    }
}

// The descriptor may be freed at once, so nothing is returned.
void add_case_label_descr(a_source_position position) {
    a_control_flow_descr* d = alloc_control_flow_descr(cfdk_case_label);
    d->position = position;
    add_control_flow_descr(d);
}

void clear_control_flow_descrs() {
    // Comes before the deferred list is emptied, because removing the range can move more gotos
    // onto it.
    if (first_control_flow_descr != nullptr)
        remove_control_flow_descr_range(first_control_flow_descr, last_control_flow_descr);
    while (deferred_control_flow_descrs != nullptr) {
        a_control_flow_descr* d = deferred_control_flow_descrs;
        deferred_control_flow_descrs = d->next;
        free_descr(d);
    }
    first_control_flow_descr = last_control_flow_descr = nullptr;
}

// If the function scope has no lifetime or a useless one, the remaining gotos and labels get a
// null lifetime so that none refers to one that is not kept. This must happen before the
// descriptors are cleared, as they are the way to reach the statements.
void free_control_flow_descrs(a_scope* scope) {
    if (in_cplusplus()) {
        an_object_lifetime* lifetime = scope != nullptr ? scope->lifetime : nullptr;
        a_boolean keep = lifetime != nullptr && !is_useless_object_lifetime(lifetime);
        if (!keep) {
            for (a_control_flow_descr* d = deferred_control_flow_descrs; d != nullptr; d = d->next)
                if (d->statement != nullptr)
                    d->statement->variant.label_ref.lifetime = nullptr;
            for (a_control_flow_descr* d = first_control_flow_descr; d != nullptr; d = d->next)
                if ((d->kind == cfdk_goto || d->kind == cfdk_label) && d->statement != nullptr)
                    d->statement->variant.label_ref.lifetime = nullptr;
        }
    }
    clear_control_flow_descrs();
}

// Forgets the lists without walking them, so descriptors of the previous unit are not reused. The
// count of linked declaration points carries on, which is harmless because stamps are only
// compared with each other.
void control_flow_reset_for_unit() {
    free_descrs = nullptr;
    first_control_flow_descr = last_control_flow_descr = nullptr;
    deferred_control_flow_descrs = nullptr;
    waiting_gotos.clear();
}
