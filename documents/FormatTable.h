#pragma once

// Every format the tool reads, in one place. Adding a format is a row here (and, when it
// needs a library of its own, a module row), its signature in Formats.cpp, its reader file
// and its tests; what --help lists, how a document is told apart, which reader and module
// read it, and which modules the build makes and installs all follow from these rows.

#include "FormatReader.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace ravelin::documents {

// The modules, one per library a reader needs: what the module is called
// (ravelin-extract-<name>.so on Linux), its reader, the CMake target of its library and
// its source files. documents/CMakeLists.txt reads these rows too, so each stays on one
// line.
// clang-format off
#define RAVELIN_FORMAT_MODULES(X) \
    X(Archive, "archives", ReadArchive, "ravelin_libarchive", "ArchiveReader.cpp StreamDecoder.h StreamDecoder.cpp Xlsb.h Xlsb.cpp") \
    X(Mail, "mail", ReadMail, "ravelin_gmime", "MailReader.cpp") \
    X(Rtf, "rtf", ReadRtfText, "ravelin_intake", "RtfTextReader.cpp") \
    X(Pdf, "pdf", ReadPdf, "ravelin_poppler", "PdfReader.cpp") \
    X(Ole2, "ole2", ReadOle2, "ravelin_gsf", "Ole2Reader.cpp Ole2Text.h Ole2Text.cpp") \
    X(Pst, "pst", ReadPst, "ravelin_libpff", "PstReader.cpp Ole2Text.h Ole2Text.cpp")
// clang-format on

enum class Module {
    None, // read by the tool's own code, always there
#define RAVELIN_MODULE_ENUM(module, name, reader, library, sources) module,
    RAVELIN_FORMAT_MODULES(RAVELIN_MODULE_ENUM)
#undef RAVELIN_MODULE_ENUM
};
#define RAVELIN_MODULE_COUNT(module, name, reader, library, sources) +1
inline constexpr std::size_t kModuleCount = 1 RAVELIN_FORMAT_MODULES(RAVELIN_MODULE_COUNT);
#undef RAVELIN_MODULE_COUNT

// ravelin-extract-<name>.so; "" for Module::None.
const char* ModuleName(Module module);
// Whether this build has the module's library; the documents of a format whose module it
// lacks are read as bytes.
bool ModuleBuilt(Module module);
// The module's reader, loaded on first need; a ReadError says why there is none.
FormatReader ReaderOf(Module module);

// What a module hands the tool: its reader, and the build it was made by, since its calls
// and classes must match the tool's to the byte.
struct FormatModule {
    const char* build;
    Module module;
    FormatReader reader;
};
// Each module's one exported function.
inline constexpr char kFormatModuleEntry[] = "ravelin_extract_format_module";

struct FormatInfo {
    DocumentKind kind;
    Module module;
    // The reader of a format read by the tool's own code; a module's is ReaderOf(module).
    FormatReader ownReader;
    // What it holds is read as documents of their own, which counts towards the depth
    // documents are read inside one another; what to call those in the message past it.
    const char* holds;
    // Its words in --help, listed in the order of the rows; null when an earlier row's
    // words cover it.
    const char* help;
};

// Every row, in the order --help lists them.
std::span<const FormatInfo> Formats();
const FormatInfo& FormatOf(DocumentKind kind);

// The formats this build reads, for --help: the words of each row it reads, then those
// whose module it lacks.
std::string ReadableFormats();

} // namespace ravelin::documents
