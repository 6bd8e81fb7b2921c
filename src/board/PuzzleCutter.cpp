#include "board/PuzzleCutter.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "board/BoardLayout.h"
#include "board/PieceShapes.h"
#include "board/PuzzleBoard.h"
#include "board/PuzzlePiece.h"
#include "board/PuzzleType.h"
#include "localization/Notices.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextureScale.h"
#include "platform/render/VectorFill.h"
#include "saves/PersistantData.h"

namespace pm {
namespace {

constexpr int kOutlineFactor = 3;
// Stands in for the outline's width in PreparePiece when its bounding box has none, so the pixel
// density never comes from a division by zero.
constexpr float kOutlineUnitsPerCell = 90.0f;
constexpr float kOutlineUnitsPerSpriteUnit = 100.0f;
// Shared by ScrambleAll and RotatePieces, so that moving and turning begin at about the same
// moment.
constexpr float kStartWaitSec = 1.0f;
constexpr int kQuarterAngles[4] = {0, 90, 180, 270};

// Whether a join check of `piece` can join anything now. Its rays reach half its width and a
// little past it from its centre, and only the pieces next to it in the grid (ids one apart
// along a row, `width` apart along a column) can join it: when none of their colliders' bounds
// come within its width and a half of its centre, every ray misses them and the check would do
// nothing. A piece whose neighbours' colliders are unknown is checked.
bool MayJoinNow(const PuzzlePiece& piece, const std::vector<Collider2D*>& colliders, int width) {
    const glm::vec3 origin = piece.transform().position();
    // Deliberately longer than the ray cast in PuzzlePiece::Connect, which is half the x scale
    // plus 0.2: at scale 1 the reach is 1.5 and the ray 0.7. If that ray grows past this reach,
    // joins would be skipped here.
    const float reach = std::fabs(piece.transform().localScale().x) + 0.5f;
    // Comparisons with NaN are false, so a broken position would read as a miss below; it is
    // handed to the full check instead.
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(reach)) {
        return true;
    }
    const int n = static_cast<int>(colliders.size());
    // Row ends are not treated specially. With width 8, piece 8 also looks at piece 7, which ends
    // the previous row; at worst that costs a needless check, since Connect makes its own test.
    for (const int other : {piece.id - 1, piece.id + 1, piece.id - width, piece.id + width}) {
        if (other < 0 || other >= n) {
            continue;
        }
        const Collider2D* c = colliders[static_cast<std::size_t>(other)];
        if (!c) {
            return true;
        }
        const Collider2D::WorldShape& shape = c->CurrentShape();
        // The two boxes overlap only if they do so on both axes, and touching edges count. A shape
        // that is not valid has no usable bounds, so it counts as near.
        if (!shape.valid || (shape.min.x <= origin.x + reach && shape.max.x >= origin.x - reach &&
                             shape.min.y <= origin.y + reach && shape.max.y >= origin.y - reach)) {
            return true;
        }
    }
    return false;
}

}  // namespace

PuzzleCutter::PuzzleCutter() = default;
PuzzleCutter::~PuzzleCutter() = default;

