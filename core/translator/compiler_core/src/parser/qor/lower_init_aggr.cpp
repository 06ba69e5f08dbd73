// Aggregate initializer constants: resolving designators into plain element
// lists, and splitting an aggregate with run-time elements into the
// constant part the object keeps and the assignments of the other elements.

#include "parser/qor/lower_init.h"

#include "parser/qor/decl_inits.h"
#include "parser/qor/error.h"
#include "parser/qor/expr.h"
#include "parser/qor/exprutil_ops.h"
#include "parser/qor/il.h"
#include "parser/qor/il_alloc.h"
#include "parser/qor/lower_c99.h"
#include "parser/qor/types.h"

#include <map>

namespace {

// Members a list initializes: named fields and anonymous structure or union
// members; unnamed bit-fields take no value.
a_boolean field_takes_part_in_initialization(a_field* field) {
    // A member without a name passes only when its type, behind its typerefs, is a class kind, so
    // an unnamed int bit-field fails both tests and takes up no position in the positional lists
    // built below.
    return field->source_corresp.name != nullptr || is_class_kind_type(skip_typerefs(field->type));
}

// The field passed in is itself a candidate, so a caller that steps forward passes field->next.
// The result is null when no further field takes a value.
a_field* next_initialized_field(a_field* field) {
    while (field != nullptr && !field_takes_part_in_initialization(field))
        field = field->next;
    return field;
}

a_field* first_initialized_field(a_type* class_type) {
    return next_initialized_field(class_type->variant.class_struct_union.field_list);
}

// The repeat refers to value without copying it, and its type is that of a single element, not of
// the range.
a_constant* new_repeat(a_constant* value, uint64_t count) {
    a_constant* repeat = alloc_constant(ck_init_repeat);
    repeat->type = value->type;
    repeat->variant.init_repeat.constant = value;
    repeat->variant.init_repeat.count = count;
    return repeat;
}

// Links the elements into the aggregate's list, in order.
void set_elements(a_constant* aggregate, const std::vector<a_constant*>& elements) {
    // Existing next links are overwritten, so a walk over the old list must be finished, or its
    // next pointer saved, before this runs. A constant may stand in the vector only once, since it
    // has a single link. An empty vector leaves first and last null.
    a_constant* first = nullptr;
    a_constant* last = nullptr;
    for (a_constant* element : elements) {
        element->next = nullptr;
        if (last != nullptr)
            last->next = element;
        else
            first = element;
        last = element;
    }
    aggregate->variant.aggregate.first = first;
    aggregate->variant.aggregate.last = last;
}

// The run-time expressions of an element that is replaced: they are still
// evaluated, in front of the replacing value.
an_expr_node* replaced_element_effects(a_constant* element) {
    // The expressions come in element order and nest to the left: e1, e2, e3 become ((e1, e2),
    // e3), which evaluates them in that order. The result is null when the element holds nothing
    // to evaluate.
    std::vector<an_expr_node*> exprs;
    collect_constant_exprs(element, &exprs);
    an_expr_node* effects = nullptr;
    for (an_expr_node* expr : exprs) {
        // The expression may still be linked into an argument list. The link is cut so that the
        // comma node gets this expression alone.
        expr->next = nullptr;
        effects = effects == nullptr ? expr : make_comma_node(effects, expr);
    }
    return effects;
}

// value with the effects evaluated first.
a_constant* join_effects(a_constant* value, an_expr_node* effects) {
    if (effects == nullptr)
        return value;
    an_expr_node** slot = nullptr;
    if (value->kind == ck_aggregate) {
        slot = initializer_effect_slot(value);
    } else if (value->kind == ck_dynamic_init && value->variant.dynamic_init != nullptr &&
               value->variant.dynamic_init->kind == dik_expression) {
        slot = &value->variant.dynamic_init->operand.expr;
    } else {
        // A plain element becomes an expression-kind initialization of its
        // value.
        a_constant* plain = duplicate_constant(value);
        // The value node is converted in place, so whoever already points to it sees the new form.
        // For example, a plain 5 with the effect f() becomes an initialization by the expression
        // (f(), 5). The duplicate carries the 5, because the node itself changes its kind.
        a_dynamic_init* init = alloc_dynamic_init(dik_expression);
        init->operand.expr = make_constant_node(plain);
        // The type is held across the change of kind and put back afterwards, so the element keeps
        // the type it had as a plain value.
        a_type* type = value->type;
        set_constant_kind(value, ck_dynamic_init);
        value->type = type;
        value->variant.dynamic_init = init;
        slot = &init->operand.expr;
    }
    if (slot == nullptr || *slot == nullptr)
        return value;
    (*slot)->next = nullptr;
    *slot = make_comma_node(effects, *slot);
    return value;
}

// A value that a designator path built (not written in braces) is merged
// into the aggregate already at its place; anything else replaces it.
a_boolean merges_into(a_constant* value, a_constant* existing) {
    // For a member s with fields a and b, ".s.a = 1, .s.b = 2" gives two unbraced aggregates, and
    // the second merges into the first, so both values survive. With ".s.a = 1, .s = {.b = 2}" the
    // second is braced and replaces the first, so a ends up zero.
    if (existing == nullptr || value->kind != ck_aggregate || (value->flags & cf_braced))
        return FALSE;
    return existing->kind == ck_aggregate || existing->kind == ck_string;
}

// The earlier value prepared for merging: a copy (it may be shared by the
// parts of a split repeat), a string turned into its characters, and its
// designators resolved (the outer lists are resolved before the inner ones,
// so a value that a designator path built still holds them), since the
// merge takes its elements by position.
a_constant* mergeable_copy(a_constant* existing) {
    a_constant* copy = copy_constant_tree(existing, nullptr, 0);
    if (copy->kind == ck_string)
        expand_string_constant(copy);
    else
        normalize_aggregate_constant(copy, nullptr);
    return copy;
}

// There are three outcomes: value is laid over a resolved copy of the existing one, value is taken
// as it is because the place was empty, or value replaces the existing one and takes over its
// run-time expressions. In a merge, the positions value doesn't name keep their existing elements.
a_constant* merge_or_replace(a_constant* value, a_constant* existing) {
    if (merges_into(value, existing)) {
        normalize_aggregate_constant(value, mergeable_copy(existing));
        return value;
    }
    if (existing == nullptr)
        return value;
    return join_effects(value, replaced_element_effects(existing));
}

// ----- arrays

struct an_element_run {
    // The map key is the index of the run's first element and count the number of elements that
    // share the value. place_run keeps the runs free of overlaps. Indexes between runs are
    // elements that got no value.
    uint64_t count;
    a_constant* value;
};
typedef std::map<uint64_t, an_element_run> a_run_map;

// Splits the run that covers position (if it starts before it) in two.
void split_run_at(a_run_map& runs, uint64_t position) {
    // upper_bound finds the first run that starts after the position, so the one before it is the
    // only run that can cover it. If there is none before it, nothing has to be split.
    auto it = runs.upper_bound(position);
    if (it == runs.begin())
        return;
    --it;
    uint64_t start = it->first;
    an_element_run& run = it->second;
    // A run that already starts at the position, or that ends at or before it, has its boundary in
    // the right place.
    if (start == position || start + run.count <= position)
        return;
    // A run of 10 elements from index 0 split at 4 becomes 4 elements from 0 and 6 from 4. The
    // second part gets its own copy of the value, since each constant can be linked into one list
    // only and a later merge may change one part alone.
    uint64_t before = position - start;
    an_element_run after{run.count - before, copy_constant_tree(run.value, nullptr, 0)};
    run.count = before;
    runs.emplace(position, after);
}

// Splitting at both ends first means that every run touched by the new range lies wholly inside it
// and can be erased as a unit. With a run over 0 to 9, placing 3 to 5 leaves 0 to 2 and 6 to 9
// around the new run.
void place_run(a_run_map& runs, uint64_t start, uint64_t count, a_constant* value) {
    split_run_at(runs, start);
    split_run_at(runs, start + count);
    a_constant* existing = nullptr;
    an_expr_node* effects = nullptr;
    auto it = runs.lower_bound(start);
    // Only a single element is merged, and only into a single one. Thanks to the splits this also
    // works inside a range: after "[0 ... 9] = {1, 2}", a designator for one field of element 4
    // merges into the copy cut out for index 4 and leaves the other nine alone.
    if (count == 1 && it != runs.end() && it->first == start && it->second.count == 1 &&
        merges_into(value, it->second.value))
        existing = it->second.value;
    while (it != runs.end() && it->first < start + count) {
        // When the new value will be merged, the old one's expressions are not gathered here,
        // because the merge carries its elements over. Gathering them as well would evaluate them
        // twice.
        if (existing == nullptr) {
            an_expr_node* more = replaced_element_effects(it->second.value);
            if (more != nullptr)
                effects = effects == nullptr ? more : make_comma_node(effects, more);
        }
        it = runs.erase(it);
    }
    if (existing != nullptr)
        value = merge_or_replace(value, existing);
    else
        value = join_effects(value, effects);
    runs[start] = an_element_run{count, value};
}

// The elements are first collected as runs keyed by index, so that designators may jump backward
// and overwrite, and the list is then rebuilt in ascending order. For {1, [5] = 2, 3} the runs
// start at 0, 5 and 6, and the result is 1, a repeat of 4 zeros, 2, 3.
void normalize_array(a_constant* aggregate, a_type* array_type, a_constant* earlier) {
    a_type* element_type = array_element_type(array_type);
    a_run_map runs;
    uint64_t position = 0;
    auto take = [&](a_constant* element) {
        if (element->kind == ck_init_repeat) {
            uint64_t count = element->variant.init_repeat.count;
            // The map holds the repeated value, not the repeat node. New repeat nodes are made at
            // the end, because splits may have changed the counts. A repeat of count 0 places
            // nothing and does not move the position.
            if (count != 0)
                place_run(runs, position, count, element->variant.init_repeat.constant);
            position += count;
        } else {
            place_run(runs, position, 1, element);
            position += 1;
        }
    };
    if (earlier != nullptr) {
        for (a_constant* e = earlier->variant.aggregate.first; e != nullptr; e = e->next)
            take(e);
    }
    // The aggregate's own list starts again at index 0, on top of the runs from the earlier one,
    // so its values win where both give one.
    position = 0;
    for (a_constant* e = aggregate->variant.aggregate.first; e != nullptr;) {
        a_constant* next = e->next;
        if (e->kind == ck_designator) {
            if (e->variant.designator.field != nullptr)
                internal_error("normalize_aggregate_constant: field designator for an array");
            // A designator only moves the position. The values after it continue from there
            // without needing designators of their own.
            position = e->variant.designator.index;
        } else {
            take(e);
        }
        e = next;
    }
    std::vector<a_constant*> elements;
    // This is the index the next run must start at for the list to stay positional. A run further
    // on leaves a gap that is filled with zeros; elements after the last run are not filled, so
    // the list may be shorter than the array.
    uint64_t expected = 0;
    for (auto& [start, run] : runs) {
        if (start > expected) {
            uint64_t gap = start - expected;
            a_constant* zero = zero_constant_for_type(element_type);
            elements.push_back(gap == 1 ? zero : new_repeat(zero, gap));
        }
        elements.push_back(run.count == 1 ? run.value : new_repeat(run.value, run.count));
        expected = start + run.count;
    }
    set_elements(aggregate, elements);
}

// ----- structures and unions

// A designator naming a field of an anonymous member: the value goes into
// (an unbraced aggregate for) each anonymous member on the way, so that
// every list names only its own members. *field becomes the class's own
// member that takes the value.
a_constant* value_through_anonymous_members(a_type* class_type, a_field** field,
                                            a_constant* value) {
    // The path is walked from the innermost anonymous member outward. If the class holds an
    // anonymous structure that holds an anonymous union with field c, then ".c = 5" first becomes
    // an aggregate of the union's type holding {.c, 5}, then one of the structure's type that
    // names the union, and *field ends as the structure. With an empty path, value and *field come
    // back unchanged.
    std::vector<a_field*> path;
    if (!anonymous_member_path(class_type, *field, &path))
        internal_error("normalize_aggregate_constant: designated field not found");
    a_field* inner_field = *field;
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        a_constant* designator = alloc_constant(ck_designator);
        designator->variant.designator.field = inner_field;
        a_constant* wrapper = alloc_constant(ck_aggregate);
        wrapper->type = (*it)->type;
        // The value is relinked behind the new designator and loses its old successor, so callers
        // must read next before calling. The designators put in here are resolved later, when
        // normalize_aggregate_constant reaches the wrapper as an inner aggregate.
        designator->next = value;
        value->next = nullptr;
        wrapper->variant.aggregate.first = designator;
        wrapper->variant.aggregate.last = value;
        value = wrapper;
        inner_field = *it;
    }
    *field = inner_field;
    return value;
}

