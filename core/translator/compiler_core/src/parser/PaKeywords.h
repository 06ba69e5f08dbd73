#pragma once

// The target's extended keywords: memory attributes, type attributes and
// object attributes, as the target description registers them with the
// front end, and the tables through which the bridge looks them up.

#include <string>

namespace PaKeywordTable {
// The front end's token kinds of the three tables.
constexpr int kTypeAttribute = 114;
constexpr int kMemory = 115;
constexpr int kObjectAttribute = 116;
} // namespace PaKeywordTable

// Registers a keyword: a new keyword gets the next id of its table (for
// memories the memory number) and a keyword symbol of the front end; a
// keyword the table has already only gets the number on the given side. A
// keyword without "__" is also entered with it; the table keeps the "__"
// spelling. suffix: the misuse message's explanation, or null.
void PaRegisterKeyword(int tokenKind, bool dataSide, const char* keyword, unsigned number,
                       bool extended, bool available, const char* suffix);

// The keyword id that carries a number on a side; -1 when none.
int PaKeywordIdOfNumber(int tokenKind, bool dataSide, unsigned number);
// The number of a keyword id on a side; 255 when it has none.
unsigned PaKeywordNumber(int tokenKind, bool dataSide, unsigned id);
// The text of a keyword id; null when the id is out of range or unused.
const char* PaKeywordText(int tokenKind, unsigned id);
// The keyword's number on that side is below 128.
bool PaKeywordValidOnSide(int tokenKind, bool dataSide, unsigned id);

// Names of the target's attributes by target number: function type
// attribute n (function-side number n + 4), data object attribute n
// (data-side n + 2), function object attribute n (function-side n + 3).
const char* PaFunctionTypeAttributeName(unsigned n);
const char* PaDataObjectAttributeName(unsigned n);
const char* PaFunctionObjectAttributeName(unsigned n);

// True when the 128-bit object attribute set (four words) holds the keyword
// of data object attribute 0 (__no_init).
bool PaObjectAttributesHoldNoInit(const unsigned* words);

// Empties the three tables (a new description, and tests).
void PaClearKeywordTables();
