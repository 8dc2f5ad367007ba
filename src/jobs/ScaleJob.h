#pragma once

#include <cstdint>
#include <string>

#include "image/BitmapImage.h"
#include "jobs/DecodeJob.h"

namespace quindle {

// Reads a BMP file of any form the reading mode reads, for rescaling; empty
// on success, else why not in one line.
// `outcome` tells what was read.
std::string LoadForScaling(BitmapImage& image, const std::string& path,
                           DecodeJobOutcome& outcome);

enum class ScaleStatus { Scaled, TooLarge, OutOfMemory };

// Rescales a loaded image as `scale` does (see ScaleImage for the modes).
ScaleStatus ScaleLoaded(BitmapImage& image, char mode, std::int32_t size);

// Why a rescale failed, in one line.
std::string ScaleFailureReason(ScaleStatus status);

}  // namespace quindle
