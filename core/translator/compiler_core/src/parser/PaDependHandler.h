#pragma once

// The options that name a preprocessor-output or dependency file, the rule
// that derives the file's name, and the writer of the dependency list.

#include "assembler/OgFileStream.h"
#include "cmdline/ClArg.h"
#include "console/MsConsole.h"
#include "parser/PaMainInternal.h"
#include "parser/PaSetupAll.h"

#include <string>

// "--dependencies=[i][m] file|directory": i file names only (the default), m
// makefile style. Flags 0 and 1 of the record.
class PaDependFileArg : public ClArgTwoParas, public ClSimpleHelp {
public:
    using ValueType = PaPreprocSettings;
    PaDependFileArg(const char* name, char letter, const char* parameterName,
                    const char* helpText);
    void SetValues(const ClToken& attached, const ClToken& separate) override;
    const ValueType& Value() const { return value_; }

private:
    ValueType value_;
};

// "--preprocess=[c][n][l] file|directory": c keep comments, n preprocess
// only, l #line directives. Flags 0 to 2 of the record.
class PaPreprocFileArg : public ClArgTwoParas, public ClSimpleHelp {
public:
    using ValueType = PaPreprocSettings;
    PaPreprocFileArg(const char* name, char letter, const char* parameterName,
                     const char* helpText);
    void SetValues(const ClToken& attached, const ClToken& separate) override;
    const ValueType& Value() const { return value_; }

private:
    ValueType value_;
};

// The output file of an option value: an empty value gives the source's base
// name with the extension; "-" stays; a directory gets that name inside it;
// a name without extension gets the extension.
std::string PaOutputName(const std::string& value, const std::string& sourceName,
                         const std::string& extension);

// Writes one line per file the compilation reads (the console's dependency
// messages); the file is kept only when the compilation ends with exit code 0.
class PaDependHandler : public MsMessageHandler, public PaMainInternal::Handle {
public:
    PaDependHandler(const PaPreprocSettings& settings, const std::string& target);
    void Handle(const MsMessage& message) override;
    void Callback() override;

private:
    bool namesOnly_;
    bool makefileStyle_;
    std::string name_;
    OgFileStream stream_;
    std::string target_;
};

// Keeps the preprocessing output file only when the compilation ends with
// exit code 0; otherwise the end of the run removes it, complete or not.
class PaPpOutputKeeper : public PaMainInternal::Handle {
public:
    explicit PaPpOutputKeeper(const std::string& name) : name_(name) {}
    ~PaPpOutputKeeper() override;
    PaPpOutputKeeper(const PaPpOutputKeeper&) = delete;
    PaPpOutputKeeper& operator=(const PaPpOutputKeeper&) = delete;
    void Callback() override;

private:
    std::string name_;
};

// The preprocessing output: the text, a line end (one newline) and a
// character.
void PaPpOutputString(const char* text);
void PaPpOutputLineEnd();
void PaPpOutputChar(int character);
