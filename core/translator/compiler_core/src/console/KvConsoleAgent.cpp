/*
 * Turns messages, annotations, dependencies and output file names into records of $$ tokens on
 * standard output. Each Write method gathers its fields into a body, which WriteRecord wraps in
 * the begin, version and end tokens and flushes; the out-of-memory message takes a path of its own
 * with a stack buffer. Strings pass through Quote, so a quote or newline inside one can't break a
 * record. The agent built last is the current one, and the first one registers the exit token for
 * the whole process.
 */
#include "console/KvConsoleAgent.h"

#include <cstdio>
#include <cstdlib>

namespace {

KvConsoleAgent* gCurrentAgent = nullptr;
bool gExitRoutineRegistered = false;

void WriteToolExit() {
    std::fputs(" $$TOOL_EXIT", stdout);
    std::fflush(stdout);
}

std::string Number(unsigned long n) { return "\"" + std::to_string(n) + "\" "; }

// A null or empty value leaves out the token as well, so a record holds either the token with its
// string or neither.
void AddOptional(std::string& body, const char* token, const char* value) {
    if (value && *value) {
        body += token;
        body += ' ';
        body += KvConsoleAgentExe::Quote(value);
        body += ' ';
    }
}

} // namespace

KvConsoleAgent::KvConsoleAgent() {
    gCurrentAgent = this;
    // The flag outlives the agents, so a second agent doesn't register the routine again and
    // $$TOOL_EXIT is written once at normal exit.
    if (!gExitRoutineRegistered) {
        gExitRoutineRegistered = true;
        std::atexit(WriteToolExit);
    }
}

KvConsoleAgent::~KvConsoleAgent() {
    // A newer agent may have taken over the pointer; destroying the older one must then leave it
    // alone.
    if (gCurrentAgent == this)
        gCurrentAgent = nullptr;
}

KvConsoleAgent* KvConsoleAgent::Current() { return gCurrentAgent; }

// Null gives a quoted space, while an empty string gives two bare quotes.
std::string KvConsoleAgentExe::Quote(const char* s) {
    if (!s)
        return "\" \"";
    std::string out = "\"";
    for (const char* p = s; *p; ++p) {
        switch (*p) {
        case '\b': out += "\\b"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default: out += *p; break;
        }
    }
    out += '"';
    return out;
}

void KvConsoleAgentExe::WriteRecord(const std::string& body) {
    std::string record = "$$TOOL_BEGIN $$VERSION " + Number(static_cast<unsigned long>(version_)) +
                         body + "$$TOOL_END \n";
    std::fwrite(record.data(), 1, record.size(), stdout);
    std::fflush(stdout);
}

void KvConsoleAgentExe::WriteMessage(unsigned long type, const char* text, const char* tag,
                                     const char* file, unsigned long line1, unsigned long column1,
                                     unsigned long line2, unsigned long column2) {
    if (type == 33) {
        // Out of memory: a fixed record, made without allocating.
        char record[160];
        // Even the longest version number keeps the record below 160 bytes, so n is the length
        // really stored and can go to fwrite.
        int n = std::snprintf(record, sizeof record,
                              "$$TOOL_BEGIN $$VERSION \"%d\" $$MSG_BEGIN $$MSG_POS \"0\" \"0\" "
                              "\"0\" \"0\" $$TYPE \"33\" $$TXT_BEGIN \"Out of memory\" "
                              "$$TOOL_END \n",
                              version_);
        std::fwrite(record, 1, static_cast<size_t>(n), stdout);
        std::fflush(stdout);
        return;
    }
    std::string body = "$$MSG_BEGIN $$MSG_POS " + Number(line1) + Number(column1) +
                       Number(line2) + Number(column2) + "$$TYPE " + Number(type);
    AddOptional(body, "$$TAG", tag);
    AddOptional(body, "$$FILEPATH", file);
    AddOptional(body, "$$TXT_BEGIN", text);
    WriteRecord(body);
}

void KvConsoleAgentExe::WriteAnnotation(unsigned long type, const char* text, const char* tag,
                                        const char* file, unsigned long line,
                                        unsigned long column) {
    std::string body = "$$COM_BEGIN $$COM_POS " + Number(line) + Number(column) + "$$TYPE " +
                       Number(type);
    AddOptional(body, "$$TAG", tag);
    AddOptional(body, "$$FILEPATH", file);
    AddOptional(body, "$$TXT_BEGIN", text);
    WriteRecord(body);
}

void KvConsoleAgentExe::WriteDependency(const char* path) {
    std::string body = "$$DEP_BEGIN ";
    AddOptional(body, "$$FILEPATH", path);
    WriteRecord(body);
}

void KvConsoleAgentExe::WriteOutputFile(const char* path) {
    // With version 1 or lower, output file names are dropped without a record.
    if (version_ <= 1)
        return;
    std::string body = "$$OUT_BEGIN ";
    AddOptional(body, "$$FILEPATH", path);
    WriteRecord(body);
}
