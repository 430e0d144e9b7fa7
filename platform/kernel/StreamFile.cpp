// The runtime's stream files on the device root. A text-mode stream writes each
// line end as CR LF and reads CR LF back as one line end, as the handheld's
// runtime does; the 16-bit text functions go through the 8-bit code page.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/WinKernel.h"
#include "platform/kernel/KernelInternal.h"
#include "platform/kernel/StorageHooks.h"

namespace qplat {

namespace {

// Cookie behind each FILE that _wfopen makes. The FILE owns it from then on, and StreamClose
// deletes it. A binary stream never fills raw; StreamSeek still resets pos and len for it.
struct Stream {
    int fd = -1;
    bool text = false;
    // Read-ahead of a text stream, so a CR can be paired with the LF after it.
    char raw[4096];
    // The bytes raw[pos, len) were read from fd but not yet handed to stdio; pos == len means the
    // read-ahead is empty.
    size_t pos = 0;
    size_t len = 0;
};

// Next raw byte of a text stream: the byte, -1 at the end, -2 on an error.
int Peek(Stream* s)
{
    // Refills only once every buffered byte is used. Peek never moves pos, so the caller decides
    // whether the byte is taken.
    if (s->pos == s->len) {
        ssize_t n;
        do {
            n = ::read(s->fd, s->raw, sizeof s->raw);
        } while (n < 0 && errno == EINTR);
        if (n < 0)
            return -2;
        // pos and len are reset before the end-of-file check. An empty read then leaves the buffer
        // empty, and the next Peek tries the descriptor again.
        s->pos = 0;
        s->len = static_cast<size_t>(n);
        if (n == 0)
            return -1;
    }
    return static_cast<unsigned char>(s->raw[s->pos]);
}

// Writes all of data, resuming after short writes and retrying EINTR. It returns size, or -1 with
// errno set. A fault hook may cap each chunk; a cap of 0 is reported as ENOSPC, as if the card
// were full.
ssize_t WriteAll(int fd, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        // With no hooks installed this is size - done, so each pass offers everything still
        // unwritten.
        size_t allowed = faults::AllowedWriteBytes(size - done);
        if (allowed == 0) {
            errno = ENOSPC;
            return -1;
        }
        ssize_t n = ::write(fd, data + done, allowed);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(size);
}

// Write callback for fopencookie. In text mode each LF goes out as CR LF, yet the count returned
// is the caller's own byte count, because stdio checks it against what it passed in. Example:
// "a\nb" (3 bytes) is written as "a\r\nb" (4 bytes) and 3 is returned.
ssize_t StreamWrite(void* cookie, const char* data, size_t size)
{
    auto* s = static_cast<Stream*>(cookie);
    if (!s->text)
        return WriteAll(s->fd, data, size) < 0 ? -1 : static_cast<ssize_t>(size);
    std::string out;
    // The slack of one byte in eight covers typical line ends; the string still grows if there are
    // more.
    out.reserve(size + size / 8);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            out.push_back('\r');
        out.push_back(data[i]);
    }
    return WriteAll(s->fd, out.data(), out.size()) < 0 ? -1 : static_cast<ssize_t>(size);
}

// Read callback. A binary stream reads straight from fd. A text stream turns each CR LF into one
// LF and passes a lone CR through unchanged.
ssize_t StreamRead(void* cookie, char* buffer, size_t size)
{
    auto* s = static_cast<Stream*>(cookie);
    if (!s->text) {
        for (;;) {
            ssize_t n = ::read(s->fd, buffer, size);
            if (n < 0 && errno == EINTR)
                continue;
            return n;
        }
    }
    size_t out = 0;
    while (out < size) {
        int c = Peek(s);
        // On an error after some bytes were delivered, those bytes are returned and the error
        // shows up on the next call.
        if (c == -2)
            return out ? static_cast<ssize_t>(out) : -1;
        if (c == -1)
            break;
        ++s->pos;
        // The CR is already consumed, so a refill inside Peek here does not lose it. A CR at the
        // end of one 4096-byte block still pairs with an LF at the start of the next. At end of
        // file or on an error, the CR is delivered alone.
        if (c == '\r' && Peek(s) == '\n') {
            ++s->pos;
            c = '\n';
        }
        buffer[out++] = static_cast<char>(c);
    }
    return static_cast<ssize_t>(out);
}

int StreamSeek(void* cookie, off64_t* position, int whence)
{
    auto* s = static_cast<Stream*>(cookie);
    off_t distance = static_cast<off_t>(*position);
    // For SEEK_CUR the descriptor sits ahead of what was delivered by the buffered bytes, so those
    // are subtracted. Example: 4096 bytes read ahead and 100 delivered makes a relative seek of 0
    // an lseek of -3996.
    if (whence == SEEK_CUR)
        distance -= static_cast<off_t>(s->len - s->pos);  // read ahead but not delivered
    // The read-ahead is dropped before lseek, even if the seek fails, so the next read refills
    // from the descriptor's position.
    s->pos = s->len = 0;
    off_t result = ::lseek(s->fd, distance, whence);
    if (result < 0)
        return -1;
    *position = result;
    return 0;
}

// Runs when stdio closes the FILE. It frees the cookie and returns close's result.
int StreamClose(void* cookie)
{
    auto* s = static_cast<Stream*>(cookie);
    int result = ::close(s->fd);
    delete s;
    return result;
}

}  // namespace

}  // namespace qplat

