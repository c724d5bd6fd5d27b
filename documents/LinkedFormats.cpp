// The readers linked into the program (tests, fuzz targets, the Windows build).
#include "FormatReader.h"

namespace ravelin::documents {

FormatReader ReaderOf(Format format) {
    switch (format) {
    case Format::Archive:
        return &ReadArchive;
    case Format::Mail:
        return &ReadMail;
    case Format::Rtf:
        return &ReadRtfText;
    case Format::Pdf:
        return &ReadPdf;
    case Format::Ole2:
        return &ReadOle2;
    case Format::Pst:
        return &ReadPst;
    }
    throw ReadError("no reader for this format");
}

} // namespace ravelin::documents
