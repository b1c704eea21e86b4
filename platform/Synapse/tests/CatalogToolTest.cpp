// The desk's catalog tool, run as the desk runs it: every published catalog gets a higher serial
// than the one before unless the desk names it, and a package holds only the folder's own files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "nvx/synapse/CatalogBuilder.h"
#include "nvx/synapse/PackageArchive.h"
#include "nvx/system/Paths.h"
#include "nvx/test/TempDir.h"

// Passed to posix_spawn so the tool runs with the test's own environment.
extern char** environ;

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct ToolRun {
    int exitCode;
    std::string errors;
};

// Runs nvx-catalog from the program folder as argv[0] plus the given arguments, with stdout
// discarded and stderr saved to a file; returns the exit code and that text, or -1 when the
// program cannot be started.
ToolRun RunTool(std::vector<std::string> arguments) {
    nvx::test::TempDir out;
    const std::string program = nvx::sys::ProgramFolder() + "/nvx-catalog";
    const std::string errors = (out / "stderr.txt").string();
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    // The pointers point into `arguments`, the by-value parameter, which outlives the spawn.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Descriptor 2 is opened on a fresh, owner-only file so each run's errors stand alone.
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid;
    const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return {-1, "cannot start " + program};
    int status = 0;
    waitpid(pid, &status, 0);
    // The error file is read before `out` goes out of scope on return.
    return {WEXITSTATUS(status), nvx::test::ReadFile(errors)};
}

class CatalogTool : public ::testing::Test {
protected:
    // Every test starts with a key pair from the tool itself, one BIOS image under site and the
    // default manifest.
    void SetUp() override {
        ASSERT_EQ(RunTool({"keygen", (dir / "private.pem").string(), (dir / "public.pem").string()}).exitCode,
                  0);
        dir.write("site/bios/R0116.BIN", "image");
        Manifest(json::object());
    }
    // json::update replaces top-level members, so {"packages", ...} swaps out the whole list and
    // {"serial", ...} adds a member.
    void Manifest(const json& extra) const {
        json manifest = {{"format", 1},
                         {"packages",
                          {{{"type", 0},
                            {"version", "R0116"},
                            {"file", "bios/R0116.BIN"},
                            {"name", "R0116.BIN"},
                            {"machines", {json::object()}}}}}};
        manifest.update(extra);
        dir.write("site/manifest.json", manifest.dump());
    }
    // "build <site> <private key> [options]": the catalog lands in site/catalog.json.
    ToolRun Build(std::vector<std::string> options = {}) const {
        std::vector<std::string> arguments = {"build", (dir / "site").string(),
                                              (dir / "private.pem").string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunTool(arguments);
    }
    json Published() const { return json::parse(nvx::test::ReadFile(dir / "site/catalog.json")); }

    nvx::test::TempDir dir;
};

}  // namespace

TEST_F(CatalogTool, EveryBuildGetsAHigherSerialUnlessTheDeskNamesIt) {
    ASSERT_EQ(Build().exitCode, 0);
    // With no serial in the manifest the tool takes one more than the published catalog's: 1
    // first, then 2.
    EXPECT_EQ(Published()["serial"], 1);
    ASSERT_EQ(Build().exitCode, 0);
    EXPECT_EQ(Published()["serial"], 2);
    const std::string expires = Published()["expires"];
    // Twenty characters is the YYYY-MM-DDTHH:MM:SSZ form.
    EXPECT_EQ(expires.size(), 20u);  // 2027-01-31T00:00:00Z

    // A manifest's own serial must be higher than the published one.
    Manifest({{"serial", 2}});
    const ToolRun refused = Build();
    // A manifest serial equal to the published 2 is refused with exit 1, and the published catalog
    // stays as it was.
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.errors.find("serial 2 is not higher than the serial 2"), std::string::npos)
        << refused.errors;
    EXPECT_EQ(Published()["serial"], 2);
    Manifest({{"serial", 10}, {"expires", "2030-06-30T00:00:00Z"}});
    ASSERT_EQ(Build().exitCode, 0);
    EXPECT_EQ(Published()["serial"], 10);
    EXPECT_EQ(Published()["expires"], "2030-06-30T00:00:00Z");

    // Told the serial, the tool builds it as told (a desk starting over on a new server).
    Manifest(json::object());
    // --serial 3 is below the published 10 but is taken as given.
    ASSERT_EQ(Build({"--serial", "3", "--valid-days", "7"}).exitCode, 0);
    EXPECT_EQ(Published()["serial"], 3);
    // Malformed options, a missing value or an unknown option exit with 2, apart from the 1 of a
    // refused build, and leave serial 3 in place.
    for (const auto& bad : std::vector<std::vector<std::string>>{
             {"--serial", "0"}, {"--serial", "x"}, {"--valid-days", "0"}, {"--serial"}, {"--other", "1"}})
        EXPECT_EQ(Build(bad).exitCode, 2) << bad.front();
    EXPECT_EQ(Published()["serial"], 3);
}

