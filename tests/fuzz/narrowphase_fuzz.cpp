// Two convex shapes (box, sphere, the three cylinders or a triangle), their
// sizes and poses, and a motion of each, all drawn from the input. Every
// narrowphase query that pairs such shapes runs on them: the GJK closest
// points with the EPA fallback, the GJK-EPA distance and penetration
// queries, the box-box detector, the sphere-triangle and sphere-box or
// sphere-cylinder detectors, the convex-convex algorithm's query along the
// motion (each query starting from the axis the last one ended with) and
// the three convex casts; then the pair goes through a collision world along
// its motion, so the dispatcher's pair algorithm fills and refreshes a
// persistent manifold. Now and then a pose entry is not finite: every query
// must then report nothing. Whatever they report must be finite and within what
// the geometry allows; none may crash or loop for ever, and removing the
// objects must release the pair's manifold.

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "FuzzSupport.h"
#include "collision/narrowphase/kxBoxBoxDetector.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/dispatch/kxCollisionDispatcher.h"
#include "collision/dispatch/kxCollisionObject.h"
#include "collision/dispatch/kxCollisionWorld.h"
#include "collision/dispatch/kxConvexConvexAlgorithm.h"
#include "collision/narrowphase/kxContinuousConvexCollision.h"
#include "collision/shapes/kxCylinderShape.h"
#include "collision/shapes/kxCylinderShapeX.h"
#include "collision/shapes/kxCylinderShapeZ.h"
#include "collision/broadphase/kxDbvtBroadphase.h"
#include "collision/dispatch/kxDefaultCollisionConfiguration.h"
#include "collision/narrowphase/kxGjkConvexCast.h"
#include "collision/narrowphase/kxGjkEpa2.h"
#include "collision/narrowphase/kxGjkEpaPenetrationDepthSolver.h"
#include "collision/narrowphase/kxGjkPairDetector.h"
#include "collision/narrowphase/kxPersistentManifold.h"
#include "collision/shapes/kxSphereShape.h"
#include "collision/narrowphase/kxSphereConvexDetector.h"
#include "collision/narrowphase/kxSphereTriangleDetector.h"
#include "collision/narrowphase/kxSubsimplexConvexCast.h"
#include "collision/shapes/kxTriangleShape.h"
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"

