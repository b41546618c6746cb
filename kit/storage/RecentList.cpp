/*
 * Keeps one program's marks in a bookmark list that other programs share. Add, Files and Clear
 * each load the whole list afresh through readList, so nothing is cached between calls. Add and
 * Clear change that copy and hand it to writeList, which saves and frees it, while Files only
 * reads it and frees it itself. Files takes an entry when it carries both the group and the
 * application's name, and orders entries by that application's time stamp.
 */
#include "storage/RecentList.h"

#include <glib.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "storage/SettingsFile.h"
#include "support/Errors.h"

namespace BPrivate {

namespace {

// The list as it is on disk; a missing or unreadable file is an empty list.
GBookmarkFile* readList(const std::string& path) {
    GBookmarkFile* list = g_bookmark_file_new();
    // A new object replaces the first so that nothing a failed load left in it is used.
    if (!g_bookmark_file_load_from_file(list, path.c_str(), nullptr)) {
        g_bookmark_file_free(list);
        list = g_bookmark_file_new();
    }
    return list;
}

// Frees list whether or not the write succeeds, so callers must not touch it afterwards. A folder
// that cannot be made is not reported here, because the write into it then fails and gives
// B_IO_ERROR.
status_t writeList(GBookmarkFile* list, const std::string& path) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    GError* error = nullptr;
    const bool written = g_bookmark_file_to_file(list, path.c_str(), &error);
    g_clear_error(&error);
    g_bookmark_file_free(list);
    return written ? B_OK : B_IO_ERROR;
}

// Gives an empty string when GLib cannot form a URI, as for a relative path; Add then returns
// B_BAD_VALUE before it touches the list.
std::string uriOf(const std::string& file) {
    gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
    std::string text = uri ? uri : "";
    g_free(uri);
    return text;
}

} // namespace

RecentList::RecentList(std::string path, std::string application, std::string exec,
                       std::string group)
    : fPath(std::move(path)), fApplication(std::move(application)), fExec(std::move(exec)),
      fGroup(std::move(group)) {}

std::string RecentList::DefaultPath() {
    return UserDataFolder() + "/recently-used.xbel";
}

status_t RecentList::Add(const std::string& file, const std::string& mimeType) {
    const std::string uri = uriOf(file);
    if (uri.empty()) return B_BAD_VALUE;
    GBookmarkFile* list = readList(fPath);
    if (!mimeType.empty()) g_bookmark_file_set_mime_type(list, uri.c_str(), mimeType.c_str());
    g_bookmark_file_add_group(list, uri.c_str(), fGroup.c_str());
    // Registering again moves the application's time stamp on: the file comes first.
    g_bookmark_file_add_application(list, uri.c_str(), fApplication.c_str(), fExec.c_str());
    // Files sorts by the application's stamp, not by this visited time.
    GDateTime* now = g_date_time_new_now_utc();
    g_bookmark_file_set_visited_date_time(list, uri.c_str(), now);
    g_date_time_unref(now);
    return writeList(list, fPath);
}

std::vector<std::string> RecentList::Files(size_t max) const {
    GBookmarkFile* list = readList(fPath);
    gsize count = 0;
    gchar** uris = g_bookmark_file_get_uris(list, &count);
    std::vector<std::pair<int64, std::string>> found;
    for (gsize i = 0; i < count; i++) {
        if (!g_bookmark_file_has_group(list, uris[i], fGroup.c_str(), nullptr) ||
            !g_bookmark_file_has_application(list, uris[i], fApplication.c_str(), nullptr))
            continue;
        // The stamp stays owned by list, so it is not unreferenced here and must be read before
        // list is freed.
        GDateTime* stamp = nullptr;
        if (!g_bookmark_file_get_application_info(list, uris[i], fApplication.c_str(), nullptr,
                                                  nullptr, &stamp, nullptr))
            continue;
        gchar* file = g_filename_from_uri(uris[i], nullptr, nullptr);
        // A URI that is no local file gives null and is skipped. Seconds and microseconds form one
        // sort key: 5 s and 250 µs make 5000250.
        if (file)
            found.emplace_back(stamp ? g_date_time_to_unix(stamp) * 1000000 +
                                           g_date_time_get_microsecond(stamp)
                                     : 0,
                               file);
        g_free(file);
    }
    g_strfreev(uris);
    g_bookmark_file_free(list);
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> files;
    for (size_t i = 0; i < found.size() && i < max; i++)
        files.push_back(found[i].second);
    return files;
}

status_t RecentList::Clear() {
    GBookmarkFile* list = readList(fPath);
    gsize count = 0;
    // The URIs are copies, so removing items inside the loop does not disturb it.
    gchar** uris = g_bookmark_file_get_uris(list, &count);
    for (gsize i = 0; i < count; i++) {
        const char* uri = uris[i];
        if (!g_bookmark_file_has_group(list, uri, fGroup.c_str(), nullptr)) continue;
        g_bookmark_file_remove_group(list, uri, fGroup.c_str(), nullptr);
        // The program keeps the file in another of its groups: its mark stays.
        gsize groups = 0;
        // For the application "Poudrelle", a remaining group "Poudrelle patterns" has the prefix
        // and keeps the application registered.
        gchar** left = g_bookmark_file_get_groups(list, uri, &groups, nullptr);
        bool ours = false;
        for (gsize g = 0; g < groups; g++)
            ours = ours || g_str_has_prefix(left[g], fApplication.c_str());
        g_strfreev(left);
        if (!ours) g_bookmark_file_remove_application(list, uri, fApplication.c_str(), nullptr);
        gsize apps = 0;
        gchar** kept = g_bookmark_file_get_applications(list, uri, &apps, nullptr);
        g_strfreev(kept);
        if (apps == 0) g_bookmark_file_remove_item(list, uri, nullptr);
    }
    g_strfreev(uris);
    return writeList(list, fPath);
}

} // namespace BPrivate
