#include "fluid/kxHfFluidBodyCoupling.h"

#include "foundation/kxAlignedAllocator.h"
#include "foundation/kxMinMax.h"
#include "dynamics/kxRigidBody.h"
#include "fluid/kxHfFluid.h"
#include "fluid/kxHfFluidBuoyancyColumnCallback.h"

// The scenes' bodies weigh 1 and are 0.5 to 100 m^3 large: at twice their
// mass per m^3 even the smallest (the shot box, floatyness 1.5) floats.
const kxScalar kxHfFluidBodyCoupling::kDefaultDensity = kxScalar(2);
// Bobbing of a floating body dies out within a few seconds.
const kxScalar kxHfFluidBodyCoupling::kDefaultDragRate = kxScalar(2);
// With the fluid's default volume displacement scale (0.5) a quarter of each
// change forms the crater: enough for visible waves, little enough that the
// body does not sink into its own crater.
const kxScalar kxHfFluidBodyCoupling::kCraterShare = kxScalar(0.5);

kxHfFluidBodyCoupling::kxHfFluidBodyCoupling() : m_density(kDefaultDensity), m_dragRate(kDefaultDragRate) {}

kxHfFluidBodyCoupling::~kxHfFluidBodyCoupling() { clear(); }

void kxHfFluidBodyCoupling::release(FluidColumns& columns)
{
	kxAlignedFree(columns.m_held);
	kxAlignedFree(columns.m_displaced);
	columns.m_held = columns.m_displaced = nullptr;
}

void kxHfFluidBodyCoupling::clear()
{
	for (int f = 0; f < m_fluids.size(); f++)
		release(m_fluids[f]);
	m_fluids.clear();
}

void kxHfFluidBodyCoupling::forgetFluid(const kxHfFluid* fluid)
{
	for (int f = 0; f < m_fluids.size(); f++)
	{
		if (m_fluids[f].m_fluid != fluid)
			continue;
		release(m_fluids[f]);
		m_fluids.swap(f, m_fluids.size() - 1);
		m_fluids.pop_back();
		return;
	}
}

const kxHfFluidBodyCoupling::FluidColumns* kxHfFluidBodyCoupling::find(const kxHfFluid* fluid) const
{
	for (int f = 0; f < m_fluids.size(); f++)
		if (m_fluids[f].m_fluid == fluid)
			return &m_fluids[f];
	return nullptr;
}

kxHfFluidBodyCoupling::FluidColumns& kxHfFluidBodyCoupling::columnsOf(const kxHfFluid* fluid)
{
	FluidColumns* columns = const_cast<FluidColumns*>(find(fluid));
	if (!columns)
	{
		FluidColumns fresh;
		fresh.m_fluid = fluid;
		fresh.m_numCells = 0;
		fresh.m_held = fresh.m_displaced = nullptr;
		m_fluids.push_back(fresh);
		columns = &m_fluids[m_fluids.size() - 1];
	}
	// A re-dimensioned grid starts afresh, as its columns do.
	const int numCells = fluid->getWidthNodes() * fluid->getLengthNodes();
	if (columns->m_numCells != numCells)
	{
		release(*columns);
		columns->m_numCells = numCells;
		columns->m_held = static_cast<kxScalar*>(kxAlignedAlloc(sizeof(kxScalar) * size_t(numCells), 16));
		columns->m_displaced = static_cast<kxScalar*>(kxAlignedAlloc(sizeof(kxScalar) * size_t(numCells), 16));
		for (int k = 0; k < numCells; k++)
			columns->m_held[k] = columns->m_displaced[k] = kxScalar(0);
		columns->m_displacedAny = columns->m_heldAny = false;
	}
	return *columns;
}

kxScalar kxHfFluidBodyCoupling::coupleBody(kxHfFluid* fluid, kxRigidBody* body, kxScalar timeStep)
{
	FluidColumns& columns = columnsOf(fluid);
	kxHfFluidBuoyancyColumnCallback callback(body, fluid, columns.m_displaced, m_density, m_dragRate, timeStep);
	// The walk's box is in the grid's frame, which the fluid's origin offsets.
	kxVector3 aabbMin, aabbMax;
	body->getAabb(aabbMin, aabbMax);
	const kxVector3& o = fluid->getWorldTransform().getOrigin();
	fluid->foreachFluidColumn(&callback, aabbMin - o, aabbMax - o);
	callback.apply();
	if (callback.getSubmergedVolume() > kxScalar(0))
		columns.m_displacedAny = true;
	return callback.getSubmergedVolume();
}

