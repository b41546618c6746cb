// Other programs on the X clipboard: xclip reading and setting it, and a hand-made owner.
//
// The hand-made owner stands for another program: it offers forms under
// their targets and answers requests on a thread of its own. One that hangs answers a
// form's request with the start of a transfer in parts and sends no part; one that
// vanishes then destroys its window, as a program that ends does.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class XOwner {
public:
    enum Mode { kAnswers, kHangs, kVanishes };
    typedef std::vector<std::pair<std::string, std::string>> Forms; // target, bytes

    explicit XOwner(Forms forms, Mode mode = kAnswers)
        : fForms(std::move(forms)), fMode(mode), fDisplay(XOpenDisplay(nullptr)) {
        if (!fDisplay) return;
        fWindow = XCreateSimpleWindow(fDisplay, DefaultRootWindow(fDisplay), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(fDisplay, XInternAtom(fDisplay, "CLIPBOARD", False), fWindow,
                           CurrentTime);
        XSync(fDisplay, False);
        fThread = std::thread([this] { Serve(); });
    }
    ~XOwner() {
        if (!fDisplay) return;
        fStop = true;
        fThread.join();
        XCloseDisplay(fDisplay);
    }
    XOwner(const XOwner&) = delete;
    XOwner& operator=(const XOwner&) = delete;

    bool Owns() const { return fDisplay != nullptr; }

private:
    void Serve() {
        const Atom targets = XInternAtom(fDisplay, "TARGETS", False);
        const Atom incr = XInternAtom(fDisplay, "INCR", False);
        while (!fStop) {
            if (!XPending(fDisplay)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            XEvent e;
            XNextEvent(fDisplay, &e);
            if (e.type != SelectionRequest || fWindow == 0) continue;
            XSelectionRequestEvent& r = e.xselectionrequest;
            XSelectionEvent answer{SelectionNotify, 0,        True,       fDisplay, r.requestor,
                                   r.selection,     r.target, r.property, r.time};
            const std::string* form = nullptr;
            std::vector<long> list = {long(targets)};
            for (const auto& [target, bytes] : fForms) {
                Atom a = XInternAtom(fDisplay, target.c_str(), False);
                list.push_back(long(a));
                if (a == r.target) form = &bytes;
            }
            if (r.target == targets) {
                XChangeProperty(fDisplay, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(list.data()), int(list.size()));
            } else if (form && fMode != kAnswers) {
                long size = 1 << 20;
                XChangeProperty(fDisplay, r.requestor, r.property, incr, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(&size), 1);
            } else if (form) {
                XChangeProperty(fDisplay, r.requestor, r.property, r.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(form->data()),
                                int(form->size()));
            } else {
                answer.property = 0; // refused
            }
            XSendEvent(fDisplay, r.requestor, False, 0, reinterpret_cast<XEvent*>(&answer));
            if (form && fMode == kVanishes) {
                XDestroyWindow(fDisplay, fWindow);
                fWindow = 0;
            }
            XFlush(fDisplay);
        }
    }

    Forms fForms;
    Mode fMode;
    Display* fDisplay;
    Window fWindow = 0;
    std::atomic<bool> fStop{false};
    std::thread fThread;
};

// What xclip reads of the clipboard under target; *ok: whether it got an answer.
inline std::string xclip_read(const std::string& target, bool* ok = nullptr) {
    std::string out;
    FILE* p = popen(("xclip -o -selection clipboard -t '" + target + "' 2>/dev/null").c_str(), "r");
    char buffer[65536];
    size_t n;
    while (p && (n = fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    int status = p ? pclose(p) : -1;
    if (ok) *ok = status == 0;
    return out;
}

// Has xclip take the clipboard and offer bytes under target until another program takes it.
inline bool xclip_write(const std::string& target, const std::string& bytes) {
    // Its output not ours: xclip stays in the background, and CTest waits for our output to close.
    FILE* p =
        popen(("xclip -i -selection clipboard -t '" + target + "' >/dev/null 2>&1").c_str(), "w");
    if (!p) return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), p) == bytes.size();
    return pclose(p) == 0 && written;
}
