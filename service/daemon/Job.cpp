/*
 * Puts one job on the bus as an object with a Cancel method, four signals and six read-only
 * properties. The worker writes step, progress and result through the callbacks from Events and
 * through Finish, under mutex_. The bus's thread reads the same fields through the property
 * getters under that mutex. Each signal is emitted after the lock is released.
 */
#include "Job.h"

#include <sdbus-c++/sdbus-c++.h>

#include "nvxservice/BusNames.h"

namespace nvxd {

using nvxservice::kJobInterface;

Job::Job(sdbus::IConnection& connection, std::string path, std::string owner)
    : path_(std::move(path)), owner_(std::move(owner)), object_(sdbus::createObject(connection, path_)) {
    object_->registerMethod("Cancel").onInterface(kJobInterface).implementedAs([this] {
        const auto* call = object_->getCurrentlyProcessedMessage();
        // Only the unique bus name given as owner passes; any other caller, or a call with no
        // message, gets NotAuthorized.
        if (!call || call->getSender() != owner_)
            throw sdbus::Error(std::string(nvxservice::kErrorPrefix) + "NotAuthorized",
                               "Only the caller that started the job may cancel it.");
        Cancel();
    });
    object_->registerSignal("Progress")
        .onInterface(kJobInterface)
        .withParameters<std::int32_t, std::string>();
    object_->registerSignal("TransferSize").onInterface(kJobInterface).withParameters<double>();
    object_->registerSignal("Note").onInterface(kJobInterface).withParameters<std::string>();
    object_->registerSignal("Finished")
        .onInterface(kJobInterface)
        .withParameters<std::int32_t, std::string>();
    // Wraps a getter so it runs holding mutex_, so a read on the bus's thread never sees a
    // half-written value.
    const auto locked = [this](auto get) {
        return [this, get] {
            std::lock_guard lock(mutex_);
            return get();
        };
    };
    object_->registerProperty("Progress").onInterface(kJobInterface).withGetter(locked([this] {
        return static_cast<std::int32_t>(progress_);
    }));
    object_->registerProperty("Step").onInterface(kJobInterface).withGetter(locked([this] { return step_; }));
    object_->registerProperty("Done").onInterface(kJobInterface).withGetter(locked([this] { return done_; }));
    object_->registerProperty("Code").onInterface(kJobInterface).withGetter(locked([this] {
        return static_cast<std::int32_t>(result_.code);
    }));
    object_->registerProperty("Text").onInterface(kJobInterface).withGetter(locked([this] {
        return result_.text;
    }));
    object_->registerProperty("Fields").onInterface(kJobInterface).withGetter(locked([this] {
        return result_.fields;
    }));
    object_->finishRegistration();
}

Job::~Job() {
    object_->unregister();
}

bool Job::Done() const {
    std::lock_guard lock(mutex_);
    return done_;
}

nvxwin::usecases::JobEvents Job::Events() {
    nvxwin::usecases::JobEvents events;
    // The callbacks capture this, so the events must not be used after the Job is destroyed. A new
    // step resets progress to 0 and announces it at once.
    events.step = [this](const std::string& step) {
        {
            std::lock_guard lock(mutex_);
            step_ = step;
            progress_ = 0;
        }
        object_->emitSignal("Progress").onInterface(kJobInterface).withArguments(std::int32_t{0}, step);
    };
    events.progress = [this](int permille) {
        std::string step;
        {
            std::lock_guard lock(mutex_);
            // A repeated value sends nothing, so 500 reported twice emits Progress once; the step
            // is copied under the lock for the signal.
            if (permille == progress_)
                return;
            progress_ = permille;
            step = step_;
        }
        object_->emitSignal("Progress")
            .onInterface(kJobInterface)
            .withArguments(std::int32_t{permille}, step);
    };
    events.transferSize = [this](double bytes) {
        object_->emitSignal("TransferSize").onInterface(kJobInterface).withArguments(bytes);
    };
    events.note = [this](const std::string& text) {
        object_->emitSignal("Note").onInterface(kJobInterface).withArguments(text);
    };
    // Read from the atomic flag, without mutex_.
    events.cancelled = [this] { return cancelled_.load(); };
    return events;
}

void Job::Finish(const nvxwin::usecases::JobResult& result) {
    {
        std::lock_guard lock(mutex_);
        // Done and the result change together under the lock, so Done is never seen true beside an
        // old Code; Fields go out only through the property.
        result_ = result;
        done_ = true;
    }
    object_->emitSignal("Finished")
        .onInterface(kJobInterface)
        .withArguments(std::int32_t{result.code}, result.text);
}

}  // namespace nvxd
