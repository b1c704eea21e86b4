// The real `nvx` binary against a real Vault folder, a loopback SMTP relay and a loopback update
// server: every command, the JSON output parsed, each exit code, SIGINT in the middle of a send
// and of a download, and the BIOS update scheduled with and without a BIOS password.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "NvxWorld.h"
#include "nvxcli/Output.h"
#include "nvxwin/vault/VaultSystem.h"

namespace nvxcli::testing {
namespace {

using nlohmann::json;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Arguments that a command refuses as a usage error, and a text the refusal must name.
struct Refusal {
    std::vector<std::string> args;
    const char* says;
};

// Each refusal of `command` ends with exit 2 and names what is wrong.
void ExpectRefused(NvxWorld& world, const std::vector<std::string>& command,
                   const std::vector<Refusal>& refusals) {
    for (const Refusal& refusal : refusals) {
        std::vector<std::string> args = command;
        args.insert(args.end(), refusal.args.begin(), refusal.args.end());
        const Outcome run = world.Nvx(args);
        EXPECT_EQ(run.exitCode, 2) << refusal.says;
        EXPECT_TRUE(Contains(run.err, refusal.says)) << run.err;
    }
}

// Progress events come before the one result, each within 0..1000.
void ExpectWellFormedEvents(const Outcome& run) {
    const auto events = run.Events();
    ASSERT_FALSE(events.empty());
    for (size_t i = 0; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i]["event"], "progress");
        EXPECT_GE(events[i]["value"].get<int>(), 0);
        EXPECT_LE(events[i]["value"].get<int>(), 1000);
        EXPECT_TRUE(events[i]["step"].is_string());
    }
    EXPECT_EQ(events.back()["event"], "result");
    EXPECT_EQ(events.back()["exit"], run.exitCode);
}

TEST_F(NvxWorld, StatusTicketAndOptionsShowTheDemoMachine) {
    Build();
    const Outcome status = Nvx({"status", "--json"});
    ASSERT_EQ(status.exitCode, 0) << status.err;
    const json result = status.Result();
    EXPECT_EQ(result["status"], "done");
    EXPECT_EQ(result["machine"]["system_type"], "MERIDIAN");
    EXPECT_EQ(result["machine"]["serial_number"], "CN20451234");
    EXPECT_EQ(result["machine"]["product"], "QM Meridian Notebook");
    EXPECT_EQ(result["machine"]["model"], "Meridian 8500");
    EXPECT_EQ(result["vault"], vault.string());
    EXPECT_EQ(result["package"]["vault"], "4.2.0");
    EXPECT_EQ(result["connection"]["connection"], "lan");
    EXPECT_EQ(result["connection"]["smtp-server"], "127.0.0.1:" + std::to_string(smtp->port()));

    const Outcome human = Nvx({"status"});
    EXPECT_EQ(human.exitCode, 0);
    EXPECT_TRUE(Contains(human.out, "CN20451234")) << human.out;
    // The identification as the support window shows it on a notebook: the id, "h" and the
    // characters of its last two pairs.
    const std::string id = result["machine"]["identification"];
    EXPECT_EQ(result["machine"]["identification_text"], nvxwin::IdentificationText(id, true));
    EXPECT_TRUE(Contains(human.out, id + "h (")) << human.out;

    // The viewer's text is the ticket file; Save As adds a closing CR LF, relative to where nvx
    // was started (not its private work folder).
    const std::string ticket = nvx::test::ReadFile(vault / "qmsuppt.txt");
    const Outcome show = Nvx({"ticket", "show", "--json"});
    ASSERT_EQ(show.exitCode, 0);
    EXPECT_EQ(show.Result()["text"].get<std::string>() + "\n", Output::Plain(ticket) + "\n");
    const Outcome save = Nvx({"ticket", "save", "copy.txt"});
    ASSERT_EQ(save.exitCode, 0) << save.err;
    EXPECT_EQ(nvx::test::ReadFile(cwd / "copy.txt"), ticket + "\r\n");
    // Links planted where the copy's temporary might be (its old fixed name, guessed random ones)
    // never carry the write elsewhere.
    const fs::path victim = dir / "victim";
    nvx::test::WriteFile(victim, "precious");
    for (const char* planted : {"planted.txt.part", "planted.txt.tmp.AAAAAA", "planted.txt.tmp.XXXXXX"})
        fs::create_symlink(victim, cwd / planted);
    const Outcome planted = Nvx({"ticket", "save", "planted.txt"});
    ASSERT_EQ(planted.exitCode, 0) << planted.err;
    EXPECT_EQ(nvx::test::ReadFile(victim), "precious");
    EXPECT_EQ(nvx::test::ReadFile(cwd / "planted.txt"), ticket + "\r\n");
    const Outcome unwritable = Nvx({"ticket", "save", "no/such/folder/copy.txt"});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_TRUE(Contains(unwritable.err, "no/such/folder/copy.txt")) << unwritable.err;

    const Outcome options = Nvx({"options", "show"});
    EXPECT_EQ(options.exitCode, 0);
    EXPECT_TRUE(Contains(options.out, "sender=owner@example.org\n")) << options.out;
}

