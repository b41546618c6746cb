// A node's file type (MIME). Read from the "user.mime_type" extended attribute; a node
// without one is sniffed by its content. Setting a type writes the attribute.
#pragma once

#include "storage/Node.h"

class BNodeInfo {
public:
    BNodeInfo() = default;
    explicit BNodeInfo(BNode* node) { SetTo(node); }

    status_t InitCheck() const { return fNode ? B_OK : B_NO_INIT; }
    status_t SetTo(BNode* node);
    status_t GetType(char* type) const; // buffer of B_MIME_TYPE_LENGTH
    status_t SetType(const char* type);

private:
    BNode* fNode = nullptr;
};

// The MIME type of a file found from its content alone (libmagic).
status_t sniff_mime_type(const char* path, char* type, size_t size);
