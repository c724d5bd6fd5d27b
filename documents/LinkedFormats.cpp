// The readers linked into the program (tests, fuzz targets, the Windows build).
#include "FormatTable.h"

namespace ravelin::documents {

FormatReader ReaderOf(Module module) {
    switch (module) {
#define RAVELIN_MODULE_READER(module, name, reader, library, sources)                                        \
    case Module::module:                                                                                     \
        return &reader;
        RAVELIN_FORMAT_MODULES(RAVELIN_MODULE_READER)
#undef RAVELIN_MODULE_READER
    case Module::None:
        break;
    }
    throw ReadError("no reader for this format");
}

} // namespace ravelin::documents
