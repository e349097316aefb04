// The logo image: a grey-level render of a cow, made by ray-marching a model of the cow built
// here from ellipsoids and tapered capsules joined with smooth unions.
//
// A pixel's value says how near the cow's surface is to the viewer at that pixel: 255 for the
// nearest point, falling towards 1 for the farthest; 0 is background. The point-light scene
// takes the value as the point's height, so a monotone depth map is what makes it look lit
// in relief. The stored form is upside down: stored row r holds screen row 200 - r.
#pragma once

#include "tools/image_io.hpp"

namespace tools {

// The render in screen order, 320 x 200, row y at offset y * 320.
Bytes makeLogoScreen();

// The screen-order picture in its stored layout: stored row r is screen row 200 - r; stored row
// 0 (screen row 200, off the picture) stays 0, and screen row 0 has no stored counterpart.
Bytes storeLogoImage(const Bytes& screen);

// Preview of the render upright under a grey ramp, cropped around the cow and enlarged.
RgbImage logoPreviewGrey(const Bytes& screen);

// Preview of the render as the point-light scene shows it: each point's grey falls with its
// distance from a light 200 units above the screen, taking the value as the point's height.
// Four panels, the light below, right of, above and left of the cow on its circling path.
RgbImage logoPreviewLit(const Bytes& screen);

}  // namespace tools
