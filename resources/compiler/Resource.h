// One compiled resource, as the resource compiler emits it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Resource {
    uint32_t type = 0; // four-character code, first character in the high byte
    int id = 0;
    std::string name; // "" when the resource has none
    std::vector<unsigned char> bytes;
};

// Each reader appends what it compiled to out; on failure it returns false and error says
// where ("file:line: ...") and what is wrong.
bool compile_strings(const std::string& path, std::vector<Resource>& out, std::string* error);
bool compile_cursors(const std::string& path, std::vector<Resource>& out, std::string* error);
bool compile_buttons(const std::string& path, std::vector<Resource>& out, std::string* error);
bool compile_glyphs(const std::string& path, std::vector<Resource>& out, std::string* error);
bool compile_icons(const std::string& path, std::vector<Resource>& out, std::string* error);
bool compile_splash(const std::string& path, std::vector<Resource>& out, std::string* error);
// The file type, version ("MAJOR.MIDDLE.MINOR") and launch flags.
bool compile_identity(const std::string& version, std::vector<Resource>& out, std::string* error);

std::string type_name(uint32_t type);
