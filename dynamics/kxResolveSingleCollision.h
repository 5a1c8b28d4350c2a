#ifndef KX_RESOLVE_SINGLE_COLLISION_H
#define KX_RESOLVE_SINGLE_COLLISION_H

// Normal impulse for one contact, applied at once to body1 (and to object2
// when it is a rigid body). Used when continuous collision has stopped a fast
// body at the time of impact. contactNormalOnB points from object2 towards
// body1; distance is the signed separation (negative = penetration).
// Returns the impulse magnitude (>= 0); no friction is applied.

#include "foundation/kxScalar.h"

class kxCollisionObject;
class kxRigidBody;
class kxVector3;
struct kxContactSolverInfo;

kxScalar resolveSingleCollision(kxRigidBody* body1, kxCollisionObject* object2, const kxVector3& contactPositionWorld,
								const kxVector3& contactNormalOnB, const kxContactSolverInfo& solverInfo,
								kxScalar distance);

#endif
