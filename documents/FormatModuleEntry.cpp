// The entry of a module (see FormatReader.h): built once per module, with the one reader
// it holds.
#include "FormatTable.h"

#include "ravelin/Product.h"

extern "C" __attribute__((visibility("default"))) const ravelin::documents::FormatModule*
ravelin_extract_format_module() {
    using namespace ravelin::documents;
    static const FormatModule module{RAVELIN_EXTRACT_BUILD, Module::RAVELIN_MODULE, &RAVELIN_MODULE_READER};
    return &module;
}
