// Feeds arbitrary bytes to ravelin-extract's archive glue, as a seekable source (a file)
// and as a stream (standard input, a member of another archive), with small limits,
// with and without large members expanded on a thread of their own.
#include "DocumentReader.h"
#include "FormatReader.h"
#include "ReaderFuzzSupport.h"

#include <cstdint>

namespace {

// A source that cannot go back, like a pipe.
class StreamSource : public ravelin::documents::ByteSource {
public:
    explicit StreamSource(std::string_view bytes) : memory_(bytes) {}
    std::size_t read(char* to, std::size_t n) override { return memory_.read(to, n < 7 ? n : 7 + n % 900); }

private:
    ravelin::documents::MemorySource memory_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ravelin;
    using namespace ravelin::documents;
    if (size == 0)
        return 0;
    const std::uint8_t mode = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    AddressScanner scanner(64 + mode % 7, (mode & 8) != 0);
    ReadLimits limits;
    limits.maxMemberSize = std::uint64_t{4} << 20;
    limits.ratioFloor = std::uint64_t{64} << 10;
    DocumentReader reader(scanner, limits);
    reader.setReadAhead((mode & 16) != 0);
    UnitResult out;
    const std::string name = "f";
    const DocumentKind kind = (mode & 2) != 0 ? DocumentKind::Office : DocumentKind::Zip;
    try {
        if (mode & 1) {
            StreamSource source(bytes);
            ReadArchive(reader, out, {name, {}, source, kind, 0});
        } else {
            MemorySource source(bytes);
            ReadArchive(reader, out, {name, {}, source, kind, 0});
        }
    } catch (const ReadError&) {
    } catch (const SourceError&) {
    }
    if (scanner.active())
        std::abort(); // every document ends, also when reading fails
    ravelin::fuzz::CheckResult(out);
    return 0;
}
