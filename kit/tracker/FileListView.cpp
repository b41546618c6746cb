#include "tracker/FileListView.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/AppDefs.h"
#include "app/Message.h"
#include "interface/Control.h"
#include "interface/ControlLook.h"
#include "interface/ScrollBar.h"
#include "interface/Window.h"

namespace BPrivate {

FileListView::FileListView(BRect frame, bool multipleSelection)
    : BView(frame, "file list", B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE | B_FRAME_EVENTS),
      fMultiple(multipleSelection) {
    SetViewColor(ControlLook::kField);
}

float FileListView::RowHeight() const {
    return ControlLook::LineHeight(this) + 4;
}

BRect FileListView::RowFrame(int32 index) const {
    float h = RowHeight();
    return BRect(0, index * h, Bounds().Width() + Bounds().left, index * h + h - 1);
}

void FileListView::SetItems(const std::vector<DirectoryModel::Item>& items) {
    fItems = items;
    fSelected.assign(fItems.size(), false);
    fAnchor = -1;
    ScrollTo(BPoint(0, 0));
    UpdateScrollBar();
    Invalidate();
}

int32 FileListView::CurrentSelection() const {
    for (size_t i = 0; i < fSelected.size(); i++)
        if (fSelected[i]) return int32(i);
    return -1;
}

std::vector<int32> FileListView::Selection() const {
    std::vector<int32> rows;
    for (size_t i = 0; i < fSelected.size(); i++)
        if (fSelected[i]) rows.push_back(int32(i));
    return rows;
}

void FileListView::Select(int32 index, bool extend) {
    if (index < 0 || index >= CountRows()) return;
    if (!extend || !fMultiple) fSelected.assign(fItems.size(), false);
    fSelected[size_t(index)] = true;
    fAnchor = index;
    ScrollToRow(index);
    Changed();
}

void FileListView::DeselectAll() {
    fSelected.assign(fItems.size(), false);
    fAnchor = -1;
    Changed();
}

void FileListView::Changed() {
    Invalidate();
    if (Looper()) Looper()->PostMessage(kSelectionChanged);
}

int32 FileListView::RowAt(BPoint where) const {
    if (where.y < 0) return -1;
    int32 row = int32(where.y / RowHeight());
    return row < CountRows() ? row : -1;
}

void FileListView::ScrollToRow(int32 index) {
    if (!fBar) return;
    BRect row = RowFrame(index), b = Bounds();
    if (row.top < b.top)
        fBar->SetValue(row.top);
    else if (row.bottom > b.bottom)
        fBar->SetValue(row.bottom - b.Height());
}

void FileListView::UpdateScrollBar() {
    if (!fBar) return;
    float total = CountRows() * RowHeight();
    float visible = Bounds().Height() + 1;
    fBar->SetRange(0, std::max(0.0f, total - visible));
    fBar->SetProportion(total > 0 ? std::min(1.0f, visible / total) : 1.0f);
    fBar->SetSteps(RowHeight(), std::max(RowHeight(), visible - RowHeight()));
}

void FileListView::FrameResized(float, float) {
    UpdateScrollBar();
    Invalidate();
}

void FileListView::MakeFocus(bool focus) {
    BView::MakeFocus(focus);
    Invalidate();
}

void FileListView::Draw(BRect update) {
    float h = RowHeight();
    int32 first = std::max(0, int32(update.top / h));
    int32 last = std::min(CountRows() - 1, int32(update.bottom / h));
    bool focused = IsFocus();
    for (int32 i = first; i <= last; i++) {
        BRect r = RowFrame(i);
        bool sel = fSelected[size_t(i)];
        rgb_color text = ControlLook::kText;
        if (sel) {
            SetHighColor(focused ? ControlLook::kSelection
                                 : ControlLook::Tint(ControlLook::kPanel, -0.15f));
            FillRect(r);
            if (focused) text = ControlLook::kSelectedText;
        }
        // A small folder or page glyph before the name.
        BRect icon(r.left + 6, r.top + 3, r.left + 17, r.bottom - 3);
        if (fItems[size_t(i)].isDirectory) {
            SetHighColor(make_color(222, 184, 92));
            FillRect(BRect(icon.left, icon.top + 2, icon.right, icon.bottom));
            FillRect(BRect(icon.left, icon.top, icon.left + 4, icon.top + 2));
            SetHighColor(make_color(150, 110, 40));
            StrokeRect(BRect(icon.left, icon.top + 2, icon.right, icon.bottom));
        } else {
            SetHighColor(ControlLook::kField);
            FillRect(icon.InsetByCopy(1, 0));
            SetHighColor(ControlLook::Tint(ControlLook::kPanel, -0.5f));
            StrokeRect(icon.InsetByCopy(1, 0));
        }
        SetHighColor(text);
        DrawString(fItems[size_t(i)].ref.name.c_str(),
                   BPoint(r.left + 24, ControlLook::Baseline(this, r)));
    }
}

void FileListView::MouseDown(BPoint where) {
    MakeFocus(true);
    BMessage* current = Window() ? Window()->CurrentMessage() : nullptr;
    int32 clicks = current ? current->GetInt32("clicks", 1) : 1;
    uint32 mods = current ? uint32(current->GetInt32("modifiers", 0)) : 0;
    int32 row = RowAt(where);
    if (row < 0) {
        DeselectAll();
        return;
    }
    if (fMultiple && (mods & B_SHIFT_KEY) && fAnchor >= 0) {
        int32 anchor = fAnchor;
        fSelected.assign(fItems.size(), false);
        for (int32 i = std::min(anchor, row); i <= std::max(anchor, row); i++)
            fSelected[size_t(i)] = true;
        fAnchor = anchor;
        Changed();
    } else if (fMultiple && (mods & B_COMMAND_KEY)) {
        fSelected[size_t(row)] = !fSelected[size_t(row)];
        fAnchor = row;
        Changed();
    } else if (!fSelected[size_t(row)] || CurrentSelection() != row || Selection().size() > 1) {
        Select(row);
    }
    if (clicks >= 2) {
        BMessage open(kOpenRow);
        open.AddInt32("index", row);
        Looper()->PostMessage(&open);
    }
}

uint32 FileListView::Modifiers() const {
    BMessage* current = Window() ? Window()->CurrentMessage() : nullptr;
    return current ? uint32(current->GetInt32("modifiers", 0)) : 0;
}

void FileListView::KeyDown(const char* bytes, int32 numBytes) {
    if (numBytes <= 0) return;
    int32 count = CountRows();
    int32 cur = CurrentSelection();
    int32 page = std::max(1, int32((Bounds().Height() + 1) / RowHeight()) - 1);
    int32 next = cur;
    switch (bytes[0]) {
    case B_UP_ARROW:
        if (Modifiers() & B_OPTION_KEY) return (void)Looper()->PostMessage(kOpenParent);
        next = cur < 0 ? count - 1 : cur - 1;
        break;
    case B_DOWN_ARROW:
        next = cur + 1;
        break;
    case B_HOME:
        next = 0;
        break;
    case B_END:
        next = count - 1;
        break;
    case B_PAGE_UP:
        next = std::max(0, cur - page);
        break;
    case B_PAGE_DOWN:
        next = std::min(count - 1, cur + page);
        break;
    case B_BACKSPACE:
        Looper()->PostMessage(kOpenParent);
        return;
    case B_RETURN:
        if (cur >= 0) {
            BMessage open(kOpenRow);
            open.AddInt32("index", cur);
            Looper()->PostMessage(&open);
        }
        return;
    default:
        if (numBytes == 1 && std::isalnum(static_cast<unsigned char>(bytes[0]))) {
            // The next name after the selection that starts with the letter.
            char c = char(std::tolower(static_cast<unsigned char>(bytes[0])));
            for (int32 n = 1; n <= count; n++) {
                int32 i = (std::max(cur, -1) + n) % count;
                const std::string& name = fItems[size_t(i)].ref.name;
                if (!name.empty() && std::tolower(static_cast<unsigned char>(name[0])) == c) {
                    Select(i);
                    return;
                }
            }
            return;
        }
        if (!HandleTabKey(this, bytes, numBytes)) BView::KeyDown(bytes, numBytes);
        return;
    }
    if (count > 0) Select(std::clamp(next, 0, count - 1));
}

} // namespace BPrivate
