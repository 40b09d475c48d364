/*
 * Gives shapelib file callbacks that keep a one-megabyte buffer for each open file. Open finds the
 * file whatever the case of its name and wraps the descriptor in a TReadAheadFile. Read copies
 * from the buffer and refills it with pread at the current position when that position falls
 * outside it. Seek and Tell only move or report the position, and Close frees the descriptor and
 * the buffer together. Write modes are refused at open, and Write does nothing.
 */
#include "ReadAheadFile.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kChunk = 1 << 20;

// Position is the offset shapelib sees. The buffer holds the file from BufferStart for
// BufferLength bytes, and Position may point outside that range until the next Read refills the
// buffer.
struct TReadAheadFile {
    int Descriptor = -1;
    std::vector<char> Buffer = std::vector<char>(kChunk);
    off_t BufferStart = 0;
    size_t BufferLength = 0;
    off_t Position = 0;
};

TReadAheadFile* Of(SAFile file) {
    return reinterpret_cast<TReadAheadFile*>(file);
}

// Opens without waiting (a FIFO's open waits for a writer that may never come) and only a regular file: a FIFO, a
// device or a folder holds no table, and reading one could wait for ever or never end.
int OpenRegular(const char* name) {
    // O_NONBLOCK keeps a FIFO's open from waiting for a writer; reading a regular file is not
    // affected by it.
    const int descriptor = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return -1;
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        // Setting EINVAL rather than ENOENT keeps OpenAnyCase from searching for the name in
        // another case.
        errno = EINVAL;
        return -1;
    }
    return descriptor;
}

// shapelib asks for name.dbf, then name.DBF; a table copied from DOS may be Measure.Dbf.
int OpenAnyCase(const char* name) {
    const int descriptor = OpenRegular(name);
    // Only a name that does not exist is searched for; any other error is returned as it is.
    if (descriptor >= 0 || errno != ENOENT)
        return descriptor;
    const std::string path = name;
    const size_t slash = path.rfind('/');
    // The folder keeps its slash so it can be joined to an entry's name: "data/weighs.dbf" gives
    // the folder "data/" and the file "weighs.dbf".
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* entries = opendir(folder.c_str());
    if (!entries)
        return -1;
    int found = -1;
    while (const dirent* entry = readdir(entries)) {
        // The first entry whose name matches, ignoring case, is the one opened.
        if (strcasecmp(entry->d_name, file.c_str()) == 0) {
            found = OpenRegular((folder + entry->d_name).c_str());
            break;
        }
    }
    closedir(entries);
    return found;
}

SAFile Open(const char* name, const char* access) {
    // A null mode or any mode with w, + or a gets no file.
    if (!access || std::strchr(access, 'w') || std::strchr(access, '+') || std::strchr(access, 'a'))
        return nullptr; // nothing here is written
    const int descriptor = OpenAnyCase(name);
    if (descriptor < 0)
        return nullptr;
    auto* file = new TReadAheadFile;
    file->Descriptor = descriptor;
    return reinterpret_cast<SAFile>(file);
}

SAOffset Read(void* into, SAOffset size, SAOffset count, SAFile handle) {
    TReadAheadFile* file = Of(handle);
    // The byte count is size times count. Items are returned whole: with size 4 and count 3, ten
    // bytes before the end of the file return 2.
    const size_t wanted = size_t(size) * size_t(count);
    size_t done = 0;
    while (done < wanted) {
        const bool inBuffer = file->Position >= file->BufferStart &&
                              file->Position < file->BufferStart + off_t(file->BufferLength);
        if (!inBuffer) {
            // pread reads at Position without moving the descriptor's own offset. A result of 0 or
            // less, at the end of the file or on an error, ends the loop with what was copied so
            // far.
            const ssize_t got = pread(file->Descriptor, file->Buffer.data(), kChunk, file->Position);
            if (got <= 0)
                break;
            file->BufferStart = file->Position;
            file->BufferLength = size_t(got);
        }
        const size_t offset = size_t(file->Position - file->BufferStart);
        const size_t take = std::min(wanted - done, file->BufferLength - offset);
        std::memcpy(static_cast<char*>(into) + done, file->Buffer.data() + offset, take);
        done += take;
        file->Position += off_t(take);
    }
    // A size of 0 returns 0 rather than dividing by it.
    return size ? SAOffset(done / size_t(size)) : 0;
}

SAOffset Write(void*, SAOffset, SAOffset, SAFile) {
    return 0;
}

// Only SEEK_END touches the file, to learn its size. A position past the end is accepted, and the
// next Read returns nothing.
SAOffset Seek(SAFile handle, SAOffset offset, int whence) {
    TReadAheadFile* file = Of(handle);
    switch (whence) {
    case SEEK_SET:
        file->Position = off_t(offset);
        return 0;
    case SEEK_CUR:
        file->Position += off_t(offset);
        return 0;
    case SEEK_END: {
        struct stat status {};
        if (fstat(file->Descriptor, &status) != 0)
            return SAOffset(-1);
        file->Position = status.st_size + off_t(offset);
        return 0;
    }
    default:
        return SAOffset(-1);
    }
}

SAOffset Tell(SAFile handle) {
    return SAOffset(Of(handle)->Position);
}

int Flush(SAFile) {
    return 0;
}

int Close(SAFile handle) {
    TReadAheadFile* file = Of(handle);
    const int result = close(file->Descriptor);
    delete file;
    return result;
}

} // namespace

void SetupReadAheadHooks(SAHooks& hooks) {
    // Only these seven hooks are set; any other field of hooks keeps the value it had.
    hooks.FOpen = Open;
    hooks.FRead = Read;
    hooks.FWrite = Write;
    hooks.FSeek = Seek;
    hooks.FTell = Tell;
    hooks.FFlush = Flush;
    hooks.FClose = Close;
}