void PuzzleCutter::Start() {
    PersistantData* data = PersistantData::Instance();
    // A continued puzzle's picture may still be on its way from its record; its pieces are cut
    // from the record's bytes meanwhile, and the texture is waited for once they are.
    const std::optional<PendingPicture::Early> early = data ? data->EarlyPicture() : std::nullopt;
    if (data) {
        if (early) {
            early_ = early->pixels;
            earlyKeep_ = early->keep;
            pictureName_ = early->name;
        } else {
            texture = data->Picture();
        }
        devision = data->devision;
    }
    PuzzleBoard* board = PuzzleBoard::Current();
    if (!board || (!early && (!texture || texture->empty()))) {
        ReturnToMenu(Notices::kNoPictureToCut, "there is no picture to cut");
        return;
    }
    if (texture && texture->format() != TextureFormat::RGB24) {
        // Pieces are opaque: what is transparent in the picture is cut as the grey under it, and
        // the preview, the finished picture and a save show the same.
        texture = std::make_shared<Texture>(TextureScale::Flattened(*texture, kPictureBackdrop));
        if (data) {
            data->texutre = texture;
        }
    }
    board->blockInput = true;
    Init();
    if (early) {
        early_ = PixelView();
        earlyKeep_.reset();
        texture = data->Picture();
        if (!failed_ && (!texture || texture->empty())) {
            ReturnToMenu(Notices::kNoPictureToCut, "there is no picture to cut");
        }
    }
    if (failed_) {
        return;
    }
    board->tex = texture;
    const auto whole = Sprite::Whole(texture);
    for (const auto& show : previewImages) {
        if (show) {
            show(whole);
        }
    }
    if (!data || !data->useLoadedData) {
        StartCoroutine(ScrambleAll());
        RotatePuzzles();
    }
}

// Gives an empty view when there is neither early data nor a texture, which Init turns into a
// return to the menu.
PixelView PuzzleCutter::Source() const {
    return early_.data ? early_ : texture ? PixelView(*texture) : PixelView();
}

void PuzzleCutter::CreateComponents() {
    filler_ = std::make_unique<VectorFiller>();
}

// Derives the row count from the picture's size, the column count and the camera's aspect, so
// `devision` must be final before this runs. The board's width set here is also the id distance
// between rows that PuzzlePiece uses to find its neighbours.
void PuzzleCutter::CalculateDevisionsAndStartPoint() {
    Camera* cam = Camera::main();
    const float aspect = cam ? cam->aspect() : 1.0f;
    const PixelView source = Source();
    const BoardGrid grid = CalculateDevisions(source.width, source.height, devision, aspect);
    devisionHeight = grid.devisionHeight;
    if (startPoint) {
        const float z = startPoint->transform().position().z;
        startPoint->transform().SetPosition({grid.startPoint.x, grid.startPoint.y, z});
    }
    if (cam) {
        cam->orthographicSize = grid.orthographicSize;
    }
    if (PuzzleBoard* board = PuzzleBoard::Current()) {
        board->width = devision;
        board->height = devisionHeight;
    }
}

std::vector<EdgeStates> PuzzleCutter::GenerateStates() {
    // The qualifier is needed: inside the class the bare name finds this member, which takes no
    // arguments, and hides the free function.
    return pm::GenerateStates(devision, devisionHeight, Random::Global());
}

PuzzleType* PuzzleCutter::Variant() const {
    PersistantData* data = PersistantData::Instance();
    const int index = data ? data->puzzleType : 0;
    if (!puzzleTypeData || index < 0 || index >= static_cast<int>(puzzleTypeData->puzzleTypes.size())) {
        return nullptr;
    }
    return puzzleTypeData->puzzleTypes[static_cast<std::size_t>(index)];
}

