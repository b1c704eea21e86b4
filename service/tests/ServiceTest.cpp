// nvxd on a private system bus: the real service started by bus activation, the real Vault,
// engine and installer; polkit answered by python3-dbusmock.
#include <gtest/gtest.h>

#include <regex>

#include "ServiceWorld.h"
#include "nvxservice/BusBackend.h"
#include "nvxwin/texts/Texts.h"

namespace nvxservice::testing {
namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

const std::vector<std::string> kAllActions = {kActionRead, kActionModify, kActionSend, kActionUpdate};

struct ServiceTest : ServiceWorld {
    std::string TicketVersion(bool asRoot = false) {
        const Outcome ticket = Client({"ticket"}, asRoot);
        EXPECT_EQ(ticket.exitCode, 0) << ticket.out;
        return LastLine(ticket).value("version", "");
    }
    // A hive folder of the user nobody, as in their home.
    fs::path NobodysHive() {
        const fs::path hive = busFolder / "nobody-registry";
        fs::create_directories(hive);
        EXPECT_EQ(::chown(hive.c_str(), 65534, 65534), 0);
        return hive;
    }
};

// "ä" typed as UTF-8 is the firmware's Latin-1 "ä".
const std::string kPassword = "P\xc3\xa4ss 1";

TEST_F(ServiceTest, ARootCallerReadsWhatTheMachineHoldsWithoutAskingPolkit) {
    StartBus();
    Grant({});  // polkit would refuse everything
    const Outcome status = Client({"status"}, true);
    ASSERT_EQ(status.exitCode, 0) << status.out;
    const auto fields = LastLine(status);
    EXPECT_FALSE(fields["machine"]["identification"].get<std::string>().empty()) << status.out;
    EXPECT_EQ(fields["vault"], vault.string());
    EXPECT_EQ(fields["package"]["vault"], "4.2.0");

    const Outcome ticket = Client({"ticket"}, true);
    ASSERT_EQ(ticket.exitCode, 0) << ticket.out;
    EXPECT_TRUE(Contains(LastLine(ticket)["text"], "[Problem Description]")) << ticket.out;
    EXPECT_EQ(LastLine(ticket)["version"].get<std::string>().size(), 64u);
}

// Each method asks polkit for its own action; a refusal does nothing and says so.
TEST_F(ServiceTest, PolkitDecidesEachActionAndARefusedCallerChangesNothing) {
    StartBus();
    Grant({kActionRead});
    const std::string version = TicketVersion();
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(Client({"options"}).exitCode, 0);
    const std::string before = VaultSnapshot();

    const Outcome comments = Client({"save-comments", version, "symptom=It beeps."});
    EXPECT_EQ(comments.exitCode, 4) << comments.out;
    EXPECT_EQ(LastLine(comments)["refusal"], "NotAuthorized");
    // The rights message, then polkit's reason.
    EXPECT_EQ(LastLine(comments)["text"],
              nvxwin::LoadText(nvxwin::txt::kMsgMustBeAdministrator) + "\n(polkit: the action " +
                  kActionModify +
                  " was not authorized: no password given, a wrong one, or not for this user)");
    const Outcome send = Client({"send"});
    EXPECT_EQ(LastLine(send)["refusal"], "NotAuthorized") << send.out;
    const Outcome update = Client({"update-package"});
    EXPECT_EQ(LastLine(update)["refusal"], "NotAuthorized") << update.out;
    EXPECT_TRUE(VaultSnapshot() == before) << "the Vault changed";
    EXPECT_TRUE(fs::is_empty(mail)) << "a refused send sent mail";

    Grant({kActionModify});
    EXPECT_EQ(LastLine(Client({"status"}))["refusal"], "NotAuthorized");
    const Outcome allowed = Client({"save-comments", version, "symptom=It beeps."});
    ASSERT_EQ(allowed.exitCode, 0) << allowed.out;
    EXPECT_TRUE(Contains(nvx::test::ReadFile(vault / "qmsuppt.txt"), "It beeps.")) << "not saved";
}

// While polkit keeps a call waiting (a person typing the password), the caller's hook runs, so a
// window can repaint; the answer still arrives once polkit gives it.
TEST_F(ServiceTest, ACallWaitingForPolkitLetsTheCallerGoOnDrawing) {
    StartBus();
    Grant({kActionRead});
    HeldPolkit polkit(*this, {kActionRead});

    const fs::path output = busFolder / "waiting.out";
    auto client = StartClient({"--report-waits", "status"}, output, false);
    ASSERT_TRUE(
        WaitFor([&] { return Contains(nvx::test::ReadFile(output), "waiting"); }, std::chrono::seconds(30)))
        << nvx::test::ReadFile(output);
    // The call cannot end before polkit answers: the report came from inside it.
    ASSERT_TRUE(WaitFor([&] { return polkit.Holding(); }, std::chrono::seconds(30)));
    polkit.Answer();
    EXPECT_EQ(client->Wait(), 0);
    const std::string out = nvx::test::ReadFile(output);
    EXPECT_EQ(nlohmann::json::parse(out.substr(out.rfind('\n', out.size() - 2) + 1))["vault"], vault.string())
        << out;
}

// A caller whose password polkit is waiting for holds up nobody: the worker and every other caller
// go on. A caller that leaves meanwhile withdraws its call: polkit's late yes does nothing.
TEST_F(ServiceTest, ACallerWaitingForPolkitHoldsUpNobodyAndLeavingWithdrawsTheCall) {
    StartBus();
    Grant(kAllActions);
    const std::string version = TicketVersion(true);
    ASSERT_FALSE(version.empty());
    HeldPolkit polkit(*this, {kActionModify});

    auto waiting = StartClient({"--interactive", "save-comments", version, "symptom=Left behind."},
                               busFolder / "waiting.out", false);
    ASSERT_TRUE(WaitFor([&] { return polkit.Holding(); }, std::chrono::seconds(30)));
    // Root, and nobody's own read, are answered while polkit still waits.
    const fs::path rootOut = busFolder / "root.out";
    auto root = StartClient({"status"}, rootOut, true);
    ASSERT_TRUE(WaitFor([&] { return Contains(nvx::test::ReadFile(rootOut), "\"vault\""); },
                        std::chrono::seconds(20)))
        << "root's status waited for another caller's polkit question";
    EXPECT_EQ(root->Wait(), 0);
    EXPECT_EQ(Client({"status"}).exitCode, 0);

    // The waiting caller is killed; once the bus has seen it go, polkit says yes: nothing is saved.
    auto connection = Connect();
    auto bus = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    std::vector<std::string> names;
    bus->callMethod("ListNames").onInterface("org.freedesktop.DBus").storeResultsTo(names);
    std::string waitingName;
    for (const auto& name : names) {
        std::uint32_t pid = 0;
        try {
            bus->callMethod("GetConnectionUnixProcessID")
                .onInterface("org.freedesktop.DBus")
                .withArguments(name)
                .storeResultsTo(pid);
        } catch (const sdbus::Error&) {
            continue;
        }
        if (static_cast<pid_t>(pid) == waiting->pid())
            waitingName = name;
    }
    ASSERT_FALSE(waitingName.empty());
    ASSERT_EQ(::kill(waiting->pid(), SIGKILL), 0);
    EXPECT_EQ(waiting->Wait(), 128 + SIGKILL);
    ASSERT_TRUE(WaitFor(
        [&] {
            bool owned = true;
            bus->callMethod("NameHasOwner")
                .onInterface("org.freedesktop.DBus")
                .withArguments(waitingName)
                .storeResultsTo(owned);
            return !owned;
        },
        std::chrono::seconds(10)));
    polkit.Answer();
    EXPECT_EQ(TicketVersion(true), version);
    EXPECT_FALSE(Contains(nvx::test::ReadFile(vault / "qmsuppt.txt"), "Left behind."));
}

// One caller's calls are worked in the order they came, also when polkit answers the later one
// first: a read sent right after a save sees the save.
TEST_F(ServiceTest, OneCallersCallsAreWorkedInTheOrderTheyCame) {
    StartBus();
    Grant(kAllActions);
    const std::string version = TicketVersion(true);
    HeldPolkit polkit(*this, {kActionModify});
    const fs::path output = busFolder / "pipelined.out";
    auto client = StartClient({"save-then-read", version, "Saved first."}, output, false);
    ASSERT_TRUE(
        WaitFor([&] { return Contains(nvx::test::ReadFile(output), "sent"); }, std::chrono::seconds(30)));
    ASSERT_TRUE(WaitFor([&] { return polkit.Holding(); }, std::chrono::seconds(30)));
    polkit.Answer();
    ASSERT_EQ(client->Wait(), 0) << nvx::test::ReadFile(output);
    const std::string out = nvx::test::ReadFile(output);
    const auto last = nlohmann::json::parse(out.substr(out.rfind('\n', out.size() - 2) + 1));
    EXPECT_EQ(last["order"], nlohmann::json::array({"saved", "read"})) << out;
    EXPECT_TRUE(Contains(last["text"], "Saved first.")) << out;
}

TEST_F(ServiceTest, ACallerCannotPassForRoot) {
    StartBus();
    Grant({});
    // What a caller says about itself is no option.
    {
        auto connection = sdbus::createSessionBusConnectionWithAddress(address);
        auto service = sdbus::createProxy(*connection, kBusName, kObjectPath);
        std::map<std::string, std::string> status;
        EXPECT_THROW(service->callMethod("GetStatus")
                         .onInterface(kInterface)
                         .withArguments(std::map<std::string, sdbus::Variant>{{"uid", sdbus::Variant(0u)}})
                         .storeResultsTo(status),
                     sdbus::Error);
    }
    // As nobody, every action is polkit's to grant, and it grants none.
    const Outcome status = Client({"status"});
    EXPECT_EQ(LastLine(status)["refusal"], "NotAuthorized") << status.out;
    // Nobody may own the service's name and answer in its place.
    const Outcome impostor = Client({"own-name"});
    EXPECT_EQ(impostor.exitCode, 4);
    EXPECT_TRUE(Contains(LastLine(impostor).value("refusal", ""), "AccessDenied")) << impostor.out;
    // A job of root's cannot be cancelled by another caller.
    Grant(kAllActions);
    const fs::path output = busFolder / "root-job.out";
    auto rootJob = StartClient({"update-package"}, output);
    ASSERT_TRUE(
        WaitFor([&] { return Contains(nvx::test::ReadFile(output), "step"); }, std::chrono::seconds(30)));
    const Outcome cancel = Client({"cancel", "/com/quorvan_miradex/Norvex1/jobs/1"});
    EXPECT_EQ(LastLine(cancel)["refusal"], "NotAuthorized") << cancel.out;
    EXPECT_EQ(rootJob->Wait(), 0);
    EXPECT_EQ(nlohmann::json::parse(
                  nvx::test::ReadFile(output).substr(nvx::test::ReadFile(output).rfind("{\"code\"")))["code"],
              0);
}

TEST_F(ServiceTest, BadArgumentsAreRefusedClearlyAndChangeNothing) {
    StartBus();
    Grant(kAllActions);
    const std::string ticketVersion = TicketVersion();
    const std::string optionsVersion = LastLine(Client({"options"}))["version"];
    const std::string before = VaultSnapshot();
    const struct {
        std::vector<std::string> args;
        std::string reason;
    } cases[] = {
        {{"save-comments", ticketVersion, "colour=red"}, "no comment field"},
        {{"save-comments", "12", "symptom=x"}, "version"},
        {{"save-comments", ticketVersion, "symptom=[Problem Description]"}, "Problem Description"},
        {{"save-comments", ticketVersion, "symptom=caf\xc3\xa9"}, "symptom"},
        {{"save-comments", ticketVersion}, "no comment field"},
        {{"save-options", optionsVersion, "port=12a"}, "port: digits only"},
        {{"save-options", optionsVersion, "connection=modem"}, "connection: lan or dial-up"},
        {{"save-options", optionsVersion, "color=blue"}, "no option"},
        {{"save-options", optionsVersion, "url=" + std::string(5000, 'x')}, "too long"},
        {{"check-kind", "firmware"}, "bios"},
    };
    for (const auto& c : cases) {
        const Outcome run = Client(c.args);
        EXPECT_EQ(LastLine(run)["refusal"], "InvalidArgument") << c.args[0] << " " << run.out;
        EXPECT_TRUE(Contains(LastLine(run).value("text", ""), c.reason)) << run.out;
        EXPECT_TRUE(Contains(LastLine(run).value("text", ""), "nothing was changed")) << run.out;
    }
    EXPECT_TRUE(VaultSnapshot() == before) << "the Vault changed";
}

// Two clients read the same ticket; the first save wins, the second is told and loses nothing:
// it reads again and saves on top.
TEST_F(ServiceTest, TwoClientsSavingTheSameFileNeitherUndoesTheOther) {
    StartBus();
    Grant(kAllActions);
    const std::string read = TicketVersion();
    const std::string optionsRead = LastLine(Client({"options"}))["version"];
    ASSERT_EQ(Client({"save-comments", read, "symptom=First writer."}).exitCode, 0);
    const Outcome second = Client({"save-comments", read, "other=Second writer."});
    EXPECT_EQ(LastLine(second)["refusal"], "Changed") << second.out;
    EXPECT_TRUE(Contains(LastLine(second)["text"], "changed since")) << second.out;
    const std::string ticket = nvx::test::ReadFile(vault / "qmsuppt.txt");
    EXPECT_TRUE(Contains(ticket, "First writer.") && !Contains(ticket, "Second writer.")) << ticket;

    ASSERT_EQ(Client({"save-comments", TicketVersion(), "other=Second writer."}).exitCode, 0);
    const std::string both = nvx::test::ReadFile(vault / "qmsuppt.txt");
    EXPECT_TRUE(Contains(both, "First writer.") && Contains(both, "Second writer.")) << both;

    ASSERT_EQ(Client({"save-options", optionsRead, "sender=first@example.com"}).exitCode, 0);
    EXPECT_EQ(LastLine(Client({"save-options", optionsRead, "recipient=second@example.com"}))["refusal"],
              "Changed");
    EXPECT_EQ(LastLine(Client({"options"}))["values"]["sender"], "first@example.com");
}

TEST_F(ServiceTest, JobsReportProgressAndEndWithTheirOutcome) {
    StartBus();
    Grant(kAllActions);
    const Outcome send = Client({"send"});
    ASSERT_EQ(send.exitCode, 0) << send.out;
    EXPECT_EQ(LastLine(send)["code"], 0) << send.out;
    EXPECT_TRUE(Contains(send.out, "\"progress\"")) << send.out;
    EXPECT_FALSE(fs::is_empty(mail)) << "nothing was sent";

    const Outcome update = Client({"update-package"});
    ASSERT_EQ(LastLine(update)["code"], 0) << update.out;
    EXPECT_EQ(LastLine(update)["fields"]["vault"], "4.3.0");
}

TEST_F(ServiceTest, ACancelledDownloadLeavesTheVault) {
    StartBus(30, {"/bios/R0116.BIN=stall:65536"});
    Grant(kAllActions);
    const std::string before = VaultSnapshot();
    const Outcome run = Client({"--cancel-at-progress", "download-bios"});
    EXPECT_EQ(LastLine(run)["code"], 5) << run.out;
    EXPECT_EQ(LastLine(run)["text"], nvxwin::LoadText(nvxwin::txt::kMsgProcessInterrupted));
    EXPECT_TRUE(VaultSnapshot() == before) << "the Vault changed";
}

// Scheduling and the restart are the update action: a caller polkit refuses schedules nothing and
// restarts nothing; one it allows gets the firmware's answer to the password.
TEST_F(ServiceTest, TheOffLineRunIsScheduledOnlyForAnAllowedCallerWithTheFirmwaresPassword) {
    StartBus();
    ASSERT_EQ(LastLine(Client({"download-bios"}, true))["code"], 0);
    SetBIOSPassword("P\xc3\xa4ss 1");
    const std::string before = VaultSnapshot();

    Grant({kActionRead});
    EXPECT_EQ(LastLine(Client({"password-needed"}))["needed"], true);
    const Outcome plan = Client({"flash-plan"});
    EXPECT_EQ(LastLine(plan)["can_update"], true) << plan.out;
    EXPECT_TRUE(Contains(LastLine(plan)["confirmation"], "AC adapter")) << plan.out;
    for (const auto& refused :
         {std::vector<std::string>{"schedule", "bios", kPassword},
          std::vector<std::string>{"schedule", "ticket", ""}, std::vector<std::string>{"restart"}}) {
        const Outcome run = Client(refused);
        EXPECT_EQ(LastLine(run)["refusal"], "NotAuthorized") << refused[0] << " " << run.out;
    }

    Grant(kAllActions);
    const Outcome wrong = Client({"schedule", "bios", "P\xc3\xa4ss 2"});
    EXPECT_EQ(LastLine(wrong)["code"], 1) << wrong.out;
    EXPECT_EQ(LastLine(wrong)["text"], nvxwin::LoadText(nvxwin::txt::kMsgInvalidPassword));
    for (const auto& bad : {std::vector<std::string>{"schedule", "bios", "\xe2\x82\xac uro"},
                            std::vector<std::string>{"schedule", "bios", std::string(300, 'x')}}) {
        const Outcome run = Client(bad);
        EXPECT_EQ(LastLine(run)["refusal"], "InvalidArgument") << run.out;
        EXPECT_TRUE(Contains(LastLine(run).value("text", ""), "nothing was changed")) << run.out;
    }
    EXPECT_TRUE(VaultSnapshot() == before) << "the Vault changed";
    EXPECT_EQ(Restarts(), 0);

    const Outcome right = Client({"schedule", "bios", kPassword});
    ASSERT_EQ(LastLine(right)["code"], 0) << right.out;
    EXPECT_EQ(LastLine(right)["fields"]["scheduled"], "true");
    EXPECT_FALSE(VaultSnapshot() == before) << "nothing was scheduled";
    EXPECT_EQ(Client({"restart"}).exitCode, 0);
    EXPECT_EQ(Restarts(), 1);
}

// nvx as a user: the BIOS update and the ticket refresh through the service, the password with
// "ä" as typed, the RunOnce entry in the user's own hive, written by the user.
TEST_F(ServiceTest, NvxUpdatesTheBiosAndRefreshesTheTicketAsAUser) {
    StartBus();
    Grant(kAllActions);
    SetBIOSPassword("P\xc3\xa4ss 1");
    const fs::path hive = NobodysHive();
    const std::vector<std::string> env = {"NVX_USER_REGISTRY=" + hive.string()};

    const Outcome noPassword = NvxOnBus({"bios", "update", "--yes"}, false, env);
    EXPECT_EQ(noPassword.exitCode, 2) << noPassword.err;
    EXPECT_TRUE(Contains(noPassword.err, "--password-stdin")) << noPassword.err;
    const Outcome bios =
        NvxOnBus({"bios", "update", "--yes", "--password-stdin", "--json"}, false, env, {}, kPassword + "\n");
    ASSERT_EQ(bios.exitCode, 0) << bios.out << bios.err;
    EXPECT_EQ(bios.Result()["restarting"], true);
    EXPECT_EQ(Restarts(), 1);
    struct stat info {};
    ASSERT_EQ(::stat((hive / "HKCU.reg").c_str(), &info), 0) << "no RunOnce entry";
    EXPECT_EQ(info.st_uid, 65534u) << "the hive is not the user's";
    EXPECT_TRUE(Contains(nvx::test::ReadFile(hive / "HKCU.reg"), "NvxWin"));

    const Outcome ticket =
        NvxOnBus({"ticket", "refresh", "--yes", "--password-stdin"}, false, env, {}, kPassword + "\n");
    ASSERT_EQ(ticket.exitCode, 0) << ticket.err;
    EXPECT_EQ(Restarts(), 2);
    EXPECT_TRUE(Contains(nvx::test::ReadFile(hive / "HKCU.reg"), "VIEWST"));

    // Refused by polkit: exit 4 with the reason, and nothing scheduled or restarted.
    Grant({kActionRead});
    const std::string before = VaultSnapshot();
    const Outcome refused =
        NvxOnBus({"ticket", "refresh", "--yes", "--password-stdin"}, false, env, {}, kPassword + "\n");
    EXPECT_EQ(refused.exitCode, 4) << refused.err;
    EXPECT_TRUE(Contains(refused.err, nvxwin::LoadText(nvxwin::txt::kMsgMustBeAdministrator).substr(0, 20)))
        << refused.err;
    EXPECT_TRUE(VaultSnapshot() == before) << "the Vault changed";
    EXPECT_EQ(Restarts(), 2);
}

// A property of a job, read by root; an empty variant when it cannot be read.
sdbus::Variant JobProperty(ServiceWorld& world, int number, const char* name) {
    try {
        auto connection = world.Connect();
        auto job = sdbus::createProxy(*connection, kBusName, kJobPathPrefix + std::to_string(number));
        return job->getProperty(name).onInterface(kJobInterface);
    } catch (const sdbus::Error&) {
        return {};
    }
}

bool JobDone(ServiceWorld& world, int number) {
    const sdbus::Variant done = JobProperty(world, number, "Done");
    return done.containsValueOfType<bool>() && done.get<bool>();
}

// A client that goes away cancels its download; once the installer runs, the package is
// installed whole.
TEST_F(ServiceTest, AClientKilledDuringAnUpdateLeavesThePackageUntouchedOrWhole) {
    StartBus(30, {"/nvx/nvx-4.3.0.tar=slow:20000"});
    Grant(kAllActions);
    const std::string before = VaultSnapshot();
    const fs::path output = busFolder / "update.out";
    {
        auto client = StartClient({"update-package"}, output);
        ASSERT_TRUE(WaitFor([&] { return Contains(nvx::test::ReadFile(httpLog), "nvx-4.3.0.tar"); },
                            std::chrono::seconds(30)));
        ::kill(client->pid(), SIGKILL);
        client->Wait();
    }
    ASSERT_TRUE(WaitFor([&] { return JobDone(*this, 1); }, std::chrono::seconds(30)));
    EXPECT_EQ(JobProperty(*this, 1, "Code").get<std::int32_t>(), 5) << "the download was not cancelled";
    EXPECT_TRUE(VaultSnapshot() == before) << "a cancelled download changed the Vault";

    const std::string installing = nvxwin::LoadText(nvxwin::txt::kMsgProcessingFiles);
    {
        auto client = StartClient({"update-package"}, output);
        ASSERT_TRUE(WaitFor([&] { return Contains(nvx::test::ReadFile(output), installing); },
                            std::chrono::seconds(40)));
        ::kill(client->pid(), SIGKILL);
        client->Wait();
    }
    ASSERT_TRUE(WaitFor([&] { return JobDone(*this, 2); }, std::chrono::seconds(30)));
    EXPECT_EQ(JobProperty(*this, 2, "Code").get<std::int32_t>(), 0)
        << JobProperty(*this, 2, "Text").get<std::string>();
    EXPECT_TRUE(Contains(nvx::test::ReadFile(vault / "DIAG" / "QMDIAG.EXE"), "4.3.0"))
        << "the installer was cut short";
    EXPECT_EQ(LastLine(Client({"status"}, true))["package"]["vault"], "4.3.0");
}

// nvx run by a user: through the service, refused in the user's own language, and the saved
// copy of the ticket is the user's file.
TEST_F(ServiceTest, NvxRunByAUserGoesThroughTheService) {
    StartBus();
    Grant({kActionRead});
    const Outcome status = NvxOnBus({"status", "--json"}, false);
    ASSERT_EQ(status.exitCode, 0) << status.out << status.err;
    EXPECT_EQ(status.Result()["package"]["vault"], "4.2.0") << status.out;

    const fs::path home = busFolder / "home";
    fs::create_directories(home);
    ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);
    const Outcome save = NvxOnBus({"ticket", "save", "t.txt"}, false, {}, home);
    ASSERT_EQ(save.exitCode, 0) << save.err;
    struct stat info {};
    ASSERT_EQ(::stat((home / "t.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u) << "the copy is not the user's";
    EXPECT_EQ(nvx::test::ReadFile(home / "t.txt"), nvx::test::ReadFile(vault / "qmsuppt.txt") + "\r\n");

    Grant({});
    const Outcome refused = NvxOnBus({"status"}, false, {"LC_ALL=de_DE.UTF-8"});
    EXPECT_EQ(refused.exitCode, 4) << refused.err;
    nvxwin::SetLanguageIndex(nvxwin::kGerman);
    const std::string german = nvxwin::LoadText(nvxwin::txt::kMsgMustBeAdministrator);
    nvxwin::SetLanguageIndex(nvxwin::kEnglish);
    EXPECT_TRUE(Contains(refused.err, german.substr(0, 20))) << refused.err;
    const Outcome options = NvxOnBus({"options", "set", "sender=x@example.org"}, false);
    EXPECT_EQ(options.exitCode, 4) << options.err;
}

// Ctrl-C in nvx cancels the service's job: exit 5, nothing changed.
TEST_F(ServiceTest, SigintInNvxCancelsTheServicesJob) {
    StartBus(30, {"/bios/R0116.BIN=stall:65536"});
    const std::string before = VaultSnapshot();
    auto nvx = StartNvx({"bios", "download", "--json"}, true);
    ASSERT_TRUE(WaitFor([&] { return Contains(nvx::test::ReadFile(httpLog), "R0116.BIN"); },
                        std::chrono::seconds(30)));
    ::kill(nvx->pid(), SIGINT);
    EXPECT_EQ(nvx->Wait(), 5) << nvx::test::ReadFile(busFolder / "nvx.out");
    ASSERT_TRUE(WaitFor([&] { return JobDone(*this, 1); }, std::chrono::seconds(10)))
        << "not the service's job";
    EXPECT_EQ(JobProperty(*this, 1, "Code").get<std::int32_t>(), 5);
    EXPECT_TRUE(VaultSnapshot() == before) << "the Vault changed";
}

// Stopped (a package upgrade or removal), the service cancels what may be cancelled, tells its
// callers and leaves the bus.
TEST_F(ServiceTest, SigtermCancelsTheDownloadAndTheServiceLeaves) {
    StartBus(30, {"/bios/R0116.BIN=stall:65536"});
    Grant(kAllActions);
    const std::string before = VaultSnapshot();
    const fs::path output = busFolder / "download.out";
    auto client = StartClient({"download-bios"}, output);
    ASSERT_TRUE(WaitFor([&] { return Contains(nvx::test::ReadFile(httpLog), "R0116.BIN"); },
                        std::chrono::seconds(30)));
    std::uint32_t pid = 0;
    {
        auto connection = Connect();
        auto bus = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
        bus->callMethod("GetConnectionUnixProcessID")
            .onInterface("org.freedesktop.DBus")
            .withArguments(std::string(kBusName))
            .storeResultsTo(pid);
    }
    ASSERT_GT(pid, 0u);
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    EXPECT_EQ(client->Wait(), 0);
    const std::string out = nvx::test::ReadFile(output);
    EXPECT_EQ(nlohmann::json::parse(out.substr(out.rfind("{\"code\""))).value("code", -1), 5) << out;
    EXPECT_TRUE(WaitFor([&] { return !ServiceRunning(); }, std::chrono::seconds(10))) << "still running";
    EXPECT_TRUE(VaultSnapshot() == before) << "the Vault changed";
}

TEST_F(ServiceTest, TheServiceLeavesWhenIdleAndTheNextCallStartsItAgain) {
    StartBus(1);
    ASSERT_EQ(Client({"status"}, true).exitCode, 0);
    EXPECT_TRUE(WaitFor([&] { return !ServiceRunning(); }, std::chrono::seconds(20))) << "still running";
    EXPECT_EQ(Client({"status"}, true).exitCode, 0);
}

// A call whose polkit question is open is work in hand: the service does not leave meanwhile, and
// the call is answered once polkit is.
TEST_F(ServiceTest, TheServiceStaysWhileAPolkitQuestionIsOpen) {
    StartBus(1);
    Grant(kAllActions);
    const std::string version = TicketVersion(true);
    HeldPolkit polkit(*this, {kActionModify});
    const fs::path output = busFolder / "held.out";
    auto client = StartClient({"save-comments", version, "symptom=Asked at length."}, output, false);
    ASSERT_TRUE(WaitFor([&] { return polkit.Holding(); }, std::chrono::seconds(30)));
    // Three times the idle time.
    EXPECT_FALSE(WaitFor([&] { return !ServiceRunning(); }, std::chrono::seconds(3)))
        << "left while polkit asked";
    polkit.Answer();
    EXPECT_EQ(client->Wait(), 0) << nvx::test::ReadFile(output);
    EXPECT_TRUE(Contains(nvx::test::ReadFile(vault / "qmsuppt.txt"), "Asked at length."));
}

// What the service answers to Introspect is what the XML in the tree writes down.
TEST_F(ServiceTest, TheServiceOffersTheMethodsItsInterfaceFileDescribes) {
    StartBus();
    auto connection = Connect();
    auto service = sdbus::createProxy(*connection, kBusName, kObjectPath);
    std::string xml;
    service->callMethod("Introspect").onInterface("org.freedesktop.DBus.Introspectable").storeResultsTo(xml);
    const std::string written =
        nvx::test::ReadFile(NVX_SOURCE_DIR "/service/dbus/com.quorvan_miradex.Norvex1.xml");
    const std::regex method("<method name=\"([A-Za-z]+)\"");
    int count = 0;
    for (auto it = std::sregex_iterator(written.begin(), written.end(), method); it != std::sregex_iterator();
         ++it) {
        if ((*it)[1] == "Cancel")
            continue;  // the job's
        ++count;
        EXPECT_TRUE(Contains(xml, "<method name=\"" + (*it)[1].str() + "\"")) << (*it)[1];
    }
    EXPECT_GT(count, 5);
}

}  // namespace
}  // namespace nvxservice::testing