TEST_F(NvxWorld, CommentsPassTheEditorsRulesOrNothingIsWritten) {
    Build();
    const std::string before = VaultSnapshot();
    ExpectRefused(*this, {"ticket", "comments"},
                  {
                      {{"--symptom", "caf\xc3\xa9"}, "7-bit"},
                      {{"--os", std::string(51, 'x')}, "longer than 50"},
                      {{"--other", "see [Problem Description]"}, "[Problem Description]"},
                      // One bad field among good ones writes none of them.
                      {{"--symptom", "Fan noise", "--applications", "Symptom: x"}, "Symptom:"},
                      {{}, "--symptom"},  // no option and no terminal for $EDITOR
                  });
    EXPECT_TRUE(VaultSnapshot() == before) << "the Vault changed";

    const Outcome saved =
        Nvx({"ticket", "comments", "--symptom", "Fan noise [loud]\nafter an hour", "--os", "Debian 12"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    const std::string ticket = nvx::test::ReadFile(vault / "qmsuppt.txt");
    EXPECT_TRUE(Contains(ticket, "Fan noise [loud]\r\nafter an hour")) << ticket;
    EXPECT_TRUE(Contains(ticket, "Debian 12"));
}

TEST_F(NvxWorld, OptionsSetFollowsTheDialogsRules) {
    Build();
    const std::string before = VaultSnapshot();
    ExpectRefused(*this, {"options", "set"},
                  {
                      {{"colour=blue"}, "KEY=VALUE"},
                      {{"port=80a"}, "digits only"},
                      {{"port=80800"}, "at most 4"},
                      {{"sender=\xe2\x82\xac@example.org"}, "Latin-1"},
                      {{"connection=modem"}, "lan or dial-up"},
                      {{"connection=dial-up", "proxy=proxy.example.org"}, "only on the LAN"},
                      {{"dialup-entry=Nowhere"}, "no dial-up entry"},
                      {{"sender=new@example.org", "url"}, "KEY=VALUE"},
                  });
    EXPECT_TRUE(VaultSnapshot() == before) << "the Vault changed";

    const Outcome set = Nvx({"options", "set", "sender=Jos\xc3\xa9@example.org", "proxy=proxy.example.org",
                             "port=3128", "--json"});
    ASSERT_EQ(set.exitCode, 0) << set.out << set.err;
    EXPECT_EQ(set.Result()["options"]["sender"], "Jos\xc3\xa9@example.org");
    const std::string ini = nvx::test::ReadFile(vault / "NETWORK.INI");
    EXPECT_TRUE(Contains(ini, "CUSTOMER_MAIL=Jos\xe9@example.org\r\n"))
        << ini;  // the Vault's single-byte text
    EXPECT_TRUE(Contains(ini, "HTTP_PROXY=proxy.example.org:3128\r\n")) << ini;
}

TEST_F(NvxWorld, SendMailsTheTicketOnlyWithAnAnswer) {
    Build();
    const Outcome unanswered = Nvx({"ticket", "send"});
    EXPECT_EQ(unanswered.exitCode, 2);
    EXPECT_TRUE(Contains(unanswered.err, "--yes")) << unanswered.err;
    EXPECT_FALSE(fs::exists(mail / "0001.eml"));

    const Outcome sent = Nvx({"ticket", "send", "--yes", "--json"});
    ASSERT_EQ(sent.exitCode, 0) << sent.out << sent.err;
    ExpectWellFormedEvents(sent);
    EXPECT_EQ(sent.Events().size() > 2, true);
    ASSERT_TRUE(fs::exists(mail / "0001.eml"));
    const auto received = nvx::test::ReadReceivedMail(mail / "0001.eml", dir / "read");
    EXPECT_TRUE(Contains(received.subject, "SN=CN20451234")) << received.subject;
    EXPECT_TRUE(Contains(received.body, "Norvex Support Ticket")) << received.body;
}

// A ticket of hundreds of megabytes is damaged or planted: refused before it is read, with the
// limit in the reason, and never mailed.
TEST_F(NvxWorld, AnOversizedTicketIsRefusedAndNeverSent) {
    Build();
    fs::resize_file(vault / "qmsuppt.txt", 200 * 1024 * 1024);  // sparse: no real 200 MB written
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"ticket", "show"}, std::vector<std::string>{"ticket", "send", "--yes"}}) {
        const Outcome run = Nvx(args);
        EXPECT_NE(run.exitCode, 0) << args[1];
        EXPECT_TRUE(Contains(run.err, "more than the 4 MiB a Vault text file may hold"))
            << args[1] << run.err;
    }
    EXPECT_FALSE(fs::exists(mail / "0001.eml"));
}

