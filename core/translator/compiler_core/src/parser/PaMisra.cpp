#include "parser/PaMisra.h"

#include "console/MsConsole.h"

#include <sstream>
#include <string>

namespace {

constexpr ClMisrac::RuleSet MakeUncheckedRules() {
    ClMisrac::RuleSet set;
    for (unsigned rule :
         {2u,  3u,  4u,  6u,  15u, 16u, 22u, 23u, 25u, 26u,  27u,  41u,  43u,  47u,  48u, 49u,
          65u, 66u, 67u, 70u, 81u, 86u, 90u, 93u, 99u, 103u, 106u, 107u, 110u, 116u, 117u})
        set.Add(rule);
    return set;
}

} // namespace

ClMisrac::RuleSet misra_enabled_rules;
const ClMisrac::RuleSet misra_unchecked_rules = MakeUncheckedRules();
bool misra_verbose = false;

void MisraEnableRules(const ClMisrac::RuleSet& rules) { misra_enabled_rules.Add(rules); }

ClMisrac::RuleSet MisraComplement(const ClMisrac::RuleSet& rules) {
    ClMisrac::RuleSet all;
    all.AddAll();
    all.Remove(rules);
    return all;
}

void MisraRemoveRules(ClMisrac::RuleSet& rules, const ClMisrac::RuleSet& removed) {
    rules.Remove(removed);
}

ClMisrac::RuleSet MisraSnapshot() { return misra_enabled_rules; }

std::string MisraRuleListText(const ClMisrac::RuleSet& rules) {
    std::ostringstream os;
    ClMisrac::WriteRuleList(os, rules);
    return os.str();
}

void MisraSetVerbose() { misra_verbose = true; }

bool misra_rule_enabled(unsigned rule) {
    return misra_enabled_rules.Has(rule);
}

ClMisrac::RuleSet misra_checked_rules() {
    ClMisrac::RuleSet set = misra_enabled_rules;
    set.Remove(misra_unchecked_rules);
    return set;
}

void misra_report_rules() {
    if (!misra_verbose)
        return;
    MsConsole& console = MsConsole::Instance();
    console.WriteText("\n  Enabled MISRA C rules: " + MisraRuleListText(misra_enabled_rules));
    console.WriteText("  Checked MISRA C rules: " + MisraRuleListText(misra_checked_rules()));
    console.WriteText("\n");
}