namespace
{
// Sizes and distances stay within what a scene of this engine holds, so
// that single-precision rounding cannot pass for a fault.
const float kMinSize = 0.01f;
const float kMaxSize = 20.0f;
const float kMaxOffset = 40.0f;
const float kMaxMotion = 100.0f;
const float kMaxMargin = 0.2f;
const float kContactBreakingThreshold = 0.02f;
// Poses along the motion at which the collision world runs a detection pass.
const int kWorldPasses = 4;
// Slack for the bounds below: the iterative solvers stop at a relative
// accuracy of about 1e-4 of the sizes involved.
const float kRelativeSlack = 1e-3f;

enum ShapeKind
{
	KIND_BOX,
	KIND_SPHERE,
	KIND_CYLINDER_X,
	KIND_CYLINDER_Y,
	KIND_CYLINDER_Z,
	KIND_TRIANGLE,
	NUM_KINDS
};

using fuzzsupport::draw;
using fuzzsupport::drawRotation;
using fuzzsupport::drawVector;
using fuzzsupport::finite;

kxTransform drawPose(FuzzedDataProvider& in, const kxVector3& around, float reach)
{
	const kxQuaternion rotation = drawRotation(in);
	return kxTransform(rotation, around + drawVector(in, -reach, reach));
}

std::unique_ptr<kxConvexShape> drawShape(FuzzedDataProvider& in, int& kind)
{
	kind = in.ConsumeIntegralInRange<int>(0, NUM_KINDS - 1);
	std::unique_ptr<kxConvexShape> shape;
	switch (kind)
	{
		case KIND_BOX:
			shape.reset(new kxBoxShape(drawVector(in, kMinSize, kMaxSize)));
			break;
		case KIND_SPHERE:
			// Radius 0 is the point the ray and CCD casts use.
			shape.reset(new kxSphereShape(in.ConsumeBool() ? 0.0f : draw(in, kMinSize, kMaxSize)));
			break;
		case KIND_CYLINDER_X:
			shape.reset(new kxCylinderShapeX(drawVector(in, kMinSize, kMaxSize)));
			break;
		case KIND_CYLINDER_Y:
			shape.reset(new kxCylinderShape(drawVector(in, kMinSize, kMaxSize)));
			break;
		case KIND_CYLINDER_Z:
			shape.reset(new kxCylinderShapeZ(drawVector(in, kMinSize, kMaxSize)));
			break;
		default:
		{
			// Vertices anywhere in a box, so slivers and collinear or
			// coincident corners (degenerate mesh triangles) occur too.
			const kxVector3 p0 = drawVector(in, -kMaxSize, kMaxSize);
			const kxVector3 p1 = in.ConsumeBool() ? p0 : drawVector(in, -kMaxSize, kMaxSize);
			const kxVector3 p2 = drawVector(in, -kMaxSize, kMaxSize);
			shape.reset(new kxTriangleShape(p0, p1, p2));
			break;
		}
	}
	if (kind != KIND_SPHERE && in.ConsumeBool())
	{
		// Boxes and cylinders keep their outer size, so a margin beyond the
		// smallest half extent would turn the core inside out.
		float limit = kMaxMargin;
		if (kind != KIND_TRIANGLE)
		{
			kxVector3 aabbMin, aabbMax;
			shape->getAabb(kxTransform::getIdentity(), aabbMin, aabbMax);
			const kxVector3 half = (aabbMax - aabbMin) * 0.5f;
			limit = std::min(limit, std::min(half.x(), std::min(half.y(), half.z())));
		}
		shape->setMargin(draw(in, 0, limit));
	}
	return shape;
}

// World-frame bounding sphere of a placed shape (from its box, margin included).
void boundingSphere(const kxConvexShape& shape, const kxTransform& pose, kxVector3& center, float& radius)
{
	shape.getBoundingSphere(center, radius);
	center = pose(center);
}

struct Pair
{
	int kindA, kindB;
	std::unique_ptr<kxConvexShape> a, b;
	kxTransform poseA, poseB;
	kxTransform toA, toB;  // ends of the motions the casts sweep
	kxVector3 centerA, centerB;
	float radiusA, radiusB;

