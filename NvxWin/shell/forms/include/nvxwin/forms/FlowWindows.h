#pragma once
// The windows' side of the use-case flows (BIOS update, ticket refresh, BIOS and package info):
// the questions answered with message boxes and the password window, and a backend whose web
// jobs run behind the progress window, with its bar and its Cancel.
#include <functional>

#include "nvxwin/state/Backend.h"
#include "nvxwin/usecases/flows/Questions.h"

class QWidget;

namespace nvxwin::forms {

class WindowQuestions : public usecases::flows::Questions {
public:
    explicit WindowQuestions(QWidget* parent) : parent_(parent) {}

    // Called after a Yes to "connect now?": the connection dialog, where the user may still change
    // the settings or cancel (false: no check after all).
    std::function<bool()> beforeConnecting = [] { return true; };

    bool YesNo(const usecases::flows::Question& question) override;
    usecases::flows::Answer YesNoCancel(const usecases::flows::Question& question) override;
    std::optional<std::string> BIOSPassword(const std::string& title) override;
    // A failed download: the headline and the reason in the connection error window; a text of
    // one line in an information box.
    void Tell(const std::string& text, const std::string& title) override;

private:
    QWidget* parent_;
};

// The program's backend (TheBackend), with the web check and the BIOS download behind the
// progress window, which shows a cancel, and with `reportFailures` a failure too (else the flow
// tells it).
class ProgressBackend : public usecases::Backend {
public:
    ProgressBackend(QWidget* parent, bool reportFailures)
        : parent_(parent), reportFailures_(reportFailures) {}

    nlohmann::json Status() override { return TheBackend().Status(); }
    usecases::Versioned<std::string> Ticket() override { return TheBackend().Ticket(); }
    std::string SaveComments(const usecases::Fields& fields, const std::string& version) override {
        return TheBackend().SaveComments(fields, version);
    }
    usecases::Versioned<usecases::Fields> Options() override { return TheBackend().Options(); }
    usecases::Versioned<usecases::Fields> SaveOptions(const usecases::Fields& changes,
                                                      const std::string& version) override {
        return TheBackend().SaveOptions(changes, version);
    }
    usecases::JobResult SendTicket(usecases::JobEvents& events) override {
        return TheBackend().SendTicket(events);
    }
    usecases::JobResult CheckVersion(usecases::UpdateKind kind, usecases::JobEvents& events) override;
    usecases::JobResult DownloadBIOS(usecases::JobEvents& events) override;
    usecases::JobResult UpdatePackage(usecases::JobEvents& events) override {
        return TheBackend().UpdatePackage(events);
    }
    usecases::Fields Versions(usecases::UpdateKind kind) override { return TheBackend().Versions(kind); }
    usecases::FlashPlan BIOSFlashPlan() override { return TheBackend().BIOSFlashPlan(); }
    bool BIOSPasswordNeeded() override { return TheBackend().BIOSPasswordNeeded(); }
    usecases::JobResult ScheduleOfflineRun(usecases::OfflineRun run, bool clearBIOSSettings,
                                           const std::string& biosPassword,
                                           usecases::JobEvents& events) override {
        return TheBackend().ScheduleOfflineRun(run, clearBIOSSettings, biosPassword, events);
    }
    void Restart() override { TheBackend().Restart(); }

private:
    // The progress window for `action` ("BIOSINFO", "NVXINFO", "DWLDBIOS"), which runs the job;
    // its result.
    usecases::JobResult Progress(const char* action);

    QWidget* parent_;
    bool reportFailures_;
};

}  // namespace nvxwin::forms
