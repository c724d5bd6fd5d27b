#pragma once

// Where a document's bytes come from: a file, memory, or bytes read ahead then the rest.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ravelin::documents {

// The bytes of one document, front to back.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `n` bytes; 0 at the end. Throws SourceError.
    virtual std::size_t read(char* to, std::size_t n) = 0;
    // Sources that can go back (files on disk, memory) say so; zip archives want it.
    virtual bool seekable() const { return false; }
    virtual std::int64_t seek(std::int64_t /*offset*/, int /*whence*/) { return -1; }
};

// An open file, read from its current position. `size`, when known (a regular file of
// that size when opened), lets reading stop once a read came back short with all of it,
// which saves asking again only to be told the end is reached.
class FileSource : public ByteSource {
public:
    explicit FileSource(int fd, bool seekable, std::uint64_t size = 0)
        : fd_(fd), seekable_(seekable), size_(size) {}
    std::size_t read(char* to, std::size_t n) override;
    bool seekable() const override { return seekable_; }
    std::int64_t seek(std::int64_t offset, int whence) override;

private:
    int fd_;
    bool seekable_;
    std::uint64_t size_;
    std::uint64_t read_ = 0;
    bool ended_ = false;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::size_t read(char* to, std::size_t n) override;
    bool seekable() const override { return true; }
    std::int64_t seek(std::int64_t offset, int whence) override;

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// Bytes that were read ahead (to tell what a document is), then the rest of a source.
class ReplaySource : public ByteSource {
public:
    ReplaySource(std::string_view head, ByteSource& rest) : head_(head), rest_(rest) {}
    std::size_t read(char* to, std::size_t n) override;

private:
    std::string_view head_;
    std::size_t pos_ = 0;
    ByteSource& rest_;
};

} // namespace ravelin::documents