// The position of a designated field, searched from the current position
// on (designators mostly go forward) and then from the start.
size_t field_ordinal(const std::vector<a_field*>& fields, a_field* field, size_t from) {
    // The position passed in may be one past the last member, after a value for that member; the
    // remainder wraps it to 0. Without fields the loop body never runs, so there is no division by
    // zero.
    for (size_t n = 0; n < fields.size(); ++n) {
        size_t i = (from + n) % fields.size();
        if (fields[i] == field)
            return i;
    }
    internal_error("normalize_aggregate_constant: designated field not found");
}

// One slot per member that takes a value, in declaration order; null marks a member without a
// value. In a structure with members a, b, c, d, the list {.c = 1, 2} fills slots 2 and 3 and
// gives 0, 0, 1, 2.
void normalize_struct(a_constant* aggregate, a_type* class_type, a_constant* earlier) {
    std::vector<a_field*> fields;
    for (a_field* f = first_initialized_field(class_type); f != nullptr;
         f = next_initialized_field(f->next))
        fields.push_back(f);
    std::vector<a_constant*> values(fields.size(), nullptr);
    size_t position = 0;
    auto take = [&](a_constant* element) {
        if (element->kind == ck_init_repeat)
            internal_error("normalize_aggregate_constant: repeat in a structure");
        if (position >= values.size())
            internal_error("normalize_aggregate_constant: too many values");
        // A slot is filled a second time when a designator goes back, when it names another part
        // of the same member, or when the earlier aggregate had a value there.
        values[position] = merge_or_replace(element, values[position]);
        ++position;
    };
    if (earlier != nullptr) {
        for (a_constant* e = earlier->variant.aggregate.first; e != nullptr; e = e->next)
            take(e);
    }
    // The aggregate's own values start again at the first member and are laid over those of the
    // earlier aggregate.
    position = 0;
    a_field* designated = nullptr;
    for (a_constant* e = aggregate->variant.aggregate.first; e != nullptr;) {
        // Read before the value is handled, because wrapping it for an anonymous member clears its
        // link.
        a_constant* next = e->next;
        if (e->kind == ck_designator) {
            if (e->variant.designator.field == nullptr)
                internal_error("normalize_aggregate_constant: index designator for a class");
            designated = e->variant.designator.field;
        } else {
            // The designator is held until its value arrives, since the wrapping needs both. It is
            // then cleared, so the values that follow go to the members next in order.
            if (designated != nullptr) {
                e = value_through_anonymous_members(class_type, &designated, e);
                position = field_ordinal(fields, designated, position);
                designated = nullptr;
            }
            take(e);
        }
        e = next;
    }
    // Members without a value at the end are cut off, while those in front of a given one need a
    // zero to hold their position: {.b = 1} for members a, b, c becomes 0, 1.
    size_t count = values.size();
    while (count > 0 && values[count - 1] == nullptr)
        --count;
    std::vector<a_constant*> elements;
    for (size_t i = 0; i < count; ++i)
        elements.push_back(values[i] != nullptr ? values[i]
                                                : zero_constant_for_type(fields[i]->type));
    set_elements(aggregate, elements);
}

