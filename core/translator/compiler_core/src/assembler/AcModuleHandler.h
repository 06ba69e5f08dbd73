#pragma once
// Stand-in: the module handler keeps the module records and the mode word that
// the module directives use; the module writers, their solve lists and the
// segment context of items are not built yet.

#include "parser/DiSourcePosition.h"

#include <memory>
#include <string>
#include <vector>

class AcAsmListItem;
class AeExpression;

class AcModuleHandler {
public:
    struct Module {
        std::string name;
        int attribute = 0;
        int kind = 0; // 1 NAME, 2 MODULE
        DiSourceRange position;
        std::string endName;
        std::shared_ptr<AeExpression> endExpression;
        DiSourceRange endRange;
    };

    AcModuleHandler();
    ~AcModuleHandler();

    // 0 before any module directive, 1 inside a module, 2 after ENDMOD.
    int Mode() const { return mode_; }
    void SetMode(int mode) { mode_ = mode; }
    bool ModuleSeen() const { return seen_; }
    void SetModuleSeen() { seen_ = true; }
    int CurrentModule() const { return current_; }
    int AddModule(const std::string& name, int attribute, int kind);
    void SwitchModule(int index, const DiSourceRange& position);
    Module& Info(int index) { return modules_[static_cast<size_t>(index)]; }
    int ModuleCount() const { return static_cast<int>(modules_.size()); }
    void SetEndInformation(const std::string& name, const AeExpression* expression,
                           const DiSourceRange& range);

    void* SegmentContext() { return nullptr; }
    void TakeItem(AcAsmListItem*) {}
    // Forgets the modules of the previous call; module 0 is current.
    void Reset();

private:
    std::vector<Module> modules_;
    int mode_ = 0;
    bool seen_ = false;
    int current_ = 0;
};
