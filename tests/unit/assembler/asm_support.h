/*
 * Gives every assembler test a new assembler object and a recorder in place of the console's
 * message handler, so that tests can compare messages as plain strings. The line sequence, backend
 * and factory are static and shared by the tests of a program, while the recorder and the
 * assembler belong to one test.
 */
#pragma once

#include "assembler/AbBackend.h"
#include "assembler/AcSourcePos.h"
#include "assembler/AcState.h"
#include "console/MsConsole.h"
#include "console/MsConsoleConcrete.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Records the assembler's messages as "Tag line:column text".
class AsmMessages : public MsMessageHandler {
public:
    std::vector<std::string> seen;
    void Handle(const MsMessage& m) override {
        std::ostringstream text;
        uint16_t column = 0;
        m.Render(column, 0, false, text);
        std::string body = text.str();
        // Trailing newlines are dropped so that expected texts can be compared whole.
        while (!body.empty() && body.back() == '\n')
            body.pop_back();
        // Ids without a family have no tag to look up; they are recorded as "Internal".
        std::string tag = m.Id().HasFamily() ? MsConsole::Instance().TagText(m.Id()) : "Internal";
        DiSourcePosition p = m.Range().Start();
        seen.push_back(tag + " " + std::to_string(p.Number()) + ":" + std::to_string(p.Column()) +
                       " " + body);
    }
};

// Line-sequence number n is line n of a primary source file.
class AsmLines : public DiSourceLineSequence {
public:
    uint32_t Line(uint32_t n) const override { return n; }
    uint32_t MinColumn(uint32_t) const override { return 0; }
    bool IsEndOfSource(uint32_t) const override { return false; }
    bool IsStandardInput(uint32_t) const override { return false; }
    int IncludeLevel(uint32_t) const override { return 1; }
    DiFile* File(uint32_t) const override { return nullptr; }
    uint32_t NextFileChange(uint32_t) const override { return 0xFFFFFFFFu; }
    void ForEachFile(Builder&) const override {}
};

inline std::string NoLineText(const DiSourcePosition&) { return std::string(); }

// A fresh assembler state for every test, with messages recorded.
class AsmTest : public ::testing::Test {
protected:
    void SetUp() override {
        MsConsole::Instance().SetMessageHandler(&messages);
        MsConsoleConcrete::TheConsole().SetErrorLimit(0);
        static AsmLines lines;
        AcUseLineSequence(&lines, NoLineText);
        static AbBackend backend;
        // Built after the backend it points to, and therefore destroyed before it.
        static std::unique_ptr<OgAssemblerFactory> factory(as_factory_new(&backend));
        assembler.reset(factory->CreateAssembler(nullptr, true, false, false));
    }

    // Declared before assembler and so destroyed after it: a message raised while the assembler is
    // torn down still finds its recorder.
    AsmMessages messages;
    std::unique_ptr<OgAssemblerInterface> assembler;
};
