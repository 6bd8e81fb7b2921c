// The common base of the single instances that the registration step finds and registers after
// every scene load (SingletonExecutionManager).
#pragma once

#include "platform/core/Component.h"

namespace pm {

class SingletonBase : public Component {
public:
    // Registers this component as its class's single instance, or removes a second copy.
    virtual void Initialize() = 0;
};

}  // namespace pm
