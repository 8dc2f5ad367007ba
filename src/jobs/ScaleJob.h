#pragma once

#include <cstdint>
#include <string>

#include "image/BitmapImage.h"

namespace quindle {

// Loads a BMP file for rescaling; empty on success, else why not in one line.
std::string LoadForScaling(BitmapImage& image, const std::string& path);

// Rescales a loaded image as `scale` does (see ScaleImage for the modes);
// empty on success, else why not in one line.
std::string ScaleLoaded(BitmapImage& image, char mode, std::int32_t size);

}  // namespace quindle
