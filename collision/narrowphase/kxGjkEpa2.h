#ifndef KX_GJK_EPA2_H
#define KX_GJK_EPA2_H

#include "foundation/kxScalar.h"
#include "foundation/kxVector3.h"
#include "foundation/kxMatrix3x3.h"
#include "foundation/kxTransform.h"

class kxConvexShape;

// Separation or penetration of two convex shapes: a GJK run on the Minkowski
// difference A - B and, when the origin lies inside it, the expanding
// polytope algorithm (EPA) for the face of the difference's boundary that is
// closest to the origin. Everything lives in fixed arrays on the stack.
struct kxGjkEpaSolver2
{
	struct sResults
	{
		enum eStatus
		{
			Separated,   // shapes are disjoint
			Penetrating, // shapes overlap
			GJK_Failed,  // GJK did not converge
			EPA_Failed   // EPA did not finish
		} status;
		kxVector3 witnesses[2]; // world-frame points on A and on B
		kxVector3 normal;       // direction in shape A's local frame
		kxScalar distance;      // separation, or minus the penetration depth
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
};

// The solver's working records, exposed so that their limits can be checked.
namespace gjkepa2_impl
{
typedef unsigned int U;
typedef unsigned char U1;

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
static const kxScalar EPA_ACCURACY = kxScalar(0.0001);
static const kxScalar EPA_PLANE_EPS = kxScalar(0.00001);

// Support mapping of A - B, everything in A's local frame.
struct MinkowskiDiff
{
	const kxConvexShape* m_shapes[2];
	kxMatrix3x3 m_toshape1;  // A-frame directions into B's frame
	kxTransform m_toshape0;  // B-frame points into A's frame
	bool m_enableMargin;     // supports of the shapes with or without margin

	MinkowskiDiff();
	void EnableMargin(bool enable) { m_enableMargin = enable; }
	kxVector3 Support0(const kxVector3& d) const;
	kxVector3 Support1(const kxVector3& d) const;
	kxVector3 Support(const kxVector3& d) const { return Support0(d) - Support1(-d); }
	kxVector3 Support(const kxVector3& d, U index) const { return index ? Support1(d) : Support0(d); }
};

struct GJK
{
	struct sSV
	{
		kxVector3 d;  // unit search direction
		kxVector3 w;  // support point of the difference in d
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

	MinkowskiDiff m_shape;
	kxVector3 m_ray;
	kxScalar m_distance;
	sSimplex m_simplices[2];
	sSV m_store[4];
	sSV* m_free[4];
	U m_nfree;
	U m_current;
	sSimplex* m_simplex;
	eStatus m_status;

	GJK();
	void Initialize();
	eStatus Evaluate(const MinkowskiDiff& shapearg, const kxVector3& guess);
	// Grows an inside simplex to a tetrahedron that encloses the origin.
	bool EncloseOrigin();
	void getsupport(const kxVector3& d, sSV& sv) const;
	void removevertice(sSimplex& simplex);
	void appendvertice(sSimplex& simplex, const kxVector3& v);

	// Closest point of a segment, triangle or tetrahedron to the origin:
	// returns its squared distance (negative when the simplex is degenerate)
	// with the weights w and the mask m of the vertices that span it.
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
		kxVector3 n;   // unit outward normal
		kxScalar d;    // distance of the face from the origin
		sSV* c[3];
		sFace* f[3];   // neighbour across each edge
		sFace* l[2];   // links of the hull or stock list
		U1 e[3];       // index of the shared edge in each neighbour
		U1 pass;
	};
	struct sList
	{
		sFace* root;
		U count;
		sList() : root(nullptr), count(0) {}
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
	sSV m_sv_store[EPA_MAX_VERTICES];
	sFace m_fc_store[EPA_MAX_FACES];
	U m_nextsv;
	sList m_hull;
	sList m_stock;

	EPA();
	void Initialize();
	eStatus Evaluate(GJK& gjk, const kxVector3& guess);

	static void bind(sFace* fa, U ea, sFace* fb, U eb);
	static void append(sList& list, sFace* face);
	static void remove(sList& list, sFace* face);
	bool getedgedist(sFace* face, sSV* a, sSV* b, kxScalar& dist);
	sFace* newface(sSV* a, sSV* b, sSV* c, bool forced);
	sFace* findbest();
	bool expand(U pass, sSV* w, sFace* f, U e, sHorizon& horizon);
};
}  // namespace gjkepa2_impl

#endif