void kxHfFluidBodyCoupling::handOver(kxHfFluid* fluid)
{
	FluidColumns* columns = const_cast<FluidColumns*>(find(fluid));
	if (!columns || columns->m_numCells != fluid->getWidthNodes() * fluid->getLengthNodes())
		return;
	if (columns->m_displacedAny || columns->m_heldAny)
		moveDisplacedWater(fluid, *columns);
	kxScalar* held = columns->m_held;
	columns->m_held = columns->m_displaced;
	columns->m_displaced = held;
	if (columns->m_heldAny)
		for (int k = 0; k < columns->m_numCells; k++)
			held[k] = kxScalar(0);
	columns->m_heldAny = columns->m_displacedAny;
	columns->m_displacedAny = false;
}

void kxHfFluidBodyCoupling::moveDisplacedWater(kxHfFluid* fluid, const FluidColumns& columns)
{
	const int w = fluid->getWidthNodes();
	const int l = fluid->getLengthNodes();
	const kxScalar cellArea = fluid->getCellWidth() * fluid->getCellWidth();
	const kxScalar* eta = fluid->getEtaArray();
	const unsigned char* flags = fluid->getFlagsArray();
	const kxScalar* displaced = columns.m_displaced;
	const kxScalar* held = columns.m_held;
	auto waterIn = [&](int k) { return kxMax(eta[k], kxScalar(0)) * cellArea; };
	auto isBodyColumn = [&](int k) { return displaced[k] > kxScalar(0) || held[k] > kxScalar(0); };

	// The ring: wet columns next to a body's columns but under none.
	m_ring.resize(0);
	int wetColumns = 0;
	kxScalar ringWater = kxScalar(0);
	for (int j = 1; j < l - 1; j++)
		for (int i = 1; i < w - 1; i++)
		{
			const int k = fluid->arrayIndex(i, j);
			if (!flags[k])
				continue;
			wetColumns++;
			if (isBodyColumn(k))
				continue;
			const bool besideBody = (i > 1 && isBodyColumn(k - 1)) || (i < w - 2 && isBodyColumn(k + 1)) ||
									(j > 1 && isBodyColumn(k - w)) || (j < l - 2 && isBodyColumn(k + w));
			if (!besideBody)
				continue;
			m_ring.push_back(k);
			ringWater += waterIn(k);
		}

	// The crater: a share of each column's change moves between the column
	// and the ring, as far as the giving side holds water.
	const kxScalar craterShare = kCraterShare * fluid->getVolumeDisplacementScale();
	kxScalar change = kxScalar(0);
	kxScalar toRing = kxScalar(0);
	for (int j = 1; j < l - 1; j++)
		for (int i = 1; i < w - 1; i++)
		{
			const int k = fluid->arrayIndex(i, j);
			const kxScalar delta = displaced[k] - held[k];
			change += delta;
			if (delta == kxScalar(0) || m_ring.size() == 0)
				continue;
			const kxScalar moved = delta > kxScalar(0) ? kxMin(craterShare * delta, waterIn(k))
													   : kxMax(craterShare * delta, -(ringWater + toRing));
			fluid->addFluidHeight(i, j, -moved / cellArea);
			toRing += moved;
		}
	for (int r = 0; r < m_ring.size(); r++)
	{
		const int k = m_ring[r];
		// Given in equal shares, taken in proportion to each column's water.
		const kxScalar volume = toRing >= kxScalar(0) ? toRing / kxScalar(m_ring.size())
													  : toRing * (waterIn(k) / kxMax(ringWater, KX_EPSILON));
		fluid->addFluidHeight(k % w, k / w, volume / cellArea);
	}

	// The rise: the change of the bodies' volume under water, spread over the
	// wet columns.
	if (change == kxScalar(0) || wetColumns == 0)
		return;
	const kxScalar rise = change / kxScalar(wetColumns) / cellArea;
	for (int j = 1; j < l - 1; j++)
		for (int i = 1; i < w - 1; i++)
			if (flags[fluid->arrayIndex(i, j)])
				fluid->addFluidHeight(i, j, rise);
}

kxScalar kxHfFluidBodyCoupling::getHeldVolume(const kxHfFluid* fluid, int i, int j) const
{
	const FluidColumns* columns = find(fluid);
	return columns && columns->m_held ? columns->m_held[fluid->arrayIndex(i, j)] : kxScalar(0);
}

kxScalar kxHfFluidBodyCoupling::getTotalHeldVolume(const kxHfFluid* fluid) const
{
	const FluidColumns* columns = find(fluid);
	kxScalar total = kxScalar(0);
	if (columns && columns->m_held)
		for (int k = 0; k < columns->m_numCells; k++)
			total += columns->m_held[k];
	return total;
}
