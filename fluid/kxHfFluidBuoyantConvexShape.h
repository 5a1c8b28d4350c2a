#ifndef KX_HF_FLUID_BUOYANT_CONVEX_SHAPE_H
#define KX_HF_FLUID_BUOYANT_CONVEX_SHAPE_H

#include "collision/shapes/kxCollisionShape.h"

class kxConvexShape;

// A convex shape that can float: it wraps an existing convex shape (not
// owned; it must outlive the wrapper) and adds a voxel approximation of its
// volume, a set of equal spheres whose centres lie in or near the shape.
// Bounds, scaling, margin and inertia are those of the wrapped shape, so a
// body built on the wrapper moves exactly as one built on the wrapped shape.
// The voxels are what fluid columns are tested against.
class kxHfFluidBuoyantConvexShape : public kxCollisionShape
{
public:
	explicit kxHfFluidBuoyantConvexShape(kxConvexShape* convexShape);
	~kxHfFluidBuoyantConvexShape() override;

	kxHfFluidBuoyantConvexShape(const kxHfFluidBuoyantConvexShape&) = delete;
	kxHfFluidBuoyantConvexShape& operator=(const kxHfFluidBuoyantConvexShape&) = delete;

	void getAabb(const kxTransform& t, kxVector3& aabbMin, kxVector3& aabbMax) const override;
	void setLocalScaling(const kxVector3& scaling) override;
	const kxVector3& getLocalScaling() const override;
	void calculateLocalInertia(kxScalar mass, kxVector3& inertia) const override;
	const char* getName() const override { return "HF_FLUID_BUOYANT_CONVEX_SHAPE"; }
	void setMargin(kxScalar margin) override;
	kxScalar getMargin() const override;

	// Replaces the voxels (any earlier set is released) by the centres of a
	// lattice of spheres of the given radius whose spheres touch or overlap
	// the wrapped shape. The lattice starts at the minimum corner of the
	// shape's box (identity placement, margin included) and steps 2 * radius
	// + gap along each axis, for at most kVoxelLatticeSteps steps per axis:
	// a longer shape is voxelised only over its first part.
	void generateShape(kxScalar radius, kxScalar gap);

	// Voxel centres in the shape's local frame (fourth component 0), or null.
	const kxVector3* getVoxelPositionsArray() const { return m_voxelPositions; }
	int getNumVoxels() const { return m_numVoxels; }
	kxScalar getVoxelRadius() const { return m_radius; }
	kxScalar getVolumePerVoxel() const { return m_volumePerVoxel; }
	// Volume of all voxel spheres together (overlaps counted twice).
	kxScalar getTotalVolume() const { return m_totalVolume; }
	// Factor on the buoyancy impulse, chosen by the application.
	kxScalar getFloatyness() const { return m_floatyness; }
	void setFloatyness(kxScalar floatyness) { m_floatyness = floatyness; }
	kxConvexShape* getConvexShape() const { return m_convexShape; }

	// The parts of the wrapped shape that the voxels stand for, used where the
	// fluid carries the body. Each voxel stands for its lattice cell (one
	// lattice step wide, centred on the voxel, cut to the shape's box, the
	// last cell of an axis reaching the box's far side); the cells tile the
	// shape's box from its minimum corner. A cell wider than 0.2 m is split
	// into 27 equal pieces. Every piece (or unsplit cell) that reaches into
	// the shape is one VoxelCell: its volume in the shape (m^3), that part's
	// centroid, the piece's half extents and the voxel it belongs to. A piece
	// whose corners all lie in the shape counts whole; one on the surface is
	// sampled at the centres of 27 equal parts. Local frame.
	struct VoxelCell
	{
		kxVector3 m_centre;       // centroid of the part in the shape
		kxVector3 m_halfExtents;  // of the piece
		kxScalar m_volume;
		int m_voxel;
	};
	const VoxelCell* getVoxelCellsArray() const { return m_voxelCells; }
	int getNumVoxelCells() const { return m_numVoxelCells; }
	// Sum of the cells' volumes: the shape's volume as the voxels see it.
	kxScalar getCellVolume() const { return m_cellVolume; }
	// Box holding every cell's slab (its centre plus and minus its half
	// extents), local frame; inverted (min above max) without cells.
	const kxVector3& getCellBoundsMin() const { return m_cellBoundsMin; }
	const kxVector3& getCellBoundsMax() const { return m_cellBoundsMax; }

	// Lattice points per axis tried by generateShape.
	static const int kVoxelLatticeSteps = 32;

private:
	void computeVoxelCells(const kxVector3& aabbMin, const kxVector3& aabbMax, kxScalar step);

	kxScalar m_floatyness;
	kxScalar m_radius;
	kxScalar m_totalVolume;
	kxScalar m_volumePerVoxel;
	int m_numVoxels;
	kxVector3* m_voxelPositions;
	kxConvexShape* m_convexShape;
	VoxelCell* m_voxelCells;
	int m_numVoxelCells;
	kxScalar m_cellVolume;
	kxVector3 m_cellBoundsMin;
	kxVector3 m_cellBoundsMax;
};

#endif
