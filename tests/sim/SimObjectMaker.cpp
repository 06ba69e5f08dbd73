// Pelix objects from assembler text: the compiler's setup once, then one
// output driver per module, filled as the back end fills it.
#include "sim/SimObjectMaker.h"

#include "console/MsConsole.h"
#include "console/MsSubSystem.h"
#include "output/OgAsmSource.h"
#include "output/OgAssemblerInterface.h"
#include "output/OgOutputConcrete.h"
#include "output/OgSegmentPart.h"
#include "output/OgSubSystem.h"
#include "setup/SuSetup.h"
#include "setup/TSuTargetSetupSystem.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace {

// Null until SimObjectSetup succeeds, so it also tells whether the setup has run. SimMakeObject
// copies its settings for each module and writes nothing through it.
OgOutputConcrete* gDriver = nullptr;

// Collects the console's messages of one module.
struct Collector : MsMessageHandler {
    std::string text;
    // Appends the message to the text, with its tag in front when its id has a family. Each
    // message ends in a newline, so several can be joined into one problem text.
    void Handle(const MsMessage& m) override {
        std::ostringstream os;
        uint16_t column = 0;
        m.Render(column, 0, false, os);
        if (m.Id().HasFamily())
            text += MsConsole::Instance().TagText(m.Id()) + ": ";
        text += os.str();
        if (text.empty() || text.back() != '\n')
            text += '\n';
    }
};

// Drops a carriage return too, so text with CR LF line ends reads the same. A blank line gives an
// empty string.
std::string Trim(const std::string& s) {
    size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    size_t last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// The line without its comment: ';' outside quotes.
std::string WithoutComment(const std::string& line) {
    // Holds the open quote character, or 0 outside quotes. Only the same character closes it, so
    // an apostrophe inside double quotes is plain text, and DC8 "a;b" keeps its semicolon.
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            return line.substr(0, i);
        }
    }
    return line;
}

// A question mark may start a name; digits and the dollar sign may only follow. SimMakeObject uses
// this to find labels at the start of a line.
bool IsNameChar(char c, bool first) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '?' ||
           (!first && (std::isdigit(static_cast<unsigned char>(c)) || c == '$'));
}

// Empty entries are dropped, so "a, ,b" gives a and b.
std::vector<std::string> Names(const std::string& list) {
    std::vector<std::string> names;
    std::istringstream in(list);
    std::string name;
    while (std::getline(in, name, ','))
        if (!Trim(name).empty())
            names.push_back(Trim(name));
    return names;
}

// The first word of a line and the rest.
std::pair<std::string, std::string> Split(const std::string& text) {
    // Expects trimmed text: a leading blank would make the first word empty.
    size_t end = text.find_first_of(" \t");
    if (end == std::string::npos)
        return {text, ""};
    return {text.substr(0, end), Trim(text.substr(end))};
}

std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The size test comes first because the unsigned difference would wrap for a name shorter than the
// tail.
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Chooses the type by the segment's name alone, matching case: fixed names and endings first, and
// whatever is left counts as data. A name ending in _ID is constant, as it holds initial values in
// code memory.
int32_t SegmentTypeOf(const std::string& name) {
    if (name == "CODE" || name == "FARCODE" || name == "LCODE")
        return OgSegmentConstants::CODE;
    if (EndsWith(name, "_ID") || EndsWith(name, "_C") || EndsWith(name, "_AC") ||
        name == "INTVEC" || name == "DIFUNCT")
        return OgSegmentConstants::CONST;
    if (EndsWith(name, "_SFR"))
        return OgSegmentConstants::IDATA;
    return OgSegmentConstants::DATA;
}

// A segment part as RSEG declares it.
struct SegmentSpec {
    std::string name;
    int32_t type = OgSegmentConstants::DATA;
    uint32_t alignment = 2;
    // 0 keeps the part in place, 1 sorts it and 2 lets it be reordered.
    int sortKind = 1;
    int rootFlag = 0;
};

