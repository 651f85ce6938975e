// The image files that QZPrintFile prints, told apart by their first bytes:
// PNG, JPEG, TIFF and WebP read by their own libraries, driven here; GIF,
// BMP, PNM, TGA and ICO through the desktop's image loader (GdkPixbuf) behind
// a check of every size it allocates by. Nothing else (no vector or
// icon-theme formats): a picture must be read whole and within its bound.
#pragma once

#include <string>

#include "pipeline/job/png_image.h"

namespace vemra {

// Reads an image file into a picture within bound (see PictureBound). What
// the picture holds is bounded by its rectangle: PNG, JPEG, TIFF and WebP are
// read scaled down where the picture is larger (JPEG by the decoder's
// eighths, then averaged; PNG and TIFF averaged row by row; WebP scaled by
// its decoder; an interlaced PNG cannot be), the loader's formats are refused
// then, before their pixels are made. What a decoder needs while it works is
// held to bound.workBytes, whatever the file declares: the coefficients a
// progressive JPEG's decoder holds, a TIFF's strip or row of tiles, a WebP
// file and its lossless pixels. A file the loader keeps whole while reading it
// (GIF, ICO) may be no larger than the picture's bound. The loader's own
// pixels are the picture: one copy is held. False for a file that is no
// whole, undamaged image of a format taken here (a cut one, a JPEG its
// decoder warns of), or that does not fit; picture is then left as it was.
bool readImageFile(const std::string& path, const PictureBound& bound, Picture& picture);

}  // namespace vemra
