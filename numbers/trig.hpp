// Sine and cosine with a 64-bit significand: our own routines over integer arithmetic (a Taylor
// series in 256-bit fixed point after reduction by pi/2), correctly rounded in all but
// astronomically rare cases and identical on every platform, for the native type and the software
// one alike.
#pragma once

#include "numbers/ext.hpp"
#include "numbers/soft.hpp"

namespace numbers {

namespace soft {
ExtParts sin(ExtParts x);
ExtParts cos(ExtParts x);
void sinCos(ExtParts x, ExtParts& sine, ExtParts& cosine);  // both at the cost of one
}  // namespace soft

Ext sin(Ext x);
Ext cos(Ext x);
void sinCos(Ext x, Ext& sine, Ext& cosine);

}  // namespace numbers
