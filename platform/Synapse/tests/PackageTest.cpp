// The package format and the installer: hostile archives are refused before anything is written,
// a good one lands in the Vault with the version last, and a staged package is used only when
// nobody else could have touched it.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "nvx/qmvault/TempVault.h"
#include "nvx/synapse/CatalogBuilder.h"
#include "nvx/synapse/PackageArchive.h"
#include "nvx/synapse/PackageInstaller.h"
#include "nvx/synapse/PrivateFolder.h"
#include "nvx/synapse/Sha256.h"
#include "nvx/system/Paths.h"
#include "nvx/system/TempFiles.h"
#include "nvx/test/TempDir.h"

// The process environment, handed to posix_spawn so the installer program inherits this process's
// variables, including the TMPDIR the Installer fixture sets.
extern char** environ;

using namespace nvx::synapse;
namespace fs = std::filesystem;

namespace {

// One archive member for WriteTar: its stored path, its body, its libarchive file type and an
// optional symlink or hardlink target; the defaults give an empty regular file, so most cases name
// only a path and data.
struct Entry {
    Entry(std::string path, std::string data = "", unsigned type = AE_IFREG, std::string symlink = "",
          std::string hardlink = "")
        : path(std::move(path)),
          data(std::move(data)),
          type(type),
          symlink(std::move(symlink)),
          hardlink(std::move(hardlink)) {}
    std::string path;
    std::string data;
    unsigned type;
    std::string symlink;
    std::string hardlink;
};

// Writes the entries in the given order as a pax-restricted tar with mode 0644, setting each
// pathname exactly as given, so names with .., a leading slash, backslashes or a drive letter
// reach the archive for the refusal tests.
void WriteTar(const fs::path& path, const std::vector<Entry>& entries) {
    archive* a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.c_str());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, 0644);
        if (!e.symlink.empty())
            archive_entry_set_symlink(entry, e.symlink.c_str());
        if (!e.hardlink.empty())
            archive_entry_set_hardlink(entry, e.hardlink.c_str());
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
        archive_write_header(a, entry);
        if (!e.data.empty())
            archive_write_data(a, e.data.data(), e.data.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
}

// Returns the message of the PackageError that InspectPackage throws, or the word accepted when it
// returns, so each case searches one string for its reason; any other exception escapes and fails
// the test.
std::string Refusal(const fs::path& archive) {
    try {
        InspectPackage(archive.string());
    } catch (const PackageError& error) {
        return error.what();
    }
    return "accepted";
}

// A staged package as the engine leaves it: a private folder in the temporary folder with the
// archive and install.json.
class Staging {
public:
    Staging(std::initializer_list<Entry> entries, const std::string& version = "4.2") {
        // The staging folder is a private folder whose name starts with nvx-package., made inside
        // TempPath; OnlyTheEnginesOwnStagingFolderIsEverRemoved shows the same prefix made
        // elsewhere being refused.
        folder_ = *MakePrivateFolder(nvx::sys::TempPath(), "nvx-package.");
        WriteTar(archive(), entries);
        // The digest is taken from the archive just written, so by default install.json matches
        // and the package passes the integrity check; tests that need a mismatch rewrite it
        // afterwards.
        WriteInstallJson(version, *Sha256OfFile(archive().string()));
    }
    ~Staging() { RemoveFolderTree(folder_); }  // what a refused installation left
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    void WriteInstallJson(const std::string& version, const std::string& digest) const {
        nvx::test::WriteFile(fs::path(folder_) / "install.json",
                             nlohmann::json{{"version", version}, {"sha256", digest}}.dump());
    }
    fs::path archive() const { return fs::path(folder_) / "package.tar"; }
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
};

// What one run of the installer program gave: its exit code and all it wrote to standard error, or
// -1 and a message when it could not start.
struct ProgramRun {
    int exitCode;
    std::string errors;
};

// The installer program itself on a folder.
ProgramRun RunInstaller(const std::string& folder) {
    nvx::test::TempDir out;
    const std::string program = nvx::sys::ProgramFolder() + "/nvx-install-package";
    const std::string errors = (out / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's descriptor 2 is opened on this file, truncated and readable only by this user,
    // so its error text can be searched after it exits.
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The program path, then the folder, ended by the null pointer posix_spawn requires.
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(folder.c_str()), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0)
        return {-1, "cannot start " + program};
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WEXITSTATUS(status), nvx::test::ReadFile(errors)};
}

