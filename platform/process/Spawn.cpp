/*
 * Starts a program with a chosen set of descriptors, a reset signal state, an optional own process
 * group and an optional environment. Spawn checks the arguments and resolves the program through
 * PATH when asked. It then builds execve's arrays and uses posix_spawn, or fork and exec when a
 * parent-death signal is wanted. Both paths handle descriptors the same way: each source is first
 * copied to a parked number above every source and target, then moved onto its target, and unnamed
 * descriptors from 3 up are closed. On the fork path, a failure in the child comes back as an
 * errno through a close-on-exec pipe.
 */
#include "nvx/process/Spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "nvx/files/UniqueFd.h"

extern char** environ;

namespace nvx::process {
namespace {

// The vectors execve takes, built from strings that outlive the spawn.
struct ExecVectors {
    std::vector<char*> argv, envp;
    // An empty envp means no environment was given, and the child inherits this process's environ.
    char** Environment() { return envp.empty() ? environ : envp.data(); }
};

ExecVectors VectorsOf(const std::vector<std::string>& argv, const SpawnOptions& options) {
    ExecVectors vectors;
    // The pointers borrow the caller's strings, so those strings must outlive the spawn.
    for (const auto& argument : argv) vectors.argv.push_back(const_cast<char*>(argument.c_str()));
    vectors.argv.push_back(nullptr);
    if (options.environment) {
        for (const auto& variable : *options.environment)
            vectors.envp.push_back(const_cast<char*>(variable.c_str()));
        vectors.envp.push_back(nullptr);
    }
    return vectors;
}

// The program to run: `program` itself, or the first executable of that name in PATH.
std::string ProgramPath(const std::string& program, bool searchPath) {
    // A name that contains a slash is used as given, with no search.
    if (!searchPath || program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    // An unset or empty PATH falls back to a fixed list of three folders.
    std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // The test is <= so that a trailing colon still yields a final empty entry. For "/bin:" the
    // loop tries "/bin/prog" and then "./prog".
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        // An empty entry, whether leading, trailing or between two colons, stands for the current
        // folder.
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    // Nothing executable was found. Spawn turns this empty result into ENOENT.
    return {};
}

// The highest descriptor number the child is given (2 when only the standard ones).
int HighestNamed(const SpawnOptions& options) {
    int highest = 2;
    for (const auto& descriptor : options.descriptors) highest = std::max(highest, descriptor.number);
    return highest;
}

// Each source goes first to a number above every target and every source, then to its target:
// no step can overwrite a source a later one still needs.
int ParkBase(const SpawnOptions& options) {
    // Example: descriptors {from 4 to 1, from 7 to 5}. The highest target is 5 and the highest
    // source is 7, so the base is 8, and the two sources park at 8 and 9.
    int highest = HighestNamed(options);
    for (const auto& descriptor : options.descriptors) highest = std::max(highest, descriptor.from);
    return highest + 1;
}

int Parked(const SpawnOptions& options, std::size_t index) {
    return ParkBase(options) + static_cast<int>(index);
}

bool Named(const SpawnOptions& options, int number) {
    return std::any_of(options.descriptors.begin(), options.descriptors.end(),
                       [number](const ChildDescriptor& d) { return d.number == number; });
}

int SpawnWithPosixSpawn(const std::string& program, ExecVectors& vectors, const SpawnOptions& options,
                        pid_t& pid) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (const int error = posix_spawn_file_actions_init(&actions); error != 0)
        return error;
    if (const int error = posix_spawnattr_init(&attributes); error != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return error;
    }
    int error = 0;
    const auto step = [&error](int result) {
        if (error == 0)
            error = result;
    };
    for (std::size_t i = 0; i < options.descriptors.size(); ++i) {
        const ChildDescriptor& d = options.descriptors[i];
        // For kNullDevice, /dev/null is opened straight at the parked number instead of being
        // duplicated.
        if (d.from == kNullDevice)
            step(posix_spawn_file_actions_addopen(&actions, Parked(options, i), "/dev/null", O_RDWR, 0));
        else
            step(posix_spawn_file_actions_adddup2(&actions, d.from, Parked(options, i)));
    }
    // Targets are filled only after every source is parked. A swap such as {from 1 to 2, from 2 to
    // 1} therefore works, because neither dup2 can overwrite the other's source.
    for (std::size_t i = 0; i < options.descriptors.size(); ++i)
        step(posix_spawn_file_actions_adddup2(&actions, Parked(options, i), options.descriptors[i].number));
    // Descriptors 0 to 2 are left as inherited when no entry names them. From 3 up to the highest
    // target, the unnamed ones are closed.
    for (int number = 3; number < HighestNamed(options); ++number)
        if (!Named(options, number))
            step(posix_spawn_file_actions_addclose(&actions, number));
    // Closes everything above the highest target, and that includes the parked copies.
    step(posix_spawn_file_actions_addclosefrom_np(&actions, HighestNamed(options) + 1));

    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The child starts with no signals blocked and every signal at its default action.
    step(posix_spawnattr_setsigmask(&attributes, &none));
    step(posix_spawnattr_setsigdefault(&attributes, &all));
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.ownProcessGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        // With process group 0, the child leads a new group whose ID is its own PID.
        step(posix_spawnattr_setpgroup(&attributes, 0));
    }
    step(posix_spawnattr_setflags(&attributes, flags));
    // The first failed setup step skips the spawn and becomes the result. Both setup objects are
    // destroyed either way.
    if (error == 0)
        error = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, vectors.argv.data(),
                              vectors.Environment());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return error;
}

