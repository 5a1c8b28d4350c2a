// Every narrowphase query keeps its temporaries on the stack: a batch of
// detector calls, casts and algorithm steps allocates nothing, neither from
// the engine allocator nor through operator new. Only the dispatcher's own
// algorithm blocks (the per-triangle children of a concave pair) are counted
// separately, since a real dispatcher serves those from its pool.

#include "foundation/kxAlignedAllocator.h"
#include "collision/narrowphase/kxBoxBoxDetector.h"
#include "collision/shapes/kxBoxShape.h"
#include "collision/narrowphase/kxContinuousConvexCollision.h"
#include "collision/dispatch/kxConvexConcaveCollisionAlgorithm.h"
#include "collision/narrowphase/kxGjkConvexCast.h"
#include "collision/narrowphase/kxPointCollector.h"
#include "collision/shapes/kxSphereShape.h"
#include "collision/narrowphase/kxSphereTriangleDetector.h"
#include "collision/narrowphase/kxSubsimplexConvexCast.h"
#include "collision/shapes/kxTriangleShape.h"
#include "collision/NarrowphaseTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace
{
// Gates the count in operator new, so setup, teardown and gtest's own allocations stay out of it.
// Neither variable is synchronised, so the counted window must stay single-threaded.
bool gCountNews = false;
int gNews = 0;
}  // namespace

// Replaces the global allocator for the whole program this is linked into. The standard library's
// default array and nothrow forms forward here and are counted too; the forms taking
// std::align_val_t are not.
void* operator new(std::size_t size)
{
	if (gCountNews)
		++gNews;
	// malloc(0) may return null, which would be mistaken for exhaustion, so a zero-size request
	// asks for one byte.
	if (void* p = std::malloc(size ? size : 1))
		return p;
	throw std::bad_alloc();
}
// Both forms must be replaced along with operator new, since its memory comes from malloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using kxtest::Body;
using kxtest::pose;
using kxtest::TestDispatcher;
using kxtest::TriangleListShape;

