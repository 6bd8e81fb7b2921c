// The piece template: what every piece object of a board is made of, with its values.
#pragma once

#include "platform/core/World.h"

namespace pm {

// Values of the piece template, in world units where they are lengths.
namespace PieceTemplateValues {
// The sprite spans 0.9 sprite units of its 1-unit cell; this scale makes it exactly 1 world unit,
// so neighbouring pieces meet without gap or overlap.
inline constexpr float kScale = 1.0f / 0.9f;
// The collider covers the cell: 0.9 local units × kScale = 1 world unit.
inline constexpr float kColliderSize = 0.9f;
// Connectors sit one grid step from the centre: 0.9 local units × kScale = 1 world unit.
inline constexpr float kConnectorDistance = 0.9f;
// The shadow's local offset; its x is the lift of a held group (kept well below the 0.2 tolerance
// of a join, so a group dropped where it was picked up lands within reach of its neighbours).
inline constexpr float kShadowOffset = 0.08f;
inline constexpr float kShadowAlpha = 0.35f;
// Template colour of the highlights; the right and down sides are shaded black by the shape.
inline constexpr float kHighlightAlpha = 0.6f;
}  // namespace PieceTemplateValues

// Builds one piece object (not yet placed); for World::Instantiate.
GameObject& BuildPiece();
ObjectTemplate PieceTemplate();

}  // namespace pm
