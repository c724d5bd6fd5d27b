#pragma once

// gzip (every member), bzip2 (every stream), xz and zstd decoded ahead of libarchive, which
// then reads the decoded bytes (a tar archive, or the document itself). libarchive drops
// the last piece it decoded (up to 64 KiB) when its decompressor fails; decoded here,
// every byte before the damage is handed on, then the damage is said. A build without one
// of the libraries leaves that format to libarchive.

#include "DocumentReader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ravelin::documents {

// The stream was no stream of its kind: nothing could be decoded. `what` says why; the
// bytes are read as text instead.
class NotDecodable : public SourceError {
public:
    NotDecodable(const std::string& what, bool damaged) : SourceError(what), damaged_(damaged) {}
    // A stream of the kind that broke at once (rather than bytes that only began like one).
    bool damaged() const { return damaged_; }

private:
    bool damaged_;
};

class StreamDecoder : public ByteSource {
public:
    // A decoder for the stream whose first bytes are `head`, or null when this build
    // decodes no such stream.
    static std::unique_ptr<StreamDecoder> For(std::string_view head, ByteSource& compressed);
    ~StreamDecoder() override;
    // Decoded bytes, all those before the damage; there the stream ends, and fault()
    // says why. A NotDecodable when the damage comes before any byte.
    std::size_t read(char* to, std::size_t n) override;
    // Why the stream ended early ("cut short", "damaged data"); empty when it did not.
    const std::string& fault() const { return fault_; }
    // The compressed bytes taken so far, for --max-ratio.
    std::uint64_t consumed() const { return consumed_; }

    struct Codec;

private:
    StreamDecoder(std::unique_ptr<Codec> codec, ByteSource& compressed);
    bool fill();

    std::unique_ptr<Codec> codec_;
    ByteSource& in_;
    std::string buffer_;
    std::string fault_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool inputEnded_ = false;
    bool done_ = false;
    std::uint64_t consumed_ = 0;
    std::uint64_t produced_ = 0;
};

} // namespace ravelin::documents
