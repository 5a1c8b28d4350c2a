#include "collision/dispatch/kxConvexConvexAlgorithm.h"

#include <new>

#include "foundation/kxQuaternion.h"
#include "foundation/kxMatrix3x3.h"
#include "collision/dispatch/kxCollisionObject.h"
#include "collision/dispatch/kxCollisionWorld.h"
#include "collision/shapes/kxConvexShape.h"
#include "collision/dispatch/kxDispatcher.h"
#include "collision/narrowphase/kxGjkConvexCast.h"
#include "collision/narrowphase/kxGjkPairDetector.h"
#include "collision/narrowphase/kxGjkEpaPenetrationDepthSolver.h"
#include "collision/dispatch/kxManifoldResult.h"
#include "collision/shapes/kxSphereShape.h"
#include "collision/narrowphase/kxSphereConvexDetector.h"
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"

bool disableCcd = false;

namespace
{
// Default multipoint settings of the creation function: off, and when turned
// on, only while the manifold holds fewer than three points.
const int kDefaultPerturbationIterations = 0;
const int kDefaultMinimumPointsPerturbationThreshold = 3;
// Largest tilt of a perturbed query (pi / 8).
const kxScalar kPerturbationAngleLimit = kxScalar(0.3926991);

// Polytopes and spheres (whose core is a point): GJK ends on them within a
// few iterations from any start, and where a face meets a face, the start
// decides which corner is reported. Such pairs keep the fixed start; a pair
// with a curved shape starts where its last query ended.
bool iteratesBriefly(const kxConvexShape* shape)
{
	return kxIsPolyhedralType(shape->getShapeType()) || shape->getShapeType() == SHAPE_SPHERE;
}

// Receives the points of a query made with one shape tilted, and moves each
// back onto the untilted shape before handing it on, so that the stored
// depth is the one of the true poses.
class kxPerturbedContactResult : public kxManifoldResult
{
public:
	kxPerturbedContactResult(kxManifoldResult* originalResult, const kxTransform& transformA,
							 const kxTransform& transformB, const kxTransform& unPerturbedTransform, bool perturbA)
		: m_originalManifoldResult(originalResult),
		  m_transformA(transformA),
		  m_transformB(transformB),
		  m_unPerturbedTransform(unPerturbedTransform),
		  m_perturbA(perturbA)
	{
	}

	// normalOnBInWorld from B towards A, pointInWorld on B (tilted poses).
	void addContactPoint(const kxVector3& normalOnBInWorld, const kxVector3& pointInWorld, kxScalar orgDepth) override
	{
		kxVector3 endPt;    // on A
		kxVector3 startPt;  // on B
		kxScalar newDepth;
		if (m_perturbA)
		{
			// The material point of the tilted A, carried back onto the true A.
			const kxVector3 endPtOrg = pointInWorld + normalOnBInWorld * orgDepth;
			endPt = (m_unPerturbedTransform * m_transformA.inverse())(endPtOrg);
			newDepth = (endPt - pointInWorld).dot(normalOnBInWorld);
			// The point on B facing it, so that B's point plus normal times
			// depth lands on A's point again.
			startPt = endPt - normalOnBInWorld * newDepth;
		}
		else
		{
			endPt = pointInWorld + normalOnBInWorld * orgDepth;
			startPt = (m_unPerturbedTransform * m_transformB.inverse())(pointInWorld);
			newDepth = (endPt - startPt).dot(normalOnBInWorld);
		}
		m_originalManifoldResult->addContactPoint(normalOnBInWorld, startPt, newDepth);
	}

private:
	kxManifoldResult* m_originalManifoldResult;
	kxTransform m_transformA;
	kxTransform m_transformB;
	kxTransform m_unPerturbedTransform;
	bool m_perturbA;
};
}  // namespace

kxConvexConvexAlgorithm::CreateFunc::CreateFunc(kxVoronoiSimplexSolver* simplexSolver,
												kxConvexPenetrationDepthSolver* pdSolver)
	: m_simplexSolver(simplexSolver),
	  m_pdSolver(pdSolver),
	  m_numPerturbationIterations(kDefaultPerturbationIterations),
	  m_minimumPointsPerturbationThreshold(kDefaultMinimumPointsPerturbationThreshold)
{
}

