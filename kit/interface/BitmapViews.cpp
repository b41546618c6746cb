// The view side of BBitmap: views added to a bitmap draw straight into its pixels.
#include <algorithm>

#include "interface/Bitmap.h"
#include "interface/View.h"
#include "interface/WindowPrivate.h"

void BBitmap::AddChild(BView* view) {
    // A view that already has a parent, window or bitmap is ignored, so it never has two owners.
    if (!view || !fAcceptsViews || view->fParent || view->fWindow || view->fBitmap) return;
    fViews.push_back(view);
    view->AttachTo(nullptr, this);
    BPrivate::geometry_changed();
}

// Ownership goes back to the caller: the view is detached but not deleted. The bitmap's destructor
// relies on this to delete each view itself.
bool BBitmap::RemoveChild(BView* view) {
    auto it = std::find(fViews.begin(), fViews.end(), view);
    if (!view || it == fViews.end()) return false;
    fViews.erase(it);
    view->AttachTo(nullptr, nullptr);
    BPrivate::geometry_changed();
    return true;
}

int32 BBitmap::CountChildren() const {
    return int32(fViews.size());
}

BView* BBitmap::ChildAt(int32 index) const {
    return index >= 0 && size_t(index) < fViews.size() ? fViews[size_t(index)] : nullptr;
}

BView* BBitmap::FindView(const char* name) const {
    // Searches the top-level views in the order they were added; the first match wins.
    for (BView* view : fViews)
        if (BView* found = view->FindView(name)) return found;
    return nullptr;
}