// Only async-signal-safe calls: the caller may have other threads holding any lock. A failure is
// reported through `report` (close-on-exec: it closes by itself when the program runs).
[[noreturn]] void RunChild(const char* program, char* const* argv, char* const* envp,
                           const SpawnOptions& options, const std::vector<int>& sources, int highest,
                           int base, pid_t parent, int report) {
    // Sends errno through the report pipe and exits with 127. The parent takes any full int it
    // reads as a failed start.
    const auto fail = [report]() {
        const int error = errno;
        [[maybe_unused]] const auto n = ::write(report, &error, sizeof error);
        ::_exit(127);
    };
    // The kernel sends this signal to the child when the thread that forked it exits.
    if (::prctl(PR_SET_PDEATHSIG, options.parentDeathSignal) != 0)
        fail();
    // If the parent died before prctl took effect, no signal will ever come. Checking against the
    // PID recorded before fork catches that case.
    if (::getppid() != parent)  // the parent is already gone
        ::_exit(127);
    if (options.ownProcessGroup && ::setpgid(0, 0) != 0)
        fail();
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    // exec resets caught signals but keeps ignored ones ignored. Setting all of them to SIG_DFL
    // makes sure none stays ignored.
    for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &standard, nullptr);
    // The report pipe is parked above everything else too.
    if (report < base + static_cast<int>(sources.size()))
        fail();
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const int parked = base + static_cast<int>(i);
        // When dup or open already lands on the parked number, the dup2 to the same number does
        // nothing and that copy is kept.
        const int got = sources[i] == kNullDevice ? ::open("/dev/null", O_RDWR) : ::dup(sources[i]);
        if (got < 0 || ::dup2(got, parked) < 0)
            fail();
        if (got != parked)
            ::close(got);
    }
    for (std::size_t i = 0; i < sources.size(); ++i)
        if (::dup2(base + static_cast<int>(i), options.descriptors[i].number) < 0)
            fail();
    // Descriptors 0 to 2 stay open even when unnamed, as on the posix_spawn path.
    for (int number = 3; number <= highest; ++number) {
        bool named = false;
        for (const auto& d : options.descriptors) named = named || d.number == number;
        if (!named)
            ::close(number);
    }
    // Everything above, the parked copies too, but the report pipe (which closes on exec).
    if (report > highest + 1)
        ::syscall(SYS_close_range, highest + 1, report - 1, 0);
    ::syscall(SYS_close_range, report + 1, ~0U, 0);
    // The forking thread's mask is inherited by the child. Clearing it lets the program start with
    // nothing blocked.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(program, argv, envp);
    // execve returned, so it failed. Its errno goes to the parent.
    fail();
    ::_exit(127);
}

