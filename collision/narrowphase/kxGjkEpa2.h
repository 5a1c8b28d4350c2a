#ifndef KX_GJK_EPA2_H
#define KX_GJK_EPA2_H

#include "foundation/kxScalar.h"
#include "foundation/kxVector3.h"
#include "foundation/kxMatrix3x3.h"
#include "foundation/kxTransform.h"
#include "collision/shapes/kxConvexCoreSupport.h"

// The solver's working records, exposed so that their limits can be checked.
namespace gjkepa2_impl
{
typedef unsigned int U;
typedef unsigned char U1;

// The tolerances are for shapes of unit size: each run scales them with the
// pair (MinkowskiDiff::m_scale, from kxConvexPairScale), lengths by the scale
// and squared lengths by its square.

// GJK
static const U GJK_MAX_ITERATIONS = 128;
static const kxScalar GJK_ACCURACY = kxScalar(0.0001);
static const kxScalar GJK_MIN_DISTANCE = kxScalar(0.0001);
static const kxScalar GJK_DUPLICATED_EPS = kxScalar(0.0001);
static const kxScalar GJK_SIMPLEX2_EPS = kxScalar(0);
static const kxScalar GJK_SIMPLEX3_EPS = kxScalar(0);
static const kxScalar GJK_SIMPLEX4_EPS = kxScalar(0);

// EPA
static const U EPA_MAX_VERTICES = 64;
static const U EPA_MAX_FACES = 128;
static const U EPA_MAX_ITERATIONS = 255;
// Expansion stops once the support along the closest face's normal lies
// within this of the face (length); a face whose doubled area is below it
// (squared length) is degenerate.
static const kxScalar EPA_ACCURACY = kxScalar(0.0001);
static const kxScalar EPA_PLANE_EPS = kxScalar(0.00001);

// The largest hull a pair's query remembers for its next one (vertices; a
// closed triangulated hull of v vertices has 2 v - 4 faces).
static const U HULL_MEMORY_VERTICES = 24;
static const U HULL_MEMORY_FACES = 2 * HULL_MEMORY_VERTICES - 4;

// The closed convex hull an EPA run ended with, for the next query of the
// same pair: the unit directions its vertices were found along (A's frame)
// and its faces as vertex indices (outward winding) with the neighbour
// across each edge (edge k runs from vertex k to vertex k + 1) and, two bits
// per edge, the index of the same edge in the neighbour; cores is 1 when
// the hull is of the cores' difference (margins left out), 0 when of the
// shapes'. Nothing is remembered while the vertex count is 0.
struct sHullMemory
{
	U1 nv;
	U1 nf;
	U1 cores;
	kxScalar d[HULL_MEMORY_VERTICES][3];
	U1 v[HULL_MEMORY_FACES][3];
	U1 f[HULL_MEMORY_FACES][3];
	U1 e[HULL_MEMORY_FACES];

	sHullMemory() : nv(0), nf(0), cores(0), d(), v(), f(), e() {}
};

// Support mapping of A - B, everything in A's local frame.
struct MinkowskiDiff
{
	const kxConvexShape* m_shapes[2];
	kxTransform m_toshape0;       // B-frame points into A's frame
	bool m_enableMargin;          // supports of the shapes with or without margin
	kxScalar m_margins[2];        // the shapes' margins when enabled, else 0
	kxScalar m_shapeMargins[2];   // the shapes' margins
	kxScalar m_scale;             // length scale of the tolerances (1 by default)
	kxConvexCoreSupport m_core0;  // A's core in its frame
	kxConvexCoreSupport m_core1;  // B's core placed by m_toshape0

