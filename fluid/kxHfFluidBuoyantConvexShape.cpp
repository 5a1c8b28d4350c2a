#include "fluid/kxHfFluidBuoyantConvexShape.h"

#include <new>

#include "foundation/kxAlignedAllocator.h"
#include "collision/shapes/kxConvexShape.h"
#include "collision/shapes/kxSphereShape.h"
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"

namespace
{
const kxScalar kDefaultFloatyness = kxScalar(1.5);
// Volume of a unit sphere, 4 pi / 3.
const kxScalar kUnitSphereVolume = kxScalar(4.1887903);
const kxScalar kSimplexEqualVertexThreshold = kxScalar(0.0001);
// The closest point counts as the origin when its squared length falls below
// this fraction of the simplex's largest squared vertex length.
const kxScalar kOriginReachedRelError2 = kxScalar(1.0e-6);
// Largest finite float: the first iteration always makes progress.
const kxScalar kLargestFloat = kxScalar(3.4028235e38);

// Boolean GJK on the Minkowski difference shape - sphere, both with their
// margins: true when the sphere centred at 'centre' touches or overlaps the
// shape (both at the identity rotation, the shape at the origin).
bool sphereTouchesShape(const kxConvexShape& shape, const kxConvexShape& sphere, const kxVector3& centre,
						kxVoronoiSimplexSolver& simplex)
{
	simplex.reset();
	// Both origins are shifted by the midpoint of the two, which keeps the
	// coordinates of the difference small.
	const kxVector3 offset = centre * kxScalar(0.5);
	const kxVector3 shapeOrigin = -offset;
	const kxVector3 sphereOrigin = centre - offset;

	kxVector3 v(kxScalar(1), kxScalar(0), kxScalar(0));
	kxScalar bestDistance2 = kLargestFloat;
	for (;;)
	{
		// w is the support point of the difference in direction -v.
		const kxVector3 p = shape.localGetSupportingVertex(-v) + shapeOrigin;
		const kxVector3 q = sphere.localGetSupportingVertex(v) + sphereOrigin;
		const kxVector3 w = p - q;
		// A plane normal to v separates the difference from the origin.
		if (v.dot(w) > kxScalar(0))
			return false;
		if (simplex.inSimplex(w))
			return false;
		simplex.addVertex(w, p, q);
		if (!simplex.closest(v))
			return false;
		const kxScalar distance2 = v.length2();
		// No more progress: converged at a positive distance.
		if (bestDistance2 - distance2 <= bestDistance2 * KX_EPSILON)
			return false;
		// A full simplex encloses the origin.
		if (simplex.fullSimplex())
			return true;
		if (distance2 <= kOriginReachedRelError2 * simplex.maxVertex())
			return true;
		bestDistance2 = distance2;
	}
}
}  // namespace

kxHfFluidBuoyantConvexShape::kxHfFluidBuoyantConvexShape(kxConvexShape* convexShape)
	: m_floatyness(kDefaultFloatyness),
	  m_radius(kxScalar(0)),
	  m_totalVolume(kxScalar(0)),
	  m_volumePerVoxel(kxScalar(0)),
	  m_numVoxels(0),
	  m_voxelPositions(nullptr),
	  m_convexShape(convexShape)
{
	m_shapeType = SHAPE_HF_FLUID_BUOYANT_CONVEX;
}

kxHfFluidBuoyantConvexShape::~kxHfFluidBuoyantConvexShape() { kxAlignedFree(m_voxelPositions); }

void kxHfFluidBuoyantConvexShape::getAabb(const kxTransform& t, kxVector3& aabbMin, kxVector3& aabbMax) const
{
	m_convexShape->getAabb(t, aabbMin, aabbMax);
}

void kxHfFluidBuoyantConvexShape::setLocalScaling(const kxVector3& scaling)
{
	m_convexShape->setLocalScaling(scaling);
}

const kxVector3& kxHfFluidBuoyantConvexShape::getLocalScaling() const { return m_convexShape->getLocalScaling(); }

void kxHfFluidBuoyantConvexShape::calculateLocalInertia(kxScalar mass, kxVector3& inertia) const
{
	m_convexShape->calculateLocalInertia(mass, inertia);
}

void kxHfFluidBuoyantConvexShape::setMargin(kxScalar margin) { m_convexShape->setMargin(margin); }

kxScalar kxHfFluidBuoyantConvexShape::getMargin() const { return m_convexShape->getMargin(); }

void kxHfFluidBuoyantConvexShape::generateShape(kxScalar radius, kxScalar gap)
{
	kxVector3 aabbMin, aabbMax;
	getAabb(kxTransform::getIdentity(), aabbMin, aabbMax);

	// A regenerated shape drops its previous voxels.
	kxAlignedFree(m_voxelPositions);
	m_voxelPositions = nullptr;
	m_numVoxels = 0;
	m_radius = radius;

	const kxSphereShape sphere(radius);
	kxVoronoiSimplexSolver simplex;
	simplex.setEqualVertexThreshold(kSimplexEqualVertexThreshold);

	const int maxVoxels = kVoxelLatticeSteps * kVoxelLatticeSteps * kVoxelLatticeSteps;
	kxVector3* accepted = static_cast<kxVector3*>(kxAlignedAlloc(sizeof(kxVector3) * size_t(maxVoxels), 16));

	for (int a = 0; a < kVoxelLatticeSteps; a++)
	{
		for (int b = 0; b < kVoxelLatticeSteps; b++)
		{
			for (int c = 0; c < kVoxelLatticeSteps; c++)
			{
				const kxVector3 p(aabbMin.x() + radius * kxScalar(2 * a) + gap * kxScalar(a),
								  aabbMin.y() + radius * kxScalar(2 * b) + gap * kxScalar(b),
								  aabbMin.z() + radius * kxScalar(2 * c) + gap * kxScalar(c));
				const bool inBox = p.x() >= aabbMin.x() && p.x() <= aabbMax.x() && p.y() >= aabbMin.y() &&
								   p.y() <= aabbMax.y() && p.z() >= aabbMin.z() && p.z() <= aabbMax.z();
				if (!inBox)
					continue;
				if (sphereTouchesShape(*m_convexShape, sphere, p, simplex))
					new (&accepted[m_numVoxels++]) kxVector3(p);
			}
		}
	}

	if (m_numVoxels > 0)
	{
		m_voxelPositions = static_cast<kxVector3*>(kxAlignedAlloc(sizeof(kxVector3) * size_t(m_numVoxels), 16));
		for (int i = 0; i < m_numVoxels; i++)
			new (&m_voxelPositions[i]) kxVector3(accepted[i]);
	}
	kxAlignedFree(accepted);

	m_volumePerVoxel = radius * radius * radius * kUnitSphereVolume;
	m_totalVolume = m_volumePerVoxel * kxScalar(m_numVoxels);
}
