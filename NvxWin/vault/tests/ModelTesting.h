#pragma once
// What the model tests share: a private world (Vault, hives, working folder, program folder)
// and fake identification tools.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "nvx/qmvault/TempVault.h"
#include "nvx/test/TempDir.h"

namespace nvxwin::testing {

namespace fs = std::filesystem;

// Makes a folder the current directory for a scope: the scratch files of the models land there.
class ScopedCurrentDir {
public:
    explicit ScopedCurrentDir(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
    ~ScopedCurrentDir() { fs::current_path(previous_); }
    ScopedCurrentDir(const ScopedCurrentDir&) = delete;
    ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

private:
    fs::path previous_;
};

// A test's own Vault, hives, working folder and program folder (empty until tools are put in).
struct ModelWorld : ::testing::Test {
    nvx::qmvault::TempVault vault;
    nvx::test::TempDir dir;
    nvx::test::ScopedEnv machineHive{"NVX_REGISTRY", (dir / "machine").string()};
    nvx::test::ScopedEnv userHive{"NVX_USER_REGISTRY", (dir / "user").string()};
    nvx::test::ScopedEnv tmp{"TMPDIR", (dir / "tmp").string()};
    nvx::test::ScopedEnv bin{"NVX_BIN_DIR", (dir / "bin").string()};
    fs::path work = dir / "work";
    bool made = fs::create_directories(work) && fs::create_directories(dir / "tmp") &&
                fs::create_directories(dir / "bin");
    ScopedCurrentDir cwd{work};

    // A fake tool in the program folder: for each argument text it receives (the words joined
    // by blanks, the redirection already taken off), a shell snippet to run; every call is
    // logged. Any other argument text ends with exit code 0 and no output.
    void FakeTool(const std::string& name, const std::vector<std::pair<std::string, std::string>>& cases) {
        std::string script = "#!/bin/sh\necho \"$*\" >> '" + (dir / "bin" / (name + ".log")).string() + "'\n";
        script += "case \"$*\" in\n";
        for (const auto& [arguments, snippet] : cases) script += "'" + arguments + "') " + snippet + " ;;\n";
        script += "esac\nexit 0\n";
        const auto path = dir.write("bin/" + name, script);
        fs::permissions(path, fs::perms::owner_all);
    }
    // A snippet that prints `output` byte for byte and ends with `code`.
    std::string Prints(const std::string& output, int code) {
        const auto file = dir.write("out/" + std::to_string(outputs++), output);
        return "cat '" + file.string() + "'; exit " + std::to_string(code);
    }
    // A snippet that removes the scratch file the output goes to, then ends with `code`.
    static std::string LosesItsOutput(int code) { return "rm -f '_nvxw.$$$'; exit " + std::to_string(code); }
    // The argument texts the fake tool `name` was called with, in order.
    std::vector<std::string> Calls(const std::string& name) const {
        std::vector<std::string> calls;
        std::istringstream log(nvx::test::ReadFile(dir / "bin" / (name + ".log")));
        for (std::string line; std::getline(log, line);) calls.push_back(line);
        return calls;
    }
    int outputs = 0;
    // What is left in the working folder and the temporary folder (scratch files, copies).
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const auto& folder : {work, dir / "tmp"})
            for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
        return names;
    }
};

}  // namespace nvxwin::testing
