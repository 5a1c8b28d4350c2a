#include "fluid/kxHfFluidBuoyantConvexShape.h"

#include <new>

#include "foundation/kxAlignedAllocator.h"
#include "foundation/kxMinMax.h"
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
// Parts per axis in which a piece of a voxel cell on the shape's surface is
// sampled.
const int kCellSamples = 3;
// Voxel cells wider than this (m) are split into kCoarseCellParts^3 pieces.
const kxScalar kMaxSampleSize = kxScalar(0.2);
const int kCoarseCellParts = 3;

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
	  m_convexShape(convexShape),
	  m_voxelCells(nullptr),
	  m_numVoxelCells(0),
	  m_cellVolume(kxScalar(0)),
	  m_cellBoundsMin(KX_LARGE_FLOAT, KX_LARGE_FLOAT, KX_LARGE_FLOAT),
	  m_cellBoundsMax(-KX_LARGE_FLOAT, -KX_LARGE_FLOAT, -KX_LARGE_FLOAT)
{
	m_shapeType = SHAPE_HF_FLUID_BUOYANT_CONVEX;
}

kxHfFluidBuoyantConvexShape::~kxHfFluidBuoyantConvexShape()
{
	kxAlignedFree(m_voxelPositions);
	kxAlignedFree(m_voxelCells);
}

void kxHfFluidBuoyantConvexShape::getAabb(const kxTransform& t, kxVector3& aabbMin, kxVector3& aabbMax) const
{
	m_convexShape->getAabb(t, aabbMin, aabbMax);
}

void kxHfFluidBuoyantConvexShape::setLocalScaling(const kxVector3& scaling) { m_convexShape->setLocalScaling(scaling); }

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
	kxAlignedFree(m_voxelCells);
	m_voxelCells = nullptr;
	m_numVoxelCells = 0;
	m_cellVolume = kxScalar(0);
	m_cellBoundsMin.setValue(KX_LARGE_FLOAT, KX_LARGE_FLOAT, KX_LARGE_FLOAT);
	m_cellBoundsMax.setValue(-KX_LARGE_FLOAT, -KX_LARGE_FLOAT, -KX_LARGE_FLOAT);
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
	computeVoxelCells(aabbMin, aabbMax, kxScalar(2) * radius + gap);

	m_volumePerVoxel = radius * radius * radius * kUnitSphereVolume;
	m_totalVolume = m_volumePerVoxel * kxScalar(m_numVoxels);
}

void kxHfFluidBuoyantConvexShape::computeVoxelCells(const kxVector3& aabbMin, const kxVector3& aabbMax, kxScalar step)
{
	if (m_numVoxels == 0)
		return;
	// Coarse cells are split so that the samples stay small against the body.
	const int parts = step > kMaxSampleSize ? kCoarseCellParts : 1;
	const int partsPerCell = parts * parts * parts;
	m_voxelCells = static_cast<VoxelCell*>(kxAlignedAlloc(sizeof(VoxelCell) * size_t(m_numVoxels * partsPerCell), 16));
	m_numVoxelCells = 0;

	const kxSphereShape point(kxScalar(0));
	kxVoronoiSimplexSolver simplex;
	simplex.setEqualVertexThreshold(kSimplexEqualVertexThreshold);
	auto inShape = [&](const kxVector3& p) { return sphereTouchesShape(*m_convexShape, point, p, simplex); };
	const kxScalar halfStep = step * kxScalar(0.5);
	for (int i = 0; i < m_numVoxels; i++)
	{
		const kxVector3& p = m_voxelPositions[i];
		kxVector3 cellMin, cellMax;
		for (int axis = 0; axis < 3; axis++)
		{
			cellMin[axis] = kxMax(p[axis] - halfStep, aabbMin[axis]);
			// The last lattice point of an axis takes the rest of the box.
			cellMax[axis] = p[axis] + step > aabbMax[axis] ? aabbMax[axis] : kxMin(p[axis] + halfStep, aabbMax[axis]);
		}
		const kxVector3 partSize = (cellMax - cellMin) / kxScalar(parts);
		for (int part = 0; part < partsPerCell; part++)
		{
			const kxVector3 index(kxScalar(part % parts), kxScalar((part / parts) % parts),
								  kxScalar(part / (parts * parts)));
			const kxVector3 lo = cellMin + partSize * index;
			const kxVector3 hi = lo + partSize;
			const kxScalar boxVolume = partSize.x() * partSize.y() * partSize.z();

			// A box whose corners all lie in the convex shape lies in it whole;
			// otherwise the midpoint rule over kCellSamples^3 parts gives the
			// volume inside and its centroid.
			bool whole = true;
			for (int corner = 0; corner < 8 && whole; corner++)
				whole = inShape(kxVector3((corner & 1) ? hi.x() : lo.x(), (corner & 2) ? hi.y() : lo.y(),
										  (corner & 4) ? hi.z() : lo.z()));
			int inside = kCellSamples * kCellSamples * kCellSamples;
			kxVector3 centroid = (lo + hi) * kxScalar(0.5);
			if (!whole)
			{
				inside = 0;
				kxVector3 sum(kxScalar(0), kxScalar(0), kxScalar(0));
				for (int sample = 0; sample < kCellSamples * kCellSamples * kCellSamples; sample++)
				{
					const kxVector3 fraction(
						(kxScalar(sample % kCellSamples) + kxScalar(0.5)) / kxScalar(kCellSamples),
						(kxScalar((sample / kCellSamples) % kCellSamples) + kxScalar(0.5)) / kxScalar(kCellSamples),
						(kxScalar(sample / (kCellSamples * kCellSamples)) + kxScalar(0.5)) / kxScalar(kCellSamples));
					const kxVector3 q = lo + partSize * fraction;
					if (!inShape(q))
						continue;
					inside++;
					sum += q;
				}
				if (inside == 0)
					continue;
				centroid = sum / kxScalar(inside);
			}
			VoxelCell* cell = new (&m_voxelCells[m_numVoxelCells++]) VoxelCell();
			cell->m_centre = centroid;
			cell->m_halfExtents = partSize * kxScalar(0.5);
			cell->m_volume = boxVolume * kxScalar(inside) / kxScalar(kCellSamples * kCellSamples * kCellSamples);
			cell->m_voxel = i;
			m_cellVolume += cell->m_volume;
			m_cellBoundsMin.setMin(cell->m_centre - cell->m_halfExtents);
			m_cellBoundsMax.setMax(cell->m_centre + cell->m_halfExtents);
		}
	}
}
