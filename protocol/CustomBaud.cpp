/*
 * Handles rates that have no speed constant by setting them as plain numbers through the kernel's
 * termios2 interface.
 */
#include "CustomBaud.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

bool IsRateWithoutConstant(uint32_t baud) { return baud == 14400 || baud == 56000 || baud == 128000 || baud == 256000; }

bool SetCustomBaud(int fd, uint32_t baud) {
    struct termios2 settings {};
    if (ioctl(fd, TCGETS2, &settings) != 0)
        return false;
    // Clears the output speed bits and the input speed bits at IBSHIFT, then marks both BOTHER so
    // c_ispeed and c_ospeed are taken as numbers.
    settings.c_cflag &= ~tcflag_t(CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    settings.c_ispeed = baud;
    settings.c_ospeed = baud;
    return ioctl(fd, TCSETS2, &settings) == 0;
}
