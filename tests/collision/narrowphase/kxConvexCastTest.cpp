#include "collision/narrowphase/kxConvexCast.h"
#include "collision/narrowphase/kxContinuousConvexCollision.h"
#include "collision/narrowphase/kxGjkConvexCast.h"
#include "collision/narrowphase/kxSubsimplexConvexCast.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/narrowphase/kxGjkEpaPenetrationDepthSolver.h"
#include "collision/shapes/kxSphereShape.h"
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"
#include "foundation/kxRecordingDebugDraw.h"
#include "collision/NarrowphaseTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using kxtest::pose;

namespace
{
enum CastKind
{
	SUBSIMPLEX,
	GJK,
	CONTINUOUS
};
const CastKind kAllCasts[] = {SUBSIMPLEX, GJK, CONTINUOUS};
const char* kCastNames[] = {"subsimplex", "gjk", "continuous"};
// Distance at which each cast stops advancing: 0.01 (squared 1e-4) for the
// sub-simplex cast, 0.001 for the others.
const kxScalar kStopDistance[] = {0.01f, 0.001f, 0.001f};

// A cast of the given kind on the stack, as the engine's callers build them.
struct Caster
{
	kxVoronoiSimplexSolver simplex;
	kxGjkEpaPenetrationDepthSolver epa;
	std::unique_ptr<kxConvexCast> cast;

	Caster(CastKind kind, const kxConvexShape* a, const kxConvexShape* b)
	{
		if (kind == SUBSIMPLEX)
			cast.reset(new kxSubsimplexConvexCast(a, b, &simplex));
		else if (kind == GJK)
			cast.reset(new kxGjkConvexCast(a, b, &simplex));
		else
			cast.reset(new kxContinuousConvexCollision(a, b, &simplex, &epa));
	}

	bool run(const kxTransform& fromA, const kxTransform& toA, const kxTransform& fromB, const kxTransform& toB,
			 kxConvexCast::CastResult& result)
	{
		return cast->calcTimeOfImpact(fromA, toA, fromB, toB, result);
	}
};

void expectNear(const kxVector3& a, const kxVector3& b, kxScalar tol)
{
	EXPECT_NEAR(a.x(), b.x(), tol);
	EXPECT_NEAR(a.y(), b.y(), tol);
	EXPECT_NEAR(a.z(), b.z(), tol);
}

const kxTransform kIdentity = kxTransform::getIdentity();
}  // namespace

TEST(kxConvexCast, PointCastAtAUnitBoxHitsItsFaceAtFourTenths)
{
	// The point travels 10 units and meets the face x = -1 after 4 of them.
	const kxSphereShape point(0);
	const kxBoxShape box(kxVector3(1, 1, 1));
	for (CastKind kind : kAllCasts)
	{
		Caster caster(kind, &point, &box);
		kxConvexCast::CastResult result;
		ASSERT_TRUE(caster.run(pose(kxVector3(-5, 0, 0)), pose(kxVector3(5, 0, 0)), kIdentity, kIdentity, result))
			<< kCastNames[kind];
		EXPECT_NEAR(result.m_fraction, 0.4f, kStopDistance[kind] / 10) << kCastNames[kind];
		expectNear(result.m_normal.normalized(), kxVector3(-1, 0, 0), kStopDistance[kind]);
		EXPECT_NEAR(result.m_hitPoint.x(), -1.0f, kStopDistance[kind]) << kCastNames[kind];
		EXPECT_LE(std::fabs(result.m_hitPoint.y()), 1.0f);
		EXPECT_LE(std::fabs(result.m_hitPoint.z()), 1.0f);
	}
}

TEST(kxConvexCast, MotionsThatNeverCloseInAreNoHit)
{
	const kxSphereShape sphere(0.5f);
	const kxBoxShape box(kxVector3(1, 1, 1));
	struct Case
	{
		const char* what;
		kxTransform fromA, toA, fromB, toB;
	};
	const Case cases[] = {
		{"moving away", pose(kxVector3(-3, 0, 0)), pose(kxVector3(-8, 0, 0)), kIdentity, kIdentity},
		{"passing beside", pose(kxVector3(-5, 2, 0)), pose(kxVector3(5, 2, 0)), kIdentity, kIdentity},
		{"stopping short", pose(kxVector3(-10, 0, 0)), pose(kxVector3(-5, 0, 0)), kIdentity, kIdentity},
		{"moving together", pose(kxVector3(-3, 0, 0)), pose(kxVector3(2, 1, 0)), kIdentity, pose(kxVector3(5, 1, 0))},
	};
	for (const Case& c : cases)
		for (CastKind kind : kAllCasts)
		{
			Caster caster(kind, &sphere, &box);
			kxConvexCast::CastResult result;
			EXPECT_FALSE(caster.run(c.fromA, c.toA, c.fromB, c.toB, result)) << c.what << " " << kCastNames[kind];
		}
}

