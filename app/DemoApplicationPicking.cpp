// DemoApplication: picking and dragging bodies with the mouse, shooting
// boxes from the eye, and creating bodies for the scenes.

#include "app/DemoApplication.h"

#include <cmath>

#include "collision/shapes/kxBoxShape.h"
#include "collision/dispatch/kxCollisionWorld.h"
#include "dynamics/kxDefaultMotionState.h"
#include "dynamics/kxDynamicsWorld.h"
#include "dynamics/kxGeneric6DofConstraint.h"
#include "dynamics/kxPoint2PointConstraint.h"
#include "dynamics/kxRigidBody.h"

kxRigidBody* pickedBody = nullptr;
bool use6Dof = false;
kxScalar mousePickClamping = kxScalar(30);
kxVector3 gOldPickingPos(0, 0, 0);
kxVector3 gHitPos(-1, -1, -1);
kxScalar gOldPickingDist = 0;

namespace
{
// The point-to-point pick joint pulls very weakly (its tau) with bounded impulses.
const kxScalar kPickTau = kxScalar(0.001);
// Softness and error reduction of the six locked coordinates of the other pick joint.
const kxScalar kPick6DofStopCfm = kxScalar(0.8);
const kxScalar kPick6DofStopErp = kxScalar(0.1);
const int kNumDofs = 6;
// Depth from which orthographic pick rays start.
const kxScalar kOrthoRayStartZ = kxScalar(-100);

// Shot boxes: half extents, mass, and their continuous-collision settings
// (sweep when moving more than the threshold per step, as a sphere of
// that radius).
const kxScalar kShootBoxHalfExtent = kxScalar(0.5);
const kxScalar kShootBoxMass = kxScalar(1);
const kxScalar kShootCcdMotionThreshold = kxScalar(0.5);
const kxScalar kShootCcdSweptSphereRadius = kxScalar(0.9);

// Unit direction from 'from' towards 'to', or false when there is none
// (the points coincide or are not finite), as with the eye on its target.
bool directionTowards(const kxVector3& from, const kxVector3& to, kxVector3& direction)
{
	const kxVector3 d = to - from;
	const kxScalar length2 = d.length2();
	if (!std::isfinite(length2) || length2 < KX_EPSILON)
		return false;
	direction = d / kxSqrt(length2);
	return true;
}
}  // namespace

kxRigidBody* DemoApplication::localCreateRigidBody(kxScalar mass, const kxTransform& startTransform,
												   kxCollisionShape* shape)
{
	if (!m_dynamicsWorld)
		return nullptr;

	kxVector3 localInertia(0, 0, 0);
	if (mass != kxScalar(0))
		shape->calculateLocalInertia(mass, localInertia);

	kxDefaultMotionState* motionState = new kxDefaultMotionState(startTransform);
	const kxRigidBodyConstructionInfo info(mass, motionState, shape, localInertia);
	kxRigidBody* body = new kxRigidBody(info);
	body->setContactProcessingThreshold(m_defaultContactProcessingThreshold);
	m_dynamicsWorld->addRigidBody(body);
	return body;
}

void DemoApplication::setShootBoxShape()
{
	if (m_shootBoxShape)
		return;
	kxBoxShape* box = new kxBoxShape(kxVector3(kShootBoxHalfExtent, kShootBoxHalfExtent, kShootBoxHalfExtent));
	box->initializePolyhedralFeatures();
	m_shootBoxShape = box;
}

void DemoApplication::shootBox(const kxVector3& destination)
{
	if (!m_dynamicsWorld)
		return;
	kxVector3 direction;
	if (!directionTowards(m_cameraPosition, destination, direction))
		return;

	const kxTransform start(kxQuaternion::getIdentity(), m_cameraPosition);
	setShootBoxShape();
	kxRigidBody* body = localCreateRigidBody(kShootBoxMass, start, m_shootBoxShape);
	body->setLinearFactor(kxVector3(1, 1, 1));
	body->getWorldTransform() = start;
	body->setLinearVelocity(direction * m_shootBoxInitialSpeed);
	body->setAngularVelocity(kxVector3(0, 0, 0));
	body->setCcdMotionThreshold(kShootCcdMotionThreshold);
	body->setCcdSweptSphereRadius(kShootCcdSweptSphereRadius);
}

