#pragma once
// The world of the send-ticket window tests: the shell's test world with the demo Vault, a LAN
// that works through the loopback adapter, the e-Mail command and the logon prompt installed, a
// manual clock for the windows' timers, and modal windows driven by the test: each modal window
// is handed to the handler registered for its object name (the progress and update windows
// advance the clock by default, so their actions run; the error window is recorded and closed).
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nvx/system/EventPump.h"
#include "nvx/test/PeerProcess.h"
#include "nvxwin/core/modRegistry.h"
#include "nvxwin/forms/MailCommand.h"
#include "nvxwin/forms/frmConnectionError.h"
#include "nvxwin/net/Connection.h"
#include "nvxwin/net/testing/LoopbackLan.h"
#include "nvxwin/testing/ShellWorld.h"
#include "nvxwin/ui/Timer.h"

namespace nvxwin::testing {

struct MailWorld : ShellWorld {
    struct ErrorBox {
        std::string headline, details;
    };

    ui::ManualClock clock;
    std::unique_ptr<nvx::test::PeerProcess> sink;
    std::map<QString, std::function<void(QDialog&)>> modal;
    std::vector<std::string> shown;  // object names of the modal windows, in order
    std::vector<ErrorBox> errorBoxes;

    MailWorld() {
        DemoVault();
        nvx::wsp::SetBoundLibrary(std::make_shared<WorkingLan<FakeSystemSupport>>());
        UseLoopbackLan();
        InstallMailCommand();
        ConnectionSetting("0", "");
        modal["frmProcessing"] = [this](QDialog&) { clock.Advance(std::chrono::milliseconds(500)); };
        modal["frmConnectionError"] = [this](QDialog& dialog) {
            auto& box = static_cast<frmConnectionError&>(dialog);
            errorBoxes.push_back(
                {box.lblErrorType->text().toStdString(), box.txtDetails->toPlainText().toStdString()});
            box.OKButton->click();
        };
        forms::SetModalHook([this](QDialog& dialog) {
            shown.push_back(dialog.objectName().toStdString());
            if (const auto handler = modal.find(dialog.objectName()); handler != modal.end())
                handler->second(dialog);
        });
    }
    ~MailWorld() override {
        forms::SetModalHook({});
        SetIPConfigFactory(nullptr);
        SetLogonPrompt(nullptr);
        SetCommandHandler(LaterCommand::SendSupportTicket, nullptr);
        nvx::sys::SetEventPump(nullptr);
        nvx::sys::SetSleeper(nullptr);
    }

    void ConnectionSetting(const std::string& type, const std::string& phonebook) {
        EXPECT_EQ(WriteSetting("Norvex for Windows", "Settings\\Connection", "Type", type), 0);
        EXPECT_EQ(WriteSetting("Norvex for Windows", "Settings\\Connection", "Phonebook", phonebook), 0);
    }
    void Network(const std::string& smtp, const std::string& from = "owner@example.org",
                 const std::string& to = "support@example.com") {
        vault.write("NETWORK.INI", "[GENERAL]\r\nSMTP_SERVER=" + smtp + "\r\nCUSTOMER_MAIL=" + from +
                                       "\r\nQM_MAIL=" + to +
                                       "\r\nMASTER_CATALOG_URL=http://127.0.0.1:1/c\r\n");
    }
    // A loopback SMTP server (keep, silent or drop-data); the settings name it as the relay.
    void StartSink(const std::string& mode = "keep") {
        sink = std::make_unique<nvx::test::PeerProcess>(
            std::vector<std::string>{"/usr/bin/python3", nvx::test::PeersFolder() + "/smtp_sink.py",
                                     (dir / "mail").string(), "--mode", mode});
        Network(SinkAddress());
    }
    std::string SinkAddress() const { return "127.0.0.1:" + std::to_string(sink->port()); }
    fs::path Mailbox(int n) const {
        char name[16];
        std::snprintf(name, sizeof name, "%04d.eml", n);
        return dir / "mail" / name;
    }
};

}  // namespace nvxwin::testing
