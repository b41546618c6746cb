// Apart from the rest of the backend, as SdlStacking.cpp: Xlib's macros clash with the kit's
// names. The protocol is the ICCCM's: TARGETS, TIMESTAMP, the text targets, each item's MIME
// type as a target of its own, and INCR for what is larger than one request.
#include "backends/sdl/XSelections.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "support/Utf8.h"

namespace BPrivate {

namespace {

using Clock = std::chrono::steady_clock;

// A program silent this long is taken as hung; a requestor this slow to take our parts too.
constexpr auto kQuiet = std::chrono::milliseconds(2000);
constexpr auto kWhole = std::chrono::seconds(30); // no read lasts longer
constexpr size_t kMaxBytes = size_t(512) << 20;   // what a read takes at most

// Errors on our connection (a requestor that went away mid-transfer) are expected and
// dropped; Xlib's default would end the process. Every other connection's go on as before.
std::atomic<::Display*> gOurs[4];
std::atomic<XErrorHandler> gPrevious{nullptr};

int on_error(::Display* display, XErrorEvent* error) {
    for (const auto& ours : gOurs)
        if (display == ours.load()) return 0;
    XErrorHandler previous = gPrevious.load();
    return previous ? previous(display, error) : 0;
}

void note_ours(::Display* from, ::Display* to) {
    for (auto& ours : gOurs) {
        ::Display* expected = from;
        if (ours.compare_exchange_strong(expected, to)) return;
    }
}

// UTF-8 to ISO 8859-1 (STRING): what Latin-1 lacks, and each broken byte, becomes '?'.
std::string latin1_of(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    const uint8* p = reinterpret_cast<const uint8*>(utf8.data());
    const uint8* const end = p + utf8.size();
    while (p < end) {
        const uint32 cp = next_codepoint(p, end);
        out += cp <= 0xff ? char(cp) : '?';
    }
    return out;
}

std::string utf8_of_latin1(const std::string& latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (unsigned char c : latin1) {
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xc0 | c >> 6);
            out += char(0x80 | (c & 0x3f));
        }
    }
    return out;
}

} // namespace

struct XSelections::Impl {
    ::Display* dpy = nullptr;
    Window win = 0;
    int wake[2] = {-1, -1};
    size_t chunk = 0; // the largest property sent whole
    Atom selections[2] = {0, 0};
    Atom targets = 0, timestamp = 0, multiple = 0, incr = 0, utf8 = 0, text = 0, plainUtf8 = 0,
         dataProp = 0, timeProp = 0;
    std::map<std::string, Atom> interned;

    std::mutex lock; // guards jobs and stop
    std::deque<std::function<void()>> jobs;
    bool stop = false;
    std::thread thread;

    // The thread's own from here on.
    struct Offer {
        std::shared_ptr<const ClipboardItems> items;
        uint64 serial = 0;
        Time time = CurrentTime;
        bool owned = false;
    } offers[2];
    // A transfer in parts to a requestor, one part each time it deletes the last.
    struct Send {
        Window requestor;
        Atom property, type;
        std::shared_ptr<const std::string> bytes;
        size_t at = 0;
        Clock::time_point last;
        bool finished = false;
    };
    std::vector<Send> sends;
    // What the read under way has been told.
    Atom askedSelection = 0, askedTarget = 0;
    bool answered = false, newPart = false, ownerGone = false, gotTime = false;
    Atom answerProperty = 0;
    Window watched = 0;
    Time serverTime = CurrentTime;

    ~Impl() {
        if (thread.joinable()) {
            {
                std::lock_guard<std::mutex> guard(lock);
                stop = true;
            }
            Wake();
            thread.join();
        }
        if (dpy) {
            XDestroyWindow(dpy, win);
            XCloseDisplay(dpy);
            note_ours(dpy, nullptr);
        }
        for (int fd : wake)
            if (fd >= 0) close(fd);
    }

    void Wake() {
        char c = 0;
        [[maybe_unused]] ssize_t n = write(wake[1], &c, 1);
    }