using namespace qplat;

// Only the first mode character picks r, w or a. A '+' or 'b' anywhere after it counts, and other
// characters are ignored. Without 'b' the stream is text. The name is resolved under the device
// root, and the root itself cannot be opened.
FILE* _wfopen(LPCWSTR name, LPCWSTR mode)
{
    if (!name || !mode || !name[0]) {
        SetLastError(ERROR_INVALID_PARAMETER);
        errno = EINVAL;
        return nullptr;
    }
    char kind = static_cast<char>(mode[0]);
    bool plus = false;
    bool binary = false;
    for (const WCHAR* m = mode + 1; *m; ++m) {
        if (*m == u'+')
            plus = true;
        else if (*m == u'b')
            binary = true;
    }
    // The open flags set what the descriptor allows. cmode separately tells stdio which directions
    // and appending the FILE allows.
    int flags = O_CLOEXEC;
    const char* cmode;
    switch (kind) {
    case 'r':
        flags |= plus ? O_RDWR : O_RDONLY;
        cmode = plus ? "r+" : "r";
        break;
    case 'w':
        flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        cmode = plus ? "w+" : "w";
        break;
    case 'a':
        flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        cmode = plus ? "a+" : "a";
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        errno = EINVAL;
        return nullptr;
    }
    ResolvedPath r = ResolveDevicePath(name);
    if (!r.ok || r.isRoot) {
        // The resolver's own refusal becomes the last error; a name that resolves to the root gets
        // ERROR_INVALID_NAME.
        SetLastError(r.ok ? ERROR_INVALID_NAME : r.refusal);
        errno = EINVAL;
        return nullptr;
    }
    if (!r.parentExists) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        errno = ENOENT;
        return nullptr;
    }
    int fd = OpenRegularHostFile(r.host, flags);
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return nullptr;
    }
    auto* stream = new Stream;
    stream->fd = fd;
    stream->text = !binary;
    cookie_io_functions_t io{StreamRead, StreamWrite, StreamSeek, StreamClose};
    FILE* file = ::fopencookie(stream, cmode, io);
    // StreamClose never runs for a FILE that was not made, so the descriptor and cookie are
    // released here.
    if (!file) {
        ::close(fd);
        delete stream;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return file;
}

// The text is converted to the 8-bit code page before writing. An empty result writes nothing and
// counts as success.
int fputws(LPCWSTR text, FILE* stream)
{
    if (!text || !stream)
        return EOF;
    std::string bytes = ToCodePage(text);
    if (bytes.empty())
        return 0;
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() ? 0 : EOF;
}

// Bytes come through fgetc, so text-mode CR LF folding applies, and each byte becomes one WCHAR.
// Reading stops at count - 1 characters or after a newline, which is kept. Example: count 4 on
// "abcdef\n" gives "abc". nullptr means nothing was read.
WCHAR* fgetws(WCHAR* buffer, int count, FILE* stream)
{
    if (!buffer || count <= 0 || !stream)
        return nullptr;
    int n = 0;
    while (n < count - 1) {
        int c = std::fgetc(stream);
        if (c == EOF)
            break;
        buffer[n++] = FromCodePageChar(static_cast<unsigned char>(c));
        if (c == '\n')
            break;
    }
    if (n == 0)
        return nullptr;
    buffer[n] = 0;
    return buffer;
}