	MinkowskiDiff();
	// Reads the margins and the core supports from the shapes and
	// m_toshape0, which must be set.
	void EnableMargin(bool enable);
	// Margins on or off again, without reading the shapes.
	void UseMargins(bool use)
	{
		m_enableMargin = use;
		m_margins[0] = use ? m_shapeMargins[0] : kxScalar(0);
		m_margins[1] = use ? m_shapeMargins[1] : kxScalar(0);
	}
	// The supports of the difference along n unit directions: ws[i] =
	// as[i] - (B's support along -d[i]), as[i] = A's support along d[i],
	// each the core's support pushed out by the margin along its direction.
	void Supports(const kxVector3* d, kxVector3* ws, kxVector3* as, U n) const;
};

struct GJK
{
	struct sSV
	{
		kxVector3 d;  // unit search direction
		kxVector3 w;  // support point of the difference in d
		kxVector3 a;  // its part on A: w = a - (the point on B)
	};
	struct sSimplex
	{
		sSV* c[4];
		kxScalar p[4];  // barycentric weights
		U rank;
	};
	enum eStatus
	{
		Valid,
		Inside,
		Failed
	};

	// The difference of the run (begin, beginInside or Evaluate), which
	// must outlive the record's use.
	const MinkowskiDiff* m_shape;
	kxVector3 m_ray;
	kxScalar m_distance;
	sSimplex m_simplices[2];
	sSV m_store[4];
	sSV* m_free[4];
	U m_nfree;
	U m_current;
	sSimplex* m_simplex;
	eStatus m_status;
	// Relative termination (GJK_ACCURACY) and the squared distance for unit
	// sizes under which a support point repeats one of the last four
	// (GJK_DUPLICATED_EPS) unless set otherwise.
	kxScalar m_accuracy;
	kxScalar m_duplicated;

	// What the iteration remembers between steps: the last four support
	// points (a repeat means no progress), the slot of the newest one, and
	// the best lower bound alpha of the distance.
	struct sProgress
	{
		kxVector3 lastw[4];
		U clastw;
		kxScalar alpha;
	};

	GJK();
	void Initialize();
	void setTolerances(kxScalar accuracy, kxScalar duplicated)
	{
		m_accuracy = accuracy;
		m_duplicated = duplicated;
	}
	eStatus Evaluate(const MinkowskiDiff& shapearg, const kxVector3& guess);
	// The steps of Evaluate: the first vertex against the guess; one
	// iteration (false when it stopped); the final simplex and distance.
	void begin(const MinkowskiDiff& shapearg, const kxVector3& guess, sProgress& progress);
	// Instead of begin: the first simplex from the supports along count (1
	// to 3) unit directions, reduced to what spans its closest point; false
	// when they span none (a degenerate simplex).
	bool beginFrom(const MinkowskiDiff& shapearg, const kxVector3* directions, U count, sProgress& progress);
	// Instead of Evaluate: a simplex of the given support points of the
	// difference (A's frame: unit directions d, their points a on A and b on
	// B), for EPA to start from. True when it holds the origin, grown to a
	// tetrahedron first if it has fewer points.
	bool beginInside(const MinkowskiDiff& shapearg, const kxVector3* d, const kxVector3* a, const kxVector3* b,
					 U count);
	bool iterate(sProgress& progress);
	// The vertices of the current simplex whose mask bit is set, with their
	// weights, become the other simplex and give the ray; the rest are freed.
	void keep(const kxScalar* weights, U mask);
	eStatus finish();
	// Termination on the new support point w at ray length rl: false when w
	// repeats a recent vertex or the distance bounds have met.
	bool madeProgress(const kxVector3& w, kxScalar rl, sProgress& progress);
	// Grows an inside simplex to a tetrahedron that encloses the origin.
	bool EncloseOrigin();
	// Support of the difference along d (any length), or along the unit d.
	void getsupport(const kxVector3& d, sSV& sv) const { getsupportUnit(d * (kxScalar(1) / d.length()), sv); }
	void getsupportUnit(const kxVector3& d, sSV& sv) const { getsupportAlong(d, d, sv); }
	// The same along v (any length) with its unit direction d already known:
	// the cores' supports need no unit direction, so they need not wait for it.
	void getsupportAlong(const kxVector3& v, const kxVector3& d, sSV& sv) const
	{
		sv.d = d;
		sv.a = m_shape->m_core0(v) + d * m_shape->m_margins[0];
		sv.w = sv.a - (m_shape->m_core1(-v) - d * m_shape->m_margins[1]);
	}
	void removevertice(sSimplex& simplex);
	// A free store vertex appended to the simplex (weight 0), for its support to be filled in.
	sSV* takeVertex(sSimplex& simplex);
	void appendvertice(sSimplex& simplex, const kxVector3& v);

