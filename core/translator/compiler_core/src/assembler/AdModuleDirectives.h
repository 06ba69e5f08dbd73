#pragma once

#include "assembler/AdDirective.h"
#include "assembler/ApAction.h"

#include <memory>
#include <string>
#include <vector>

struct AcSymbol;

// MODULE and NAME: a module starts; the location restarts at 0.
class AdModule : public AcAsmListItem {
public:
    AdModule(int index, bool isName)
        : AcAsmListItem(DiSourceRange()), index_(index), isName_(isName) {}
    static ApAction Create(ApAction dir, ApAction args);
    void NextLocation(AeValue64& out, const AeValue64& current) override;
    int ModuleNumber() const override { return index_; }
    int Index() const { return index_; }
    bool IsName() const { return isName_; }

private:
    int index_;
    bool isName_;
    std::unique_ptr<AeExpression> attribute_;
};

// ENDMOD: the module ends, with an optional entry name or value.
class AdEndmod : public AdDirective {
public:
    AdEndmod(const std::string& name, const AeExpression* expression);
    static ApAction Create(ApAction dir, ApAction arg);
    void FormatListLine(int pass, const AcListFlags& flags, AcListing& listing) override;
    // The module's range checks that are still open go to the object code here.
    void Encode(int size, int sizeDetail) override;
    const std::string& EndName() const { return name_; }
    const AeExpression* EndExpression() const { return expression_.get(); }

protected:
    std::string name_;
    std::unique_ptr<AeExpression> expression_;
};

// END: as ENDMOD, and nothing after it is read.
class AdEnd : public AdEndmod {
public:
    using AdEndmod::AdEndmod;
    static ApAction Create(ApAction dir, ApAction arg);
};

class AdRtModel : public AdDirective {
public:
    AdRtModel(const std::string& key, const std::string& value, const DiSourceRange& valueRange)
        : key_(key), value_(value), valueRange_(valueRange) {}
    static ApAction Create(ApAction dir, ApAction key, ApAction value);
    void WriteModuleInfo(OgModuleReceiver* receiver) override;

private:
    std::string key_;
    std::string value_;
    DiSourceRange valueRange_;
};

class AdRequire : public AdDirective {
public:
    static ApAction Create(ApAction value);

private:
    std::unique_ptr<AeExpression> symbol_;
};

// PUBLIC, EXPORT and PUBWEAK.
class AdPublic : public AdDirective {
public:
    static ApAction Create(ApAction dir, ApAction symbols);
    void CheckModuleInfo(OgModuleReceiver* receiver) override;

private:
    std::vector<AcSymbol*> entries_;
};

// EXTERN and IMPORT.
class AdExtern : public AdDirective {
public:
    static ApAction Create(ApAction symbols);
};

class AdSymbol : public AdDirective {
public:
    static ApAction Create(ApAction label, ApAction dir, ApAction args);
};

class AdBlock : public AdDirective {
public:
    static ApAction Create(ApAction label, ApAction dir, ApAction symbol, ApAction value);
};

class AdOverload : public AdDirective {
public:
    static ApAction Create(ApAction label, ApAction dir, ApAction symbol, ApAction value);
};