// A union ends with at most one value, that of the member named last. A value for another member
// replaces the current one but keeps its run-time expressions in front; a value for the same
// member, in the aggregate's own list, can merge with it.
void normalize_union(a_constant* aggregate, a_type* union_type, a_constant* earlier) {
    a_field* first = first_initialized_field(union_type);
    a_field* member = nullptr;
    a_constant* value = nullptr;
    a_constant* designator = nullptr;
    auto scan = [&](a_constant* list, a_boolean apply) {
        // A value without a designator belongs to the first member, and a value does not advance
        // the member as it would in a structure.
        a_field* current = first;
        for (a_constant* e = list; e != nullptr;) {
            a_constant* next = e->next;
            if (e->kind == ck_designator) {
                if (e->variant.designator.field == nullptr)
                    internal_error("normalize_aggregate_constant: index designator for a union");
                current = e->variant.designator.field;
                designator = e;
            } else {
                a_field* own = current;
                e = value_through_anonymous_members(union_type, &own, e);
                // The designator named a field inside an anonymous member, and the value is now
                // wrapped for that member. The designator no longer fits it and is forgotten; a
                // fitting one is made at the end if the member is not the first.
                if (own != current) {
                    current = own;
                    designator = nullptr;
                }
                if (apply && member == current)
                    value = merge_or_replace(e, value);
                else
                    value = value == nullptr ? e : join_effects(e, replaced_element_effects(value));
                member = current;
            }
            e = next;
        }
    };
    if (earlier != nullptr)
        scan(earlier->variant.aggregate.first, FALSE);
    scan(aggregate->variant.aggregate.first, TRUE);
    std::vector<a_constant*> elements;
    if (value != nullptr) {
        // A member other than the first stays named in front of its value.
        if (member != first) {
            // The designator seen last is reused only if it names the member that holds the final
            // value.
            if (designator == nullptr || designator->variant.designator.field != member) {
                designator = alloc_constant(ck_designator);
                designator->variant.designator.field = member;
            }
            elements.push_back(designator);
        }
        elements.push_back(value);
    }
    set_elements(aggregate, elements);
}

