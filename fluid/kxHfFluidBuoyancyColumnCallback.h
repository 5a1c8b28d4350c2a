#ifndef KX_HF_FLUID_BUOYANCY_COLUMN_CALLBACK_H
#define KX_HF_FLUID_BUOYANCY_COLUMN_CALLBACK_H

#include "fluid/kxHfFluid.h"

class kxRigidBody;

// Couples one buoyant body with a fluid for one step of the two-way coupling,
// walked over the body's columns with foreachFluidColumn. Each voxel stands
// for its cell of the body (kxHfFluidBuoyantConvexShape::VoxelCell) and
// belongs to the column under the cell's centre. Per voxel, with V the part
// of its cell's volume below the column's water level (the cell taken as a
// vertical slab around its centre, as thick as the turned cell is high, and
// the column's surface as the water level):
//   buoyancy  J = -g * floatyness * density * V * dt, upwards (g the fluid's
//             signed gravity),
//   drag      J = -dragRate * floatyness * density * V * dt * (v_point - v_water),
// both at the cell's centre, where v_water is the column's horizontal water
// velocity times the fluid's horizontal velocity scale. Every V is added to
// the column's displaced volume of this step.
//
// A body whose cells all lie above the water of the wet columns near it
// builds no samples: the walk then finds nothing submerged, as it would have.
// The impulses are summed with the body's velocities of the start of the
// walk and applied by apply(). A body that sleeps gets them only when they do
// not balance its weight (then it is woken); a static body only displaces.
class kxHfFluidBuoyancyColumnCallback : public kxHfFluid::kxHfFluidColumnCallback
{
public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

	// The body's shape must be a kxHfFluidBuoyantConvexShape.
	// displacedVolume: per-column array of the fluid's size (m^3) the walk
	// adds to. density: fluid mass per unit volume; dragRate in 1/s;
	// timeStep in s.
	kxHfFluidBuoyancyColumnCallback(kxRigidBody* body, const kxHfFluid* fluid, kxScalar* displacedVolume,
									kxScalar density, kxScalar dragRate, kxScalar timeStep);
	~kxHfFluidBuoyancyColumnCallback() override;

	kxHfFluidBuoyancyColumnCallback(const kxHfFluidBuoyancyColumnCallback&) = delete;
	kxHfFluidBuoyancyColumnCallback& operator=(const kxHfFluidBuoyancyColumnCallback&) = delete;

	// Always true.
	bool processColumn(kxHfFluid* fluid, int i, int j) override;

	// Applies the summed impulses (see above).
	void apply();

	// Submerged volume found so far (m^3) and the buoyancy impulse it gives
	// (world, N s).
	kxScalar getSubmergedVolume() const { return m_submergedVolume; }
	const kxVector3& getBuoyancyImpulse() const { return m_buoyancyImpulse; }

private:
	struct Sample
	{
		kxVector3 m_centre;     // world
		kxScalar m_halfHeight;  // world vertical half extent of the turned cell
		kxScalar m_volume;
	};

	kxRigidBody* m_body;
	kxScalar* m_displacedVolume;
	kxScalar m_buoyancyPerVolume;  // N s per m^3 submerged, upwards
	kxScalar m_dragPerVolume;      // N s / (m/s) per m^3 submerged
	kxScalar m_timeStep;
	// The body's voxels with volume, grouped by column: the samples of
	// column (i, j) of the range are m_samples[m_firstSample[c] .. m_firstSample[c + 1]),
	// c = (i - m_columnMin) + (j - m_rowMin) * m_rangeColumns.
	int m_numSamples;
	Sample* m_samples;
	int* m_firstSample;
	int m_columnMin;
	int m_rowMin;
	int m_rangeColumns;
	int m_rangeRows;

	kxScalar m_submergedVolume;
	kxVector3 m_buoyancyImpulse;
	kxVector3 m_linearImpulse;
	kxVector3 m_angularImpulse;  // sum of r x (J * linear factor)
};

#endif
