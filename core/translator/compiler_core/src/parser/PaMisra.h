#pragma once

// The MISRA C rules that the front end checks: the set the options enabled,
// the rules that are accepted but never checked, and the rule report.

#include "cmdline/ClMisrac.h"

// Rules enabled by the options (rule n is bit n - 1); empty at start.
extern ClMisrac::RuleSet misra_enabled_rules;
// Rules accepted in a selection that the compiler does not check.
extern const ClMisrac::RuleSet misra_unchecked_rules;
// Set by the verbose MISRA option: the compile step reports the rule lists.
extern bool misra_verbose;

// True when rule n (1 to 127) is enabled; false for any other n.
bool misra_rule_enabled(unsigned rule);
// The enabled rules that are checked.
ClMisrac::RuleSet misra_checked_rules();
// With misra_verbose: the enabled and the checked rules, as information texts.
void misra_report_rules();
