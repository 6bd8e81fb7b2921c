#include "data/GameScene.h"

#include "board/BoardLayout.h"
#include "board/PieceShapes.h"
#include "board/PuzzleCutter.h"
#include "board/PuzzleType.h"
#include "data/BoardBackgrounds.h"
#include "data/GameHud.h"
#include "data/PieceTemplate.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiRect.h"
#include "play/BoardView.h"
#include "play/CameraController.h"
#include "play/GameManager.h"

namespace pm {
namespace {

// Scene values of the board builder.
constexpr float kScrambleSpeed = 1.25f;  // the slide takes 0.8 s
// Both speeds are rates per second, so the duration is the inverse: 1 / 1.5 gives the 0.67 s, and
// a larger value shortens the turn.
constexpr float kRotationSpeed = 1.5f;   // the turn takes about 0.67 s
// The bands start below the top bar and above the bottom edge: board/BoardLayout.h's fractions.

template <class T>
T& AddVariant(GameObject& parent, const char* name, int index) {
    // Each variant sits on its own child object of the parent, so the list and its shapes stay
    // together in the scene tree.
    GameObject& o = GameObject::Create(name, &parent.transform());
    T& variant = o.AddComponent<T>();
    // The same index picks the factors here and the highlight art below, so shape and border
    // match. It is not range-checked and has to be a valid row of kRecommendedFactors.
    variant.innerFactor = kRecommendedFactors[static_cast<std::size_t>(index)].innerFactor;
    variant.outerFactor = kRecommendedFactors[static_cast<std::size_t>(index)].outerFactor;
    const HighlightSprites art = MakeHighlightSprites(index);
    variant.outerHightlight = art.outer;
    variant.innerHighlight = art.inner;
    variant.flatHighlight = art.flat;
    return variant;
}

}  // namespace

void BuildGameScene() {
    GameObject& cameraObject = GameObject::Create("Main Camera");
    cameraObject.transform().SetPosition({0.0f, 0.0f, -10.0f});
    auto& camera = cameraObject.AddComponent<Camera>();
    camera.backgroundColor = {0.125f, 0.149f, 0.184f, 1.0f};

    GameObject& managerObject = GameObject::Create("GameManager");
    auto& manager = managerObject.AddComponent<GameManager>();

    // The board's background: a backdrop canvas under every sprite, its picture covering the
    // window whatever the window's shape. The controller shows the stored choice when it starts.
    GameObject& backdrop = GameObject::Create("BoardBackground");
    backdrop.AddComponent<ui::Canvas>().behindWorld = true;
    GameObject& backdropPicture = GameObject::Create("BackgroundImage", &backdrop.transform());
    ui::EnsureRect(backdropPicture);
    auto& cover = backdropPicture.AddComponent<ui::AspectRatioFitter>();
    cover.aspectMode = ui::AspectRatioFitter::AspectMode::EnvelopeParent;
    cover.aspectRatio = 1.0f;  // the drawn backgrounds are square
    auto& backdropImage = backdropPicture.AddComponent<ui::Image>();
    backdropImage.raycastTarget = false;
    backdropImage.SetEnabled(false);
    manager.BackgroundImage = &backdropImage;
    InstallBoardBackgrounds(DrawnBackgrounds());

    GameObject& frame = GameObject::Create("BoardFrame");
    frame.AddComponent<SpriteRenderer>().sortingOrder = -10;
    frame.AddComponent<BoardFrame>();

    GameObject& types = GameObject::Create("PuzzleTypes");
    auto& typeData = types.AddComponent<PuzzleTypeData>();
    typeData.puzzleTypes = {&AddVariant<Type1Puzzle>(types, "Type1Puzzle", kType1Puzzle),
                            &AddVariant<Type2Puzzle>(types, "Type2Puzzle", kType2Puzzle),
                            &AddVariant<Type3Puzzle>(types, "Type3Puzzle", kType3Puzzle),
                            &AddVariant<Type4Puzzle>(types, "Type4Puzzle", kType4Puzzle)};

    GameObject& startPoint = GameObject::Create("StartPoint");
    GameObject& upperRight = GameObject::Create("UpperRight");
    auto& top = upperRight.AddComponent<ViewAnchor>();
    top.fromTop = true;
    top.viewFraction = kTopBandFraction;  // until the top bar is laid out (BuildGameHud)
    top.marginUnits = kTopBandMargin;
    top.minInsetUnits = kScatteredPieceReach;
    GameObject& lowerLeft = GameObject::Create("LowerLeft");
    auto& bottom = lowerLeft.AddComponent<ViewAnchor>();
    bottom.fromTop = false;
    bottom.viewFraction = kBottomBandFraction;
    bottom.marginUnits = kBandMargin;
    bottom.minInsetUnits = kScatteredPieceReach;

    GameObject& cutterObject = GameObject::Create("PuzzleCutter");
    auto& cutter = cutterObject.AddComponent<PuzzleCutter>();
    cutter.testSpriteRend = PieceTemplate();
    cutter.startPoint = &startPoint;
    cutter.scrambleSpeed = kScrambleSpeed;
    cutter.rotationSpeed = kRotationSpeed;
    cutter.puzzleTypeData = &typeData;
    cutter.upperRight = &upperRight;
    cutter.lowerLeft = &lowerLeft;

    GameObject& fullPicture = GameObject::Create("FullPicture");
    auto& full = fullPicture.AddComponent<SpriteRenderer>();
    // Under every piece: the pieces' own pictures are switched off at completion, and their
    // highlight borders, drawn above the whole picture, fade out over it.
    full.sortingOrder = -1;
    fullPicture.AddComponent<BoxCollider2D>();
    fullPicture.AddComponent<MovePicture>();  // the finished picture can be dragged about
    fullPicture.SetActive(false);
    manager.fullPicture = &fullPicture;

    BuildGameHud(manager, cutter, cameraObject);
}

}  // namespace pm
