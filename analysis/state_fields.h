// Field-by-field writing and reading of calculator state records by the field's type, for records
// that list their fields once and visit them in record order.
#pragma once

#include <cstdint>

#include "platform/binary_io.h"

namespace qb {

inline void writeField(BinaryWriter& out, std::int32_t v) { out.i32(v); }
inline void writeField(BinaryWriter& out, std::uint32_t v) { out.u32(v); }
inline void writeField(BinaryWriter& out, float v) { out.f32(v); }
inline void writeField(BinaryWriter& out, std::uint8_t v) { out.u8(v); }

inline void readField(BinaryReader& in, std::int32_t& v) { in.i32(v); }
inline void readField(BinaryReader& in, std::uint32_t& v) { in.u32(v); }
inline void readField(BinaryReader& in, float& v) { in.f32(v); }
inline void readField(BinaryReader& in, std::uint8_t& v) { in.u8(v); }

}  // namespace qb
