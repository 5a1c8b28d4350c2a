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

#include <cstdint>

#include "foundation/kxScalar.h"
#include "foundation/kxVector3.h"
#include "collision/dispatch/kxCollisionObject.h"

class kxTriangleCallback;
class kxHfFluidCollisionShape;
class kxHfFluidWorkerPool;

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

	// How the depth moves (see setScheme).
	enum class Scheme
	{
		// The default, the solver's original height update: depth is
		// carried along the flow (semi-Lagrangian) and then scaled by depth
		// x divergence. Waves travel at sqrt(0.5 |g| depth). Volume is not
		// conserved in strong flows.
		Advective,
		// Depth moves in flux form across the staggered faces: the upwind
		// column's depth times the face velocity, outflow limited so that no
		// column goes below zero, no flow across the outer wall faces or
		// dry banks. The summed volume changes only by what is poured in or
		// handed over. Waves travel at sqrt(|g| depth).
		Conservative
	};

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
	// A step computes eta and the velocities into spare buffers and then
	// swaps them in, so these pointers change with every step: fetch them
	// again after stepping.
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
	// Selects the scheme predictMotion steps with; takes effect at the next
	// step and keeps all buffers. The velocity stages (advection of u and v,
	// acceleration, walls), the flags and the volume report are the same
	// for both. The public stage functions below are the advective scheme's.
	void setScheme(Scheme scheme) { m_scheme = scheme; }
	Scheme getScheme() const { return m_scheme; }

	// Threads predictMotion splits the rows among (the calling thread is one
	// of them), 1 ... kMaxWorkers; default 1. The results are the same bit
	// for bit for any count. Each worker sweeps a block of rows and then the
	// rows around the boundary after it; grids with fewer than 12 rows per
	// worker are swept by the calling thread alone. More than one pays on
	// large grids only. Starts or stops threads; stepping starts none.
	void setWorkerCount(int workers);
	int getWorkerCount() const;
	static constexpr int kMaxWorkers = 64;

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
	void foreachGroundTriangle(kxTriangleCallback* callback, const kxVector3& aabbMin, const kxVector3& aabbMax) const;
	// Surface triangles of wet cells from the box minimum to the far edges of
	// the grid; the box maximum does not limit this walk.
	void foreachSurfaceTriangle(kxTriangleCallback* callback, const kxVector3& aabbMin, const kxVector3& aabbMax) const;
	// Wet columns from (1, 1) to at most (widthNodes - 3, lengthNodes - 3),
	// limited by the box; stops when the callback returns false.
	void foreachFluidColumn(kxHfFluidColumnCallback* callback, const kxVector3& aabbMin, const kxVector3& aabbMax);

	// One solver step of dt seconds: the volume hand-over, the stages below
	// in order, then the volume report on standard output.
	//
	// Stability guard: while dt / cellWidth x (largest |u| + largest |v| +
	// |global velocity| components + the scheme's wave speed at the largest
	// depth) exceeds kStableCourantNumber, the stages run as several equal
	// sub-steps instead, at most kMaxSubsteps per step (a step that would
	// need more advances by that many stable sub-steps and drops the rest
	// of dt). A step within the limit runs the stages once with dt itself.
	void predictMotion(kxScalar dt);
	static constexpr kxScalar kStableCourantNumber = kxScalar(0.5);
	static constexpr int kMaxSubsteps = 256;
	// The Courant number above for a step of dt from the current state.
	kxScalar courantNumber(kxScalar dt) const;

	// Solver stages. Interior cells are 1 <= i <= w-2, 1 <= j <= l-2; the
	// outer ring is the wall.
	// Moves this step's change in displaced volume out of each column into
	// its four diagonal neighbours, then swaps the displaced buffers. dt is unused.
	void transferDisplaced(kxScalar dt);
	// Semi-Lagrangian advection of eta, u and v over the wet interior cells
	// (dry and wall cells keep their values); each swaps in its result.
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
	// Faces of wet columns accelerate down the surface slope; a face
	// between two dry columns (no positive depth), or between water and a
	// dry column whose ground is not below the water's surface (a bank),
	// carries no flow.
	void updateVelocity(kxScalar dt);
	// Reflecting walls: the wall cells copy the neighbouring surface, and the
	// face velocities at the wall stop: the normal face next to the wall,
	// the wall's own outermost normal face and the wall cells' tangential
	// faces.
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

	// Checks the grid's invariants: every buffer present, 16-byte aligned and
	// distinct; the displaced index 0 or 1; flags 0 or 1; fill ratios in
	// [0, 1] and 0 on dry interior columns; depths, heights and velocities
	// finite; every interior surface ground + depth (a setter's form) or
	// ground + max(depth, 0) (a step's form). For KX_VALIDATE.
	bool validate() const;