TEST_F(NvxWorld, ARefusedSendFailsWithTheRelaysReason) {
    Build("reject-rcpt");
    const Outcome run = Nvx({"ticket", "send", "--yes"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Contains(run.err, "Send support ticket failed.")) << run.err;
    EXPECT_TRUE(Contains(run.err, "550")) << run.err;
}

TEST_F(NvxWorld, SigintDuringASendCancelsWithinASecondAndLeavesTheVault) {
    Build("stall-data");
    const std::string before = VaultSnapshot();
    const Outcome run = NvxInterrupted({"ticket", "send", "--yes", "--json"},
                                       [&] { return fs::exists(mail / "stalled-data"); });
    EXPECT_EQ(run.exitCode, 5) << run.out << run.err;
    EXPECT_LT(run.seconds, 1.0);
    EXPECT_EQ(run.Result()["status"], "cancelled");
    EXPECT_TRUE(VaultSnapshot() == before) << "the Vault changed";
}

TEST_F(NvxWorld, BiosAndPackageCommandsReachTheUpdateServer) {
    Build();
    const Outcome info = Nvx({"bios", "info", "--json"});
    ASSERT_EQ(info.exitCode, 0) << info.out << info.err;
    ExpectWellFormedEvents(info);
    EXPECT_EQ(info.Result()["bios"]["web"], "R0116");
    EXPECT_EQ(info.Result()["bios"]["vault"], "Not available");

    const Outcome offline = Nvx({"bios", "info", "--offline"});
    EXPECT_EQ(offline.exitCode, 0);
    EXPECT_TRUE(Contains(offline.out, "QX.M1.12")) << offline.out;

    const Outcome download = Nvx({"bios", "download"});
    ASSERT_EQ(download.exitCode, 0) << download.err;
    EXPECT_TRUE(Contains(download.out, "R0116")) << download.out;
    EXPECT_EQ(Nvx({"bios", "info", "--offline", "--json"}).Result()["bios"]["vault"], "R0116");

    const Outcome packageInfo = Nvx({"package", "info", "--json"});
    ASSERT_EQ(packageInfo.exitCode, 0) << packageInfo.err;
    EXPECT_EQ(packageInfo.Result()["package"]["web"], "4.3.0");
    EXPECT_EQ(Nvx({"package", "update"}).exitCode, 2);  // a question without --yes or a terminal
    const Outcome update = Nvx({"package", "update", "--yes", "--json"});
    ASSERT_EQ(update.exitCode, 0) << update.out << update.err;
    EXPECT_EQ(update.Result()["package"]["vault"], "4.3.0");
}

TEST_F(NvxWorld, SigintDuringADownloadCancelsWithinASecondAndLeavesTheVault) {
    Build("keep", {"/bios/R0116.BIN=stall:65536"});
    const std::string before = VaultSnapshot();
    const Outcome run = NvxInterrupted({"bios", "download", "--json"},
                                       [&] { return Contains(nvx::test::ReadFile(httpLog), "R0116.BIN"); });
    EXPECT_EQ(run.exitCode, 5) << run.out << run.err;
    EXPECT_LT(run.seconds, 1.0);
    EXPECT_TRUE(VaultSnapshot() == before) << "the Vault changed";
}

// Ctrl-C or a kill sent to the whole job reaches the engine too: it aborts, removes its partial
// download, and nvx ends cancelled.
TEST_F(NvxWorld, TheTerminalsSignalsToTheJobCancelADownloadAndLeaveNoPartialFile) {
    for (const int signal : {SIGINT, SIGTERM}) {
        Build("keep", {"/bios/R0116.BIN=stall:65536"});
        const auto requests = [&] {
            const std::string log = nvx::test::ReadFile(httpLog);
            std::size_t count = 0;
            for (auto at = log.find("R0116.BIN"); at != std::string::npos; at = log.find("R0116.BIN", at + 1))
                ++count;
            return count;
        };
        const std::size_t before = requests();
        const Outcome run = NvxInterrupted(
            {"bios", "download", "--json"}, [&] { return requests() > before; }, signal, true);
        EXPECT_EQ(run.exitCode, 5) << signal << run.out << run.err;
        EXPECT_EQ(run.Result()["status"], "cancelled") << signal;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_NE(entry.path().filename().string().rfind("nvx-", 0), 0u) << entry.path() << " stayed";
    }
}

// The processes of session `session` still running (zombies aside).
std::vector<pid_t> SessionMembers(pid_t session) {
    std::vector<pid_t> members;
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string stat;
        std::getline(std::ifstream(it->path() / "stat"), stat);
        const auto close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(stat.substr(close + 2));
        char state = 0;
        pid_t parent = 0, group = 0, member = 0;
        fields >> state >> parent >> group >> member;
        if (member == session && state != 'Z')
            members.push_back(std::stoi(name));
    }
    return members;
}