// Looks at this list alone. Inner aggregates are checked when their own turn comes in
// normalize_aggregate_constant.
a_boolean own_list_has_designator(a_constant* aggregate) {
    for (a_constant* e = aggregate->variant.aggregate.first; e != nullptr; e = e->next) {
        if (e->kind == ck_designator)
            return TRUE;
    }
    return FALSE;
}

} // namespace

void normalize_aggregate_constant(a_constant* aggregate, a_constant* earlier) {
    // New elements live where the aggregate lives.
    a_memory_region saved = no_region;
    // saved stays no_region unless a switch takes place, which is how the end of the function
    // knows whether there is a region to go back to.
    if (in_file_scope_region(aggregate))
        switch_to_file_scope_region(&saved);
    // Outer lists are resolved before inner ones, because resolving the outer list decides which
    // inner aggregates survive and merges those built for the same member. Only the starting
    // aggregate has an earlier one to be laid over; the inner ones are pushed with null.
    std::vector<std::pair<a_constant*, a_constant*>> pending{{aggregate, earlier}};
    while (!pending.empty()) {
        auto [current, base] = pending.back();
        pending.pop_back();
        a_type* type = skip_typerefs(current->type);
        // A list without designators and without an earlier aggregate is already positional and
        // stays untouched, but its elements are still searched for inner aggregates. Resolving a
        // list again does no harm: a union that keeps its designator comes out the same.
        if (base != nullptr || own_list_has_designator(current)) {
            if (type->kind == tk_array)
                normalize_array(current, type, base);
            else if (type->kind == tk_union)
                normalize_union(current, type, base);
            else if (is_class_kind_type(type))
                normalize_struct(current, type, base);
            else
                internal_error("normalize_aggregate_constant: bad aggregate type");
        }
        // This walks the rebuilt list, so values that were replaced are not visited. For a range,
        // the shared value is resolved once.
        for (a_constant* e = current->variant.aggregate.first; e != nullptr; e = e->next) {
            a_constant* inner = e->kind == ck_init_repeat ? e->variant.init_repeat.constant : e;
            if (inner != nullptr && inner->kind == ck_aggregate)
                pending.push_back({inner, nullptr});
        }
    }
    if (saved != no_region)
        switch_back_to_region(saved);
}

