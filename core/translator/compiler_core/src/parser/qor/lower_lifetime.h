#pragma once

// Object lifetimes and their cleanup actions: which of a lifetime's recorded
// objects are constructed at the point being lowered, the destructor calls
// for leaving one or more lifetimes (end of a block, return, goto, end of a
// full expression), the source position that cleanup code carries, and the
// release of the lifetime records once a scope is lowered.

#include "parser/qor/fe_common.h"
#include "parser/qor/il_def.h"
#include "parser/qor/lower_il.h"
#include "parser/qor/lower_init.h"

// What the lowering keeps about one recorded destruction: the object (set
// when its initialization was lowered) and the flag that says it was
// constructed, for objects whose construction is conditional.
struct a_destructible_entity_descr {
    a_destructible_entity_descr* next_free;
    an_init_object_descr object;
    a_boolean has_object;
    // The newest constructed entry before this one.
    a_dynamic_init* previous_cleanup;
    a_variable* constructed_flag;
    a_boolean lowered;
    // With exception handling: the object's region number (-1 for none)
    // and the region current before it started to live.
    long region_number;
    unsigned long enclosing_region;
};

// First processing of an entry when the lowering reaches its lifetime's
// start: a fresh descriptor, and for an object that may not be built its
// constructed flag, cleared at the location (without one, in front of the
// statement being lowered).
void register_destructible_entity(a_dynamic_init* init, an_insert_location* location);
void initialize_constructed_flag(a_dynamic_init* init, an_insert_location* location);
void register_lifetime_inits(an_object_lifetime* lifetime, an_insert_location* location);
// Makes the lifetime the current context's, with nothing constructed yet.
void set_current_lifetime(an_object_lifetime* lifetime);
// The lifetime of a label or a switch clause inside a block begins there.
void begin_label_lifetime(an_object_lifetime* lifetime, an_insert_location* location);
// The lowering context that owns the lifetime.
a_lowering_context* context_for_lifetime(an_object_lifetime* lifetime);
// The same, or null when no context owns the lifetime.
a_lowering_context* context_owning_lifetime(an_object_lifetime* lifetime);
// Destroys at the location what was built of a temporaries lifetime whose
// expressions were lowered in a context that is gone (an element of an
// aggregate initializer, whose temporaries die once it is built); nothing
// when a context still owns the lifetime (its owner ends it).
void end_detached_temporaries(an_object_lifetime* lifetime, an_insert_location* location);

// Inserts the destructions of the objects constructed so far, from the
// current lifetime up to and including target, newest first. With query
// set nothing is inserted; the answer says whether anything would be.
a_boolean gen_cleanup_actions_up_to_lifetime(an_insert_location* location,
                                             an_object_lifetime* target, a_boolean query);
void gen_cleanup_actions_at(an_insert_location* location, an_object_lifetime* target);
// A goto (also a break or continue) that leaves lifetimes destroys their
// objects first: the goto becomes a block that does so and then jumps.
void gen_goto_cleanup_actions(a_statement* goto_statement);
// The position of cleanup code after a construct: the later of its closing
// position and the end of its last positioned statement.
a_source_range vyr_find_cleanup_range(a_statement* statement);
// TRUE when position a comes after b in the source.
a_boolean source_position_is_later(const a_source_position& a, const a_source_position& b);

// The object of the record is constructed from now on: the context (the
// one owning the record's lifetime when null) destroys it when left.
void add_dyn_init_cleanup(a_lowering_context* context, a_dynamic_init* init,
                          const an_init_object_descr* descr, a_boolean set_flag,
                          an_insert_location* location);
// The cleanup action for one recorded object.
void destroy_dynamic_init_object(a_dynamic_init* init, an_insert_location* location);

// Children first, then the lifetime's entries; with release the entries
// leave their lists and give back their descriptors.
void visit_object_lifetime_tree(an_object_lifetime* lifetime, a_boolean release);

// The call of a destructor for the object (an array: every element, last
// first, through the runtime library).
void make_destructor_call(const an_init_object_descr* descr, a_routine* destructor,
                          a_boolean complete_object, an_insert_location* location);
// A destructor that takes the flags argument (virtual ones).
a_boolean destructor_takes_flags(a_routine* destructor);
// The pointer to void in the memory of an object type, whose attribute
// selects the runtime routine for that memory.
a_type* element_pointer_type(a_type* object_type);

// Registers the unit's runtime-routine tables of this file.
void lower_lifetime_one_time_init();
// Each unit declares its runtime routines anew.
void lower_lifetime_init_for_trans_unit();
