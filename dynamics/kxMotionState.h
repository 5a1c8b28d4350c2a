#ifndef KX_MOTION_STATE_H
#define KX_MOTION_STATE_H

// Bridge between a body and the application's graphics: the dynamics world
// pushes interpolated world transforms into it, and kinematic bodies pull
// their world transform from it.

#include "foundation/kxTransform.h"

class kxMotionState
{
public:
	virtual ~kxMotionState() {}
	// The body's world transform as the application sees it.
	virtual void getWorldTransform(kxTransform& worldTrans) const = 0;
	// Receives the body's (interpolated) world transform.
	virtual void setWorldTransform(const kxTransform& worldTrans) = 0;
};

#endif