    void Post(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> guard(lock);
            jobs.push_back(std::move(job));
        }
        Wake();
    }

    Atom Intern(const std::string& name) {
        auto it = interned.find(name);
        if (it != interned.end()) return it->second;
        return interned[name] = XInternAtom(dpy, name.c_str(), False);
    }

    int IndexOf(Atom selection) const {
        return selection == selections[0] ? 0 : selection == selections[1] ? 1 : -1;
    }

    void Run() {
        for (;;) {
            for (;;) {
                std::function<void()> job;
                {
                    std::lock_guard<std::mutex> guard(lock);
                    if (stop) return;
                    if (jobs.empty()) break;
                    job = std::move(jobs.front());
                    jobs.pop_front();
                }
                job();
            }
            HandlePending();
            pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {wake[0], POLLIN, 0}};
            poll(fds, 2, sends.empty() ? -1 : 500);
            if (fds[1].revents & POLLIN) {
                char buffer[64];
                while (read(wake[0], buffer, sizeof buffer) > 0) {
                }
            }
            HandlePending();
            DropStalledSends();
        }
    }

    // Nothing may read from the connection between this and a poll on it: what it read
    // would wait in Xlib's queue unseen (so no XFlush after the loop; XPending flushes).
    void HandlePending() {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
            Handle(e);
        }
    }

    // Handles events until done() or until the server has sent nothing for us for kQuiet.
    bool WaitFor(const std::function<bool()>& done) {
        Clock::time_point deadline = Clock::now() + kQuiet;
        for (;;) {
            HandlePending();
            if (done()) return true;
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            pollfd fd = {ConnectionNumber(dpy), POLLIN, 0};
            poll(&fd, 1, int(left.count()) + 1);
        }
    }

    void Handle(XEvent& e) {
        switch (e.type) {
        case SelectionRequest:
            Serve(e.xselectionrequest);
            break;
        case SelectionClear:
            if (int i = IndexOf(e.xselectionclear.selection); i >= 0) {
                offers[i].owned = false;
                offers[i].items.reset();
            }
            break;
        case SelectionNotify:
            if (e.xselection.requestor == win && e.xselection.selection == askedSelection &&
                e.xselection.target == askedTarget) {
                answered = true;
                answerProperty = e.xselection.property;
            }
            break;
        case PropertyNotify: {
            const XPropertyEvent& p = e.xproperty;
            if (p.window == win) {
                if (p.atom == timeProp && p.state == PropertyNewValue) {
                    gotTime = true;
                    serverTime = p.time;
                } else if (p.atom == dataProp && p.state == PropertyNewValue) {
                    newPart = true;
                }
            } else if (p.state == PropertyDelete) {
                for (Send& s : sends)
                    if (!s.finished && s.requestor == p.window && s.property == p.atom) {
                        SendPart(s);
                        break;
                    }
                EndFinishedSends();
            }
            break;
        }
        case DestroyNotify:
            if (e.xdestroywindow.window == watched && watched != 0) ownerGone = true;
            break;
        default:
            break;
        }
    }

    // A server timestamp for taking ownership: the time of a change to our own property.
    Time Now() {
        gotTime = false;
        XChangeProperty(dpy, win, timeProp, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
        return WaitFor([this] { return gotTime; }) ? serverTime : CurrentTime;
    }

    void Take(int i, std::shared_ptr<const ClipboardItems> items, uint64 serial) {
        // Each offer's time later than the last, so a reader can tell two offers apart by
        // their TIMESTAMP.
        Time time = Now();
        for (int tries = 0; tries < 20 && time != CurrentTime && time <= offers[i].time; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            time = Now();
        }
        XSetSelectionOwner(dpy, selections[i], win, time);
        offers[i].items = std::move(items);
        offers[i].serial = serial;
        offers[i].time = time;
        offers[i].owned = XGetSelectionOwner(dpy, selections[i]) == win;
    }

    // The text targets, the best first.
    std::vector<Atom> TextTargets() const { return {utf8, plainUtf8, XA_STRING, text}; }

    void Serve(const XSelectionRequestEvent& r) {
        XSelectionEvent answer{};
        answer.type = SelectionNotify;
        answer.display = dpy;
        answer.requestor = r.requestor;
        answer.selection = r.selection;
        answer.target = r.target;
        answer.time = r.time;
        answer.property = 0;
        // Obsolete requestors name no property: the target's name is used.
        Atom property = r.property ? r.property : r.target;
        int i = IndexOf(r.selection);
        if (i >= 0 && r.owner == win && offers[i].owned && offers[i].items &&
            (r.time == CurrentTime || r.time >= offers[i].time) && r.target != multiple &&
            Answer(offers[i], r.requestor, property, r.target))
            answer.property = property;
        XSendEvent(dpy, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&answer));
        XFlush(dpy);
    }

    bool Answer(const Offer& offer, Window requestor, Atom property, Atom target) {
        if (target == targets) {
            std::vector<long> list = {long(targets), long(timestamp)};
            for (const ClipboardItem& item : *offer.items) {
                if (item.type == kClipboardText)
                    for (Atom a : TextTargets())
                        list.push_back(long(a));
                else
                    list.push_back(long(Intern(item.type)));
            }
            XChangeProperty(dpy, requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(list.data()), int(list.size()));
            return true;
        }
        if (target == timestamp) {
            long time = long(offer.time);
            XChangeProperty(dpy, requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&time), 1);
            return true;
        }
        std::vector<Atom> texts = TextTargets();
        if (std::find(texts.begin(), texts.end(), target) != texts.end()) {
            const ClipboardItem* item = clipboard_item(*offer.items, kClipboardText);
            if (!item) return false;
            if (target == XA_STRING)
                Put(requestor, property, XA_STRING,
                    std::make_shared<std::string>(latin1_of(item->bytes)));
            else
                Put(requestor, property, target == text ? utf8 : target,
                    std::make_shared<std::string>(item->bytes));
            return true;
        }
        for (const ClipboardItem& item : *offer.items) {
            if (item.type != kClipboardText && Intern(item.type) == target) {
                Put(requestor, property, target, std::make_shared<std::string>(item.bytes));
                return true;
            }
        }
        return false;
    }

    // The whole property when it fits one request, else INCR and the parts as the
    // requestor takes them.
    void Put(Window requestor, Atom property, Atom type, std::shared_ptr<const std::string> bytes) {
        if (bytes->size() <= chunk) {
            XChangeProperty(dpy, requestor, property, type, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(bytes->data()),
                            int(bytes->size()));
            return;
        }
        sends.push_back({requestor, property, type, bytes, 0, Clock::now(), false});
        Listen(requestor);
        long size = long(bytes->size());
        XChangeProperty(dpy, requestor, property, incr, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&size), 1);
    }

    void SendPart(Send& s) {
        size_t n = std::min(chunk, s.bytes->size() - s.at);
        XChangeProperty(dpy, s.requestor, s.property, s.type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(s.bytes->data() + s.at), int(n));
        s.at += n;
        s.last = Clock::now();
        s.finished = n == 0; // the empty part ends the transfer
    }

    // Forgets finished transfers, and stops hearing of requestors no transfer goes to.
    void EndFinishedSends() {
        std::vector<Window> done;
        for (const Send& s : sends)
            if (s.finished) done.push_back(s.requestor);
        if (done.empty()) return;
        sends.erase(
            std::remove_if(sends.begin(), sends.end(), [](const Send& s) { return s.finished; }),
            sends.end());
        for (Window w : done)
            Listen(w);
    }

    // What we hear of another program's window: its going while we read what it owns, its
    // property deletions while we send to it.
    void Listen(Window w) {
        long mask = w == watched ? StructureNotifyMask : NoEventMask;
        for (const Send& s : sends)
            if (s.requestor == w) mask |= PropertyChangeMask;
        XSelectInput(dpy, w, mask);
    }

    // A requestor that takes no part for kQuiet has hung or gone.
    void DropStalledSends() {
        Clock::time_point now = Clock::now();
        for (Send& s : sends)
            if (now - s.last > kQuiet) s.finished = true;
        EndFinishedSends();
    }

    // Our property's value, deleted as it is read (which asks an INCR sender for the next
    // part). False when there is none.
    bool TakeProperty(std::string* bytes, Atom* type) {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, win, dataProp, 0, LONG_MAX / 4, True, AnyPropertyType, &actual,
                               &format, &count, &after, &data) != Success)
            return false;
        size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
        if (data) bytes->assign(reinterpret_cast<const char*>(data), count * unit);
        if (data) XFree(data);
        *type = actual;
        return actual != 0;
    }

    // One target of the selection's owner into bytes: B_OK, B_NOT_ALLOWED when refused,
    // B_TIMED_OUT, B_INTERRUPTED when the owner went away, B_NO_MEMORY when too large.
    status_t Fetch(Atom selection, Atom target, Time time, std::string* bytes, Atom* type,
                   Clock::time_point deadline) {
        bytes->clear();
        XDeleteProperty(dpy, win, dataProp);
        askedSelection = selection;
        askedTarget = target;
        answered = false;
        newPart = false;
        XConvertSelection(dpy, selection, target, dataProp, win, time);
        bool heard = WaitFor([this] { return answered || ownerGone; });
        askedTarget = 0;
        if (!answered) return heard ? B_INTERRUPTED : B_TIMED_OUT;
        if (answerProperty == 0) return B_NOT_ALLOWED;
        if (!TakeProperty(bytes, type)) return B_NOT_ALLOWED;
        if (*type != incr) return B_OK;
        bytes->clear();
        for (;;) {
            if (!WaitFor([this] { return newPart || ownerGone; })) return B_TIMED_OUT;
            if (!newPart) return B_INTERRUPTED;
            newPart = false;
            std::string part;
            if (!TakeProperty(&part, type)) continue;
            if (part.empty()) return B_OK;
            if (bytes->size() + part.size() > kMaxBytes) return B_NO_MEMORY;
            *bytes += part;
            if (Clock::now() > deadline) return B_TIMED_OUT;
        }
    }

    status_t ReadNow(int i, const std::vector<std::string>& types, ClipboardItems* items,
                     uint64* serial) {
        items->clear();
        *serial = 0;
        Window owner = XGetSelectionOwner(dpy, selections[i]);
        if (owner == 0) return B_OK;
        if (owner == win) {
            if (!offers[i].owned || !offers[i].items) return B_OK;
            *items = clipboard_items_of(*offers[i].items, types);
            *serial = offers[i].serial;
            return B_OK;
        }
        // Told at once when the owner's window goes (its program ended).
        watched = owner;
        ownerGone = false;
        Listen(owner);
        // An owner refuses requests older than its offer, and the offer's TIMESTAMP tells
        // whether the forms came from one offer: a new offer during the read gives a
        // refusal or a tear, read again. Offers that keep coming leave the most wanted form
        // alone, never parts of two offers.
        status_t status = B_OK;
        bool torn = false;
        for (int tries = 0; tries < 3; ++tries) {
            bool refused = false;
            torn = false;
            status = ReadForeign(i, types, items, &refused, &torn);
            if (!refused || XGetSelectionOwner(dpy, selections[i]) != owner) break;
        }
        if (torn) items->resize(1);
        watched = 0;
        Listen(owner);
        return status;
    }

    status_t ReadForeign(int i, const std::vector<std::string>& types, ClipboardItems* items,
                         bool* refused, bool* torn) {
        items->clear();
        Clock::time_point deadline = Clock::now() + kWhole;
        Time time = Now();
        std::string bytes;
        Atom type = 0;
        std::vector<Atom> offered;
        status_t status = Fetch(selections[i], targets, time, &bytes, &type, deadline);
        if (status == B_TIMED_OUT || status == B_INTERRUPTED) return status;
        if (status == B_OK && type == XA_ATOM) {
            const long* atoms = reinterpret_cast<const long*>(bytes.data());
            offered.assign(atoms, atoms + bytes.size() / sizeof(long));
        } else {
            offered = {utf8, XA_STRING}; // an owner that lists nothing has text, if anything
        }
        auto has = [&](Atom a) {
            return std::find(offered.begin(), offered.end(), a) != offered.end();
        };
        // The offer's time before and after: the forms read come from one offer.
        auto stamp = [&] {
            std::string value;
            Atom got = 0;
            if (!has(timestamp) ||
                Fetch(selections[i], timestamp, time, &value, &got, deadline) != B_OK)
                return std::string();
            return value;
        };
        const std::string before = stamp();
        for (const std::string& wanted : types) {
            std::vector<Atom> candidates;
            if (wanted == kClipboardText) {
                for (Atom a : TextTargets())
                    if (has(a)) candidates.push_back(a);
            } else if (Atom a = Intern(wanted); has(a)) {
                candidates.push_back(a);
            }
            for (Atom target : candidates) {
                status = Fetch(selections[i], target, time, &bytes, &type, deadline);
                if (status == B_NOT_ALLOWED) {
                    *refused = true;
                    continue;
                }
                if (status != B_OK) return status;
                items->push_back({wanted, type == XA_STRING ? utf8_of_latin1(bytes) : bytes});
                break;
            }
        }
        if (items->size() > 1 && !before.empty() && stamp() != before) *refused = *torn = true;
        return B_OK;
    }
};

