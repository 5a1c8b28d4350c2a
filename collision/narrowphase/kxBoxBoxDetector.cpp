#include "collision/narrowphase/kxBoxBoxDetector.h"

#include <cstring>

#include "collision/shapes/kxBoxShape.h"
#include "foundation/kxAssert.h"

namespace
{
// Most contacts the routine reports for one pair.
const int kMaxBoxContacts = 4;
// Added to every |R_ij| before the edge tests so that nearly parallel edge
// pairs, whose cross product is almost zero, cannot produce a spurious axis.
const kxScalar kEdgeAxisFudge = kxScalar(1e-5);
// An edge axis must be this much deeper than the best face axis to win, so
// that face contacts (several points) are preferred at nearly equal depth.
const kxScalar kFaceAxisPreference = kxScalar(1.05);
// Below this the two edge directions count as parallel.
const kxScalar kParallelLinesThreshold = kxScalar(0.0001);
const kxScalar kLowestScore = kxScalar(-3.40282347e+38);

// Parameters alpha, beta of the closest points pa + alpha*ua and pb + beta*ub
// of two lines with unit directions.
void lineClosestApproach(const kxVector3& pa, const kxVector3& ua, const kxVector3& pb, const kxVector3& ub,
						 kxScalar& alpha, kxScalar& beta)
{
	const kxVector3 p = pb - pa;
	const kxScalar uaub = ua.dot(ub);
	const kxScalar q1 = ua.dot(p);
	const kxScalar q2 = -ub.dot(p);
	kxScalar d = kxScalar(1) - uaub * uaub;
	if (d <= kParallelLinesThreshold)
	{
		alpha = kxScalar(0);
		beta = kxScalar(0);
		return;
	}
	d = kxScalar(1) / d;
	alpha = (q1 + uaub * q2) * d;
	beta = (uaub * q1 + q2) * d;
}

// The two boxes as the separating-axis tests see them. p1, p2 are the
// centres, col1, col2 the columns of the bases (world) and A, B the half sides.
struct BoxPair
{
	kxVector3 p1, p2;
	kxVector3 col1[3], col2[3];
	kxVector3 A, B;
	kxVector3 p;   // p2 - p1 (world)
	kxVector3 pp;  // p in box 1's frame
	// R[i][j]: cosine between axis i of box 1 and axis j of box 2; Q = |R|.
	kxScalar R[3][3];
	kxScalar Q[3][3];

