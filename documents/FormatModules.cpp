// The readers that need a library, loaded from their modules when a document first needs
// one (see FormatReader.h). Only ravelin-extract on Linux is built this way.
#include "FormatTable.h"

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <string>
#include <system_error>

namespace ravelin::documents {
namespace {

struct Loaded {
    FormatReader reader = nullptr;
    std::string error; // why there is none
};

// Beside the program (a build tree), then where the install puts modules.
Loaded load(Module wanted) {
    const std::string file = std::string("ravelin-extract-") + ModuleName(wanted) + ".so";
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
        // A module whose reader is this program's own forwarder would call itself for ever.
        if (module->module != wanted || !module->reader)
            return {nullptr, path.string() + ": holds another format's reader"};
        return {module->reader, {}};
    }
    return {nullptr, file + " is neither in " + beside.string() + " nor in " + installed.string()};
}

} // namespace

FormatReader ReaderOf(Module module) {
    const auto i = static_cast<std::size_t>(module);
    if (module == Module::None || i >= kModuleCount)
        throw ReadError("cannot load the reader of an unknown format");
    static std::array<std::once_flag, kModuleCount> once;
    static std::array<Loaded, kModuleCount> loaded;
    std::call_once(once[i], [&] { loaded[i] = load(module); });
    if (!loaded[i].reader)
        throw ReadError(std::string("cannot load the reader of ") + ModuleName(module) + ": " +
                        loaded[i].error);
    return loaded[i].reader;
}

} // namespace ravelin::documents
