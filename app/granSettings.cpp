/*
 * Keeps the editor's settings in one key-file object, fFile, which the constructor loads and the
 * getters and setters then read and change under fLock. Neither the setters nor the destructor
 * call Save, so the owner must call it before the object goes for changes to reach the next run.
 * When the environment switches the settings off, both the load and the save are skipped, while
 * getters and setters work as usual.
 */
#include "app/granSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char kMenus[] = "menus", kWindows[] = "windows", kPanels[] = "panels";

// Unset, empty and "0" leave the settings on; any other value, even "no", turns them off.
bool disabledByEnvironment() {
    const char* off = getenv("POUDRELLE_NO_SETTINGS");
    return off && *off && strcmp(off, "0") != 0;
}

// Joins a window's name and a property, so key("main", "frame") gives "main-frame" and one group
// holds several windows.
std::string key(const char* name, const char* what) {
    return std::string(name) + "-" + what;
}

} // namespace

granSettings::granSettings()
    : fEnabled(!disabledByEnvironment()),
      fPath(BPrivate::UserConfigFolder() + "/poudrelle/settings") {
    if (!fEnabled) return;
    std::string why;
    status_t status = fFile.Load(fPath, &why);
    // A missing file is normal on a first run, so it is not reported.
    if (status != B_OK && status != B_ENTRY_NOT_FOUND)
        fprintf(stderr, "poudrelle: %s: %s; starting with the default settings\n", fPath.c_str(),
                why.c_str());
}

granSettings::~granSettings() = default;

bool granSettings::Save() {
    std::lock_guard<std::mutex> guard(fLock);
    // Nothing to write counts as success, so callers see no failure.
    if (!fEnabled) return true;
    std::string why;
    if (fFile.Save(fPath, &why) == B_OK) return true;
    fprintf(stderr, "poudrelle: %s: %s; the settings were not saved\n", fPath.c_str(), why.c_str());
    return false;
}

bool granSettings::Mark(const char* label, bool fallback) {
    std::lock_guard<std::mutex> guard(fLock);
    return fFile.GetBool(kMenus, label, fallback);
}

void granSettings::SetMark(const char* label, bool marked) {
    std::lock_guard<std::mutex> guard(fLock);
    fFile.SetBool(kMenus, label, marked);
}

// Kept as whole pixels: left, top, width, height.
bool granSettings::Frame(const char* window, BRect* frame) {
    std::lock_guard<std::mutex> guard(fLock);
    std::vector<int32> v = fFile.GetInt32List(kWindows, key(window, "frame").c_str());
    // A missing or malformed entry leaves the caller's frame untouched.
    if (v.size() != 4 || v[2] < 0 || v[3] < 0) return false;
    *frame = BRect(float(v[0]), float(v[1]), float(v[0] + v[2]), float(v[1] + v[3]));
    return true;
}

void granSettings::SetFrame(const char* window, BRect frame) {
    if (!frame.IsValid() || !std::isfinite(frame.left) || !std::isfinite(frame.right) ||
        !std::isfinite(frame.top) || !std::isfinite(frame.bottom))
        return;
    // Clamping comes before rounding so that the int32 conversion, and Frame's later left + width,
    // cannot overflow.
    auto whole = [](float v) { return int32(std::lround(std::clamp(v, -1e6f, 1e6f))); };
    std::lock_guard<std::mutex> guard(fLock);
    fFile.SetInt32List(
        kWindows, key(window, "frame").c_str(),
        {whole(frame.left), whole(frame.top), whole(frame.Width()), whole(frame.Height())});
}

bool granSettings::Shown(const char* window, bool fallback) {
    std::lock_guard<std::mutex> guard(fLock);
    return fFile.GetBool(kWindows, key(window, "shown").c_str(), fallback);
}

void granSettings::SetShown(const char* window, bool shown) {
    std::lock_guard<std::mutex> guard(fLock);
    fFile.SetBool(kWindows, key(window, "shown").c_str(), shown);
}

std::string granSettings::Folder(const char* panel) {
    std::lock_guard<std::mutex> guard(fLock);
    return fFile.GetString(kPanels, panel, "");
}

void granSettings::SetFolder(const char* panel, const std::string& folder) {
    std::lock_guard<std::mutex> guard(fLock);
    fFile.SetString(kPanels, panel, folder);
}
