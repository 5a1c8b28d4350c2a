/*
 * Finds the point of a simplex of up to four vertices that is nearest the origin, and applies the
 * same weights to the support points of both shapes. A query starts with reset, then alternates
 * addVertex with closest, and reads the two contact points through compute_points. Adding a vertex
 * marks the cache stale; the next read recomputes it by vertex count and drops the vertices that
 * carry no weight. The static routines at the end do the geometry and touch no member state.
 */
#include "collision/narrowphase/kxVoronoiSimplexSolver.h"

#include "foundation/kxAssert.h"

// Height of the fourth tetrahedron vertex over the plane of the other three,
// as a fraction of the tetrahedron's size and distance from the query point,
// below which it counts as lying in the plane: some ten times the rounding
// of single-precision coordinates, so that the side of the plane is known
// whenever the test passes.
static const kxScalar kxFlatTetrahedronFraction = kxScalar(1e-6);

kxVoronoiSimplexSolver::kxVoronoiSimplexSolver()
	: m_numVertices(0),
	  m_equalVertexThreshold(VORONOI_DEFAULT_EQUAL_VERTEX_THRESHOLD),
	  m_lengthScale2(kxScalar(1)),
	  m_cachedValidClosest(false),
	  m_needsUpdate(true)
{
	// Also fills m_lastW, which the initialiser list leaves out. The equal-vertex threshold is not
	// part of reset, so it survives from query to query.
	reset();
}

void kxVoronoiSimplexSolver::removeVertex(int index)
{
	KX_ASSERT(index >= 0 && index < m_numVertices);
	// The count goes down first so that it indexes the last vertex, which then fills the gap.
	// m_needsUpdate stays as it was: a reduction takes out only vertices of zero weight, which
	// leaves the closest point unchanged.
	m_numVertices--;
	m_simplexVectorW[index] = m_simplexVectorW[m_numVertices];
	m_simplexPointsP[index] = m_simplexPointsP[m_numVertices];
	m_simplexPointsQ[index] = m_simplexPointsQ[m_numVertices];
	m_simplexDirections[index] = m_simplexDirections[m_numVertices];
}

void kxVoronoiSimplexSolver::reduceVertices(const kxUsageBitfield& usedVerts)
{
	// The order matters because removal moves the last vertex into the gap. With only A and C used
	// out of four, D goes, then B's slot takes C, leaving A and C. Starting from A could move a
	// vertex that is still to be tested into a slot already passed.
	if (m_numVertices >= 4 && !usedVerts.usedVertexD)
		removeVertex(3);
	if (m_numVertices >= 3 && !usedVerts.usedVertexC)
		removeVertex(2);
	if (m_numVertices >= 2 && !usedVerts.usedVertexB)
		removeVertex(1);
	if (m_numVertices >= 1 && !usedVerts.usedVertexA)
		removeVertex(0);
}

void kxVoronoiSimplexSolver::reset()
{
	m_cachedValidClosest = false;
	m_numVertices = 0;
	m_needsUpdate = true;
	// The exact comparison in inSimplex must not match a vertex of the previous query while the
	// simplex is empty.
	m_lastW = kxVector3(KX_LARGE_FLOAT, KX_LARGE_FLOAT, KX_LARGE_FLOAT);
	// setLengthScale therefore has to be called after reset, or its value is lost.
	m_lengthScale2 = kxScalar(1);
	m_cachedBC.reset();
}

void kxVoronoiSimplexSolver::addVertex(const kxVector3& w, const kxVector3& p, const kxVector3& q)
{
	addVertex(w, p, q, kxVector3(kxScalar(0), kxScalar(0), kxScalar(0)));
}

void kxVoronoiSimplexSolver::addVertex(const kxVector3& w, const kxVector3& p, const kxVector3& q,
									   const kxVector3& direction)
{
	KX_ASSERT(m_numVertices < 4);
	// Kept apart from the slots, because a reduction may drop this vertex and inSimplex must still
	// recognise it if the search finds it again.
	m_lastW = w;
	m_needsUpdate = true;
	m_simplexVectorW[m_numVertices] = w;
	m_simplexPointsP[m_numVertices] = p;
	m_simplexPointsQ[m_numVertices] = q;
	m_simplexDirections[m_numVertices] = direction;
	m_numVertices++;
}

