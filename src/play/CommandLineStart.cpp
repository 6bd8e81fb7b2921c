/*
 * Turns the start-up options into a game in two stages. LoadCommandLinePicture comes first: it
 * checks a saved record, or decodes a picture and parks it in a function-local static.
 * PrepareCommandLineGame runs later, takes that picture or reads the record again, fills
 * PersistantData and returns the scene to open. Either stage may find nothing requested, which is
 * no error and leads to the menu.
 */
#include "play/CommandLineStart.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "board/BoardChoices.h"
#include "board/BoardLayout.h"
#include "localization/Notices.h"
#include "localization/PictureNotices.h"
#include "platform/app/LaunchOptions.h"
#include "platform/core/Log.h"
#include "platform/render/ImageCodec.h"
#include "platform/render/TextureScale.h"
#include "play/ContinuePuzzle.h"
#include "saves/PersistantData.h"
#include "saves/SaveRecordFile.h"

namespace pm {
namespace {

// Used both for checking the picture and for the board itself, so a picture accepted without
// --across is cut with the count it was checked against.
constexpr int kDefaultAcross = 8;

// The command line's picture between its reading in main() and the splash's hand-over.
std::shared_ptr<Texture>& CommandLinePicture() {
    static std::shared_ptr<Texture> picture;
    return picture;
}

}  // namespace

std::shared_ptr<Texture> LoadPlayablePicture(const std::filesystem::path& path, int across,
                                             std::string* error, std::string* notice) {
    // Sends one failure two ways, the log's words to `error` and the player's to `notice`; either
    // pointer may be null. The null it returns lets a failing step end with `return refuse(...)`.
    const auto refuse = [&](std::string log, std::string words) -> std::shared_ptr<Texture> {
        if (error != nullptr) {
            *error = std::move(log);
        }
        if (notice != nullptr) {
            *notice = std::move(words);
        }
        return nullptr;
    };
    std::string reason;
    std::optional<ImageSizeLimit> tooLarge;
    // Reduced while it decodes, so a panorama wider than the game cuts costs no more than it needs.
    std::optional<ReducedImage> decoded = DecodeImageFileReduced(path, kMaxPictureSide, &reason, &tooLarge);
    if (!decoded) {
        return refuse(reason, std::string(UnreadablePictureNotice(tooLarge)));
    }
    // Flattened before it is shrunk, so the colour under transparent pixels never bleeds in.
    Texture picture = std::move(decoded->texture);
    if (picture.format() != TextureFormat::RGB24) {
        picture = TextureScale::Flattened(picture, kPictureBackdrop);
    }
    const auto sizeText = [](int w, int h) { return std::to_string(w) + "x" + std::to_string(h); };
    std::string size = sizeText(decoded->sourceWidth, decoded->sourceHeight);
    // Judged by the source's size, since decoding may already have reduced the picture below it.
    // An 8192x4096 file comes out as 4096x2048 and is logged as "8192x4096, shrunk to 4096x2048".
    if (std::max(decoded->sourceWidth, decoded->sourceHeight) > kMaxPictureSide) {
        picture = TextureScale::ScaledToFit(picture, kMaxPictureSide);
        size += ", shrunk to " + sizeText(picture.width(), picture.height());
        Log::Info(path.string() + ": " + size);
    }
    // Checked after shrinking, because the board is cut from these final dimensions and not from
    // the file's.
    if (const std::optional<std::string> refusal = BoardRefusal(picture.width(), picture.height(), across)) {
        return refuse(
            path.string() + " (" + size + "): " + *refusal,
            std::string(
                BoardRefusalNotice(picture.width(), picture.height(), across).value_or(Notices::kCannotCut)));
    }
    picture.name = path.stem().string();
    return std::make_shared<Texture>(std::move(picture));
}

// Options left out pass, since defaults stand in for them; a wrong count is reported before a
// wrong shape, one problem at a time.
std::string LaunchChoiceProblem(const LaunchOptions& options) {
    if (options.across && !IsOfferedDevision(*options.across)) {
        return "--across wants a piece count from " + std::to_string(kMinDevision) + " to " +
               std::to_string(MaxOfferedDevision()) + " (got " + std::to_string(*options.across) + ")";
    }
    if (options.shape && !IsOfferedPuzzleType(*options.shape)) {
        return "--shape wants a shape from 0 to " + std::to_string(kPuzzleVariantCount - 1) + " (got " +
               std::to_string(*options.shape) + ")";
    }
    return {};
}

bool LoadCommandLinePicture(std::string* error) {
    const LaunchOptions& options = LaunchOptions::Current();
    // Emptied first, so that a refusal or a --continue run leaves no earlier picture for
    // PrepareCommandLineGame to take.
    CommandLinePicture().reset();
    if (options.continueFile) {
        // Checked before the window opens: a file that is no record stops the run with the reason.
        // The picture is checked by its size, not copied: the game reads the file again to play it.
        nrbf::Result<RecordWithMappedPicture> read = ReadRecordFileMappingPicture(*options.continueFile);
        if (!read) {
            if (error) {
                *error = read.error();
            }
            return false;
        }
        // The picture check must pass first: ContinuedBoardRefusal works out the cut size from the
        // record's width and height.
        if (const std::optional<std::string> problem =
                RecordPictureProblem(read->record, read->picture->bytes().size())) {
            if (error) {
                *error = "the saved puzzle " + options.continueFile->string() +
                         " cannot be continued: " + *problem;
            }
            return false;
        }
        if (const std::optional<SavedBoardRefusal> refusal = ContinuedBoardRefusal(read->record)) {
            if (error) {
                *error = options.continueFile->string() + ": " + refusal->words;
            }
            return false;
        }
        return true;
    }
    if (!options.requested()) {
        return true;
    }
    // Dereferencing the picture option relies on requested() meaning, once a record is ruled out,
    // that a picture is named.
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
    // A record wins over a picture when both are given, as in LoadCommandLinePicture.
    if (options.continueFile) {
        std::string error;
        if (!ContinueSavedPuzzle(*options.continueFile, CategoryOfRecordFile(*options.continueFile), &error,
                                 &data->menuNotice)) {
            Log::Error(error);
            return "MainMenu";
        }
        return "GameScene";
    }
    if (const std::string problem = LaunchChoiceProblem(options); !problem.empty()) {
        Log::Error(problem);
        return "MainMenu";
    }
    const int across = options.across.value_or(kDefaultAcross);
    // Moves the picture out and leaves the static empty, so that it does not keep the texture
    // alive after the game lets go of it.
    std::shared_ptr<Texture> texture = std::exchange(CommandLinePicture(), nullptr);
    if (!texture) {
        // Not read before the window opened (a run that did not go through main()).
        std::string error;
        texture = LoadPlayablePicture(*options.picture, across, &error, &data->menuNotice);
        if (!texture) {
            Log::Error(error);
            return "MainMenu";
        }
    }
    data->texutre = texture;
    data->devision = across;
    data->puzzleType = options.shape.value_or(0);
    data->useRotation = options.rotate;
    // Keeps GameManager::Awake from taking its clock and shape from saveStruct.
    data->useLoadedData = false;
    data->selectedImageID = texture->name;
    return "GameScene";
}

}  // namespace pm
