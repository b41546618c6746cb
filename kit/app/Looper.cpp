/*
 * Queues messages from other threads and dispatches them to handlers on one thread, with the
 * looper locked. Posts enter fQueue under fQueueLock; TakeQueue moves them in batches to fPending,
 * which the looper's thread drains without that lock. Handlers are named by token and looked up
 * again at dispatch, so a message may outlive its target. The looper's own recursive lock is built
 * on fLockState and is separate from the queue, so posting works while a message is being handled.
 * Where the registry lock and a queue lock are both needed, the registry lock is taken first.
 * Setting fQuitting ends the loop, and fDeleteOnExit decides whether the ending thread disposes of
 * the object.
 */
#include "app/Looper.h"

#include <algorithm>

#include "app/AppDefs.h"
#include "app/Messenger.h"
#include "app/Registry.h"
#include "kernel/Clock.h"

namespace {

// Guarded by the registry lock. Being a function-local static, the list is constructed on first
// use, whatever the order of static initialisation.
std::vector<BLooper*>& loopers() {
    static std::vector<BLooper*> all;
    return all;
}

// While QuitAllExcept stops everything, loopers that end leave their deletion to it (under
// the registry lock), so none is deleted while another may still be finishing a message
// that calls into it.
bool gParking = false;
std::vector<BLooper*>& parked() {
    static std::vector<BLooper*> all;
    return all;
}

} // namespace

// The looper is its own first handler, so it sits at index 0 and passes the same Looper() check as
// other targets.
BLooper::BLooper(const char* name) : BHandler(name) {
    fLooper = this;
    fHandlers.push_back(this);
    std::lock_guard<std::mutex> registry(BPrivate::registry_lock());
    loopers().push_back(this);
}

BLooper::~BLooper() {
    BPrivate::lock_order_forget(this);
    // Unregister first, so that nobody can post to a looper being destroyed.
    BPrivate::unregister_handler(Token());
    {
        std::lock_guard<std::mutex> registry(BPrivate::registry_lock());
        auto& all = loopers();
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
    }
    // Handlers are detached, not deleted; their owners still hold them.
    for (BHandler* h : fHandlers)
        if (h != this) h->fLooper = nullptr;
}

// The new thread does not run until resume_thread, so fThreadId is already set when Loop begins. A
// failed spawn leaves fThreadId negative, and Quit then still treats the looper as not started.
thread_id BLooper::Run() {
    if (fThreadId >= 0) return B_NOT_ALLOWED;
    thread_id id = spawn_thread(
        [](void* self) -> status_t {
            static_cast<BLooper*>(self)->Loop();
            return B_OK;
        },
        Name(), B_NORMAL_PRIORITY, this);
    if (id < 0) return id;
    {
        std::lock_guard<std::mutex> lock(fQueueLock);
        fThreadId = id;
    }
    resume_thread(id);
    return id;
}

bool BLooper::IsLooperThread() const {
    return fThreadId >= 0 && find_thread(nullptr) == fThreadId;
}

// Runs the loop on the calling thread, as BApplication::Run does on the thread it spawns. The
// object is left alive when the loop ends, because its owner disposes of it.
void BLooper::RunLoopHere() {
    {
        std::lock_guard<std::mutex> lock(fQueueLock);
        fThreadId = find_thread(nullptr);
    }
    fDeleteOnExit = false;
    Loop();
}

// There are three cases. A looper without a thread is deleted at once. On its own thread the call
// sets the flag and returns, and Loop finishes the job. From another thread it waits for the loop
// to end and deletes the looper here, so the caller must not touch it afterwards.
void BLooper::Quit() {
    if (fThreadId < 0) {
        delete this;
        return;
    }
    bool ownThread = IsLooperThread();
    // This must come before fQuitting is set: the loop may end right after that, and with the flag
    // still true both threads would delete the looper.
    if (!ownThread) fDeleteOnExit = false; // we delete it once its thread has ended
    {
        std::lock_guard<std::mutex> lock(fQueueLock);
        fQuitting = true;
        fQueueChanged.notify_all();
    }
    if (ownThread) return; // the loop ends after the current message
    // Let the looper's thread finish what it is doing: give up every level of our lock.
    {
        // The looper's thread may be waiting in Lock() for us. If the caller kept even one level,
        // wait_for_thread below would wait on a thread that waits on the caller.
        std::lock_guard<std::mutex> lock(fLockState);
        if (fOwner == std::this_thread::get_id()) {
            BPrivate::lock_order_forget(this);
            fLockCount = 0;
            fOwner = {};
            fOwnerId = -1;
        }
    }
    fLockReleased.notify_all();
    wait_for_thread(fThreadId, nullptr);
    delete this;
}

