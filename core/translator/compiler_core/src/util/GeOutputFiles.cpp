#include "util/GeOutputFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

enum class State { Writing, Kept, Gone };

struct Output {
    std::string target; // as the run names it
    std::string path;   // the file that is replaced: the target, or where its link leads
    std::string temp;   // empty when the target is written directly
    State state;
};

// Made on first use and never destroyed, so that a signal handler that runs
// while the process exits still finds it; the exit handler removes what is
// left.
std::vector<Output>* outputs = nullptr;
bool inRun = false;

// Holds the termination signals back for its lifetime.
class SignalHold {
public:
    SignalHold() {
        sigset_t set;
        sigemptyset(&set);
        for (int signal_number : kGeTerminationSignals)
            sigaddset(&set, signal_number);
        sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    ~SignalHold() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;

private:
    sigset_t previous_;
};

void RemoveAtExit() { GeOutputFiles::RemoveTemporaries(); }

std::vector<Output>& Outputs() {
    if (!outputs) {
        outputs = new std::vector<Output>;
        std::atexit(RemoveAtExit);
    }
    return *outputs;
}

mode_t NewFileMode() {
    static mode_t mode = [] {
        mode_t mask = umask(0);
        umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

// The file a write to name changes: a symbolic link is followed to the file
// it names, as opening the name for writing would.
std::string ReplacedPath(const std::string& name) {
    struct stat st;
    if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return name;
    char* real = realpath(name.c_str(), nullptr);
    if (!real)
        return name;
    std::string path = real;
    std::free(real);
    return path;
}

void Unlink(Output& output) {
    if (!output.temp.empty() && output.state != State::Gone)
        unlink(output.temp.c_str());
    output.state = State::Gone;
}

} // namespace

int GeOutputFiles::Open(const std::string& target, int* slot) {
    Output output{target, ReplacedPath(target), std::string(), State::Writing};
    struct stat st;
    bool exists = stat(output.path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return -1;
    }
    std::vector<Output>& list = Outputs();
    if (exists && !S_ISREG(st.st_mode)) {
        // Opening a pipe may wait for its reader: not while the signals wait.
        int fd = open(output.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0)
            return -1;
        SignalHold hold;
        list.push_back(std::move(output));
        *slot = static_cast<int>(list.size() - 1);
        return fd;
    }
    // A file the run may not write stays refused, as opening it would be.
    if (exists && access(output.path.c_str(), W_OK) != 0)
        return -1;
    size_t cut = output.path.rfind('/');
    std::string folder = cut == std::string::npos ? std::string() : output.path.substr(0, cut + 1);
    std::string base = cut == std::string::npos ? output.path : output.path.substr(cut + 1);
    // The temporary's name must fit where the target's does.
    output.temp = folder + "." + base.substr(0, 200) + ".XXXXXX";
    // The list changes only while the signals are held back, and the
    // temporary is on it as soon as it exists.
    SignalHold hold;
    int fd = mkostemp(output.temp.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The new file gets the permissions of the one it replaces, or those a
    // newly created file gets.
    fchmod(fd, exists ? (st.st_mode & 0777) : NewFileMode());
    list.push_back(std::move(output));
    *slot = static_cast<int>(list.size() - 1);
    return fd;
}

void GeOutputFiles::StartRun() { inRun = true; }

bool GeOutputFiles::InRun() { return inRun; }

bool GeOutputFiles::Keep(int slot) {
    Output& output = Outputs().at(static_cast<size_t>(slot));
    if (output.state != State::Writing)
        return true;
    if (inRun) {
        output.state = State::Kept;
        return true;
    }
    SignalHold hold;
    bool placed = output.temp.empty() || rename(output.temp.c_str(), output.path.c_str()) == 0;
    int error = errno;
    if (!placed)
        unlink(output.temp.c_str());
    output.state = State::Gone;
    errno = error;
    return placed;
}

bool GeOutputFiles::KeepTarget(const std::string& target) {
    std::vector<Output>& list = Outputs();
    for (size_t i = list.size(); i-- > 0;) {
        if (list[i].target == target && list[i].state == State::Writing)
            return Keep(static_cast<int>(i));
    }
    return false;
}

void GeOutputFiles::Drop(int slot) {
    SignalHold hold;
    Unlink(Outputs().at(static_cast<size_t>(slot)));
}

bool GeOutputFiles::Publish(std::string* failedTarget, int* error) {
    inRun = false;
    if (!outputs)
        return true;
    SignalHold hold;
    bool published = true;
    for (Output& output : *outputs) {
        if (output.state == State::Kept && published && !output.temp.empty()) {
            if (rename(output.temp.c_str(), output.path.c_str()) == 0) {
                output.state = State::Gone;
                continue;
            }
            published = false;
            if (failedTarget)
                *failedTarget = output.target;
            if (error)
                *error = errno;
        }
        // A target written directly has no temporary: nothing to remove.
        Unlink(output);
    }
    return published;
}

void GeOutputFiles::Discard() {
    inRun = false;
    if (!outputs)
        return;
    SignalHold hold;
    for (Output& output : *outputs)
        Unlink(output);
}

void GeOutputFiles::RemoveTemporaries() {
    // Only reads and unlink: the list does not change while a handler can
    // run (see SignalHold).
    if (!outputs)
        return;
    for (const Output& output : *outputs) {
        if (!output.temp.empty() && output.state != State::Gone)
            unlink(output.temp.c_str());
    }
}
