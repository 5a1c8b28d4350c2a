#include "fluid/kxHfFluidRigidDynamicsWorld.h"

#include <cmath>

#include "foundation/kxIDebugDraw.h"
#include "foundation/kxMinMax.h"
#include "foundation/kxQuickprof.h"
#include "collision/broadphase/kxBroadphaseInterface.h"
#include "collision/broadphase/kxOverlappingPairCache.h"
#include "collision/dispatch/kxCollisionDispatcher.h"
#include "collision/shapes/kxConvexShape.h"
#include "dynamics/kxClosestNotMeConvexResultCallback.h"
#include "dynamics/kxRigidBody.h"
#include "fluid/kxHfFluid.h"
#include "fluid/kxHfFluidBuoyantConvexShape.h"
#include "fluid/kxHfFluidGroundShape.h"
#include "fluid/kxHfFluidRigidCollisionConfiguration.h"

namespace
{
// Fluids join filter group 1 and collide with every group.
const short kFluidFilterGroup = 1;
const short kFluidFilterMask = -1;

const int kDrawGround = 0;
const int kDrawGroundAndVelocity = 1;
const int kBodyDrawWrappedShape = 0;

const kxVector3 kGroundColor(0.13f, 0.13f, 0.0f);
const kxScalar kGroundAlpha = kxScalar(1);
const kxVector3 kVelocityBaseColor(1.0f, 0.0f, 0.0f);
const kxVector3 kVelocityTipColor(0.0f, 1.0f, 0.0f);
// Velocity lines start this far above the surface.
const kxScalar kVelocityLineLift = kxScalar(0.1);
const kxVector3 kDepthBoxColor(0.0f, 0.0f, 1.0f);
// Columns at least this deep get a box in the depth view.
const kxScalar kDepthBoxMinDepth = kxScalar(0.05);
const kxVector3 kVoxelColor(1.0f, 0.0f, 0.0f);

// Colour of a buoyant body by activation state. The components are 0 or 255,
// passed on unscaled.
kxVector3 activationColor(int activationState)
{
	switch (activationState)
	{
		case ACTIVE:
			return kxVector3(255.0f, 255.0f, 255.0f);
		case ISLAND_SLEEPING:
			return kxVector3(0.0f, 255.0f, 0.0f);
		case WANTS_DEACTIVATION:
			return kxVector3(0.0f, 255.0f, 255.0f);
		case DISABLE_SIMULATION:
			return kxVector3(255.0f, 255.0f, 0.0f);
		default:
			return kxVector3(255.0f, 0.0f, 0.0f);
	}
}

// Unit normal (world, pointing out of the ground) of the fluid's ground
// triangle under world point p; a point beyond the walked cells takes the
// nearest border cell's.
kxVector3 groundFaceNormal(const kxHfFluid& fluid, const kxVector3& p)
{
	const kxScalar cellWidth = fluid.getCellWidth();
	const kxVector3 local = fluid.getWorldTransform().invXform(p);
	const kxScalar x = local.x() / cellWidth;
	const kxScalar z = local.z() / cellWidth;
	const int i = kxClamped(int(std::floor(x)), 1, fluid.getWidthNodes() - 2);
	const int j = kxClamped(int(std::floor(z)), 1, fluid.getLengthNodes() - 2);
	const kxScalar* ground = fluid.getGroundArray();
	const kxScalar g00 = ground[fluid.arrayIndex(i, j)];
	const kxScalar g10 = ground[fluid.arrayIndex(i + 1, j)];
	const kxScalar g01 = ground[fluid.arrayIndex(i, j + 1)];
	const kxScalar g11 = ground[fluid.arrayIndex(i + 1, j + 1)];
	// A cell's two triangles meet on the diagonal from (i + 1, j) to
	// (i, j + 1); over each, the plane's rise per cell along x and z.
	const bool nearTriangle = (x - kxScalar(i)) + (z - kxScalar(j)) <= kxScalar(1);
	const kxScalar riseX = nearTriangle ? g10 - g00 : g11 - g01;
	const kxScalar riseZ = nearTriangle ? g01 - g00 : g11 - g10;
	const kxVector3 normal(-riseX, cellWidth, -riseZ);
	return fluid.getWorldTransform().getBasis() * normal.normalized();
}
}  // namespace

kxHfFluidRigidDynamicsWorld::kxHfFluidRigidDynamicsWorld(kxDispatcher* dispatcher, kxBroadphaseInterface* pairCache,
														 kxConstraintSolver* constraintSolver,
														 kxCollisionConfiguration* collisionConfiguration)
	: kxDiscreteDynamicsWorld(dispatcher, pairCache, constraintSolver, collisionConfiguration),
	  m_fluidCollisionConfiguration(dynamic_cast<kxHfFluidRigidCollisionConfiguration*>(collisionConfiguration)),
	  m_bodyCouplingOn(false),
	  m_drawMode(kDrawGround),
	  m_bodyDrawMode(kBodyDrawWrappedShape)
{
}

