// The one rounding rule of the show: every conversion of a floating-point value to an integer
// rounds to nearest, ties to even, into a signed 16-bit value. The overload for `Ext` is declared
// with the type (numbers/ext.hpp).
#pragma once

#include <cstdint>

namespace numbers {

// Values outside -32768..32767 wrap modulo 65536 (the show never produces one).
std::int16_t nearest(double v);

}  // namespace numbers
