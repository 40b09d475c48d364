#pragma once

#include <cstdint>

// Rates of the Windows serial API that Linux has no speed constant for (14400, 56000, 128000, 256000).
bool IsRateWithoutConstant(uint32_t baud);

// Sets input and output speed of the terminal fd to baud through termios2 and BOTHER. Kept in a file of its own:
// the kernel's termios2 header cannot stand beside the C library's <termios.h>.
bool SetCustomBaud(int fd, uint32_t baud);