kxCollisionAlgorithm* kxConvexConvexAlgorithm::CreateFunc::CreateCollisionAlgorithm(
	kxCollisionAlgorithmConstructionInfo& ci, const kxCollisionObjectWrapper* body0Wrap,
	const kxCollisionObjectWrapper* body1Wrap)
{
	void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(kxConvexConvexAlgorithm));
	if (!mem)
		return nullptr;
	return new (mem) kxConvexConvexAlgorithm(ci.m_manifold, ci, body0Wrap, body1Wrap, m_simplexSolver, m_pdSolver,
											 m_numPerturbationIterations, m_minimumPointsPerturbationThreshold);
}

kxConvexConvexAlgorithm::kxConvexConvexAlgorithm(
	kxPersistentManifold* mf, const kxCollisionAlgorithmConstructionInfo& ci, const kxCollisionObjectWrapper* body0Wrap,
	const kxCollisionObjectWrapper* body1Wrap, kxVoronoiSimplexSolver* simplexSolver,
	kxConvexPenetrationDepthSolver* pdSolver, int numPerturbationIterations, int minimumPointsPerturbationThreshold)
	: kxActivatingCollisionAlgorithm(ci, body0Wrap, body1Wrap),
	  m_simplexSolver(simplexSolver),
	  m_pdSolver(pdSolver),
	  m_ownManifold(false),
	  m_manifoldPtr(mf),
	  m_lowLevelOfDetail(false),
	  m_numPerturbationIterations(numPerturbationIterations),
	  m_minimumPointsPerturbationThreshold(minimumPointsPerturbationThreshold),
	  m_lastSeparatingAxis(kxScalar(0), kxScalar(0), kxScalar(0)),
	  m_gjkEpa(dynamic_cast<kxGjkEpaPenetrationDepthSolver*>(pdSolver) != nullptr)
{
}

kxConvexConvexAlgorithm::~kxConvexConvexAlgorithm()
{
	if (m_ownManifold && m_manifoldPtr)
		m_dispatcher->releaseManifold(m_manifoldPtr);
}

void kxConvexConvexAlgorithm::processCollision(const kxCollisionObjectWrapper* body0Wrap,
											   const kxCollisionObjectWrapper* body1Wrap,
											   const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut)
{
	if (!m_manifoldPtr)
	{
		m_manifoldPtr = m_dispatcher->getNewManifold(body0Wrap->getCollisionObject(), body1Wrap->getCollisionObject());
		// A dispatcher out of manifolds may refuse one: skip the pair this step.
		if (!m_manifoldPtr)
			return;
		m_ownManifold = true;
	}
	resultOut->setPersistentManifold(m_manifoldPtr);

	const kxConvexShape* min0 = static_cast<const kxConvexShape*>(body0Wrap->getCollisionShape());
	const kxConvexShape* min1 = static_cast<const kxConvexShape*>(body1Wrap->getCollisionShape());

	kxDiscreteCollisionDetectorInterface::ClosestPointInput input;
	// Beyond the two margins plus the breaking threshold a point would be dropped anyway.
	const kxScalar maxDistance = min0->getMargin() + min1->getMargin() + m_manifoldPtr->getContactBreakingThreshold();
	input.m_maximumDistanceSquared = maxDistance * maxDistance;
	input.m_stackAlloc = dispatchInfo.m_stackAllocator;
	input.m_transformA = body0Wrap->getWorldTransform();
	input.m_transformB = body1Wrap->getWorldTransform();

	const bool closedForm = closestPoints(min0, min1, input, *resultOut, dispatchInfo.m_debugDraw);

	if (!closedForm && m_numPerturbationIterations &&
		resultOut->getPersistentManifold()->getNumContacts() < m_minimumPointsPerturbationThreshold)
		addPerturbedPoints(input, body0Wrap, body1Wrap, dispatchInfo, resultOut);

	if (m_ownManifold)
		resultOut->refreshContactPoints();
}

