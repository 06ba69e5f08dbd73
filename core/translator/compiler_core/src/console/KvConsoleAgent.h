/*
 * Declares the interface for writing tool records and the implementation that formats them for
 * standard output. Constructing an agent makes it the one Current returns, so callers can reach it
 * without being handed a pointer. The version given to the constructor goes into each record and
 * decides whether output files are recorded.
 */
#pragma once

#include <cstdint>
#include <string>

// Writes the records an integrated development environment reads from the
// compiler's standard output.
class KvConsoleAgent {
public:
    KvConsoleAgent();
    virtual ~KvConsoleAgent();
    KvConsoleAgent(const KvConsoleAgent&) = delete;
    KvConsoleAgent& operator=(const KvConsoleAgent&) = delete;

    virtual void WriteMessage(unsigned long type, const char* text, const char* tag,
                              const char* file, unsigned long line1, unsigned long column1,
                              unsigned long line2, unsigned long column2) = 0;
    virtual void WriteAnnotation(unsigned long type, const char* text, const char* tag,
                                 const char* file, unsigned long line, unsigned long column) = 0;
    virtual void WriteDependency(const char* path) = 0;
    virtual void WriteOutputFile(const char* path) = 0;
    virtual uint16_t StopRequested() = 0;

    // Null before the first agent is built and after the current one is destroyed; an older agent
    // that is still alive isn't put back.
    static KvConsoleAgent* Current();
};

class KvConsoleAgentExe : public KvConsoleAgent {
public:
    explicit KvConsoleAgentExe(int version) : version_(version) {}

    void WriteMessage(unsigned long type, const char* text, const char* tag, const char* file,
                      unsigned long line1, unsigned long column1, unsigned long line2,
                      unsigned long column2) override;
    void WriteAnnotation(unsigned long type, const char* text, const char* tag, const char* file,
                         unsigned long line, unsigned long column) override;
    void WriteDependency(const char* path) override;
    void WriteOutputFile(const char* path) override;
    uint16_t StopRequested() override { return 0; }

    int Version() const { return version_; }

    // Q(s): the quoted, escaped form of a string in a record.
    static std::string Quote(const char* s);

private:
    // Body must end in a space, as Number and AddOptional leave it, because the end token is
    // appended directly.
    void WriteRecord(const std::string& body);
    int version_;
};
