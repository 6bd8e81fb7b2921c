#include "data/PieceTemplate.h"

#include "board/ConnectEffect.h"
#include "board/PuzzlePiece.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/SpriteRenderer.h"

namespace pm {

using namespace PieceTemplateValues;

GameObject& BuildPiece() {
    GameObject& root = GameObject::Create("Piece");
    root.transform().SetLocalScale({kScale, kScale, 1.0f});
    root.AddComponent<SpriteRenderer>();
    auto& piece = root.AddComponent<PuzzlePiece>();
    auto& box = root.AddComponent<BoxCollider2D>();
    box.SetSize({kColliderSize, kColliderSize});

    // Highlights, list index = side (0 up, 1 right, 2 down, 3 left); placed by the shape.
    for (int side = 0; side < 4; ++side) {
        GameObject& h = GameObject::Create("Highlight" + std::to_string(side), &root.transform());
        auto& sr = h.AddComponent<SpriteRenderer>();
        sr.color = {1.0f, 1.0f, 1.0f, kHighlightAlpha};
        piece.highlights.push_back(&sr);
    }

    GameObject& shadow = GameObject::Create("Shadow", &root.transform());
    shadow.transform().SetLocalPosition({kShadowOffset, kShadowOffset, 0.0f});
    auto& shadowSprite = shadow.AddComponent<SpriteRenderer>();
    shadowSprite.color = {0.0f, 0.0f, 0.0f, kShadowAlpha};
    shadowSprite.SetEnabled(false);
    piece.shadow = &shadowSprite;

    // Connectors: local position = the side's direction in the grid frame; the piece's vertical
    // mirror puts up and down on the opposite side in the world, and each connector's right
    // axis points from the centre toward where it lies in the world.
    struct ConnectorPlace {
        const char* name;
        glm::vec3 position;
        float angleDeg;
    };
    const ConnectorPlace places[] = {
        {"ConnectorUp", {0.0f, kConnectorDistance, 0.0f}, -90.0f},
        {"ConnectorRight", {kConnectorDistance, 0.0f, 0.0f}, 0.0f},
        {"ConnectorDown", {0.0f, -kConnectorDistance, 0.0f}, 90.0f},
        {"ConnectorLeft", {-kConnectorDistance, 0.0f, 0.0f}, 180.0f},
    };
    for (const ConnectorPlace& p : places) {
        GameObject& c = GameObject::Create(p.name, &root.transform());
        c.transform().SetLocalPosition(p.position);
        c.transform().SetLocalRotation(Transform::AngleZ(p.angleDeg));
        piece.connectorObjects.push_back(&c);
    }

    GameObject& effect = GameObject::Create("ConnectEffect", &root.transform());
    piece.connectEffect = &effect.AddComponent<ConnectEffect>();
    return root;
}

ObjectTemplate PieceTemplate() {
    return []() -> GameObject& { return BuildPiece(); };
}

}  // namespace pm