	// Closest point of a segment, triangle or tetrahedron to the origin:
	// returns its squared distance (negative when the simplex is degenerate)
	// with the weights w and the mask m of the vertices that span it.
	static kxScalar projectorigin(const sSimplex& simplex, kxScalar* w, U& m);
	static kxScalar projectorigin(const kxVector3& a, const kxVector3& b, kxScalar* w, U& m);
	static kxScalar projectorigin(const kxVector3& a, const kxVector3& b, const kxVector3& c, kxScalar* w, U& m);
	static kxScalar projectorigin(const kxVector3& a, const kxVector3& b, const kxVector3& c, const kxVector3& d,
								  kxScalar* w, U& m);
};

struct EPA
{
	typedef GJK::sSV sSV;
	struct sFace
	{
		kxVector3 n;  // outward normal, as long as twice the face's area
		kxScalar d;   // distance of the face's plane from the origin, times |n|
		kxScalar nn;  // |n| squared
		sSV* c[3];
		sFace* f[3];  // neighbour across each edge
		U1 e[3];      // index of the shared edge in each neighbour
		U1 pass;
		U1 slot;  // position in the hull while the face is part of it
	};
	struct sHorizon
	{
		sFace* cf;  // current face
		sFace* ff;  // first face
		U nf;
		sHorizon() : cf(nullptr), ff(nullptr), nf(0) {}
	};
	enum eStatus
	{
		Valid,
		Touching,
		Degenerated,
		NonConvex,
		InvalidHull,
		OutOfFaces,
		OutOfVertices,
		AccuracyReached,
		FallBack,
		Failed
	};

	eStatus m_status;
	GJK::sSimplex m_result;
	kxVector3 m_normal;
	kxScalar m_depth;
	// The lowest support distance met along a unit direction: an upper
	// bound of the depth, with its direction and support vertex.
	kxScalar m_upperDepth;
	sSV* m_upperVertex;
	// At the accuracy: whether the closest face met it with the support
	// along its own normal, so that the face answers; otherwise the upper
	// bound's direction does.
	bool m_faceAnswers;
	kxScalar m_scale;  // the tolerances' length scale of the current run
	// Support vertices and faces handed out so far; each is constructed
	// when first handed out, so that a run pays only for what it uses.
	U m_nextsv;
	U m_nextface;
	// The faces of the hull, with their squared distances side by side for
	// the search of the closest one, and the faces given back (the stock),
	// which are handed out again first.
	sFace* m_hull[EPA_MAX_FACES];
	kxScalar m_hullDistance2[EPA_MAX_FACES];
	U m_nhull;
	sFace* m_stock[EPA_MAX_FACES];
	U m_nstock;

	EPA();
	void Initialize();
	eStatus Evaluate(GJK& gjk, const kxVector3& guess);
	// Instead of Evaluate: EPA from the hull a run on the same pair ended
	// with (remembered by remember), rebuilt from the supports of gjk's
	// difference along its directions, with edges that the new supports
	// made reflex flipped. Failed, with nothing else done, when that does
	// not give a closed convex hull around the origin (the shapes may have
	// moved apart); otherwise it expands and answers as Evaluate does.
	eStatus EvaluateRemembered(GJK& gjk, const sHullMemory& memory);
	// The current closed hull into memory (nothing, when it has more
	// vertices or faces than memory holds). gjk is the run's GJK record,
	// whose store may hold some of the vertices.
	void remember(const GJK& gjk, sHullMemory& memory) const;

