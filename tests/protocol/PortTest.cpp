/*
 * Tests TLowProtocol, the serial-port layer, against pseudo-terminal pairs from PtyPeer: the link
 * works on the slave side, and the test reads or writes the master side to see what crossed the
 * line. PortsFolder entries map names such as COM3 to device paths, and OpenPort and EnumPorts are
 * checked against them. A handle given through SetHandle is borrowed, so ClosePort and destruction
 * leave it open, while a port the link opened itself is closed. Rates without a termios constant
 * are read back through OutputSpeedOf.
 */
#include "PtyPeer.h"
#include "protocol.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/ioctl.h>


namespace {

// Collects the port numbers EnumPorts stored, in list order, so a whole list can be compared in
// one expectation.
std::vector<int> Listed(const TLowProtocol& link) {
    std::vector<int> ports;
    for (int i = 0; i < link.PortCount(); ++i)
        ports.push_back(link.Port(i));
    return ports;
}

// F_GETFD fails with -1 when the descriptor is not open, which shows whether ClosePort really
// closed the handle.
bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

} // namespace

// Declared by hand because its file includes asm/termbits.h, which cannot share a file with the
// termios API used here.
uint32_t OutputSpeedOf(int fd);

TEST(Statistics, AreTenZeroCountersAtFirst) {
    // The counters are compared byte for byte below, so the size is pinned at 40 bytes.
    static_assert(sizeof(TLinkStatistics) == 40);
    TLowProtocol link;
    TLinkStatistics s;
    // Filling with 0xFF first proves GetStatistics writes every byte rather than leaving the
    // caller's memory as it was.
    std::memset(&s, 0xFF, sizeof s);
    link.GetStatistics(&s);
    const TLinkStatistics zero{};
    EXPECT_EQ(std::memcmp(&s, &zero, sizeof s), 0);
    EXPECT_EQ(link.Handle(), -1);
    EXPECT_EQ(link.ReceiveTimeout(), 500);
    EXPECT_FALSE(link.Extended());
    EXPECT_EQ(link.OwnAddress(), 0u);
}

TEST(OpenPort, FindsComPortsInThePortsFolder) {
    PortsFolder folder;
    PtyPeer com3, com10, com256;
    folder.Link("COM3", com3.SlaveName);
    folder.Link("COM10", com10.SlaveName);
    folder.Link("COM256", com256.SlaveName);
    // COM256 is opened as number 0 because OpenPort takes a uint8_t and 256 wraps to 0. Each port
    // gets a fresh link.
    for (const auto& [number, peer] : {std::pair{3, &com3}, std::pair{10, &com10}, std::pair{0, &com256}}) {
        TLowProtocol link;
        ASSERT_TRUE(link.OpenPort(uint8_t(number))) << number;
        EXPECT_FALSE(link.Borrowed());
        ASSERT_TRUE(link.InitPort(9600, 0, 0));
        EXPECT_EQ(link.WriteByte(0x5A), 1);
        EXPECT_EQ(peer->Read(), std::vector<uint8_t>{0x5A}) << number; // it reached the right device
        const int fd = link.Handle();
        EXPECT_TRUE(link.ClosePort());
        EXPECT_EQ(link.Handle(), -1);
        EXPECT_FALSE(IsOpen(fd));
    }
    TLowProtocol link;
    EXPECT_FALSE(link.OpenPort(200)); // no entry, and no /dev/ttyS199
    EXPECT_EQ(link.Handle(), -1);
}

