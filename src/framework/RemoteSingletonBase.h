// The base of single instances that another object registers, by handing the instance's
// component to Initialize (from a configured action, for example). The registration step
// after a scene load does not touch them.
#pragma once

#include "platform/core/Component.h"

namespace pm {

class RemoteSingletonBase : public Component {
public:
    virtual void Initialize(Component& other) = 0;
};

}  // namespace pm
