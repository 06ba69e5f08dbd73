// Stand-in: block scopes until the symbol layer records them.

#include "parser/qor_specific/PaBlockScopes.h"

#include "util/GeCheck.h"

#include <unordered_map>

namespace {

using BlockMap = std::unordered_map<const void*, DiBlock*>;

// A separate map per kind of key lets one address serve both as a scope and as an entity. The
// static is built on first use.
BlockMap& ScopeBlocks() {
    static BlockMap map;
    return map;
}

BlockMap& EntityBlocks() {
    static BlockMap map;
    return map;
}

// emplace leaves an existing entry alone, so the assignment after the check is what makes a
// repeated key take the new block.
void Set(BlockMap& map, const void* key, DiBlock* block) {
    auto [it, inserted] = map.emplace(key, block);
    GeCheck(inserted, "PaBlockScopes - Setting scope more than once");
    it->second = block;
}

// Null comes back both for a key never set and for one set to null. Looking up adds no entry.
DiBlock* Get(const BlockMap& map, const void* key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

} // namespace

void PaBlockScopes::SetScopeBlock(const void* key, DiBlock* block) {
    Set(ScopeBlocks(), key, block);
}

void PaBlockScopes::SetEntityBlock(const void* key, DiBlock* block) {
    Set(EntityBlocks(), key, block);
}

DiBlock* PaBlockScopes::BlockOfScope(const void* key) {
    return Get(ScopeBlocks(), key);
}

DiBlock* PaBlockScopes::BlockOfEntity(const void* key) {
    return Get(EntityBlocks(), key);
}