// A terminal's Ctrl-C reaches the whole foreground group: nvx cancels, while the engine (in a
// group of its own) ends the transfer as asked instead of dying in the middle of it.
TEST_F(NvxWorld, CtrlCAtTheTerminalCancelsADownload) {
    Build("keep", {"/bios/R0116.BIN=stall:65536"});
    const std::string before = VaultSnapshot();
    const pid_t pid = StartUnderTerminal({"bios", "download", "--json"});
    ASSERT_TRUE(WaitFor([&] { return Contains(nvx::test::ReadFile(httpLog), "R0116.BIN"); },
                        std::chrono::seconds(30)));
    PressCtrlC();
    const Outcome run = Finish(pid, Clock::now());
    EXPECT_EQ(run.exitCode, 5) << run.out << run.err;
    EXPECT_EQ(run.Result()["status"], "cancelled");
    EXPECT_FALSE(Contains(run.out + run.err, "ended before it answered")) << run.out << run.err;
    EXPECT_TRUE(VaultSnapshot() == before) << "the Vault changed";
}

// The installer runs to its end however the terminal's signal comes: nvx reports the cancel only
// after it, and the package is installed whole.
TEST_F(NvxWorld, CtrlCDuringAPackageInstallLetsTheInstallerFinish) {
    Build();
    // The programs, with an installer that waits for the test's word before it runs the real one.
    const fs::path programs = dir / "programs", started = dir / "installer-started",
                   go = dir / "installer-go";
    fs::create_directories(programs);
    for (const auto& program : fs::directory_iterator(bin))
        if (program.is_regular_file() && program.path().filename() != "nvx-install-package")
            fs::create_symlink(program.path(), programs / program.path().filename());
    nvx::test::WriteFile(programs / "nvx-install-package",
                         "#!/bin/sh\ntouch '" + started.string() + "'\nwhile [ ! -e '" + go.string() +
                             "' ]; do sleep 0.01; done\nexec '" + (bin / "nvx-install-package").string() +
                             "' \"$@\"\n");
    fs::permissions(programs / "nvx-install-package", fs::perms::owner_all);

    const pid_t pid =
        StartUnderTerminal({"package", "update", "--yes", "--json"}, {"NVX_BIN_DIR=" + programs.string()});
    ASSERT_TRUE(WaitFor([&] { return fs::exists(started); }, std::chrono::seconds(30)));
    ASSERT_EQ(::kill(-pid, SIGINT), 0);  // the terminal's Ctrl-C: the whole foreground group
    nvx::test::WriteFile(go, "");
    const Outcome run = Finish(pid, Clock::now());
    EXPECT_EQ(run.exitCode, 5) << run.out << run.err;
    EXPECT_EQ(run.Result()["status"], "cancelled");
    EXPECT_EQ(run.Result()["package"]["vault"], "4.3.0") << run.out;
    const Outcome after = Nvx({"package", "info", "--offline", "--json"});
    EXPECT_EQ(after.Result()["package"]["vault"], "4.3.0") << after.out;
}

