/*
 * Delays an action by counting frames in a coroutine on a host component, which ties the pending
 * action to that host's life.
 */
#include "framework/PersonalUtility.h"

#include <utility>

#include "platform/core/Log.h"

namespace pm::PersonalUtility {
namespace {

// The action is taken by value because the coroutine outlives the call that starts it, and a
// reference could dangle by then.
Routine WaitFramesThenRun(std::function<void()> action, int numberOfFrames) {
    for (int i = 0; i < numberOfFrames; ++i) {
        co_await NextFrame{};
    }
    if (action) {
        action();
    }
}

}  // namespace

RoutineHandle DelayByFrames(std::function<void()> action, int numberOfFrames, Component& host) {
    if (numberOfFrames <= 0) {
        if (action) {
            action();
        }
        return {};
    }
    if (!host.gameObject().activeInHierarchy()) {
        // The routine would end before its first step, taking the action with it.
        Log::Warning("DelayByFrames on an inactive object: the action will not run");
    }
    return host.StartCoroutine(WaitFramesThenRun(std::move(action), numberOfFrames));
}

}  // namespace pm::PersonalUtility
