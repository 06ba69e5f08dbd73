#pragma once

// The output files of a run reach their targets whole or not at all. Each is
// written to a temporary file in its target's folder; at the end of a run that
// went well every kept temporary is renamed over its target, after its last
// byte was written. A failed or interrupted run removes its temporaries and
// leaves every target as it was: nothing the run did not write is removed.
// Outside a run (a tool that writes one file) a kept file is put in place at
// once.
// A target that exists and is not a regular file (a device such as /dev/null,
// a pipe) is written directly; it can be neither lost nor left half written.

#include <csignal>
#include <string>

// The signals that end a run; the registry holds them back while it changes,
// so that their handler always finds every temporary.
inline constexpr int kGeTerminationSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

class GeOutputFiles {
public:
    // Makes the temporary for target (or opens a target that is no regular
    // file) and returns its descriptor, or -1 with errno set: a missing or
    // unwritable folder, a target that is a directory or a file that may not
    // be written. *slot names the output from then on.
    static int Open(const std::string& target, int* slot);
    // From now until Publish or Discard, kept outputs wait for the end of the
    // run.
    static void StartRun();
    // The output is complete: it replaces its target at the end of the run,
    // or now outside a run. False, with errno set, when that rename failed.
    static bool Keep(int slot);
    // Keep for the output last opened for target; false when there is none
    // or it could not be put in place.
    static bool KeepTarget(const std::string& target);
    // The output is abandoned: its temporary goes now.
    static void Drop(int slot);

    // The end of a run that went well: every kept temporary is renamed over
    // its target, in the order they were opened; every other one is removed.
    // False, with the target and errno of the first rename that failed, when
    // one did; the temporaries after it are removed then, not renamed.
    static bool Publish(std::string* failedTarget, int* error);
    // The end of a failed run: every temporary is removed, no target touched.
    static void Discard();
    // Whether a run holds kept outputs back (StartRun, until its end).
    static bool InRun();
    // Discard for a signal handler or an abort: only async-signal-safe calls.
    static void RemoveTemporaries();
};
