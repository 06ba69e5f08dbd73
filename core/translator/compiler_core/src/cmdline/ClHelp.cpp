// The option help listing and the layout of one help entry.

#include "cmdline/ClArg.h"
#include "cmdline/ClParser.h"
#include "util/GeStream.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr int32_t kHelpColumn = 16;

// Case-blind order of dashed names; a prefix sorts first.
bool HelpNameLess(const std::string& a, const std::string& b) {
    // toupper is undefined for negative values other than EOF, so each char goes through unsigned
    // char first; a byte above 127 would be negative where char is signed.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) <
               std::toupper(static_cast<unsigned char>(y));
    });
}

} // namespace

// Shows each spelling as the user has to type it: for name out, letter o and parameter FILE that
// is --out=FILE and -oFILE when joined, --out FILE and -o FILE when separate. An empty name or a
// zero letter drops that spelling.
std::string ClArgBase::FormatHelpEntry(bool separate) const {
    std::string parameter = ParameterName();
    GeFresh_ostrstream os;
    if (!name_.empty()) {
        os << GeTabTo(0) << "--" << name_;
        if (!parameter.empty())
            os << (separate ? " " : "=") << parameter;
    }
    if (letter_ != 0) {
        os << GeTabTo(0) << '-' << letter_;
        if (!parameter.empty())
            os << (separate ? " " : "") << parameter;
    }
    std::string help = HelpText();
    if (IsDebugOnly())
        help = "*** ONLY VISIBLE IN DEBUG VERSION ***\n" + help;
    os << ' ' << GeIndentedText(kHelpColumn, help);
    return os.Text();
}

void ClParser::PrintHelp(std::ostream& os) const {
    GeFreshColumns columns(os);
    os << GeTabTo(0) << "Available command line options:" << '\n' << std::flush;

    std::vector<ClArg*> args;
    CollectHelp(args);
    std::vector<std::pair<std::string, ClArg*>> sorted;
    sorted.reserve(args.size());
    for (ClArg* arg : args)
        sorted.emplace_back(arg->DashedName(), arg);
    // Names that differ only in case compare equal, so the sort must be stable to keep such
    // options in the order CollectHelp delivered them.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return HelpNameLess(a.first, b.first); });

    for (const auto& entry : sorted)
        os << entry.second->HelpEntry() << '\n' << std::flush;
    os << '\n' << std::flush;
}
