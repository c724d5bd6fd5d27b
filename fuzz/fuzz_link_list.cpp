// A link-list file and a page body made of whatever libFuzzer makes up: the rows are
// read, every row's bytes resolved against the one before, and the bytes turned into
// page text.
#include "gui/internetscan/LinkClient.h"
#include "gui/internetscan/LinkList.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    std::optional<ravelin::LinkRequest> previous;
    for (const ravelin::Link& row : ravelin::ParseLinkList(bytes)) {
        for (const char c : {'\r', '\n', '\0'})
            if (row.text.contains(QLatin1Char(c)) || row.bytes.contains(c))
                std::abort();
        const auto resolved = ravelin::resolveLink(row.bytes, previous);
        if (const auto* request = std::get_if<ravelin::LinkRequest>(&resolved)) {
            if (!request->target.startsWith('/') || request->target.contains('#') ||
                request->host.isEmpty() || request->port <= 0 || request->port > 65535)
                std::abort();
            previous = *request;
        }
    }

    const QString text = ravelin::PageText(bytes);
    if (text.contains(u'\r') || (!text.isEmpty() && !text.endsWith(u'\n')))
        std::abort();
    return 0;
}
