// The link layer: frames with checksums, escaping of extended frame bodies, and the one-frame-one-reply-byte
// send and receive transactions. Everything goes through WriteByte and ReadByte.
#include "protocol.h"

#include <chrono>
#include <thread>

namespace {

// A frame starts with kSync1 and kSync2, then kShortStart or kExtendedStart, which selects the
// layout; kEscape marks an escaped byte in extended frames.
constexpr uint8_t kSync1 = 0x55, kSync2 = 0xAA, kShortStart = 0xA5, kExtendedStart = 0xDB, kEscape = 0xCC;
// Single reply bytes: kAck for a good checksum, kNak for a bad one, kTooLong when the announced
// length exceeds the receiver's buffer.
constexpr uint8_t kAck = 0x0F, kNak = 0xF0, kTooLong = 0xF3;
// Only these three bytes are escaped; an escape is kEscape followed by the byte's index here, 0 to
// 2.
constexpr uint8_t kEscapeTable[3] = {0xA5, 0xDB, 0xCC};
constexpr auto kFramePause = std::chrono::milliseconds(20);

// Acknowledged equals kAck, so Send can return it as is. Negative codes are failures; any other
// positive value from Send is an unexpected reply byte.
enum Result : int {
    Acknowledged = 15,
    MissingByte = -1,
    OtherStation = -2,
    NoFrame = -3,
    ChecksumMismatch = -4,
    InvalidArguments = -5,
    TooLong = -6,
};

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int EscapeIndex(uint32_t byte) {
    for (int i = 0; i < 3; ++i)
        if (kEscapeTable[i] == byte)
            return i;
    return -1;
}

} // namespace

