/*
 * Stores typed settings in a GLib key file held in memory, and finds the user's configuration and
 * data folders. Load swaps in a new key file, the getters and setters work on that copy alone, and
 * nothing reaches the disk until Save. Getters hide GLib's errors behind a fallback or an empty
 * list, so a caller that must know whether a key exists asks Has.
 */
#include "storage/SettingsFile.h"

#include <glib.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "support/Errors.h"

namespace BPrivate {

struct SettingsFile::Data {
    // Never null: Load puts a new key file in place as soon as it frees the old one, so every
    // other method may use it unchecked.
    GKeyFile* file = g_key_file_new();
    ~Data() { g_key_file_free(file); }
};

namespace {

// Takes over the error and frees it; the message is copied first because it is freed along with
// it.
std::string takeMessage(GError* error) {
    std::string text = error && error->message ? error->message : "unknown error";
    g_clear_error(&error);
    return text;
}

std::string homeFolder() {
    const char* home = getenv("HOME");
    // An empty HOME counts as unset and falls through to the password database.
    if (home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

// An XDG folder: the variable when it holds an absolute path, else the fallback under home.
std::string xdgFolder(const char* variable, const char* underHome) {
    const char* value = getenv(variable);
    // A relative value is ignored: XDG_DATA_HOME=data still gives the folder under home.
    if (value && value[0] == '/') return value;
    return homeFolder() + "/" + underHome;
}

} // namespace

SettingsFile::SettingsFile() : fData(std::make_unique<Data>()) {}
// Defined here because unique_ptr needs the complete Data to delete it, and the header only
// declares it.
SettingsFile::~SettingsFile() = default;

status_t SettingsFile::Load(const std::string& path, std::string* why) {
    g_key_file_free(fData->file);
    fData->file = g_key_file_new();
    GError* error = nullptr;
    // Keeping the comments lets a later Save write them back.
    if (g_key_file_load_from_file(fData->file, path.c_str(), G_KEY_FILE_KEEP_COMMENTS, &error))
        return B_OK;
    // Both tests must come before takeMessage, which frees the error.
    const bool missing = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
    const bool damaged = error && error->domain == G_KEY_FILE_ERROR;
    std::string text = takeMessage(error);
    if (why) *why = text;
    g_key_file_free(fData->file);
    fData->file = g_key_file_new();
    // A missing file has filled *why as well, so callers should go by the status.
    if (missing) return B_ENTRY_NOT_FOUND;
    return damaged ? B_BAD_DATA : B_IO_ERROR;
}

status_t SettingsFile::Save(const std::string& path, std::string* why) const {
    // A failure to make the folder shows up as a failure of the save below, which carries the
    // message.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    GError* error = nullptr;
    if (g_key_file_save_to_file(fData->file, path.c_str(), &error)) return B_OK;
    std::string text = takeMessage(error);
    if (why) *why = text;
    return B_IO_ERROR;
}

bool SettingsFile::Has(const char* group, const char* key) const {
    return g_key_file_has_key(fData->file, group, key, nullptr);
}

bool SettingsFile::GetBool(const char* group, const char* key, bool fallback) const {
    GError* error = nullptr;
    gboolean value = g_key_file_get_boolean(fData->file, group, key, &error);
    // GLib returns FALSE for a missing or malformed value too, so only the error tells these from
    // a stored false.
    if (error) {
        g_clear_error(&error);
        return fallback;
    }
    return value;
}

int32 SettingsFile::GetInt32(const char* group, const char* key, int32 fallback) const {
    GError* error = nullptr;
    gint value = g_key_file_get_integer(fData->file, group, key, &error);
    // Text that is no integer or does not fit, such as 99999999999, also ends in the fallback.
    if (error) {
        g_clear_error(&error);
        return fallback;
    }
    return value;
}

std::string SettingsFile::GetString(const char* group, const char* key,
                                    const std::string& fallback) const {
    gchar* value = g_key_file_get_string(fData->file, group, key, nullptr);
    // Null means there is no usable value; a key stored with empty text returns that empty text,
    // not the fallback.
    if (!value) return fallback;
    std::string text = value;
    g_free(value);
    return text;
}

std::vector<int32> SettingsFile::GetInt32List(const char* group, const char* key) const {
    gsize length = 0;
    GError* error = nullptr;
    gint* values = g_key_file_get_integer_list(fData->file, group, key, &length, &error);
    std::vector<int32> list;
    // One item that is not an integer fails the whole list, so no partial list is returned.
    if (error) {
        g_clear_error(&error);
        return list;
    }
    list.assign(values, values + length);
    g_free(values);
    return list;
}

void SettingsFile::SetBool(const char* group, const char* key, bool value) {
    g_key_file_set_boolean(fData->file, group, key, value);
}

void SettingsFile::SetInt32(const char* group, const char* key, int32 value) {
    g_key_file_set_integer(fData->file, group, key, value);
}

void SettingsFile::SetString(const char* group, const char* key, const std::string& value) {
    g_key_file_set_string(fData->file, group, key, value.c_str());
}

void SettingsFile::SetInt32List(const char* group, const char* key,
                                const std::vector<int32>& values) {
    std::vector<gint> copy(values.begin(), values.end());
    g_key_file_set_integer_list(fData->file, group, key, copy.data(), copy.size());
}

std::string UserConfigFolder() {
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string UserDataFolder() {
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

} // namespace BPrivate