// A killed nvx leaves nothing behind: the engine ends with it.
TEST_F(NvxWorld, TheEngineEndsWithAKilledNvx) {
    Build("keep", {"/bios/R0116.BIN=stall:65536"});
    const pid_t pid = StartUnderTerminal({"bios", "download", "--json"});
    ASSERT_TRUE(WaitFor([&] { return Contains(nvx::test::ReadFile(httpLog), "R0116.BIN"); },
                        std::chrono::seconds(30)));
    ASSERT_GT(SessionMembers(pid).size(), 1u) << "the engine is not running";
    ::kill(pid, SIGKILL);
    Finish(pid, Clock::now());
    EXPECT_TRUE(WaitFor([&] { return SessionMembers(pid).empty(); }, std::chrono::seconds(10)))
        << SessionMembers(pid).size() << " processes outlived nvx";
}

// `nvx ticket comments` at a terminal runs the user's editor: a program and its options, no shell.
TEST_F(NvxWorld, CommentsAtATerminalRunTheEditorWithItsOptions) {
    Build();
    const fs::path editor = dir / "editor";
    nvx::test::WriteFile(editor,
                         "#!/bin/sh\n[ \"$1\" = --wait ] || exit 3\n"
                         "printf '### --symptom\\nBeeps at start\\n' > \"$2\"\n");
    fs::permissions(editor, fs::perms::owner_all);
    const pid_t pid =
        StartUnderTerminal({"ticket", "comments"}, {"VISUAL=" + editor.string() + " --wait"}, true);
    const Outcome run = Finish(pid, Clock::now());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Contains(nvx::test::ReadFile(vault / "qmsuppt.txt"), "Beeps at start"));
}

TEST_F(NvxWorld, BiosUpdateIsScheduledOnTheMeridianWithoutABiosPassword) {
    Build();
    const std::string before = VaultSnapshot();
    EXPECT_EQ(Nvx({"bios", "update"}).exitCode, 2);  // the flash question needs --yes
    const Outcome nothing = Nvx({"bios", "update", "--current", "--yes"});
    EXPECT_EQ(nothing.exitCode, 3);  // no image in the Vault to flash
    EXPECT_TRUE(Contains(nothing.err, "download a new BIOS")) << nothing.err;
    EXPECT_TRUE(VaultSnapshot() == before) << "the Vault changed";

    const Outcome later = Nvx({"bios", "update", "--yes", "--no-restart", "--json"});
    ASSERT_EQ(later.exitCode, 0) << later.out << later.err;
    EXPECT_EQ(later.Result()["scheduled"], true);
    EXPECT_EQ(Restarts(), 0);
    EXPECT_NE(nvx::test::ReadFile(vault / "config.sys"), "");

    const Outcome now = Nvx({"bios", "update", "--current", "--clear", "--yes"});
    ASSERT_EQ(now.exitCode, 0) << now.err;
    EXPECT_EQ(Restarts(), 1);
}