status_t BLooper::PostMessage(uint32 what) {
    BMessage message(what);
    return PostMessage(&message);
}

// The message is copied, so the caller keeps its own and the reply address goes on the copy alone.
// A handler of another looper is refused, and so is a post after quitting has begun.
status_t BLooper::PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo) {
    if (!message) return B_BAD_VALUE;
    if (handler && handler->Looper() != this) return B_BAD_VALUE;
    BMessage copy(*message);
    if (replyTo) copy.SetReturnAddress(BMessenger(replyTo));
    {
        std::lock_guard<std::mutex> lock(fQueueLock);
        if (fQuitting) return B_BAD_PORT_ID;
        // Token 0 means no explicit target; DispatchEnvelope then picks the preferred handler, or
        // the looper if there is none.
        fQueue.push_back({std::move(copy), handler ? handler->Token() : 0, {}});
        // Under the lock: once it is released the looper may quit and be deleted.
        fQueueChanged.notify_all();
    }
    return B_OK;
}

status_t BLooper::PostRequest(std::function<void()> work) {
    return PostRequest(nullptr, std::move(work));
}

// Requests share the queue with messages, so they run in posting order on the looper's thread.
// With a handler given, the work is dropped if that handler is gone or has moved by the time its
// turn comes.
status_t BLooper::PostRequest(BHandler* handler, std::function<void()> work) {
    if (!work) return B_BAD_VALUE;
    if (handler && handler->Looper() != this) return B_BAD_VALUE;
    int32 token = handler ? handler->Token() : 0;
    std::lock_guard<std::mutex> lock(fQueueLock);
    if (fQuitting) return B_BAD_PORT_ID;
    fQueue.push_back({BMessage(B_LOOPER_REQUEST), token, std::move(work)});
    fQueueChanged.notify_all();
    return B_OK;
}

// The registry lock is held from lookup to post. The destructor needs the same lock to take the
// looper off the list, so the looper cannot be destroyed in between.
status_t BLooper::PostRequestToToken(int32 looperToken, std::function<void()> work) {
    std::lock_guard<std::mutex> registry(BPrivate::registry_lock());
    BLooper* looper = dynamic_cast<BLooper*>(BPrivate::handler_for_token(looperToken));
    if (!looper) return B_BAD_PORT_ID;
    return looper->PostRequest(std::move(work));
}

// A handler token is checked here for existence only; whether it belongs to this looper is decided
// at dispatch. With handlerToken 0, useLooperAsDefault addresses the looper itself even when a
// preferred handler is set; otherwise the preferred handler gets the message.
status_t BLooper::PostToToken(int32 looperToken, int32 handlerToken, const BMessage& message,
                              bool useLooperAsDefault) {
    std::lock_guard<std::mutex> registry(BPrivate::registry_lock());
    BLooper* looper = dynamic_cast<BLooper*>(BPrivate::handler_for_token(looperToken));
    if (!looper) return B_BAD_PORT_ID;
    if (handlerToken && !BPrivate::handler_for_token(handlerToken)) return B_BAD_PORT_ID;
    {
        std::lock_guard<std::mutex> lock(looper->fQueueLock);
        if (looper->fQuitting) return B_BAD_PORT_ID;
        looper->fQueue.push_back(
            {message, handlerToken ? handlerToken : (useLooperAsDefault ? looperToken : 0), {}});
        looper->fQueueChanged.notify_all();
    }
    return B_OK;
}

// Queues the messages under a single hold of the queue lock, so no other post can land between
// them.
status_t BLooper::PostAllToToken(int32 looperToken, const std::vector<BMessage>& messages) {
    std::lock_guard<std::mutex> registry(BPrivate::registry_lock());
    BLooper* looper = dynamic_cast<BLooper*>(BPrivate::handler_for_token(looperToken));
    if (!looper) return B_BAD_PORT_ID;
    std::lock_guard<std::mutex> lock(looper->fQueueLock);
    if (looper->fQuitting) return B_BAD_PORT_ID;
    for (const BMessage& m : messages)
        looper->fQueue.push_back({m, looperToken, {}});
    looper->fQueueChanged.notify_all();
    return B_OK;
}

std::vector<BLooper*> BLooper::LiveLoopers() {
    std::lock_guard<std::mutex> registry(BPrivate::registry_lock());
    return loopers();
}

