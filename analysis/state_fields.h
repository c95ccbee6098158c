// Reading and writing calculator state records: fields by their type (for records that list their
// fields once and visit them in record order), and reading a whole record or nothing.
#pragma once

#include <cstdint>

#include "platform/binary_io.h"

namespace qb {

inline void writeField(BinaryWriter &out, std::int32_t v)
{
    out.i32(v);
}
inline void writeField(BinaryWriter &out, std::uint32_t v)
{
    out.u32(v);
}
inline void writeField(BinaryWriter &out, float v)
{
    out.f32(v);
}
inline void writeField(BinaryWriter &out, std::uint8_t v)
{
    out.u8(v);
}

inline void readField(BinaryReader &in, std::int32_t &v)
{
    in.i32(v);
}
inline void readField(BinaryReader &in, std::uint32_t &v)
{
    in.u32(v);
}
inline void readField(BinaryReader &in, float &v)
{
    in.f32(v);
}
inline void readField(BinaryReader &in, std::uint8_t &v)
{
    in.u8(v);
}

// Reads a record into a copy of the calculator with read(copy), and takes the copy over only when
// read says the whole record was read and fits; otherwise the calculator is Reset. Returns read's answer.
template<typename Calc, typename Read>
bool readWholeRecord(Calc &calc, Read &&read)
{
    Calc loaded(calc);
    if (!read(loaded)) {
        calc.Reset();
        return false;
    }
    calc = std::move(loaded);
    return true;
}

} // namespace qb
