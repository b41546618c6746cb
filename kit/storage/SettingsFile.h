// A settings file in the desktop's key-file format ("[group]" headings, "key=value" lines),
// as GLib reads and writes it: values by group and key, read once and written back whole.
// Save writes a temporary file beside the target and renames it over, so a failed or
// interrupted save leaves the previous file; its folder is made when missing.
//
// The XDG folders are read from the environment at each call (XDG_CONFIG_HOME, else
// ~/.config; XDG_DATA_HOME, else ~/.local/share), so a test may point them elsewhere.
//
// Threads: one object is used by one thread at a time (the caller locks); the functions
// on paths may be called from any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/SupportDefs.h"

namespace BPrivate {

class SettingsFile {
public:
    SettingsFile();
    ~SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    // Replaces every value with what path holds. B_OK; B_ENTRY_NOT_FOUND when there is no
    // file (not an error: a first start); another error, with *why in the user's words,
    // when the file cannot be read or is damaged. On any failure the values are cleared.
    status_t Load(const std::string& path, std::string* why);
    status_t Save(const std::string& path, std::string* why) const;

    bool Has(const char* group, const char* key) const;
    bool GetBool(const char* group, const char* key, bool fallback) const;
    int32 GetInt32(const char* group, const char* key, int32 fallback) const;
    std::string GetString(const char* group, const char* key, const std::string& fallback) const;
    // A list of integers; empty when the key is missing or not such a list.
    std::vector<int32> GetInt32List(const char* group, const char* key) const;
    void SetBool(const char* group, const char* key, bool value);
    void SetInt32(const char* group, const char* key, int32 value);
    void SetString(const char* group, const char* key, const std::string& value);
    void SetInt32List(const char* group, const char* key, const std::vector<int32>& values);

private:
    struct Data;
    std::unique_ptr<Data> fData;
};

// $XDG_CONFIG_HOME, else $HOME/.config (the home from the password database when HOME is
// unset).
std::string UserConfigFolder();
// $XDG_DATA_HOME, else $HOME/.local/share.
std::string UserDataFolder();

} // namespace BPrivate
