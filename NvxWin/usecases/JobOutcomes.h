#pragma once
// How the in-process jobs end: a failure with its text, a cancel, and a refusal or an error
// before the work turned into a failure (a job ends with a JobResult, never with an exception).
#include <exception>
#include <string>

#include "nvxwin/texts/Texts.h"
#include "nvxwin/usecases/Backend.h"

namespace nvxwin::usecases {

inline JobResult Failed(std::string text) {
    return {kJobFailed, std::move(text), {}};
}

inline JobResult Interrupted() {
    return {kJobCancelled, LoadText(txt::kMsgProcessInterrupted), {}};
}

template <typename Work>
JobResult Guarded(Work work) {
    try {
        return work();
    } catch (const Refusal& refusal) {
        return Failed(refusal.what());
    } catch (const std::exception& error) {
        return Failed(error.what());
    }
}

}  // namespace nvxwin::usecases
