#include "play/CommandLineStart.h"

#include <optional>
#include <utility>

#include "board/BoardLayout.h"
#include "platform/app/LaunchOptions.h"
#include "platform/core/Log.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/TextureScale.h"
#include "saves/PersistantData.h"

namespace pm {
namespace {

constexpr int kDefaultAcross = 8;

// The command line's picture between its reading in main() and the splash's hand-over.
std::shared_ptr<Texture>& CommandLinePicture() {
    static std::shared_ptr<Texture> picture;
    return picture;
}

}  // namespace

std::shared_ptr<Texture> LoadPlayablePicture(const std::filesystem::path& path, int across,
                                             std::string* error) {
    std::string reason;
    std::optional<Texture> decoded = DecodeImageFile(path, &reason);
    if (!decoded) {
        if (error != nullptr) {
            *error = reason;
        }
        return nullptr;
    }
    // Flattened before it is shrunk, so the colour under transparent pixels never bleeds in.
    Texture picture =
        TextureScale::ScaledToFit(TextureScale::Flattened(*decoded, kPictureBackdrop), kMaxPictureSide);
    if (const std::optional<std::string> refusal = BoardRefusal(picture.width(), picture.height(), across)) {
        if (error != nullptr) {
            *error = path.string() + " (" + std::to_string(picture.width()) + "x" +
                     std::to_string(picture.height()) + "): " + *refusal;
        }
        return nullptr;
    }
    picture.name = path.stem().string();
    return std::make_shared<Texture>(std::move(picture));
}

bool LoadCommandLinePicture(std::string* error) {
    const LaunchOptions& options = LaunchOptions::Current();
    CommandLinePicture().reset();
    if (!options.requested()) {
        return true;
    }
    CommandLinePicture() =
        LoadPlayablePicture(*options.picture, options.across.value_or(kDefaultAcross), error);
    return CommandLinePicture() != nullptr;
}

std::string PrepareCommandLineGame() {
    const LaunchOptions& options = LaunchOptions::Current();
    PersistantData* data = PersistantData::Instance();
    if (!options.requested() || !data) {
        return "MainMenu";
    }
    std::shared_ptr<Texture> texture = std::exchange(CommandLinePicture(), nullptr);
    if (!texture) {
        std::string error;
        if (!LoadCommandLinePicture(&error)) {
            Log::Error(error);
            data->menuNotice = error;
            return "MainMenu";
        }
        texture = std::exchange(CommandLinePicture(), nullptr);
    }
    data->texutre = texture;
    data->devision = options.across.value_or(kDefaultAcross);
    data->puzzleType = options.shape.value_or(0);
    data->useRotation = options.rotate;
    data->useLoadedData = false;
    data->selectedImageID = texture->name;
    return "GameScene";
}

}  // namespace pm