	// The deepest any two such shapes can overlap, and the farthest apart
	// their closest points can be.
	float maxDepth() const { return (radiusA + radiusB) * (1 + kRelativeSlack) + kRelativeSlack; }
	float maxDistance() const
	{
		return ((centerA - centerB).length() + radiusA + radiusB) * (1 + kRelativeSlack) + kRelativeSlack;
	}
	float slack() const { return kRelativeSlack * (radiusA + radiusB + (centerA - centerB).length()) + 1e-3f; }
};

const char* const kKindNames[NUM_KINDS] = {"box", "sphere", "cylinder x", "cylinder y", "cylinder z", "triangle"};

void printVector(const char* name, const kxVector3& v)
{
	fprintf(stderr, " %s (%.9g, %.9g, %.9g)", name, double(v.x()), double(v.y()), double(v.z()));
}

void describeShape(const char* side, int kind, const kxConvexShape& shape, const kxTransform& pose)
{
	fprintf(stderr, "  %s: %s margin %.9g", side, kKindNames[kind], double(shape.getMargin()));
	if (kind == KIND_BOX)
		printVector("half extents with margin", static_cast<const kxBoxShape&>(shape).getHalfExtentsWithMargin());
	else if (kind == KIND_SPHERE)
		fprintf(stderr, " radius %.9g", double(static_cast<const kxSphereShape&>(shape).getRadius()));
	else if (kind == KIND_TRIANGLE)
		for (int i = 0; i < 3; i++)
			printVector("vertex", *static_cast<const kxTriangleShape&>(shape).getVertexPtr(i));
	else
		printVector("half extents with margin", static_cast<const kxCylinderShape&>(shape).getHalfExtentsWithMargin());
	const kxQuaternion q = pose.getRotation();
	printVector("at", pose.getOrigin());
	// The quaternion read back from the basis; the basis rows follow.
	fprintf(stderr, " rotation (%.9g, %.9g, %.9g, %.9g)\n   ", double(q.x()), double(q.y()), double(q.z()),
			double(q.w()));
	for (int i = 0; i < 3; i++)
		printVector("row", pose.getBasis()[i]);
	fprintf(stderr, "\n");
}

// Says what went wrong and on which pair, then stops the run.
[[noreturn]] void fail(const Pair& pair, const char* format, ...)
{
	va_list args;
	va_start(args, format);
	fprintf(stderr, "narrowphase_fuzz: ");
	vfprintf(stderr, format, args);
	fprintf(stderr, "\n");
	va_end(args);
	describeShape("A", pair.kindA, *pair.a, pair.poseA);
	describeShape("B", pair.kindB, *pair.b, pair.poseB);
	describeShape("A moves to", pair.kindA, *pair.a, pair.toA);
	describeShape("B moves to", pair.kindB, *pair.b, pair.toB);
	abort();
}

void require(const Pair& pair, bool condition, const char* what)
{
	if (!condition)
		fail(pair, "%s", what);
}

void checkContact(const Pair& pair, const kxVector3& normal, const kxVector3& point, float distance, const char* who)
{
	if (!finite(normal) || !finite(point) || !std::isfinite(distance))
		fail(pair, "%s reported a non-finite contact", who);
	if (distance < -pair.maxDepth() || distance > pair.maxDistance())
		fail(pair, "%s reported distance %g outside [%g, %g]", who, double(distance), double(-pair.maxDepth()),
			 double(pair.maxDistance()));
}

// Keeps every reported point, checking each as it comes.
struct CheckingResult : public kxDiscreteCollisionDetectorInterface::Result
{
	const Pair& m_pair;
	const char* m_who;
	int m_count;
	CheckingResult(const Pair& pair, const char* who) : m_pair(pair), m_who(who), m_count(0) {}
	void setShapeIdentifiersA(int, int) override {}
	void setShapeIdentifiersB(int, int) override {}
	void addContactPoint(const kxVector3& normal, const kxVector3& point, kxScalar depth) override
	{
		checkContact(m_pair, normal, point, depth, m_who);
		m_count++;
	}
};

void runClosestPoints(const Pair& pair)
{
	kxVoronoiSimplexSolver simplex;
	kxGjkEpaPenetrationDepthSolver epa;
	kxGjkPairDetector detector(pair.a.get(), pair.b.get(), &simplex, &epa);
	kxDiscreteCollisionDetectorInterface::ClosestPointInput input;
	input.m_transformA = pair.poseA;
	input.m_transformB = pair.poseB;
	CheckingResult result(pair, "GJK closest points");
	detector.getClosestPoints(input, result, nullptr);
	require(pair, finite(detector.getCachedSeparatingAxis()), "GJK left a non-finite cached axis");
}

void runGjkEpa(const Pair& pair, const kxVector3& guess)
{
	kxGjkEpaSolver2::sResults results;
	if (kxGjkEpaSolver2::Distance(pair.a.get(), pair.poseA, pair.b.get(), pair.poseB, guess, results))
	{
		if (!finite(results.witnesses[0]) || !finite(results.witnesses[1]) || !finite(results.normal))
			fail(pair, "GJK-EPA distance: non-finite witnesses or normal");
		if (!std::isfinite(results.distance) || results.distance < -pair.slack() ||
			results.distance > pair.maxDistance())
			fail(pair, "GJK-EPA distance: separation %g out of range", double(results.distance));
	}
	if (kxGjkEpaSolver2::Penetration(pair.a.get(), pair.poseA, pair.b.get(), pair.poseB, guess, results))
	{
		if (!finite(results.witnesses[0]) || !finite(results.witnesses[1]) || !finite(results.normal))
			fail(pair, "GJK-EPA penetration: non-finite witnesses or normal");
		if (!std::isfinite(results.distance) || results.distance > pair.slack() || results.distance < -pair.maxDepth())
			fail(pair, "GJK-EPA penetration: depth %g out of range", double(results.distance));
	}
}

void runBoxBox(const Pair& pair)
{
	kxBoxBoxDetector detector(static_cast<const kxBoxShape*>(pair.a.get()),
							  static_cast<const kxBoxShape*>(pair.b.get()));
	kxDiscreteCollisionDetectorInterface::ClosestPointInput input;
	input.m_transformA = pair.poseA;
	input.m_transformB = pair.poseB;
	CheckingResult result(pair, "box-box detector");
	detector.getClosestPoints(input, result, nullptr);
	require(pair, result.m_count <= 4, "box-box detector reported more than four points");
}

void runSphereTriangle(const Pair& pair, bool swapped)
{
	const kxSphereShape* sphere = static_cast<const kxSphereShape*>(swapped ? pair.b.get() : pair.a.get());
	const kxTriangleShape* triangle = static_cast<const kxTriangleShape*>(swapped ? pair.a.get() : pair.b.get());
	kxSphereTriangleDetector detector(sphere, triangle, kContactBreakingThreshold);
	kxDiscreteCollisionDetectorInterface::ClosestPointInput input;
	input.m_transformA = swapped ? pair.poseB : pair.poseA;
	input.m_transformB = swapped ? pair.poseA : pair.poseB;
	CheckingResult result(pair, "sphere-triangle detector");
	detector.getClosestPoints(input, result, nullptr, swapped);
}

kxTransform along(const kxTransform& from, const kxTransform& to, float t);

void runSphereConvex(const Pair& pair, bool swapped)
{
	const kxSphereShape* sphere = static_cast<const kxSphereShape*>(swapped ? pair.b.get() : pair.a.get());
	const kxConvexShape* convex = swapped ? pair.a.get() : pair.b.get();
	kxSphereConvexDetector detector(sphere, convex);
	kxDiscreteCollisionDetectorInterface::ClosestPointInput input;
	input.m_transformA = swapped ? pair.poseB : pair.poseA;
	input.m_transformB = swapped ? pair.poseA : pair.poseB;
	CheckingResult result(pair, "sphere-convex detector");
	detector.getClosestPoints(input, result, nullptr, swapped);
	require(pair, result.m_count <= 1, "sphere-convex detector reported more than one point");
}

// The convex-convex algorithm's query at points along the motion, keeping
// its axis from one query to the next. Leaves the pair at its start poses.
void runPairQueries(Pair& pair)
{
	kxVoronoiSimplexSolver simplex;
	kxGjkEpaPenetrationDepthSolver epa;
	const kxCollisionAlgorithmConstructionInfo ci;
	kxConvexConvexAlgorithm algorithm(nullptr, ci, nullptr, nullptr, &simplex, &epa, 0, 0);
	const kxTransform startA = pair.poseA, startB = pair.poseB;
	for (int step = 0; step < kWorldPasses; step++)
	{
		const float t = float(step) / float(kWorldPasses - 1);
		pair.poseA = along(startA, pair.toA, t);
		pair.poseB = along(startB, pair.toB, t);
		boundingSphere(*pair.a, pair.poseA, pair.centerA, pair.radiusA);
		boundingSphere(*pair.b, pair.poseB, pair.centerB, pair.radiusB);
		kxDiscreteCollisionDetectorInterface::ClosestPointInput input;
		input.m_transformA = pair.poseA;
		input.m_transformB = pair.poseB;
		CheckingResult result(pair, "convex-convex query");
		algorithm.closestPoints(pair.a.get(), pair.b.get(), input, result, nullptr);
		require(pair, result.m_count <= 1, "convex-convex query reported more than one point");
	}
	pair.poseA = startA;
	pair.poseB = startB;
	boundingSphere(*pair.a, pair.poseA, pair.centerA, pair.radiusA);
	boundingSphere(*pair.b, pair.poseB, pair.centerB, pair.radiusB);
}

// Whether the closed-form sphere detector covers the pair, and which way round.
bool sphereConvexPair(const Pair& pair, bool& swapped)
{
	swapped = pair.kindB == KIND_SPHERE && pair.kindA != KIND_SPHERE;
	const int other = swapped ? pair.kindA : pair.kindB;
	const int sphere = swapped ? pair.kindB : pair.kindA;
	return sphere == KIND_SPHERE && other != KIND_SPHERE && other != KIND_TRIANGLE;
}

// A pose with one entry not finite: nothing may be reported, the GJK-EPA
// queries fail.
void runNonFinite(Pair& pair, FuzzedDataProvider& in)
{
	const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
							-std::numeric_limits<float>::infinity()};
	kxTransform& pose = in.ConsumeBool() ? pair.poseA : pair.poseB;
	const int entry = in.ConsumeIntegralInRange<int>(0, 11);
	const float value = values[in.ConsumeIntegralInRange<int>(0, 2)];
	if (entry < 9)
		pose.getBasis()[entry / 3][entry % 3] = value;
	else
		pose.getOrigin()[entry - 9] = value;

