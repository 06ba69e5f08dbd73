#pragma once

#include <cstdint>
#include <list>
#include <string>

// The file name of an output from the user's value, the base name and the
// default extension: an empty value gives the base name (without directory and
// extension) with the extension; "-" stays "-" (standard output); a directory
// (a name ending with a slash or a backslash, or an existing directory) gets
// that default name inside it; any other value gets the extension when it has
// none.
std::string PaTemplateDirName(const std::string& value, const std::string& baseName,
                              const std::string& extension);

// The module name derived from a source file name: its base name without
// directory and extension.
std::string PaDefaultModuleName(const std::string& sourceName);

// Notes a command file the run read; no output may replace it.
void OgNoteCommandFile(const std::string& name);

// Checks that an output is none of the files the run reads that are known
// during setup: a source or a command file. Returns the refusal ("output file
// "x" is the source file"), or empty after recording the output, so that a
// file the front end opens later can be checked against it (OgOutputFileAt).
// "-" (standard output) is no file.
std::string OgClaimOutputFile(const std::string& output, const std::list<std::string>& sources);

// The recorded output that is the existing file with this device and inode,
// or null.
const std::string* OgOutputFileAt(uint64_t device, uint64_t inode);