	// The steps of Evaluate: the initial tetrahedron from an enclosing GJK
	// simplex (false unless all four faces were made); the expansion from
	// there or from another closed hull (expandFrom, given the closest
	// face), which returns a copy of the closest face; the result (result)
	// from that face or from the upper bound's direction: the face when it
	// met the accuracy itself, or when the expansion stopped short of the
	// accuracy (out of vertices or faces, or a degenerate hull) and the face
	// is within it of the upper bound; and the fallback when no polytope
	// could be built.
	bool buildTetrahedron(GJK::sSimplex& simplex, sFace* tetra[4]);
	sFace expandHull(GJK& gjk, sFace* tetra[4]);
	sFace expandFrom(GJK& gjk, sFace* best);
	void result(const sFace& outer);
	void resultFromFace(const sFace& outer);
	void resultFromUpperBound();
	eStatus fallBack(const GJK::sSimplex& simplex, const kxVector3& guess);

	static void bind(sFace* fa, U ea, sFace* fb, U eb);
	void addToHull(sFace* face);
	// Takes the face out of the hull into the stock.
	void giveBack(sFace* face);
	// The next unused face of the store, or one given back; null when the
	// store is used up (status out of faces).
	sFace* takeFace();
	// The face's normal and plane distance from its vertices; false when
	// its doubled area is below the accuracy (degenerate).
	bool setPlane(sFace* face) const;
	// The face's squared plane distance, and its unit normal with the
	// plane's distance from the origin.
	static kxScalar squaredDistance(const sFace& face);
	static void unitPlane(const sFace& face, kxVector3& normal, kxScalar& distance);
	// setPlane, or a face without a plane (distance kNoPlane) for a rebuilt
	// hull still to be repaired.
	void markPlane(sFace* face) const;
	sFace* newface(sSV* a, sSV* b, sSV* c, bool forced);
	sSV* newvertex();
	sFace* findbest() const;
	bool expand(U pass, sSV* w, sFace* f, U e, sHorizon& horizon);
	// The rebuilding steps of EvaluateRemembered: the hull from the
	// memory's directions and faces (rebuild); the closest face when that
	// hull meets the accuracy as it is, with the support along the face's
	// normal (answersAsRebuilt, null otherwise); the edge flips that make
	// it convex again for the expansion, false when they do not give a
	// convex hull around the origin (makeConvex).
	bool rebuild(const GJK& gjk, const sHullMemory& memory);
	const sFace* answersAsRebuilt(const GJK& gjk);
	bool makeConvex(const sHullMemory& memory);
	bool flipReflexEdges(U maxFlips);
	bool flip(sFace* f, U e);
	// The far vertex of the face across edge e lies above f's plane (beyond the tolerance).
	bool reflex(const sFace* f, U e) const;
	// True when the hull is a closed polytope: every face linked to a
	// neighbour across each edge that links back, and every face handed out
	// either in the hull or in the stock.
	bool validHull() const;

private:
	alignas(sSV) unsigned char m_svStorage[EPA_MAX_VERTICES * sizeof(sSV)];
	alignas(sFace) unsigned char m_faceStorage[EPA_MAX_FACES * sizeof(sFace)];
};
}  // namespace gjkepa2_impl

// Separation or penetration of two convex shapes: a GJK run on the Minkowski
// difference A - B and, when the origin lies inside it, the expanding
// polytope algorithm (EPA) for the face of the difference's boundary that is
// closest to the origin. Everything lives in fixed arrays on the stack. A pose
// with a non-finite entry fails at once (status GJK failed).
struct kxGjkEpaSolver2
{
	struct sResults
	{
		enum eStatus
		{
			Separated,    // shapes are disjoint
			Penetrating,  // shapes overlap
			GJK_Failed,   // GJK did not converge
			EPA_Failed    // EPA did not finish
		} status;
		kxVector3 witnesses[2];  // world-frame points on A and on B
		kxVector3 normal;        // direction in shape A's local frame
		kxScalar distance;       // separation, or minus the penetration depth
	};

