#pragma once

// The MAXQ scalar types registered for the shared types of the current IL, as
// the MAXQ description registers them when a compilation starts: tests of the
// trees and of the type views ask the registry as a compilation would.

#include "optimizer/SsFloatType.h"
#include "optimizer/SsIntegralType.h"
#include "optimizer/SsPointerType.h"
#include "parser/MaxqFrontEndDescription.h"
#include "parser/PaTypeToOther.h"
#include "parser/qor/il.h"
#include "parser/qor_specific/PaTypeQor.h"

inline void RegisterMaxqScalarTypes() {
    static const SsIntegralType oneBit(1, false);
    PaTypeToOther& mapper = PaTypeToOther::Instance();
    mapper.Clear();
    PaClearTypeTables();
    // Plain char is unsigned; there is no long long.
    const int parsts[9] = {2, 1, 2, 3, 4, 3, 4, 5, 6};
    for (int kind = 0; kind < 9; ++kind)
        mapper.RegisterInteger(PaTypeOf(get_integer_type(an_integer_kind(kind))), parsts[kind],
                               MaxqScalarType(parsts[kind]));
    for (int kind = 1; kind < 9; kind += 2) {
        PaIntegerType* s = PaTypeOf(get_integer_type(an_integer_kind(kind)))->AsInteger();
        PaIntegerType* u = PaTypeOf(get_integer_type(an_integer_kind(kind + 1)))->AsInteger();
        PaIntegerType::InsertRelation(s, s, u);
        PaIntegerType::InsertRelation(u, s, u);
    }
    mapper.RegisterInteger(PaTypeOf(get_bool_type()), 2, &oneBit);
    PaIntegerType::InsertRelation(PaBoolType(), nullptr, PaBoolType());
    for (int kind = 0; kind < 3; ++kind)
        mapper.RegisterFloat(PaTypeOf(get_float_type(a_float_kind(kind))), 9, MaxqFloatType(9));
    // __data16 is the default data memory, __near_func the default code memory.
    mapper.SetDefaultFunctionMemory(4);
    mapper.RegisterPointer(11, 27, MaxqPointerType(27), 2, 2, true, true);
    mapper.RegisterPointer(9, 25, MaxqPointerType(25), 1, 1, true, false);
    mapper.RegisterPointer(4, 20, MaxqPointerType(20), 2, 2, true, true);
    mapper.SetVoidParst(15);
    mapper.SetUnionParst(12);
    mapper.SetStructParst(11);
    mapper.SetFunctionParst(16);
    mapper.SetArrayParst(14);
}
