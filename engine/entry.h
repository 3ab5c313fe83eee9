#pragma once

#include <cstdint>

// One engine call, parsed like a command line. Returns an exit status in the sysexits
// convention, or the number of matching interfaces in list mode.
int32_t dfumain(int32_t argc, char** argv);

// As dfumain, with `file` (may be null) as the firmware file of a download.
int32_t dfumain_with_file(int32_t argc, char** argv, const char* file);