	kxVoronoiSimplexSolver simplex;
	kxGjkEpaPenetrationDepthSolver epa;
	kxDiscreteCollisionDetectorInterface::ClosestPointInput input;
	input.m_transformA = pair.poseA;
	input.m_transformB = pair.poseB;
	CheckingResult result(pair, "query at a non-finite pose");
	kxGjkPairDetector detector(pair.a.get(), pair.b.get(), &simplex, &epa);
	detector.getClosestPoints(input, result, nullptr);
	const kxCollisionAlgorithmConstructionInfo ci;
	kxConvexConvexAlgorithm algorithm(nullptr, ci, nullptr, nullptr, &simplex, &epa, 0, 0);
	algorithm.closestPoints(pair.a.get(), pair.b.get(), input, result, nullptr);
	require(pair, result.m_count == 0, "a query at a non-finite pose reported a point");
	kxGjkEpaSolver2::sResults results;
	require(pair,
			!kxGjkEpaSolver2::Distance(pair.a.get(), pair.poseA, pair.b.get(), pair.poseB, kxVector3(1, 0, 0), results),
			"GJK-EPA distance answered at a non-finite pose");
	require(
		pair,
		!kxGjkEpaSolver2::Penetration(pair.a.get(), pair.poseA, pair.b.get(), pair.poseB, kxVector3(1, 0, 0), results),
		"GJK-EPA penetration answered at a non-finite pose");
}