namespace {

// TRUE when some constant of the tree has the kind.
a_boolean constant_tree_has_kind(a_constant* constant, a_constant_kind kind) {
    // The search enters aggregates and repeated values. An initialization record counts as a leaf:
    // its own kind is compared, but the constant it may hold is not searched. Null entries are
    // skipped, so a null constant gives FALSE.
    std::vector<a_constant*> pending{constant};
    while (!pending.empty()) {
        a_constant* c = pending.back();
        pending.pop_back();
        if (c == nullptr)
            continue;
        if (c->kind == kind)
            return TRUE;
        if (c->kind == ck_aggregate) {
            for (a_constant* e = c->variant.aggregate.first; e != nullptr; e = e->next)
                pending.push_back(e);
        } else if (c->kind == ck_init_repeat) {
            pending.push_back(c->variant.init_repeat.constant);
        }
    }
    return FALSE;
}

} // namespace

void drop_union_designator(a_constant* aggregate) {
    if (skip_typerefs(aggregate->type)->kind != tk_union)
        return;
    a_constant* first = aggregate->variant.aggregate.first;
    if (first == nullptr || first->kind != ck_designator || first->next == nullptr)
        return;
    // The list {.m, value} becomes {value}. The last pointer needs no change, as it already refers
    // to an element behind the designator. A designator with no value after it is left in place.
    aggregate->variant.aggregate.first = first->next;
    first->next = nullptr;
}

a_boolean constant_has_designators(a_constant* constant) {
    return constant_tree_has_kind(constant, ck_designator);
}

// Null and anything other than an aggregate give FALSE, including a constant that is itself an
// initialization record.
a_boolean constant_has_dynamic_elements(a_constant* constant) {
    return constant != nullptr && constant->kind == ck_aggregate &&
           constant_tree_has_kind(constant, ck_dynamic_init);
}

void collect_constant_exprs(a_constant* constant, std::vector<an_expr_node*>* exprs,
                            std::vector<an_object_lifetime*>* lifetimes) {
    // Depth first, in element order.
    std::vector<a_constant*> pending{constant};
    while (!pending.empty()) {
        a_constant* c = pending.back();
        pending.pop_back();
        if (c == nullptr)
            continue;
        if (c->kind == ck_dynamic_init) {
            a_dynamic_init* inner = c->variant.dynamic_init;
            // Marks where this element's expressions begin, so that its lifetime is given to
            // exactly the ones added from here on and not to those of elements before it.
            std::size_t first = exprs->size();
            if (inner != nullptr && inner->kind == dik_expression && inner->operand.expr != nullptr)
                exprs->push_back(inner->operand.expr);
            else if (inner != nullptr && inner->kind == dik_constructor)
                collect_dynamic_init_exprs(inner, exprs, lifetimes);
            else if (inner != nullptr &&
                     (inner->kind == dik_constant || inner->kind == dik_nonconstant_constant))
                pending.push_back(inner->operand.constant);
            // The element's own temporaries.
            if (lifetimes != nullptr)
                lifetimes->resize(exprs->size(), nullptr);
            // The two vectors run in parallel, so lifetimes is first padded with nulls to the
            // length of exprs. The element's own lifetime then overwrites the entries added for
            // it, also those a nested constructor call just padded.
            if (lifetimes != nullptr && inner != nullptr && inner->init_expr_lifetime != nullptr) {
                for (std::size_t i = first; i < exprs->size(); ++i)
                    (*lifetimes)[i] = inner->init_expr_lifetime;
            }
        } else if (c->kind == ck_aggregate) {
            std::vector<a_constant*> members;
            for (a_constant* m = c->variant.aggregate.first; m != nullptr; m = m->next)
                members.push_back(m);
            // The stack gives back what was pushed last, so the members go in reversed: for {a, b,
            // c} the order of pushing is c, b, a, and a is taken first. This keeps the expressions
            // in evaluation order.
            pending.insert(pending.end(), members.rbegin(), members.rend());
        } else if (c->kind == ck_init_repeat) {
            // A range built by one constructor gets its arguments in the
            // constructor's default version, once per element.
            a_constant* value = c->variant.init_repeat.constant;
            if (value != nullptr && value->kind == ck_dynamic_init &&
                value->variant.dynamic_init != nullptr &&
                value->variant.dynamic_init->kind == dik_constructor)
                continue;
            pending.push_back(value);
        }
        if (lifetimes != nullptr)
            lifetimes->resize(exprs->size(), nullptr);
    }
}

