// Application-wide helpers: the string table, the file filter of the sample panels and the
// catalogue of export formats.
#pragma once

#include "support/SupportDefs.h"

// Shown in place of a text whose resource is missing.
extern const char unknown[];

// The text of 'CSTR' resource id, kept by the resources; never null. Any thread.
const char* StringRC(unsigned long id);

