#ifndef KX_HF_FLUID_H
#define KX_HF_FLUID_H

// Shallow-water height field living in the collision world as a collision
// object of its own kind (internal type CO_HF_FLUID).
//
// Frame: everything is in the fluid's local frame. The vertical axis is local
// y; the grid's width runs along x (columns i), its length along z (rows j).
// Node (i, j) sits at x = i * cellWidth, z = j * cellWidth. Where a world
// position is needed the world-transform origin is added as a plain offset;
// the rotation is only used by the collision shape's bounding box.
//
// Layout: every buffer is a flat, 16-byte aligned array of
// widthNodes * lengthNodes elements, cell (i, j) at index i + j * widthNodes.
// Velocities are staggered: u(i, j) lives on the face between cells (i-1, j)
// and (i, j), v(i, j) on the face between cells (i, j-1) and (i, j).
//
// Per column: ground (terrain height), eta (fluid depth), height (surface),
// flag (1 wet / 0 dry) and fill ratio (0..1). For an active column the
// surface is ground + max(eta, 0) after a step and ground + eta after a
// setter; for an inactive column it is ground + eta.
//
// Stepping (predictMotion and the stages it runs) and iterating allocate
// nothing; buffers are allocated at construction and by setGridDimensions.

#include "foundation/kxScalar.h"
#include "foundation/kxVector3.h"
#include "collision/dispatch/kxCollisionObject.h"

class kxTriangleCallback;
class kxHfFluidCollisionShape;

class kxHfFluid : public kxCollisionObject
{
public:
	// Visitor of wet fluid columns (see foreachFluidColumn).
	class kxHfFluidColumnCallback
	{
	public:
		virtual ~kxHfFluidColumnCallback() {}
		// Return false to end the walk at once.
		virtual bool processColumn(kxHfFluid* /*fluid*/, int /*i*/, int /*j*/) { return true; }
	};

	// Volume reported by the most recent volume report of any fluid; the
	// next report's delta is taken against it. Process-wide, initially 0.
	static kxScalar total_volume;

	// cellWidth in metres; at least one node along each axis. Prints the
	// buffer report; every column starts dry with all values zero.
	kxHfFluid(kxScalar cellWidth, int widthNodes, int lengthNodes);
	~kxHfFluid() override;

	// Local box (0, 0, 0) - (gridWidth, 20, gridLength), fixed at construction.
	virtual void getAabb(kxVector3& aabbMin, kxVector3& aabbMax) const;

	// Re-dimensions the grid and discards all column data (all zero again,
	// to be prepared anew). The local bounding box keeps its old extent.
	void setGridDimensions(kxScalar cellWidth, int widthNodes, int lengthNodes);

	int getWidthNodes() const { return m_widthNodes; }
	int getLengthNodes() const { return m_lengthNodes; }
	kxScalar getCellWidth() const { return m_cellWidth; }

	int arrayIndex(int i, int j) const { return i + j * m_widthNodes; }
	// Grid coordinates truncated toward zero.
	int arrayIndex(kxScalar x, kxScalar z) const { return arrayIndex(int(x), int(z)); }
	// Local x of column i and local z of row j.
	kxScalar widthPos(int i) const { return kxScalar(i) * m_cellWidth; }
	kxScalar lengthPos(int j) const { return kxScalar(j) * m_cellWidth; }

	// The live buffers. Terrain is written straight into the ground array.
	kxScalar* getHeightArray() { return m_height[m_heightIndex]; }
	const kxScalar* getHeightArray() const { return m_height[m_heightIndex]; }
	kxScalar* getGroundArray() { return m_ground; }
	const kxScalar* getGroundArray() const { return m_ground; }
	kxScalar* getEtaArray() { return m_eta; }
	const kxScalar* getEtaArray() const { return m_eta; }
	kxScalar* getVelocityUArray() { return m_u; }
	const kxScalar* getVelocityUArray() const { return m_u; }
	kxScalar* getVelocityVArray() { return m_v; }
	const kxScalar* getVelocityVArray() const { return m_v; }
	unsigned char* getFlagsArray() { return m_flags; }
	const unsigned char* getFlagsArray() const { return m_flags; }
	const kxScalar* getFillRatioArray() const { return m_fillRatio; }
	// Which displaced-volume buffer addDisplaced fills during this step.
	int getDisplacedIndex() const { return m_displacedIndex; }

	// Column setters; indices must lie inside the grid. Each marks the
	// column wet and sets its surface to ground + depth.
	void setFluidHeight(int i, int j, kxScalar depth) { setFluidHeight(arrayIndex(i, j), depth); }
	void setFluidHeight(int index, kxScalar depth);
	void addFluidHeight(int i, int j, kxScalar delta);
	// Volume (m^3) an immersed body displaces in column (i, j) this step.
	void addDisplaced(int i, int j, kxScalar volume);

	// Uniform velocity (m/s, along x and z) added to every advection.
	void setGlobaVelocity(kxScalar u, kxScalar v)
	{
		m_globalVelocityU = u;
		m_globalVelocityV = v;
	}
	void getGlobalVelocity(kxScalar& u, kxScalar& v) const
	{
		u = m_globalVelocityU;
		v = m_globalVelocityV;
	}
	// Signed vertical gravity (m/s^2); negative pulls down.
	void setGravity(kxScalar gravity) { m_gravity = gravity; }
	kxScalar getGravity() const { return m_gravity; }
	void setVolumeDisplacementScale(kxScalar scale) { m_volumeDisplacementScale = scale; }
	kxScalar getVolumeDisplacementScale() const { return m_volumeDisplacementScale; }
	void setHorizontalVelocityScale(kxScalar scale) { m_horizontalVelocityScale = scale; }
	kxScalar getHorizontalVelocityScale() const { return m_horizontalVelocityScale; }

