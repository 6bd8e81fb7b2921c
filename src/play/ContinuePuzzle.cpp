#include "play/ContinuePuzzle.h"

#include <algorithm>
#include <span>
#include <system_error>

#include "board/BoardLayout.h"
#include "localization/Notices.h"
#include "platform/core/WorkerPool.h"
#include "platform/render/TextureScale.h"
#include "play/CommandLineStart.h"
#include "saves/PersistantData.h"
#include "saves/SaveImportedManager.h"
#include "saves/SaveRecordFile.h"

namespace pm {

namespace {

// What making a record's texture needs of it, without its lists.
SaveStruct PictureHeader(const SaveStruct& record) {
    SaveStruct header;
    header.textureFormat = record.textureFormat;
    header.texWidth = record.texWidth;
    header.texHeigth = record.texHeigth;
    header.ID = record.ID;
    return header;
}

std::size_t LevelZeroBytes(const SaveStruct& record) {
    return static_cast<std::size_t>(record.texWidth) * static_cast<std::size_t>(record.texHeigth) *
           static_cast<std::size_t>(BytesPerPixel(static_cast<TextureFormat>(record.textureFormat)));
}

// Whether MakeRecordTexture leaves the record's level 0 bytes as they are.
bool KeptAsItIs(const SaveStruct& record) {
    return record.textureFormat == static_cast<int>(TextureFormat::RGB24) &&
           std::max(record.texWidth, record.texHeigth) <= kMaxPictureSide;
}

// The texture of a record whose picture has passed RecordPictureProblem, from its level 0 bytes.
std::shared_ptr<Texture> MakeRecordTexture(const SaveStruct& record, std::vector<std::uint8_t> pixels) {
    Texture picture(record.texWidth, record.texHeigth, static_cast<TextureFormat>(record.textureFormat),
                    std::move(pixels));
    if (picture.format() != TextureFormat::RGB24) {
        picture = TextureScale::Flattened(picture, kPictureBackdrop);
    }
    if (std::max(picture.width(), picture.height()) > kMaxPictureSide) {
        picture = TextureScale::ScaledToFit(picture, kMaxPictureSide);
    }
    picture.name = record.ID;
    return std::make_shared<Texture>(std::move(picture));
}

}  // namespace

std::optional<SavedBoardRefusal> ContinuedBoardRefusal(const SaveStruct& record) {
    // The board is cut from the picture as MakeRecordTexture leaves it.
    const TextureScale::Size cut =
        TextureScale::FitWithin(record.texWidth, record.texHeigth, kMaxPictureSide);
    return SavedRecordRefusal(record, cut.width, cut.height);
}

SavedCategory CategoryOfRecordFile(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::path folder =
        std::filesystem::weakly_canonical(std::filesystem::absolute(file).parent_path(), ec);
    const std::filesystem::path imported = std::filesystem::weakly_canonical(ImportedFolder(), ec);
    return !ec && folder == imported ? SavedCategory::Imported : SavedCategory::InProgress;
}

bool ContinueSavedPuzzle(const std::filesystem::path& file, SavedCategory category, std::string* error,
                         std::string* notice) {
    const auto refuse = [&](std::string log, std::string words) {
        if (error) {
            *error = std::move(log);
        }
        if (notice) {
            *notice = std::move(words);
        }
        return false;
    };
    PersistantData* data = PersistantData::Instance();
    if (!data) {
        return refuse("there is no shared game state", std::string(Notices::kSavedPuzzleCannotBeOpened));
    }
    nrbf::Result<RecordWithMappedPicture> read = ReadRecordFileMappingPicture(file);
    if (!read) {
        return refuse(read.error(), std::string(Notices::kSavedPuzzleCannotBeOpened));
    }
    SaveStruct& record = read->record;
    if (const std::optional<std::string> problem =
            RecordPictureProblem(record, read->picture->bytes().size())) {
        return refuse("the saved puzzle " + file.string() + " cannot be continued: " + *problem,
                      std::string(Notices::kSavedPuzzleCannotBeOpened));
    }
    if (const std::optional<SavedBoardRefusal> refusal = ContinuedBoardRefusal(record)) {
        return refuse(file.string() + ": " + refusal->words, std::string(refusal->notice));
    }
    // The picture is copied out of the file's pages on a worker while the game scene loads. A
    // picture kept as it is cut its pieces straight from those pages, and the board waits for the
    // copy only after that; one that must be flattened or scaled first is waited for before. The
    // record keeps no copy of it: the texture holds it, and a save takes it from there.
    std::shared_ptr<PendingPicture> pending;
    if (KeptAsItIs(record)) {
        const std::span<const std::uint8_t> bytes = read->picture->bytes().first(LevelZeroBytes(record));
        pending = std::make_shared<PendingPicture>(PendingPicture::Early{
            PixelView(bytes.data(), bytes.size(), record.texWidth, record.texHeigth, TextureFormat::RGB24),
            read->picture, record.ID});
    } else {
        pending = std::make_shared<PendingPicture>();
    }
    WorkerPool::Shared().Post([pending, mapped = read->picture, header = PictureHeader(record)] {
        // Finished even if the copy fails, so that nothing waits for ever (the board then has no
        // picture and goes back to the menu).
        struct Finisher {
            std::shared_ptr<PendingPicture> pending;
            std::shared_ptr<Texture> texture;
            ~Finisher() { pending->Finish(std::move(texture)); }
        } finisher{pending, nullptr};
        const std::span<const std::uint8_t> bytes = mapped->bytes().first(LevelZeroBytes(header));
        mapped->Populate(bytes);
        finisher.texture = MakeRecordTexture(header, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    });
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
    data->texutre = nullptr;
    data->pendingTexutre = std::move(pending);
    data->saveStruct = std::move(record);
    data->useLoadedData = true;
    data->useRotation = data->saveStruct.useRotation;
    data->devision = data->saveStruct.devisions;
    data->puzzleType = data->saveStruct.puzzleType;
    data->savedCategory = category;
    data->recordFile = ec ? file : absolute;
    data->selectedImageID = data->saveStruct.ID;
    return true;
}

}  // namespace pm
