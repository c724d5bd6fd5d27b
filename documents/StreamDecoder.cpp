/*
 * Turns a compressed byte source into a plain one, read piece by piece. StreamDecoder::For picks a
 * codec by the first bytes, and each codec wraps one library behind the same step() and another()
 * calls. read() passes input from buffer_ through step() into the caller's memory, calling fill()
 * when the buffer runs dry, and carries on across joined streams until nothing decodable follows.
 * The unread input is the range from pos_ to end_, which read() and fill() both move. A fault ends
 * the stream for good through done_, but throws if no byte was produced before it.
 */
#include "StreamDecoder.h"

#ifdef RAVELIN_HAVE_ZLIB
#include <zlib.h>
#endif
#ifdef RAVELIN_HAVE_BZ2
#include <bzlib.h>
#endif
#ifdef RAVELIN_HAVE_LZMA
#include <lzma.h>
#endif
#ifdef RAVELIN_HAVE_ZSTD
#include <zstd.h>
#include <zstd_errors.h>
#endif

#include <algorithm>
#include <cstring>

namespace ravelin::documents {

using std::string_view_literals::operator""sv;

namespace {
constexpr std::size_t kInputSize = std::size_t{1} << 16;
constexpr char kCut[] = "cut short";
constexpr char kDamaged[] = "damaged data";
constexpr char kChecksum[] = "damaged data (a checksum does not match)";
} // namespace

// One library's decoder: takes input, gives output, says where a stream (a gzip member,
// a bzip2 stream, a zstd frame) ends.
struct StreamDecoder::Codec {
    // Going also covers a step that moved nothing; read() tells that from progress by comparing
    // the byte counts before and after.
    enum class Result { Going, End, Error };
    virtual ~Codec() = default;
    // Moves in and out forward and lowers both counts by what was used. On Error, an empty error
    // means the library did not recognise the format, which read() reports differently from
    // damage.
    virtual Result step(const unsigned char*& in, std::size_t& inLeft, unsigned char*& out, std::size_t& outLeft,
                        bool inputEnded, std::string& error) = 0;
    // Whether `next` (what follows a stream's end) begins another stream to decode; the
    // decoder is made ready for it.
    virtual bool another(std::string_view next) = 0;
    // Bytes `another` needs to look at.
    virtual std::size_t magicSize() const = 0;
};

namespace {

#ifdef RAVELIN_HAVE_ZLIB
class Gzip : public StreamDecoder::Codec {
public:
    // 15 is the largest window size, so it fits what a gzip member may use; adding 16 makes zlib
    // accept only the gzip wrapper and check its trailer.
    Gzip() { ok_ = inflateInit2(&z_, 15 + 16) == Z_OK; }
    ~Gzip() override { inflateEnd(&z_); }
    bool ready() const { return ok_; }
    Result step(const unsigned char*& in, std::size_t& inLeft, unsigned char*& out, std::size_t& outLeft, bool,
                std::string& error) override {
        z_.next_in = const_cast<unsigned char*>(in);
        // zlib counts in uInt, which can be narrower than size_t, so one step is offered at most 1
        // GiB each way. The counts below subtract what was really used, so a larger buffer is just
        // finished by later steps.
        z_.avail_in = static_cast<uInt>(std::min<std::size_t>(inLeft, 1u << 30));
        z_.next_out = out;
        z_.avail_out = static_cast<uInt>(std::min<std::size_t>(outLeft, 1u << 30));
        const uInt inBefore = z_.avail_in, outBefore = z_.avail_out;
        const int r = inflate(&z_, Z_NO_FLUSH);
        in += inBefore - z_.avail_in;
        inLeft -= inBefore - z_.avail_in;
        out += outBefore - z_.avail_out;
        outLeft -= outBefore - z_.avail_out;
        if (r == Z_STREAM_END)
            return Result::End;
        // Z_BUF_ERROR only says no progress was possible with these buffers; the stream can go on
        // once there is more input or room.
        if (r == Z_OK || r == Z_BUF_ERROR)
            return Result::Going;
        // zlib's text for a wrong trailer, such as "incorrect data check", contains "check". msg
        // can be null, so it is tested first.
        error = z_.msg && std::strstr(z_.msg, "check") ? kChecksum : kDamaged;
        return Result::Error;
    }
    bool another(std::string_view next) override {
        if (!next.starts_with("\x1f\x8b"sv))
            return false; // what follows the last member (zeros, often) is no text of it
        // Keeps the allocated state and the gzip setting; the buffer pointers are set afresh by
        // the next step().
        inflateReset(&z_);
        return true;
    }
    std::size_t magicSize() const override { return 2; }

private:
    z_stream z_{};
    bool ok_ = false;
};
#endif

#ifdef RAVELIN_HAVE_BZ2
class Bzip2 : public StreamDecoder::Codec {
public:
    Bzip2() { ok_ = BZ2_bzDecompressInit(&s_, 0, 0) == BZ_OK; }
    ~Bzip2() override {
        // ok_ is also false when another() has ended the old state and could not start a new one,
        // so that state is not ended twice.
        if (ok_)
            BZ2_bzDecompressEnd(&s_);
    }
    bool ready() const { return ok_; }
    Result step(const unsigned char*& in, std::size_t& inLeft, unsigned char*& out, std::size_t& outLeft, bool,
                std::string& error) override {
        s_.next_in = reinterpret_cast<char*>(const_cast<unsigned char*>(in));
        s_.avail_in = static_cast<unsigned>(std::min<std::size_t>(inLeft, 1u << 30));
        s_.next_out = reinterpret_cast<char*>(out);
        s_.avail_out = static_cast<unsigned>(std::min<std::size_t>(outLeft, 1u << 30));
        const unsigned inBefore = s_.avail_in, outBefore = s_.avail_out;
        const int r = BZ2_bzDecompress(&s_);
        in += inBefore - s_.avail_in;
        inLeft -= inBefore - s_.avail_in;
        out += outBefore - s_.avail_out;
        outLeft -= outBefore - s_.avail_out;
        if (r == BZ_STREAM_END)
            return Result::End;
        if (r == BZ_OK)
            return Result::Going;
        // An empty error stands for a wrong signature. When a later stream fails this way, after
        // output was given, read() replaces it with the damage text.
        error = r == BZ_DATA_ERROR_MAGIC ? "" : kDamaged;
        return Result::Error;
    }
    bool another(std::string_view next) override {
        if (!(next.starts_with("BZh"sv) && next.size() > 3 && next[3] >= '1' && next[3] <= '9'))
            return false;
        // bzip2 has no reset call, so the finished state must be freed before a new one is made,
        // or its memory would leak.
        BZ2_bzDecompressEnd(&s_);
        s_ = bz_stream{};
        ok_ = BZ2_bzDecompressInit(&s_, 0, 0) == BZ_OK;
        return ok_;
    }
    std::size_t magicSize() const override { return 4; }

private:
    bz_stream s_{};
    bool ok_ = false;
};
#endif

#ifdef RAVELIN_HAVE_LZMA
class Xz : public StreamDecoder::Codec {
public:
    // UINT64_MAX sets no memory limit. With LZMA_CONCATENATED the end is reported only after
    // LZMA_FINISH, which is why step() needs inputEnded.
    Xz() { ok_ = lzma_stream_decoder(&s_, UINT64_MAX, LZMA_CONCATENATED) == LZMA_OK; }
    ~Xz() override { lzma_end(&s_); }
    bool ready() const { return ok_; }
    Result step(const unsigned char*& in, std::size_t& inLeft, unsigned char*& out, std::size_t& outLeft,
                bool inputEnded, std::string& error) override {
        s_.next_in = in;
        s_.avail_in = inLeft;
        s_.next_out = out;
        s_.avail_out = outLeft;
        const lzma_ret r = lzma_code(&s_, inputEnded ? LZMA_FINISH : LZMA_RUN);
        in += inLeft - s_.avail_in;
        inLeft = s_.avail_in;
        out += outLeft - s_.avail_out;
        outLeft = s_.avail_out;
        if (r == LZMA_STREAM_END)
            return Result::End;
        // Before the input has ended, LZMA_BUF_ERROR is a mere lack of progress; after it, the
        // same code means the file is cut short.
        if (r == LZMA_OK || (r == LZMA_BUF_ERROR && !inputEnded))
            return Result::Going;
        error = r == LZMA_FORMAT_ERROR ? ""
                : r == LZMA_BUF_ERROR  ? kCut
                : r == LZMA_DATA_ERROR || r == LZMA_OPTIONS_ERROR ? kDamaged
                                                                 : kDamaged;
        return Result::Error;
    }
    bool another(std::string_view) override { return false; } // LZMA_CONCATENATED reads them all
    std::size_t magicSize() const override { return 0; }

private:
    lzma_stream s_ = LZMA_STREAM_INIT;
    bool ok_ = false;
};
#endif

#ifdef RAVELIN_HAVE_ZSTD
class Zstd : public StreamDecoder::Codec {
public:
    Zstd() : d_(ZSTD_createDStream()) {}
    ~Zstd() override { ZSTD_freeDStream(d_); }
    bool ready() const { return d_ != nullptr; }
    Result step(const unsigned char*& in, std::size_t& inLeft, unsigned char*& out, std::size_t& outLeft, bool,
                std::string& error) override {
        ZSTD_inBuffer input{in, inLeft, 0};
        ZSTD_outBuffer output{out, outLeft, 0};
        // Both positions start at 0, so afterwards they are the amounts taken and given. The
        // result is 0 at a frame's end, an error code, or a hint of the input wanted next.
        const std::size_t r = ZSTD_decompressStream(d_, &output, &input);
        in += input.pos;
        inLeft -= input.pos;
        out += output.pos;
        outLeft -= output.pos;
        if (ZSTD_isError(r)) {
            error = ZSTD_getErrorCode(r) == ZSTD_error_prefix_unknown ? ""
                    : ZSTD_getErrorCode(r) == ZSTD_error_checksum_wrong ? kChecksum
                                                                         : kDamaged;
            return Result::Error;
        }
        // (0: a frame ended and all of it was given.)
        return r == 0 && output.pos < outLeft + output.pos ? Result::End : Result::Going;
    }
    // Needs no reset: the same ZSTD_DStream starts on the next frame by itself.
    bool another(std::string_view next) override {
        if (next.size() < 4)
            return false;
        const auto b = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(next[i])); };
        // Built low byte first, so the bytes 28 B5 2F FD give 0xFD2FB528. The mask drops the low
        // four bits, letting the 16 skippable frame magics through: 0x184D2A53 becomes 0x184D2A50.
        const std::uint32_t magic = b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
        return magic == 0xFD2FB528u || (magic & 0xFFFFFFF0u) == 0x184D2A50u;
    }
    std::size_t magicSize() const override { return 4; }

private:
    ZSTD_DStream* d_;
};
#endif

