// Any bytes as a firmware file: the reader either refuses them or packs requests that never carry
// more than a request may, and reaches the end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "firmware/firmware_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using soltara::firmware::FirmwareFile;
    auto file =
        FirmwareFile::fromBytes(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
                                QStringLiteral("fuzz"), nullptr);
    if (!file) {
        return 0;
    }
    std::size_t requests = 0;
    while (!file->atEnd()) {
        const auto request = file->nextRequest();
        if (request.data.size() > FirmwareFile::kMaxRequestData || ++requests > size + 1) {
            std::abort();
        }
    }
    return 0;
}