class Installer : public ::testing::Test {
protected:
    // Seeds the Vault with a version file at 4.1, connection options in NETWORK.INI with CRLF line
    // ends, two DIAG programs and a support file; the tests check each after an installation: the
    // version, which options are emptied, which file goes and which stays.
    void SetUp() override {
        vault.write("QMDiags.ini", "[Description]\r\nName=QM Norvex\r\nVersion=4.1\r\n");
        vault.write(
            "NETWORK.INI",
            "[GENERAL]\r\nSMTP_SERVER=mail.example.com\r\nQM_MAIL=a@b.c\r\n[WEB]\r\nHTTP_PROXY=proxy:8080\r\n"
            "MASTER_CATALOG_URL=http://updates.example.com/catalog.json\r\n");
        vault.write("DIAG/QMDIAG.EXE", "old diag");
        vault.write("DIAG/OLDTOOL.EXE", "obsolete");
        vault.write("qmsuppt.txt", "the ticket");
    }

    std::string Snapshot() const { return nvx::test::FolderSnapshot(vault.path()); }

    // A temporary folder of its own: the installer's start sweeps staging folders there, and the
    // ones these tests make are not locked while they are being made.
    nvx::test::TempDir temp;
    // Members are built in declaration order, so TMPDIR already points at temp when the vault is
    // made.
    nvx::test::ScopedEnv tmpdir{"TMPDIR", temp.path().string()};
    nvx::qmvault::TempVault vault;
};

}  // namespace

// Each case writes one archive over the same p.tar and expects a word of its refusal: paths that
// climb out, are absolute, carry a drive or a doubled slash, a symlink, a hardlink, a FIFO, two
// names differing only in case, a manifest removing a file outside, a manifest that is an array,
// and a manifest with no files.
TEST(Package, HostileArchivesAreRefused) {
    nvx::test::TempDir dir;
    const struct {
        std::vector<Entry> entries;
        const char* reason;
    } cases[] = {
        {{{"../x", "evil"}}, "outside the Vault"},
        {{{"DIAG/../../x", "evil"}}, "outside the Vault"},
        {{{"/etc/x", "evil"}}, "outside the Vault"},
        {{{"..\\..\\x", "evil"}}, "outside the Vault"},
        {{{"C:X.EXE", "evil"}}, "outside the Vault"},
        {{{"DIAG//X.EXE", "x"}}, "outside the Vault"},
        {{{"LINK", "", AE_IFLNK, "/etc/passwd"}}, "link"},
        {{{"A.EXE", "a"}, {"B.EXE", "", AE_IFREG, "", "A.EXE"}}, "link"},
        {{{"FIFO", "", AE_IFIFO}}, "not a file"},
        {{{"A.EXE", "1"}, {"a.exe", "2"}}, "twice"},
        {{{"nvx-package.json", "{\"remove\":[\"..\\\\BOOT.INI\"]}"}, {"A.EXE", "1"}}, "outside the Vault"},
        {{{"nvx-package.json", "[1]"}, {"A.EXE", "1"}}, "manifest"},
        {{{"nvx-package.json", "{}"}}, "no files"},
    };
    for (const auto& c : cases) {
        const fs::path archive = dir / "p.tar";
        WriteTar(archive, c.entries);
        const std::string refusal = Refusal(archive);
        EXPECT_NE(refusal.find(c.reason), std::string::npos) << c.entries.front().path << ": " << refusal;
    }
    // Bytes that are no tar at all are refused with a message that names the package.
    nvx::test::WriteFile(dir / "junk.tar", "this is not an archive at all, not even close to one");
    EXPECT_NE(Refusal(dir / "junk.tar").find("package"), std::string::npos);

    // A whole archive cut short is damaged.
    WriteTar(dir / "whole.tar", {{"BIG.BIN", std::string(100000, 'x')}});
    // The body is 100000 bytes; keeping the first 50000 bytes of the file cuts it partway, which
    // must read as damaged rather than as a shorter archive.
    const std::string bytes = nvx::test::ReadFile(dir / "whole.tar");
    nvx::test::WriteFile(dir / "cut.tar", bytes.substr(0, 50000));
    EXPECT_NE(Refusal(dir / "cut.tar").find("damaged"), std::string::npos);
}

// The ./ and DIAG/ folder entries and the manifest are not files, ./readme.txt loses its ./, names
// come back with backslashes in archive order, only DIAG is a folder, and totalBytes is 3 for new
// plus 5 for hello, 8.
TEST(Package, ContentsOfAGoodArchive) {
    nvx::test::TempDir dir;
    WriteTar(dir / "p.tar", {{"./", "", AE_IFDIR},
                             {"DIAG/", "", AE_IFDIR},
                             {"DIAG/QMDIAG.EXE", "new"},
                             {"./readme.txt", "hello"},
                             {"nvx-package.json", R"({"remove": ["DIAG\\OLDTOOL.EXE"]})"}});
    const PackageContents contents = InspectPackage((dir / "p.tar").string());
    ASSERT_EQ(contents.files.size(), 2u);
    EXPECT_EQ(contents.files[0].vaultName, "DIAG\\QMDIAG.EXE");
    EXPECT_EQ(contents.files[1].vaultName, "readme.txt");
    EXPECT_EQ(contents.folders, std::vector<std::string>{"DIAG"});
    EXPECT_EQ(contents.remove, std::vector<std::string>{"DIAG\\OLDTOOL.EXE"});
    EXPECT_EQ(contents.totalBytes, 8u);
}

