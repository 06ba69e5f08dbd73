/*
 * Reads the flag letters of the two file options, writes the dependency list and carries the
 * preprocessor's text output. SetValues turns an option's tokens into a PaPreprocSettings record,
 * and PaDependHandler is built from such a record. The handler picks the dependency messages out
 * of the console's stream and writes them to its own file stream, which becomes final only through
 * Callback. The PaPpOutput functions share the front end's pp_output_file, and PaPpOutputKeeper
 * closes that file at the end if it is still open.
 */
#include "parser/PaDependHandler.h"

#include "output/OgFileNames.h"
#include "parser/qor/fe_init.h"
#include "util/GeOutputFiles.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace {

std::string IllegalFlag(char flag) { return std::string("illegal flag: ") + flag; }

// Marks the dependency messages.
class DependencyVisitor : public MsMessage::Visitor {
public:
    // Nothing sets this back to false, so each message needs a fresh visitor.
    bool isDependency = false;
    void VisitInternalError() override {}
    void VisitOutOfMemory() override {}
    void VisitFatal() override {}
    void VisitCommandLineError() override {}
    void VisitError() override {}
    void VisitWarning() override {}
    void VisitRemark() override {}
    void VisitInfo() override {}
    void VisitUserMessage() override {}
    void VisitDependency() override { isDependency = true; }
    void VisitOutputFile() override {}
};

// Looked up again for each write, so output follows pp_output_file when it is opened or reset to
// null.
FILE* OutputFile() { return pp_output_file ? pp_output_file : stdout; }

} // namespace

PaDependFileArg::PaDependFileArg(const char* name, char letter, const char* parameterName,
                                 const char* helpText)
    : ClArgTwoParas(name, letter),
      ClSimpleHelp(parameterName, helpText) {}

void PaDependFileArg::SetValues(const ClToken& attached, const ClToken& separate) {
    // Starting from a new record keeps a repeated option from adding to the earlier one: "m"
    // followed by "i" leaves only flag 0 set.
    value_ = PaPreprocSettings();
    // The default applies only when no letter is attached; "m" alone sets flag 1 and leaves flag 0
    // as it was in the new record.
    std::string flags = attached.text.empty() ? "i" : attached.text;
    for (char c : flags) {
        if (c == 'i')
            value_.flags[0] = 1;
        else if (c == 'm')
            value_.flags[1] = 1;
        else
            throw std::invalid_argument(IllegalFlag(c));
    }
    value_.name = separate.text;
}

PaPreprocFileArg::PaPreprocFileArg(const char* name, char letter, const char* parameterName,
                                   const char* helpText)
    : ClArgTwoParas(name, letter),
      ClSimpleHelp(parameterName, helpText) {}

void PaPreprocFileArg::SetValues(const ClToken& attached, const ClToken& separate) {
    value_ = PaPreprocSettings();
    // No letter is implied here: with nothing attached the loop does not run. An unknown letter
    // throws before the name is stored.
    for (char c : attached.text) {
        if (c == 'c')
            value_.flags[0] = 1;
        else if (c == 'n')
            value_.flags[1] = 1;
        else if (c == 'l')
            value_.flags[2] = 1;
        else
            throw std::invalid_argument(IllegalFlag(c));
    }
    value_.name = separate.text;
}

std::string PaOutputName(const std::string& value, const std::string& sourceName,
                         const std::string& extension) {
    return PaTemplateDirName(value, sourceName, extension);
}

PaDependHandler::PaDependHandler(const PaPreprocSettings& settings, const std::string& target)
    : namesOnly_(settings.flags[0] != 0), makefileStyle_(settings.flags[1] != 0),
      name_(settings.name), stream_(settings.name), target_(target) {}

void PaDependHandler::Handle(const MsMessage& message) {
    DependencyVisitor visitor;
    message.Visit(visitor);
    // Handlers see other kinds of message too; those must leave no trace in the list.
    if (!visitor.isDependency)
        return;
    std::ostream& os = stream_.Stream();
    // With target "a.o" the line begins "a.o: " and the rendered message follows.
    if (makefileStyle_)
        os << target_ << ": ";
    uint16_t column = 0;
    message.Render(column, 0, false, os);
}

// This is the only place that commits the stream, so the call decides whether the list is kept.
void PaDependHandler::Callback() { stream_.Commit(); }

void PaPpOutputKeeper::Callback() { GeOutputFiles::KeepTarget(name_); }

PaPpOutputKeeper::~PaPpOutputKeeper() {
    // A run stopped by a fatal error never reached the wrap-up that closes it;
    // the end of the run removed what it wrote.
    if (pp_output_file != nullptr && pp_output_file != stdout) {
        std::fclose(pp_output_file);
        // Resetting the pointer makes a later OutputFile() fall back to stdout instead of using a
        // closed file.
        pp_output_file = nullptr;
    }
}

void PaPpOutputString(const char* text) { std::fputs(text, OutputFile()); }

void PaPpOutputLineEnd() { std::fputc('\n', OutputFile()); }

void PaPpOutputChar(int character) { std::fputc(character, OutputFile()); }