// Extended-frame checksum: reflected CRC-16, start 0xFFFF, polynomial 0xA001, sent low byte first.
// Null data or a count of 0 gives 0xFFFF.
uint16_t TLowProtocol::Crc16(const void* data, uint16_t count) {
    uint16_t crc = 0xFFFF;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (uint16_t i = 0; bytes && i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

// Short-frame checksum: the byte sum modulo 256, e.g. 0xFF + 0x02 gives 0x01; null data gives 0.
uint8_t TLowProtocol::Sum8(const void* data, uint16_t count) {
    uint8_t sum = 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (uint16_t i = 0; bytes && i < count; ++i)
        sum = uint8_t(sum + bytes[i]);
    return sum;
}

int TLowProtocol::WriteStuffed(uint8_t byte) {
    const int index = EscapeIndex(byte);
    // Escapes only in extended mode and only right after kSync1 kSync2 among the frame's own
    // bytes, so a body never shows a false frame start. Example: body 55 AA DB goes out as 55 AA
    // CC 01.
    if (IsExtended && BeforeLast == kSync1 && Last == kSync2 && index >= 0) {
        WriteByte(kEscape);
        WriteByte(uint8_t(index));
    } else {
        WriteByte(byte);
    }
    // The history holds unescaped values, not the bytes on the wire.
    BeforeLast = Last;
    Last = byte;
    return byte;
}

int TLowProtocol::ReadStuffed() {
    const int byte = ReadByte();
    if (byte < 0)
        return -1;
    // Undoes WriteStuffed's escaping, e.g. after 55 AA the pair CC 02 yields 0xCC. Clearing the
    // history keeps the restored byte from opening another escape.
    if (byte == kEscape && IsExtended && BeforeLast == kSync1 && Last == kSync2) {
        BeforeLast = Last = 0;
        const int index = ReadByte();
        // A missing index byte, or one above 2, counts as a missing byte.
        return index >= 0 && index <= 2 ? kEscapeTable[index] : -1;
    }
    BeforeLast = Last;
    Last = uint32_t(byte);
    return byte;
}

int TLowProtocol::Send(const void* data, uint16_t length, uint16_t destination) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // A short frame's length byte holds 255 at most: a longer block would go out as a garbled frame.
    if ((!bytes && length > 0) || (!IsExtended && length > 255))
        return InvalidArguments;
    const uint16_t checksum = IsExtended ? Crc16(bytes, length) : Sum8(bytes, length);
    // Every frame is preceded by kFramePause of silence.
    std::this_thread::sleep_for(kFramePause);
    WriteByte(kSync1);
    WriteByte(kSync2);
    if (IsExtended) {
        WriteByte(kExtendedStart);
        // The history restarts with each extended header, so bytes of an earlier frame cannot
        // trigger escaping; the raw sync bytes are not part of it.
        BeforeLast = Last = 0;
        // Destination, own Address and length go out as little-endian 16-bit fields.
        WriteStuffed(uint8_t(destination));
        WriteStuffed(uint8_t(destination >> 8));
        WriteStuffed(uint8_t(Address));
        WriteStuffed(uint8_t(Address >> 8));
        WriteStuffed(uint8_t(length));
        WriteStuffed(uint8_t(length >> 8));
    } else {
        // Short header: raw destination byte and a one-byte length, then the one-byte sum.
        WriteByte(kShortStart);
        WriteByte(uint8_t(destination));
        WriteStuffed(uint8_t(length));
    }
    for (uint16_t i = 0; i < length; ++i)
        WriteStuffed(bytes[i]);
    WriteStuffed(uint8_t(checksum));
    if (IsExtended)
        WriteStuffed(uint8_t(checksum >> 8));

    // Exactly one reply byte is awaited, within one ReadByte wait.
    const int reply = ReadByte();
    switch (reply) {
    case kNak:
        ++Statistics.FramesRejected;
        return ChecksumMismatch;
    case kAck:
        ++Statistics.FramesAcknowledged;
        return Acknowledged;
    case -1:
        ++Statistics.ByteTimeouts;
        return MissingByte;
    default:
        return reply;
    }
}

// Little-endian: 34 12 gives 0x1234. Either byte missing gives false and leaves *value alone.
bool TLowProtocol::ReadStuffedPair(uint16_t* value) {
    const int low = ReadStuffed();
    const int high = ReadStuffed();
    if (low < 0 || high < 0)
        return false;
    *value = uint16_t(low + 256 * high);
    return true;
}

bool TLowProtocol::ReadField(uint16_t* value) {
    if (IsExtended) {
        if (ReadStuffedPair(value))
            return true;
    } else if (const int byte = ReadStuffed(); byte >= 0) {
        *value = uint16_t(byte);
        return true;
    }
    ++Statistics.ByteTimeouts;
    return false;
}

// The outputs are optional and zeroed first, so they are defined on every failure.
int TLowProtocol::Receive(void* buffer, uint16_t size, uint16_t* length, uint16_t* source) {
    if (length)
        *length = 0;
    if (source)
        *source = 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (!bytes)
        size = 0; // nothing can be stored: any data is too long

    // The deadline only bounds the hunt for a frame start. Each ReadByte may wait ReadWaitMs, so
    // the hunt can overshoot by one wait; after the start there is no overall limit.
    const int64_t deadline = NowMs() + ReceiveTimeoutMs;
    for (int state = 0;;) {
        if (NowMs() >= deadline) {
            ++Statistics.FrameTimeouts;
            return NoFrame;
        }
        const int byte = ReadByte();
        // Start detector: 55 sets 1; AA moves 1 to 2, else 0; the mode's start byte at 2 ends the
        // hunt. So 55 AA 55 AA A5 is found, and a silent byte resets to 0.
        if (byte == kSync1)
            state = 1;
        else if (byte == kSync2)
            state = state == 1 ? 2 : 0;
        else if (state == 2 && ((byte == kShortStart && !IsExtended) || (byte == kExtendedStart && IsExtended)))
            break;
        else
            state = 0;
    }
    BeforeLast = Last = 0;

    if (IsExtended) {
        uint16_t destination, from;
        if (!ReadStuffedPair(&destination))
            return MissingByte;
        // Only the low 16 bits of Address are compared.
        if (destination != (Address & 0xFFFF)) {
            ++Statistics.AddressMismatches;
            return OtherStation;
        }
        if (!ReadStuffedPair(&from)) {
            ++Statistics.ByteTimeouts;
            return MissingByte;
        }
        if (source)
            *source = from;
    } else {
        const int destination = ReadStuffed();
        if (destination < 0)
            return MissingByte;
        // The full Address is compared, so an Address above 255 never matches a short frame.
        if (uint32_t(destination) != Address) {
            ++Statistics.AddressMismatches;
            return OtherStation;
        }
    }

    uint16_t announced;
    if (!ReadField(&announced))
        return MissingByte;
    // Set before the size check, so after TooLong the caller sees the length that was needed.
    if (length)
        *length = announced;
    // The body and checksum are left unread on the line after kTooLong.
    if (announced > size) {
        WriteByte(kTooLong);
        ++Statistics.IoErrors;
        return TooLong;
    }

    for (uint16_t i = 0; i < announced; ++i) {
        const int value = ReadStuffed();
        if (value < 0) {
            ++Statistics.ByteTimeouts;
            return MissingByte;
        }
        bytes[i] = uint8_t(value);
    }

    uint16_t received;
    if (!ReadField(&received))
        return MissingByte;
    // In short mode the received field holds one byte and is compared with the byte sum.
    const uint16_t expected = IsExtended ? Crc16(bytes, announced) : Sum8(bytes, announced);
    if (received != expected) {
        WriteByte(kNak);
        ++Statistics.ChecksumErrors;
        return ChecksumMismatch;
    }
    WriteByte(kAck);
    ++Statistics.FramesReceived;
    return Acknowledged;
}
