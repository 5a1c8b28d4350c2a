#include "fluid/kxHfFluidColumnRigidBodyCallback.h"

#include <new>

#include "foundation/kxAlignedAllocator.h"
#include "dynamics/kxRigidBody.h"
#include "fluid/kxHfFluidBuoyantConvexShape.h"

namespace
{
// The impulses assume a fixed 60 Hz step, whatever step the world takes
// (single-precision 1/60).
const kxScalar kCouplingTimeStep = kxScalar(0.016666668);

// Squared distance from p to the box [boxMin, boxMax]; 0 inside.
kxScalar distance2ToBox(const kxVector3& p, const kxVector3& boxMin, const kxVector3& boxMax)
{
	kxScalar d2 = kxScalar(0);
	for (int axis = 0; axis < 3; axis++)
	{
		if (p[axis] < boxMin[axis])
		{
			const kxScalar d = boxMin[axis] - p[axis];
			d2 += d * d;
		}
		else if (p[axis] > boxMax[axis])
		{
			const kxScalar d = p[axis] - boxMax[axis];
			d2 += d * d;
		}
	}
	return d2;
}
}  // namespace

kxHfFluidColumnRigidBodyCallback::kxHfFluidColumnRigidBodyCallback(kxRigidBody* body, kxIDebugDraw* debugDrawer,
																   kxScalar density, kxScalar floatyness)
	: m_rigidBody(body),
	  m_buoyantShape(static_cast<kxHfFluidBuoyantConvexShape*>(body->getCollisionShape())),
	  m_debugDrawer(debugDrawer),
	  m_numVoxels(0),
	  m_voxelPositionsXformed(nullptr),
	  m_voxelSubmerged(nullptr),
	  m_volume(kxScalar(0)),
	  m_density(density),
	  m_floatyness(floatyness)
{
	body->getAabb(m_aabbMin, m_aabbMax);

	m_numVoxels = m_buoyantShape->getNumVoxels();
	m_voxelPositionsXformed = static_cast<kxVector3*>(kxAlignedAlloc(sizeof(kxVector3) * size_t(m_numVoxels), 16));
	m_voxelSubmerged = static_cast<unsigned char*>(kxAlignedAlloc(size_t(m_numVoxels), 16));

	const kxTransform& xform = body->getWorldTransform();
	const kxVector3* localPositions = m_buoyantShape->getVoxelPositionsArray();
	for (int i = 0; i < m_numVoxels; i++)
	{
		m_voxelSubmerged[i] = 0;
		new (&m_voxelPositionsXformed[i]) kxVector3(xform(localPositions[i]));
	}
}

kxHfFluidColumnRigidBodyCallback::~kxHfFluidColumnRigidBodyCallback()
{
	kxAlignedFree(m_voxelPositionsXformed);
	kxAlignedFree(m_voxelSubmerged);
}

bool kxHfFluidColumnRigidBodyCallback::processColumn(kxHfFluid* fluid, int i, int j)
{
	// The column's water in world space: one cell wide, from ground to surface.
	kxVector3 columnMin, columnMax;
	fluid->getAabbForColumn(i, j, columnMin, columnMax);

	const kxScalar radius = m_buoyantShape->getVoxelRadius();
	const kxScalar voxelVolume = m_buoyantShape->getVolumePerVoxel();
	const bool dynamicBody = m_rigidBody->getInvMass() != kxScalar(0);
	// Weight of the water one voxel displaces, over one fixed step; the
	// fluid's gravity is negative, so the impulse points up.
	const kxVector3 buoyancyImpulse(
		kxScalar(0), -fluid->getGravity() * m_floatyness * m_density * voxelVolume * kCouplingTimeStep, kxScalar(0));
	const kxVector3& bodyOrigin = m_rigidBody->getWorldTransform().getOrigin();

	kxScalar displaced = kxScalar(0);
	for (int k = 0; k < m_numVoxels; k++)
	{
		if (m_voxelSubmerged[k])
			continue;
		const kxVector3& voxel = m_voxelPositionsXformed[k];
		if (distance2ToBox(voxel, columnMin, columnMax) > radius * radius)
			continue;

		m_voxelSubmerged[k] = 1;
		displaced += voxelVolume;
		if (dynamicBody)
			m_rigidBody->applyImpulse(buoyancyImpulse, voxel - bodyOrigin);
	}

	if (displaced > kxScalar(0))
	{
		m_volume += displaced;
		fluid->addDisplaced(i, j, displaced);

		// Drag towards the water's horizontal velocity, independent of how
		// much of the body is under water.
		const int index = fluid->arrayIndex(i, j);
		const kxScalar scale = fluid->getHorizontalVelocityScale();
		const kxScalar u = fluid->getVelocityUArray()[index];
		const kxScalar v = fluid->getVelocityVArray()[index];
		m_rigidBody->applyCentralImpulse(
			kxVector3(scale * u * kCouplingTimeStep, kxScalar(0), scale * v * kCouplingTimeStep));
	}
	return true;
}
