// The resources compiled into the program, looked up by type and id (or name). The bytes
// returned stay valid for the whole run; any thread may look them up.
#pragma once

#include "support/SupportDefs.h"

class BResources {
public:
    const void* LoadResource(type_code type, int32 id, size_t* outSize) const;
    const void* LoadResource(type_code type, const char* name, size_t* outSize) const;
    bool HasResource(type_code type, int32 id) const;
    bool HasResource(type_code type, const char* name) const;
    bool GetResourceInfo(int32 index, type_code* type, int32* id, const char** name,
                         size_t* size) const;
    int32 CountResources() const;

    // The program's own resources.
    static BResources* Application();
};

namespace BPrivate {

struct resource_entry {
    type_code type;
    int32 id;
    const char* name; // "" when the resource has no name
    const void* data;
    size_t size;
};

// Called by the compiled resources before main; returns true so it can initialise a static.
bool register_resources(const resource_entry* entries, size_t count);

} // namespace BPrivate
