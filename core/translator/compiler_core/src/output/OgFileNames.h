#pragma once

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
