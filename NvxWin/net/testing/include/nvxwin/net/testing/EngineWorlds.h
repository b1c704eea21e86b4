#pragma once
// The engines that the transfer tests drive, each from a private program folder of its own (so
// that a self-update never replaces the build's programs): the scripted stand-in, which answers
// each action with the next line of a file, and the build's real engine and installer against a
// loopback update server with a catalog signed by a key made for the test.
#include <filesystem>
#include <string>
#include <vector>

#include "nvx/qmvault/TempVault.h"
#include "nvx/smbios/testing/Fixture.h"
#include "nvx/synapse/testing/UpdateServer.h"
#include "nvx/system/Paths.h"
#include "nvx/test/TempDir.h"

namespace nvxwin::testing {

// fake_synapse.sh as the engine; it logs every command it receives.
struct ScriptedEngine {
    ScriptedEngine() {
        std::filesystem::copy_file(NVX_FAKE_SYNAPSE, bin.path() / "Synapse");
        std::filesystem::permissions(bin.path() / "Synapse", std::filesystem::perms::owner_all);
    }
    // The answers of the coming actions, one protocol line each.
    void Answers(const std::vector<std::string>& lines) const {
        std::string text;
        for (const auto& line : lines) text += line + "\n";
        nvx::test::WriteFile(work / "answers", text);
    }
    // The commands the engine received; empty when no engine ran.
    std::string Log() const { return nvx::test::ReadFile(work / "commands.log"); }

    nvx::test::TempDir bin, work;
    nvx::test::ScopedEnv binDir{"NVX_BIN_DIR", bin.path().string()};
    nvx::test::ScopedEnv answers{"FAKE_SYNAPSE_ANSWERS", (work / "answers").string()};
    nvx::test::ScopedEnv log{"FAKE_SYNAPSE_LOG", (work / "commands.log").string()};
};

// Offers on `server` the BIOS image QX.M1.14 (`image`) for the maker's notebook and the diagnostics
// package `packageVersion` for every machine, and publishes the signed catalog; gives its manifest.
inline nlohmann::json PublishNotebookUpdates(nvx::synapse::testing::UpdateServer& server,
                                             const std::string& image, const std::string& packageVersion) {
    const std::string packageFile = "nvx/nvx-" + packageVersion + ".tar";
    server.Add("bios/QXM114.BIN", image);
    server.AddPackage(packageFile, {{"DIAG/QMDIAG.EXE", "diagnostics " + packageVersion}});
    const nlohmann::json manifest = {
        {"format", 1},
        {"packages",
         {{{"type", 0},
           {"version", "QX.M1.14"},
           {"file", "bios/QXM114.BIN"},
           {"name", "QXM114.BIN"},
           {"machines", {{{"manufacturer", "Quorvan-Miradex"}, {"platformId", "2A"}}}}},
          {{"type", 1},
           {"version", packageVersion},
           {"file", packageFile},
           {"machines", {nlohmann::json::object()}}}}}};
    server.Publish(manifest);
    return manifest;
}

// The real engine on the maker's notebook; the server offers the BIOS image QX.M1.14 (`image`,
// `imageSize` bytes) for it and the diagnostics package 4.2 for every machine, and the Vault holds
// the diagnostics 4.1.
struct RealEngine {
    RealEngine(std::size_t imageSize, unsigned imageSeed)
        : image(nvx::synapse::testing::PatternBytes(imageSize, imageSeed)) {
        for (const char* program : {"Synapse", "nvx-install-package"})
            std::filesystem::copy_file(std::filesystem::path(buildBin) / program, bin.path() / program);
        UseMachine(nvx::smbios::testing::NotebookOfTheMaker());
        manifest = PublishNotebookUpdates(server, image, "4.2");
        server.Start();
        nvx::synapse::testing::WriteNetworkIni(vault.path(), server.CatalogUrl());
        vault.write("BIOS.INI", "[BIOS]\r\n");
        vault.write("flashbio/info.ini", "[Flash]\r\n");
        vault.write("QMDiags.ini", "[Description]\r\nVersion=4.1\r\n");
        vault.write("DIAG/QMDIAG.EXE", "diagnostics 4.1");
    }

    // The machine the engine finds in its SMBIOS tables.
    void UseMachine(const nvx::smbios::testing::Fixture& machine) const {
        nvx::test::WriteFile(machineDir / "machine.bin", machine.Dump());
    }

    const std::string buildBin = nvx::sys::ProgramFolder();
    nvx::test::TempDir bin, temp, machineDir;
    nvx::qmvault::TempVault vault;
    nvx::synapse::testing::UpdateServer server;
    std::string image;
    nlohmann::json manifest;
    nvx::test::ScopedEnv binDir{"NVX_BIN_DIR", bin.path().string()};
    nvx::test::ScopedEnv key{"NVX_UPDATE_KEY", server.publicKey().string()};
    nvx::test::ScopedEnv tmp{"TMPDIR", temp.path().string()};
    nvx::test::ScopedEnv stall{"NVX_SYNAPSE_STALL_SECONDS", "5"};
    nvx::test::ScopedEnv smbios{"NVX_SMBIOS", (machineDir / "machine.bin").string()};
};

}  // namespace nvxwin::testing