	BoxPair(const kxVector3& centre1, const kxMatrix3x3& R1, const kxVector3& side1, const kxVector3& centre2,
			const kxMatrix3x3& R2, const kxVector3& side2)
		: p1(centre1), p2(centre2)
	{
		for (int i = 0; i < 3; ++i)
		{
			col1[i] = R1.getColumn(i);
			col2[i] = R2.getColumn(i);
		}
		p = p2 - p1;
		pp.setValue(col1[0].dot(p), col1[1].dot(p), col1[2].dot(p));
		A = side1 * kxScalar(0.5);
		B = side2 * kxScalar(0.5);
		for (int i = 0; i < 3; ++i)
			for (int j = 0; j < 3; ++j)
			{
				R[i][j] = col1[i].dot(col2[j]);
				Q[i][j] = kxFabs(R[i][j]);
			}
	}
};

// The axis of least penetration: code 1-3 a face of box 1, 4-6 a face of box
// 2, 7-15 an edge pair (7 + 3i + j: axis i of box 1 crossed with axis j of
// box 2). normal is the unit axis from box 1 towards box 2 (world), depth > 0
// while penetrating.
struct SeparatingAxis
{
	int code;
	kxVector3 normal;
	kxScalar depth;
};

// The 15 separating-axis tests. False when the boxes are separated along
// one of them (or no axis qualifies). Adds the edge fudge to pair.Q.
bool findSeparatingAxis(BoxPair& pair, const kxMatrix3x3& R1, SeparatingAxis& axis)
{
	const kxVector3& A = pair.A;
	const kxVector3& B = pair.B;
	const kxVector3& pp = pair.pp;
	const kxScalar(&R)[3][3] = pair.R;
	kxScalar(&Q)[3][3] = pair.Q;

	kxScalar s = kLowestScore;
	int code = 0;
	bool invertNormal = false;
	kxVector3 normal;

	// Face axes. Each test projects both boxes on the axis: e is the centre
	// distance along it, r the sum of the two projected radii.
	for (int i = 0; i < 3; ++i)
	{
		const kxScalar e = pp[i];
		const kxScalar r = A[i] + B[0] * Q[i][0] + B[1] * Q[i][1] + B[2] * Q[i][2];
		const kxScalar s2 = kxFabs(e) - r;
		if (s2 > kxScalar(0))
			return false;
		if (s2 > s)
		{
			s = s2;
			code = 1 + i;
			normal = pair.col1[i];
			invertNormal = e < kxScalar(0);
		}
	}
	for (int j = 0; j < 3; ++j)
	{
		const kxScalar e = pair.col2[j].dot(pair.p);
		const kxScalar r = A[0] * Q[0][j] + A[1] * Q[1][j] + A[2] * Q[2][j] + B[j];
		const kxScalar s2 = kxFabs(e) - r;
		if (s2 > kxScalar(0))
			return false;
		if (s2 > s)
		{
			s = s2;
			code = 4 + j;
			normal = pair.col2[j];
			invertNormal = e < kxScalar(0);
		}
	}

	for (int i = 0; i < 3; ++i)
		for (int j = 0; j < 3; ++j)
			Q[i][j] += kEdgeAxisFudge;

	// Edge axes, in box 1's frame.
	struct EdgeTest
	{
		kxScalar e, r, g1, g2, g3;
	};
	const EdgeTest edgeTests[9] = {
		{pp[2] * R[1][0] - pp[1] * R[2][0], A[1] * Q[2][0] + A[2] * Q[1][0] + B[1] * Q[0][2] + B[2] * Q[0][1], 0,
		 -R[2][0], R[1][0]},
		{pp[2] * R[1][1] - pp[1] * R[2][1], A[1] * Q[2][1] + A[2] * Q[1][1] + B[0] * Q[0][2] + B[2] * Q[0][0], 0,
		 -R[2][1], R[1][1]},
		{pp[2] * R[1][2] - pp[1] * R[2][2], A[1] * Q[2][2] + A[2] * Q[1][2] + B[0] * Q[0][1] + B[1] * Q[0][0], 0,
		 -R[2][2], R[1][2]},
		{pp[0] * R[2][0] - pp[2] * R[0][0], A[0] * Q[2][0] + A[2] * Q[0][0] + B[1] * Q[1][2] + B[2] * Q[1][1], R[2][0],
		 0, -R[0][0]},
		{pp[0] * R[2][1] - pp[2] * R[0][1], A[0] * Q[2][1] + A[2] * Q[0][1] + B[0] * Q[1][2] + B[2] * Q[1][0], R[2][1],
		 0, -R[0][1]},
		{pp[0] * R[2][2] - pp[2] * R[0][2], A[0] * Q[2][2] + A[2] * Q[0][2] + B[0] * Q[1][1] + B[1] * Q[1][0], R[2][2],
		 0, -R[0][2]},
		{pp[1] * R[0][0] - pp[0] * R[1][0], A[0] * Q[1][0] + A[1] * Q[0][0] + B[1] * Q[2][2] + B[2] * Q[2][1], -R[1][0],
		 R[0][0], 0},
		{pp[1] * R[0][1] - pp[0] * R[1][1], A[0] * Q[1][1] + A[1] * Q[0][1] + B[0] * Q[2][2] + B[2] * Q[2][0], -R[1][1],
		 R[0][1], 0},
		{pp[1] * R[0][2] - pp[0] * R[1][2], A[0] * Q[1][2] + A[1] * Q[0][2] + B[0] * Q[2][1] + B[1] * Q[2][0], -R[1][2],
		 R[0][2], 0},
	};
	kxVector3 normalInBox1;
	for (int k = 0; k < 9; ++k)
	{
		const EdgeTest& t = edgeTests[k];
		kxScalar s2 = kxFabs(t.e) - t.r;
		if (s2 > KX_EPSILON)
			return false;
		const kxScalar l = kxSqrt(t.g1 * t.g1 + t.g2 * t.g2 + t.g3 * t.g3);
		if (l > KX_EPSILON)
		{
			s2 /= l;
			if (s2 * kFaceAxisPreference > s)
			{
				s = s2;
				code = 7 + k;
				normalInBox1.setValue(t.g1 / l, t.g2 / l, t.g3 / l);
				invertNormal = t.e < kxScalar(0);
			}
		}
	}

	if (!code)
		return false;

	if (code > 6)
		normal = R1 * normalInBox1;
	if (invertNormal)
		normal = -normal;
	axis.code = code;
	axis.normal = normal;
	axis.depth = -s;
	return true;
}

// Edge-edge: one contact where the two edges pass closest.
void reportEdgeEdgeContact(const BoxPair& pair, const SeparatingAxis& axis,
						   kxDiscreteCollisionDetectorInterface::Result& output)
{
	const kxVector3& normal = axis.normal;
	kxVector3 pa = pair.p1;
	for (int j = 0; j < 3; ++j)
	{
		const kxScalar sign = normal.dot(pair.col1[j]) > kxScalar(0) ? kxScalar(1) : kxScalar(-1);
		pa += pair.col1[j] * (sign * pair.A[j]);
	}
	kxVector3 pb = pair.p2;
	for (int j = 0; j < 3; ++j)
	{
		const kxScalar sign = normal.dot(pair.col2[j]) > kxScalar(0) ? kxScalar(-1) : kxScalar(1);
		pb += pair.col2[j] * (sign * pair.B[j]);
	}
	const kxVector3& ua = pair.col1[(axis.code - 7) / 3];
	const kxVector3& ub = pair.col2[(axis.code - 7) % 3];
	kxScalar alpha;
	kxScalar beta;
	lineClosestApproach(pa, ua, pb, ub, alpha, beta);
	pb += ub * beta;
	output.addContactPoint(-normal, pb, -axis.depth);
}

// A face contact: the box owning the separating face is the reference, the
// other one's face most opposed to the normal is the incident face.
struct FaceContact
{
	bool box1IsReference;
	const kxVector3* Ra;  // reference box axes
	const kxVector3* Rb;  // incident box axes
	kxVector3 pa;         // reference box centre
	kxVector3 Sa, Sb;     // half sides
	kxVector3 normal2;    // from the reference box towards the incident one
	kxVector3 center;     // incident face centre, relative to pa
	int codeN;            // reference face axis
	int code1, code2;     // reference face's in-plane axes
	int a1, a2;           // incident face's in-plane axes
};

FaceContact referenceAndIncidentFaces(const BoxPair& pair, const SeparatingAxis& axis)
{
	FaceContact face;
	face.box1IsReference = axis.code <= 3;
	const bool ref1 = face.box1IsReference;
	face.Ra = ref1 ? pair.col1 : pair.col2;
	face.Rb = ref1 ? pair.col2 : pair.col1;
	face.pa = ref1 ? pair.p1 : pair.p2;
	const kxVector3& pb = ref1 ? pair.p2 : pair.p1;
	face.Sa = ref1 ? pair.A : pair.B;
	face.Sb = ref1 ? pair.B : pair.A;
	face.normal2 = ref1 ? axis.normal : -axis.normal;

	const kxVector3* Rb = face.Rb;
	const kxVector3 nr(Rb[0].dot(face.normal2), Rb[1].dot(face.normal2), Rb[2].dot(face.normal2));
	const kxVector3 anr = nr.absolute();

	int lanr;
	if (anr[1] > anr[0])
	{
		if (anr[1] > anr[2])
		{
			face.a1 = 0;
			lanr = 1;
			face.a2 = 2;
		}
		else
		{
			face.a1 = 0;
			face.a2 = 1;
			lanr = 2;
		}
	}
	else
	{
		if (anr[0] > anr[2])
		{
			lanr = 0;
			face.a1 = 1;
			face.a2 = 2;
		}
		else
		{
			face.a1 = 0;
			face.a2 = 1;
			lanr = 2;
		}
	}

	face.center = pb - face.pa;
	if (nr[lanr] < kxScalar(0))
		face.center += Rb[lanr] * face.Sb[lanr];
	else
		face.center -= Rb[lanr] * face.Sb[lanr];

	face.codeN = ref1 ? axis.code - 1 : axis.code - 4;
	face.code1 = face.codeN == 0 ? 1 : 0;
	face.code2 = face.codeN == 2 ? 1 : 2;
	return face;
}

// Points of the incident face inside the reference face, below its plane.
struct ClippedPoints
{
	int count;
	kxVector3 point[8];  // relative to the reference box centre
	kxScalar depth[8];
	kxScalar planar[16];  // x, y in the reference face's coordinates
};

// Clips the incident face, as a quad in the reference face's 2-D
// coordinates, against the reference face; false when nothing is left.
bool clipIncidentFace(const FaceContact& face, ClippedPoints& clipped)
{
	const kxVector3* Ra = face.Ra;
	const kxVector3* Rb = face.Rb;
	const kxScalar c1 = face.center.dot(Ra[face.code1]);
	const kxScalar c2 = face.center.dot(Ra[face.code2]);
	kxScalar m11 = Ra[face.code1].dot(Rb[face.a1]);
	kxScalar m12 = Ra[face.code1].dot(Rb[face.a2]);
	kxScalar m21 = Ra[face.code2].dot(Rb[face.a1]);
	kxScalar m22 = Ra[face.code2].dot(Rb[face.a2]);

	const kxScalar k1 = m11 * face.Sb[face.a1];
	const kxScalar k2 = m21 * face.Sb[face.a1];
	const kxScalar k3 = m12 * face.Sb[face.a2];
	const kxScalar k4 = m22 * face.Sb[face.a2];
	const kxScalar quad[8] = {c1 - k1 - k3, c2 - k2 - k4, c1 - k1 + k3, c2 - k2 + k4,
							  c1 + k1 + k3, c2 + k2 + k4, c1 + k1 - k3, c2 + k2 - k4};
	const kxScalar rect[2] = {face.Sa[face.code1], face.Sa[face.code2]};

	kxScalar* ret = clipped.planar;
	const int n = kxBoxBoxDetector::intersectRectQuad2(rect, quad, ret);
	if (n < 1)
		return false;

	// Back from 2-D coordinates to points on the incident face (the inverse
	// of the 2 x 2 map above), keeping those below the reference face.
	const kxScalar det1 = kxScalar(1) / (m11 * m22 - m12 * m21);
	m11 *= det1;
	m12 *= det1;
	m21 *= det1;
	m22 *= det1;
	int cnum = 0;
	for (int j = 0; j < n; ++j)
	{
		const kxScalar dx = ret[j * 2] - c1;
		const kxScalar dy = ret[j * 2 + 1] - c2;
		const kxScalar kk1 = m22 * dx - m12 * dy;
		const kxScalar kk2 = -m21 * dx + m11 * dy;
		clipped.point[cnum] = face.center + Rb[face.a1] * kk1 + Rb[face.a2] * kk2;
		clipped.depth[cnum] = face.Sa[face.codeN] - face.normal2.dot(clipped.point[cnum]);
		if (clipped.depth[cnum] >= kxScalar(0))
		{
			ret[cnum * 2] = ret[j * 2];
			ret[cnum * 2 + 1] = ret[j * 2 + 1];
			++cnum;
		}
	}
	clipped.count = cnum;
	return cnum >= 1;
}

// Reports all clipped points, or the deepest and those best spread around
// it when there are more than four.
void reportFacePoints(const FaceContact& face, const ClippedPoints& clipped, const kxVector3& normal,
					  kxDiscreteCollisionDetectorInterface::Result& output)
{
	const int cnum = clipped.count;
	int maxc = kMaxBoxContacts;
	if (maxc > cnum)
		maxc = cnum;

	// Points of the incident face are on box 2 when box 1 is the reference;
	// otherwise they lie on box 1 and move onto box 2's face.
	auto report = [&](int i)
	{
		kxVector3 pointInWorld = clipped.point[i] + face.pa;
		if (!face.box1IsReference)
			pointInWorld -= normal * clipped.depth[i];
		output.addContactPoint(-normal, pointInWorld, -clipped.depth[i]);
	};

	if (cnum <= maxc)
	{
		for (int j = 0; j < cnum; ++j)
			report(j);
		return;
	}
	int i1 = 0;
	kxScalar maxdepth = clipped.depth[0];
	for (int i = 1; i < cnum; ++i)
	{
		if (clipped.depth[i] > maxdepth)
		{
			maxdepth = clipped.depth[i];
			i1 = i;
		}
	}
	int iret[8];
	kxBoxBoxDetector::cullPoints2(cnum, clipped.planar, maxc, i1, iret);
	for (int j = 0; j < maxc; ++j)
		report(iret[j]);
}

// The contact routine proper. p1, p2 are the centres, R1, R2 the bases (world)
// and side1, side2 the full side lengths.
void boxBoxContacts(const kxVector3& p1, const kxMatrix3x3& R1, const kxVector3& side1, const kxVector3& p2,
					const kxMatrix3x3& R2, const kxVector3& side2, kxDiscreteCollisionDetectorInterface::Result& output)
{
	BoxPair pair(p1, R1, side1, p2, R2, side2);
	SeparatingAxis axis;
	if (!findSeparatingAxis(pair, R1, axis))
		return;
	if (axis.code > 6)
	{
		reportEdgeEdgeContact(pair, axis, output);
		return;
	}
	const FaceContact face = referenceAndIncidentFaces(pair, axis);
	ClippedPoints clipped;
	if (clipIncidentFace(face, clipped))
		reportFacePoints(face, clipped, axis.normal, output);
}
}  // namespace

