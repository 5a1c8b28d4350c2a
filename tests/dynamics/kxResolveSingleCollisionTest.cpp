#include <gtest/gtest.h>

#include "dynamics/kxContactSolverInfo.h"
#include "dynamics/kxResolveSingleCollision.h"
#include "dynamics/kxRigidBody.h"

namespace
{
kxRigidBody makeBody(kxScalar mass, const kxVector3& origin, const kxVector3& velocity)
{
	kxRigidBodyConstructionInfo info(mass, nullptr, nullptr, kxVector3(0.5f, 0.5f, 0.5f));
	info.m_startWorldTransform.setOrigin(origin);
	kxRigidBody body(info);
	body.setLinearVelocity(velocity);
	return body;
}
}  // namespace

TEST(kxResolveSingleCollisionTest, SeparatingBodyGetsNothing)
{
	kxRigidBody body = makeBody(2.0f, kxVector3(0, 1, 0), kxVector3(0, 1, 0));
	kxCollisionObject ground;
	kxContactSolverInfo info;
	const kxScalar impulse = resolveSingleCollision(&body, &ground, kxVector3(0, 0, 0), kxVector3(0, 1, 0), info, 0.0f);
	EXPECT_EQ(impulse, 0.0f);
	EXPECT_EQ(body.getLinearVelocity(), kxVector3(0, 1, 0));
	EXPECT_EQ(body.getAngularVelocity(), kxVector3(0, 0, 0));
}

TEST(kxResolveSingleCollisionTest, ApproachingBodyLosesItsNormalSpeedAtTheContact)
{
	// Hit off-centre, so part of the impulse turns the body; the contact
	// point's normal speed still ends at exactly 0 (restitution product 0).
	kxRigidBody body = makeBody(2.0f, kxVector3(0, 1, 0), kxVector3(0.3f, -2, 0));
	kxCollisionObject ground;
	ground.setRestitution(0.7f);  // the body's restitution is 0
	kxContactSolverInfo info;
	const kxVector3 contact(0.5f, 0, 0.25f);
	const kxVector3 normal(0, 1, 0);
	const kxScalar impulse = resolveSingleCollision(&body, &ground, contact, normal, info, 0.0f);
	EXPECT_GT(impulse, 0.0f);
	const kxVector3 r = contact - body.getWorldTransform().getOrigin();
	EXPECT_NEAR(normal.dot(body.getVelocityInLocalPoint(r)), 0.0f, 1e-5f);
	EXPECT_NEAR(body.getLinearVelocity().x(), 0.3f, 1e-6f);  // no friction

	// A head-on hit needs exactly mass x speed.
	kxRigidBody straight = makeBody(2.0f, kxVector3(0, 1, 0), kxVector3(0, -2, 0));
	EXPECT_NEAR(resolveSingleCollision(&straight, &ground, kxVector3(0, 0, 0), normal, info, 0.0f), 4.0f, 1e-5f);
	EXPECT_NEAR(straight.getLinearVelocity().y(), 0.0f, 1e-6f);
}

TEST(kxResolveSingleCollisionTest, PenetrationAddsErpCorrectionAndMomentumIsShared)
{
	// Two equal bodies meeting head-on: the impulse stops the approach and
	// pushes them apart at erp * depth / dt, with total momentum unchanged.
	kxRigidBody a = makeBody(1.0f, kxVector3(0, 1, 0), kxVector3(0, -1, 0));
	kxRigidBody b = makeBody(1.0f, kxVector3(0, -1, 0), kxVector3(0, 1, 0));
	kxContactSolverInfo info;
	info.m_timeStep = 0.1f;
	const kxScalar depth = 0.05f;
	resolveSingleCollision(&a, &b, kxVector3(0, 0, 0), kxVector3(0, 1, 0), info, -depth);
	const kxScalar separation = a.getLinearVelocity().y() - b.getLinearVelocity().y();
	EXPECT_NEAR(separation, 0.2f * depth / 0.1f, 1e-5f);
	EXPECT_NEAR(a.getLinearVelocity().y() + b.getLinearVelocity().y(), 0.0f, 1e-6f);
}