kxHfFluidRigidDynamicsWorld::~kxHfFluidRigidDynamicsWorld()
{
	// The configuration may outlive the world: leave it uncoupled.
	if (m_bodyCouplingOn)
		m_fluidCollisionConfiguration->setBodyCoupling(nullptr);
}

void kxHfFluidRigidDynamicsWorld::setBodyCoupling(bool on)
{
	kxCollisionDispatcher* dispatcher = dynamic_cast<kxCollisionDispatcher*>(getDispatcher());
	if (on == m_bodyCouplingOn || !m_fluidCollisionConfiguration || !dispatcher)
		return;
	m_bodyCouplingOn = on;
	m_bodyCoupling.clear();
	m_fluidCollisionConfiguration->setBodyCoupling(on ? &m_bodyCoupling : nullptr);

	// Only the answers for fluid and buoyant shapes depend on the coupling.
	for (int i = 0; i < SHAPE_NUM_TYPES; i++)
	{
		const int fluidTypes[2] = {SHAPE_HF_FLUID, SHAPE_HF_FLUID_BUOYANT_CONVEX};
		for (const int fluidType : fluidTypes)
		{
			dispatcher->registerCollisionCreateFunc(
				i, fluidType, m_fluidCollisionConfiguration->getCollisionAlgorithmCreateFunc(i, fluidType));
			dispatcher->registerCollisionCreateFunc(
				fluidType, i, m_fluidCollisionConfiguration->getCollisionAlgorithmCreateFunc(fluidType, i));
		}
	}
	// Pairs keep their algorithm once made: drop those of fluids and buoyant
	// bodies, so that the next collision pass creates them anew.
	kxOverlappingPairCache* pairCache = getBroadphase()->getOverlappingPairCache();
	for (int i = 0; i < m_collisionObjects.size(); i++)
	{
		kxCollisionObject* object = m_collisionObjects[i];
		const int type = object->getCollisionShape()->getShapeType();
		if ((type == SHAPE_HF_FLUID || type == SHAPE_HF_FLUID_BUOYANT_CONVEX) && object->getBroadphaseHandle())
			pairCache->cleanProxyFromPairs(object->getBroadphaseHandle(), dispatcher);
	}
}

void kxHfFluidRigidDynamicsWorld::rayTest(const kxVector3& rayFromWorld, const kxVector3& rayToWorld,
										  RayResultCallback& resultCallback) const
{
	kxDiscreteDynamicsWorld::rayTest(rayFromWorld, rayToWorld, resultCallback);
	if (!m_bodyCouplingOn)
		return;
	// The broadphase's walk passes buoyant shapes over; test their wrapped
	// shapes here.
	kxTransform rayFrom, rayTo;
	rayFrom.setIdentity();
	rayFrom.setOrigin(rayFromWorld);
	rayTo.setIdentity();
	rayTo.setOrigin(rayToWorld);
	for (int i = 0; i < m_collisionObjects.size(); i++)
	{
		const kxCollisionObject* object = m_collisionObjects[i];
		const kxCollisionShape* shape = object->getCollisionShape();
		if (shape->getShapeType() != SHAPE_HF_FLUID_BUOYANT_CONVEX || !object->getBroadphaseHandle() ||
			!resultCallback.needsCollision(object->getBroadphaseHandle()))
			continue;
		rayTestSingle(rayFrom, rayTo, object, static_cast<const kxHfFluidBuoyantConvexShape*>(shape)->getConvexShape(),
					  object->getWorldTransform(), resultCallback);
	}
}

void kxHfFluidRigidDynamicsWorld::internalSingleStepSimulation(kxScalar timeStep)
{
	kxDiscreteDynamicsWorld::internalSingleStepSimulation(timeStep);
	if (m_bodyCouplingOn)
		for (int i = 0; i < m_hfFluids.size(); i++)
			m_bodyCoupling.handOver(m_hfFluids[i]);
	updateFluids(timeStep);
	solveFluidConstraints(timeStep);
}

bool kxHfFluidRigidDynamicsWorld::takesPartInContinuousCollision(const kxRigidBody* body) const
{
	if (m_bodyCouplingOn && body->getCollisionShape()->getShapeType() == SHAPE_HF_FLUID_BUOYANT_CONVEX)
		return body->getBroadphaseHandle() != nullptr;
	return kxDiscreteDynamicsWorld::takesPartInContinuousCollision(body);
}