int kxBoxBoxDetector::intersectRectQuad2(const kxScalar h[2], const kxScalar quad[8], kxScalar ret[16])
{
	// Sutherland-Hodgman against the four half planes, ping-ponging between
	// ret and a scratch buffer.
	int nq = 4;
	int nr = 0;
	kxScalar buffer[16];
	kxScalar input[8];
	memcpy(input, quad, sizeof(input));
	const kxScalar* q = input;
	kxScalar* r = ret;
	for (int dir = 0; dir <= 1; ++dir)
	{
		for (int sign = -1; sign <= 1; sign += 2)
		{
			const kxScalar* pq = q;
			kxScalar* pr = r;
			nr = 0;
			for (int i = nq; i > 0; --i)
			{
				const bool inside = kxScalar(sign) * pq[dir] < h[dir];
				if (inside)
				{
					pr[0] = pq[0];
					pr[1] = pq[1];
					pr += 2;
					++nr;
					if (nr & 8)
					{
						q = r;
						goto done;
					}
				}
				const kxScalar* nextq = (i > 1) ? pq + 2 : q;
				if (inside != (kxScalar(sign) * nextq[dir] < h[dir]))
				{
					// The edge crosses the clipping line: append the crossing.
					pr[1 - dir] = pq[1 - dir] + (nextq[1 - dir] - pq[1 - dir]) / (nextq[dir] - pq[dir]) *
													(kxScalar(sign) * h[dir] - pq[dir]);
					pr[dir] = kxScalar(sign) * h[dir];
					pr += 2;
					++nr;
					if (nr & 8)
					{
						q = r;
						goto done;
					}
				}
				pq += 2;
			}
			q = r;
			r = (q == ret) ? buffer : ret;
			nq = nr;
		}
	}
done:
	KX_ASSERT(nr <= 8);
	if (q != ret)
		memcpy(ret, q, size_t(nr) * 2 * sizeof(kxScalar));
	return nr;
}

