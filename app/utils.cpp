#include "app/utils.h"

#include <cstring>

#include "app/Application.h"

const char unknown[] = "(!) res not loaded";

const char* StringRC(unsigned long id) {
    BResources* resources = BApplication::AppResources();
    if (resources && id <= 0x7fffffffUL && resources->HasResource('CSTR', int32(id))) {
        size_t size = 0;
        const void* text = resources->LoadResource('CSTR', int32(id), &size);
        if (text) return static_cast<const char*>(text);
    }
    return unknown;
}

