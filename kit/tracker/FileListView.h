// The list of a file panel: one row per entry of its folder (folders marked as such) with
// its size and modification date in columns as far as they fit (a name too long for its
// column ends in an ellipsis), a selection (one row, or several when allowed), a vertical
// scroll bar it keeps in step, double-click and Return to open, Backspace (or Alt+Up) for
// the parent folder, the arrow keys, Home/End, Page Up/Down, and typing a letter (without
// Ctrl or Alt) to jump to the next name starting with it; typing "/" or "~" asks the window
// for a location field. It tells its window by message when the selection changes, a row
// is opened or a location is begun.
//
// Threads: as BView (the panel window's lock).
#pragma once

#include <string>
#include <vector>

#include "interface/View.h"
#include "tracker/DirectoryModel.h"

class BScrollBar;

namespace BPrivate {

class FileListView : public BView {
public:
    enum : uint32 {
        kSelectionChanged = 'flsc',
        kOpenRow = 'flop', // "index" (int32)
        kOpenParent = 'flpa',
        kTypeLocation = 'fllo', // "text" (string): what was typed
    };
    enum Column { kName, kSize, kModified, kColumns };

    FileListView(BRect frame, bool multipleSelection);

    void SetItems(const std::vector<DirectoryModel::Item>& items);
    void SetScrollBar(BScrollBar* bar) { fBar = bar; }
    int32 CountRows() const { return int32(fItems.size()); }
    // -1 when nothing is selected; the first when several are.
    int32 CurrentSelection() const;
    std::vector<int32> Selection() const;
    void Select(int32 index, bool extend = false);
    void DeselectAll();
    float RowHeight() const;
    BRect RowFrame(int32 index) const;
    // Where a column starts and ends in the list's coordinates; invalid when it does not fit.
    BRect ColumnFrame(Column column) const;
    // What the size and date columns say.
    static std::string SizeText(off_t bytes);
    static std::string DateText(time_t when, time_t now);
    // text cut at the end with an ellipsis to fit width.
    std::string Fitted(const std::string& text, float width) const;

    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void FrameResized(float width, float height) override;
    void MakeFocus(bool focus = true) override;

private:
    int32 RowAt(BPoint where) const;
    uint32 Modifiers() const; // of the event being handled
    void ScrollToRow(int32 index);
    void UpdateScrollBar();
    void Changed();

    std::vector<DirectoryModel::Item> fItems;
    std::vector<bool> fSelected;
    int32 fAnchor = -1;
    bool fMultiple;
    BScrollBar* fBar = nullptr;
};

// The headings above the list's columns; it follows the list's layout. A click on a
// heading asks its window to sort by that column (kSortBy, "column": int32); the column the
// list is sorted by carries an arrow, up for ascending.
class FileListHeader : public BView {
public:
    enum : uint32 { kSortBy = 'flso' };
    FileListHeader(BRect frame, FileListView* list);
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void SetSorted(FileListView::Column column, bool reversed);
    // The column whose heading lies under x.
    FileListView::Column ColumnAt(float x) const;

private:
    FileListView* fList;
    FileListView::Column fSorted = FileListView::kName;
    bool fReversed = false;
};

} // namespace BPrivate