void runCasts(const Pair& pair, float allowedPenetration)
{
	kxVoronoiSimplexSolver simplex;
	kxGjkEpaPenetrationDepthSolver epa;
	kxSubsimplexConvexCast subsimplex(pair.a.get(), pair.b.get(), &simplex);
	kxGjkConvexCast gjk(pair.a.get(), pair.b.get(), &simplex);
	kxContinuousConvexCollision continuous(pair.a.get(), pair.b.get(), &simplex, &epa);
	kxConvexCast* casts[] = {&subsimplex, &gjk, &continuous};
	const char* names[] = {"sub-simplex cast", "GJK cast", "continuous cast"};
	for (int i = 0; i < 3; i++)
	{
		kxConvexCast::CastResult result;
		result.m_fraction = 1;
		result.m_allowedPenetration = allowedPenetration;
		if (!casts[i]->calcTimeOfImpact(pair.poseA, pair.toA, pair.poseB, pair.toB, result))
			continue;
		if (!std::isfinite(result.m_fraction) || result.m_fraction < 0 || result.m_fraction > 1 ||
			!finite(result.m_normal) || !finite(result.m_hitPoint))
			fail(pair, "%s hit at fraction %g with a bad normal or point (allowed penetration %g)", names[i],
				 double(result.m_fraction), double(allowedPenetration));
	}
}
// One collision world for the whole run: building the configuration's pools
// for every input would cost more than the queries.
struct SharedWorld
{
	kxDefaultCollisionConfiguration configuration;
	kxCollisionDispatcher dispatcher;
	kxDbvtBroadphase broadphase;
	kxCollisionWorld world;
	SharedWorld() : dispatcher(&configuration), world(&dispatcher, &broadphase, &configuration) {}
};

SharedWorld& sharedWorld()
{
	static SharedWorld* shared = new SharedWorld;
	return *shared;
}

kxTransform along(const kxTransform& from, const kxTransform& to, float t)
{
	kxVector3 origin;
	origin.setInterpolate3(from.getOrigin(), to.getOrigin(), t);
	return kxTransform(t < 0.5f ? from.getBasis() : to.getBasis(), origin);
}

