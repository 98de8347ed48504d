/*
 * Builds a sparse map from address to byte out of Intel HEX text. add() cuts off one record at a
 * time with addRecord(), which checks form, digits and checksum before it changes any member.
 * Extended address records set base_, which applies to the data records after them, also across
 * calls of add(), so record order matters. After the end-of-file record further records are
 * refused until clear().
 */
#include "sim/hex_image.h"

#include <vector>

#include "sim/payload_fields.h"

namespace soltara::sim {
namespace {

namespace record_type {
constexpr std::uint8_t kData = 0x00;
constexpr std::uint8_t kEndOfFile = 0x01;
constexpr std::uint8_t kExtendedSegment = 0x02;
constexpr std::uint8_t kStartSegment = 0x03;
constexpr std::uint8_t kExtendedLinear = 0x04;
constexpr std::uint8_t kStartLinear = 0x05;
}  // namespace record_type

// ':', byte count, address, type and checksum; the data comes on top.
constexpr std::size_t kRecordOverhead = 1 + 2 * 5;

}  // namespace

// Records before the faulty one stay in the image; nothing is rolled back.
HexImage::Fault HexImage::add(std::string_view text)
{
    while (!text.empty()) {
        std::size_t length = 0;
        const Fault fault = addRecord(text, length);
        if (fault != Fault::None) {
            return fault;
        }
        text.remove_prefix(length);
    }
    return Fault::None;
}

void HexImage::clear() { *this = HexImage(); }

HexImage::Fault HexImage::addRecord(std::string_view text, std::size_t& length)
{
    if (text.front() != ':') {
        return Fault::MissingStart;
    }
    if (complete_) {
        return Fault::AfterEnd;
    }
    if (text.size() < 3) {
        return Fault::Truncated;
    }
    const auto count = hexField(text, 1, 2);
    if (!count) {
        return Fault::BadHex;
    }
    // For ":020000040800F2" the count is 2, so the record is 11 + 2 * 2 = 15 characters long.
    length = kRecordOverhead + 2 * *count;
    if (text.size() < length) {
        return Fault::Truncated;
    }
    // Every field after the ':' is bytes: count, address (2), type, data, checksum.
    std::vector<std::uint8_t> bytes;
    std::uint8_t sum = 0;
    for (std::size_t pos = 1; pos < length; pos += 2) {
        const auto byte = hexField(text, pos, 2);
        if (!byte) {
            return Fault::BadHex;
        }
        bytes.push_back(static_cast<std::uint8_t>(*byte));
        sum = static_cast<std::uint8_t>(sum + *byte);
    }
    // The checksum byte brings the sum to 0 modulo 256: in the record above, 02 + 04 + 08 + F2 =
    // 0x100.
    if (sum != 0) {
        return Fault::BadChecksum;
    }
    const std::uint32_t offset = (std::uint32_t{bytes[1]} << 8) | bytes[2];
    const std::uint8_t type = bytes[3];
    const auto data = std::vector<std::uint8_t>(bytes.begin() + 4, bytes.end() - 1);
    // Reads two bytes unchecked, so call it only once data.size() is known to be 2.
    const auto word = [&data] { return (std::uint32_t{data[0]} << 8) | data[1]; };
    switch (type) {
        case record_type::kData:
            for (std::size_t i = 0; i < data.size(); ++i) {
                // A later record overwrites earlier bytes at the same address.
                bytes_[base_ + offset + static_cast<std::uint32_t>(i)] = data[i];
            }
            break;
        case record_type::kEndOfFile:
            if (!data.empty()) {
                return Fault::BadRecord;
            }
            complete_ = true;
            break;
        case record_type::kExtendedSegment:
        case record_type::kExtendedLinear:
            if (data.size() != 2) {
                return Fault::BadRecord;
            }
            // The word 0x0800 gives base 0x08000000 in a linear record; 0x1000 gives 0x10000 in a
            // segment record.
            base_ = type == record_type::kExtendedSegment ? word() << 4 : word() << 16;
            break;
        case record_type::kStartSegment:
        case record_type::kStartLinear:
            // Where the application starts: the device's own boot code decides that.
            if (data.size() != 4) {
                return Fault::BadRecord;
            }
            break;
        default:
            return Fault::BadRecord;
    }
    ++records_;
    return Fault::None;
}

}  // namespace soltara::sim