// A null record adds nothing. Expressions taken straight from the record, rather than from an
// element of a constant, get a null lifetime from the padding at the end.
void collect_dynamic_init_exprs(a_dynamic_init* init, std::vector<an_expr_node*>* exprs,
                                std::vector<an_object_lifetime*>* lifetimes) {
    if (init == nullptr)
        return;
    if (init->kind == dik_expression || init->kind == dik_call_returning_class ||
        init->kind == dik_bitwise_copy) {
        if (init->operand.expr != nullptr)
            exprs->push_back(init->operand.expr);
    } else if (init->kind == dik_constant || init->kind == dik_nonconstant_constant) {
        collect_constant_exprs(init->operand.constant, exprs, lifetimes);
    } else if (init->kind == dik_constructor &&
               !(init->variable != nullptr && is_array_type(init->variable->type))) {
        // An array's elements get their constructor's arguments (defaults)
        // in its default version, which evaluates them for each element.
        for (an_expr_node* a = init->operand_2.args; a != nullptr; a = a->next)
            exprs->push_back(a);
    }
    if (lifetimes != nullptr)
        lifetimes->resize(exprs->size(), nullptr);
}

// Descends through the first component only, one aggregate per level, until it reaches a scalar or
// a class without a member that takes a value. A structure whose first member is an int[3] gives
// {{0}}; a class with no such member gives an empty aggregate.
a_constant* zero_constant_for_type(a_type* type) {
    a_constant* result = nullptr;
    a_constant* outer = nullptr;
    for (;;) {
        a_type* skipped = skip_typerefs(type);
        a_constant* c = nullptr;
        a_type* component = nullptr;
        if (skipped->kind == tk_array) {
            c = alloc_constant(ck_aggregate);
            component = array_element_type(skipped);
        } else if (is_class_kind_type(skipped)) {
            c = alloc_constant(ck_aggregate);
            a_field* field = first_initialized_field(skipped);
            component = field != nullptr ? field->type : nullptr;
        } else {
            c = alloc_constant(ck_integer);
            make_zero_constant_of_type(unqualified_type(type), c);
        }
        // Set last, so that the constant carries the type as given, with its qualifiers and
        // typerefs, although a scalar zero was made for the unqualified type.
        c->type = type;
        if (outer != nullptr) {
            outer->variant.aggregate.first = c;
            outer->variant.aggregate.last = c;
        } else {
            result = c;
        }
        if (component == nullptr)
            return result;
        outer = c;
        type = component;
    }
}

// ---------------------------------------------------------------------------
// Aggregates with run-time elements

