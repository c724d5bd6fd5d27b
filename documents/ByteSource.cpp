/*
 * Hands out a document's bytes from a descriptor, from memory, or from a head already read and
 * then another source. Reads move the position on by what they return. A read may give less than
 * asked before the end.
 */
#include "documents/ByteSource.h"

#include "documents/FileAccess.h"
#include "documents/ReadErrors.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ravelin::documents {

std::size_t FileSource::read(char* to, std::size_t n) {
    if (ended_ || n == 0)
        return 0;
    const std::int64_t got = ReadSome(fd_, to, n);
    if (got < 0)
        throw SourceError(std::strerror(errno));
    read_ += static_cast<std::uint64_t>(got);
    // A short read that brought the file's whole size: what the file held when it was
    // opened has all been read. (A short read alone proves nothing on every file system.)
    ended_ = size_ > 0 && static_cast<std::size_t>(got) < n && read_ == size_;
    return static_cast<std::size_t>(got);
}

std::int64_t FileSource::seek(std::int64_t offset, int whence) {
    if (!seekable_)
        return -1;
    const std::int64_t at = SeekFile(fd_, offset, whence);
    if (at >= 0) {
        // The count follows the position, so the comparison with size_ in read() still holds after
        // a jump back.
        read_ = static_cast<std::uint64_t>(at);
        ended_ = false;
    }
    return at;
}

std::size_t MemorySource::read(char* to, std::size_t n) {
    n = std::min(n, bytes_.size() - pos_);
    if (n)
        std::memcpy(to, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
}

std::int64_t MemorySource::seek(std::int64_t offset, int whence) {
    const std::int64_t base = whence == SEEK_SET   ? 0
                              : whence == SEEK_CUR ? static_cast<std::int64_t>(pos_)
                                                   : static_cast<std::int64_t>(bytes_.size());
    const std::int64_t to = base + offset;
    // The end itself is a valid position, where read() gives 0. As pos_ never passes the size, the
    // subtraction there cannot wrap.
    if (to < 0 || to > static_cast<std::int64_t>(bytes_.size()))
        return -1;
    pos_ = static_cast<std::size_t>(to);
    return to;
}

std::size_t ReplaySource::read(char* to, std::size_t n) {
    // One call never joins head and rest: with 10 bytes of the head left, a request for 4096
    // returns 10.
    if (pos_ < head_.size()) {
        n = std::min(n, head_.size() - pos_);
        std::memcpy(to, head_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    return rest_.read(to, n);
}

} // namespace ravelin::documents