void DemoApplication::pickBody(const kxVector3& rayTo)
{
	if (!m_dynamicsWorld)
		return;

	const kxVector3 rayFrom = m_ortho ? kxVector3(rayTo.x(), rayTo.y(), kOrthoRayStartZ) : m_cameraPosition;
	kxCollisionWorld::ClosestRayResultCallback rayCallback(rayFrom, rayTo);
	m_dynamicsWorld->rayTest(rayFrom, rayTo, rayCallback);
	if (!rayCallback.hasHit())
		return;
	kxRigidBody* body = kxRigidBody::upcast(const_cast<kxCollisionObject*>(rayCallback.m_collisionObject));
	if (!body || body->isStaticOrKinematicObject())
		return;

	// A press while a pick is still held (its release was lost) lets go of
	// the old one first, so that no joint is left behind in the world.
	removePickingConstraint();

	pickedBody = body;
	pickedBody->setActivationState(DISABLE_DEACTIVATION);
	const kxVector3 pickPos = rayCallback.m_hitPointWorld;
	const kxVector3 localPivot = body->getCenterOfMassTransform().inverse() * pickPos;

	if (!use6Dof)
	{
		// Held at the pick point of the fixed world.
		kxPoint2PointConstraint* p2p = new kxPoint2PointConstraint(*body, localPivot);
		m_dynamicsWorld->addConstraint(p2p, false);
		m_pickConstraint = p2p;
		p2p->m_setting.m_impulseClamp = mousePickClamping;
		p2p->m_setting.m_tau = kPickTau;
	}
	else
	{
		const kxTransform frameInBody(kxQuaternion::getIdentity(), localPivot);
		kxGeneric6DofConstraint* dof6 = new kxGeneric6DofConstraint(*body, frameInBody, false);
		const kxVector3 zero(0, 0, 0);
		dof6->setLinearLowerLimit(zero);
		dof6->setLinearUpperLimit(zero);
		dof6->setAngularLowerLimit(zero);
		dof6->setAngularUpperLimit(zero);
		m_dynamicsWorld->addConstraint(dof6, false);
		m_pickConstraint = dof6;
		for (int axis = 0; axis < kNumDofs; ++axis)
			dof6->setParam(STOP_CFM, kPick6DofStopCfm, axis);
		for (int axis = 0; axis < kNumDofs; ++axis)
			dof6->setParam(STOP_ERP, kPick6DofStopErp, axis);
	}
	use6Dof = !use6Dof;

	gOldPickingPos = rayTo;
	gHitPos = pickPos;
	gOldPickingDist = (pickPos - rayFrom).length();
}

void DemoApplication::dragPickedBody(int x, int y)
{
	if (!m_pickConstraint)
		return;

	kxGeneric6DofConstraint* dof6 = m_pickConstraint->getConstraintType() == D6_CONSTRAINT_TYPE
										? static_cast<kxGeneric6DofConstraint*>(m_pickConstraint)
										: nullptr;
	kxPoint2PointConstraint* p2p = dof6 ? nullptr : static_cast<kxPoint2PointConstraint*>(m_pickConstraint);
	const kxVector3 newRayTo = getRayTo(x, y);

	kxVector3 anchor;
	if (m_ortho)
	{
		// The anchor keeps its depth and follows the pointer across the view.
		anchor = dof6 ? dof6->getFrameOffsetA().getOrigin() : p2p->getPivotInB();
		anchor.setX(newRayTo.x());
		anchor.setY(newRayTo.y());
	}
	else
	{
		// The grabbed point keeps its distance from the eye.
		kxVector3 direction;
		if (!directionTowards(m_cameraPosition, newRayTo, direction))
			return;
		anchor = m_cameraPosition + direction * gOldPickingDist;
	}

	if (dof6)
		dof6->getFrameOffsetA().setOrigin(anchor);
	else
		p2p->setPivotB(anchor);
}

void DemoApplication::removePickingConstraint()
{
	if (!m_pickConstraint || !m_dynamicsWorld)
		return;
	m_dynamicsWorld->removeConstraint(m_pickConstraint);
	delete m_pickConstraint;
	m_pickConstraint = nullptr;
	pickedBody->forceActivationState(ACTIVE);
	pickedBody->setDeactivationTime(0);
	pickedBody = nullptr;
}
