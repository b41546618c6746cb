// A new folder under /tmp for the life of the object, removed with everything in it.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "storage/Entry.h"

class TempDir {
public:
    TempDir() {
        // mkdtemp writes the chosen name over the six X's, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/poudrelle-test-XXXXXX";
        if (mkdtemp(pattern))
            fPath = pattern;
        else
            ADD_FAILURE() << "no temporary folder could be made";
    }
    ~TempDir() {
        std::error_code ignored;
        // An empty path means no folder was made. The error_code overload keeps a failed removal
        // from throwing out of the destructor.
        if (!fPath.empty()) std::filesystem::remove_all(fPath, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return fPath; }
    std::string operator/(const std::string& name) const { return fPath + "/" + name; }
    entry_ref Ref(const std::string& name) const { return entry_ref(fPath.c_str(), name.c_str()); }

private:
    std::string fPath;
};