void PuzzleCutter::Init() {
    PersistantData* data = PersistantData::Instance();
    PuzzleBoard* board = PuzzleBoard::Current();
    const bool restore = data && data->useLoadedData;
    const PixelView source = Source();
    if (source.empty()) {
        ReturnToMenu(Notices::kNoPictureToCut, "there is no picture to cut");
        return;
    }
    CreateComponents();
    if (restore) {
        devision = board->saveStruct.devisions;
        data->devision = devision;
    }
    // The menu and the command line refuse such pictures before the scene loads; a saved record
    // can still name any cut.
    if (const std::optional<std::string> refusal = BoardRefusal(source.width, source.height, devision)) {
        ReturnToMenu(BoardRefusalNotice(source.width, source.height, devision).value_or(Notices::kCannotCut),
                     *refusal);
        return;
    }
    PuzzleType* variant = Variant();
    if (!variant) {
        ReturnToMenu(restore ? Notices::kSavedPuzzleCannotBeOpened : Notices::kCannotCut,
                     "there is no piece shape number " + std::to_string(data ? data->puzzleType : 0));
        return;
    }
    CalculateDevisionsAndStartPoint();
    const glm::vec3 start = startPoint ? startPoint->transform().position() : glm::vec3(0.0f);
    const int W = source.width;
    const int H = source.height;
    const std::size_t count = static_cast<std::size_t>(devision) * static_cast<std::size_t>(devisionHeight);
    std::vector<EdgeStates> states;
    if (restore) {
        const SaveStruct& record = board->saveStruct;
        // Continuing refuses such records before the scene loads; this is the last guard.
        if (const std::optional<SavedBoardRefusal> refusal = SavedRecordRefusal(record, W, H)) {
            ReturnToMenu(refusal->notice, refusal->words);
            return;
        }
        states = record.states;
        for (EdgeStates& s : states) {
            if (!s) {
                s = std::make_shared<EdgeStateArray>(EdgeStateArray{0, 0, 0, 0});
            }
        }
    } else {
        states = GenerateStates();
        board->saveStruct.states = states;
    }

    if (devisionHeight >= 1) {
        const int pw = W / devision;
        const int ph = H / devisionHeight;
        const MarginAmounts amounts =
            CalculateMarginAmounts(pw, ph, variant->innerFactor, variant->outerFactor);
        // Every piece is set up first, then all their pictures are filled in one batch (on
        // several cores), then each gets its sprite and highlights.
        std::vector<PieceFill> fills;
        fills.reserve(count);
        int k = 0;
        for (int r = 0; r < devisionHeight; ++r) {
            const float y = start.y + static_cast<float>(r);
            for (int c = 0; c < devision; ++c, ++k) {
                const float x = start.x + static_cast<float>(c);
                EdgeStates& pieceStates = states[static_cast<std::size_t>(k)];
                const auto m = PieceMargins(*pieceStates, amounts);
                const BlockRect rect = TextureBlockRect(c, r, pw, ph, m);

                // A continued piece is made where its record left it; a fresh one on its cell.
                glm::vec3 at{x, y, 0.0f};
                glm::quat turn(1, 0, 0, 0);
                if (restore) {
                    const SaveStruct& record = board->saveStruct;
                    const Vector3Serializable& p = record.puzzleList[static_cast<std::size_t>(k)];
                    at = {p.x, p.y, p.z};
                    if (record.rotationList) {
                        const Vector3Serializable& e = (*record.rotationList)[static_cast<std::size_t>(k)];
                        turn = Transform::Euler({e.x, e.y, e.z});
                    }
                }
                GameObject& obj = World::Current().Instantiate(testSpriteRend, at, turn);
                auto* sprite = obj.GetComponent<SpriteRenderer>();
                auto* piece = obj.GetComponent<PuzzlePiece>();
                if (!sprite || !piece) {
                    ReturnToMenu(Notices::kNoPictureToCut,
                                 "the piece template needs a sprite and a piece record");
                    return;
                }
                sprite->sortingOrder = 2 * k;
                piece->id = k;
                piece->states = pieceStates;
                piece->spriteRenderer = sprite;
                for (SpriteRenderer* h : piece->highlights) {
                    h->sortingOrder = sprite->sortingOrder + 1;
                }
                const glm::vec3 s = obj.transform().localScale();
                obj.transform().SetLocalScale({s.x, -s.y, s.z});
                // The piece's texture block is read in place from the picture: the same pixels as
                // a copy of the block, without the copy.
                fills.push_back(PreparePiece(source, TextureRegion{rect.x, rect.y, rect.width, rect.height},
                                             pieceStates, *sprite, *variant));
                board->AddPiece(piece, k);
            }
        }
        std::vector<FillJob> jobs;
        jobs.reserve(fills.size());
        for (const PieceFill& f : fills) {
            jobs.push_back(f.job);
        }
        // While the helpers fill, a continued board's colliders take their places, which its join
        // pass looks at a frame later.
        const auto placeColliders = [board] {
            for (PuzzlePiece* piece : board->puzzlePieces) {
                if (const Collider2D* c = piece->collider()) {
                    (void)c->CurrentShape();
                }
            }
        };
        std::vector<VectorSprite> sprites =
            restore ? FillOutlines(jobs, 0, placeColliders) : FillOutlines(jobs);
        for (std::size_t i = 0; i < fills.size(); ++i) {
            FinishPiece(fills[i], std::move(sprites[i]), *variant);
        }
    }

    if (!restore) {
        return;
    }
    board->blockInput = false;
    StartCoroutine(LoadConnections());
}