bool kxConvexConvexAlgorithm::closestPoints(const kxConvexShape* shapeA, const kxConvexShape* shapeB,
											const kxDiscreteCollisionDetectorInterface::ClosestPointInput& input,
											kxDiscreteCollisionDetectorInterface::Result& out, kxIDebugDraw* debugDraw)
{
	const bool sphereA = shapeA->getShapeType() == SHAPE_SPHERE;
	const bool sphereB = shapeB->getShapeType() == SHAPE_SPHERE;
	if (sphereA && kxSphereConvexDetector::covers(shapeB))
	{
		kxSphereConvexDetector detector(static_cast<const kxSphereShape*>(shapeA), shapeB);
		detector.getClosestPoints(input, out, debugDraw);
		return true;
	}
	if (sphereB && kxSphereConvexDetector::covers(shapeA))
	{
		// The detector takes the sphere as A: swap the poses and the result.
		kxDiscreteCollisionDetectorInterface::ClosestPointInput swapped = input;
		swapped.m_transformA = input.m_transformB;
		swapped.m_transformB = input.m_transformA;
		kxSphereConvexDetector detector(static_cast<const kxSphereShape*>(shapeB), shapeA);
		detector.getClosestPoints(swapped, out, debugDraw, true);
		return true;
	}
	const bool curved = !iteratesBriefly(shapeA) || !iteratesBriefly(shapeB);
	if (curved && m_gjkEpa)
	{
		kxGjkEpaSolver2::sResults results;
		const kxGjkEpaSolver2::eClosestPoints answer = kxGjkEpaSolver2::ClosestPoints(
			shapeA, input.m_transformA, shapeB, input.m_transformB, input.m_maximumDistanceSquared, m_memory, results);
		if (answer != kxGjkEpaSolver2::Unanswered)
		{
			gNumGjkChecks++;
			if (answer == kxGjkEpaSolver2::Reported)
			{
				if (results.status == kxGjkEpaSolver2::sResults::Penetrating)
					gNumDeepPenetrationChecks++;
				m_lastSeparatingAxis = input.m_transformA.getBasis() * results.normal;
				out.addContactPoint(m_lastSeparatingAxis, results.witnesses[1], results.distance);
			}
			return false;
		}
	}
	kxGjkPairDetector detector(shapeA, shapeB, m_simplexSolver, m_pdSolver);
	detector.setCachedSeparatingAxis(m_lastSeparatingAxis);
	detector.setWarmStart(curved);
	detector.getClosestPoints(input, out, debugDraw);
	m_lastSeparatingAxis = detector.getCachedSeparatingAxis();
	if (curved)
		m_memory.axis = m_lastSeparatingAxis * input.m_transformA.getBasis();
	return false;
}

void kxConvexConvexAlgorithm::addPerturbedPoints(kxDiscreteCollisionDetectorInterface::ClosestPointInput& input,
												 const kxCollisionObjectWrapper* body0Wrap,
												 const kxCollisionObjectWrapper* body1Wrap,
												 const kxDispatcherInfo& dispatchInfo, kxManifoldResult* resultOut)
{
	const kxConvexShape* min0 = static_cast<const kxConvexShape*>(body0Wrap->getCollisionShape());
	const kxConvexShape* min1 = static_cast<const kxConvexShape*>(body1Wrap->getCollisionShape());
	const kxVector3 sepNormalWorldSpace = m_lastSeparatingAxis;
	const kxScalar l2 = sepNormalWorldSpace.length2();
	if (l2 <= KX_EPSILON)
		return;
	// The axis is unit length after a reported point, so this is the contact normal.
	const kxVector3 normal = sepNormalWorldSpace * (kxScalar(1) / l2);
	kxVector3 v0;
	kxVector3 v1;
	kxPlaneSpace1(normal, v0, v1);

	// Tilt the shape with the smaller disc so that its surface moves
	// by about the breaking threshold.
	bool perturbeA = true;
	kxScalar perturbeAngle;
	const kxScalar radiusA = min0->getAngularMotionDisc();
	const kxScalar radiusB = min1->getAngularMotionDisc();
	if (radiusA < radiusB)
	{
		perturbeAngle = gContactBreakingThreshold / radiusA;
		perturbeA = true;
	}
	else
	{
		perturbeAngle = gContactBreakingThreshold / radiusB;
		perturbeA = false;
	}
	if (perturbeAngle > kPerturbationAngleLimit)
		perturbeAngle = kPerturbationAngleLimit;

	const kxTransform unPerturbedTransform = perturbeA ? input.m_transformA : input.m_transformB;

	kxGjkPairDetector gjkPairDetector(min0, min1, m_simplexSolver, m_pdSolver);
	for (int i = 0; i < m_numPerturbationIterations; ++i)
	{
		if (v0.length2() <= KX_EPSILON)
			continue;
		// Tilt about v0, with the tilt direction turned about the normal
		// in equal steps over the iterations.
		const kxQuaternion perturbeRot(v0, perturbeAngle);
		const kxScalar iterationAngle = kxScalar(i) * (KX_2_PI / kxScalar(m_numPerturbationIterations));
		const kxQuaternion rotq(normal, iterationAngle);
		const kxMatrix3x3 rotation(rotq.inverse() * perturbeRot * rotq);

		if (perturbeA)
		{
			input.m_transformA.setBasis(rotation * body0Wrap->getWorldTransform().getBasis());
			input.m_transformB = body1Wrap->getWorldTransform();
		}
		else
		{
			input.m_transformA = body0Wrap->getWorldTransform();
			input.m_transformB.setBasis(rotation * body1Wrap->getWorldTransform().getBasis());
		}

		kxPerturbedContactResult perturbedResultOut(resultOut, input.m_transformA, input.m_transformB,
													unPerturbedTransform, perturbeA);
		gjkPairDetector.getClosestPoints(input, perturbedResultOut, dispatchInfo.m_debugDraw);
	}
}