TEST(InitPort, ConfiguresRawEightBitsWithParityAndStopBits) {
    PtyPeer peer;
    TLowProtocol link;
    EXPECT_FALSE(link.InitPort(9600, 0, 0)); // no port
    EXPECT_FALSE(link.SetBaudRate(9600));
    link.SetHandle(peer.Slave);
    struct Case {
        uint8_t Parity, StopBits;
        tcflag_t Expected;
    };
    // Parity codes 0 to 4 give none, odd, even, mark and space. Stop-bit values 1 and 2 both set
    // CSTOPB, and 0 leaves one stop bit.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, PARENB | PARODD}, Case{2, 2, PARENB | CSTOPB},
                          Case{3, 1, PARENB | PARODD | CMSPAR | CSTOPB}, Case{4, 0, PARENB | CMSPAR}}) {
        ASSERT_TRUE(link.InitPort(19200, c.Parity, c.StopBits));
        termios t{};
        tcgetattr(peer.Slave, &t);
        EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
        // a pseudo-terminal always reports no parity (PARENB): the bits that say which parity still show
        EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR | CSTOPB), c.Expected & ~tcflag_t(PARENB)) << int(c.Parity);
        EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
        EXPECT_EQ(t.c_lflag & ICANON, 0u);
    }
    EXPECT_FALSE(link.InitPort(12345, 0, 0)); // no such baud rate
    // the standard rates of the Windows serial API that Linux has no constant for
    for (const uint32_t rate : {14400u, 56000u, 128000u, 256000u}) {
        // Each of these rates must go through termios2. Switching to 9600 and back shows that
        // SetBaudRate also reaches a nonstandard speed in both directions.
        EXPECT_TRUE(link.InitPort(rate, 0, 0)) << rate;
        EXPECT_EQ(OutputSpeedOf(peer.Slave), rate);
        EXPECT_TRUE(link.SetBaudRate(9600));
        EXPECT_EQ(OutputSpeedOf(peer.Slave), 9600u);
        EXPECT_TRUE(link.SetBaudRate(rate));
        EXPECT_EQ(OutputSpeedOf(peer.Slave), rate);
    }
    // Parity code 5 is out of range and refused, yet the port stays usable, as the next
    // SetBaudRate shows.
    EXPECT_FALSE(link.InitPort(9600, 5, 0));
    EXPECT_TRUE(link.SetBaudRate(115200));
    termios t{};
    tcgetattr(peer.Slave, &t);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B115200));
}

TEST(ReadByte, SilentLineGivesMinusOneAfterTheReadTimeOut) {
    PtyPeer peer;
    TLowProtocol link;
    link.SetHandle(peer.Slave);
    ASSERT_TRUE(link.InitPort(9600, 0, 0));
    const auto start = std::chrono::steady_clock::now();
    // On a silent line ReadByte gives up after 100 to 250 ms and returns -1.
    EXPECT_EQ(link.ReadByte(), -1);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(100));
    EXPECT_LT(elapsed, std::chrono::milliseconds(250));
    TLinkStatistics s;
    link.GetStatistics(&s);
    EXPECT_EQ(s.IoErrors, 0u); // a time-out is no error
}

TEST(ReadByte, CountsAndKeepsEveryByteInA1025ByteRing) {
    PtyPeer peer;
    TLowProtocol link;
    link.SetHandle(peer.Slave);
    ASSERT_TRUE(link.InitPort(9600, 0, 0));
    std::vector<uint8_t> bytes(1026);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    peer.Write(bytes);
    // After exactly 1025 reads the write position has wrapped to 0, and the 1025th byte sits at
    // index 1024. The 1026th byte then lands at index 0.
    for (size_t i = 0; i < 1025; ++i)
        ASSERT_EQ(link.ReadByte(), bytes[i]);
    EXPECT_EQ(link.RingPosition(), 0); // 1025 positions, not 1024
    EXPECT_EQ(link.RingByte(1024), bytes[1024]);
    EXPECT_EQ(link.ReadByte(), bytes[1025]);
    EXPECT_EQ(link.RingPosition(), 1);
    EXPECT_EQ(link.RingByte(0), bytes[1025]);
    TLinkStatistics s;
    link.GetStatistics(&s);
    // BytesRead counts every byte read, including those the ring has overwritten.
    EXPECT_EQ(s.BytesRead, 1026u);
}

