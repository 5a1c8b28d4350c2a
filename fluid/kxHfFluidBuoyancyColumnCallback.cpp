#include "fluid/kxHfFluidBuoyancyColumnCallback.h"

#include <cmath>
#include <new>

#include "foundation/kxAlignedAllocator.h"
#include "foundation/kxAssert.h"
#include "foundation/kxMinMax.h"
#include "dynamics/kxRigidBody.h"
#include "fluid/kxHfFluidBuoyantConvexShape.h"

namespace
{
// A sleeping body is woken when buoyancy and weight differ by more than this
// fraction of its weight (the water under it has moved).
const kxScalar kWakeImbalance = kxScalar(0.01);
// Below this speed (m/s) a body balanced by the water may fall asleep.
const kxScalar kRestSpeed = kxScalar(0.01);

// Column (or row) holding world coordinate x of a grid starting at origin,
// clamped to [-1, nodes] before the conversion so that any finite or
// infinite value gives a valid int.
int cellOf(kxScalar x, kxScalar origin, kxScalar cellWidthInv, int nodes)
{
	const kxScalar cell = kxClamped((x - origin) * cellWidthInv, kxScalar(-1), kxScalar(nodes));
	return cell == cell ? int(std::floor(cell)) : -1;
}

// A body's samples all lying this far above the water near it are surely dry:
// far above the rounding of world heights, so no sample the walk would find
// wet is ever skipped.
const kxScalar kDrySkipMargin = kxScalar(1e-3);

// Highest surface (world y) of the wet columns within one column of the
// body's box, a ring wider than the columns its walk visits; -KX_LARGE_FLOAT
// above the fluid's origin when none is wet.
kxScalar highestWetLevel(const kxHfFluid& fluid, const kxRigidBody& body, kxScalar cellWidthInv)
{
	kxVector3 aabbMin, aabbMax;
	body.getAabb(aabbMin, aabbMax);
	const kxVector3& o = fluid.getWorldTransform().getOrigin();
	const int w = fluid.getWidthNodes();
	const int l = fluid.getLengthNodes();
	const int i0 = kxMax(0, cellOf(aabbMin.x(), o.x(), cellWidthInv, w) - 1);
	const int i1 = kxMin(w - 1, cellOf(aabbMax.x(), o.x(), cellWidthInv, w) + 1);
	const int j0 = kxMax(0, cellOf(aabbMin.z(), o.z(), cellWidthInv, l) - 1);
	const int j1 = kxMin(l - 1, cellOf(aabbMax.z(), o.z(), cellWidthInv, l) + 1);
	const kxScalar* height = fluid.getHeightArray();
	const unsigned char* flags = fluid.getFlagsArray();
	kxScalar level = -KX_LARGE_FLOAT;
	for (int j = j0; j <= j1; j++)
		for (int i = i0; i <= i1; i++)
		{
			const int k = fluid.arrayIndex(i, j);
			if (flags[k])
				level = kxMax(level, height[k]);
		}
	return o.y() + level;
}
}  // namespace