// The segment part of RSEG name[:flag...][(alignment)]. Without flags the
// type follows from the name, the part is 2-aligned and code is reordered,
// data sorted. With them (the compiler's -la form, LCODE:CODE:NOROOT(1))
// the type, SORT or REORDER, ROOT or NOROOT and the alignment's power of two
// are the flags' (no SORT or REORDER: kept in place; no alignment: 1).
SegmentSpec SegmentOf(const std::string& operand) {
    // Without a parenthesis this is npos, and substr then takes the whole operand.
    size_t open = operand.find('(');
    std::string text = operand.substr(0, open);
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (std::getline(in, word, ':'))
        words.push_back(Trim(word));
    SegmentSpec spec;
    // Nothing before the parenthesis, or an empty operand: the defaults stand and the operand
    // itself serves as the name.
    if (words.empty()) {
        spec.name = operand;
        return spec;
    }
    spec.name = words[0];
    spec.type = SegmentTypeOf(words[0]);
    spec.sortKind = spec.type == OgSegmentConstants::CODE ? 2 : 1;
    // Returns before the parenthesis is read, so the alignment stays 2 without flags.
    if (words.size() == 1)
        return spec;
    static const std::map<std::string, int32_t> types = {
        {"CODE", OgSegmentConstants::CODE},   {"CONST", OgSegmentConstants::CONST},
        {"DATA", OgSegmentConstants::DATA},   {"IDATA", OgSegmentConstants::IDATA},
        {"XDATA", OgSegmentConstants::XDATA}, {"UNTYPED", OgSegmentConstants::UNTYPED}};
    // Flags replace the defaults drawn from the name. LCODE:CODE:NOROOT(1) ends with type CODE,
    // sort kind 0, root flag 0 and alignment 1 << 1 = 2.
    spec.sortKind = 0;
    spec.alignment = 1;
    // Flags may stand in any order and in either case. NOROOT matches no branch, as a root flag of
    // 0 is already the default.
    for (size_t i = 1; i < words.size(); ++i) {
        std::string flag = Upper(words[i]);
        if (auto it = types.find(flag); it != types.end())
            spec.type = it->second;
        else if (flag == "SORT")
            spec.sortKind = 1;
        else if (flag == "REORDER")
            spec.sortKind = 2;
        else if (flag == "ROOT")
            spec.rootFlag = 1;
    }
    if (open != std::string::npos) {
        // strtoul stops at the closing parenthesis, so "(3)" gives 8. A power of 31 or more falls
        // back to 1, which keeps the shift within the 32 bits.
        unsigned power = static_cast<unsigned>(std::strtoul(operand.c_str() + open + 1, nullptr, 10));
        spec.alignment = power < 31 ? 1u << power : 1;
    }
    return spec;
}

// The name of a label in backquotes, each backslash escaping the next
// character; the length of the quoted text in length.
std::string Unquote(const std::string& text, size_t& length) {
    std::string name;
    // Starts behind the opening backquote, which the caller has checked. For `a\`b` the name is
    // a`b and the length is 6, both quotes and the backslash included.
    size_t i = 1;
    for (; i < text.size() && text[i] != '`'; ++i) {
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        name += text[i];
    }
    // A length of 0 means the closing backquote is missing; the caller then does not take the text
    // for a label.
    length = i < text.size() ? i + 1 : 0;
    return name;
}

// The two texts of RTMODEL "key", "value".
bool QuotedPair(const std::string& text, std::string& key, std::string& value) {
    std::vector<std::string> found;
    // Each round looks for the next quoted text after the last one, whatever stands between them.
    // The results are set only once both are found, so a failure leaves key and value as they
    // were.
    for (size_t at = 0; found.size() < 2;) {
        size_t open = text.find('"', at);
        if (open == std::string::npos)
            return false;
        size_t close = text.find('"', open + 1);
        if (close == std::string::npos)
            return false;
        found.push_back(text.substr(open + 1, close - open - 1));
        at = close + 1;
    }
    key = found[0];
    value = found[1];
    return true;
}

} // namespace

// Runs the compiler's setup with the given options and keeps the resulting driver for the modules.
// It can succeed once per process; a failure puts the console's messages into problem and leaves
// no driver.
bool SimObjectSetup(const std::vector<std::string>& options, std::string& problem) {
    if (gDriver) {
        problem = "the setup has run already";
        return false;
    }
    // Static because the console keeps using the handler after this function has returned.
    static Collector collector;
    MsConsole::Instance().SetMessageHandler(&collector);
    // The source name only names the outputs; no source is read.
    std::vector<std::string> words = {"simobj", "--silent"};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back("simobj.c");
    // These pointers lead into the strings of words, so words must not change from here until
    // RunSetup is done.
    std::vector<char*> args;
    for (std::string& w : words)
        args.push_back(w.data());
    static const SuSubSystemFactory factories[] = {MsSubSystemFactory, OgSubSystemFactory};
    if (!RunSetup(static_cast<int>(args.size()), args.data(), CreateMaxqTargetSetup, factories,
                  2)) {
        problem = collector.text.empty() ? "the setup failed" : collector.text;
        return false;
    }
    gDriver = OgOutputConcrete::ProcessInstance(OgSettingsConcrete());
    MsConsole::Instance().Start();
    return true;
}