// A codec whose library could not start gives null, which For() treats just like a format it does
// not know.
template <typename C> std::unique_ptr<StreamDecoder::Codec> make() {
    auto codec = std::make_unique<C>();
    if (!codec->ready())
        return nullptr;
    return codec;
}

} // namespace

std::unique_ptr<StreamDecoder> StreamDecoder::For(std::string_view head, ByteSource& compressed) {
    std::unique_ptr<Codec> codec;
    (void)head; // (a build without any of the libraries decodes nothing here)
    // (As strict as libarchive's own tests, which leave the rest to be read as text.)
#ifdef RAVELIN_HAVE_ZLIB
    if (head.starts_with("\x1f\x8b\x08"sv) && head.size() > 3 && (static_cast<unsigned char>(head[3]) & 0xE0) == 0)
        codec = make<Gzip>();
#endif
#ifdef RAVELIN_HAVE_BZ2
    // Compares ten bytes in all, so a shorter head never matches. another() asks for only the
    // first four of a following stream.
    if (head.starts_with("BZh"sv) && head.size() >= 10 && head[3] >= '1' && head[3] <= '9' &&
        (head.substr(4, 6) == "\x31\x41\x59\x26\x53\x59"sv || head.substr(4, 6) == "\x17\x72\x45\x38\x50\x90"sv))
        codec = make<Bzip2>();
#endif
#ifdef RAVELIN_HAVE_LZMA
    // The literal is split because "7" is a hex digit and would otherwise join the \xfd escape.
    // The sv suffix keeps the final zero byte in the comparison.
    if (head.starts_with("\xfd"
                         "7zXZ\0"sv))
        codec = make<Xz>();
#endif
#ifdef RAVELIN_HAVE_ZSTD
    if (head.starts_with("\x28\xb5\x2f\xfd"sv))
        codec = make<Zstd>();
#endif
    if (!codec)
        return nullptr;
    return std::unique_ptr<StreamDecoder>(new StreamDecoder(std::move(codec), compressed));
}

