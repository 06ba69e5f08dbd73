#pragma once
// Function, frame, call, test and CFI directives.

#include "assembler/ApAction.h"
#include "cfi/ACfiBlocks.h"

#include <string>

class AcItemList;
class OgModuleReceiver;

class AdFunction {
public:
    static ApAction Create(ApAction symbol, ApAction value);
    static ApAction CreateFuncall(ApAction symbols);
    static ApAction CreateFrame(ApAction dir, ApAction name, ApAction size, ApAction type);
    static ApAction CreateTest(ApAction dir, ApAction value);

    // Keeps the function, frame and call items of an assembled text (taken
    // out of the list) until the module is written.
    static void KeepModuleInfo(AcItemList& items);
    // Writes the kept items into the receiver (functions first, then calls)
    // and forgets them with their records; a null receiver only forgets.
    static void WriteModuleInfo(OgModuleReceiver* receiver);
};

// CFI lines: the row callback a data-block directive leaves is called with
// the line's code offset once its object code is produced.
class AdCfi {
public:
    static ApAction Create(ApAction dir, ACfiOutput::RowCallback callback, void* context);
    // A data block lies in one segment part: its start and end check that
    // (As071) before they reach the data builder.
    static bool BeginDataBlock(const std::string& name, const std::string& common,
                               const DiSourceRange& range);
    static bool EndDataBlock(const std::string& name, const DiSourceRange& range);
};