bool kxVoronoiSimplexSolver::updateClosestVectorAndPoints()
{
	// closest followed by compute_points does the work once. A second run would also see the
	// reduced simplex rather than the one the cached weights were computed for.
	if (!m_needsUpdate)
		return m_cachedValidClosest;

	m_cachedBC.reset();
	m_needsUpdate = false;

	switch (m_numVertices)
	{
		case 1:
		{
			m_cachedP1 = m_simplexPointsP[0];
			m_cachedP2 = m_simplexPointsQ[0];
			m_cachedV = m_cachedP1 - m_cachedP2;
			m_cachedBC.setBarycentricCoordinates(kxScalar(1));
			m_cachedValidClosest = m_cachedBC.isValid();
			break;
		}
		case 2:
		{
			// Closest point of segment W0-W1 to the origin, as the fraction t along it.
			const kxVector3& from = m_simplexVectorW[0];
			const kxVector3& to = m_simplexVectorW[1];
			const kxVector3 diff = -from;
			const kxVector3 v = to - from;
			// For W0 = (-1,1,0) and W1 = (3,1,0), t is 4 and dotVV is 16, so the fraction is 0.25,
			// the weights are 0.75 and 0.25, and the closest point is (0,1,0).
			kxScalar t = v.dot(diff);
			if (t > kxScalar(0))
			{
				// Reached only with t above zero, so the two vertices differ. Coinciding vertices
				// give t = 0 and keep just the first.
				const kxScalar dotVV = v.dot(v);
				if (t < dotVV)
				{
					t /= dotVV;
					m_cachedBC.m_usedVertices.usedVertexA = true;
					m_cachedBC.m_usedVertices.usedVertexB = true;
				}
				else
				{
					// The origin projects beyond W1, so only that vertex stays; the reduction
					// below moves it into slot 0.
					t = kxScalar(1);
					m_cachedBC.m_usedVertices.usedVertexB = true;
				}
			}
			else
			{
				t = kxScalar(0);
				m_cachedBC.m_usedVertices.usedVertexA = true;
			}
			m_cachedBC.setBarycentricCoordinates(kxScalar(1) - t, t);

			m_cachedP1 = m_simplexPointsP[0] + t * (m_simplexPointsP[1] - m_simplexPointsP[0]);
			m_cachedP2 = m_simplexPointsQ[0] + t * (m_simplexPointsQ[1] - m_simplexPointsQ[0]);
			m_cachedV = m_cachedP1 - m_cachedP2;

			// m_cachedBC keeps its weights and flags by the slots as they were before this call,
			// so they need not match the order getSimplex gives afterwards.
			reduceVertices(m_cachedBC.m_usedVertices);
			m_cachedValidClosest = m_cachedBC.isValid();
			break;
		}
		case 3:
		{
			const kxVector3 origin(kxScalar(0), kxScalar(0), kxScalar(0));
			closestPtPointTriangle(origin, m_simplexVectorW[0], m_simplexVectorW[1], m_simplexVectorW[2], m_cachedBC);

			const kxScalar* bc = m_cachedBC.m_barycentricCoords;
			// Each w is p - q, so the weights that give the closest point on the W triangle also
			// give the matching points on A and B, and their difference is that closest point.
			m_cachedP1 = m_simplexPointsP[0] * bc[0] + m_simplexPointsP[1] * bc[1] + m_simplexPointsP[2] * bc[2];
			m_cachedP2 = m_simplexPointsQ[0] * bc[0] + m_simplexPointsQ[1] * bc[1] + m_simplexPointsQ[2] * bc[2];
			m_cachedV = m_cachedP1 - m_cachedP2;

			reduceVertices(m_cachedBC.m_usedVertices);
			m_cachedValidClosest = m_cachedBC.isValid();
			break;
		}
		case 4:
		{
			const kxVector3 origin(kxScalar(0), kxScalar(0), kxScalar(0));
			const bool hasSeparation = closestPtPointTetrahedron(origin, m_simplexVectorW[0], m_simplexVectorW[1],
																 m_simplexVectorW[2], m_simplexVectorW[3], m_cachedBC);
			// False means the origin is inside, not that the computation failed.
			if (hasSeparation)
			{
				const kxScalar* bc = m_cachedBC.m_barycentricCoords;
				m_cachedP1 = m_simplexPointsP[0] * bc[0] + m_simplexPointsP[1] * bc[1] + m_simplexPointsP[2] * bc[2] +
							 m_simplexPointsP[3] * bc[3];
				m_cachedP2 = m_simplexPointsQ[0] * bc[0] + m_simplexPointsQ[1] * bc[1] + m_simplexPointsQ[2] * bc[2] +
							 m_simplexPointsQ[3] * bc[3];
				m_cachedV = m_cachedP1 - m_cachedP2;
				reduceVertices(m_cachedBC.m_usedVertices);
				m_cachedValidClosest = m_cachedBC.isValid();
			}
			else
			{
				// The origin is inside the tetrahedron: the shapes overlap.
				m_cachedValidClosest = true;
				// Callers see the overlap as a zero vector together with a true result. All four
				// vertices stay, and m_cachedP1 and m_cachedP2 keep the values of an earlier
				// update.
				m_cachedV.setValue(kxScalar(0), kxScalar(0), kxScalar(0));
			}
			break;
		}
		default:
			m_cachedValidClosest = false;
	}
	return m_cachedValidClosest;
}

