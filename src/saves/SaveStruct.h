// One saved puzzle: everything needed to rebuild a board as it was left.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pm {

// Edge states of one piece: index 0 up, 1 right, 2 down, 3 left; 1 tab, −1 blank, 0 border.
using EdgeStateArray = std::array<std::int32_t, 4>;
// Shared, not copied: the board, the piece and the saved record hold the same array, so a
// shape that rewrites a piece's states is seen by all three.
using EdgeStates = std::shared_ptr<EdgeStateArray>;

struct Vector3Serializable {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Which folder a puzzle's record belongs to.
enum class SavedCategory : std::int32_t { Imported = 0, InProgress = 1, None = 2 };

struct SaveStruct {
    std::string ID;
    std::string savePath;
    std::int32_t textureFormat = 0;  // pixel format code of savedTextureData
    std::int32_t texWidth = 0;
    std::int32_t texHeigth = 0;
    bool useRotation = false;
    std::vector<std::uint8_t> previewTextureData;
    std::vector<std::uint8_t> savedTextureData;
    std::int32_t puzzleType = 0;
    std::int32_t devisions = 0;
    std::vector<EdgeStates> states;
    std::vector<Vector3Serializable> puzzleList;
    // Absent in converted records of the earlier layout: pieces then keep their angle.
    std::optional<std::vector<Vector3Serializable>> rotationList;
};

}  // namespace pm
