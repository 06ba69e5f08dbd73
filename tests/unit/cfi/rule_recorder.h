#pragma once
// Records the call frame rules it is given as text, one line each: "CFA
// ?SP17+2", "A[8] Frame(CFA, -4)", "StartRow 4"; an expression in its
// assembler form.
#include "cfi/OgCallFrameInfo.h"
#include "output/OgLocationExpr.h"

#include <sstream>
#include <string>
#include <vector>

struct RuleRecorder : OgCallFrameInfoBuilder {
    std::vector<std::string> lines;
    void Add(const std::string& s) { lines.push_back(s); }
    static std::string R(CfiNameRef n) { return n.GetResourceName(); }
    static std::string C(CfiNameRef n) { return n.GetDisplayName(); }
    static std::string E(const OgLocationExprRef& e) {
        std::ostringstream os;
        OgLocationExpr::PrintAsm(*e, os);
        return os.str();
    }
    void Valid() override { Add("Valid"); }
    void Invalid() override { Add("Invalid"); }
    void Cfa(CfiNameRef c, CfiNameRef r, int32_t o) override {
        Add(C(c) + " " + R(r) + "+" + std::to_string(o));
    }
    void Used(CfiNameRef c) override { Add(C(c) + " Used"); }
    void CfaExpression(CfiNameRef c, const OgLocationExprRef& e) override {
        Add(C(c) + " " + E(e));
    }
    void Notused(CfiNameRef c) override { Add(C(c) + " Notused"); }
    void Undefined(CfiNameRef r) override { Add(R(r) + " Undefined"); }
    void SameValue(CfiNameRef r) override { Add(R(r) + " SameValue"); }
    void Frame(CfiNameRef r, CfiNameRef c, int32_t o) override {
        Add(R(r) + " Frame(" + C(c) + ", " + std::to_string(o) + ")");
    }
    void ResourceRule(CfiNameRef r, CfiNameRef o) override { Add(R(r) + " " + R(o)); }
    void Concat(CfiNameRef r) override { Add(R(r) + " Concat"); }
    void ExpressionRule(CfiNameRef r, const OgLocationExprRef& e) override {
        Add(R(r) + " " + E(e));
    }
    void RememberState() override { Add("RememberState"); }
    void RestoreState() override { Add("RestoreState"); }
    void StartRow(uint32_t a) override { Add("StartRow " + std::to_string(a)); }
    // The lines joined by "; ".
    std::string Joined() const {
        std::string text;
        for (const std::string& l : lines)
            text += (text.empty() ? "" : "; ") + l;
        return text;
    }
};
