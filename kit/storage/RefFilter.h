// Decides which entries a file panel lists. Called on the panel's thread.
#pragma once

#include <sys/stat.h>

#include "storage/Entry.h"
#include "storage/Node.h"

class BRefFilter {
public:
    virtual ~BRefFilter() = default;
    virtual bool Filter(const entry_ref* ref, BNode* node, struct stat* st,
                        const char* filetype) = 0;
};
