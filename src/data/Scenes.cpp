#include "data/Scenes.h"

#include <memory>

#include "platform/Camera.h"
#include "platform/GameObject.h"
#include "platform/SpriteRenderer.h"
#include "platform/Texture.h"
#include "platform/World.h"

namespace pm {

namespace {

// Stand-ins until the splash scene and the menu are built for real: the splash loads the menu
// in its first frame, and the menu shows one tile, enough for the app to start, draw and be
// driven by scripts.
class SplashHandOver : public Component {
  protected:
    void Start() override { World::Current().LoadScene("MainMenu"); }
};

std::shared_ptr<Texture> MakeTileTexture() {
    constexpr int kSide = 128;
    constexpr int kBorder = 8;
    auto texture = std::make_shared<Texture>(kSide, kSide, TextureFormat::RGBA32);
    texture->name = "MenuTile";
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const bool border = x < kBorder || y < kBorder || x >= kSide - kBorder || y >= kSide - kBorder;
            texture->SetPixel(x, y, border ? Color32{40, 60, 90, 255} : Color32{230, 200, 120, 255});
        }
    }
    return texture;
}

void BuildSplash() {
    GameObject& splash = GameObject::Create("Splash");
    splash.AddComponent<SplashHandOver>();
}

void BuildMainMenu() {
    GameObject& camera = GameObject::Create("Main Camera");
    camera.AddComponent<Camera>();
    camera.transform().SetPosition({0.0f, 0.0f, -10.0f});

    GameObject& tile = GameObject::Create("Tile");
    auto& sprite = tile.AddComponent<SpriteRenderer>();
    sprite.sprite = Sprite::Whole(MakeTileTexture());
}

}  // namespace

void RegisterScenes(World& world) {
    world.RegisterScene("Splash", BuildSplash);
    world.RegisterScene("MainMenu", BuildMainMenu);
}

}  // namespace pm
