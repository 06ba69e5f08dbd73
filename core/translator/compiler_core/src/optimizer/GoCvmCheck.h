#pragma once

// A consistency check of CVM trees for the test build: parent links match the
// operand slots, no node sits in two places, rings are closed, every jump and
// case is on its label's list and every link of a label targets it, cases are
// in descending order. Answers one line per problem; empty when consistent.

#include <string>

class GoCvm;
class GoCvmList;

std::string GoCheckTree(const GoCvm* node);
std::string GoCheckList(const GoCvmList& list);
