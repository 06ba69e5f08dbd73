#pragma once
// The modules of one assembler run: their records, the switching of the
// symbol table, segment handler and auto-solve lists between them, and the
// resolution and assembly of a module's expressions.

#include "parser/DiSourcePosition.h"

#include <cstdint>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class AcAsmListItem;
class AcSegmentHandler;
class AcSymbolTable;
class AeAutoSolveLists;
class AeExpression;
class AoPelix;

struct AcModuleInfo {
    AcModuleInfo();
    AcModuleInfo(const AcModuleInfo& other);
    AcModuleInfo& operator=(const AcModuleInfo& other);
    ~AcModuleInfo();

    std::string name;
    // 0-255 from the directive, -2 for the implicit module.
    int32_t number = 0;
    // 0 not set, 1 NAME, 2 MODULE.
    int32_t kind = 0;
    std::list<DiSourceRange> ranges;
    bool hasEnd = false;
    std::string entryLabel;
    std::unique_ptr<AeExpression> entryExpression;
    DiSourcePosition directivePos;
    DiSourceRange range;
    int32_t index = 0;
    std::list<int32_t> reserved;
    AcAsmListItem* moduleItem = nullptr;
    AcAsmListItem* endItem = nullptr;
    std::vector<AcAsmListItem*> items;
    // The entry range of END.
    DiSourceRange entryRange;
};

class AcModuleHandler;

// A module on its way through the object-code pass.
class AcModuleAssembly {
public:
    int32_t module;
    int32_t moduleCount;
    AoPelix* writer;
    AcModuleHandler* handler;
    // None after a failed resolution.
    AcModuleInfo* info;
};

class AcModuleHandler {
public:
    class ResolveError : public std::runtime_error {
    public:
        explicit ResolveError(const std::string& text)
            : std::runtime_error("Resolve error: " + text) {}
    };

    AcModuleHandler(AcSymbolTable* symbolTable, AeAutoSolveLists* lists,
                    AcSegmentHandler* segments);
    ~AcModuleHandler();
    AcModuleHandler(const AcModuleHandler&) = delete;
    AcModuleHandler& operator=(const AcModuleHandler&) = delete;

    int CreateModule(const std::string& name, int32_t number, int32_t kind);
    void SetModule(int module);
    void SwitchModule(int module, const DiSourcePosition& position);
    AcModuleInfo& Info(int module);
    void SetEntry(const std::string& label, const AeExpression* expression,
                  const DiSourceRange& range);
    void AddItem(AcAsmListItem* item);
    void SetDirectivePos(AcModuleInfo& info, const DiSourcePosition& position) {
        info.directivePos = position;
    }
    void SetModuleItem(AcModuleInfo& info, AcAsmListItem* item) { info.moduleItem = item; }
    void SetEndItem(AcModuleInfo& info, AcAsmListItem* item) { info.endItem = item; }
    AcAsmListItem* GetEndItem(AcModuleInfo& info) const { return info.endItem; }
    int ModuleCount() const { return static_cast<int>(modules_.size()); }
    static bool IsResolved(const AcModuleAssembly& assembly) { return assembly.info != nullptr; }

    // Re-solves the module's expressions until the layout is stable; the last
    // layout measure.
    int64_t ResolveModule();
    // Checks, resolves and validates module n; numbers its list lines.
    std::unique_ptr<AcModuleAssembly> BeginModuleAssembly(int module, AoPelix* writer);
    // The END entry checks of the module; the phase becomes 5.
    void FinishModuleAssembly(AcModuleAssembly& assembly);

    // The mode word of the directives: 0 before any module directive, 1
    // inside a module, 2 after ENDMOD.
    int Mode() const { return moduleOpen_; }
    void SetMode(int mode) { moduleOpen_ = mode; }
    bool ModuleSeen() const { return directiveSeen_; }
    void SetModuleSeen() { directiveSeen_ = true; }
    int CurrentModule() const { return current_; }
    // The segment context of appended items (none).
    void* SegmentContext() { return nullptr; }

private:
    void Check(int module, const char* category) const;

    int32_t moduleOpen_ = 0;
    bool directiveSeen_ = false;
    int current_ = -1;
    std::vector<AcModuleInfo> modules_;
    int implicitModule_ = -1;
    AcSymbolTable* symbolTable_;
    AeAutoSolveLists* lists_;
    AcSegmentHandler* segments_;
    // Modules whose resolution failure has been reported.
    std::vector<bool> reportedUnsolved_;
};
