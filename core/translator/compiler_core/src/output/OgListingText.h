#pragma once
// Small text helpers shared by the list files.

#include <string>

// The text with each tab replaced by blanks up to the next stop; stops lie
// every 8 columns from the start of the text.
std::string OgExpandTabs(const std::string& text);
