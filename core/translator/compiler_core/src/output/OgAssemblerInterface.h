#pragma once

#include "parser/DiSourcePosition.h"

#include <cstdint>
#include <string>

class OgAsmSource;
class OgLabelFinder;
class OgSegmentPart;
class OgFileStream;
class OgMessageHandler;
struct OgAssemblerListFlags;

// The built-in assembler as the output generator reaches it.
class OgModuleReceiver;

class OgAssemblerInterface {
public:
    virtual ~OgAssemblerInterface() = default;
    // Null when the name can be written as it is, else a new quoted spelling.
    virtual std::string* MakeSymbolName(const std::string& name) = 0;
    virtual bool IsReservedWord(const char* word) = 0;
    // Assembles the record at the start address of the segment part; stores
    // the bytes and the list text in the record and returns the byte count.
    virtual uint32_t Assemble(int segment, uint32_t startAddress, OgAsmSource& source,
                              OgLabelFinder* target, const DiSourcePosition& position) = 0;
    // The byte count the record would occupy.
    virtual uint32_t MeasureSize(OgAsmSource& source, OgLabelFinder* target,
                                 const DiSourcePosition& position) = 0;
    // A key that the lines of one instruction which surely take the same
    // bytes share, so that one measurement serves them all; the line itself
    // when no rule says so.
    virtual std::string SizeKey(const std::string& line) { return line; }
    virtual void* CreateListing(OgFileStream* file, OgMessageHandler* messages,
                                const OgAssemblerListFlags& flags) = 0;
    virtual void DestroyListing(void* listing) = 0;
    // The segment part whose texts the following Assemble calls assemble
    // (null after them): call frame information in the texts goes there.
    virtual void SetOutputPart(OgSegmentPart*) {}
    // Writes what the texts assembled since the last call declare beyond
    // their code (functions, calls, frames) into the module's receiver, then
    // forgets it; a null receiver only forgets.
    virtual void WriteModuleInfo(OgModuleReceiver*) {}
};

class OgAssemblerFactory {
public:
    virtual ~OgAssemblerFactory() = default;
    virtual OgAssemblerInterface* CreateAssembler(void* context, bool settingsFlag, bool keepState,
                                                  bool dumpFlag) = 0;
};
