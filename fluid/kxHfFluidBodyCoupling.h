#ifndef KX_HF_FLUID_BODY_COUPLING_H
#define KX_HF_FLUID_BODY_COUPLING_H

#include "foundation/kxAlignedObjectArray.h"
#include "foundation/kxScalar.h"

class kxHfFluid;
class kxRigidBody;

// The two-way coupling of fluids and buoyant bodies, stepped by
// kxHfFluidRigidDynamicsWorld while its body coupling is on.
//
// Model, per step of dt seconds:
// - Each buoyant body gets, per voxel, the Archimedes force of the water its
//   voxel cell displaces below the surface of the column it is in, and a
//   linear drag towards the water's horizontal velocity, proportional to that
//   displaced volume (kxHfFluidBuoyancyColumnCallback). There is no other
//   damping.
// - The height field carries the bodies' volume under water: the change of
//   that volume since the last step is spread over all wet columns (the
//   pool's surface rises by the submerged volume over its area), and a share
//   of each column's change (kCraterShare times the fluid's volume
//   displacement scale) moves between that column and the ring of wet
//   columns around the bodies: a body plunging in opens a crater and sends
//   waves outwards, one leaving lets the water close in.
// So the fluid's volume minus the volume the bodies hold displaced (the
// water) is not changed by the coupling; the solver's own step may drift.
//
// Per-fluid column arrays are created on first use; forgetFluid drops them.
class kxHfFluidBodyCoupling
{
public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

	kxHfFluidBodyCoupling();
	~kxHfFluidBodyCoupling();

	kxHfFluidBodyCoupling(const kxHfFluidBodyCoupling&) = delete;
	kxHfFluidBodyCoupling& operator=(const kxHfFluidBodyCoupling&) = delete;

	// Mass of the fluid per unit volume, in the bodies' mass units per m^3;
	// default kDefaultDensity.
	void setDensity(kxScalar density) { m_density = density; }
	kxScalar getDensity() const { return m_density; }
	// Linear drag rate (1/s): a body wholly in the water and as dense as it
	// loses this fraction of its velocity relative to the water per second;
	// default kDefaultDragRate.
	void setDragRate(kxScalar dragRate) { m_dragRate = dragRate; }
	kxScalar getDragRate() const { return m_dragRate; }

	static const kxScalar kDefaultDensity;
	static const kxScalar kDefaultDragRate;
	// Share of a column's change of displaced volume that forms the crater,
	// per unit of the fluid's volume displacement scale.
	static const kxScalar kCraterShare;

	// During the collision pass: buoyancy and drag for one body with a buoyant
	// shape over timeStep, its displaced volume recorded in the fluid's columns
	// of this step. Returns the body's submerged volume (m^3).
	kxScalar coupleBody(kxHfFluid* fluid, kxRigidBody* body, kxScalar timeStep);

	// After the collision pass, before the fluid steps: hands the change of
	// displaced volume to the fluid (rise and crater) and makes this step's
	// volumes the held ones. Does nothing for a fluid no body has touched.
	void handOver(kxHfFluid* fluid);

	// Volume the bodies hold displaced in column (i, j) since the last
	// hand-over (m^3), and its sum over the fluid; 0 for an unknown fluid.
	kxScalar getHeldVolume(const kxHfFluid* fluid, int i, int j) const;
	kxScalar getTotalHeldVolume(const kxHfFluid* fluid) const;

	// Drops the fluid's arrays (call before the fluid is destroyed).
	void forgetFluid(const kxHfFluid* fluid);
	// Drops every fluid's arrays.
	void clear();

private:
	struct FluidColumns
	{
		const kxHfFluid* m_fluid;
		int m_numCells;
		kxScalar* m_held;       // the bodies' volumes under water per column, handed over
		kxScalar* m_displaced;  // this step's, being gathered
		bool m_displacedAny;    // some body displaced water this step
		bool m_heldAny;         // some is held
	};

	const FluidColumns* find(const kxHfFluid* fluid) const;
	FluidColumns& columnsOf(const kxHfFluid* fluid);
	static void release(FluidColumns& columns);
	void moveDisplacedWater(kxHfFluid* fluid, const FluidColumns& columns);

	kxAlignedObjectArray<FluidColumns> m_fluids;
	kxAlignedObjectArray<int> m_ring;  // scratch of moveDisplacedWater
	kxScalar m_density;
	kxScalar m_dragRate;
};

#endif