void kxHfFluidRigidDynamicsWorld::sweepContinuousMotion(kxRigidBody* body, const kxTransform& predictedTrans,
														kxClosestNotMeConvexResultCallback& sweepResults)
{
	kxDiscreteDynamicsWorld::sweepContinuousMotion(body, predictedTrans, sweepResults);
	if (!m_bodyCouplingOn)
		return;
	// The body's own convex shape (a buoyant body's wrapped one) along the
	// base sweep's translation, against each fluid's ground.
	const kxCollisionShape* shape = body->getCollisionShape();
	if (shape->getShapeType() == SHAPE_HF_FLUID_BUOYANT_CONVEX)
		shape = static_cast<const kxHfFluidBuoyantConvexShape*>(shape)->getConvexShape();
	if (!shape->isConvex())
		return;
	const kxConvexShape* castShape = static_cast<const kxConvexShape*>(shape);
	const kxTransform& from = body->getWorldTransform();
	const kxTransform to(from.getBasis(), predictedTrans.getOrigin());
	const kxVector3 motion = to.getOrigin() - from.getOrigin();
	for (int i = 0; i < m_hfFluids.size(); i++)
	{
		kxHfFluid* fluid = m_hfFluids[i];
		if (!fluid->getBroadphaseHandle() || !sweepResults.needsCollision(fluid->getBroadphaseHandle()))
			continue;
		// The ground has the margin its discrete contacts give it.
		kxHfFluidGroundShape ground(fluid);
		ground.setMargin(fluid->getCollisionShape()->getMargin());
		kxClosestNotMeConvexResultCallback groundResults(body, from.getOrigin(), to.getOrigin(),
														 sweepResults.m_pairCache, sweepResults.m_dispatcher);
		groundResults.m_allowedPenetration = sweepResults.m_allowedPenetration;
		groundResults.m_closestHitFraction = sweepResults.m_closestHitFraction;
		objectQuerySingle(castShape, from, to, fluid, &ground, fluid->getWorldTransform(), groundResults, kxScalar(0));
		if (groundResults.m_hitCollisionObject != fluid)
			continue;
		// The solid is everything below the ground's surface, so the hit is
		// judged and answered along the face's normal. The sweep's own normal
		// tilts where it meets a triangle's edge: it stopped bodies sliding
		// over the ground and, at the ground's border, turned a fall into a
		// throw off the edge.
		const kxVector3 normal = groundFaceNormal(*fluid, groundResults.m_hitPointWorld);
		if (normal.dot(motion) >= -sweepResults.m_allowedPenetration)
			continue;
		sweepResults.m_closestHitFraction = groundResults.m_closestHitFraction;
		sweepResults.m_hitCollisionObject = fluid;
		// The impulse acts under the centre, as on a face meeting the ground:
		// at the single point the sweep reports (a corner, for a box landing
		// flat) it would set the body spinning instead of stopping it.
		const kxVector3 centreAtHit = from.getOrigin() + motion * groundResults.m_closestHitFraction;
		sweepResults.m_hitPointWorld = centreAtHit - normal * normal.dot(centreAtHit - groundResults.m_hitPointWorld);
		sweepResults.m_hitNormalWorld = normal;
	}
}

void kxHfFluidRigidDynamicsWorld::updateFluids(kxScalar timeStep)
{
	KX_PROFILE("updateFluids");
	for (int i = 0; i < m_hfFluids.size(); i++)
		m_hfFluids[i]->predictMotion(timeStep);
}

void kxHfFluidRigidDynamicsWorld::solveFluidConstraints(kxScalar) { KX_PROFILE("solve Fluid Contacts"); }

void kxHfFluidRigidDynamicsWorld::addHfFluid(kxHfFluid* fluid)
{
	m_hfFluids.push_back(fluid);
	addCollisionObject(fluid, kFluidFilterGroup, kFluidFilterMask);
}

void kxHfFluidRigidDynamicsWorld::removeHfFluid(kxHfFluid* fluid)
{
	m_hfFluids.remove(fluid);
	m_bodyCoupling.forgetFluid(fluid);
	removeCollisionObject(fluid);
}

