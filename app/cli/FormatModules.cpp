// The readers of archives, mail and RTF, loaded from their modules when a document first
// needs one (see Formats.h). Only ravelin-extract on Linux is built this way.
#include "Formats.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace ravelin::cli {
namespace {

struct Loaded {
    const FormatModule* module = nullptr;
    std::string error; // why there is none
};

// Beside the program (a build tree), then where the install puts modules.
Loaded load(const char* file) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {nullptr, "cannot find the program's own folder: " + ec.message()};
    const std::filesystem::path beside = self.parent_path();
    const std::filesystem::path installed = (beside / RAVELIN_EXTRACT_MODULE_DIR).lexically_normal();
    for (const std::filesystem::path& path : {beside / file, installed / file}) {
        if (!std::filesystem::exists(path, ec))
            continue;
        // Kept loaded to the end of the run: its code may be on any thread's stack.
        void* const handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return {nullptr, dlerror()};
        using Entry = const FormatModule* (*)();
        const auto entry = reinterpret_cast<Entry>(dlsym(handle, kFormatModuleEntry));
        if (!entry)
            return {nullptr, path.string() + ": not a module of this program"};
        const FormatModule* const module = entry();
        if (std::strcmp(module->build, RAVELIN_EXTRACT_BUILD) != 0)
            return {nullptr, path.string() + ": from another build (" + module->build + ")"};
        return {module, {}};
    }
    return {nullptr,
            std::string(file) + " is neither in " + beside.string() + " nor in " + installed.string()};
}

const Loaded& archives() {
    static const Loaded loaded = load(RAVELIN_EXTRACT_ARCHIVES_MODULE);
    return loaded;
}

const Loaded& mail() {
    static const Loaded loaded = load(RAVELIN_EXTRACT_MAIL_MODULE);
    return loaded;
}

const Loaded& rtf() {
    static const Loaded loaded = load(RAVELIN_EXTRACT_RTF_MODULE);
    return loaded;
}

} // namespace

bool ArchivesSupported() {
#ifdef RAVELIN_HAVE_LIBARCHIVE
    return true;
#else
    return false;
#endif
}

void ReadArchive(DocumentReader& reader, UnitResult& out, const std::string& name, ByteSource& source,
                 int depth, bool office) {
    const Loaded& loaded = archives();
    // A module whose reader is this very function would call itself for ever.
    if (!loaded.module || !loaded.module->readArchive || loaded.module->readArchive == &ReadArchive)
        throw ReadError("cannot load the reader of archives: " + loaded.error);
    loaded.module->readArchive(reader, out, name, source, depth, office);
}

bool MailSupported() {
#ifdef RAVELIN_HAVE_GMIME
    return true;
#else
    return false;
#endif
}

void ReadMail(DocumentReader& reader, UnitResult& out, const std::string& name, std::string_view bytes,
              bool mailbox, int depth) {
    const Loaded& loaded = mail();
    if (!loaded.module || !loaded.module->readMail || loaded.module->readMail == &ReadMail)
        throw ReadError("cannot load the reader of mail: " + loaded.error);
    loaded.module->readMail(reader, out, name, bytes, mailbox, depth);
}

void ReadRtfText(DocumentReader& reader, UnitResult& out, const std::string& name, std::string_view bytes) {
    const Loaded& loaded = rtf();
    if (!loaded.module || !loaded.module->readRtfText || loaded.module->readRtfText == &ReadRtfText)
        throw ReadError("cannot load the reader of RTF: " + loaded.error);
    loaded.module->readRtfText(reader, out, name, bytes);
}

} // namespace ravelin::cli