private:
	void setDimensions(kxScalar cellWidth, int widthNodes, int lengthNodes);
	void clearDisplacedBox(int buffer);
	void allocateArrays();
	void releaseArrays();
	void printBufferReport() const;
	// The buffers of one (sub-)step: the advections read the live fields and
	// write the spare ones; the later stages work on the spare ones, which
	// are swapped in at the end.
	struct StepFields
	{
		const kxScalar* eta;
		const kxScalar* u;
		const kxScalar* v;
		kxScalar* etaNext;
		kxScalar* uNext;
		kxScalar* vNext;
	};
	StepFields spareFields() const { return {m_eta, m_u, m_v, m_temp, m_uSpare, m_vSpare}; }
	void swapInSpareFields();

	// The stages of one sub-step of dt, from advection to the walls, run as
	// one sweep over the rows: each stage follows the one before it by as
	// many rows as it reads ahead, so a row is still in cache for all of
	// them. The sweep also measures the state it starts from: if that needs
	// another number of sub-steps for the remaining time of the step than
	// parts, it stops before anything changes. Returns the number needed.
	int advance(kxScalar dt, kxScalar remaining, int parts);
	// Folds the largest depth, |u| and |v| of row j into maxima (as bits).
	void rowMaxima(int j, uint32_t maxima[3]) const;
	kxScalar courantFromMaxima(kxScalar dt, const uint32_t maxima[3]) const;
	// Sub-steps a step of the given Courant number needs (1 if none).
	static int substepsFor(kxScalar courant);

	// Wet masks of flag rows, one word per column: all ones where wet,
	// else 0 (the row kernels choose with them one vector of floats at a
	// time). A sweep keeps those of the rows of the flags it starts from
	// in slots, each made once for all the stages that read it, and the
	// masks of the row its flags stage has just classified.
	struct WetMasks
	{
		static constexpr int kSlots = 3;
		uint32_t* slots;    // kSlots rows of widthNodes masks
		int rowIn[kSlots];  // the row each slot holds, -1 for none
		uint32_t* fresh;    // one row
	};
	// Scratch rows the masks take (after the conservative scheme's own).
	static constexpr int kWetMaskRows = WetMasks::kSlots + 1;
	// Masks set up on the scratch rows of a worker, holding no row yet.
	WetMasks wetMasksIn(kxScalar* scratch) const;
	// The masks of row j of m_flags, made if no slot holds them.
	const uint32_t* wetMasksOf(int j, WetMasks& masks) const;

	// Row j of each stage (any row 0 ... l-1; the wall rows and columns are
	// copied or left alone as the stage prescribes). wet: the masks of row
	// j of m_flags (the flags the step starts from). The flags stage writes
	// the masks of its row's new flags into wet as well (columns 1 ...
	// w - 2); the velocity stage takes those of the flags it is given.
	void advectEtaRow(int j, const StepFields& f, kxScalar dt, const uint32_t* wet) const;
	void advectURow(int j, const StepFields& f, kxScalar dt, const uint32_t* wet) const;
	void advectVRow(int j, const StepFields& f, kxScalar dt, const uint32_t* wet) const;
	void heightRow(int j, kxScalar* eta, const kxScalar* u, const kxScalar* v, kxScalar dt, const uint32_t* wet);
	void flagsRow(int j, const kxScalar* eta, unsigned char* flags, uint32_t* wet);
	void velocityRow(int j, const kxScalar* eta, kxScalar* u, kxScalar* v, const uint32_t* wet, kxScalar dt) const;
	// Volume of row j in m^3, summed in double in a fixed order.
	double rowVolume(int j, const kxScalar* eta) const;
	void printVolume(double volume);
	// The conservative scheme's rows. Momentum first: the faces of row j
	// take on momentum with the depth fluxes of the step's start and
	// accelerate down its surface slope, into f.uNext and f.vNext. Then the
	// depth of row j moves across the faces with the new velocities, into
	// f.etaNext. Each uses its own part of the scratch rows; continuing says
	// that it holds what the call for row j - 1 left there.
	void conservativeMomentumRow(int j, bool continuing, const StepFields& f, kxScalar dt, kxScalar* scratch);
	void conservativeDepthRow(int j, bool continuing, const StepFields& f, kxScalar dt, kxScalar* scratch);
	// Outflow limits of the cells of row r (entry i for column i) and the
	// depth fluxes of its z faces (to row r - 1) and x faces, for the given
	// velocities and the limits of the rows beside the faces.
	void outflowLimitRow(int r, const kxScalar* u, const kxScalar* v, kxScalar dt, kxScalar* limit) const;
	void zFluxRow(int r, const kxScalar* v, const kxScalar* eta, const kxScalar* limitsBelow, const kxScalar* limits,
				  kxScalar dt, kxScalar* flux) const;
	void xFluxRow(int r, const kxScalar* u, const kxScalar* eta, const kxScalar* limits, kxScalar dt,
				  kxScalar* flux) const;
	static constexpr int kMomentumScratchRows = 9;
	static constexpr int kDepthScratchRows = 5;
	static constexpr int kScratchRows = kMomentumScratchRows + kDepthScratchRows + kWetMaskRows;
	// The row from which the conservative rows may reuse their scratch: row
	// 0 is a wall row and leaves none.
	static constexpr int kFirstContinuingRow = 1;
	// Stage `stage` of the scheme's sweep at row r (see kxSweepStage in the
	// source); maxima collects the guard's measure of the start state.
	void runStage(int stage, int r, bool continuing, const StepFields& f, kxScalar dt, kxScalar* scratch,
				  WetMasks& masks, uint32_t maxima[3]);
	// Runs each stage s over rows first[s] ... end[s] - 1: interleaved (a
	// stage at row r at tick r + its lookahead) or one stage after the
	// other. If needed is 0 on entry, it is set once stage 0 has measured
	// its last row, and the sweep gives up (returns false) if that is not
	// parts.
	bool sweep(const int first[], const int end[], bool interleaved, const StepFields& f, kxScalar dt,
			   kxScalar* scratch, uint32_t maxima[3], kxScalar remaining, int parts, int& needed);
	// Scratch rows for every worker.
	void allocateScratch();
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
	kxScalar* m_temp;  // the spare depth buffer: an advected eta goes here first
	// Which height buffer is live (always 0). The other one holds the surface
	// of the last prep() and is read by the absorbing walls.
	int m_heightIndex;
	kxScalar* m_height[2];
	kxScalar* m_ground;
	kxScalar* m_eta;
	// The live velocity buffers and their spares (see StepFields).
	kxScalar* m_u;
	kxScalar* m_v;
	kxScalar* m_uSpare;
	kxScalar* m_vSpare;
	int m_displacedIndex;
	kxScalar* m_displaced[2];
	// Cells that addDisplaced may have touched in each displaced buffer,
	// {iMin, jMin, iMax, jMax}; empty when iMin > iMax. The hand-over only
	// looks inside them: elsewhere both buffers hold zero.
	int m_displacedBox[2][4];
	unsigned char* m_flags;
	unsigned char* m_flagsSpare;  // a step's new flags, swapped in at its end
	// kScratchRows x widthNodes for each worker, for the conservative scheme.
	kxScalar* m_rowScratch;
	double* m_rowVolumes;  // volume of each row after a step's depth update (m^3)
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
	// Volume after the last sweep, for the volume report (m^3).
	double m_sweptVolume;
	// Sub-steps the last step started with: the first guess of the next.
	int m_firstSubsteps;
	Scheme m_scheme;
	kxHfFluidWorkerPool* m_workerPool;  // null for a single worker
};

#endif
