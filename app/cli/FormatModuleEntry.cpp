// The entry of a module of readers (see Formats.h); built once per module, with the
// readers that module holds.
#include "Formats.h"

#include "ravelin/Product.h"

extern "C" __attribute__((visibility("default"))) const ravelin::cli::FormatModule*
ravelin_extract_format_module() {
    using namespace ravelin::cli;
    static const FormatModule module{
        RAVELIN_EXTRACT_BUILD,
#ifdef RAVELIN_MODULE_ARCHIVES
        &ReadArchive,
#else
        nullptr,
#endif
#ifdef RAVELIN_MODULE_MAIL
        &ReadMail,
#else
        nullptr,
#endif
#ifdef RAVELIN_MODULE_RTF
        &ReadRtfText,
#else
        nullptr,
#endif
    };
    return &module;
}