TEST_F(Installer, InstallsFilesRemovesOldOnesResetsOptionsAndWritesTheVersion) {
    Staging staging({{"DIAG/QMDIAG.EXE", "new diag"},
                     {"README.TXT", "new readme"},
                     {"nvx-package.json", R"({"remove": ["diag\\oldtool.exe", "NOT\\THERE.TXT"]})"}});
    // The manifest names the old tool in lower case and a file that does not exist: the removal
    // matches regardless of case, and the absent name does not fail the installation.
    const InstallResult result = InstallPackage(staging.folder());
    EXPECT_EQ(result.exitCode, kInstalled) << result.detail;
    EXPECT_EQ(vault.read("DIAG/QMDIAG.EXE"), "new diag");
    EXPECT_EQ(vault.read("README.TXT"), "new readme");
    EXPECT_FALSE(vault.exists("DIAG/OLDTOOL.EXE"));
    EXPECT_EQ(vault.read("qmsuppt.txt"), "the ticket");
    // The version comes from install.json and replaces only the Version value; every other line
    // stays byte for byte.
    EXPECT_EQ(vault.read("QMDiags.ini"), "[Description]\r\nName=QM Norvex\r\nVersion=4.2\r\n");
    // The mail and proxy options are emptied while their keys stay, and the catalog URL is kept.
    EXPECT_EQ(vault.read("NETWORK.INI"),
              "[GENERAL]\r\nSMTP_SERVER=\r\nQM_MAIL=\r\n[WEB]\r\nHTTP_PROXY=\r\n"
              "MASTER_CATALOG_URL=http://updates.example.com/catalog.json\r\n");
    EXPECT_FALSE(fs::exists(staging.folder()));  // a staged package is used once
}

TEST_F(Installer, APackageMayBringItsOwnConnectionDefaults) {
    // When the package carries NETWORK.INI, that file replaces the Vault's as it is, with no
    // option emptied afterwards.
    Staging staging({{"NETWORK.INI", "[GENERAL]\r\nSMTP_SERVER=smtp.maker.example\r\n"}, {"X.TXT", "x"}});
    EXPECT_EQ(InstallPackage(staging.folder()).exitCode, kInstalled);
    EXPECT_EQ(vault.read("NETWORK.INI"), "[GENERAL]\r\nSMTP_SERVER=smtp.maker.example\r\n");
}

TEST_F(Installer, RefusalsLeaveTheVaultAsItWas) {
    const std::string before = Snapshot();
    {
        Staging staging({{"DIAG/QMDIAG.EXE", "new"}});
        staging.WriteInstallJson("4.2", std::string(64, '0'));  // not what was downloaded
        const auto result = InstallPackage(staging.folder());
        EXPECT_EQ(result.exitCode, kIntegrityError);
        EXPECT_NE(result.detail.find("SHA-256"), std::string::npos);
    }
    {
        Staging staging({{"DIAG/QMDIAG.EXE", "new"}});
        // Adding group read and search makes the folder not private, so it is refused and, not
        // being the engine's own, left in place.
        fs::permissions(staging.folder(), fs::perms::group_read | fs::perms::group_exec,
                        fs::perm_options::add);
        const auto result = InstallPackage(staging.folder());
        EXPECT_EQ(result.exitCode, kIntegrityError);
        EXPECT_NE(result.detail.find("not private"), std::string::npos);
        EXPECT_TRUE(fs::exists(staging.folder()));  // not ours to remove
    }
    {
        // NEWDIR is a folder the Vault lacks, so the package is refused as not compatible and the
        // detail names that folder.
        Staging staging({{"DIAG/QMDIAG.EXE", "new"}, {"NEWDIR/TOOL.EXE", "needs a folder the Vault lacks"}});
        const auto result = InstallPackage(staging.folder());
        EXPECT_EQ(result.exitCode, kVaultNotCompatible);
        EXPECT_NE(result.detail.find("NEWDIR"), std::string::npos);
        EXPECT_FALSE(fs::exists(staging.folder()));  // used once, even when refused
    }
    {
        // A path climbing out of the Vault is refused, and the checks below show nothing was
        // written.
        Staging staging({{"../../x", "evil"}});
        EXPECT_EQ(InstallPackage(staging.folder()).exitCode, kIntegrityError);
    }
    EXPECT_EQ(InstallPackage("/nonexistent/nvx-package.x").exitCode, kIntegrityError);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(fs::exists(vault.outside() / "x"));
}