	// Makes both height buffers ground + eta and classifies the columns. Call
	// once after filling ground and fluid, before the first step.
	void prep();

	// World box of column (i, j): from its ground to its surface, one cell wide.
	void getAabbForColumn(int i, int j, kxVector3& aabbMin, kxVector3& aabbMax) const;

	// Bilinear sample of a grid field at grid coordinates (x, z), both within
	// [0, nodes - 1]. On the last column or row the far sample is that same
	// column or row (its weight is zero there), so no read leaves the grid.
	kxScalar bilinearInterpolate(const kxScalar* field, kxScalar x, kxScalar z) const;

	// Walks over boxes given in the local frame. Ground triangles: cells from
	// (1, 1) up to the last column and row as far vertex, limited by the box.
	void foreachGroundTriangle(kxTriangleCallback* callback, const kxVector3& aabbMin,
							   const kxVector3& aabbMax) const;
	// Surface triangles of wet cells from the box minimum to the far edges of
	// the grid; the box maximum does not limit this walk.
	void foreachSurfaceTriangle(kxTriangleCallback* callback, const kxVector3& aabbMin,
								const kxVector3& aabbMax) const;
	// Wet columns from (1, 1) to at most (widthNodes - 3, lengthNodes - 3),
	// limited by the box; stops when the callback returns false.
	void foreachFluidColumn(kxHfFluidColumnCallback* callback, const kxVector3& aabbMin,
							const kxVector3& aabbMax);

	// One solver step of dt seconds: the stages below in order, then the
	// volume report on standard output.
	void predictMotion(kxScalar dt);

	// Solver stages. Interior cells are 1 <= i <= w-2, 1 <= j <= l-2; the
	// outer ring is the wall.
	// Moves this step's change in displaced volume out of each column into
	// its four diagonal neighbours, then swaps the displaced buffers. dt is unused.
	void transferDisplaced(kxScalar dt);
	// Semi-Lagrangian advection of eta, u and v over the wet interior cells.
	void advectEta(kxScalar dt);
	void advectVelocityU(kxScalar dt);
	void advectVelocityV(kxScalar dt);
	// Value of field carried to cell position (x, z) by the velocity (u, v)
	// over dt: the field sampled at the departure point, clamped into the grid.
	kxScalar advect(const kxScalar* field, kxScalar x, kxScalar z, kxScalar u, kxScalar v, kxScalar dt) const;
	void updateHeight(kxScalar dt);
	void computeFlagsAndFillRatio();
	// Neighbourhood measures of cell (i, j) over its four diagonal neighbours.
	kxScalar computeHmin(int i, int j) const;
	kxScalar computeHmax(int i, int j) const;
	kxScalar computeEtaMax(int i, int j) const;
	void updateVelocity(kxScalar dt);
	// Reflecting walls: the wall cells copy the neighbouring surface, and the
	// face velocities at the wall stop.
	void setReflectBoundaryLeft();
	void setReflectBoundaryRight();
	void setReflectBoundaryTop();
	void setReflectBoundaryBottom();
	// Absorbing walls (not used by predictMotion): the wall surface relaxes
	// towards the neighbouring column at that column's wave speed, and both
	// velocities stored at the neighbouring column stop.
	void setAbsorbBoundaryLeft(kxScalar dt);
	void setAbsorbBoundaryRight(kxScalar dt);
	void setAbsorbBoundaryTop(kxScalar dt);
	void setAbsorbBoundaryBottom(kxScalar dt);
	// The volume report: "volume = %f volume delta = %f" against total_volume.
	void debugTests();

	// 32-bit FNV-1a over the bytes of the live height buffer, so that two runs
	// can be compared bit for bit.
	unsigned int hashState() const;

private:
	void setDimensions(kxScalar cellWidth, int widthNodes, int lengthNodes);
	void allocateArrays();
	void releaseArrays();
	void printBufferReport() const;
	void reflectEdge(int firstWall, int along, int inward, int count, kxScalar* normalVelocity,
					 kxScalar* tangentialVelocity);
	void absorbEdge(int firstWall, int along, int inward, int count, kxScalar dt);

	int m_widthNodes;
	int m_lengthNodes;
	kxScalar m_cellWidth;
	kxScalar m_gridWidth;
	kxScalar m_gridLength;
	kxScalar m_cellWidthInv;
	kxVector3 m_localAabbMin;
	kxVector3 m_localAabbMax;
	kxScalar* m_temp;  // scratch of the advections
	// Which height buffer is live (always 0). The other one holds the surface
	// of the last prep() and is read by the absorbing walls.
	int m_heightIndex;
	kxScalar* m_height[2];
	kxScalar* m_ground;
	kxScalar* m_eta;
	// One live buffer per velocity component: the advections go through
	// m_temp, so no second velocity set is needed.
	kxScalar* m_u;
	kxScalar* m_v;
	int m_displacedIndex;
	kxScalar* m_displaced[2];
	unsigned char* m_flags;
	kxScalar* m_fillRatio;
	kxScalar m_globalVelocityU;
	kxScalar m_globalVelocityV;
	kxScalar m_gravity;
	kxScalar m_volumeDisplacementScale;
	kxScalar m_horizontalVelocityScale;
	kxScalar m_heightEpsilon;
	kxScalar m_etaEpsilon;
	// The shape created with the fluid, owned by it and installed as its
	// collision shape.
	kxHfFluidCollisionShape* m_fluidShape;
};

#endif
