// Stand-in: the block scopes of the bridge, as far as the debug blocks record
// into them; the lookups and the class-member rule come with the symbol layer.

#pragma once

class DiBlock;

class PaBlockScopes {
public:
    // Record the debug block of a symbol's scope and of a declared entity; a
    // key set twice is reported and then takes the new block.
    static void SetScopeBlock(const void* key, DiBlock* block);
    static void SetEntityBlock(const void* key, DiBlock* block);
    static DiBlock* BlockOfScope(const void* key);
    static DiBlock* BlockOfEntity(const void* key);
};
