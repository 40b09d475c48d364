// The speed a terminal is set to, in baud, also for rates without a speed constant: read through termios2, which
// cannot share a file with <termios.h>.
#include <asm/termbits.h>
#include <cstdint>
#include <sys/ioctl.h>

uint32_t OutputSpeedOf(int fd) {
    struct termios2 settings {};
    return ioctl(fd, TCGETS2, &settings) == 0 ? settings.c_ospeed : 0;
}
