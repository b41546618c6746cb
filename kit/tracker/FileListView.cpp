/*
 * Shows a folder listing as rows with name, size and date, and turns clicks and keys into a
 * selection and into messages to the window. The list holds its own items with one selected flag
 * for each; SetItems replaces both together, and scrolling goes through the scroll bar if there is
 * one. Neither view reads a folder or sorts: opening a row, going to the parent and changing the
 * order are posted as requests. The header above asks the list for its column frames, so headings
 * and cells line up, and its sort mark moves when SetSorted is called.
 */
#include "tracker/FileListView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <string>

#include "app/AppDefs.h"
#include "app/Message.h"
#include "interface/Control.h"
#include "interface/ControlLook.h"
#include "interface/ScrollBar.h"
#include "interface/Window.h"
#include "support/String.h"

namespace BPrivate {

FileListView::FileListView(BRect frame, bool multipleSelection)
    : BView(frame, "file list", B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE | B_FRAME_EVENTS),
      fMultiple(multipleSelection) {
    SetViewColor(ControlLook::kField);
}

float FileListView::RowHeight() const {
    return ControlLook::LineHeight(this) + 4;
}

// Edges are inclusive, hence the -1: with rows 20 high, row 2 covers 40 to 59 and row 3 starts at
// 60.
BRect FileListView::RowFrame(int32 index) const {
    float h = RowHeight();
    return BRect(0, index * h, Bounds().Width() + Bounds().left, index * h + h - 1);
}

namespace {
constexpr float kIconRoom = 24, kGap = 12, kMinName = 120;
}

// Columns are laid out from the right, and the name takes what is left. Too narrow a view loses
// the date first, then the size. With right = 295, sizeW = 70 and dateW = 90, the name would get
// 201 beside the size but 111 with the date as well, under kMinName, so the date goes. Size then
// spans 226 to 284 and name 24 to 214.
BRect FileListView::ColumnFrame(Column column) const {
    BRect b = Bounds();
    float right = b.Width() - 4;
    float sizeW = std::ceil(StringWidth("999.9 MB")) + kGap;
    float dateW = std::ceil(StringWidth("28 May 2026")) + kGap;
    bool size = right - kIconRoom - sizeW >= kMinName;
    bool date = size && right - kIconRoom - sizeW - dateW >= kMinName;
    // Callers must test IsValid before drawing in a size or date frame.
    BRect frame(0, b.top, -1, b.bottom); // invalid: not shown
    float dateLeft = date ? right - dateW : right + 1;
    float sizeLeft = size ? dateLeft - sizeW : dateLeft;
    switch (column) {
    case kName:
        frame.left = kIconRoom, frame.right = sizeLeft - kGap;
        break;
    case kSize:
        if (size) frame.left = sizeLeft, frame.right = dateLeft - kGap;
        break;
    case kModified:
        if (date) frame.left = dateLeft, frame.right = right;
        break;
    default:
        break;
    }
    return frame;
}

std::string FileListView::SizeText(off_t bytes) {
    if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    const char* units[] = {"kB", "MB", "GB", "TB"};
    double value = double(bytes) / 1000;
    int unit = 0;
    // The limit is 999.95 because one decimal would round that up to "1000.0": 999950 bytes read
    // "1.0 MB", not "1000.0 kB". Beyond TB there is no unit, so the number just grows.
    while (value >= 999.95 && unit < 3)
        value /= 1000, unit++;
    char text[32];
    snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

// Today's time of day, else the day, with the year when it is not this year's.
std::string FileListView::DateText(time_t when, time_t now) {
    tm then{}, today{};
    localtime_r(&when, &then);
    localtime_r(&now, &today);
    char text[64];
    // The year is tested first, since the same day of another year has the same tm_yday.
    const char* format = then.tm_year != today.tm_year   ? "%e %b %Y"
                         : then.tm_yday != today.tm_yday ? "%e %b"
                                                         : "%H:%M";
    strftime(text, sizeof text, format, &then);
    std::string s = text;
    // %e pads a single digit with a space, so " 5 May" becomes "5 May".
    return s[0] == ' ' ? s.substr(1) : s;
}

// Measures with the view's current font, the one DrawString uses, so the cut text fits as drawn.
std::string FileListView::Fitted(const std::string& text, float width) const {
    BFont font;
    GetFont(&font);
    BString fitted(text.c_str());
    font.TruncateString(&fitted, B_TRUNCATE_END, width);
    return fitted.String();
}

// Drops the selection and the anchor, as row numbers mean nothing in a new listing. No
// kSelectionChanged is posted, so a caller that follows the selection has to update itself.
void FileListView::SetItems(const std::vector<DirectoryModel::Item>& items) {
    fItems = items;
    fSelected.assign(fItems.size(), false);
    fAnchor = -1;
    ScrollTo(BPoint(0, 0));
    UpdateScrollBar();
    Invalidate();
}

// The topmost selected row when there are several, or -1.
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

// Ignores a row out of range. extend adds to the selection only in a list that allows several;
// otherwise the row replaces it. The row becomes the anchor for a later Shift click.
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

// Every change of the selection by mouse or key ends here. The message is posted, not handled at
// once, so the receiver sees the state after the current event. Outside a window there is no
// looper to tell.
void FileListView::Changed() {
    Invalidate();
    if (Looper()) Looper()->PostMessage(kSelectionChanged);
}

int32 FileListView::RowAt(BPoint where) const {
    // Needed before the division: the cast rounds toward zero, so a point just above the first row
    // would count as row 0.
    if (where.y < 0) return -1;
    int32 row = int32(where.y / RowHeight());
    return row < CountRows() ? row : -1;
}

// Scrolls as little as brings the row into view. With rows 20 high and bounds 0 to 99, row 7 ends
// at 159, so the value becomes 60 and the row sits at the bottom edge.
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
    // Height is the distance between inclusive edges, hence the +1. Thirty rows of 20 in 200
    // visible pixels give a range of 0 to 400, a proportion of a third and a page step of 180,
    // which keeps one row in sight.
    float visible = Bounds().Height() + 1;
    fBar->SetRange(0, std::max(0.0f, total - visible));
    fBar->SetProportion(total > 0 ? std::min(1.0f, visible / total) : 1.0f);
    fBar->SetSteps(RowHeight(), std::max(RowHeight(), visible - RowHeight()));
}

void FileListView::FrameResized(float, float) {
    UpdateScrollBar();
    Invalidate();
}

// The selection's colours depend on the focus, so gaining or losing it needs a redraw.
void FileListView::MakeFocus(bool focus) {
    BView::MakeFocus(focus);
    Invalidate();
}

void FileListView::Draw(BRect update) {
    float h = RowHeight();
    // Draws just the rows the update touches: 45 to 90 with rows 20 high means rows 2 to 4. An
    // empty list gives last = -1 and the loop does not run.
    int32 first = std::max(0, int32(update.top / h));
    int32 last = std::min(CountRows() - 1, int32(update.bottom / h));
    bool focused = IsFocus();
    // Read once, so all rows of one drawing agree on what today is.
    time_t now = time(nullptr);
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
        const DirectoryModel::Item& item = fItems[size_t(i)];
        float base = ControlLook::Baseline(this, r);
        BRect name = ColumnFrame(kName);
        DrawString(Fitted(item.ref.name, name.Width()).c_str(), BPoint(name.left, base));
        // Sizes end at the column's right edge so that their digits line up; folders show none.
        if (BRect size = ColumnFrame(kSize); size.IsValid() && !item.isDirectory) {
            std::string t = SizeText(item.size);
            DrawString(t.c_str(), BPoint(size.right - StringWidth(t.c_str()), base));
        }
        if (BRect date = ColumnFrame(kModified); date.IsValid())
            DrawString(DateText(item.modified, now).c_str(), BPoint(date.left, base));
    }
}

