#ifndef KX_VORONOI_SIMPLEX_SOLVER_H
#define KX_VORONOI_SIMPLEX_SOLVER_H

#include "foundation/kxScalar.h"
#include "foundation/kxVector3.h"

// Storage slots of the simplex (only four are ever used).
#define VORONOI_SIMPLEX_MAX_VERTS 5
// Squared distance under which two simplex vertices count as the same.
#define VORONOI_DEFAULT_EQUAL_VERTEX_THRESHOLD 0.0001f

// Which of the simplex vertices A..D span the closest feature.
struct kxUsageBitfield
{
	kxUsageBitfield() { reset(); }

	void reset()
	{
		usedVertexA = false;
		usedVertexB = false;
		usedVertexC = false;
		usedVertexD = false;
	}

	unsigned char usedVertexA : 1;
	unsigned char usedVertexB : 1;
	unsigned char usedVertexC : 1;
	unsigned char usedVertexD : 1;
};

// Closest point of a sub-simplex to the query point, with its barycentric
// coordinates over the simplex vertices.
struct kxSubSimplexClosestResult
{
	kxSubSimplexClosestResult() { reset(); }

	kxVector3 m_closestPointOnSimplex;
	kxUsageBitfield m_usedVertices;
	kxScalar m_barycentricCoords[4];
	bool m_degenerate;

	void reset()
	{
		m_degenerate = false;
		setBarycentricCoordinates();
		m_usedVertices.reset();
	}

	// A closest point inside the simplex has no negative coordinate.
	bool isValid() const
	{
		return m_barycentricCoords[0] >= kxScalar(0) && m_barycentricCoords[1] >= kxScalar(0) &&
			   m_barycentricCoords[2] >= kxScalar(0) && m_barycentricCoords[3] >= kxScalar(0);
	}

	void setBarycentricCoordinates(kxScalar a = kxScalar(0), kxScalar b = kxScalar(0), kxScalar c = kxScalar(0),
								   kxScalar d = kxScalar(0))
	{
		m_barycentricCoords[0] = a;
		m_barycentricCoords[1] = b;
		m_barycentricCoords[2] = c;
		m_barycentricCoords[3] = d;
	}
};

// Keeps up to four vertices w = p - q of the Minkowski difference A - B (with
// their support points p on A and q on B, world frame) and finds the point of
// their hull closest to the origin, dropping the vertices that do not span it.
// Used strictly by one query at a time.
class kxVoronoiSimplexSolver
{
public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

	kxVoronoiSimplexSolver();

	void reset();
	// Appends a vertex; callers never add a fifth one. The direction (any
	// length, zero when not given) is the one w was found along as the
	// support of the difference; it stays with the vertex for
	// getSimplexDirections and plays no part in the solver's answers.
	void addVertex(const kxVector3& w, const kxVector3& p, const kxVector3& q);
	void addVertex(const kxVector3& w, const kxVector3& p, const kxVector3& q, const kxVector3& direction);

	// Closest point of the hull to the origin (P1 - P2); false when the simplex
	// is empty or degenerate.
	bool closest(kxVector3& v);
	// The closest points on A and on B.
	void compute_points(kxVector3& p1, kxVector3& p2);
	// The last computed closest point, without updating.
	void backup_closest(kxVector3& v) { v = m_cachedV; }

	// w is (within the equal-vertex threshold) a stored vertex, or exactly the
	// most recently added one even if a reduction has removed it since.
	bool inSimplex(const kxVector3& w);
	// Largest squared length among the stored vertices (0 when empty).
	kxScalar maxVertex();
	int getSimplex(kxVector3* pBuf, kxVector3* qBuf, kxVector3* yBuf) const;
	// The stored vertices' directions, in the order of getSimplex.
	int getSimplexDirections(kxVector3* directions) const;

	bool emptySimplex() const { return m_numVertices == 0; }
	bool fullSimplex() const { return m_numVertices == 4; }
	int numVertices() const { return m_numVertices; }

	// The last vertex moves into slot index.
	void removeVertex(int index);
	// Drops the vertices whose bit is clear, from D down to A.
	void reduceVertices(const kxUsageBitfield& usedVerts);

	// The threshold is a squared distance for shapes of unit size; inSimplex
	// compares against it times the square of the length scale.
	void setEqualVertexThreshold(kxScalar threshold) { m_equalVertexThreshold = threshold; }
	kxScalar getEqualVertexThreshold() const { return m_equalVertexThreshold; }
	// Size of the shapes of the current query (kxConvexPairScale); reset()
	// sets it back to 1.
	void setLengthScale(kxScalar scale) { m_lengthScale2 = scale * scale; }

	const kxSubSimplexClosestResult& getCachedResult() const { return m_cachedBC; }

	// Closest point of triangle (a, b, c) to p by a walk over its Voronoi regions.
	static bool closestPtPointTriangle(const kxVector3& p, const kxVector3& a, const kxVector3& b, const kxVector3& c,
									   kxSubSimplexClosestResult& result);
	// Closest point of tetrahedron (a, b, c, d) to p; false when p is inside.
	// A flat tetrahedron (see pointOutsideOfPlane) sets result.m_degenerate
	// and gives the closest point of its nearest face.
	static bool closestPtPointTetrahedron(const kxVector3& p, const kxVector3& a, const kxVector3& b,
										  const kxVector3& c, const kxVector3& d, kxSubSimplexClosestResult& result);
	// 1 when p and d lie on opposite sides of plane (a, b, c), 0 when on the
	// same side, -1 when d lies in the plane within what single precision can
	// resolve at the size of the coordinates (relative to p) and of the edges.
	static int pointOutsideOfPlane(const kxVector3& p, const kxVector3& a, const kxVector3& b, const kxVector3& c,
								   const kxVector3& d);

private:
	bool updateClosestVectorAndPoints();

	int m_numVertices;
	kxVector3 m_simplexVectorW[VORONOI_SIMPLEX_MAX_VERTS];
	kxVector3 m_simplexPointsP[VORONOI_SIMPLEX_MAX_VERTS];
	kxVector3 m_simplexPointsQ[VORONOI_SIMPLEX_MAX_VERTS];
	kxVector3 m_simplexDirections[VORONOI_SIMPLEX_MAX_VERTS];
	kxVector3 m_cachedP1;
	kxVector3 m_cachedP2;
	kxVector3 m_cachedV;
	kxVector3 m_lastW;
	kxScalar m_equalVertexThreshold;
	kxScalar m_lengthScale2;
	bool m_cachedValidClosest;
	kxSubSimplexClosestResult m_cachedBC;
	bool m_needsUpdate;
};

#endif
