// Image files through FreeImage: loading into the texture buffer layout with the fit rules of the
// texture constructors, resampling, and saving by file-name extension.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/pixel_image.h"

namespace vespra {

enum class ImageResult { kOk, kNotFound, kUnsupported, kDenied };

// How a loaded image is fitted: kSquare scales it (aspect kept) so that neither side exceeds `limit`;
// kIndependent clamps the width to maxWidth and the height to maxHeight separately.
struct ImageFit {
  enum Kind { kSquare, kIndependent } kind = kSquare;
  int32_t maxWidth = kLargestTextureSide, maxHeight = kLargestTextureSide;
};

// The size an image of w x h becomes under the fit (each side at least 1).
void fitImageSize(const ImageFit& fit, int32_t* w, int32_t* h);

// Loads a script path. sourceWidth/sourceHeight get the file's size before fitting.
ImageResult loadImageFile(std::string_view scriptPath, const ImageFit& fit, PixelImage* out,
                          int32_t* sourceWidth, int32_t* sourceHeight);

// Resamples the image area of `in` to w x h with FreeImage filter number 0..5 (box, bicubic,
// bilinear, B-spline, Catmull-Rom, Lanczos 3) into `out`; false when it cannot.
bool resampleImage(const PixelImage& in, int32_t w, int32_t h, int32_t filter, PixelImage* out);

// Saves the image area in the format the extension names (the text after the last ".", any case).
// kUnsupported for an extension that names no format; kDenied when the save failed. The file is
// written beside the target and renamed over it, so a failed save leaves an old file whole.
ImageResult saveImageFile(std::string_view scriptPath, const PixelImage& image);

}  // namespace vespra