bool kxVoronoiSimplexSolver::closest(kxVector3& v)
{
	const bool succes = updateClosestVectorAndPoints();
	// Written on failure as well, with whatever the last successful or failed update left in the
	// cache.
	v = m_cachedV;
	return succes;
}

kxScalar kxVoronoiSimplexSolver::maxVertex()
{
	kxScalar maxV = kxScalar(0);
	for (int i = 0; i < m_numVertices; i++)
	{
		const kxScalar curLen2 = m_simplexVectorW[i].length2();
		if (maxV < curLen2)
			maxV = curLen2;
	}
	return maxV;
}

int kxVoronoiSimplexSolver::getSimplex(kxVector3* pBuf, kxVector3* qBuf, kxVector3* yBuf) const
{
	// Each buffer needs room for numVertices() entries, at most four. The order is that of the
	// slots, which a removal can change.
	for (int i = 0; i < m_numVertices; i++)
	{
		yBuf[i] = m_simplexVectorW[i];
		pBuf[i] = m_simplexPointsP[i];
		qBuf[i] = m_simplexPointsQ[i];
	}
	return m_numVertices;
}

bool kxVoronoiSimplexSolver::inSimplex(const kxVector3& w)
{
	// Both factors are squared lengths. A threshold of 0.0001 means a distance of 0.01 at scale 1,
	// and 0.1 at scale 10.
	const kxScalar threshold = m_equalVertexThreshold * m_lengthScale2;
	for (int i = 0; i < m_numVertices; i++)
	{
		if (m_simplexVectorW[i].distance2(w) <= threshold)
			return true;
	}
	// All four components: the last vertex is remembered exactly as it was added.
	return w.x() == m_lastW.x() && w.y() == m_lastW.y() && w.z() == m_lastW.z() && w.w() == m_lastW.w();
}

int kxVoronoiSimplexSolver::getSimplexDirections(kxVector3* directions) const
{
	for (int i = 0; i < m_numVertices; i++)
		directions[i] = m_simplexDirections[i];
	return m_numVertices;
}

void kxVoronoiSimplexSolver::compute_points(kxVector3& p1, kxVector3& p2)
{
	// The validity result is not passed on here; closest returns it.
	updateClosestVectorAndPoints();
	p1 = m_cachedP1;
	p2 = m_cachedP2;
}