// Returns false once the looper is quitting. True does not promise new messages: without waiting,
// the queue may be empty or held, and DispatchPending then works on what fPending still has.
bool BLooper::TakeQueue(bool wait) {
    std::unique_lock<std::mutex> lock(fQueueLock);
    if (wait) {
        fWaiting = true;
        fQueueChanged.wait(lock, [&] { return fQuitting || (!fQueue.empty() && !fHeld); });
        fWaiting = false;
    }
    if (fQuitting) return false;
    if (fHeld) return true;
    for (Envelope& e : fQueue)
        fPending.push_back(std::move(e));
    fQueue.clear();
    return true;
}

// Holding keeps new posts in fQueue; a batch already moved to fPending is still dispatched.
void BLooper::SetDispatchHeld(bool held) {
    std::lock_guard<std::mutex> lock(fQueueLock);
    fHeld = held;
    fQueueChanged.notify_all();
}

bool BLooper::IsIdle() const {
    std::lock_guard<std::mutex> lock(fQueueLock);
    if (fThreadId < 0 || fQuitting) return true;
    // An empty fQueue is not enough. After three messages have moved to fPending the queue is
    // empty, yet fWaiting is false until they are handled and the loop waits again.
    return fWaiting && (fQueue.empty() || fHeld);
}

void BLooper::QuitAllExcept(const BLooper* keep) {
    // Every looper is told to stop first, and only once all their threads have ended are
    // they deleted: a window finishing its last message may still lock another window.
    std::vector<thread_id> ending;
    {
        std::lock_guard<std::mutex> registry(BPrivate::registry_lock());
        gParking = true;
        for (BLooper* l : loopers()) {
            if (l == keep) continue;
            std::lock_guard<std::mutex> lock(l->fQueueLock);
            // A looper that was not started has no thread to wait for, and it is not deleted here
            // either.
            if (l->fThreadId < 0) continue;
            if (!l->fQuitting) {
                l->fQuitting = true;
                l->fQueueChanged.notify_all();
            }
            // With fDeleteOnExit false, the thread that called Quit() does the waiting and
            // deleting; the polling at the end covers that case.
            if (l->fDeleteOnExit) ending.push_back(l->fThreadId);
        }
    }
    for (thread_id id : ending)
        wait_for_thread(id, nullptr);
    std::vector<BLooper*> doomed;
    {
        std::lock_guard<std::mutex> registry(BPrivate::registry_lock());
        gParking = false;
        doomed.swap(parked());
    }
    // Deleted after the registry lock is released, because the destructor takes that lock itself.
    for (BLooper* l : doomed)
        delete l;

    // What is left was quit from another thread, which deletes it; wait for that.
    // Real time: a test's virtual clock must not make this wait forever.
    bigtime_t giveUp = BPrivate::real_time() + 10000000;
    // Polls about once a millisecond for at most ten seconds, then returns even if a started
    // looper is still listed.
    while (BPrivate::real_time() < giveUp) {
        bool any = false;
        {
            std::lock_guard<std::mutex> registry(BPrivate::registry_lock());
            for (BLooper* l : loopers()) {
                if (l == keep) continue;
                std::lock_guard<std::mutex> lock(l->fQueueLock);
                if (l->fThreadId >= 0) any = true;
            }
        }
        if (!any) return;
        BPrivate::real_snooze(1000);
    }
}

bool BLooper::AllIdle() {
    // Under the registry lock: a looper leaves the list before any of its parts go away.
    std::lock_guard<std::mutex> registry(BPrivate::registry_lock());
    for (BLooper* looper : loopers())
        if (!looper->IsIdle()) return false;
    return true;
}

// For the looper's own thread, since fPending has no lock. Newly queued messages are appended
// first, so the visitor sees the oldest first; while dispatch is held, those in fQueue are left
// out. The visitor runs without the queue lock and may post, but must not start another scan,
// which could erase the entry being visited.
void BLooper::ScanQueue(const std::function<ScanAction(const BMessage&)>& visit) {
    {
        std::lock_guard<std::mutex> lock(fQueueLock);
        if (!fHeld) {
            for (Envelope& e : fQueue)
                fPending.push_back(std::move(e));
            fQueue.clear();
        }
    }
    // With A, B, C pending, keeping A and answering kScanTakeAndStop for B leaves A and C, and C
    // is not visited.
    for (auto it = fPending.begin(); it != fPending.end();) {
        ScanAction action = visit(it->message);
        if (action == kScanTake || action == kScanTakeAndStop)
            it = fPending.erase(it);
        else
            ++it;
        if (action == kScanStop || action == kScanTakeAndStop) return;
    }
}

