// Feeds arbitrary bytes to ravelin-extract's archive glue, as a seekable source (a file)
// and as a stream (standard input, a member of another archive), with small limits and
// a small budget for the input, with and without large members expanded on a thread of
// their own; and, as a top-level input told by its content, with a member filter.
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
    limits.budgetFloor = std::uint64_t{8} << 20;
    limits.maxMembers = 256;
    limits.maxCpuSeconds = 10;
    DocumentReader reader(scanner, limits);
    reader.setReadAhead((mode & 16) != 0);
    if (mode & 64)
        reader.setMemberFilter([](std::string_view path) { return !path.ends_with(".zip"); });
    UnitResult out;
    const std::string name = "f";
    // (7z, RAR, CAB, ISO 9660, cpio, ... are Archive; zip and tar take the same path.)
    const DocumentKind kind = (mode & 2) != 0   ? DocumentKind::Office
                              : (mode & 4) != 0 ? DocumentKind::Archive
                                                : DocumentKind::Zip;
    try {
        if (mode & 32) {
            // As ravelin-extract reads an input: what it is told by its bytes, and the
            // budget counted from the top.
            StreamSource stream(bytes);
            MemorySource memory(bytes);
            reader.read(out, name, (mode & 1) ? static_cast<ByteSource&>(stream) : memory);
        } else if (mode & 1) {
            StreamSource source(bytes);
            ReadArchive(reader, out, {name, {}, source, kind, 0});
        } else {
            MemorySource source(bytes);
            ReadArchive(reader, out, {name, {}, source, kind, 0});
        }
    } catch (const ReadError&) {
    } catch (const SourceError&) {
    } catch (const BudgetError&) {
        if (mode & 32)
            std::abort(); // a top-level input reports its budget itself
    }
    if (scanner.active())
        std::abort(); // every document ends, also when reading fails
    ravelin::fuzz::CheckResult(out);
    return 0;
}