bool kxVoronoiSimplexSolver::closestPtPointTriangle(const kxVector3& p, const kxVector3& a, const kxVector3& b,
													const kxVector3& c, kxSubSimplexClosestResult& result)
{
	result.m_usedVertices.reset();

	// Vertex region of a.
	const kxVector3 ab = b - a;
	const kxVector3 ac = c - a;
	const kxVector3 ap = p - a;
	// d1 to d6 are the projections of p, taken from a, b and c in turn, onto edges ab and ac. All
	// region tests and weights below are built from these six numbers, without computing a normal.
	const kxScalar d1 = ab.dot(ap);
	const kxScalar d2 = ac.dot(ap);
	if (d1 <= kxScalar(0) && d2 <= kxScalar(0))
	{
		result.m_closestPointOnSimplex = a;
		result.m_usedVertices.usedVertexA = true;
		result.setBarycentricCoordinates(1, 0, 0);
		return true;
	}

	// Vertex region of b.
	const kxVector3 bp = p - b;
	const kxScalar d3 = ab.dot(bp);
	const kxScalar d4 = ac.dot(bp);
	if (d3 >= kxScalar(0) && d4 <= d3)
	{
		result.m_closestPointOnSimplex = b;
		result.m_usedVertices.usedVertexB = true;
		result.setBarycentricCoordinates(0, 1, 0);
		return true;
	}

	// Edge region of ab.
	const kxScalar vc = d1 * d4 - d3 * d2;
	// vc <= 0 puts p on or beyond edge ab, on the side away from c, while the signs of d1 and d3
	// keep its projection between a and b. d1 - d3 equals the squared length of ab, so v is the
	// fraction along it.
	if (vc <= kxScalar(0) && d1 >= kxScalar(0) && d3 <= kxScalar(0))
	{
		const kxScalar v = d1 / (d1 - d3);
		result.m_closestPointOnSimplex = a + v * ab;
		result.m_usedVertices.usedVertexA = true;
		result.m_usedVertices.usedVertexB = true;
		result.setBarycentricCoordinates(1 - v, v, 0);
		return true;
	}

	// Vertex region of c.
	const kxVector3 cp = p - c;
	const kxScalar d5 = ab.dot(cp);
	const kxScalar d6 = ac.dot(cp);
	if (d6 >= kxScalar(0) && d5 <= d6)
	{
		result.m_closestPointOnSimplex = c;
		result.m_usedVertices.usedVertexC = true;
		result.setBarycentricCoordinates(0, 0, 1);
		return true;
	}

	// Edge region of ac.
	const kxScalar vb = d5 * d2 - d1 * d6;
	if (vb <= kxScalar(0) && d2 >= kxScalar(0) && d6 <= kxScalar(0))
	{
		const kxScalar w = d2 / (d2 - d6);
		result.m_closestPointOnSimplex = a + w * ac;
		result.m_usedVertices.usedVertexA = true;
		result.m_usedVertices.usedVertexC = true;
		result.setBarycentricCoordinates(1 - w, 0, w);
		return true;
	}

	// Edge region of bc.
	const kxScalar va = d3 * d6 - d5 * d4;
	if (va <= kxScalar(0) && (d4 - d3) >= kxScalar(0) && (d5 - d6) >= kxScalar(0))
	{
		// The two differences are the projections onto bc measured from b and back from c. With a
		// = (0,0,0), b = (4,0,0), c = (0,4,0) and p = (3,3,0) both are 16, so w is 0.5 and the
		// point is (2,2,0).
		const kxScalar w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
		result.m_closestPointOnSimplex = b + w * (c - b);
		result.m_usedVertices.usedVertexB = true;
		result.m_usedVertices.usedVertexC = true;
		result.setBarycentricCoordinates(0, 1 - w, w);
		return true;
	}

	// Face region: barycentric coordinates from the three signed areas.
	const kxScalar denom = kxScalar(1) / (va + vb + vc);
	// For the same triangle and p = (1,1,2), va is 128 and vb and vc are 64 each, so v and w are
	// 0.25 and the closest point is (1,1,0).
	const kxScalar v = vb * denom;
	const kxScalar w = vc * denom;
	result.m_closestPointOnSimplex = a + ab * v + ac * w;
	result.m_usedVertices.usedVertexA = true;
	result.m_usedVertices.usedVertexB = true;
	result.m_usedVertices.usedVertexC = true;
	result.setBarycentricCoordinates(1 - v - w, v, w);
	return true;
}

int kxVoronoiSimplexSolver::pointOutsideOfPlane(const kxVector3& p, const kxVector3& a, const kxVector3& b,
												const kxVector3& c, const kxVector3& d)
{
	const kxVector3 normal = (b - a).cross(c - a);
	const kxScalar signp = (p - a).dot(normal);
	const kxScalar signd = (d - a).dot(normal);
	// signd / |normal| is d's height over the plane; compared squared.
	const kxScalar size2 = (a - p).length2() + (d - a).length2();
	// Squaring avoids a root and a division by the normal's length. If a, b and c lie on one line,
	// the normal is zero, both sides are zero and the result is -1 too.
	if (signd * signd <= kxFlatTetrahedronFraction * kxFlatTetrahedronFraction * normal.length2() * size2)
		return -1;
	// Only the product's sign counts, so the winding of a, b and c does not matter. A point p
	// exactly in the plane gives zero and counts as on d's side.
	return signp * signd < kxScalar(0) ? 1 : 0;
}