	// What a query of ClosestPoints leaves for the next query of the same
	// pair: the direction from B towards A it ended with (A's frame; zero
	// before the first), the directions of its GJK simplex when it found the
	// cores apart, and the hull of an EPA run from scratch while the shapes
	// overlap.
	struct sPairMemory
	{
		kxVector3 axis;
		// The directions of the cores' simplex when the query ended apart
		// (A's frame, unit; seedCount of them).
		kxVector3 seeds[3];
		unsigned seedCount;
		gjkepa2_impl::sHullMemory hull;

		sPairMemory() : seedCount(0) {}
	};

	// How ClosestPoints ended.
	enum eClosestPoints
	{
		Reported,    // results hold the closest points
		OutOfRange,  // the shapes are farther apart than the maximum distance, or a pose is not finite
		Unanswered   // a case left to the general path (GJK or EPA ended without an answer)
	};

	// Bytes of one GJK and one EPA record as laid out for 32-bit hosts (informational).
	static int StackSizeRequirement();

	// Closest points of the cores (margins never used). False when the cores
	// overlap or GJK fails.
	static bool Distance(const kxConvexShape* shape0, const kxTransform& wtrs0, const kxConvexShape* shape1,
						 const kxTransform& wtrs1, const kxVector3& guess, sResults& results);

	// Penetration witnesses and depth; true only when the shapes overlap.
	static bool Penetration(const kxConvexShape* shape0, const kxTransform& wtrs0, const kxConvexShape* shape1,
							const kxTransform& wtrs1, const kxVector3& guess, sResults& results,
							bool usemargins = true);

	// Penetration of the shapes with their margins when their cores overlap,
	// from the simplex a GJK run on the cores ends with around the origin:
	// count (2 to 4) support points of the cores' difference A - B, with
	// their points pointsOnA on A and pointsOnB on B (frame of the
	// transforms) and the directions they were found along. Grown by the
	// margins along those directions, they are support points of the shapes'
	// difference, and EPA starts from them with no GJK run of its own. False,
	// with results undefined, when they do not make a tetrahedron around
	// the origin.
	static bool PenetrationFromSimplex(const kxConvexShape* shape0, const kxTransform& wtrs0,
									   const kxConvexShape* shape1, const kxTransform& wtrs1,
									   const kxVector3* pointsOnA, const kxVector3* pointsOnB,
									   const kxVector3* directions, int count, const kxVector3& guess,
									   sResults& results);

	// The closest points of the shapes with their margins, as the GJK pair
	// detector finds them, for a caller that keeps a pair's memory from
	// query to query:
	// - while a hull is remembered (the shapes overlapped), EPA first goes
	//   on from that hull rebuilt from supports at the new poses, when it is
	//   still (or, after edge flips, again) convex around the origin; its
	//   answer then meets the same accuracy as a run from scratch, and the
	//   hull stays remembered. Otherwise it is forgotten;
	// - GJK on the cores, to the detector's relative accuracy, from the
	//   supports along the last simplex's directions when the last query
	//   found the cores apart, else from the memory's axis;
	// - when the cores overlap or come closer than the distance at which the
	//   detector asks the penetration solver, EPA on the shapes (when the
	//   cores are apart, the deeper of its answer and GJK's, as the detector
	//   keeps it), whose hull is remembered when it met the accuracy.
	// GJK running out of iterations, or EPA finding no answer where the
	// cores overlap, leave the query unanswered. Results as for Penetration
	// (normal from B towards A, in A's frame), with the distance and
	// witnesses of the shapes' surfaces when they are apart.
	// maximumDistanceSquared bounds the distances reported.
	static eClosestPoints ClosestPoints(const kxConvexShape* shape0, const kxTransform& wtrs0,
										const kxConvexShape* shape1, const kxTransform& wtrs1,
										kxScalar maximumDistanceSquared, sPairMemory& memory, sResults& results);
};

#endif
