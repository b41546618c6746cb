// Settings file bytes from the fuzzer: a file the program did not write (damaged, cut, edited
// by hand) is read without harm, and what reads can be written; a file the program wrote reads
// back with the same values, so a remembered setting survives a quit unchanged.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "storage/SettingsFile.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz_settings: %s\n", what);
    std::abort();
}

std::string Scratch() {
    static const std::string folder = [] {
        char name[] = "/tmp/fuzz-settings-XXXXXX";
        Check(mkdtemp(name) != nullptr, "no scratch folder");
        return std::string(name);
    }();
    return folder;
}

bool Write(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// The keys the editor reads, by the kinds it reads them as.
struct Key {
    const char* group;
    const char* key;
};
constexpr Key kKeys[] = {{"windows", "main"},       {"windows", "palette_shown"},
                         {"panels", "open_sample"}, {"menus", "render_as_you_draw"},
                         {"menus", "headroom"},     {"a", "b"}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string in = Scratch() + "/in", out = Scratch() + "/out";
    Check(Write(in, data, size), "cannot write the input");
    BPrivate::SettingsFile settings;
    std::string why;
    if (settings.Load(in, &why) != B_OK) {
        for (const Key& k : kKeys)
            Check(!settings.Has(k.group, k.key), "values kept after a failure");
        return 0;
    }
    // A hand-written value may be read loosely (GLib drops a trailing carriage return, for
    // one); what the program writes must read back as it was written.
    Check(settings.Save(out, &why) == B_OK, "what was read cannot be written");
    BPrivate::SettingsFile written;
    Check(written.Load(out, &why) == B_OK, "what was written cannot be read");
    Check(written.Save(out, &why) == B_OK, "what was read back cannot be written");
    BPrivate::SettingsFile again;
    Check(again.Load(out, &why) == B_OK, "what was written again cannot be read");
    // Bytes no text editor writes (NUL, carriage returns) are read as GLib reads them; the
    // values are compared for text files only.
    for (size_t i = 0; i < size; ++i)
        if (data[i] == 0 || data[i] == '\r') return 0;
    for (const Key& k : kKeys) {
        Check(written.Has(k.group, k.key) == again.Has(k.group, k.key), "a key changed");
        Check(written.GetString(k.group, k.key, "-") == again.GetString(k.group, k.key, "-"),
              "a string changed");
        Check(written.GetInt32(k.group, k.key, -7) == again.GetInt32(k.group, k.key, -7),
              "a number changed");
        Check(written.GetBool(k.group, k.key, false) == again.GetBool(k.group, k.key, false),
              "a mark changed");
        Check(written.GetInt32List(k.group, k.key) == again.GetInt32List(k.group, k.key),
              "a list changed");
    }
    return 0;
}
