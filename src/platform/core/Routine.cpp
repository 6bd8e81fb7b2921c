/*
 * Connects co_await to the World's scheduler. The awaiters here do not resume anything themselves:
 * they record in the routine's promise what it waits for, and the World supplies the clock, the
 * frame count and the running state of other routines.
 */
#include "platform/core/Routine.h"

#include <exception>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/WorkerPool.h"
#include "platform/core/World.h"

namespace pm {

void Routine::promise_type::unhandled_exception() {
    // A failed platform call ends the routine; the frame goes on.
    try {
        // Called by the coroutine machinery inside its catch handler, so a bare throw brings back
        // the current exception to be sorted by type.
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("routine ended by an error: ") + e.what());
    } catch (...) {
        Log::Error("routine ended by an unknown error");
    }
}

void PostAsyncWork(std::function<void()> task) {
    WorkerPool::Shared().Post(std::move(task));
}

namespace {
void SetWait(Routine::Handle h, RoutineWait::Kind kind) {
    auto& wait = h.promise().wait;
    // Clears the whole record, so no predicate, routine id or async state is left from the
    // previous wait.
    wait = {};
    wait.kind = kind;
    wait.frame = World::Current().frameCount();
}
}  // namespace

bool Routine::await_suspend(Handle awaiting) {
    World& world = World::Current();
    Component* host = world.currentRoutineHost();
    if (!host) {
        // False means the awaiting routine does not suspend; with no host the child is not
        // started.
        return false;
    }
    // Ownership of the child's frame moves to the World. Its first step runs within this call, so
    // the wait is recorded only afterwards, if the child is still running.
    const RoutineHandle child = world.StartRoutine(*host, std::move(*this));
    if (!world.IsRoutineRunning(child)) {
        return false;  // ended within its first step: go straight on
    }
    SetWait(awaiting, RoutineWait::Kind::Routine);
    awaiting.promise().wait.routine = child.id;
    return true;
}

void NextFrame::await_suspend(Routine::Handle h) const {
    SetWait(h, RoutineWait::Kind::NextFrame);
}

void EndOfFrame::await_suspend(Routine::Handle h) const {
    SetWait(h, RoutineWait::Kind::EndOfFrame);
}

void Seconds::await_suspend(Routine::Handle h) const {
    SetWait(h, RoutineWait::Kind::Seconds);
    // An absolute deadline: at game time 10.0, Seconds{0.5f} gives 10.5.
    h.promise().wait.until = World::Current().time() + static_cast<double>(durationSec);
}

void WaitUntil::await_suspend(Routine::Handle h) const {
    SetWait(h, RoutineWait::Kind::Predicate);
    // Copied and not called here, so even a predicate that already holds suspends the routine.
    h.promise().wait.predicate = predicate;
}

bool WaitRoutine::await_ready() const noexcept {
    // A routine that has already ended causes no suspension.
    return !World::Current().IsRoutineRunning(routine);
}

void WaitRoutine::await_suspend(Routine::Handle h) const {
    SetWait(h, RoutineWait::Kind::Routine);
    h.promise().wait.routine = routine.id;
}

}  // namespace pm