TEST_F(NvxWorld, BiosUpdateWithABiosPasswordTakesItOnlyFromStandardInput) {
    Build();
    ASSERT_EQ(Nvx({"bios", "download"}).exitCode, 0);
    SetBIOSPassword("Secret 1");
    const std::string before = VaultSnapshot();
    const Outcome noFlag = Nvx({"bios", "update", "--current", "--yes"});
    EXPECT_EQ(noFlag.exitCode, 2);
    EXPECT_TRUE(Contains(noFlag.err, "--password-stdin")) << noFlag.err;
    const Outcome wrong = Nvx({"bios", "update", "--current", "--yes", "--password-stdin"}, "secret\n");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(Contains(wrong.err, "Invalid Password.")) << wrong.err;
    EXPECT_EQ(Nvx({"bios", "update", "--password=Secret 1"}).exitCode, 2);  // never an argument
    EXPECT_TRUE(VaultSnapshot() == before) << "the Vault changed";
    EXPECT_EQ(Restarts(), 0);

    const Outcome right = Nvx({"bios", "update", "--current", "--yes", "--password-stdin"}, "Secret 1\n");
    ASSERT_EQ(right.exitCode, 0) << right.err;
    EXPECT_EQ(Restarts(), 1);
    EXPECT_FALSE(Contains(right.out + right.err, "Secret"));
    EXPECT_TRUE(Contains(nvx::test::ReadFile(world / "user-registry" / "HKCU.reg"), "NvxWin"));

    // The firmware keeps Latin-1: "ä" typed as UTF-8 is its "ä"; a character beyond it is refused.
    SetBIOSPassword("P\xc3\xa4ss 1");
    const Outcome euro =
        Nvx({"bios", "update", "--current", "--yes", "--password-stdin"}, "P\xe2\x82\xacss\n");
    EXPECT_EQ(euro.exitCode, 2) << euro.err;
    EXPECT_TRUE(Contains(euro.err, "Latin-1")) << euro.err;
    const Outcome umlaut =
        Nvx({"bios", "update", "--current", "--yes", "--password-stdin", "--no-restart"}, "P\xc3\xa4ss 1\n");
    EXPECT_EQ(umlaut.exitCode, 0) << umlaut.err;
    EXPECT_EQ(Restarts(), 1);
}

// A Japanese user at a terminal reads the flash requirements in Japanese, the restart after the
// flash included, and a No changes nothing.
TEST_F(NvxWorld, BiosUpdateAsksInTheUsersLanguageAndANoChangesNothing) {
    Build();
    ASSERT_EQ(Nvx({"bios", "download"}).exitCode, 0);
    const std::string before = VaultSnapshot();
    overrides = {"LANG=ja_JP.UTF-8", "LC_ALL=", "LC_MESSAGES="};
    const Outcome no = NvxAtTerminal({"bios", "update", "--current"}, "n\n");
    EXPECT_EQ(no.exitCode, 5) << no.err;
    // The demo notebook's requirements: AC=Y, Docked=N, Reset=Y.
    for (const char* line : {"- 電源に接続したACアダプターをノートブックに取り付けてください。",
                             "- ノートブックをドッキングステーションから取り外しておいてください。",
                             "- 処理が完了したら、ノートブックを再起動してください。",
                             "この操作を完了するには、コンピューターを再起動する必要があります。"})
        EXPECT_TRUE(Contains(no.err, line)) << line << " not in:\n" << no.err;
    EXPECT_FALSE(Contains(no.err, "リセット")) << no.err;  // "reset the PC" to a Japanese user
    EXPECT_TRUE(VaultSnapshot() == before) << "the Vault changed";
    EXPECT_EQ(Restarts(), 0);
}