void PuzzleCutter::ReturnToMenu(std::string_view notice, const std::string& reason) {
    failed_ = true;
    Log::Error("the board cannot be built: " + reason);
    if (PersistantData* data = PersistantData::Instance()) {
        data->menuNotice = std::string(notice);
    }
    if (PuzzleBoard* board = PuzzleBoard::Current()) {
        board->blockInput = true;
    }
    World::Current().LoadScene("MainMenu");
}

// `states` must not be null, because the outline is made from it at once; Init replaces missing
// ones and CreatePuzzlePiece refuses them.
PuzzleCutter::PieceFill PuzzleCutter::PreparePiece(PixelView source, TextureRegion block, EdgeStates states,
                                                   SpriteRenderer& spriteRenderer, PuzzleType& variant) {
    PieceFill f;
    f.states = std::move(states);
    f.spriteRenderer = &spriteRenderer;
    f.outline = std::make_unique<Outline>(variant.CreatePuzzleShape(*f.states, kOutlineFactor));
    // Shrinks the vertical mapping a little more as the cut gets finer, and the translation keeps
    // it centred. For 25 columns b is 1 - 1.2 * 5 / 100 = 0.94 and the shift 0.03, so 0..1 maps to
    // 0.03..0.97 and 0.5 stays put.
    const float b = 1.0f - 1.2f * std::sqrt(static_cast<float>(devision)) / 100.0f;
    f.job.outline = f.outline.get();
    f.job.source = source;
    f.job.region = block;
    f.job.transform.column0 = {1.0f, 0.0f};
    f.job.transform.column1 = {0.0f, b};
    f.job.transform.translation = {0.0f, (1.0f - b) * 0.5f};
    // The block's columns map one to one onto the sprite's, so the piece is as sharp as the
    // picture (the fill spans the outline's bounding box).
    const float boxWidth = OutlineBounds(*f.outline).size().x;
    // A block 180 pixels wide under an outline 120 units wide gives 1.5 pixels per unit.
    f.job.pixelsPerOutlineUnit =
        static_cast<float>(std::max(block.width, 1)) / (boxWidth > 0.0f ? boxWidth : kOutlineUnitsPerCell);
    return f;
}

// A failed fill is logged and costs only this piece its picture and highlights; the rest of the
// board goes on.
void PuzzleCutter::FinishPiece(const PieceFill& f, VectorSprite vs, PuzzleType& variant) {
    if (!vs.texture || vs.texture->empty()) {
        Log::Error("a piece outline could not be filled");
        return;
    }
    // While cutting from early bytes there is no texture yet, so the name kept from the pending
    // picture is used.
    vs.texture->name = texture ? texture->name : pictureName_;
    const glm::vec2 size(static_cast<float>(vs.texture->width()), static_cast<float>(vs.texture->height()));
    // The pivot is passed as a fraction of the size. Multiplying the density by 100 makes the
    // piece's size independent of the picture's resolution: 1.5 pixels per outline unit become 150
    // per sprite unit, so 180 pixels span 1.2.
    f.spriteRenderer->sprite =
        Sprite::Create(vs.texture, {0, 0, vs.texture->width(), vs.texture->height()}, vs.pivotPixels / size,
                       kOutlineUnitsPerSpriteUnit * f.job.pixelsPerOutlineUnit);
    if (auto* pp = f.spriteRenderer->gameObject().GetComponent<PuzzlePiece>()) {
        variant.ApplyHighlights(*f.states, *pp);
    }
}