kxScalar kxConvexConvexAlgorithm::calculateTimeOfImpact(kxCollisionObject* col0, kxCollisionObject* col1,
														const kxDispatcherInfo&, kxManifoldResult*)
{
	// Objects that moved less than their motion threshold need no sweep.
	const kxScalar squareMot0 =
		(col0->getInterpolationWorldTransform().getOrigin() - col0->getWorldTransform().getOrigin()).length2();
	const kxScalar squareMot1 =
		(col1->getInterpolationWorldTransform().getOrigin() - col1->getWorldTransform().getOrigin()).length2();
	if (squareMot0 < col0->getCcdSquareMotionThreshold() && squareMot1 < col1->getCcdSquareMotionThreshold())
		return kxScalar(1);

	if (disableCcd)
		return kxScalar(1);

	// Objects whose own shape is not convex (a wrapper shape handed on by an
	// embedding algorithm) have nothing to cast.
	if (!col0->getCollisionShape()->isConvex() || !col1->getCollisionShape()->isConvex())
		return kxScalar(1);

	kxScalar resultFraction = kxScalar(1);

	// Casts one body's shape against a sphere of the other body's swept-sphere
	// radius, both over their step's motion, and lowers the hit fractions.
	auto sweep = [&](const kxConvexShape* shapeA, const kxConvexShape* shapeB)
	{
		kxConvexCast::CastResult result;
		kxVoronoiSimplexSolver voronoiSimplex;
		voronoiSimplex.setEqualVertexThreshold(VORONOI_DEFAULT_EQUAL_VERTEX_THRESHOLD);
		kxGjkConvexCast ccd(shapeA, shapeB, &voronoiSimplex);
		if (!ccd.calcTimeOfImpact(col0->getWorldTransform(), col0->getInterpolationWorldTransform(),
								  col1->getWorldTransform(), col1->getInterpolationWorldTransform(), result))
			return;
		if (col0->getHitFraction() > result.m_fraction)
			col0->setHitFraction(result.m_fraction);
		if (col1->getHitFraction() > result.m_fraction)
			col1->setHitFraction(result.m_fraction);
		if (resultFraction > result.m_fraction)
			resultFraction = result.m_fraction;
	};

	{
		const kxSphereShape sphere1(col1->getCcdSweptSphereRadius());
		sweep(static_cast<const kxConvexShape*>(col0->getCollisionShape()), &sphere1);
	}
	{
		const kxSphereShape sphere0(col0->getCcdSweptSphereRadius());
		sweep(&sphere0, static_cast<const kxConvexShape*>(col1->getCollisionShape()));
	}
	return resultFraction;
}

void kxConvexConvexAlgorithm::getAllContactManifolds(kxManifoldArray& manifoldArray)
{
	if (m_manifoldPtr && m_ownManifold)
		manifoldArray.push_back(m_manifoldPtr);
}
