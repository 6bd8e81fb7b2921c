// A scene's popup: a SceneSingleton whose object is usually inactive until shown. The
// registration step searches inactive objects, so a hidden popup is reachable through Instance.
#pragma once

#include "framework/SceneSingleton.h"
#include "platform/core/GameObject.h"

namespace pm {

template <class T>
class Popup : public SceneSingleton<T> {
public:
    virtual void ShowPopup() { this->gameObject().SetActive(true); }
    virtual void HidePopup() { this->gameObject().SetActive(false); }
};

}  // namespace pm
