// Sound helpers of the headless backend: estimating a tone's pitch. The mixdown itself is RenderAudio in headless.h.
#pragma once

#include "platform/platform.h"
#include "platform/wave_image.h"

#include <cstddef>
#include <cstdint>

namespace plat::headless {

// Cycles of the wave over its length: the number of rises through the
// middle level, per second. 0 when it never rises.
int EstimateToneHz(const WaveImage& w);

}  // namespace plat::headless
