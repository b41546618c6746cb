// A looper owns one thread and one message queue. Messages are dispatched one at a time on
// that thread with the looper locked. The lock is re-entrant for the thread that holds it
// and excludes every other thread. Any thread may post; posting never blocks on the lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/Handler.h"
#include "app/Message.h"
#include "kernel/OS.h"
#include "support/LockOrder.h"

class BLooper : public BHandler {
public:
    explicit BLooper(const char* name = nullptr);
    ~BLooper() override;

    // Starts the looper's thread. Call once, with the looper unlocked or locked by the caller.
    virtual thread_id Run();
    // Ends the loop. On the looper's own thread: after the current message, then the looper
    // deletes itself. From another thread (which must hold the lock): waits for the thread to
    // end; the looper is deleted when Quit returns. A looper that never ran is deleted at once.
    virtual void Quit();
    virtual bool QuitRequested() { return true; }

    // Copies the message into the queue. B_BAD_VALUE for a handler of another looper;
    // B_BAD_PORT_ID once the looper is quitting.
    status_t PostMessage(uint32 what);
    status_t PostMessage(BMessage* message, BHandler* handler = nullptr,
                         BHandler* replyTo = nullptr);

    // Runs work on this looper's thread with the looper locked, after what is queued now
    // (also from a tracking loop's DispatchPending). Any thread; never waits for the lock, so
    // a window may ask another for a redraw or a status text while holding its own.
    // B_BAD_PORT_ID (work dropped) once the looper is quitting.
    status_t PostRequest(std::function<void()> work);
    // The same for work on one of this looper's handlers (a view of a window): it runs only
    // if the handler is still alive and still this looper's when its turn comes, so a
    // request may name a view that could be removed meanwhile. B_BAD_VALUE for a handler of
    // another looper.
    status_t PostRequest(BHandler* handler, std::function<void()> work);
    // The same for the looper with this token, if it is still alive.
    static status_t PostRequestToToken(int32 looperToken, std::function<void()> work);

    virtual void DispatchMessage(BMessage* message, BHandler* handler);
    void MessageReceived(BMessage* message) override;
    BMessage* CurrentMessage() const { return fCurrentMessage; }

    // Lock waits as long as it takes; the lock-order checker (support/LockOrder.h) stops the
    // program when the calling thread holds a lock that this looper's rank may not follow,
    // and when another looper's thread waits for it longer than a short bound. A timed
    // attempt is not checked for the order (it cannot wait forever) but counts as held.
    bool Lock(BPrivate::lock_site where = BPrivate::lock_site::current());
    status_t LockWithTimeout(bigtime_t timeout,
                             BPrivate::lock_site where = BPrivate::lock_site::current());
    void Unlock();
    // Where this looper's lock stands in the lock order: B_LOCK_RANK_WINDOW for a looper or
    // window unless it declares another (the application B_LOCK_RANK_APPLICATION, the
    // kit's menus and panels B_LOCK_RANK_KIT_WINDOW). Call from the constructor, before the
    // looper runs or is locked.
    void SetLockRank(lock_rank rank) { fLockRank.store(rank, std::memory_order_relaxed); }
    lock_rank LockRank() const { return fLockRank.load(std::memory_order_relaxed); }
    bool IsLocked() const; // locked by the calling thread
    thread_id LockingThread() const;
    int32 CountLocks() const;

    thread_id Thread() const { return fThreadId; }
    bool IsRunning() const { return fThreadId >= 0; }
    bool IsLooperThread() const; // the caller is this looper's own thread
    int32 CountQueuedMessages() const;
    // True when the looper waits for messages with none it may dispatch (or never ran).
    bool IsIdle() const;
    // True when every live looper is idle. Any thread.
    static bool AllIdle();
    // Ends every running looper but keep and joins its thread; safe against loopers that
    // quit themselves meanwhile. Loopers that never ran are left alone. Any thread that
    // holds no looper's lock.
    static void QuitAllExcept(const BLooper* keep);

    void AddHandler(BHandler* handler);
    bool RemoveHandler(BHandler* handler);
    int32 CountHandlers() const { return int32(fHandlers.size()); }
    BHandler* HandlerAt(int32 index) const;
    BHandler* PreferredHandler() const { return fPreferred; }
    void SetPreferredHandler(BHandler* handler) { fPreferred = handler; }

    // Every looper alive, for the application's shut-down.
    static std::vector<BLooper*> LiveLoopers();
    // Delivers a copy to the looper with this token if it is still alive.
    static status_t PostToToken(int32 looperToken, int32 handlerToken, const BMessage& message,
                                bool useLooperAsDefault);
    // Queues copies of all the messages in one step, for the looper itself: its thread
    // never sees only some of them (a burst of input from a display).
    static status_t PostAllToToken(int32 looperToken, const std::vector<BMessage>& messages);

protected:
    // Called on the looper's thread, locked, each time the queue has been emptied.
    virtual void QueueEmptied() {}
    // Dispatches what is queued now; for loops that run inside a handler (tracking the mouse).
    // Returns the number of messages handled. The caller holds the lock.
    int32 DispatchPending();
    // Waits until a message arrives or the timeout passes (unlocked while it waits).
    void WaitForMessages(bigtime_t timeout);
    bool IsQuitting() const { return fQuitting; }
    // Holds back dispatching while true (messages still queue); Quit still ends the loop.
    // Any thread.
    void SetDispatchHeld(bool held);
    // Offers each waiting message, oldest first, to visit, which answers what to do with it.
    // Looper's own thread, locked.
    enum ScanAction { kScanSkip, kScanTake, kScanStop, kScanTakeAndStop };
    void ScanQueue(const std::function<ScanAction(const BMessage&)>& visit);
    virtual void LoopThreadStarted() {}
    virtual void LoopThreadEnding() {}
    // Runs the loop on the calling thread until Quit; used by the application.
    void RunLoopHere();

private:
    struct Envelope {
        BMessage message;
        int32 handlerToken;            // 0: the preferred handler
        std::function<void()> request; // set: run instead of dispatching the message
    };
    void Loop();
    bool TakeQueue(bool wait);
    BPrivate::lock_class LockClass() const;
    void TakeLock(const BPrivate::lock_site& where); // under fLockState, the lock free
    void DispatchEnvelope(Envelope& envelope);

    mutable std::mutex fQueueLock;
    std::condition_variable fQueueChanged;
    std::deque<Envelope> fQueue;
    std::deque<Envelope> fPending; // taken from the queue, not yet dispatched (own thread)
    std::atomic<bool> fQuitting{false};
    bool fHeld = false;    // under fQueueLock
    bool fWaiting = false; // under fQueueLock: the thread waits in TakeQueue

    mutable std::mutex fLockState;
    std::condition_variable fLockReleased;
    std::thread::id fOwner;
    thread_id fOwnerId = -1;
    int32 fLockCount = 0;
#ifdef POUDRELLE_LOCK_ORDER
    BPrivate::lock_site fOwnerSite{"", 0}; // where the holder took the lock, for the checker
#endif
    std::atomic<lock_rank> fLockRank{B_LOCK_RANK_WINDOW};

    thread_id fThreadId = -1;
    std::atomic<bool> fDeleteOnExit{true};
    std::vector<BHandler*> fHandlers;
    BHandler* fPreferred = nullptr;
    BMessage* fCurrentMessage = nullptr;

    friend class BApplication;
};