// Takes nothing from the queue and does not say why it returned: a message, quitting or the
// timeout. It ignores fHeld, so with messages held back it returns at once.
void BLooper::WaitForMessages(bigtime_t timeout) {
    std::unique_lock<std::mutex> lock(fQueueLock);
    fQueueChanged.wait_for(lock, std::chrono::microseconds(timeout),
                           [&] { return fQuitting || !fQueue.empty(); });
}

void BLooper::DispatchEnvelope(Envelope& envelope) {
    BHandler* target = fPreferred ? fPreferred : this;
    if (envelope.handlerToken) {
        std::unique_lock<std::mutex> registry(BPrivate::registry_lock());
        target = BPrivate::handler_for_token(envelope.handlerToken);
        // Released before the handler runs, because a handler that posts by token takes this lock
        // again.
        registry.unlock();
        // A handler that has gone away, or moved to another looper, gets nothing.
        if (!target || target->Looper() != this) return;
    }
    if (envelope.request) {
        envelope.request();
        return;
    }
    // Dispatch can nest when a handler calls DispatchPending; restoring the pointer makes the
    // outer message current again.
    BMessage* previous = fCurrentMessage;
    fCurrentMessage = &envelope.message;
    DispatchMessage(&envelope.message, target);
    fCurrentMessage = previous;
}

void BLooper::Loop() {
    // The hook runs once the first message may be dispatched, not earlier: a looper that
    // starts its thread in its constructor is not complete before that.
    bool started = false;
    BPrivate::lock_order_thread_of(this, LockRank());
    while (TakeQueue(true)) {
        // Taken after the wait, so other threads can lock the looper while it has nothing to do.
        Lock();
        if (!started) {
            started = true;
            LoopThreadStarted();
        }
        // Quitting is checked between messages. If the second of five calls Quit(), the remaining
        // three are discarded below.
        while (!fPending.empty() && !IsQuitting()) {
            // Moved out before dispatch, since the handler may itself drain or scan fPending.
            Envelope envelope = std::move(fPending.front());
            fPending.pop_front();
            DispatchEnvelope(envelope);
        }
        // Messages posted during the batch postpone this hook until they too are handled. It runs
        // with the looper still locked.
        if (!IsQuitting() && fPending.empty() && CountQueuedMessages() == 0) QueueEmptied();
        Unlock();
    }
    fPending.clear();
    if (started) LoopThreadEnding();
    // Quit() on our own thread: the looper goes away with its thread, unless every looper
    // is being stopped at once (QuitAllExcept deletes them all when all have ended).
    if (fDeleteOnExit) {
        {
            std::lock_guard<std::mutex> registry(BPrivate::registry_lock());
            if (gParking) {
                parked().push_back(this);
                return;
            }
        }
        delete this;
    }
}

// Lets code already running on the looper's thread handle what has arrived without returning to
// Loop. It does not take the looper's lock, so the caller must hold it. Returns the number of
// envelopes consumed, including those whose handler was gone.
int32 BLooper::DispatchPending() {
    if (!TakeQueue(false)) return 0;
    int32 handled = 0;
    while (!fPending.empty() && !IsQuitting()) {
        Envelope envelope = std::move(fPending.front());
        fPending.pop_front();
        DispatchEnvelope(envelope);
        ++handled;
    }
    return handled;
}

// Counts fQueue alone; messages already moved to fPending are not included.
int32 BLooper::CountQueuedMessages() const {
    std::lock_guard<std::mutex> lock(fQueueLock);
    return int32(fQueue.size());
}

void BLooper::DispatchMessage(BMessage* message, BHandler* handler) {
    if (!handler) return;
    // The quit request has this meaning only when addressed to the looper; another handler
    // receives it as an ordinary message.
    if (message->what == B_QUIT_REQUESTED && handler == this) {
        if (QuitRequested()) Quit();
        return;
    }
    handler->MessageReceived(message);
}

void BLooper::MessageReceived(BMessage* message) {
    BHandler::MessageReceived(message);
}

BPrivate::lock_class BLooper::LockClass() const {
    const lock_rank rank = LockRank();
    return {rank, BPrivate::lock_rank_name(rank), BPrivate::B_LOCK_OF_A_LOOPER};
}