TEST(kxNarrowphaseAllocation, QueriesAndStepsAllocateNothing)
{
	kxBoxShape boxShape(kxVector3(0.5f, 0.5f, 0.5f));
	kxBoxShape bigShape(kxVector3(2, 2, 2));
	kxSphereShape sphereShape(0.5f);
	kxTriangleShape triangleShape(kxVector3(-1, 0, -1), kxVector3(1, 0, -1), kxVector3(0, 0, 1));
	TriangleListShape meshShape;
	// Two triangles make a 4 by 4 square at y = 0, both wound so that their normals point to +y,
	// towards the box.
	meshShape.addTriangle(kxVector3(-2, 0, -2), kxVector3(-2, 0, 2), kxVector3(2, 0, -2));
	meshShape.addTriangle(kxVector3(2, 0, 2), kxVector3(2, 0, -2), kxVector3(-2, 0, 2));

	TestDispatcher dispatcher;
	// With half height 0.5 the bottom face lies at y = -0.01, just through the mesh plane; the
	// turn about y leaves that height unchanged.
	Body box(&boxShape, pose(kxVector3(0, 0.49f, 0), kxQuaternion(kxVector3(0, 1, 0), 0.3f)));
	Body mesh(&meshShape, pose(kxVector3(0, 0, 0)));
	// The ball reaches down to y = 1.9 and the big box up to 2, so they overlap by 0.1.
	Body ball(&sphereShape, pose(kxVector3(0, 2.4f, 0)));
	Body big(&bigShape, pose(kxVector3(0, 0, 0)));
	ball.object.setInterpolationWorldTransform(pose(kxVector3(0, -5, 0)));
	box.object.setInterpolationWorldTransform(pose(kxVector3(0, -5, 0)));

	// Algorithms and manifolds exist before the batch, as they do across steps.
	kxCollisionAlgorithmConstructionInfo ci(&dispatcher, nullptr);
	kxConvexConcaveCollisionAlgorithm::CreateFunc concaveFunc;
	kxCollisionAlgorithm* concave = concaveFunc.CreateCollisionAlgorithm(ci, &box.wrap, &mesh.wrap);
	kxCollisionAlgorithm* convex = dispatcher.findAlgorithm(&ball.wrap, &big.wrap);
	kxCollisionAlgorithm* boxes = dispatcher.findAlgorithm(&box.wrap, &big.wrap);
	// Runs one step of this pair ahead of the count, so whatever its first step sets up is not
	// charged to the batch.
	kxManifoldResult warmUp(&ball.wrap, &big.wrap);
	convex->processCollision(&ball.wrap, &big.wrap, kxDispatcherInfo(), &warmUp);

	const int alignedBefore = gNumAlignedAllocs;
	const int blocksBefore = dispatcher.m_algorithmAllocations;
	gNews = 0;
	gCountNews = true;
	for (int i = 0; i < 50; ++i)
	{
		kxDiscreteCollisionDetectorInterface::ClosestPointInput input;
		// The poses must follow the detector's argument order: A is the big box, B the small one.
		input.m_transformA = big.object.getWorldTransform();
		input.m_transformB = box.object.getWorldTransform();
		kxPointCollector sink;
		kxBoxBoxDetector(&bigShape, &boxShape).getClosestPoints(input, sink, nullptr);

		kxSphereTriangleDetector sphereTriangle(&sphereShape, &triangleShape, 0.02f);
		kxVector3 point;
		kxVector3 normal;
		kxScalar depth;
		// The centre is 0.3 above the triangle's face and the radius is 0.5, so this takes the
		// overlapping case, 0.2 deep.
		sphereTriangle.collide(kxVector3(0.1f, 0.3f, 0), point, normal, depth, 0.02f);

		kxVoronoiSimplexSolver simplex;
		kxConvexCast::CastResult r1;
		// The sphere meets the face at x = -2 when its centre is at -2.5, a fraction of 6.5 / 18,
		// about 0.36, so the cast has a real hit to find.
		kxSubsimplexConvexCast(&sphereShape, &bigShape, &simplex)
			.calcTimeOfImpact(pose(kxVector3(-9, 0, 0)), pose(kxVector3(9, 0, 0)), kxTransform::getIdentity(),
							  kxTransform::getIdentity(), r1);
		kxConvexCast::CastResult r2;
		kxGjkConvexCast(&sphereShape, &bigShape, &simplex)
			.calcTimeOfImpact(pose(kxVector3(-9, 0, 0)), pose(kxVector3(9, 0, 0)), kxTransform::getIdentity(),
							  kxTransform::getIdentity(), r2);
		kxConvexCast::CastResult r3;
		// Unlike the two casts above, the end pose is also turned by 0.5 radians, which adds
		// angular motion.
		kxContinuousConvexCollision(&sphereShape, &bigShape, &simplex, dispatcher.penetrationSolver())
			.calcTimeOfImpact(pose(kxVector3(-9, 0, 0)),
							  pose(kxVector3(9, 0, 0), kxQuaternion(kxVector3(0, 0, 1), 0.5f)),
							  kxTransform::getIdentity(), kxTransform::getIdentity(), r3);

		kxManifoldResult concaveResult(&box.wrap, &mesh.wrap);
		concave->processCollision(&box.wrap, &mesh.wrap, kxDispatcherInfo(), &concaveResult);
		concave->calculateTimeOfImpact(&box.object, &mesh.object, kxDispatcherInfo(), nullptr);
		kxManifoldResult convexResult(&ball.wrap, &big.wrap);
		convex->processCollision(&ball.wrap, &big.wrap, kxDispatcherInfo(), &convexResult);
		convex->calculateTimeOfImpact(&ball.object, &big.object, kxDispatcherInfo(), nullptr);
		kxManifoldResult boxResult(&box.wrap, &big.wrap);
		boxes->processCollision(&box.wrap, &big.wrap, kxDispatcherInfo(), &boxResult);
	}
	// Counting stops before the expectations, because gtest may allocate while reporting.
	gCountNews = false;

	EXPECT_EQ(gNews, 0);
	// Both counters are cumulative, so growth is compared: each aligned allocation must be matched
	// by one dispatcher algorithm block, and a single stray one makes the left side larger.
	EXPECT_EQ(gNumAlignedAllocs - alignedBefore, dispatcher.m_algorithmAllocations - blocksBefore);
	EXPECT_GT(dispatcher.m_algorithmAllocations, blocksBefore);  // the concave pair did run its children

	dispatcher.destroy(concave);
	dispatcher.destroy(convex);
	dispatcher.destroy(boxes);
}