TEST(kxConvexCast, FastSphereThroughAThinWallReportsTheFirstTouch)
{
	// Neither end pose overlaps the wall. The sphere (radius 0.5) first touches
	// the face x = -0.05 with its centre at -0.55: fraction 9.45 / 20.
	const kxSphereShape sphere(0.5f);
	const kxBoxShape wall(kxVector3(0.05f, 2, 2));
	for (CastKind kind : kAllCasts)
	{
		Caster caster(kind, &sphere, &wall);
		kxConvexCast::CastResult result;
		ASSERT_TRUE(
			caster.run(pose(kxVector3(-10, 0.3f, 0)), pose(kxVector3(10, 0.3f, 0)), kIdentity, kIdentity, result))
			<< kCastNames[kind];
		EXPECT_NEAR(result.m_fraction, 9.45f / 20, kStopDistance[kind] / 20) << kCastNames[kind];
		expectNear(result.m_normal.normalized(), kxVector3(-1, 0, 0), kStopDistance[kind]);
	}

	// The wall moving instead of the sphere: only the relative motion counts.
	Caster caster(GJK, &sphere, &wall);
	kxConvexCast::CastResult result;
	ASSERT_TRUE(caster.run(pose(kxVector3(0, 0.3f, 0)), pose(kxVector3(0, 0.3f, 0)), pose(kxVector3(10, 0, 0)),
						   pose(kxVector3(-10, 0, 0)), result));
	EXPECT_NEAR(result.m_fraction, 9.45f / 20, kStopDistance[GJK] / 20);
}

TEST(kxConvexCast, ContinuousCollisionFollowsARotatingBar)
{
	// A bar of half size (2, 0.1, 0.1) turns about z through 0.7 rad (less than
	// the per-step integration limit) towards a sphere of radius 0.1 at
	// (0, 1, 0). In the bar's frame the centre sits at height cos(angle), so
	// they touch when cos(angle) = 0.2.
	const kxBoxShape bar(kxVector3(2, 0.1f, 0.1f));
	const kxSphereShape ball(0.1f);
	const kxScalar contactAngle = std::acos(0.2f);
	const kxScalar startAngle = contactAngle - 0.35f;
	const kxTransform from = pose(kxVector3(0, 0, 0), kxQuaternion(kxVector3(0, 0, 1), -startAngle));
	const kxTransform to = pose(kxVector3(0, 0, 0), kxQuaternion(kxVector3(0, 0, 1), -startAngle - 0.7f));
	const kxTransform ballPose = pose(kxVector3(0, 1, 0));

	kxRecordingDebugDraw drawer;
	Caster caster(CONTINUOUS, &bar, &ball);
	kxConvexCast::CastResult result;
	result.m_debugDrawer = &drawer;
	ASSERT_TRUE(caster.run(from, to, ballPose, ballPose, result));
	EXPECT_NEAR(result.m_fraction, 0.5f, 2e-3f);
	// The contact is on the ball, below its centre along the bar's normal.
	EXPECT_NEAR(result.m_hitPoint.distance(ballPose.getOrigin()), 0.1f, 2e-3f);
	// Each advancement step draws its two markers.
	EXPECT_GT(drawer.lineCount(), 0);

	// At rest relative to each other: no motion, no hit.
	kxConvexCast::CastResult still;
	EXPECT_FALSE(caster.run(from, from, ballPose, ballPose, still));
}

TEST(kxConvexCast, FailedCastsLeaveTheCallersBestFractionAlone)
{
	const kxSphereShape sphere(0.5f);
	const kxBoxShape box(kxVector3(1, 1, 1));
	for (CastKind kind : kAllCasts)
	{
		Caster caster(kind, &sphere, &box);
		kxConvexCast::CastResult result;
		result.m_fraction = 0.25f;
		EXPECT_FALSE(caster.run(pose(kxVector3(-3, 0, 0)), pose(kxVector3(-8, 0, 0)), kIdentity, kIdentity, result));
		EXPECT_EQ(result.m_fraction, 0.25f) << kCastNames[kind];
	}
}
