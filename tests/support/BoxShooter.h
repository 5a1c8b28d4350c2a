#ifndef BOX_SHOOTER_H
#define BOX_SHOOTER_H

// Fires boxes into a scene host's world the way the demo framework's right
// click does, without a window: a unit-mass cube of half size 0.5 starting
// at the eye with identity rotation, moving at the shot speed towards a
// destination, with the framework's continuous-collision settings (motion
// threshold 0.5, swept sphere radius 0.9). The box shape goes into the
// host's shape list, so the host deletes it with the others.
//
// Shared by the stress test and the stress benchmark.

#include <cmath>

#include "collision/shapes/kxBoxShape.h"
#include "collision/dispatch/kxDispatcher.h"
#include "collision/narrowphase/kxPersistentManifold.h"
#include "dynamics/kxRigidBody.h"
#include "fluid/kxHfFluidRigidDynamicsWorld.h"
#include "fluid/scenes/kxHfFluidSceneHost.h"

namespace kxtest
{
// The framework's shot: speed 40 by default, '+' and '-' change it by 10.
const kxScalar kDefaultShotSpeed = kxScalar(40);
const kxScalar kShotBoxHalfSize = kxScalar(0.5);
const kxScalar kShotCcdMotionThreshold = kxScalar(0.5);
const kxScalar kShotCcdSweptSphereRadius = kxScalar(0.9);
// The host's ground: a 400 x 3 x 400 box whose top is at y = -10.5.
const kxScalar kGroundTopY = kxScalar(-10.5);
const kxScalar kGroundHalfExtentXZ = kxScalar(200);

class BoxShooter
{
public:
	explicit BoxShooter(kxHfFluidSceneHost& host) : m_host(host), m_seed(1)
	{
		m_box = new kxBoxShape(kxVector3(kShotBoxHalfSize, kShotBoxHalfSize, kShotBoxHalfSize));
		host.getCollisionShapes().push_back(m_box);
	}

	kxRigidBody* shoot(const kxVector3& eye, const kxVector3& destination, kxScalar speed)
	{
		kxTransform start;
		start.setIdentity();
		start.setOrigin(eye);
		kxRigidBody* body = m_host.localCreateRigidBody(kxScalar(1), start, m_box);
		body->setLinearFactor(kxVector3(1, 1, 1));
		body->setWorldTransform(start);
		body->setLinearVelocity((destination - eye).normalized() * speed);
		body->setAngularVelocity(kxVector3(0, 0, 0));
		body->setCcdMotionThreshold(kShotCcdMotionThreshold);
		body->setCcdSweptSphereRadius(kShotCcdSweptSphereRadius);
		return body;
	}

	// A point on the ground's top within halfWidth of the origin, from a
	// fixed pseudo-random sequence (rand() stays untouched for the scenes).
	kxVector3 groundTarget(kxScalar halfWidth)
	{
		const kxScalar x = (next() * 2 - 1) * halfWidth;
		const kxScalar z = (next() * 2 - 1) * halfWidth;
		return kxVector3(x, kGroundTopY, z);
	}

private:
	// Uniform in [0, 1), from a 32-bit linear congruential sequence.
	kxScalar next()
	{
		m_seed = m_seed * 1664525u + 1013904223u;
		return kxScalar(m_seed >> 8) / kxScalar(1 << 24);
	}

	kxHfFluidSceneHost& m_host;
	kxBoxShape* m_box;
	unsigned int m_seed;
};

// Contact points held by all manifolds of the world's dispatcher.
inline int countContacts(kxHfFluidRigidDynamicsWorld& world)
{
	kxDispatcher* dispatcher = world.getDispatcher();
	int contacts = 0;
	for (int i = 0; i < dispatcher->getNumManifolds(); i++)
		contacts += dispatcher->getManifoldByIndexInternal(i)->getNumContacts();
	return contacts;
}
}  // namespace kxtest

#endif