// fork and exec, for what posix_spawn cannot do (the parent-death signal).
int SpawnWithFork(const std::string& program, ExecVectors& vectors, const SpawnOptions& options, pid_t& pid) {
    std::vector<int> sources;
    for (const auto& d : options.descriptors) sources.push_back(d.from);
    // These are computed before fork so that the child only runs async-signal-safe code.
    const int highest = HighestNamed(options), base = ParkBase(options);
    nvx::files::UniqueFd reading, writing;
    if (const int error = nvx::files::MakePipe(reading, writing); error != 0)
        return error;
    // The child's report end must sit above the parked descriptors.
    const int wanted = base + static_cast<int>(sources.size());
    // A write end below the parked range could be overwritten by the parking dup2 calls. It is
    // moved above that range and marked close-on-exec.
    if (writing.get() < wanted) {
        writing.reset(::fcntl(writing.get(), F_DUPFD_CLOEXEC, wanted));
        if (!writing)
            return errno;
    }
    char** envp = vectors.Environment();
    // Recorded before fork, so that the child can tell whether it has already been reparented.
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0)
        return errno;
    if (child == 0) {
        ::close(reading.get());
        RunChild(program.c_str(), vectors.argv.data(), envp, options, sources, highest, base, parent,
                 writing.get());
    }
    // The parent's copy of the write end must be closed. Otherwise the read below would never see
    // end-of-file when exec closes the child's copy.
    writing.reset();
    int childError = 0;
    ssize_t n;
    while ((n = ::read(reading.get(), &childError, sizeof childError)) < 0 && errno == EINTR) {
    }
    // A full int means the child failed before or at exec. It is reaped here so that no zombie is
    // left, and an errno of 0 becomes ECHILD so the call can never report success.
    if (n == static_cast<ssize_t>(sizeof childError)) {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        return childError ? childError : ECHILD;
    }
    // A read of 0 means exec closed the pipe, so the program is running.
    pid = child;
    return 0;
}

}  // namespace

int Spawn(const std::vector<std::string>& argv, const SpawnOptions& options, pid_t& pid) {
    // An empty argv or an empty program name gives ENOENT.
    if (argv.empty() || argv.front().empty())
        return ENOENT;
    // Negative targets, and negative sources other than kNullDevice, give EBADF before any process
    // is made.
    for (const auto& d : options.descriptors)
        if (d.number < 0 || (d.from < 0 && d.from != kNullDevice))
            return EBADF;
    const std::string program = ProgramPath(argv.front(), options.searchPath);
    if (program.empty())
        return ENOENT;
    ExecVectors vectors = VectorsOf(argv, options);
    // Only the fork path can arm a parent-death signal.
    if (options.parentDeathSignal != 0)
        return SpawnWithFork(program, vectors, options, pid);
    return SpawnWithPosixSpawn(program, vectors, options, pid);
}

// Copies this process's environment without any variable whose name appears in `set`, then appends
// `set` itself. Example: with PATH=/bin and HOME=/h in environ and set {"PATH=/opt", "X=1"}, the
// result is HOME=/h, PATH=/opt, X=1. An entry with no '=' uses its whole text as its name.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& set) {
    const auto nameOf = [](const std::string& variable) { return variable.substr(0, variable.find('=')); };
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable(*entry);
        if (std::none_of(set.begin(), set.end(),
                         [&](const std::string& s) { return nameOf(s) == nameOf(variable); }))
            variables.push_back(variable);
    }
    variables.insert(variables.end(), set.begin(), set.end());
    return variables;
}

}  // namespace nvx::process
