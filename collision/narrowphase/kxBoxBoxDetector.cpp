#include "collision/narrowphase/kxBoxBoxDetector.h"

#include <cstring>

#include "collision/shapes/kxBoxShape.h"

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

// The contact routine proper. p1, p2 are the centres, R1, R2 the bases (world)
// and side1, side2 the full side lengths.
void boxBoxContacts(const kxVector3& p1, const kxMatrix3x3& R1, const kxVector3& side1, const kxVector3& p2,
					const kxMatrix3x3& R2, const kxVector3& side2, kxDiscreteCollisionDetectorInterface::Result& output)
{
	kxVector3 col1[3];
	kxVector3 col2[3];
	for (int i = 0; i < 3; ++i)
	{
		col1[i] = R1.getColumn(i);
		col2[i] = R2.getColumn(i);
	}

	const kxVector3 p = p2 - p1;
	const kxVector3 pp(col1[0].dot(p), col1[1].dot(p), col1[2].dot(p));  // p in box 1's frame
	const kxVector3 A = side1 * kxScalar(0.5);
	const kxVector3 B = side2 * kxScalar(0.5);

	// R[i][j]: cosine between axis i of box 1 and axis j of box 2.
	kxScalar R[3][3];
	kxScalar Q[3][3];
	for (int i = 0; i < 3; ++i)
		for (int j = 0; j < 3; ++j)
		{
			R[i][j] = col1[i].dot(col2[j]);
			Q[i][j] = kxFabs(R[i][j]);
		}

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
			return;
		if (s2 > s)
		{
			s = s2;
			code = 1 + i;
			normal = col1[i];
			invertNormal = e < kxScalar(0);
		}
	}
	for (int j = 0; j < 3; ++j)
	{
		const kxScalar e = col2[j].dot(p);
		const kxScalar r = A[0] * Q[0][j] + A[1] * Q[1][j] + A[2] * Q[2][j] + B[j];
		const kxScalar s2 = kxFabs(e) - r;
		if (s2 > kxScalar(0))
			return;
		if (s2 > s)
		{
			s = s2;
			code = 4 + j;
			normal = col2[j];
			invertNormal = e < kxScalar(0);
		}
	}

	for (int i = 0; i < 3; ++i)
		for (int j = 0; j < 3; ++j)
			Q[i][j] += kEdgeAxisFudge;

	// Edge axes: axis i of box 1 crossed with axis j of box 2, in box 1's
	// frame (code 7 + 3i + j).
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
		{pp[1] * R[0][0] - pp[0] * R[1][0], A[0] * Q[1][0] + A[1] * Q[0][0] + B[1] * Q[2][2] + B[2] * Q[2][1],
		 -R[1][0], R[0][0], 0},
		{pp[1] * R[0][1] - pp[0] * R[1][1], A[0] * Q[1][1] + A[1] * Q[0][1] + B[0] * Q[2][2] + B[2] * Q[2][0],
		 -R[1][1], R[0][1], 0},
		{pp[1] * R[0][2] - pp[0] * R[1][2], A[0] * Q[1][2] + A[1] * Q[0][2] + B[0] * Q[2][1] + B[1] * Q[2][0],
		 -R[1][2], R[0][2], 0},
	};
	kxVector3 normalInBox1;
	for (int k = 0; k < 9; ++k)
	{
		const EdgeTest& t = edgeTests[k];
		kxScalar s2 = kxFabs(t.e) - t.r;
		if (s2 > KX_EPSILON)
			return;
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
		return;

	// normal: unit axis from box 1 towards box 2 (world).
	if (code > 6)
		normal = R1 * normalInBox1;
	if (invertNormal)
		normal = -normal;
	const kxScalar depth = -s;  // positive while penetrating

	if (code > 6)
	{
		// Edge-edge: the contact lies where the two edges pass closest.
		kxVector3 pa = p1;
		for (int j = 0; j < 3; ++j)
		{
			const kxScalar sign = normal.dot(col1[j]) > kxScalar(0) ? kxScalar(1) : kxScalar(-1);
			pa += col1[j] * (sign * A[j]);
		}
		kxVector3 pb = p2;
		for (int j = 0; j < 3; ++j)
		{
			const kxScalar sign = normal.dot(col2[j]) > kxScalar(0) ? kxScalar(-1) : kxScalar(1);
			pb += col2[j] * (sign * B[j]);
		}
		const kxVector3& ua = col1[(code - 7) / 3];
		const kxVector3& ub = col2[(code - 7) % 3];
		kxScalar alpha;
		kxScalar beta;
		lineClosestApproach(pa, ua, pb, ub, alpha, beta);
		pb += ub * beta;
		output.addContactPoint(-normal, pb, -depth);
		return;
	}

	// Face contact: the box owning the separating face is the reference, the
	// other one's face most opposed to the normal is the incident face.
	const bool box1IsReference = code <= 3;
	const kxVector3* Ra = box1IsReference ? col1 : col2;
	const kxVector3* Rb = box1IsReference ? col2 : col1;
	const kxVector3& pa = box1IsReference ? p1 : p2;
	const kxVector3& pb = box1IsReference ? p2 : p1;
	const kxVector3& Sa = box1IsReference ? A : B;
	const kxVector3& Sb = box1IsReference ? B : A;
	// From the reference box towards the incident one.
	const kxVector3 normal2 = box1IsReference ? normal : -normal;

	const kxVector3 nr(Rb[0].dot(normal2), Rb[1].dot(normal2), Rb[2].dot(normal2));
	const kxVector3 anr = nr.absolute();

	int lanr;
	int a1;
	int a2;
	if (anr[1] > anr[0])
	{
		if (anr[1] > anr[2])
		{
			a1 = 0;
			lanr = 1;
			a2 = 2;
		}
		else
		{
			a1 = 0;
			a2 = 1;
			lanr = 2;
		}
	}
	else
	{
		if (anr[0] > anr[2])
		{
			lanr = 0;
			a1 = 1;
			a2 = 2;
		}
		else
		{
			a1 = 0;
			a2 = 1;
			lanr = 2;
		}
	}

	// Centre of the incident face, relative to the reference box's centre.
	kxVector3 center = pb - pa;
	if (nr[lanr] < kxScalar(0))
		center += Rb[lanr] * Sb[lanr];
	else
		center -= Rb[lanr] * Sb[lanr];

	const int codeN = box1IsReference ? code - 1 : code - 4;
	const int code1 = codeN == 0 ? 1 : 0;
	const int code2 = codeN == 2 ? 1 : 2;

	// The incident face as a quad in the reference face's 2-D coordinates.
	const kxScalar c1 = center.dot(Ra[code1]);
	const kxScalar c2 = center.dot(Ra[code2]);
	kxScalar m11 = Ra[code1].dot(Rb[a1]);
	kxScalar m12 = Ra[code1].dot(Rb[a2]);
	kxScalar m21 = Ra[code2].dot(Rb[a1]);
	kxScalar m22 = Ra[code2].dot(Rb[a2]);
	{
		const kxScalar k1 = m11 * Sb[a1];
		const kxScalar k2 = m21 * Sb[a1];
		const kxScalar k3 = m12 * Sb[a2];
		const kxScalar k4 = m22 * Sb[a2];
		const kxScalar quad[8] = {c1 - k1 - k3, c2 - k2 - k4, c1 - k1 + k3, c2 - k2 + k4,
								  c1 + k1 + k3, c2 + k2 + k4, c1 + k1 - k3, c2 + k2 - k4};
		const kxScalar rect[2] = {Sa[code1], Sa[code2]};

		kxScalar ret[16];
		const int n = kxBoxBoxDetector::intersectRectQuad2(rect, quad, ret);
		if (n < 1)
			return;

		// Back from 2-D coordinates to points on the incident face (the
		// inverse of the 2 x 2 map above), keeping those below the reference face.
		const kxScalar det1 = kxScalar(1) / (m11 * m22 - m12 * m21);
		m11 *= det1;
		m12 *= det1;
		m21 *= det1;
		m22 *= det1;
		kxVector3 point[8];
		kxScalar dep[8];
		int cnum = 0;
		for (int j = 0; j < n; ++j)
		{
			const kxScalar dx = ret[j * 2] - c1;
			const kxScalar dy = ret[j * 2 + 1] - c2;
			const kxScalar kk1 = m22 * dx - m12 * dy;
			const kxScalar kk2 = -m21 * dx + m11 * dy;
			point[cnum] = center + Rb[a1] * kk1 + Rb[a2] * kk2;
			dep[cnum] = Sa[codeN] - normal2.dot(point[cnum]);
			if (dep[cnum] >= kxScalar(0))
			{
				ret[cnum * 2] = ret[j * 2];
				ret[cnum * 2 + 1] = ret[j * 2 + 1];
				++cnum;
			}
		}
		if (cnum < 1)
			return;

		int maxc = kMaxBoxContacts;
		if (maxc > cnum)
			maxc = cnum;

		// Points of the incident face are on box 2 when box 1 is the
		// reference; otherwise they lie on box 1 and move onto box 2's face.
		auto report = [&](int i) {
			kxVector3 pointInWorld = point[i] + pa;
			if (!box1IsReference)
				pointInWorld -= normal * dep[i];
			output.addContactPoint(-normal, pointInWorld, -dep[i]);
		};

		if (cnum <= maxc)
		{
			for (int j = 0; j < cnum; ++j)
				report(j);
		}
		else
		{
			int i1 = 0;
			kxScalar maxdepth = dep[0];
			for (int i = 1; i < cnum; ++i)
			{
				if (dep[i] > maxdepth)
				{
					maxdepth = dep[i];
					i1 = i;
				}
			}
			int iret[8];
			kxBoxBoxDetector::cullPoints2(cnum, ret, maxc, i1, iret);
			for (int j = 0; j < maxc; ++j)
				report(iret[j]);
		}
	}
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
	if (q != ret)
		memcpy(ret, q, size_t(nr) * 2 * sizeof(kxScalar));
	return nr;
}

void kxBoxBoxDetector::cullPoints2(int n, const kxScalar p[], int m, int i0, int iret[])
{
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