kxHfFluidBuoyancyColumnCallback::kxHfFluidBuoyancyColumnCallback(kxRigidBody* body, const kxHfFluid* fluid,
																 kxScalar* displacedVolume, kxScalar density,
																 kxScalar dragRate, kxScalar timeStep)
	: m_body(body),
	  m_displacedVolume(displacedVolume),
	  m_buoyancyPerVolume(kxScalar(0)),
	  m_dragPerVolume(kxScalar(0)),
	  m_timeStep(timeStep),
	  m_numSamples(0),
	  m_samples(nullptr),
	  m_firstSample(nullptr),
	  m_columnMin(0),
	  m_rowMin(0),
	  m_rangeColumns(0),
	  m_rangeRows(0),
	  m_submergedVolume(kxScalar(0)),
	  m_buoyancyImpulse(kxScalar(0), kxScalar(0), kxScalar(0)),
	  m_linearImpulse(kxScalar(0), kxScalar(0), kxScalar(0)),
	  m_angularImpulse(kxScalar(0), kxScalar(0), kxScalar(0))
{
	KX_ASSERT(body->getCollisionShape()->getShapeType() == SHAPE_HF_FLUID_BUOYANT_CONVEX);
	const kxHfFluidBuoyantConvexShape* shape =
		static_cast<const kxHfFluidBuoyantConvexShape*>(body->getCollisionShape());
	const kxScalar fluidDensity = shape->getFloatyness() * density;
	// Archimedes: the weight of the water displaced, over the step; the
	// fluid's gravity is negative, so the impulse points up.
	m_buoyancyPerVolume = -fluid->getGravity() * fluidDensity * timeStep;
	m_dragPerVolume = dragRate * fluidDensity * timeStep;

	const int numVoxels = shape->getNumVoxelCells();
	const kxHfFluidBuoyantConvexShape::VoxelCell* cells = shape->getVoxelCellsArray();
	if (numVoxels == 0 || !cells)
		return;

	const kxTransform& xform = body->getWorldTransform();
	const kxVector3& up = xform.getBasis().getRow(1);
	const kxVector3& o = fluid->getWorldTransform().getOrigin();
	const kxScalar cellWidthInv = kxScalar(1) / fluid->getCellWidth();
	const int widthNodes = fluid->getWidthNodes();
	const int lengthNodes = fluid->getLengthNodes();

	// No sample reaches below the turned box of all cells' slabs. When that
	// lies above the water near the body, nothing is submerged: no samples
	// are built, and apply() hands out the zero impulses the walk would sum.
	const kxVector3& boundsMin = shape->getCellBoundsMin();
	const kxVector3& boundsMax = shape->getCellBoundsMax();
	const kxVector3 boundsHalf = (boundsMax - boundsMin) * kxScalar(0.5);
	const kxScalar lowestBottom =
		xform((boundsMin + boundsMax) * kxScalar(0.5)).y() -
		(kxFabs(up.x()) * boundsHalf.x() + kxFabs(up.y()) * boundsHalf.y() + kxFabs(up.z()) * boundsHalf.z());
	if (highestWetLevel(*fluid, *body, cellWidthInv) + kDrySkipMargin < lowestBottom)
		return;

	m_samples = static_cast<Sample*>(kxAlignedAlloc(sizeof(Sample) * size_t(numVoxels), 16));
	// Per sample: its row, then its bin; and its column.
	int* key = static_cast<int*>(kxAlignedAlloc(sizeof(int) * size_t(numVoxels) * 2, 16));
	int* column = key + numVoxels;
	int columnMax = 0, rowMax = 0;
	for (int k = 0; k < numVoxels; k++)
	{
		const kxHfFluidBuoyantConvexShape::VoxelCell& cell = cells[k];
		if (cell.m_volume <= kxScalar(0))
			continue;
		Sample* sample = new (&m_samples[m_numSamples]) Sample();
		sample->m_centre = xform(cell.m_centre);
		// Height of the turned cell: its extents projected on the world's up axis.
		sample->m_halfHeight = kxFabs(up.x()) * cell.m_halfExtents.x() + kxFabs(up.y()) * cell.m_halfExtents.y() +
							   kxFabs(up.z()) * cell.m_halfExtents.z();
		sample->m_volume = cell.m_volume;
		const int i = cellOf(sample->m_centre.x(), o.x(), cellWidthInv, widthNodes);
		const int j = cellOf(sample->m_centre.z(), o.z(), cellWidthInv, lengthNodes);
		if (m_numSamples == 0)
		{
			m_columnMin = columnMax = i;
			m_rowMin = rowMax = j;
		}
		m_columnMin = kxMin(m_columnMin, i);
		columnMax = kxMax(columnMax, i);
		m_rowMin = kxMin(m_rowMin, j);
		rowMax = kxMax(rowMax, j);
		column[m_numSamples] = i;
		key[m_numSamples] = j;
		m_numSamples++;
	}

	// Counting sort of the samples by column of the body's range.
	m_rangeColumns = m_numSamples ? columnMax - m_columnMin + 1 : 0;
	m_rangeRows = m_numSamples ? rowMax - m_rowMin + 1 : 0;
	const int numBins = m_rangeColumns * m_rangeRows;
	m_firstSample = static_cast<int*>(kxAlignedAlloc(sizeof(int) * size_t(numBins + 1), 16));
	for (int c = 0; c <= numBins; c++)
		m_firstSample[c] = 0;
	for (int s = 0; s < m_numSamples; s++)
	{
		key[s] = (column[s] - m_columnMin) + (key[s] - m_rowMin) * m_rangeColumns;
		m_firstSample[key[s] + 1]++;
	}
	for (int c = 0; c < numBins; c++)
		m_firstSample[c + 1] += m_firstSample[c];
	Sample* sorted = static_cast<Sample*>(kxAlignedAlloc(sizeof(Sample) * size_t(kxMax(m_numSamples, 1)), 16));
	int* cursor = static_cast<int*>(kxAlignedAlloc(sizeof(int) * size_t(kxMax(numBins, 1)), 16));
	for (int c = 0; c < numBins; c++)
		cursor[c] = m_firstSample[c];
	for (int s = 0; s < m_numSamples; s++)
		new (&sorted[cursor[key[s]]++]) Sample(m_samples[s]);
	kxAlignedFree(cursor);
	kxAlignedFree(m_samples);
	kxAlignedFree(key);
	m_samples = sorted;
}

