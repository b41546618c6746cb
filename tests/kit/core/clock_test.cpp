// The virtual clock: time stands still until the test moves it, runners send exactly when
// their time comes, snooze does not wait.
#include <gtest/gtest.h>

#include <vector>

#include "app/Looper.h"
#include "app/MessageRunner.h"
#include "app/Messenger.h"
#include "kernel/Clock.h"

namespace {

// A looper that never runs: what the runners sent stays in its queue, in order.
class Mailbox : public BLooper {
public:
    std::vector<uint32> Take() {
        std::vector<uint32> whats;
        ScanQueue([&](const BMessage& m) {
            whats.push_back(m.what);
            return kScanTake;
        });
        return whats;
    }
};

using Whats = std::vector<uint32>;

} // namespace

TEST(VirtualClock, RunnersSendWhenTheirTimeComesInOrder) {
    auto* box = new Mailbox;
    {
        BPrivate::VirtualClock clock(5000000);
        EXPECT_EQ(system_time(), 5000000);
        BMessage tick('TICK'), end('ENDS');
        // The start-up timeline: a tick every second, twice, and an end after two seconds.
        BMessageRunner ticks(BMessenger(box), &tick, 1000000, 2);
        BMessageRunner last(BMessenger(box), &end, 2000000, 1);
        clock.Advance(999999);
        EXPECT_EQ(box->Take(), Whats{});
        clock.Advance(1);
        EXPECT_EQ(box->Take(), Whats{'TICK'});
        EXPECT_EQ(system_time(), 6000000);
        clock.Advance(1000000); // both due at the same time: in the order they were made
        EXPECT_EQ(box->Take(), (Whats{'TICK', 'ENDS'}));
        clock.Advance(60000000);
        EXPECT_EQ(box->Take(), Whats{});

        // A runner due several times within one step sends each time; one destroyed sends
        // nothing more.
        BMessage pulse('PULS');
        auto* pulses = new BMessageRunner(BMessenger(box), &pulse, 300000);
        clock.Advance(1000000);
        EXPECT_EQ(box->Take(), (Whats{'PULS', 'PULS', 'PULS'}));
        EXPECT_EQ(pulses->SetInterval(100000), B_OK); // from the next message on
        clock.AdvanceTo(clock.Now() + 400000);
        EXPECT_EQ(box->Take(), (Whats{'PULS', 'PULS', 'PULS'})); // at +200000, +300000, +400000
        delete pulses;
        clock.Advance(1000000);
        EXPECT_EQ(box->Take(), Whats{});
    }
    // The machine's clock is back.
    bigtime_t before = BPrivate::real_time();
    bigtime_t now = system_time();
    EXPECT_GE(now, before);
    EXPECT_LE(now, BPrivate::real_time());
    box->Quit();
}

TEST(VirtualClock, SnoozeReturnsAtOnceAndIsCounted) {
    BPrivate::VirtualClock clock;
    bigtime_t start = system_time();
    // An hour of sleep takes no time: the test would hang if snooze waited.
    for (int i = 0; i < 3; ++i)
        snooze(1200000000);
    EXPECT_EQ(system_time(), start);
    EXPECT_EQ(clock.SnoozeCount(), 3);
    EXPECT_EQ(clock.SnoozedTime(), 3600000000);
}

TEST(VirtualClock, ARunnerMadeOnTheRealClockKeepsIt) {
    auto* box = new Mailbox;
    BMessage m('REAL');
    BMessageRunner real(BMessenger(box), &m, 1000, 1);
    {
        BPrivate::VirtualClock clock;
        // Its thread sends on real time, whatever the virtual clock says.
        bigtime_t giveUp = BPrivate::real_time() + 5000000;
        std::vector<uint32> got;
        while (got.empty() && BPrivate::real_time() < giveUp) {
            got = box->Take();
            BPrivate::real_snooze(1000);
        }
        EXPECT_EQ(got, Whats{'REAL'});
    }
    box->Quit();
}
