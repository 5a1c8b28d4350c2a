#ifndef KX_ACTION_INTERFACE_H
#define KX_ACTION_INTERFACE_H

// Something the dynamics world updates once per sub-step, after the bodies'
// poses are integrated (vehicles, characters, custom controllers). The world
// references actions; it never owns them.

#include "foundation/kxScalar.h"

class kxCollisionWorld;
class kxIDebugDraw;

class kxActionInterface
{
public:
	virtual ~kxActionInterface() {}
	virtual void updateAction(kxCollisionWorld* collisionWorld, kxScalar deltaTimeStep) = 0;
	virtual void debugDraw(kxIDebugDraw* debugDrawer) = 0;
};

#endif