TEST_F(NvxWorld, TicketRefreshSchedulesAndARestartThatFailsIsReported) {
    Build();
    const Outcome later = Nvx({"ticket", "refresh", "--yes", "--no-restart", "--password-stdin"}, "\n");
    ASSERT_EQ(later.exitCode, 0) << later.err;
    EXPECT_EQ(Restarts(), 0);

    Setting("restart_command", "/bin/false");
    const Outcome failed = Nvx({"ticket", "refresh", "--yes", "--password-stdin"}, "\n");
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(Contains(failed.err, "could not be restarted")) << failed.err;
}

// The window's three answers at the terminal: Cancel (the default) schedules nothing, No
// schedules for the next start, Yes restarts now.
TEST_F(NvxWorld, TicketRefreshAtATerminalRestartsNowLaterOrNotAtAll) {
    Build();
    const std::string before = VaultSnapshot();
    const Outcome cancel = NvxAtTerminal({"ticket", "refresh"}, "\n");
    EXPECT_EQ(cancel.exitCode, 5) << cancel.err;
    EXPECT_TRUE(Contains(cancel.err, "[y/n/C]")) << cancel.err;
    EXPECT_TRUE(VaultSnapshot() == before) << "a cancel scheduled the refresh";
    const Outcome later = NvxAtTerminal({"ticket", "refresh"}, "n\n");
    EXPECT_EQ(later.exitCode, 0) << later.err;
    EXPECT_FALSE(VaultSnapshot() == before) << "not scheduled";
    EXPECT_EQ(Restarts(), 0);
    const Outcome now = NvxAtTerminal({"ticket", "refresh"}, "y\n");
    EXPECT_EQ(now.exitCode, 0) << now.err;
    EXPECT_EQ(Restarts(), 1);
}

TEST_F(NvxWorld, ExitCodesForUsageRightsAndAMissingPartition) {
    Build();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    } const usage[] = {
        {{}, 2},
        {{"--help"}, 0},
        {{"ticket", "--help"}, 0},
        {{"bogus"}, 2},
        {{"ticket"}, 2},
        {{"ticket", "save"}, 2},
        {{"status", "--frobnicate"}, 2},
        {{"ticket", "comments", "--symptom"}, 2},
    };
    for (const Case& c : usage) {
        const Outcome run = Nvx(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << ::testing::PrintToString(c.args) << run.err;
    }
    const Outcome json = Nvx({"bogus", "--json"});
    EXPECT_EQ(json.Result()["status"], "usage");

    // Without the rights the program ends with its own text; nvx never elevates itself.
    const Outcome nobody = Nvx({"status"}, {}, true);
    EXPECT_EQ(nobody.exitCode, 4) << nobody.err;
    EXPECT_TRUE(Contains(nobody.err, "administrative privileges")) << nobody.err;

    // A settings file named relative to where nvx starts is the same file after nvx changed into
    // its work folder; one that cannot be read is refused, not replaced by the defaults.
    platformIni = fs::relative(world / "platform.ini", cwd).string();
    const Outcome relative = Nvx({"status", "--json"});
    EXPECT_EQ(relative.exitCode, 0) << relative.err;
    EXPECT_EQ(relative.Result()["vault"], vault.string());
    platformIni = world.string();  // a folder
    const Outcome unreadable = Nvx({"status"});
    EXPECT_EQ(unreadable.exitCode, 1);
    EXPECT_TRUE(Contains(unreadable.err, "cannot be read: it is a folder")) << unreadable.err;
    platformIni.clear();

    Setting("vault", (dir / "no-partition").string());
    const Outcome missing = Nvx({"status", "--json"});
    EXPECT_EQ(missing.exitCode, 6) << missing.out;
    EXPECT_EQ(missing.Result()["status"], "no-utility-partition");
}

}  // namespace
}  // namespace nvxcli::testing
