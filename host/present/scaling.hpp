// The two choices of the last stage of the presentation pipeline (scaler.hpp), which the program's
// options name (--aspect, --filter): where the picture lies in the output and how it is scaled.
#pragma once

namespace present {

enum class Aspect { fourThree, square, stretch };
enum class Filter { sharp, nearest, linear };

}  // namespace present