XSelections::XSelections(std::unique_ptr<Impl> impl) : fImpl(std::move(impl)) {}

XSelections::~XSelections() = default;

std::unique_ptr<XSelections> XSelections::Open() {
    auto impl = std::make_unique<Impl>();
    if (pipe2(impl->wake, O_NONBLOCK | O_CLOEXEC) != 0) return nullptr;
    ::Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return nullptr;
    impl->dpy = dpy;
    note_ours(nullptr, dpy);
    XErrorHandler previous = XSetErrorHandler(on_error);
    if (previous != on_error) gPrevious = previous;
    impl->win = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(dpy, impl->win, PropertyChangeMask);
    impl->selections[0] = XInternAtom(dpy, "CLIPBOARD", False);
    impl->selections[1] = XA_PRIMARY;
    impl->targets = XInternAtom(dpy, "TARGETS", False);
    impl->timestamp = XInternAtom(dpy, "TIMESTAMP", False);
    impl->multiple = XInternAtom(dpy, "MULTIPLE", False);
    impl->incr = XInternAtom(dpy, "INCR", False);
    impl->utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    impl->text = XInternAtom(dpy, "TEXT", False);
    impl->plainUtf8 = XInternAtom(dpy, "text/plain;charset=utf-8", False);
    impl->dataProp = XInternAtom(dpy, "POUDRELLE_SELECTION", False);
    impl->timeProp = XInternAtom(dpy, "POUDRELLE_TIME", False);
    // The request's own header and the property's fields take some of the maximum.
    impl->chunk = size_t(XMaxRequestSize(dpy)) * 4 - 1024;
    XFlush(dpy);
    Impl* raw = impl.get();
    impl->thread = std::thread([raw] { raw->Run(); });
    return std::unique_ptr<XSelections>(new XSelections(std::move(impl)));
}