TEST_F(Installer, ProgramReportsItsExitCodeAndText) {
    Staging staging({{"DIAG/QMDIAG.EXE", "new"}});
    staging.WriteInstallJson("4.2", std::string(64, '0'));
    const ProgramRun run = RunInstaller(staging.folder());
    EXPECT_EQ(run.exitCode, kIntegrityError);
    EXPECT_NE(run.errors.find("Error in update integrity."), std::string::npos);
    EXPECT_FALSE(fs::exists(staging.folder()));
    // Each exit code maps to a fixed text number; these three are pinned here.
    EXPECT_EQ(InstallerTextNumber(kVaultFull), 1734);
    EXPECT_EQ(InstallerTextNumber(kVaultNotCompatible), 1732);
    EXPECT_EQ(InstallerTextNumber(kInstallError), 1733);
}

// The installer removes nothing but the engine's own staging folder with its two files: any other
// folder it is handed, private or not, keeps every file.
TEST_F(Installer, OnlyTheEnginesOwnStagingFolderIsEverRemoved) {
    // A private folder holding both staging file names plus a letter, but named home. and outside
    // TempPath.
    nvx::test::TempDir home;
    const fs::path own = *MakePrivateFolder(home.path().string(), "home.");
    nvx::test::WriteFile(own / "letter.txt", "mine");
    nvx::test::WriteFile(own / "package.tar", "mine too");
    nvx::test::WriteFile(own / "install.json", "{}");

    Staging extra({{"DIAG/QMDIAG.EXE", "new"}});
    nvx::test::WriteFile(fs::path(extra.folder()) / "notes.txt", "someone put this here");
    Staging linked({{"DIAG/QMDIAG.EXE", "new"}});
    // The link carries the staging prefix and sits in TempPath, so only its being a symlink makes
    // it refusable; create_directory_symlink takes the target first.
    const fs::path link = fs::path(nvx::sys::TempPath()) / "nvx-package.Lnk123";
    fs::create_directory_symlink(linked.folder(), link);
    const fs::path elsewhere = *MakePrivateFolder(home.path().string(), "nvx-package.");
    nvx::test::WriteFile(elsewhere / "package.tar", "x");
    nvx::test::WriteFile(elsewhere / "install.json", "{}");

    const std::string before = Snapshot();
    // The last case reaches a real staging folder through a path with .. in it, and is still
    // refused as not a staging folder.
    const struct {
        fs::path folder;
        const char* reason;
    } cases[] = {
        {own, "not a staging folder"},
        {home.path(), "not a staging folder"},
        {extra.folder(), "holds other files"},
        {link, "missing"},
        {elsewhere, "not a staging folder"},
        {fs::path(extra.folder()) / ".." / fs::path(extra.folder()).filename(), "not a staging folder"},
    };
    for (const auto& c : cases) {
        const std::string files = nvx::test::FolderSnapshot(c.folder);
        const ProgramRun run = RunInstaller(c.folder.string());
        EXPECT_EQ(run.exitCode, kIntegrityError) << c.folder;
        EXPECT_NE(run.errors.find(c.reason), std::string::npos) << run.errors;
        EXPECT_EQ(nvx::test::FolderSnapshot(c.folder), files) << c.folder;
    }
    // The link was not followed: the folder it points at still holds its archive.
    EXPECT_TRUE(fs::exists(linked.folder() + "/package.tar"));
    EXPECT_EQ(Snapshot(), before);
    fs::remove(link);
}

// A Vault that fills up part-way (here a file-size limit, as a small partition gives): the files
// already replaced are put back, the new ones are gone, the version stays.
TEST_F(Installer, AnInstallationThatFailsPartWayPutsTheVaultBack) {
    // BIG.BIN is 256 KiB, four times the 64 KiB limit set below, so its write fails after smaller
    // files may already be in place.
    Staging staging({{"DIAG/QMDIAG.EXE", "new diag"},
                     {"README.TXT", "new readme"},
                     {"nvx-package.json", R"({"remove": ["DIAG\\OLDTOOL.EXE"]})"},
                     {"DIAG/BIG.BIN", std::string(256 * 1024, 'b')}});
    const std::string before = Snapshot();
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG
    rlimit small = saved;
    // Only the soft limit is lowered, so setrlimit can raise it back to the saved value
    // afterwards.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const InstallResult result = InstallPackage(staging.folder());
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result.exitCode, kInstallError) << result.detail;
    EXPECT_NE(result.detail.find("BIG.BIN"), std::string::npos) << result.detail;
    // The snapshot matching means the version is still 4.1, the old tool is still there and the
    // replaced program holds its old text again.
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(vault.read("DIAG/QMDIAG.EXE"), "old diag");
    EXPECT_FALSE(fs::exists(staging.folder()));
}
