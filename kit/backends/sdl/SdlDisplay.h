// The real display, on SDL2. SDL is driven only from the thread that runs RunDisplay (the
// process's main thread); every request from other threads is queued and carried out there.
// The header names no SDL type, so only this folder depends on SDL.
#pragma once

#include <memory>
#include <string>

#include "backends/Display.h"

namespace BPrivate {

class SdlDisplay : public Display {
public:
    // Opens SDL's video; on failure returns null and sets reason.
    static std::unique_ptr<SdlDisplay> Open(std::string* reason);
    ~SdlDisplay() override;

    int32 CreateWindow(const NativeWindowSpec& spec) override;
    void DestroyWindow(int32 id) override;
    void ShowWindow(int32 id, bool show) override;
    void ActivateWindow(int32 id) override;
    void SetTitle(int32 id, const char* title) override;
    void MoveWindow(int32 id, BPoint leftTop) override;
    void ResizeWindow(int32 id, int32 width, int32 height) override;
    void SetSizeLimits(int32 id, int32 minW, int32 maxW, int32 minH, int32 maxH) override;
    void Present(int32 id, const PixelBuffer& buffer, const BRect* rects, int32 count) override;
    void SetCursor(int32 id, const CursorImage* cursor) override;
    void SetParent(int32 id, int32 parentId) override;
    BRect ScreenFrame() override;
    int32 Scale() const override;
    bool DeliversEveryMotion() const override { return false; }
    bool IsDisplayThread() const override;
    // On X through a connection and thread of their own (XSelections.h), with every item
    // offered under its MIME type. Elsewhere through SDL's clipboard, text alone; reading
    // from another thread then waits for the display thread (never for a looper), at most
    // a second.
    uint64 SetClipboard(bool primary, ClipboardItems items) override;
    status_t ReadClipboard(bool primary, const std::vector<std::string>& types,
                           ClipboardItems* items, uint64* serial) override;
    void ReadClipboardAsync(bool primary, std::vector<std::string> types,
                            ClipboardReply done) override;
    void RunDisplay() override;
    void AppLoopEnded() override;

private:
    struct Impl;
    SdlDisplay();
    std::unique_ptr<Impl> fImpl;
};

} // namespace BPrivate
