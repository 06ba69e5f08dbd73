#include "parser/PaKeywords.h"

#include "parser/qor/lexical.h"
#include "parser/qor/mem_manage.h"
#include "parser/qor/symbol_tbl.h"
#include "util/GeCheck.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kNone = 255;
constexpr int kNumbers = 256;

// Front-end message numbers of a keyword's misuse.
constexpr int kMessageNotAvailable = 1386; // Pa043
constexpr int kMessageNeedsExtensions = 1374; // Pa031
constexpr int kMessageShouldNotHappen = 1378; // Pa035

struct Table {
    std::vector<std::string> texts; // by id; empty: unused
    // By id: its number on the data side and on the function side.
    std::vector<uint8_t> dataNumber;
    std::vector<uint8_t> functionNumber;
    // By number: the id that carries it on each side.
    uint8_t dataId[kNumbers];
    uint8_t functionId[kNumbers];
    std::map<std::string, unsigned> ids;

    Table() { Clear(); }
    void Clear() {
        texts.clear();
        dataNumber.clear();
        functionNumber.clear();
        ids.clear();
        std::memset(dataId, kNone, sizeof dataId);
        std::memset(functionId, kNone, sizeof functionId);
    }
    void Grow(unsigned id) {
        if (id >= texts.size()) {
            texts.resize(id + 1);
            dataNumber.resize(id + 1, kNone);
            functionNumber.resize(id + 1, kNone);
        }
    }
    void SetNumber(unsigned id, bool dataSide, unsigned number) {
        Grow(id);
        (dataSide ? dataNumber : functionNumber)[id] = uint8_t(number);
        if (number < kNumbers)
            (dataSide ? dataId : functionId)[number] = uint8_t(id);
    }
};

Table tables[3];

Table& TableOf(int tokenKind, bool check) {
    switch (tokenKind) {
    case PaKeywordTable::kMemory:
        return tables[1];
    case PaKeywordTable::kObjectAttribute:
        return tables[2];
    case PaKeywordTable::kTypeAttribute:
        return tables[0];
    default:
        if (check)
            GeCheck(false, "Front end: Unexpected token type");
        return tables[0];
    }
}

// The explanation of a keyword's misuse, kept for the whole run.
const char* SuffixText(const char* suffix) {
    if (!suffix)
        return nullptr;
    static std::vector<std::unique_ptr<std::string>> texts;
    texts.push_back(std::make_unique<std::string>(std::string(". ") + suffix));
    return texts.back()->c_str();
}

void EnterSymbol(int tokenKind, const std::string& spelling, unsigned id, int message,
                 const char* suffix) {
    a_symbol* symbol = enter_keyword(uint32_t(tokenKind), spelling.c_str());
    auto& kw = symbol->variant.keyword;
    kw.word_1 = id;
    kw.word_2 = reinterpret_cast<uintptr_t>(suffix);
    kw.flags = uint8_t(kw.flags & ~(kwf_unavailable | kwf_needs_extensions));
    if (message == kMessageNotAvailable)
        kw.flags |= kwf_unavailable;
    else if (message == kMessageNeedsExtensions)
        kw.flags |= kwf_needs_extensions;
}

} // namespace

void PaRegisterKeyword(int tokenKind, bool dataSide, const char* keyword, unsigned number,
                       bool extended, bool available, const char* suffix) {
    if (!keyword || !*keyword)
        return;
    Table& table = TableOf(tokenKind, true);
    if (tokenKind != PaKeywordTable::kTypeAttribute && tokenKind != PaKeywordTable::kMemory &&
        tokenKind != PaKeywordTable::kObjectAttribute)
        tokenKind = PaKeywordTable::kTypeAttribute;
    std::string plain = keyword;
    bool underscored = plain.compare(0, 2, "__") == 0;
    std::string spelling = underscored ? plain : "__" + plain;
    auto found = table.ids.find(spelling);
    if (found != table.ids.end()) {
        table.SetNumber(found->second, dataSide, number);
        return;
    }
    unsigned id = tokenKind == PaKeywordTable::kMemory ? number : unsigned(table.ids.size());
    table.Grow(id);
    table.texts[id] = spelling;
    table.ids[spelling] = id;
    table.SetNumber(id, dataSide, number);
    int message = !available ? kMessageNotAvailable
                  : extended ? kMessageNeedsExtensions
                             : kMessageShouldNotHappen;
    const char* text = SuffixText(suffix);
    if (!underscored)
        EnterSymbol(tokenKind, plain, id, message, text);
    EnterSymbol(tokenKind, spelling, id, message, text);
}

int PaKeywordIdOfNumber(int tokenKind, bool dataSide, unsigned number) {
    if (number >= unsigned(kNumbers))
        return -1;
    Table& table = TableOf(tokenKind, false);
    uint8_t id = (dataSide ? table.dataId : table.functionId)[number];
    return id == kNone ? -1 : int(id);
}

unsigned PaKeywordNumber(int tokenKind, bool dataSide, unsigned id) {
    Table& table = TableOf(tokenKind, false);
    if (id >= table.texts.size())
        return kNone;
    return (dataSide ? table.dataNumber : table.functionNumber)[id];
}

const char* PaKeywordText(int tokenKind, unsigned id) {
    Table& table = TableOf(tokenKind, false);
    if (id >= table.texts.size() || table.texts[id].empty())
        return nullptr;
    return table.texts[id].c_str();
}

bool PaKeywordValidOnSide(int tokenKind, bool dataSide, unsigned id) {
    return PaKeywordNumber(tokenKind, dataSide, id) < 128;
}

namespace {

const char* NameOfNumber(int tokenKind, bool dataSide, unsigned number) {
    int id = PaKeywordIdOfNumber(tokenKind, dataSide, number);
    return id < 0 ? nullptr : PaKeywordText(tokenKind, unsigned(id));
}

} // namespace

const char* PaFunctionTypeAttributeName(unsigned n) {
    return NameOfNumber(PaKeywordTable::kTypeAttribute, false, n + 4);
}

const char* PaDataObjectAttributeName(unsigned n) {
    return NameOfNumber(PaKeywordTable::kObjectAttribute, true, n + 2);
}

const char* PaFunctionObjectAttributeName(unsigned n) {
    return NameOfNumber(PaKeywordTable::kObjectAttribute, false, n + 3);
}

bool PaObjectAttributesHoldNoInit(const unsigned* words) {
    int id = PaKeywordIdOfNumber(PaKeywordTable::kObjectAttribute, true, 0);
    if (id < 0 || id >= 128)
        return false;
    return (words[id / 32] >> (id % 32)) & 1u;
}

void PaClearKeywordTables() {
    for (Table& table : tables)
        table.Clear();
}