// Cuts one piece from a whole texture, using the same two steps as Init but filling at once
// through `filler_` instead of in a batch.
void PuzzleCutter::CreatePuzzlePiece(const Texture& tex, EdgeStates states, SpriteRenderer& spriteRenderer) {
    PuzzleType* variant = Variant();
    if (!variant || !states) {
        return;
    }
    PieceFill f = PreparePiece(PixelView(tex), TextureRegion{0, 0, tex.width(), tex.height()},
                               std::move(states), spriteRenderer, *variant);
    if (!filler_) {
        CreateComponents();
    }
    FinishPiece(f, filler_->Fill(*f.outline, tex, f.job.transform, f.job.pixelsPerOutlineUnit), *variant);
}

Routine PuzzleCutter::LoadConnections() {
    co_await NextFrame{};
    PuzzleBoard* board = PuzzleBoard::Current();
    if (!board) {
        co_return;
    }
    const std::vector<PuzzlePiece*> pieces = board->puzzlePieces;
    // Each piece's collider by its id; most pieces of a scattered board have no neighbour near
    // and are passed over without casting their rays.
    std::vector<Collider2D*> colliders(pieces.size(), nullptr);
    for (PuzzlePiece* piece : pieces) {
        if (piece->id >= 0 && static_cast<std::size_t>(piece->id) < colliders.size()) {
            colliders[static_cast<std::size_t>(piece->id)] = piece->collider();
        }
    }
    board->restoringJoins = true;
    for (PuzzlePiece* piece : pieces) {
        if (!piece->IsFullyConnected() && MayJoinNow(*piece, colliders, board->width)) {
            piece->CheckConnections();
        }
    }
    board->restoringJoins = false;
    // Without turning a piece cannot be turned back, so a record that left pieces turned (an old
    // layout's record converts without turning) has them set upright: each group about its root,
    // once its joins are made, so it stays whole.
    PersistantData* data = PersistantData::Instance();
    if (data && !data->useRotation) {
        for (PuzzlePiece* piece : pieces) {
            Transform& t = piece->transform();
            if (&PuzzlePiece::GetParent(piece->gameObject()) == &piece->gameObject() &&
                t.angleZDeg() != 0.0f) {
                t.SetRotation(Transform::AngleZ(0.0f));
            }
            piece->IsRotated = false;
        }
    }
}

// --- Scatter and initial turn ------------------------------------------------------------

