#pragma once

// Makes Pelix object modules from assembler text for the simulator's tests,
// through the compiler's own output driver and built-in assembler, as the
// back end will once it compiles C. Test infrastructure only.
//
// The text is assembler lines with a few words of its own, one per line:
//   NAME name          the module's name (else the file's)
//   RSEG name          starts a new part of the segment (CODE, FARCODE and
//                      LCODE are code; names ending _C, _AC, _ID and INTVEC,
//                      DIFUNCT are constant data; any other name is data)
//   PUBLIC a, b        the labels a and b are public
//   EXTERN a, b        a and b are defined in another module
//   REQUIRE a          the part requires the external a
//   RTMODEL "k", "v"   a runtime-model attribute of the module
//   name:              places a label (an instruction may follow it); a name
//                      in backquotes may hold any character
// Any other line is assembled into the current part. ';' starts a comment.
//
// The assembler source the compiler writes (-la) is read as well: RSEG
// takes the segment's type and flags after its name (RSEG LCODE:CODE:
// NOROOT(1)); lines starting with "//" are comments; END lines are passed
// over; CFI lines outside a data block (names and common blocks) and
// FUNCTION, FUNCALL, ARGFRAME and LOCFRAME lines before the first part are
// assembled where they stand, and the lines of a data block and the function
// lines within a part go into their part. What the function lines declare
// (functions, calls, frame sizes) reaches the module's function records.

#include <string>
#include <vector>

// Runs the compiler's setup once per process with the target options (such
// as --core=maxq68 and --accumulators=8): the core and the runtime-model
// attributes of every module made afterwards. False with the reason.
bool SimObjectSetup(const std::vector<std::string>& options, std::string& problem);

// Writes the module of the text to the file. False with the reason or the
// assembler's messages in problem; no file is left then.
bool SimMakeObject(const std::string& text, const std::string& path, std::string& problem);
