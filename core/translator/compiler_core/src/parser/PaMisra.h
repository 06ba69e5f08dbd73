#pragma once

// The MISRA C rules that the front end checks: the set the options enabled,
// the rules that are accepted but never checked, and the rule report.

#include "cmdline/ClMisrac.h"

#include <string>

// Rules enabled by the options (rule n is bit n - 1); empty at start.
extern ClMisrac::RuleSet misra_enabled_rules;
// Rules accepted in a selection that the compiler does not check.
extern const ClMisrac::RuleSet misra_unchecked_rules;
// Set by the verbose MISRA option: the compile step reports the rule lists.
extern bool misra_verbose;

// The enabled set becomes its union with the set.
void MisraEnableRules(const ClMisrac::RuleSet& rules);
// The rules 1 to 127 that are not in the set.
ClMisrac::RuleSet MisraComplement(const ClMisrac::RuleSet& rules);
// The first set loses every rule of the second.
void MisraRemoveRules(ClMisrac::RuleSet& rules, const ClMisrac::RuleSet& removed);
// A copy of the enabled set.
ClMisrac::RuleSet MisraSnapshot();
// The set as a rule list: 1-3,5,7-9.
std::string MisraRuleListText(const ClMisrac::RuleSet& rules);
// The compile step reports the enabled and checked rules.
void MisraSetVerbose();

// True when rule n (1 to 127) is enabled; false for any other n.
bool misra_rule_enabled(unsigned rule);
// The enabled rules that are checked.
ClMisrac::RuleSet misra_checked_rules();
// With misra_verbose: the enabled and the checked rules, as information texts.
void misra_report_rules();
