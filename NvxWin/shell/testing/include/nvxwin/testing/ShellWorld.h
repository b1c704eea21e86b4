#pragma once
// What the window tests share: a QApplication (offscreen), a private world (the demo Vault,
// hives, an SMBIOS dump of a notebook of the maker, a working folder, a folder for the
// instance lock; the tests' system bus has no service), the in-process backend on that world, the scripted UI
// seam answering every question, and a fake system-support library that says "administrator" and records
// restarts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <filesystem>
#include <memory>
#include <string>

#include "nvx/qmvault/TempVault.h"
#include "nvx/smbios/testing/Fixture.h"
#include "nvx/test/TempDir.h"
#include "nvx/wsp/Library.h"
#include "nvxwin/forms/Commands.h"
#include "nvxwin/forms/FormSupport.h"
#include "nvxwin/forms/frmOptions.h"
#include "nvxwin/state/Backend.h"
#include "nvxwin/texts/Texts.h"
#include "nvxwin/ui/ScriptedUi.h"
#include "nvxwin/usecases/LocalBackend.h"

namespace nvxwin::testing {

namespace fs = std::filesystem;

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "NvxWin-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class FakeSystemSupport : public nvx::wsp::Library {
public:
    std::int32_t administrator = 1;
    int shutdowns = 0;
    bool restartCommandWorks = true;  // as the real one does: false when the restart command fails
    std::int32_t RunningAsAdministrator() override { return administrator; }
    bool Shutdown() override {
        ++shutdowns;
        return restartCommandWorks;
    }
};

class ScopedCurrentDir {
public:
    explicit ScopedCurrentDir(const fs::path& dir) : previous_(fs::current_path()) { fs::current_path(dir); }
    ~ScopedCurrentDir() {
        std::error_code ignored;
        fs::current_path(previous_, ignored);
    }

private:
    fs::path previous_;
};

struct ShellWorld : ::testing::Test {
    QApplication& app = App();
    nvx::qmvault::TempVault vault;
    nvx::test::TempDir dir;
    nvx::test::ScopedEnv machineHive{"NVX_REGISTRY", (dir / "machine").string()};
    nvx::test::ScopedEnv userHive{"NVX_USER_REGISTRY", (dir / "user").string()};
    nvx::test::ScopedEnv tmp{"TMPDIR", (dir / "tmp").string()};
    nvx::test::ScopedEnv runtime{"XDG_RUNTIME_DIR", (dir / "run").string()};
    nvx::test::ScopedEnv smbios{"NVX_SMBIOS", (dir / "smbios.bin").string()};
    nvx::test::ScopedEnv peers{"NVX_PEERS_DIR", (dir / "peers").string()};
    nvx::test::ScopedEnv locale{"LC_ALL", std::nullopt};
    nvx::test::ScopedEnv messages{"LC_MESSAGES", std::nullopt};
    nvx::test::ScopedEnv lang{"LANG", "C"};
    fs::path work = dir / "work";
    bool made = fs::create_directories(work) && fs::create_directories(dir / "tmp") &&
                fs::create_directories(dir / "run");
    ScopedCurrentDir cwd{work};
    std::shared_ptr<ui::ScriptedUi> ui = std::make_shared<ui::ScriptedUi>();
    std::shared_ptr<FakeSystemSupport> wsp = std::make_shared<FakeSystemSupport>();

    ShellWorld() {
        ui::SetUi(ui);
        nvx::wsp::SetBoundLibrary(wsp);
        SetBackend(std::make_shared<usecases::LocalBackend>());
        SetLanguageIndex(kEnglish);
        // Identification 02 48 41: a notebook of the maker with platform characters H and A.
        Machine(nvx::smbios::testing::NotebookOfTheMaker().Set(0, nvx::smbios::testing::kBiosVersion,
                                                               "HA.M1.12"));
    }
    ~ShellWorld() override {
        SetBackend(nullptr);
        ForgetWebVersions();
        forms::SetModalHook({});
        frmOptions::ResetFullEditFlag();
        nvx::wsp::ResetBoundLibrary();
        ui::SetUi(nullptr);
        SetLanguageIndex(kEnglish);
    }

    void Machine(const nvx::smbios::testing::Fixture& fixture) const {
        nvx::test::WriteFile(dir / "smbios.bin", fixture.Dump());
    }

    // The demo Vault of a notebook: support ticket, settings, readme and the rest.
    void DemoVault() const {
        const int rc = QProcess::execute("/usr/bin/python3", {QString(NVX_SOURCE_DIR "/demo/make-vault.py"),
                                                              QString::fromStdString(vault.path().string())});
        ASSERT_EQ(rc, 0) << "demo/make-vault.py failed";
    }
};

}  // namespace nvxwin::testing