// 100 000 packages make a catalog far beyond what the engine reads: the tool says the limit at
// once, before it reads a single package (none of these files exists), and writes nothing.
TEST_F(CatalogTool, ACatalogTooLargeForTheEngineIsRefusedBeforeBuilding) {
    // A first good build gives a published catalog to compare against after the refusal.
    ASSERT_EQ(Build().exitCode, 0);
    const std::string published = nvx::test::ReadFile(dir / "site/catalog.json");
    json packages = json::array();
    // Each package names a file that does not exist, so a tool that read any package would fail
    // with a different error.
    for (int i = 0; i < 100000; ++i)
        packages.push_back({{"type", 1},
                            {"version", "1." + std::to_string(i)},
                            {"file", "missing/" + std::to_string(i)},
                            {"machines", {json::object()}}});
    Manifest({{"packages", packages}});
    const ToolRun refused = Build();
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.errors.find("the engine accepts at most 4194304 bytes (100000 packages)"),
              std::string::npos)
        << refused.errors;
    // The published catalog is byte for byte unchanged.
    EXPECT_EQ(nvx::test::ReadFile(dir / "site/catalog.json"), published);
}

TEST_F(CatalogTool, PackRefusesLinksAndAnythingButFilesAndFolders) {
    dir.write("package/DIAG/QMDIAG.EXE", "diag");
    dir.write("package/readme.txt", "readme");
    ASSERT_EQ(RunTool({"pack", (dir / "package").string(), (dir / "good.tar").string()}).exitCode, 0);
    const auto contents = nvx::synapse::InspectPackage((dir / "good.tar").string());
    // Both the nested file and the top-level file are packed.
    ASSERT_EQ(contents.files.size(), 2u);
    // The Vault name uses a backslash where the folder path used '/'.
    EXPECT_EQ(contents.files[0].vaultName, "DIAG\\QMDIAG.EXE");

    dir.write("secret", "not for the package");
    const struct {
        std::function<void()> arrange;
        const char* reason;
    } cases[] = {
        {[&] { fs::create_symlink(dir / "secret", dir / "package/LINK.TXT"); }, "symbolic link LINK.TXT"},
        {[&] { fs::create_directory_symlink(dir.path(), dir / "package/DIAG/UP"); }, "symbolic link DIAG/UP"},
        {[&] { ASSERT_EQ(::mkfifo((dir / "package/FIFO").c_str(), 0600), 0); },
         "neither a file nor a folder"},
    };
    for (const auto& c : cases) {
        // Snapshot before the case is arranged, to check that pack changes nothing in the folder
        // it reads.
        const std::string before = nvx::test::FolderSnapshot(dir / "package");
        c.arrange();
        const ToolRun run = RunTool({"pack", (dir / "package").string(), (dir / "bad.tar").string()});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.errors.find(c.reason), std::string::npos) << run.errors;
        // All three are removed after every case; fs::remove of a missing path does not throw, so
        // each case starts from the same folder.
        fs::remove(dir / "package/LINK.TXT");
        fs::remove(dir / "package/DIAG/UP");
        fs::remove(dir / "package/FIFO");
        EXPECT_EQ(nvx::test::FolderSnapshot(dir / "package"), before);
    }
}

// A folder or file swapped for a link after the listing, before its file is read, once packed the
// link's target (a root-only private key). The swap happens at that very point.
TEST_F(CatalogTool, PackRefusesALinkSwappedInAfterTheListing) {
    dir.write("private/QMDIAG.EXE", "private key");
    dir.write("private/readme.txt", "private key");
    const struct {
        const char* swapped;  // below the package folder
        const char* target;   // below the test folder
        const char* reason;
    } cases[] = {
        {"DIAG", "private", "refusing DIAG/QMDIAG.EXE: its folder DIAG is no longer a folder"},
        {"readme.txt", "private/readme.txt", "cannot read readme.txt as a regular file"},
    };
    for (const auto& c : cases) {
        // A fresh package per case, since the swap renames parts of it.
        nvx::test::TempDir package;
        package.write("DIAG/QMDIAG.EXE", "diag");
        package.write("readme.txt", "readme");
        const std::string archive = (dir / "out.tar").string();
        // A known archive already in place: after a refusal it must still hold these bytes.
        nvx::test::WriteFile(archive, "the archive packed before");
        // Passed to PackFolder and run at the point between listing and reading, as the test's
        // title says.
        const auto swap = [&] {
            fs::rename(package / c.swapped, package / "moved");
            fs::create_symlink(dir / c.target, package / c.swapped);
        };
        try {
            nvx::synapse::PackFolder(package.path().string(), archive, swap);
            ADD_FAILURE() << c.swapped << " was followed";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
        EXPECT_EQ(nvx::test::ReadFile(archive), "the archive packed before");
        // private.pem, public.pem, site, private and out.tar: any sixth entry is a leftover
        // temporary.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 5) << "a temporary was left";
    }

    // The packed folder's own name swapped for a link: its files are still read below the folder
    // that was listed.
    dir.write("package/readme.txt", "readme");
    // After the listing, the package path becomes a link to the private folder, which holds two
    // files.
    const auto swapRoot = [&] {
        fs::rename(dir / "package", dir / "listed");
        fs::create_directory_symlink(dir / "private", dir / "package");
    };
    nvx::synapse::PackFolder((dir / "package").string(), (dir / "root.tar").string(), swapRoot);
    const auto contents = nvx::synapse::InspectPackage((dir / "root.tar").string());
    ASSERT_EQ(contents.files.size(), 1u);
    // One file of 6 bytes is "readme" from the listed folder, not the private folder's two 11-byte
    // files.
    EXPECT_EQ(contents.files[0].size, 6u);
}
