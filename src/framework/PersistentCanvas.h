// The user-interface root that carries the overlays shared by every scene.
#pragma once

#include "framework/SurvivingSingleton.h"

namespace pm {

class PersistentCanvas : public SurvivingSingleton<PersistentCanvas> {};

}  // namespace pm