kxHfFluidBuoyancyColumnCallback::~kxHfFluidBuoyancyColumnCallback()
{
	kxAlignedFree(m_samples);
	kxAlignedFree(m_firstSample);
}

bool kxHfFluidBuoyancyColumnCallback::processColumn(kxHfFluid* fluid, int i, int j)
{
	const int ci = i - m_columnMin;
	const int cj = j - m_rowMin;
	if (ci < 0 || cj < 0 || ci >= m_rangeColumns || cj >= m_rangeRows)
		return true;
	const int bin = ci + cj * m_rangeColumns;
	if (m_firstSample[bin] == m_firstSample[bin + 1])
		return true;

	const int k = fluid->arrayIndex(i, j);
	const int w = fluid->getWidthNodes();
	const kxScalar level = fluid->getWorldTransform().getOrigin().y() + fluid->getHeightArray()[k];
	// The water's velocity at the column's centre: the mean of its faces.
	const kxScalar scale = fluid->getHorizontalVelocityScale();
	const kxScalar* u = fluid->getVelocityUArray();
	const kxScalar* v = fluid->getVelocityVArray();
	const kxVector3 waterVelocity(scale * kxScalar(0.5) * (u[k] + u[k + 1]), kxScalar(0),
								  scale * kxScalar(0.5) * (v[k] + v[k + w]));
	const kxVector3& centreOfMass = m_body->getCenterOfMassPosition();
	const kxVector3& linearFactor = m_body->getLinearFactor();

	kxScalar columnVolume = kxScalar(0);
	for (int s = m_firstSample[bin]; s < m_firstSample[bin + 1]; s++)
	{
		const Sample& sample = m_samples[s];
		const kxScalar bottom = sample.m_centre.y() - sample.m_halfHeight;
		const kxScalar height = kxScalar(2) * sample.m_halfHeight;
		const kxScalar fraction = height > kxScalar(0) ? kxClamped((level - bottom) / height, kxScalar(0), kxScalar(1))
													   : (level >= sample.m_centre.y() ? kxScalar(1) : kxScalar(0));
		const kxScalar volume = sample.m_volume * fraction;
		if (volume <= kxScalar(0))
			continue;
		columnVolume += volume;

		const kxVector3 r = sample.m_centre - centreOfMass;
		const kxVector3 buoyancy(kxScalar(0), m_buoyancyPerVolume * volume, kxScalar(0));
		const kxVector3 drag = (waterVelocity - m_body->getVelocityInLocalPoint(r)) * (m_dragPerVolume * volume);
		const kxVector3 impulse = buoyancy + drag;
		m_buoyancyImpulse += buoyancy;
		m_linearImpulse += impulse;
		m_angularImpulse += r.cross(impulse * linearFactor);
	}
	m_displacedVolume[k] += columnVolume;
	m_submergedVolume += columnVolume;
	return true;
}

void kxHfFluidBuoyancyColumnCallback::apply()
{
	if (m_body->getInvMass() == kxScalar(0))
		return;
	const kxVector3 weightImpulse = m_body->getGravity() * (m_timeStep / m_body->getInvMass());
	const bool balanced = (m_linearImpulse + weightImpulse).length() <= kWakeImbalance * weightImpulse.length();
	if (!m_body->isActive())
	{
		if (balanced)
			return;
		m_body->activate();
	}
	// A body still moving in the water, or not yet where the water carries
	// its weight, does not fall asleep.
	if (!balanced || m_body->getLinearVelocity().length2() > kRestSpeed * kRestSpeed)
		m_body->setDeactivationTime(kxScalar(0));
	m_body->applyCentralImpulse(m_linearImpulse);
	m_body->applyTorqueImpulse(m_angularImpulse);
}
