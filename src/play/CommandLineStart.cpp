#include "play/CommandLineStart.h"

#include <memory>

#include "board/BoardChoices.h"
#include "platform/app/LaunchOptions.h"
#include "platform/core/Log.h"
#include "platform/render/ImageCodec.h"
#include "saves/PersistantData.h"

namespace pm {

std::string LaunchChoiceProblem(const LaunchOptions& options) {
    if (options.across && !IsOfferedDevision(*options.across)) {
        return "--across wants a piece count from " + std::to_string(kMinDevision) + " to " +
               std::to_string(kMaxDevision) + " (got " + std::to_string(*options.across) + ")";
    }
    if (options.shape && !IsOfferedPuzzleType(*options.shape)) {
        return "--shape wants a shape from 0 to " + std::to_string(kPuzzleVariantCount - 1) + " (got " +
               std::to_string(*options.shape) + ")";
    }
    return {};
}

std::string PrepareCommandLineGame() {
    const LaunchOptions& options = LaunchOptions::Current();
    PersistantData* data = PersistantData::Instance();
    if (!options.requested() || !data) {
        return "MainMenu";
    }
    if (const std::string problem = LaunchChoiceProblem(options); !problem.empty()) {
        Log::Error(problem);
        return "MainMenu";
    }
    std::string error;
    auto picture = DecodeImageFile(*options.picture, &error);
    if (!picture) {
        Log::Error(error);
        return "MainMenu";
    }
    const int across = options.across.value_or(8);
    if (picture->width() < across) {
        Log::Error(options.picture->string() + ": the picture is narrower than " + std::to_string(across) +
                   " pixels and cannot be cut that many pieces across");
        return "MainMenu";
    }
    auto texture = std::make_shared<Texture>(std::move(*picture));
    texture->name = options.picture->stem().string();
    data->texutre = texture;
    data->devision = across;
    data->puzzleType = options.shape.value_or(0);
    data->useRotation = options.rotate;
    data->useLoadedData = false;
    data->selectedImageID = texture->name;
    return "GameScene";
}

}  // namespace pm