void kxHfFluidRigidDynamicsWorld::debugDrawWorld()
{
	kxIDebugDraw* drawer = getDebugDrawer();
	if (drawer)
	{
		for (int i = 0; i < m_hfFluids.size(); i++)
		{
			if (m_drawMode == kDrawGround || m_drawMode == kDrawGroundAndVelocity)
				drawHfFluidGround(drawer, m_hfFluids[i]);
			if (m_drawMode == kDrawGroundAndVelocity)
				drawHfFluidVelocity(drawer, m_hfFluids[i]);
		}
		for (int i = 0; i < m_collisionObjects.size(); i++)
		{
			kxCollisionObject* object = m_collisionObjects[i];
			if (object->getCollisionShape()->getShapeType() != SHAPE_HF_FLUID_BUOYANT_CONVEX)
				continue;
			drawHfFluidBuoyantConvexShape(
				drawer, object, static_cast<kxHfFluidBuoyantConvexShape*>(object->getCollisionShape()), m_bodyDrawMode);
		}
	}
	kxDiscreteDynamicsWorld::debugDrawWorld();
}

void kxHfFluidRigidDynamicsWorld::drawHfFluidGround(kxIDebugDraw* drawer, kxHfFluid* fluid)
{
	const kxVector3& o = fluid->getWorldTransform().getOrigin();
	const kxScalar* ground = fluid->getGroundArray();
	auto groundPoint = [&](int i, int j) {
		return kxVector3(o.x() + fluid->widthPos(i), o.y() + ground[fluid->arrayIndex(i, j)],
						 o.z() + fluid->lengthPos(j));
	};
	for (int i = 1; i < fluid->getWidthNodes() - 1; i++)
	{
		for (int j = 1; j < fluid->getLengthNodes() - 1; j++)
		{
			drawer->drawTriangle(groundPoint(i, j), groundPoint(i + 1, j), groundPoint(i, j + 1), kGroundColor,
								 kGroundAlpha);
			drawer->drawTriangle(groundPoint(i + 1, j), groundPoint(i + 1, j + 1), groundPoint(i, j + 1), kGroundColor,
								 kGroundAlpha);
		}
	}
}

void kxHfFluidRigidDynamicsWorld::drawHfFluidVelocity(kxIDebugDraw* drawer, kxHfFluid* fluid)
{
	const kxVector3& o = fluid->getWorldTransform().getOrigin();
	const kxScalar* height = fluid->getHeightArray();
	const kxScalar* u = fluid->getVelocityUArray();
	const kxScalar* v = fluid->getVelocityVArray();
	const unsigned char* flags = fluid->getFlagsArray();
	for (int i = 1; i < fluid->getWidthNodes() - 1; i++)
	{
		for (int j = 1; j < fluid->getLengthNodes() - 1; j++)
		{
			const int index = fluid->arrayIndex(i, j);
			if (!flags[index])
				continue;
			const kxVector3 velocity(u[index], kxScalar(0), v[index]);
			if (velocity.isZero())
				continue;
			const kxVector3 from(o.x() + fluid->widthPos(i), o.y() + height[index] + kVelocityLineLift,
								 o.z() + fluid->lengthPos(j));
			drawer->drawLine(from, from + velocity / velocity.length(), kVelocityBaseColor, kVelocityTipColor);
		}
	}
}

void kxHfFluidRigidDynamicsWorld::drawHfFluidNormal(kxIDebugDraw* drawer, kxHfFluid* fluid)
{
	const kxVector3& o = fluid->getWorldTransform().getOrigin();
	const kxScalar* ground = fluid->getGroundArray();
	const kxScalar* eta = fluid->getEtaArray();
	for (int i = 0; i < fluid->getWidthNodes() - 1; i++)
	{
		for (int j = 0; j < fluid->getLengthNodes() - 1; j++)
		{
			const int index = fluid->arrayIndex(i, j);
			if (eta[index] < kDepthBoxMinDepth)
				continue;
			const kxVector3 boxMin(o.x() + fluid->widthPos(i), o.y() + ground[index], o.z() + fluid->lengthPos(j));
			const kxVector3 boxMax(o.x() + fluid->widthPos(i + 1), o.y() + ground[index] + eta[index],
								   o.z() + fluid->lengthPos(j + 1));
			drawer->drawBox(boxMin, boxMax, kDepthBoxColor);
		}
	}
}

void kxHfFluidRigidDynamicsWorld::drawHfFluidBuoyantConvexShape(kxIDebugDraw* drawer, kxCollisionObject* object,
																kxHfFluidBuoyantConvexShape* buoyantShape,
																int voxelDraw)
{
	const kxTransform& xform = object->getWorldTransform();
	if (voxelDraw != kBodyDrawWrappedShape)
	{
		const kxVector3* voxels = buoyantShape->getVoxelPositionsArray();
		for (int i = 0; i < buoyantShape->getNumVoxels(); i++)
			drawer->drawSphere(xform(voxels[i]), buoyantShape->getVoxelRadius(), kVoxelColor);
		return;
	}
	debugDrawObject(xform, buoyantShape->getConvexShape(), activationColor(object->getActivationState()));
}