void runInWorld(Pair& pair)
{
	SharedWorld& shared = sharedWorld();
	kxCollisionObject objectA, objectB;
	objectA.setCollisionShape(pair.a.get());
	objectB.setCollisionShape(pair.b.get());
	objectA.setCollisionFlags(0);
	objectB.setCollisionFlags(0);
	objectA.setWorldTransform(pair.poseA);
	objectB.setWorldTransform(pair.poseB);
	shared.world.addCollisionObject(&objectA);
	shared.world.addCollisionObject(&objectB);
	const kxTransform startA = pair.poseA, startB = pair.poseB;
	for (int pass = 0; pass < kWorldPasses; pass++)
	{
		const float t = float(pass) / float(kWorldPasses - 1);
		pair.poseA = along(startA, pair.toA, t);
		pair.poseB = along(startB, pair.toB, t);
		objectA.setWorldTransform(pair.poseA);
		objectB.setWorldTransform(pair.poseB);
		boundingSphere(*pair.a, pair.poseA, pair.centerA, pair.radiusA);
		boundingSphere(*pair.b, pair.poseB, pair.centerB, pair.radiusB);
		shared.world.performDiscreteCollisionDetection();
		for (int m = 0; m < shared.dispatcher.getNumManifolds(); m++)
		{
			const kxPersistentManifold* manifold = shared.dispatcher.getManifoldByIndexInternal(m);
			require(pair, manifold->getNumContacts() <= 4, "manifold holds more than four points");
			for (int c = 0; c < manifold->getNumContacts(); c++)
			{
				const kxManifoldPoint& point = manifold->getContactPoint(c);
				if (!finite(point.m_normalWorldOnB) || !finite(point.getPositionWorldOnB()) ||
					!std::isfinite(point.getDistance()))
					fail(pair, "manifold point %d of %d is not finite (pass %d)", c, manifold->getNumContacts(), pass);
				// On the first pass every point is fresh from the pair
				// algorithm. Later a kept point is only re-measured along its
				// stored normal, so after a jump through the other shape it
				// may claim any depth: the manifold's rule, not a bad query.
				if (pass == 0)
					checkContact(pair, point.m_normalWorldOnB, point.getPositionWorldOnB(), point.getDistance(),
								 "pair algorithm");
			}
		}
	}
	shared.world.removeCollisionObject(&objectA);
	shared.world.removeCollisionObject(&objectB);
	require(pair, shared.dispatcher.getNumManifolds() == 0, "a manifold outlived its pair");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	FuzzedDataProvider in(data, size);
	Pair pair;
	pair.a = drawShape(in, pair.kindA);
	pair.b = drawShape(in, pair.kindB);
	pair.poseA = drawPose(in, kxVector3(0, 0, 0), kMaxOffset);
	// B is placed near A, so that touching and overlapping pairs are common.
	pair.poseB = drawPose(in, pair.poseA.getOrigin(), in.ConsumeBool() ? 1.0f : kMaxOffset);
	boundingSphere(*pair.a, pair.poseA, pair.centerA, pair.radiusA);
	boundingSphere(*pair.b, pair.poseB, pair.centerB, pair.radiusB);
	const kxVector3 guess = drawVector(in, -1, 1);
	pair.toA = drawPose(in, pair.poseA.getOrigin(), kMaxMotion);
	pair.toB = in.ConsumeBool() ? pair.poseB : drawPose(in, pair.poseB.getOrigin(), kMaxMotion);
	const float allowedPenetration = draw(in, 0, 0.1f);

	if (in.ConsumeProbability<float>() < 0.05f)
	{
		runNonFinite(pair, in);
		return 0;
	}

	runClosestPoints(pair);
	runGjkEpa(pair, guess);
	bool swapped;
	if (sphereConvexPair(pair, swapped))
		runSphereConvex(pair, swapped);
	runPairQueries(pair);
	if (pair.kindA == KIND_BOX && pair.kindB == KIND_BOX)
		runBoxBox(pair);
	if (pair.kindA == KIND_SPHERE && pair.kindB == KIND_TRIANGLE)
		runSphereTriangle(pair, false);
	if (pair.kindA == KIND_TRIANGLE && pair.kindB == KIND_SPHERE)
		runSphereTriangle(pair, true);
	runCasts(pair, allowedPenetration);
	runInWorld(pair);
	return 0;
}
