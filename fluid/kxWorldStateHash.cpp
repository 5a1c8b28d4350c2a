/*
 * Folds the world's motion state into one running 32-bit hash, first the rigid bodies, then the
 * fluids. Each piece continues from the hash so far, so the order of bodies and fluids counts as
 * well as their values.
 */
#include "fluid/kxWorldStateHash.h"

#include <cstdint>

#include "dynamics/kxRigidBody.h"
#include "fluid/kxHfFluid.h"
#include "foundation/kxHashMap.h"
#include "fluid/kxHfFluidRigidDynamicsWorld.h"

namespace
{
void hashVector(uint32_t& hash, const kxVector3& v)
{
	// The three geometric components only: the fourth is not part of the state.
	const kxScalar xyz[3] = {v.x(), v.y(), v.z()};
	hash = kxFnvHashBytes(hash, xyz, sizeof(xyz));
}
}  // namespace

unsigned int kxHashWorldState(const kxHfFluidRigidDynamicsWorld& world)
{
	uint32_t hash = kxFnvOffsetBasis;
	const kxAlignedObjectArray<kxCollisionObject*>& objects = world.getCollisionObjectArray();
	for (int i = 0; i < objects.size(); i++)
	{
		// Fluids are in this array too; they are not rigid bodies and get their turn in the second
		// loop.
		const kxRigidBody* body = kxRigidBody::upcast(objects[i]);
		if (!body)
			continue;
		const kxTransform& transform = body->getWorldTransform();
		hashVector(hash, transform.getOrigin());
		for (int row = 0; row < 3; row++)
			hashVector(hash, transform.getBasis()[row]);
		hashVector(hash, body->getLinearVelocity());
		hashVector(hash, body->getAngularVelocity());
	}
	const kxAlignedObjectArray<kxHfFluid*>& fluids = world.getHfFluids();
	for (int f = 0; f < fluids.size(); f++)
	{
		const kxHfFluid& fluid = *fluids[f];
		const uint32_t fluidHash = fluid.hashState();
		hash = kxFnvHashBytes(hash, &fluidHash, sizeof(fluidHash));
		// The velocity arrays are hashed whole, border and dry cells included, so a difference
		// there shows up too.
		const size_t nodes = size_t(fluid.getWidthNodes()) * size_t(fluid.getLengthNodes());
		hash = kxFnvHashBytes(hash, fluid.getVelocityUArray(), nodes * sizeof(kxScalar));
		hash = kxFnvHashBytes(hash, fluid.getVelocityVArray(), nodes * sizeof(kxScalar));
	}
	return hash;
}
