/*
 * Checks how HexImage turns HEX text into a map from address to byte, and where it stops reading.
 * A table of cases gives one text each to a fresh image and compares the fault, the bytes kept,
 * the records counted and whether the end record was taken. The records before a fault stay
 * counted. The second test keeps one image over several add() calls, because the address base
 * stays in the image until clear().
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "sim/hex_image.h"

using namespace soltara::sim;
using Fault = HexImage::Fault;
using Bytes = std::map<std::uint32_t, std::uint8_t>;

namespace {

// One record of a HEX file, its checksum worked out here rather than by the device's code.
std::string record(std::uint8_t type, std::uint16_t address, const std::vector<std::uint8_t>& data)
{
    // A record starts with the data count, the address high byte first, and the type.
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(data.size()),
                                    static_cast<std::uint8_t>(address >> 8),
                                    static_cast<std::uint8_t>(address), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (std::uint8_t byte : bytes) {
        sum += byte;
    }
    // The checksum brings the sum of all bytes to a multiple of 256. The end record sums to 1,
    // which gives 0xFF as in kEnd; a sum that is already a multiple gives 0x100, which the cast
    // turns into 0.
    bytes.push_back(static_cast<std::uint8_t>(0x100 - sum % 0x100));
    std::string text = ":";
    for (std::uint8_t byte : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", byte);
        text += digits;
    }
    return text;
}

const std::string kEnd = ":00000001FF";

}  // namespace

TEST(HexImage, TakesRecordsUpToTheFirstFault)
{
    const std::string linear = record(0x04, 0, {0x08, 0x00});
    const std::string data = record(0x00, 0x0010, {0xDE, 0xAD, 0xBE});
    std::string lowerCase = data;
    for (char& c : lowerCase) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::string badChecksum = data;
    // The new digit must differ from the old one and still be hex, or the case would end in
    // another fault.
    badChecksum.back() = badChecksum.back() == '0' ? '1' : '0';
    // The linear record supplies the upper 16 bits and the data record the lower ones: 0x0800 and
    // 0x0010 make 0x08000010.
    const Bytes collected{{0x08000010, 0xDE}, {0x08000011, 0xAD}, {0x08000012, 0xBE}};

    struct Case
    {
        const char* name;
        std::string text;
        Fault fault;
        Bytes bytes;
        int records;
        bool complete;
    };
    // A segment counts in steps of 16 bytes, so segment 0x1000 with offset 4 is address 0x10004.
    const Case cases[] = {
        {"linear address, data, end", linear + data + kEnd, Fault::None, collected, 3, true},
        {"a well-known record",
         ":0300300002337A1E",
         Fault::None,
         {{0x30, 0x02}, {0x31, 0x33}, {0x32, 0x7A}},
         1,
         false},
        {"segment address",
         record(0x02, 0, {0x10, 0x00}) + record(0x00, 0x0004, {0x55}),
         Fault::None,
         {{0x10004, 0x55}},
         2,
         false},
        {"start addresses taken, not stored",
         record(0x03, 0, {0, 0, 1, 0}) + record(0x05, 0, {0, 0, 2, 0}) + kEnd,
         Fault::None,
         {},
         3,
         true},
        {"lower-case hex", linear + lowerCase, Fault::None, collected, 2, false},
        {"bad checksum", linear + badChecksum + kEnd, Fault::BadChecksum, {}, 1, false},
        {"missing ':'", linear + data.substr(1), Fault::MissingStart, {}, 1, false},
        {"truncated", linear + data.substr(0, data.size() - 2), Fault::Truncated, {}, 1, false},
        {"count only", ":0", Fault::Truncated, {}, 0, false},
        {"bad hex digit", ":03003000G2337A1E", Fault::BadHex, {}, 0, false},
        {"record after the end", kEnd + data, Fault::AfterEnd, {}, 1, true},
        {"end with data", record(0x01, 0, {0x00}), Fault::BadRecord, {}, 0, false},
        {"short linear address", record(0x04, 0, {0x08}), Fault::BadRecord, {}, 0, false},
        {"unknown type", record(0x06, 0, {}), Fault::BadRecord, {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HexImage image;
        EXPECT_EQ(image.add(c.text), c.fault);
        EXPECT_EQ(image.bytes(), c.bytes);
        EXPECT_EQ(image.recordCount(), c.records);
        EXPECT_EQ(image.isComplete(), c.complete);
    }
}

TEST(HexImage, AddressingCarriesOverFromOneDownloadToTheNext)
{
    HexImage image;
    ASSERT_EQ(image.add(record(0x04, 0, {0x00, 0x02})), Fault::None);
    ASSERT_EQ(image.add(record(0x00, 0xFFFF, {0x11})), Fault::None);
    // Offset 0 lands at 0x00020000 and not at 0x00030000: passing offset 0xFFFF does not move the
    // base.
    ASSERT_EQ(image.add(record(0x00, 0x0000, {0x22}) + kEnd), Fault::None);
    EXPECT_EQ(image.bytes(), (Bytes{{0x0002FFFF, 0x11}, {0x00020000, 0x22}}));
    EXPECT_TRUE(image.isComplete());

    image.clear();
    EXPECT_EQ(image.add(record(0x00, 0x0001, {0x33})), Fault::None);
    EXPECT_EQ(image.bytes(), (Bytes{{0x0001, 0x33}})) << "a cleared image starts at address 0 again";
    EXPECT_FALSE(image.isComplete());
}