// Makes one object file from assembler text in two passes: the first gathers the declarations, the
// second places labels and hands items to the segment parts. Needs a successful SimObjectSetup
// before it. When a module fails, the file at path is removed, so a caller never finds a partial
// object there.
bool SimMakeObject(const std::string& text, const std::string& path, std::string& problem) {
    if (!gDriver) {
        problem = "no setup";
        return false;
    }
    Collector collector;
    MsConsole::Instance().SetMessageHandler(&collector);

    // Comments are cut but no line is dropped, so the numbers in problem texts match the input.
    std::vector<std::string> lines;
    {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line))
            lines.push_back(WithoutComment(line));
    }
    // Declarations first: a label may be used before it is made public.
    std::set<std::string> publics, externals;
    // Used unless a NAME line gives another: "out/foo.obj" makes the module foo.
    std::string moduleName = std::filesystem::path(path).stem().string();
    for (const std::string& line : lines) {
        auto [word, rest] = Split(Trim(line));
        std::string upper = Upper(word);
        if (upper == "PUBLIC")
            for (const std::string& n : Names(rest))
                publics.insert(n);
        else if (upper == "EXTERN")
            for (const std::string& n : Names(rest))
                externals.insert(n);
        else if (upper == "NAME")
            moduleName = rest;
    }

    // A copy, so the file and module names set here do not reach the shared driver or the next
    // module.
    OgSettingsConcrete settings = gDriver->Settings();
    settings.objectFileName = path;
    settings.moduleName = moduleName;
    OgOutputConcrete output(settings);
    output.StartModule(OgModuleRecord());
    std::map<std::string, OgAsmLabelConcrete*> labels;
    auto label = [&](const std::string& name) {
        // A reference to the map's slot: the label made on first use is stored there, and later
        // uses of the name get the same one. A name declared both ways is taken as external, and
        // one declared neither way stays local to the module.
        OgAsmLabelConcrete*& l = labels[name];
        if (!l) {
            if (externals.count(name)) {
                l = output.ExternalDataLabel(name);
                output.UseLabelByName(name);
            } else if (publics.count(name)) {
                l = output.PublicLabel(name);
            } else {
                l = output.ModuleLabel(name);
            }
        }
        return l;
    };
    // Creates the externals up front, since names inside instruction text never pass through this
    // lookup.
    for (const std::string& name : externals)
        label(name);

    // Null until the first RSEG; labels, REQUIRE and items need a part and fail without one.
    OgSegmentPart* part = nullptr;
    int number = 0;
    // Names and common blocks are assembled where they stand; the lines of
    // a data block go into their part.
    std::unique_ptr<OgAssemblerInterface> cfiAssembler;
    // (Also the function, call and frame lines before the first part.)
    if (settings.assemblerFactory)
        cfiAssembler.reset(settings.assemblerFactory->CreateAssembler(
            static_cast<OgLabelFinder*>(&output), settings.littleEndian != 0, true, false));
    // Decides where a CFI line goes: at 0 to the separate assembler, above 0 into the current
    // part.
    int openCfiBlocks = 0;
    try {
        for (const std::string& raw : lines) {
            ++number;
            std::string line = raw;
            // Only sets the problem text; the caller still has to end the module, remove the file
            // and return.
            auto fail = [&](const std::string& why) {
                problem = "line " + std::to_string(number) + ": " + why;
            };
            if (Trim(line).rfind("//", 0) == 0)
                continue;
            // A label at the start of the line.
            if (!line.empty() && line[0] == '`') {
                size_t length = 0;
                std::string name = Unquote(line, length);
                // The colon must follow the closing backquote directly. Otherwise the line goes on
                // whole, as an instruction or directive.
                if (length && length < line.size() && line[length] == ':') {
                    if (!part) {
                        fail("label outside a segment");
                        output.EndModule(true, true);
                        std::filesystem::remove(path);
                        return false;
                    }
                    part->PlaceLabel(label(name), 0);
                    line = " " + line.substr(length + 1);
                }
            } else if (!line.empty() && IsNameChar(line[0], true)) {
                size_t end = 1;
                while (end < line.size() && IsNameChar(line[end], false))
                    ++end;
                // Only a name in the first column with a colon right behind it is a label, so an
                // instruction written without indentation still passes as one. After "main: RET"
                // places main, RET is handled like a line of its own.
                if (end < line.size() && line[end] == ':') {
                    if (!part) {
                        fail("label outside a segment");
                        output.EndModule(true, true);
                        std::filesystem::remove(path);
                        return false;
                    }
                    part->PlaceLabel(label(line.substr(0, end)), 0);
                    line = " " + line.substr(end + 1);
                }
            }
            std::string body = Trim(line);
            // Also ends the handling of a line that held nothing but a label.
            if (body.empty())
                continue;
            auto [word, rest] = Split(body);
            // Directives match in either case, while the body keeps its own spelling for the
            // assembler.
            std::string upper = Upper(word);
            // The first pass has used the declarations, and END needs no action because EndModule
            // follows the loop.
            if (upper == "PUBLIC" || upper == "EXTERN" || upper == "NAME" || upper == "END")
                continue;
            // Function, call and frame lines before the first part are
            // assembled where they stand; within a part they are its items.
            if ((upper == "FUNCTION" || upper == "FUNCALL" || upper == "ARGFRAME" ||
                 upper == "LOCFRAME") &&
                !part && cfiAssembler) {
                // The tab stands for the empty label column that trimming took away.
                OgAsmSource source("\t" + body);
                cfiAssembler->Assemble(-1, 0, source, &output, DiSourcePosition::sNone);
                continue;
            }
            if (upper == "RSEG") {
                SegmentSpec spec = SegmentOf(rest);
                // Every RSEG opens a new part, even for a segment named before, and the lines that
                // follow go into it.
                part = output.NewSegmentPart(spec.name, spec.alignment, spec.type, spec.sortKind,
                                             spec.rootFlag);
                continue;
            }
            if (upper == "CFI") {
                // BLOCK raises the count before the test and ENDBLOCK lowers it after, so both
                // lines belong to the part themselves. A NAMES line at count 0 is assembled
                // directly, BLOCK makes the count 1 and becomes an item, and ENDBLOCK becomes an
                // item and brings it back to 0.
                std::string what = Upper(Split(rest).first);
                if (what == "BLOCK")
                    ++openCfiBlocks;
                if (openCfiBlocks == 0 && cfiAssembler) {
                    OgAsmSource source("\t" + body);
                    cfiAssembler->Assemble(-1, 0, source, &output, DiSourcePosition::sNone);
                    continue;
                }
                if (what == "ENDBLOCK" && openCfiBlocks > 0)
                    --openCfiBlocks;
            }
            if (upper == "RTMODEL") {
                std::string key, value;
                if (!QuotedPair(rest, key, value)) {
                    fail("RTMODEL takes two quoted texts");
                    output.EndModule(true, true);
                    std::filesystem::remove(path);
                    return false;
                }
                // Belongs to the module rather than a part, so it may stand before the first RSEG.
                output.SetRuntimeModelAttribute(key, value);
                continue;
            }
            if (!part) {
                fail("code outside a segment");
                output.EndModule(true, true);
                std::filesystem::remove(path);
                return false;
            }
            if (upper == "REQUIRE") {
                size_t length = 0;
                // The operand may be a plain or a backquoted name. It goes through the same lookup
                // as placed labels, so a label required before its definition is the one placed
                // later.
                part->Require(label(!rest.empty() && rest[0] == '`' ? Unquote(rest, length) : rest));
                continue;
            }
            std::string item = "\t" + body;
            // The part measures the very text it is then given, so the size passed along belongs
            // to this item.
            part->AddText(item, part->MeasureText(item));
        }
        // Inside the try block, so a console exception while the module is being finished is
        // handled like one from an item.
        output.EndModule(true, true);
    } catch (const MsConsoleException&) {
        problem = collector.text.empty() ? "the output failed" : collector.text;
        std::filesystem::remove(path);
        return false;
    }
    // Catches errors that were reported to the console without an exception; the object is removed
    // then as well.
    if (MsConsole::Instance().ErrorCount() != 0) {
        problem = collector.text.empty() ? "the module has errors" : collector.text;
        std::filesystem::remove(path);
        return false;
    }
    return true;
}