Routine PuzzleCutter::ScrambleAll() {
    co_await NextFrame{};
    PuzzleBoard* board = PuzzleBoard::Current();
    Camera* cam = Camera::main();
    if (!board || !cam) {
        co_return;
    }
    const int n = static_cast<int>(board->puzzlePieces.size());
    const float yTop = upperRight ? upperRight->transform().position().y : 0.0f;
    const float yBottom = lowerLeft ? lowerLeft->transform().position().y : 0.0f;
    const std::vector<glm::vec2> slots = ScatterSlots(cam->orthographicSize, cam->aspect(), n, yTop, yBottom);

    // `starts` and `targets` are matched to the board's list by position, so that list must keep
    // its order and length until the scatter ends.
    std::vector<glm::vec3> starts(static_cast<std::size_t>(n));
    std::vector<glm::vec3> targets(static_cast<std::size_t>(n));
    std::vector<int> remaining(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        remaining[static_cast<std::size_t>(i)] = i;
    }
    Random& random = Random::Global();
    // Deals the slots without repeats: a piece index is drawn from those left and then removed.
    // With three pieces, drawing position 1 gives piece 1 slot 0 and leaves {0, 2}; drawing
    // position 1 again gives piece 2 slot 1.
    for (int i = 0; i < n; ++i) {
        const int pick = random.Range(0, static_cast<int>(remaining.size()));
        const int k = remaining[static_cast<std::size_t>(pick)];
        remaining.erase(remaining.begin() + pick);
        const glm::vec3 here = board->puzzlePieces[static_cast<std::size_t>(k)]->transform().position();
        starts[static_cast<std::size_t>(k)] = here;
        const glm::vec2 slot = slots[static_cast<std::size_t>(i)];
        targets[static_cast<std::size_t>(k)] = {slot.x, slot.y, here.z};
    }

    co_await Seconds{kStartWaitSec};
    float lerp = 0.0f;
    while (lerp < 1.0f) {
        const float t = std::clamp(lerp, 0.0f, 1.0f);
        for (int k = 0; k < n; ++k) {
            const auto i = static_cast<std::size_t>(k);
            board->puzzlePieces[i]->transform().SetPosition(starts[i] + (targets[i] - starts[i]) * t);
        }
        // At speed 0.5 and frames of 0.02 s each step adds 0.01, so the scatter takes about two
        // seconds. The speed must be positive, or the loop never ends and input stays blocked.
        lerp += Time::deltaTime() * scrambleSpeed;
        co_await NextFrame{};
    }
    // The loop's last drawn step is short of 1, so the exact targets are set here.
    for (int k = 0; k < n; ++k) {
        const auto i = static_cast<std::size_t>(k);
        board->puzzlePieces[i]->transform().SetPosition(targets[i]);
    }
    board->blockInput = false;
}

void PuzzleCutter::RotatePuzzles() {
    PersistantData* data = PersistantData::Instance();
    PuzzleBoard* board = PuzzleBoard::Current();
    if (!data || !data->useRotation || !board) {
        return;
    }
    // The angles are chosen and IsRotated is set straight away; RotatePieces only shows the turn
    // later, reading this list by position.
    initialRotation.clear();
    for (PuzzlePiece* piece : board->puzzlePieces) {
        const int angle = kQuarterAngles[Random::Global().Range(0, 4)];
        initialRotation.push_back(angle);
        piece->IsRotated = angle != 0;
    }
    StartCoroutine(RotatePieces());
}

Routine PuzzleCutter::RotatePieces() {
    co_await Seconds{kStartWaitSec};
    PuzzleBoard* board = PuzzleBoard::Current();
    if (!board) {
        co_return;
    }
    const std::size_t n = std::min(board->puzzlePieces.size(), initialRotation.size());
    const glm::quat none(1.0f, 0.0f, 0.0f, 0.0f);
    float lerp = 0.0f;
    while (lerp < 1.0f) {
        const float t = std::clamp(lerp, 0.0f, 1.0f);
        for (std::size_t i = 0; i < n; ++i) {
            glm::quat target = Transform::AngleZ(static_cast<float>(initialRotation[i]));
            // A quaternion and its negative are the same rotation. For 270 degrees w is cos 135,
            // about -0.71; negated, the blend turns 90 degrees backwards instead of 270 forwards.
            if (glm::dot(none, target) < 0.0f) {
                target = -target;  // the shorter way round
            }
            // A straight blend of two unit quaternions is shorter than one, about 0.92 halfway to
            // 90 degrees, so it is normalised before use as a rotation.
            board->puzzlePieces[i]->transform().SetRotation(glm::normalize(none * (1.0f - t) + target * t));
        }
        lerp += Time::deltaTime() * rotationSpeed;
        co_await NextFrame{};
    }
    // Sets the exact quarter turns, as CheckAllingment accepts only nearly identical rotations and
    // a remainder from the last step could keep pieces from joining.
    for (std::size_t i = 0; i < n; ++i) {
        board->puzzlePieces[i]->transform().SetRotation(
            Transform::AngleZ(static_cast<float>(initialRotation[i])));
    }
}

}  // namespace pm