bool kxVoronoiSimplexSolver::closestPtPointTetrahedron(const kxVector3& p, const kxVector3& a, const kxVector3& b,
													   const kxVector3& c, const kxVector3& d,
													   kxSubSimplexClosestResult& finalResult)
{
	// These values stand when p is inside; the barycentric coordinates are not written in that
	// case.
	finalResult.m_closestPointOnSimplex = p;
	finalResult.m_usedVertices.reset();
	finalResult.m_usedVertices.usedVertexA = true;
	finalResult.m_usedVertices.usedVertexB = true;
	finalResult.m_usedVertices.usedVertexC = true;
	finalResult.m_usedVertices.usedVertexD = true;

	// The last argument is the vertex opposite the face, which tells the plane's inner side.
	const int pointOutsideABC = pointOutsideOfPlane(p, a, b, c, d);
	const int pointOutsideACD = pointOutsideOfPlane(p, a, c, d, b);
	const int pointOutsideADB = pointOutsideOfPlane(p, a, d, b, c);
	const int pointOutsideBDC = pointOutsideOfPlane(p, b, d, c, a);

	// A flat tetrahedron has no inside to speak of: its closest point is that
	// of the nearest of its faces (for a query point in its plane and within
	// it, the point itself).
	finalResult.m_degenerate = pointOutsideABC < 0 || pointOutsideACD < 0 || pointOutsideADB < 0 || pointOutsideBDC < 0;
	if (!finalResult.m_degenerate && !pointOutsideABC && !pointOutsideACD && !pointOutsideADB && !pointOutsideBDC)
		return false;

	// The faces in test order, each with the tetrahedron vertex (0..3 for
	// a..d) that plays the triangle routine's A, B and C.
	const kxVector3* verts[4] = {&a, &b, &c, &d};
	// The rows must stay in step with the order of outside below.
	static const int faceVertex[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}};
	const int outside[4] = {pointOutsideABC, pointOutsideACD, pointOutsideADB, pointOutsideBDC};

	kxSubSimplexClosestResult tempResult;
	const bool degenerate = finalResult.m_degenerate;
	kxScalar bestSqDist = KX_INFINITY;
	for (int face = 0; face < 4; face++)
	{
		// A face whose plane has p on the inner side cannot hold the closest point. In a flat
		// tetrahedron the sides are not reliable, so all four faces are tried.
		if (!outside[face] && !degenerate)
			continue;
		const int* map = faceVertex[face];
		closestPtPointTriangle(p, *verts[map[0]], *verts[map[1]], *verts[map[2]], tempResult);
		const kxScalar sqDist = (tempResult.m_closestPointOnSimplex - p).length2();
		// On a tie the earlier face is kept.
		if (sqDist < bestSqDist)
		{
			bestSqDist = sqDist;
			finalResult.m_closestPointOnSimplex = tempResult.m_closestPointOnSimplex;
			const bool used[3] = {tempResult.m_usedVertices.usedVertexA != 0,
								  tempResult.m_usedVertices.usedVertexB != 0,
								  tempResult.m_usedVertices.usedVertexC != 0};
			bool usedTet[4] = {false, false, false, false};
			kxScalar coords[4] = {kxScalar(0), kxScalar(0), kxScalar(0), kxScalar(0)};
			for (int k = 0; k < 3; k++)
			{
				// Face BDC has the row 1, 3, 2, so triangle weights 0.2, 0.3, 0.5 become 0, 0.2,
				// 0.5, 0.3 for a to d. The vertex opposite the face keeps weight zero and is later
				// dropped by the reduction.
				usedTet[map[k]] = used[k];
				coords[map[k]] = tempResult.m_barycentricCoords[k];
			}
			finalResult.m_usedVertices.usedVertexA = usedTet[0];
			finalResult.m_usedVertices.usedVertexB = usedTet[1];
			finalResult.m_usedVertices.usedVertexC = usedTet[2];
			finalResult.m_usedVertices.usedVertexD = usedTet[3];
			finalResult.setBarycentricCoordinates(coords[0], coords[1], coords[2], coords[3]);
		}
	}

	return true;
}
