#include "output/OgMemoryUsage.h"

#include "assembler/OgFileStream.h"
#include "output/OgOutput.h"
#include "output/OgSegmentPart.h"
#include "output/OgSettings.h"
#include "parser/PaMisra.h"
#include "util/GeTextTable.h"

#include <map>
#include <sstream>

namespace {

using Units = OgSetupAccessor::MemoryUsageCustomizer;

// The printed count and its unit: the converted low word, unless the
// conversion leaves it as it is, then the whole sum.
std::pair<std::string, std::string> Count(const Units& units, int32_t type, uint64_t total) {
    uint32_t low = static_cast<uint32_t>(total);
    uint32_t converted = units.ConvertCount(type, low);
    uint64_t printed = converted == low ? total : converted;
    return {OgGroupedNumber(printed),
            printed == 1 ? units.UnitSingular(type) : units.UnitPlural(type)};
}

std::vector<std::string> Lines(const std::vector<GeTextRow>& rows) {
    if (rows.empty())
        return {};
    // No header row: the rows are all plain.
    GeTextTable table{GeTextRow()};
    table.rows = rows;
    std::ostringstream os;
    table.Write(os, 1, 0, 1);
    std::vector<std::string> lines;
    std::istringstream in(os.str());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

GeTextCell Number(const std::string& text) {
    return GeTextCell(text, GeTextCell::Right);
}
GeTextCell Text(const std::string& text) {
    return GeTextCell(text);
}

} // namespace

std::string OgGroupedNumber(uint64_t number) {
    std::string digits = std::to_string(number);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ' ';
        out += digits[i];
    }
    return out;
}

std::vector<std::string> OgMemoryUsageLines(const std::vector<OgSegmentPartConcrete*>& parts,
                                            const Units& units) {
    std::map<int32_t, std::pair<uint64_t, uint64_t>> totals; // plain, shared
    for (const OgSegmentPartConcrete* part : parts) {
        auto& total = totals[part->SegmentType()];
        (part->IsWeak() ? total.second : total.first) += part->Size();
    }
    std::vector<GeTextRow> rows;
    for (const auto& [type, total] : totals) {
        if (total.first == 0 && total.second == 0)
            continue;
        auto [plain, plainUnit] = Count(units, type, total.first);
        GeTextRow row{Number(plain), Text(plainUnit), Text("of"), Text(units.MemoryName(type)),
                      Text("memory")};
        if (total.second != 0) {
            auto [shared, sharedUnit] = Count(units, type, total.second);
            row.insert(row.end(), {Text("(+"), Number(shared), Text(sharedUnit), Text("shared)")});
        }
        rows.push_back(row);
    }
    if (rows.empty())
        rows.push_back({Number("0"), Text("bytes"), Text("of"), Text("memory")});
    return Lines(rows);
}

std::vector<std::string> OgSegmentUsageLines(const std::vector<OgSegmentPartConcrete*>& parts,
                                             const Units& units) {
    std::map<std::string, std::pair<int32_t, uint64_t>> totals; // type, size
    for (const OgSegmentPartConcrete* part : parts) {
        auto it = totals.find(part->Name());
        if (it == totals.end())
            it = totals.emplace(part->Name(), std::make_pair(part->SegmentType(), 0)).first;
        it->second.second += part->Size();
    }
    std::vector<GeTextRow> rows;
    for (const auto& [name, total] : totals) {
        if (total.second == 0)
            continue;
        auto [count, unit] = Count(units, total.first, total.second);
        rows.push_back({Number(count), Text(unit), Text("in segment"), Text(name)});
    }
    return Lines(rows);
}

void OgFillListingHeader(OgListingHeader& header, const OgSettingsConcrete& settings,
                         const std::string& listFileName, const OgModuleRecord& module) {
    header.titleLines.insert(header.titleLines.end(), settings.titleLines.begin(),
                             settings.titleLines.end());
    header.footer = settings.footer;
    header.optionNames.insert(header.optionNames.end(), settings.optionNames.begin(),
                              settings.optionNames.end());
    header.optionValues.insert(header.optionValues.end(), settings.optionValues.begin(),
                               settings.optionValues.end());
    if (!module.enabledMisraRules.IsEmpty()) {
        ClMisrac::RuleSet notChecked = module.enabledMisraRules;
        notChecked.Remove(module.checkedMisraRules);
        header.optionNames.push_back("Enabled MISRA C rules");
        header.optionValues.push_back(MisraRuleListText(module.enabledMisraRules));
        header.optionNames.push_back("  Checked");
        header.optionValues.push_back(MisraRuleListText(module.checkedMisraRules));
        header.optionNames.push_back("  Not checked");
        header.optionValues.push_back(MisraRuleListText(notChecked));
    }
    header.optionNames.push_back("List file");
    header.optionValues.push_back(listFileName);
}
