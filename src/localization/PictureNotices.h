// The player's words for a picture the codec would not read: a picture too large for it is told
// so, with the limit it passes, rather than as a file the game cannot read.
#pragma once

#include <optional>
#include <string_view>

#include "localization/Notices.h"
#include "platform/render/ImageCodec.h"

namespace pm {

// The keys name the codec's limits in words.
static_assert(kMaxImageSide == 65500 && kMaxReducedSourcePixels == 134217728LL &&
                  kMaxDecodedPixels == 67108864LL,
              "the picture notices name these limits");

[[nodiscard]] inline std::string_view UnreadablePictureNotice(const std::optional<ImageSizeLimit>& tooLarge) {
    if (!tooLarge) {
        return Notices::kUnreadablePicture;
    }
    if (tooLarge->kind == ImageSizeLimit::Kind::Side) {
        return Notices::kPictureSidesTooLong;
    }
    return tooLarge->limit >= kMaxReducedSourcePixels ? Notices::kPictureTooManyPixels
                                                      : Notices::kPictureTooManyPixelsWhole;
}

}  // namespace pm
