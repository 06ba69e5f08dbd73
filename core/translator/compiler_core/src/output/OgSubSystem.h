#pragma once

#include "cmdline/ClArg.h"
#include "output/OgSettings.h"
#include "setup/SuSetup.h"

#include <cstdint>
#include <string>
#include <utility>

class ClLine;

// Registers the output's message family "Og".
void RegisterOgMessages();

// "-l[letters] file|directory": a list file option, its letters and its file.
class OgListFileArg : public ClArgTwoParas, public ClSimpleHelp {
public:
    OgListFileArg(const char* name, char letter, const char* parameterName, const char* helpText);
    void SetValues(const ClToken& attached, const ClToken& separate) override;

protected:
    // Takes the letters; throws std::invalid_argument for a letter it does
    // not know.
    virtual void ParseLetters(const std::string& letters) = 0;
    virtual void SetFileName(const std::string& name) = 0;
};

// The compiler's "-l": one list-file request per use.
class OgCompilerListFileArg : public OgListFileArg {
public:
    using ValueType = OgListFileRequest;
    OgCompilerListFileArg(const char* name, char letter, const char* parameterName,
                          const char* helpText);
    const ValueType& Value() const { return value_; }

protected:
    void ParseLetters(const std::string& letters) override;
    void SetFileName(const std::string& name) override { value_.fileName = name; }

private:
    ValueType value_;
};

// "symbol[=value]": a name and a 32-bit value, 0 without "=".
class OgSymDefArg : public ClStringArg {
public:
    using ValueType = std::pair<std::string, int32_t>;
    OgSymDefArg(const char* name, char letter, const char* parameterName, const char* helpText);
    void SetValue(const std::string& text) override;
    const ValueType& Value() const { return definition_; }

private:
    ValueType definition_;
};

// A text option of at most `maximum` characters.
class OgMaxStringArg : public ClStringArg {
public:
    OgMaxStringArg(const char* name, char letter, const char* parameterName, const char* helpText,
                   size_t maximum);
    void SetValue(const std::string& text) override;

private:
    size_t maximum_;
};

// The command line as the list-file header shows it: arguments separated by
// blanks, quoted where needed, the words of command files in parentheses.
std::string OgCommandLineText(const ClLine& line);

// The output subsystem's part of the setup chain: declares the output
// options, lets the target configure the output, then builds the settings and
// the output driver.
class OgSubSystem : public virtual SuSubSystem {
public:
    void Setup(SuSetup& setup, SuContinuation& next) override;

    // Always clear in this program.
    uint8_t assemblerMode = 0;
};

SuSubSystem* OgSubSystemFactory();