void FileListView::MouseDown(BPoint where) {
    MakeFocus(true);
    // Click count and modifiers come from the message being handled; without one this is a plain
    // single click.
    BMessage* current = Window() ? Window()->CurrentMessage() : nullptr;
    int32 clicks = current ? current->GetInt32("clicks", 1) : 1;
    uint32 mods = current ? uint32(current->GetInt32("modifiers", 0)) : 0;
    int32 row = RowAt(where);
    if (row < 0) {
        DeselectAll();
        return;
    }
    // Replaces the selection with the rows between anchor and click, and leaves the anchor in
    // place so that the range can be drawn anew: with anchor 5, a click on 8 selects 5 to 8, and a
    // next one on 3 selects 3 to 5.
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
        // Not reached when the row is already the whole selection, so the second press of a double
        // click posts no further kSelectionChanged.
        Select(row);
    }
    // Comes after the selection is set, so kSelectionChanged is queued ahead of kOpenRow.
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

// The moving keys only work out next, which the last line clamps and selects; the other keys act
// and return. Movement starts from the topmost selected row and leaves a single row selected.
void FileListView::KeyDown(const char* bytes, int32 numBytes) {
    if (numBytes <= 0) return;
    int32 count = CountRows();
    int32 cur = CurrentSelection();
    // One row less than fits, so a row of the old page stays visible, but at least 1 so that the
    // key moves in a tiny view.
    int32 page = std::max(1, int32((Bounds().Height() + 1) / RowHeight()) - 1);
    int32 next = cur;
    switch (bytes[0]) {
    case B_UP_ARROW:
        if (Modifiers() & B_OPTION_KEY) return (void)Looper()->PostMessage(kOpenParent);
        // With nothing selected, Up starts at the last row; Down starts at the first, as cur is
        // -1.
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
        // Ctrl and Alt make shortcuts, never a jump to a name.
        if (Modifiers() & (B_COMMAND_KEY | B_OPTION_KEY)) return BView::KeyDown(bytes, numBytes);
        // These characters begin a path, so the typed one travels with the message and is not
        // lost.
        if (numBytes == 1 && (bytes[0] == '/' || bytes[0] == '~')) {
            BMessage location(kTypeLocation);
            location.AddString("text", std::string(1, bytes[0]).c_str());
            Looper()->PostMessage(&location);
            return;
        }
        if (numBytes == 1 && std::isalnum(static_cast<unsigned char>(bytes[0]))) {
            // The next name after the selection that starts with the letter.
            char c = char(std::tolower(static_cast<unsigned char>(bytes[0])));
            for (int32 n = 1; n <= count; n++) {
                // Starts after the selection and wraps round: with 5 rows and row 3 selected it
                // tries 4, 0, 1, 2 and lastly 3. An empty list never reaches the division.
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
    // Up on the first row gives -1 and stays at 0. The test of count is needed because clamp
    // requires its upper bound not to be below the lower.
    if (count > 0) Select(std::clamp(next, 0, count - 1));
}

} // namespace BPrivate

namespace BPrivate {

// The list is borrowed and asked at each drawing and click, so it has to outlive their use here.
// Columns shift with the width, hence the full update on resize.
FileListHeader::FileListHeader(BRect frame, FileListView* list)
    : BView(frame, "columns", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
            B_WILL_DRAW | B_FULL_UPDATE_ON_RESIZE),
      fList(list) {
    SetViewColor(ControlLook::Tint(ControlLook::kPanel, -0.05f));
}

void FileListHeader::Draw(BRect) {
    BRect b = Bounds();
    SetHighColor(ControlLook::Tint(ControlLook::kPanel, -0.3f));
    StrokeLine(b.LeftBottom(), b.RightBottom());
    SetHighColor(ControlLook::kText);
    float base = ControlLook::Baseline(this, b);
    // Indexed by the column's value, so the order must follow that of FileListView::Column.
    const char* names[] = {"Name", "Size", "Modified"};
    for (int c = 0; c < FileListView::kColumns; c++) {
        // The frame is in the list's coordinates and used unchanged, so both views need the same
        // left edge.
        BRect column = fList->ColumnFrame(FileListView::Column(c));
        if (!column.IsValid()) continue;
        std::string name = names[c];
        if (c == fSorted) name += fReversed ? " \u25BC" : " \u25B2";
        float x = column.left;
        if (c == FileListView::kSize) x = column.right - StringWidth(name.c_str());
        DrawString(name.c_str(), BPoint(x, base));
    }
}

// Goes from right to left and takes the first shown column starting at or before x, with 6 pixels
// of the gap added: a size column at 226 answers from 220 on. Whatever lies further left is the
// name.
FileListView::Column FileListHeader::ColumnAt(float x) const {
    for (int c = FileListView::kColumns - 1; c > FileListView::kName; c--) {
        BRect column = fList->ColumnFrame(FileListView::Column(c));
        if (column.IsValid() && x >= column.left - 6) return FileListView::Column(c);
    }
    return FileListView::kName;
}

// Changes no mark itself; the arrow follows once SetSorted is called with the order in force.
void FileListHeader::MouseDown(BPoint where) {
    BMessage sort(kSortBy);
    sort.AddInt32("column", ColumnAt(where.x));
    if (Looper()) Looper()->PostMessage(&sort);
}

void FileListHeader::SetSorted(FileListView::Column column, bool reversed) {
    fSorted = column;
    fReversed = reversed;
    Invalidate();
}

} // namespace BPrivate
