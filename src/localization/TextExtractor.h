// A development tool: the key I collects the texts of the active scene into a ready member list
// for one language of the table (text → the same text), kept under the preference "TextsJson"
// and written to the log. Texts already in the list keep their place; numbers and symbols
// (texts without a Latin letter) are left out.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Component.h"

namespace pm {

class TextExtractor : public Component {
public:
    // Adds the scene's new texts to the stored list, in scene order, stores and logs it; returns
    // the list as JSON.
    std::string Extract();

    static bool HasLatinLetter(std::string_view text);

protected:
    void Update() override;
};

}  // namespace pm
