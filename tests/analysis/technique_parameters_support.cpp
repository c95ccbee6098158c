// Golden technique-parameter records: the output of technique_parameters_golden.py.
#include "analysis/technique_parameters_support.h"

#include <cstring>
#include <string>

namespace qb::test {

std::vector<std::uint8_t> fromHex(std::string_view hex)
{
    std::vector<std::uint8_t> bytes;
    // Reads two hex digits per byte; the i + 1 bound drops a trailing odd digit. std::stoi throws
    // std::invalid_argument when a pair starts with a character that is not hex.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

std::vector<std::uint8_t> currentDefaultBytes()
{
    // The default parameters as the current layout writes them, compared byte for byte against
    // what the code writes.
    return fromHex("0e000000000000000000c03f0100000007000000010000000000c03f010000002d0000000000000"
                   "00000004000000000"
                   "0d00000001000000000000400000000000004041000000000000000001000000000040410100000"
                   "00000000001000000"
                   "0000d0410000000000000000000000000000d0410100000000000000000000000ad7a33ccdcc4c3"
                   "e000000000ad7a33c"
                   "cdcc4c3e01000000000000000000000000004040070000000000000000004040070000000100000"
                   "00000000000000000"
                   "0e000000000000000b00000001000000000000000100000001000000000000000e0000000000000"
                   "00b00000001000000"
                   "1e000000460000000e0000000000000000000000000000000b00000001000000000000000000000"
                   "00000000003000000"
                   "0ad7233c01000000030000000ad7233c0000104100001041");
}

std::vector<std::uint8_t> oldDefaultBytes()
{
    // The same defaults in the older layout, used to check that the old format is still read.
    return fromHex("0e00000000000000010000000700000001000000010000002d00000000000000000000000d00000"
                   "00100000000000000"
                   "0000404100000000010000000000404101000000010000000000d04100000000000000000000d04"
                   "10100000000000000"
                   "0ad7a33ccdcc4c3e000000000ad7a33ccdcc4c3e010000000000000000000000000040400700000"
                   "00000000000004040"
                   "070000000100000000000000000000000e000000000000000b00000001000000000000000100000"
                   "00100000000000000"
                   "0e000000000000000b000000010000001e000000460000000e00000000000000000000000b00000"
                   "00100000000000000"
                   "00000000030000000ad7233c01000000030000000ad7233c0000104100001041000000000000000"
                   "00000000000000000"
                   "000000000000000000000000000000000000000000000000");
}

std::vector<std::uint8_t> currentDistinctBytes()
{
    // The current-layout bytes of distinctRecord. Every field has a different value, so a field
    // read from the wrong offset shows up as a mismatch.
    return fromHex("e8030000ec03000000107c4401000000f8030000fc0300000008804400000000080400000c04000"
                   "00008824401000000"
                   "180400001c0400000008844400000000000885442c0400000008864401000000000887443c04000"
                   "00008884400000000"
                   "000889444c04000000088a440100000000088b445c04000000088c440000000000088d4400888d4"
                   "47004000000888e44"
                   "00088f447c04000098999a9b9c9d9e9f000891448c0400009004000000889244980400009c04000"
                   "0b8b9babbbcbdbebf"
                   "a8040000ac040000b0040000b4040000b8040000bc040000c0040000c4040000c8040000cc04000"
                   "0d0040000d4040000"
                   "d8040000dc040000e0040000e404000000089d4401000000f0040000f404000000089f440000000"
                   "00005000004050000"
                   "0008a1440c050000100500000088a2440008a3440088a344");
}

std::vector<std::uint8_t> oldDistinctBytes()
{
    // The old-layout counterpart of distinctRecord, for checking how fields are placed when the
    // old format is read.
    return fromHex("e8030000ec03000001000000f8030000fc03000000000000080400000c040000010000001804000"
                   "01c04000000000000"
                   "000885442c04000001000000000887443c04000000000000000889444c0400000100000000088b4"
                   "45c04000000000000"
                   "00088d4400888d447004000000888e4400088f447c0400000000000000000000000891448c04000"
                   "09004000000889244"
                   "980400009c0400000000000000000000a8040000ac040000b0040000b4040000b8040000bc04000"
                   "0c0040000c4040000"
                   "c8040000cc040000d0040000d4040000d8040000dc040000e0040000e404000001000000f004000"
                   "0f404000000000000"
                   "00050000040500000008a1440c050000100500000088a2440008a3440088a344000000000000000"
                   "00000000000000000"
                   "000000000000000000000000000000000000000000000000");
}

// Integers 1000 + offset, floats 1000.25 + offset, flags true in the short term, reserved bytes their
// offset.
TechniqueParameters distinctRecord()
{
    TechniqueParameters p;
    // Each record holds two entries: the short term first with its flag true, then the long term
    // with it false.
    p.movingAverage1 = {{{1000, 1004, 1008.25f, true}, {1016, 1020, 1024.25f, false}}};
    p.movingAverage2 = {{{1032, 1036, 1040.25f, true}, {1048, 1052, 1056.25f, false}}};
    p.exponentialAverage1 = {{{1064.25f, 1068, 1072.25f, true}, {1080.25f, 1084, 1088.25f, false}}};
    p.exponentialAverage2 = {{{1096.25f, 1100, 1104.25f, true}, {1112.25f, 1116, 1120.25f, false}}};
    p.parabolic = {{{1128.25f, 1132.25f, 1136}, {1140.25f, 1144.25f, 1148}}};
    // Reserved bytes are single bytes, so each holds its offset without the 1000 added (152 to
    // 159).
    p.reservedAfterParabolic = {152, 153, 154, 155, 156, 157, 158, 159};
    p.volatility = {{{1160.25f, 1164, 1168}, {1172.25f, 1176, 1180}}};
    p.reservedAfterVolatility = {184, 185, 186, 187, 188, 189, 190, 191};
    p.directionalMovement = {{{1192, 1196}, {1200, 1204}}};
    // This reserved block holds four integers, so each is 1000 plus its offset, from 208 to 220 in
    // steps of 4.
    p.reservedAfterDirectionalMovement = {1208, 1212, 1216, 1220};
    p.relativeStrength = {{{1224, 1228}, {1232, 1236}}};
    p.rsiLowerThreshold = 1240;
    p.rsiUpperThreshold = 1244;
    p.volumeAverage = {{{1248, 1252, 1256.25f, true}, {1264, 1268, 1272.25f, false}}};
    p.breakOut = {{{1280, 1284, 1288.25f}, {1292, 1296, 1300.25f}}};
    p.macdSignalPeriod = {1304.25f, 1308.25f};
    return p;
}

void putInt32(std::vector<std::uint8_t> &bytes, std::size_t offset, std::int32_t value)
{
    const auto u = static_cast<std::uint32_t>(value);
    // Writes the four bytes least significant first. bytes.at throws std::out_of_range if offset +
    // 4 runs past the vector.
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<std::uint8_t>(u >> (8 * i));
}

void putFloat(std::vector<std::uint8_t> &bytes, std::size_t offset, float value)
{
    std::uint32_t u;
    // memcpy copies the float's bit pattern unchanged; putInt32 then stores those bits in the same
    // little-endian order as an integer.
    std::memcpy(&u, &value, 4);
    putInt32(bytes, offset, static_cast<std::int32_t>(u));
}

} // namespace qb::test