// Recursive: two Lock() calls by one thread need two Unlock() calls before another thread gets in.
bool BLooper::Lock(BPrivate::lock_site where) {
    const BPrivate::lock_class kind = LockClass();
    BPrivate::lock_order_acquire(this, kind, Name(), where);
    std::unique_lock<std::mutex> lock(fLockState);
    std::thread::id me = std::this_thread::get_id();
    if (fLockCount > 0 && fOwner == me) {
        ++fLockCount;
        return true;
    }
    auto free = [&] { return fLockCount == 0; };
#ifdef POUDRELLE_LOCK_ORDER
    // Another window's thread may not wait here long (support/LockOrder.h).
    const bigtime_t bound = BPrivate::lock_wait_bound(this, kind);
    if (bound != B_INFINITE_TIMEOUT &&
        !fLockReleased.wait_for(lock, std::chrono::microseconds(bound), free))
        BPrivate::lock_waited_too_long(this, kind, Name(), where, fOwnerId, fOwnerSite);
#endif
    fLockReleased.wait(lock, free);
    TakeLock(where);
    return true;
}

// The order check is told after the lock is obtained, not before the wait as in Lock(), so a
// timeout leaves no entry behind that would need releasing.
status_t BLooper::LockWithTimeout(bigtime_t timeout, BPrivate::lock_site where) {
    const BPrivate::lock_class kind = LockClass();
    std::unique_lock<std::mutex> lock(fLockState);
    std::thread::id me = std::this_thread::get_id();
    if (fLockCount > 0 && fOwner == me) {
        ++fLockCount;
        BPrivate::lock_order_acquire(this, kind, Name(), where, false);
        return B_OK;
    }
    auto free = [&] { return fLockCount == 0; };
#ifdef POUDRELLE_LOCK_ORDER
    // A limit longer than a window may wait is held to that bound.
    const bigtime_t bound = BPrivate::lock_wait_bound(this, kind);
    if (bound < timeout) {
        if (!fLockReleased.wait_for(lock, std::chrono::microseconds(bound), free))
            BPrivate::lock_waited_too_long(this, kind, Name(), where, fOwnerId, fOwnerSite);
        // The wait has already lasted the shorter bound. With a timeout of 5000000 and a bound of
        // 1000000, the next wait is a last look that returns at once.
        timeout = 0;
    }
#endif
    if (!fLockReleased.wait_for(lock, std::chrono::microseconds(timeout), free)) return B_TIMED_OUT;
    TakeLock(where);
    BPrivate::lock_order_acquire(this, kind, Name(), where, false);
    return B_OK;
}

// Called with fLockState held and fLockCount at 0.
void BLooper::TakeLock(const BPrivate::lock_site& where) {
    fOwner = std::this_thread::get_id();
    fOwnerId = find_thread(nullptr);
    fLockCount = 1;
#ifdef POUDRELLE_LOCK_ORDER
    fOwnerSite = where;
#else
    (void)where;
#endif
}

// A call from a thread that does not own the lock is ignored. The order check is told at each
// level, matching the acquire made for each Lock().
void BLooper::Unlock() {
    {
        std::lock_guard<std::mutex> lock(fLockState);
        if (fLockCount == 0 || fOwner != std::this_thread::get_id()) return;
        BPrivate::lock_order_release(this);
        if (--fLockCount > 0) return;
        fOwner = {};
        fOwnerId = -1;
    }
    fLockReleased.notify_one();
}

bool BLooper::IsLocked() const {
    std::lock_guard<std::mutex> lock(fLockState);
    return fLockCount > 0 && fOwner == std::this_thread::get_id();
}

thread_id BLooper::LockingThread() const {
    std::lock_guard<std::mutex> lock(fLockState);
    return fLockCount > 0 ? fOwnerId : -1;
}

int32 BLooper::CountLocks() const {
    std::lock_guard<std::mutex> lock(fLockState);
    return fLockCount;
}

void BLooper::AddHandler(BHandler* handler) {
    if (!handler || handler->fLooper == this) return;
    // Leaving the old looper first also clears its preferred handler if this was it.
    if (handler->fLooper) handler->fLooper->RemoveHandler(handler);
    handler->fLooper = this;
    fHandlers.push_back(handler);
}

// The looper cannot remove itself. The handler is not deleted, and messages still queued for it
// are dropped at dispatch unless it has been added back by then.
bool BLooper::RemoveHandler(BHandler* handler) {
    if (!handler || handler == this) return false;
    auto it = std::find(fHandlers.begin(), fHandlers.end(), handler);
    if (it == fHandlers.end()) return false;
    fHandlers.erase(it);
    handler->fLooper = nullptr;
    // Otherwise messages without a target would still go to a handler that no longer belongs here.
    if (fPreferred == handler) fPreferred = nullptr;
    return true;
}

BHandler* BLooper::HandlerAt(int32 index) const {
    return index >= 0 && size_t(index) < fHandlers.size() ? fHandlers[size_t(index)] : nullptr;
}