namespace {

// The element in the list is replaced by another constant.
void replace_element(a_constant* aggregate, a_constant* prev, a_constant* element,
                     a_constant* replacement) {
    // The replacement takes over the element's place and successor. The replaced element keeps its
    // own kind and link, so a caller may still read them. A null prev means that the element is
    // the first of the list.
    replacement->next = element->next;
    if (prev != nullptr)
        prev->next = replacement;
    else
        aggregate->variant.aggregate.first = replacement;
    if (aggregate->variant.aggregate.last == element)
        aggregate->variant.aggregate.last = replacement;
}

// The zero that stands in the constant part for an element the code
// initializes.
a_constant* zero_for_initialized_element(a_type* type) {
    // An empty aggregate is enough for arrays and classes, as the code assigns the contents; only
    // scalars get an explicit zero.
    a_type* skipped = skip_typerefs(type);
    if (skipped->kind == tk_array || is_class_kind_type(skipped)) {
        a_constant* empty = alloc_constant(ck_aggregate);
        empty->type = type;
        return empty;
    }
    return zero_constant_for_type(type);
}

// Copies the object at from to the object at to, element by element for
// arrays (which have no assignment).
void copy_initialized_object(an_init_object_descr* to, an_init_object_descr* from, a_type* type,
                             an_insert_location* location) {
    a_type* skipped = skip_typerefs(type);
    if (skipped->kind != tk_array) {
        an_expr_node* source = object_address(from);
        an_expr_node* value = dereference_address_node(source);
        insert_positioned_expr_statement(make_assignment_through(object_address(to), value),
                                         location);
        return;
    }
    // Both descriptors go down one step together and come back up, so their paths are unchanged on
    // return. An int[2][3] is copied by six assignments, from [0][0] to [1][2].
    a_type* element_type = array_element_type(skipped);
    uint64_t count = skipped->variant.array.number_of_elements;
    for (uint64_t i = 0; i < count; ++i) {
        to->path.push_back({element_type, i, nullptr});
        from->path.push_back({element_type, i, nullptr});
        copy_initialized_object(to, from, element_type, location);
        to->path.pop_back();
        from->path.pop_back();
    }
}

// Lowers one element, whose step must already be the last of the descriptor's path. TRUE means
// that a constant for the object to keep remains in the list; FALSE means that code sets the
// element and the list holds only zeros for it. Declared ahead because ranges and single elements
// call each other.
a_boolean lower_element(a_constant* aggregate, a_constant* prev, a_constant* element,
                        an_init_object_descr* descr, an_insert_location* location);

// A range of elements with one run-time value (the GNU range designator):
// the first element is initialized, the others are copied from it, so that
// the value is computed once.
a_boolean lower_dynamic_repeat(a_constant* repeat, an_init_object_descr* descr,
                               an_insert_location* location) {
    a_constant* value = repeat->variant.init_repeat.constant;
    uint64_t count = repeat->variant.init_repeat.count;
    // Saved by value, because the index in the path is changed for each copy and must be restored
    // for the caller.
    an_init_path_step first = descr->path.back();
    // A list of just this value, so that lower_element can replace it there as it would in a real
    // aggregate. What stands in the list afterwards becomes the range's constant part.
    a_constant holder;
    clear_constant(&holder, ck_aggregate);
    holder.variant.aggregate.first = holder.variant.aggregate.last = value;
    value->next = nullptr;
    a_boolean keep = lower_element(&holder, nullptr, value, descr, location);
    repeat->variant.init_repeat.constant = holder.variant.aggregate.first;
    // The source keeps designating the first element while descr moves on. For "[2 ... 5] = f()"
    // element 2 is assigned the result of f(), and elements 3, 4 and 5 are copied from element 2.
    an_init_object_descr source = *descr;
    for (uint64_t i = 1; i < count; ++i) {
        descr->path.back().index = first.index + i;
        copy_initialized_object(descr, &source, first.type, location);
    }
    descr->path.back() = first;
    return keep;
}

a_boolean lower_element(a_constant* aggregate, a_constant* prev, a_constant* element,
                        an_init_object_descr* descr, an_insert_location* location) {
    switch (element->kind) {
    case ck_dynamic_init: {
        a_dynamic_init* init = element->variant.dynamic_init;
        a_type* type = descr->path.back().type;
        // The record only wraps a constant with nothing to compute. The constant takes the
        // element's place and no code is made.
        if (init->kind == dik_constant && !constant_has_dynamic_elements(init->operand.constant)) {
            lower_c99_constant(init->operand.constant);
            replace_element(aggregate, prev, element, init->operand.constant);
            return TRUE;
        }
        if (init->kind == dik_expression) {
            add_init_assignment(nullptr, init->operand.expr, descr, location);
            replace_element(aggregate, prev, element, zero_for_initialized_element(type));
            return FALSE;
        }
        if (init->kind == dik_call_returning_class || init->kind == dik_bitwise_copy ||
            init->kind == dik_constructor) {
            // A class element built by a call, or copied from a value.
            lower_dynamic_init(init, descr, location, nullptr);
            replace_element(aggregate, prev, element, zero_for_initialized_element(type));
            return FALSE;
        }
        if (init->kind == dik_constant || init->kind == dik_nonconstant_constant) {
            // The nested constant is lowered against the same object, so its elements are assigned
            // directly. If constant elements are left, it replaces the record in the outer list;
            // otherwise a zero does.
            a_constant* inner = init->operand.constant;
            lower_dynamic_init_if_enabled(inner);
            if (lower_dynamic_init_aggregate_constant(inner, descr, location)) {
                replace_element(aggregate, prev, element, inner);
                return TRUE;
            }
            replace_element(aggregate, prev, element, zero_for_initialized_element(type));
            return FALSE;
        }
        internal_error("lower_dynamic_init_aggregate_constant: bad element initialization");
    }
    case ck_init_repeat: {
        a_constant* value = element->variant.init_repeat.constant;
        if (value->kind == ck_dynamic_init && value->variant.dynamic_init != nullptr &&
            value->variant.dynamic_init->kind == dik_constructor) {
            // A range of elements built by one constructor, by the runtime
            // library.
            a_dynamic_init* init = value->variant.dynamic_init;
            add_array_constructor_call(init, object_address(descr),
                                       element->variant.init_repeat.count, location);
            // The call above now does the construction, so the record is emptied.
            set_dynamic_init_kind(init, dik_none);
            // The elements stay zero in the static initializer.
            element->variant.init_repeat.constant = zero_for_initialized_element(value->type);
            return FALSE;
        }
        // The value holds something computed at run time, perhaps deep inside an aggregate.
        if (constant_tree_has_kind(value, ck_dynamic_init))
            return lower_dynamic_repeat(element, descr, location);
        lower_c99_constant(element);
        return TRUE;
    }
    // The inner list is changed in place, so the element itself stays where it is in the outer
    // list.
    case ck_aggregate:
        return lower_dynamic_init_aggregate_constant(element, descr, location);
    default:
        lower_c99_constant(element);
        // A variable's own initializer can hold the constant. An object reached through a pointer
        // has none, so the value is assigned by code instead.
        if (!descr->through_pointer)
            return TRUE;
        // No static initializer holds it: the value is assigned.
        add_init_assignment(element, nullptr, descr, location);
        replace_element(aggregate, prev, element,
                        zero_for_initialized_element(descr->path.back().type));
        return FALSE;
    }
}

} // namespace