void kxBoxBoxDetector::cullPoints2(int n, const kxScalar p[], int m, int i0, int iret[])
{
	KX_ASSERT(1 <= m && m <= n && n <= 8 && i0 >= 0 && i0 < n);
	// Centroid of the polygon (shoelace formula), or of one or two points.
	kxScalar cx;
	kxScalar cy;
	if (n == 1)
	{
		cx = p[0];
		cy = p[1];
	}
	else if (n == 2)
	{
		cx = kxScalar(0.5) * (p[0] + p[2]);
		cy = kxScalar(0.5) * (p[1] + p[3]);
	}
	else
	{
		kxScalar a = 0;
		cx = 0;
		cy = 0;
		for (int i = 0; i < n - 1; ++i)
		{
			const kxScalar q = p[i * 2] * p[i * 2 + 3] - p[i * 2 + 2] * p[i * 2 + 1];
			a += q;
			cx += q * (p[i * 2] + p[i * 2 + 2]);
			cy += q * (p[i * 2 + 1] + p[i * 2 + 3]);
		}
		const kxScalar q = p[n * 2 - 2] * p[1] - p[0] * p[n * 2 - 1];
		if (kxFabs(a + q) > KX_EPSILON)
			a = kxScalar(1) / (kxScalar(3) * (a + q));
		else
			a = KX_LARGE_FLOAT;
		cx = a * (cx + q * (p[n * 2 - 2] + p[0]));
		cy = a * (cy + q * (p[n * 2 - 1] + p[1]));
	}

	kxScalar angle[8];
	bool avail[8];
	for (int i = 0; i < n; ++i)
	{
		angle[i] = kxAtan2(p[i * 2 + 1] - cy, p[i * 2] - cx);
		avail[i] = true;
	}

	avail[i0] = false;
	iret[0] = i0;
	for (int j = 1; j < m; ++j)
	{
		kxScalar target = kxScalar(j) * (KX_2_PI / kxScalar(m)) + angle[i0];
		if (target > KX_PI)
			target -= KX_2_PI;
		kxScalar maxdiff = kxScalar(1e9);
		iret[j] = i0;
		for (int i = 0; i < n; ++i)
		{
			if (!avail[i])
				continue;
			kxScalar diff = kxFabs(angle[i] - target);
			if (diff > KX_PI)
				diff = KX_2_PI - diff;
			if (diff < maxdiff)
			{
				maxdiff = diff;
				iret[j] = i;
			}
		}
		avail[iret[j]] = false;
	}
}

void kxBoxBoxDetector::getClosestPoints(const ClosestPointInput& input, Result& output, kxIDebugDraw*, bool)
{
	const kxTransform& transA = input.m_transformA;
	const kxTransform& transB = input.m_transformB;
	// Full side lengths of the margin-grown boxes.
	const kxVector3 side1 = kxScalar(2) * m_box1->getHalfExtentsWithMargin();
	const kxVector3 side2 = kxScalar(2) * m_box2->getHalfExtentsWithMargin();
	boxBoxContacts(transA.getOrigin(), transA.getBasis(), side1, transB.getOrigin(), transB.getBasis(), side2, output);
}
