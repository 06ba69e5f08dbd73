#pragma once

// A statement map as one line for the tests: "offset:kind" of each
// statement, then its successor pairs and its exits.

#include "output/OgSourceRangeMap.h"

#include <string>

inline std::string DescribeStatementMap(const OgSourceRangeMap& map) {
    std::string text;
    for (uint32_t x = 0; x < map.StatementCount(); ++x)
        text += (text.empty() ? "" : " ") + std::to_string(map.CodeOffset(x)) + ":" +
                std::to_string(map.Statement(x).kind);
    text += " |";
    for (const auto& [from, to] : map.SuccessorPairs())
        text += " " + std::to_string(from) + ">" + std::to_string(to);
    text += " |";
    for (uint32_t x : map.Exits())
        text += " " + std::to_string(x);
    return text;
}
