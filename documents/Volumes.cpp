/*
 * Tells from a file's name whether it belongs to a split archive, then probes the disk for its
 * neighbours to settle its role. File contents are read only for a lone first 7z volume or a zip
 * with no first part beside it, where the name alone cannot decide. The ordered paths of a full
 * set suit VolumeSource, which opens them all at once and maps one running position onto them
 * through their cumulative end offsets.
 */
#include "Volumes.h"

#include "AsciiCase.h"
#include "FileAccess.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace ravelin::documents {
namespace {

// False for a directory, and also when the check itself fails, since the error is dropped rather
// than thrown.
bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(NativePath(path), ec);
}

bool allDigits(std::string_view s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// `width` digits, with leading zeros.
std::string numbered(unsigned n, std::size_t width) {
    std::string digits = std::to_string(n);
    return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

// Goes from the last byte down because the lowest comes first: 34 12 gives 0x1234.
std::uint64_t little(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

// The first `n` bytes of the file, or its last; empty when it cannot be read or is shorter.
std::string bytesOf(const std::string& path, std::size_t n, bool fromEnd) {
    const int fd = OpenForReading(path);
    if (fd < 0)
        return {};
    std::uint64_t size = 0;
    bool regular = false;
    std::string out;
    // Checking size >= n first also keeps size - n from wrapping below.
    if (DescribeFile(fd, size, regular) && regular && size >= n) {
        out.resize(n);
        const std::int64_t got = ReadAt(fd, out.data(), n, fromEnd ? size - n : 0);
        // A failed read leaves an empty string and a short one a shorter string, so callers check
        // the length before using fixed offsets.
        out.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    CloseFile(fd);
    return out;
}

std::uint64_t sizeOf(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(NativePath(path), ec);
    return ec ? 0 : static_cast<std::uint64_t>(size);
}

// A 7z archive whose header, which its start header places at its end, lies past the
// file's end: the first of several volumes.
bool sevenZipWantsMore(const std::string& path) {
    const std::string start = bytesOf(path, 32, false);
    if (start.size() < 32 || start.compare(0, 6, "7z\xbc\xaf\x27\x1c") != 0)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(start.data());
    const std::uint64_t offset = little(p + 12, 8);
    const std::uint64_t length = little(p + 20, 8);
    // The offset counts from the end of the 32-byte start header, hence the 32: offset 1000 and
    // length 200 need 1232 bytes. The two limits reject values whose sum could wrap.
    return offset + length + 32 > sizeOf(path) && offset < (std::uint64_t{1} << 62) &&
           length < (std::uint64_t{1} << 62);
}

// A zip archive's end record (without a comment) naming a disk other than the first:
// the last of several volumes.
bool zipIsLastVolume(const std::string& path) {
    const std::string end = bytesOf(path, 22, true);
    if (end.size() < 22 || end.compare(0, 4, "PK\x05\x06") != 0)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(end.data());
    return little(p + 4, 2) != 0;
}

} // namespace

Volumes FindVolumes(const std::string& path) {
    Volumes v;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot + 1 >= path.size())
        return v;
    const std::string_view ext = std::string_view(path).substr(dot + 1);
    const std::string_view stem = std::string_view(path).substr(0, dot);
    // At most six digits, so the stoul below cannot overflow.
    if (allDigits(ext) && ext.size() <= 6 && EndsWithNoCase(stem, ".7z")) {
        // x.7z.001, x.7z.002, ...
        const std::string first = std::string(stem) + "." + numbered(1, ext.size());
        if (std::stoul(std::string(ext)) != 1) {
            v.role = exists(first) ? Volumes::Role::Part : Volumes::Role::Lone;
            return v;
        }
        v.paths.push_back(path);
        // Stops at the first gap: with 001, 002 and 004 present, only the first two are taken.
        for (unsigned n = 2; n < 100000; ++n) {
            std::string next = std::string(stem) + "." + numbered(n, ext.size());
            if (!exists(next))
                break;
            v.paths.push_back(std::move(next));
        }
        if (v.paths.size() > 1)
            v.role = Volumes::Role::Set;
        else if (sevenZipWantsMore(path))
            v.role = Volumes::Role::Lone;
        // Only a Set hands out paths.
        if (v.role != Volumes::Role::Set)
            v.paths.clear();
        return v;
    }
    const char z = ext[0];
    if ((z == 'z' || z == 'Z') && ext.size() >= 3 && ext.size() <= 6 && allDigits(ext.substr(1))) {
        // x.z01, x.z02, ... before x.zip
        const std::string last = std::string(stem) + "." + z + (z == 'z' ? "ip" : "IP");
        v.role = exists(last) ? Volumes::Role::Part : Volumes::Role::Lone;
        return v;
    }
    if (EndsWithNoCase(ext, "zip") && ext.size() == 3) {
        const std::string first = std::string(stem) + "." + z + "01";
        if (!exists(first)) {
            if (zipIsLastVolume(path))
                v.role = Volumes::Role::Lone;
            return v;
        }
        for (unsigned n = 1; n < 100000; ++n) {
            // Two digits is a minimum, so z99 is followed by z100.
            std::string next = std::string(stem) + "." + z + numbered(n, 2);
            if (!exists(next))
                break;
            v.paths.push_back(std::move(next));
        }
        // The .zip goes last because it ends the archive.
        v.paths.push_back(path);
        v.role = Volumes::Role::Set;
    }
    return v;
}

VolumeSource::VolumeSource(const std::vector<std::string>& paths) {
    std::uint64_t at = 0;
    for (const std::string& path : paths) {
        const int fd = OpenForReading(path);
        if (fd < 0)
            throw SourceError(path + ": " + std::strerror(errno));
        fds_.push_back(fd);
        std::uint64_t size = 0;
        bool regular = false;
        if (!DescribeFile(fd, size, regular))
            throw SourceError(path + ": " + std::strerror(errno));
        at += size;
        // Sizes 100 and 50 give ends 100 and 150.
        ends_.push_back(at);
    }
}

VolumeSource::~VolumeSource() {
    for (const int fd : fds_)
        CloseFile(fd);
}

std::size_t VolumeSource::read(char* to, std::size_t n) {
    for (std::size_t i = 0; i < fds_.size(); ++i) {
        // Also steps over empty volumes, whose end equals the one before.
        if (pos_ >= ends_[i])
            continue;
        const std::uint64_t begin = i == 0 ? 0 : ends_[i - 1];
        // One call never crosses into the next volume: at position 120 with ends 100 and 150, at
        // most 30 bytes come, from offset 20 of the second file.
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, ends_[i] - pos_));
        const std::int64_t got = ReadAt(fds_[i], to, n, pos_ - begin);
        if (got < 0)
            throw SourceError(std::strerror(errno));
        if (got == 0)
            throw SourceError("a volume grew shorter while it was read");
        pos_ += static_cast<std::uint64_t>(got);
        return static_cast<std::size_t>(got);
    }
    return 0;
}

std::int64_t VolumeSource::seek(std::int64_t offset, int whence) {
    const std::int64_t base = whence == SEEK_SET   ? 0
                              : whence == SEEK_CUR ? static_cast<std::int64_t>(pos_)
                                                   : static_cast<std::int64_t>(size());
    const std::int64_t to = base + offset;
    // The very end is a valid target, where read() gives 0; a refused seek leaves the position
    // unchanged.
    if (to < 0 || to > static_cast<std::int64_t>(size()))
        return -1;
    pos_ = static_cast<std::uint64_t>(to);
    return to;
}

} // namespace ravelin::documents