// Only a reference to the source is kept, so it must outlive the decoder.
StreamDecoder::StreamDecoder(std::unique_ptr<Codec> codec, ByteSource& compressed)
    : codec_(std::move(codec)), in_(compressed), buffer_(kInputSize, '\0') {}

// Defined here, where Codec is a complete type, as unique_ptr needs to delete it.
StreamDecoder::~StreamDecoder() = default;

// More input behind what is left; false at its end.
bool StreamDecoder::fill() {
    if (inputEnded_)
        return false;
    // Moves the unread bytes to the front, so that a signature split between two reads lies in one
    // piece. With pos_ 65535 and end_ 65536, one byte moves to the start and up to 65535 are read
    // behind it.
    if (pos_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    const std::size_t got = in_.read(buffer_.data() + end_, buffer_.size() - end_);
    end_ += got;
    // A read of 0 bytes is taken as the end of the source, and it is not asked again.
    inputEnded_ = got == 0;
    return got > 0;
}

std::size_t StreamDecoder::read(char* to, std::size_t n) {
    if (done_ || n == 0)
        return 0;
    auto* out = reinterpret_cast<unsigned char*>(to);
    std::size_t outLeft = n;
    // A fault before any byte: no stream of its kind. After some, the stream ends there
    // for libarchive (which, told of a failure, would drop what it holds) and the fault
    // is said once it is done.
    auto fault = [&](const std::string& why, bool notAStream) -> std::size_t {
        if (produced_ == 0)
            throw NotDecodable(notAStream ? "not a compressed file or archive" : "not a readable archive: " + why,
                               !notAStream);
        fault_ = why;
        done_ = true;
        return n - outLeft;
    };
    int stalled = 0;
    for (;;) {
        if (pos_ == end_)
            fill();
        // Once true this stays true, as no more input can arrive. liblzma requires that: after
        // LZMA_FINISH the input may not grow.
        const bool finishing = inputEnded_ && pos_ == end_;
        const auto* in = reinterpret_cast<const unsigned char*>(buffer_.data() + pos_);
        std::size_t inLeft = end_ - pos_;
        const std::size_t inBefore = inLeft, outBefore = outLeft;
        std::string error;
        const Codec::Result r = codec_->step(in, inLeft, out, outLeft, finishing, error);
        const std::size_t took = inBefore - inLeft;
        const std::size_t given = outBefore - outLeft;
        pos_ += took;
        // Counts only what the codec took, not bytes waiting in buffer_ or left unread behind the
        // last stream.
        consumed_ += took;
        produced_ += given;
        if (r == Codec::Result::Error)
            return fault(error.empty() ? kDamaged : error, error.empty() && produced_ == 0);
        if (r == Codec::Result::End) {
            // Another stream (a gzip member, a bzip2 stream, a zstd frame) may follow.
            while (end_ - pos_ < codec_->magicSize() && fill()) {
            }
            // Bytes that begin no further stream are ignored and are not a fault.
            if (pos_ == end_ || !codec_->another(std::string_view(buffer_.data() + pos_, end_ - pos_))) {
                done_ = true;
                return n - outLeft;
            }
            // done_ stays false, so the next call goes on with the codec that another() has just
            // made ready.
            if (outLeft == 0)
                return n;
            continue;
        }
        // A short count is normal here; only 0 means the end to the caller.
        if (outLeft < n)
            return n - outLeft;
        if (took == 0 && given == 0) {
            // With all input used up, one step without progress proves the stream is cut.
            // Otherwise two such steps in a row are let pass, each followed by fill(), and the
            // third is a fault.
            if (finishing || ++stalled > 2)
                return fault(kCut, false); // more input is needed, and there is none
            fill();
        } else {
            stalled = 0;
        }
    }
}

} // namespace ravelin::documents
