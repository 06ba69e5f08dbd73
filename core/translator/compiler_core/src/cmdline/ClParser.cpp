/*
 * Matches command line words to options in two phases. Match only records which words belong to an
 * option; Check, run after all words were offered, enforces how often the option may occur and has
 * the recorded texts parsed into the ClArg objects. Groups pass both calls on to their members and
 * add rules about combinations. User errors leave as exceptions that carry a message and, where a
 * word is to blame, its place.
 */
#include "cmdline/ClParser.h"

#include "util/GeStream.h"

#include <stdexcept>

ClToken ClSeparateParameter(const ClToken& word) {
    ClToken parameter = word;
    // "---x" passes the value "-x".
    if (parameter.text.compare(0, 3, "---") == 0)
        parameter.text.erase(0, 2);
    return parameter;
}

ClArgParser::ClArgParser(ClArg* arg, int mode) : arg_(arg), required_(mode == 1) {}

// A debug-only option stays unnamed in group descriptions until it has been parsed successfully,
// which is when SetGiven is called.
std::string ClArgParser::Name() const {
    if (!arg_->IsGiven() && arg_->IsDebugOnly())
        return std::string();
    return arg_->DashedName();
}

void ClArgParser::CollectHelp(std::vector<ClArg*>& args) const {
    if (!arg_->IsDebugOnly())
        args.push_back(arg_);
}

// Returns 0 when the word is not this option, 1 when the word is complete in itself and 2 when the
// next word was used as its parameter. ClLine::Classify relies on the 2 to skip that next word.
int ClArgParser::Match(const ClToken& token, const ClToken* next) {
    ClToken value;
    int r = arg_->Match(token, value);
    if (r == 1) {
        occurrences_.push_back(ClOccurrence{token, value, false});
    } else if (r == 2) {
        if (!next)
            throw ClParser::ParseError{"Option requires a separate parameter: " + token.text,
                                       token.range};
        occurrences_.push_back(ClOccurrence{token, ClSeparateParameter(*next), true});
    }
    return r;
}

bool ClArgParser::Parse(const ClOccurrence& occurrence) {
    try {
        arg_->Parse(occurrence);
    } catch (const std::invalid_argument& e) {
        // Ties the bare message to the occurrence, so that the report can point at the words
        // concerned. SetGiven is not reached in this case.
        throw ClArgParser::ParseError{occurrence, e.what()};
    }
    arg_->SetGiven();
    return true;
}

bool ClMulti::Check() {
    if (required_ && occurrences_.empty())
        throw ClParser::ParseError{"Missing option: " + arg_->DashedName(), DiSourceRange()};
    // Parsing in recorded order lets an option that accumulates, such as ClMisrac::Arg, apply its
    // edits as they were typed.
    for (const ClOccurrence& occurrence : occurrences_)
        Parse(occurrence);
    return true;
}

std::unique_ptr<ClParser> ClMulti::Clone() const {
    return std::unique_ptr<ClParser>(new ClMulti(*this));
}

bool ClOnce::Check() {
    if (occurrences_.empty()) {
        if (required_)
            throw ClParser::ParseError{"Missing option: " + arg_->DashedName(), DiSourceRange()};
        return false;
    }
    // Tested before parsing, so a repeated option leaves the argument's value untouched. The range
    // reported is that of the second occurrence.
    if (occurrences_.size() > 1)
        throw ClParser::ParseError{"Option can only occur once: " + arg_->DashedName(),
                                   std::next(occurrences_.begin())->option.range};
    Parse(occurrences_.front());
    return true;
}

std::unique_ptr<ClParser> ClOnce::Clone() const {
    return std::unique_ptr<ClParser>(new ClOnce(*this));
}

// ---------------------------------------------------------------------------

void ClGroupParser::CollectHelp(std::vector<ClArg*>& args) const {
    for (const Member& member : members_)
        member.parser->CollectHelp(args);
}

// The first member that takes the word ends the search, so the order of adding decides when two
// members could match.
int ClGroupParser::Match(const ClToken& token, const ClToken* next) {
    for (const Member& member : members_) {
        if (int r = member.parser->Match(token, next))
            return r;
    }
    return 0;
}

void ClGroupParser::Add(ClParser* parser) {
    // The null owner means the group does not keep this parser alive: the caller must. Parsers
    // made in AddArg are held by their Member entry instead.
    members_.push_back(Member{parser, nullptr});
}

void ClGroupParser::AddArg(ClArg* arg, bool multi) {
    std::shared_ptr<ClParser> parser;
    if (multi)
        parser = std::make_shared<ClMulti>(arg, 0);
    else
        parser = std::make_shared<ClOnce>(arg, 0);
    members_.push_back(Member{parser.get(), parser});
}

std::string ClGroupParser::Describe(const std::string& title) const {
    GeFresh_ostrstream os;
    os << title;
    for (const Member& member : members_) {
        std::string name = member.parser->Name();
        os << '\n' << GeIndentedText(3, name);
    }
    return os.Text();
}

// Does not stop at the first member given, because each member's Check also parses its values and
// reports its errors.
bool ClAny::Check() {
    bool given = false;
    for (const Member& member : members_) {
        if (member.parser->Check())
            given = true;
    }
    return given;
}

std::string ClAny::Name() const {
    return Describe("Any combination of");
}

std::unique_ptr<ClParser> ClAny::Clone() const {
    return std::unique_ptr<ClParser>(new ClAny(*this));
}

bool ClOnlyOne::Check() {
    const Member* first = nullptr;
    for (const Member& member : members_) {
        if (!member.parser->Check())
            continue;
        // By now both members have been checked, so their values are already parsed when the
        // conflict is reported.
        if (first)
            throw ClParser::ParseError{"Illegal combination\n" + first->parser->Name() +
                                           "\n  and\n" + member.parser->Name(),
                                       DiSourceRange()};
        first = &member;
    }
    return first != nullptr;
}

std::string ClOnlyOne::Name() const {
    return Describe("Any one of");
}

std::unique_ptr<ClParser> ClOnlyOne::Clone() const {
    return std::unique_ptr<ClParser>(new ClOnlyOne(*this));
}