a_boolean lower_dynamic_init_aggregate_constant(a_constant* aggregate, an_init_object_descr* descr,
                                                an_insert_location* location) {
    a_type* type = skip_typerefs(aggregate->type);
    a_boolean is_array = type->kind == tk_array;
    if (!is_array && !is_class_kind_type(type))
        internal_error("lower_dynamic_init_aggregate_constant: bad aggr kind");
    a_type* element_type = is_array ? array_element_type(type) : nullptr;
    a_field* field = is_array ? nullptr : first_initialized_field(type);
    uint64_t index = 0;
    a_boolean keep = FALSE;
    a_constant* prev = nullptr;
    // The walk keeps the position in step with the list: index for an array, field for a class. A
    // FALSE result means that no constant element was left, which includes an empty list.
    for (a_constant* e = aggregate->variant.aggregate.first; e != nullptr;) {
        a_constant* next = e->next;
        if (e->kind == ck_designator) {
            if (is_array) {
                if (e->variant.designator.field != nullptr)
                    internal_error("lower_dynamic_init_aggregate_constant: field designator for an "
                                   "array");
                index = e->variant.designator.index;
            } else {
                if (e->variant.designator.field == nullptr)
                    internal_error("lower_dynamic_init_aggregate_constant: index designator for a "
                                   "class");
                field = e->variant.designator.field;
            }
            if (next == nullptr)
                internal_error("lower_dynamic_init_aggregate_constant: designator without value");
            // The designator stays in the list, so it becomes the predecessor of its value, and a
            // replacement of the value is linked behind it.
            prev = e;
            e = next;
            continue;
        }
        if (!is_array && field == nullptr)
            internal_error("lower_dynamic_init_aggregate_constant: have constant, no field");
        if (e->kind == ck_init_repeat && !is_array)
            internal_error("lower_dynamic_init_aggregate_constant: repeat on non-array");
        descr->path.push_back(is_array ? an_init_path_step{element_type, index, nullptr}
                                       : an_init_path_step{field->type, 0, field});
        // The descriptor now designates the element: its type too.
        a_type* whole_type = descr->type;
        descr->type = descr->path.back().type;
        // The element may be replaced in the list: find what now stands
        // between prev and next.
        if (lower_element(aggregate, prev, e, descr, location))
            keep = TRUE;
        descr->type = whole_type;
        descr->path.pop_back();
        // Looks the element up again from its predecessor, since a replaced e is no longer part of
        // the list.
        prev = prev != nullptr ? prev->next : aggregate->variant.aggregate.first;
        // e is still the original element here, even if another one took its place. After "[0 ...
        // 3] = f()" the index moves by 4, so the next value goes to element 4.
        if (is_array)
            index += e->kind == ck_init_repeat ? e->variant.init_repeat.count : 1;
        else
            field = next_initialized_field(field->next);
        e = next;
    }
    // Done only after the walk, which needs the designator to pick the member that the value
    // belongs to.
    drop_union_designator(aggregate);
    return keep;
}