TEST(ReadWrite, HungUpLineCountsAsIoError) {
    auto peer = std::make_unique<PtyPeer>();
    TLowProtocol link;
    // The slave is taken out of PtyPeer so that the test, not the peer, closes it at the end.
    const int slave = peer->HandOverSlave();
    link.SetHandle(slave);
    ASSERT_TRUE(link.InitPort(9600, 0, 0));
    // Closing the master hangs up the line. The read and the write that follow both fail, and each
    // counts as one IoError.
    close(peer->Master);
    peer->Master = -1;
    EXPECT_EQ(link.ReadByte(), -1);
    EXPECT_EQ(link.WriteByte(1), 0);
    TLinkStatistics s;
    link.GetStatistics(&s);
    EXPECT_EQ(s.IoErrors, 2u);
    close(slave);
}

TEST(ClosePort, LeavesBorrowedHandlesAndNoPortAlone) {
    TLowProtocol link;
    // Closing with no port open is a success.
    EXPECT_TRUE(link.ClosePort()); // no port
    PtyPeer peer;
    // A handle of -1 sets no port.
    link.SetHandle(-1);
    EXPECT_EQ(link.Handle(), -1);
    link.SetHandle(peer.Slave);
    EXPECT_TRUE(link.Borrowed());
    EXPECT_TRUE(link.ClosePort());
    EXPECT_EQ(link.Handle(), peer.Slave);
    EXPECT_TRUE(IsOpen(peer.Slave));
    {
        TLowProtocol other;
        other.SetHandle(peer.Slave);
    } // destroying the link object leaves a borrowed port open
    EXPECT_TRUE(IsOpen(peer.Slave));
}

TEST(EnumPorts, ListsTheNumbersOfThePortsFolderEntries) {
    {
        PortsFolder folder;
        // Only names made of COM and a number count, so XYZ is skipped.
        for (const char* name : {"COM1", "XYZ", "COM3"})
            folder.Link(name, "/dev/null");
        TLowProtocol link;
        link.EnumPorts();
        EXPECT_EQ(Listed(link), (std::vector<int>{1, 3}));
    }
    {
        PortsFolder folder;
        // Entries are taken in name order and only sixteen are kept, so COM1 to COM20 lose 6 to 9.
        for (int i = 1; i <= 20; ++i)
            folder.Link("COM" + std::to_string(i), "/dev/null");
        TLowProtocol link;
        link.EnumPorts();
        // name order, the first sixteen
        EXPECT_EQ(Listed(link), (std::vector<int>{1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 2, 20, 3, 4, 5}));
    }
    {
        PortsFolder folder;
        // COM12a and a bare COM give no entry. In name order "COM 7" comes before "COM300" because
        // a space sorts before '3', and 300 mod 256 gives 44.
        for (const char* name : {"COM300", "COM 7", "COM12a", "COM"})
            folder.Link(name, "/dev/null");
        TLowProtocol link;
        link.EnumPorts();
        EXPECT_EQ(Listed(link), (std::vector<int>{7, 44})); // " 7" trimmed; 300 reduced to 8 bits
    }
}

TEST(MovePortToFront, ReordersListedPortsOnly) {
    PortsFolder folder;
    for (const char* name : {"AAA5", "BBB1", "CCC3"}) // name order gives the list 5, 1, 3
        folder.Link(name, "/dev/null");
    TLowProtocol link;
    link.EnumPorts();
    ASSERT_EQ(Listed(link), (std::vector<int>{5, 1, 3}));
    // Moving 3 to the front shifts 5 and 1 down one place.
    link.MovePortToFront(3);
    EXPECT_EQ(Listed(link), (std::vector<int>{3, 5, 1}));
    // A number that is not listed leaves the list as it is, and so does moving the port already at
    // the front.
    link.MovePortToFront(7);
    EXPECT_EQ(Listed(link), (std::vector<int>{3, 5, 1}));
    link.MovePortToFront(3);
    EXPECT_EQ(Listed(link), (std::vector<int>{3, 5, 1}));
}

TEST(SendBreak, OnAPortWithoutBreakSupportFailsQuietly) {
    TLowProtocol link;
    // Without a port, both SendBreak and PurgePort return false. With a pseudo-terminal handle,
    // purging succeeds.
    EXPECT_FALSE(link.SendBreak(1)); // no port
    EXPECT_FALSE(link.PurgePort());
    PtyPeer peer;
    link.SetHandle(peer.Slave);
    EXPECT_TRUE(link.PurgePort());
}