void XSelections::Set(bool primary, ClipboardItems items, uint64 serial) {
    Impl* impl = fImpl.get();
    auto shared = std::make_shared<const ClipboardItems>(std::move(items));
    impl->Post([impl, primary, shared, serial] { impl->Take(primary ? 1 : 0, shared, serial); });
}

void XSelections::ReadAsync(bool primary, std::vector<std::string> types, ClipboardReply done) {
    Impl* impl = fImpl.get();
    impl->Post([impl, primary, types = std::move(types), done = std::move(done)] {
        ClipboardItems items;
        uint64 serial = 0;
        status_t status = impl->ReadNow(primary ? 1 : 0, types, &items, &serial);
        done(status, std::move(items), serial);
    });
}

status_t XSelections::Read(bool primary, const std::vector<std::string>& types,
                           ClipboardItems* items, uint64* serial) {
    struct Result {
        status_t status = B_ERROR;
        ClipboardItems items;
        uint64 serial = 0;
    };
    auto answer = std::make_shared<std::promise<Result>>();
    std::future<Result> done = answer->get_future();
    ReadAsync(primary, types, [answer](status_t status, ClipboardItems got, uint64 serial) {
        answer->set_value({status, std::move(got), serial});
    });
    Result result;
    try {
        result = done.get();
    } catch (const std::future_error&) { // the connection closed before the read ran
    }
    *items = std::move(result.items);
    *serial = result.serial;
    return result.status;
}

} // namespace BPrivate
