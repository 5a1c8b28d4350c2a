#include "collision/shapes/HullLibrary.h"

#include <cfloat>

#include "foundation/kxAssert.h"

// Extents below this (in the input's units, or in the normalised space of the
// clean-up) count as flat.
static const kxScalar FLAT_EXTENT = kxScalar(0.000001);
// Half size of the box that replaces an input without any extent.
static const kxScalar POINT_BOX_HALF_SIZE = kxScalar(0.01);
// Half thickness of the box that replaces flat input, relative to the
// smallest non-flat extent.
static const kxScalar FLAT_BOX_THICKNESS = kxScalar(0.05);

// Marks of a point during the hull build.
enum
{
	POINT_DISALLOWED = 0,
	POINT_ALLOWED = 1,
	POINT_CONFIRMED_EXTREME = 3  // robustly the support point of some direction
};

// One triangle of the hull under construction. Neighbour i lies across the
// edge opposite vertex i; all links are indices into the triangle list.
class kxHullTriangle
{
public:
	KX_DECLARE_ALIGNED_ALLOCATOR()

	kxHullTriangle(int a, int b, int c) : m_id(-1), m_vmax(-1), m_rise(kxScalar(0))
	{
		m_v[0] = a;
		m_v[1] = b;
		m_v[2] = c;
		m_n[0] = m_n[1] = m_n[2] = -1;
	}

	bool hasVertex(int v) const { return m_v[0] == v || m_v[1] == v || m_v[2] == v; }

	// The neighbour link across the edge (a, b), in either direction.
	int& neib(int a, int b)
	{
		// Callers only ask for edges of this triangle.
		KX_ASSERT(a != b && hasVertex(a) && hasVertex(b));
		for (int i = 0; i < 3; i++)
		{
			const int i1 = (i + 1) % 3;
			const int i2 = (i + 2) % 3;
			if ((m_v[i] == a && m_v[i1] == b) || (m_v[i] == b && m_v[i1] == a))
				return m_n[i2];
		}
		return m_n[0];
	}

	int m_v[3];
	int m_n[3];
	int m_id;
	// Farthest point above the triangle's plane (-1: none left) and its height.
	int m_vmax;
	kxScalar m_rise;
};

// Unit normal of the triangle (v0, v1, v2), counter-clockwise; (1, 0, 0) when degenerate.
static kxVector3 TriNormal(const kxVector3& v0, const kxVector3& v1, const kxVector3& v2)
{
	const kxVector3 cp = (v1 - v0).cross(v2 - v1);
	const kxScalar m = cp.length();
	if (m == kxScalar(0))
		return kxVector3(kxScalar(1), kxScalar(0), kxScalar(0));
	return cp * (kxScalar(1) / m);
}

// Whether p lies more than epsilon above the triangle's plane.
static bool above(const kxVector3* vertices, const kxHullTriangle& t, const kxVector3& p, kxScalar epsilon)
{
	const kxVector3 n = TriNormal(vertices[t.m_v[0]], vertices[t.m_v[1]], vertices[t.m_v[2]]);
	return n.dot(p - vertices[t.m_v[0]]) > epsilon;
}

// A unit vector perpendicular to v.
static kxVector3 orth(const kxVector3& v)
{
	const kxVector3 a = v.cross(kxVector3(kxScalar(0), kxScalar(0), kxScalar(1)));
	const kxVector3 b = v.cross(kxVector3(kxScalar(0), kxScalar(1), kxScalar(0)));
	return a.length() > b.length() ? a.normalized() : b.normalized();
}

// Index of the allowed point farthest along dir (the first of equal ones), or -1.
static int maxdirfiltered(const kxVector3* p, int count, const kxVector3& dir, const int* allow)
{
	int m = -1;
	for (int i = 0; i < count; i++)
		if (allow[i] && (m == -1 || p[i].dot(dir) > p[m].dot(dir)))
			m = i;
	return m;
}

// Support point along dir that stays the support when dir is tilted a little
// around a circle: a point that wins only by a tie (inside a face or an edge
// of the cloud) is disallowed and the search repeats with the rest.
// Confirmed points are marked and accepted at once next time.
static int maxdirsterid(const kxVector3* p, int count, const kxVector3& dir, int* allow)
{
	static const kxScalar TILT = kxScalar(0.025);
	for (;;)
	{
		const int m = maxdirfiltered(p, count, dir, allow);
		if (m == -1)
			return -1;
		if (allow[m] == POINT_CONFIRMED_EXTREME)
			return m;
		const kxVector3 u = orth(dir);
		const kxVector3 v = u.cross(dir);
		// Support along dir tilted towards the given angle (degrees) around it.
		auto tiltedSupport = [&](int degrees)
		{
			const kxScalar s = kxSin(KX_RADS_PER_DEG * kxScalar(degrees));
			const kxScalar c = kxCos(KX_RADS_PER_DEG * kxScalar(degrees));
			return maxdirfiltered(p, count, dir + (u * s + v * c) * TILT, allow);
		};
		int ma = -1;
		for (int x = 0; x <= 360; x += 45)
		{
			const int mb = tiltedSupport(x);
			if (ma == m && mb == m)
			{
				allow[m] = POINT_CONFIRMED_EXTREME;
				return m;
			}
			if (ma != -1 && ma != mb)
			{
				// The winner changed between two samples: look closer in between.
				int mc = ma;
				for (int xx = x - 40; xx <= x; xx += 5)
				{
					const int md = tiltedSupport(xx);
					if (mc == m && md == m)
					{
						allow[m] = POINT_CONFIRMED_EXTREME;
						return m;
					}
					mc = md;
				}
			}
			ma = mb;
		}
		allow[m] = POINT_DISALLOWED;
	}
}

// Four points spanning a tetrahedron with (p3 - p0) . ((p1 - p0) x (p2 - p0)) >= 0,
// or false when the cloud has no volume.
static bool FindSimplex(const kxVector3* verts, int count, int* allow, int simplex[4])
{
	kxVector3 basis0(kxScalar(0.01), kxScalar(0.02), kxScalar(1));
	const int p0 = maxdirsterid(verts, count, basis0, allow);
	const int p1 = maxdirsterid(verts, count, -basis0, allow);
	if (p0 < 0 || p1 < 0 || p0 == p1)
		return false;
	basis0 = verts[p0] - verts[p1];
	if (basis0.isZero())
		return false;
	kxVector3 basis1 = kxVector3(kxScalar(1), kxScalar(0.02), kxScalar(0)).cross(basis0);
	const kxVector3 basis2 = kxVector3(kxScalar(-0.02), kxScalar(1), kxScalar(0)).cross(basis0);
	basis1 = basis1.length() > basis2.length() ? basis1.normalized() : basis2.normalized();
	int p2 = maxdirsterid(verts, count, basis1, allow);
	if (p2 == p0 || p2 == p1)
		p2 = maxdirsterid(verts, count, -basis1, allow);
	if (p2 < 0 || p2 == p0 || p2 == p1)
		return false;
	const kxVector3 inPlane = verts[p2] - verts[p0];
	const kxVector3 normal = inPlane.cross(basis0).normalized();
	int p3 = maxdirsterid(verts, count, normal, allow);
	if (p3 == p0 || p3 == p1 || p3 == p2)
		p3 = maxdirsterid(verts, count, -normal, allow);
	if (p3 < 0 || p3 == p0 || p3 == p1 || p3 == p2)
		return false;
	int a = p0, b = p1, c = p2, d = p3;
	if ((verts[d] - verts[a]).dot((verts[b] - verts[a]).cross(verts[c] - verts[a])) < kxScalar(0))
		kxSwap(c, d);
	simplex[0] = a;
	simplex[1] = b;
	simplex[2] = c;
	simplex[3] = d;
	return true;
}

kxHullTriangle* HullLibrary::allocateTriangle(int a, int b, int c)
{
	kxHullTriangle* tr = new kxHullTriangle(a, b, c);
	tr->m_id = m_tris.size();
	m_tris.push_back(tr);
	return tr;
}

void HullLibrary::deAllocateTriangle(kxHullTriangle* tri)
{
	KX_ASSERT(m_tris[tri->m_id] == tri);
	m_tris[tri->m_id] = nullptr;
	delete tri;
}

void HullLibrary::b2bfix(kxHullTriangle* s, kxHullTriangle* t)
{
	// s and t cover the same three vertices with opposite windings: join the
	// triangles beyond each of their edges directly to each other.
	for (int i = 0; i < 3; i++)
	{
		const int i1 = (i + 1) % 3;
		const int i2 = (i + 2) % 3;
		const int a = s->m_v[i1];
		const int b = s->m_v[i2];
		m_tris[s->neib(a, b)]->neib(b, a) = t->neib(b, a);
		m_tris[t->neib(b, a)]->neib(a, b) = s->neib(a, b);
	}
}

void HullLibrary::removeb2b(kxHullTriangle* s, kxHullTriangle* t)
{
	b2bfix(s, t);
	deAllocateTriangle(s);
	deAllocateTriangle(t);
}

void HullLibrary::extrude(kxHullTriangle* t0, int v)
{
	// Replace t0 = (a, b, c) by the fan (v, b, c), (v, c, a), (v, a, b). Fan
	// triangle k (index n + k) takes over t0's edge opposite vertex k with the
	// neighbour beyond it; its other two neighbours are the rest of the fan.
	const int n = m_tris.size();
	kxHullTriangle* fan[3];
	for (int k = 0; k < 3; k++)
	{
		const int p = t0->m_v[(k + 1) % 3];
		const int q = t0->m_v[(k + 2) % 3];
		fan[k] = allocateTriangle(v, p, q);
		fan[k]->m_n[0] = t0->m_n[k];
		fan[k]->m_n[1] = n + (k + 1) % 3;
		fan[k]->m_n[2] = n + (k + 2) % 3;
		m_tris[t0->m_n[k]]->neib(p, q) = n + k;
	}
	// A new triangle lying back to back with its outer neighbour closes a
	// fold: both go.
	for (kxHullTriangle* t : fan)
	{
		if (m_tris[t->m_n[0]]->hasVertex(v))
			removeb2b(t, m_tris[t->m_n[0]]);
	}
	deAllocateTriangle(t0);
}

kxHullTriangle* HullLibrary::extrudable(kxScalar epsilon) const
{
	kxHullTriangle* t = nullptr;
	for (int i = 0; i < m_tris.size(); i++)
		if (!t || (m_tris[i] && t->m_rise < m_tris[i]->m_rise))
			t = m_tris[i];
	return (t && t->m_rise > epsilon) ? t : nullptr;
}

void HullLibrary::computeFarthestPoint(kxHullTriangle* t, const kxVector3* verts, int count, int* allow)
{
	const kxVector3 n = TriNormal(verts[t->m_v[0]], verts[t->m_v[1]], verts[t->m_v[2]]);
	t->m_vmax = maxdirsterid(verts, count, n, allow);
	if (t->m_vmax >= 0)
		t->m_rise = n.dot(verts[t->m_vmax] - verts[t->m_v[0]]);
}

bool HullLibrary::calchullgen(const kxVector3* verts, int verts_count, int vlimit)
{
	if (verts_count < 4)
		return false;
	if (vlimit == 0)
		vlimit = 1000000000;

	kxAlignedObjectArray<int> isextreme;
	isextreme.resize(verts_count, 0);
	kxAlignedObjectArray<int> allow;
	allow.resize(verts_count, POINT_ALLOWED);

	kxVector3 bmin = verts[0], bmax = verts[0];
	for (int j = 1; j < verts_count; j++)
	{
		bmin.setMin(verts[j]);
		bmax.setMax(verts[j]);
	}
	const kxScalar epsilon = (bmax - bmin).length() * kxScalar(0.001);

	int p[4];
	if (!FindSimplex(verts, verts_count, &allow[0], p))
		return false;

	const kxVector3 center = (verts[p[0]] + verts[p[1]] + verts[p[2]] + verts[p[3]]) * kxScalar(0.25);
	// The tetrahedron, every face counter-clockwise seen from outside.
	static const int faces[4][3] = {{2, 3, 1}, {3, 2, 0}, {0, 1, 3}, {1, 0, 2}};
	static const int neighbours[4][3] = {{2, 3, 1}, {3, 2, 0}, {0, 1, 3}, {1, 0, 2}};
	for (int i = 0; i < 4; i++)
	{
		kxHullTriangle* t = allocateTriangle(p[faces[i][0]], p[faces[i][1]], p[faces[i][2]]);
		for (int k = 0; k < 3; k++)
			t->m_n[k] = neighbours[i][k];
		isextreme[p[i]] = 1;
	}
	for (int j = 0; j < m_tris.size(); j++)
		computeFarthestPoint(m_tris[j], verts, verts_count, &allow[0]);
	vlimit -= 4;

	const kxScalar aboveEpsilon = kxScalar(0.01) * epsilon;
	kxHullTriangle* te;
	while (vlimit > 0 && (te = extrudable(epsilon)) != nullptr)
	{
		const int v = te->m_vmax;
		isextreme[v] = 1;
		// Every face that sees v is replaced by a fan to v.
		int j = m_tris.size();
		while (j--)
		{
			if (!m_tris[j])
				continue;
			if (above(verts, *m_tris[j], verts[v], aboveEpsilon))
				extrude(m_tris[j], v);
		}
		// Repair the new fan: a face turned inwards (the centre above it) or of
		// almost no area is folded away by extruding its outer neighbour too.
		j = m_tris.size();
		while (j--)
		{
			if (!m_tris[j])
				continue;
			if (!m_tris[j]->hasVertex(v))
				break;
			const kxHullTriangle& nt = *m_tris[j];
			const kxVector3 cp = (verts[nt.m_v[1]] - verts[nt.m_v[0]]).cross(verts[nt.m_v[2]] - verts[nt.m_v[1]]);
			if (above(verts, nt, center, aboveEpsilon) || cp.length() < epsilon * epsilon * kxScalar(0.1))
			{
				extrude(m_tris[nt.m_n[0]], v);
				j = m_tris.size();
			}
		}
		// Farthest remaining points of the new faces.
		j = m_tris.size();
		while (j--)
		{
			kxHullTriangle* t = m_tris[j];
			if (!t)
				continue;
			if (t->m_vmax >= 0)
				break;
			computeFarthestPoint(t, verts, verts_count, &allow[0]);
			if (t->m_vmax >= 0 && isextreme[t->m_vmax])
				t->m_vmax = -1;
		}
		vlimit--;
	}
	return true;
}

bool HullLibrary::calchull(const kxVector3* verts, int verts_count, kxAlignedObjectArray<unsigned int>& tris_out,
						   int& tris_count, int vlimit)
{
	if (!calchullgen(verts, verts_count, vlimit))
		return false;
	tris_out.resize(0);
	for (int i = 0; i < m_tris.size(); i++)
	{
		if (!m_tris[i])
			continue;
		for (int j = 0; j < 3; j++)
			tris_out.push_back(unsigned(m_tris[i]->m_v[j]));
		deAllocateTriangle(m_tris[i]);
	}
	tris_count = tris_out.size() / 3;
	m_tris.resize(0);
	return true;
}

// Appends the 8 corners center -/+ halfSize in the order (-,-,-), (+,-,-),
// (+,+,-), (-,+,-), (-,-,+), (+,-,+), (+,+,+), (-,+,+).
static void addBoxCorners(const kxVector3& center, const kxVector3& halfSize, kxVector3* vertices, unsigned int& vcount)
{
	static const int signs[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
									{-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
	for (int i = 0; i < 8; i++)
		vertices[vcount++].setValue(center.x() + kxScalar(signs[i][0]) * halfSize.x(),
									center.y() + kxScalar(signs[i][1]) * halfSize.y(),
									center.z() + kxScalar(signs[i][2]) * halfSize.z());
}

// Half size of the box that stands in for points with the given extents when
// at least one of them is flat: each extent in full, a flat one replaced by a
// sliver of the smallest non-flat one, all 0.01 when every extent is flat.
static kxVector3 flatBoxHalfSize(kxVector3 extent)
{
	kxScalar len = FLT_MAX;
	for (int i = 0; i < 3; i++)
		if (extent[i] >= FLAT_EXTENT && extent[i] < len)
			len = extent[i];
	if (len == FLT_MAX)
		return kxVector3(POINT_BOX_HALF_SIZE, POINT_BOX_HALF_SIZE, POINT_BOX_HALF_SIZE);
	for (int i = 0; i < 3; i++)
		if (extent[i] < FLAT_EXTENT)
			extent[i] = len * FLAT_BOX_THICKNESS;
	return extent;
}

static bool isFlat(const kxVector3& extent, unsigned int count)
{
	return extent.x() < FLAT_EXTENT || extent.y() < FLAT_EXTENT || extent.z() < FLAT_EXTENT || count < 3;
}

bool HullLibrary::CleanupVertices(unsigned int svcount, const kxVector3* svertices, unsigned int stride,
								  unsigned int& vcount, kxVector3* vertices, kxScalar normalepsilon, kxVector3& scale)
{
	if (svcount == 0)
		return false;
	vcount = 0;
	scale.setValue(kxScalar(1), kxScalar(1), kxScalar(1));

	const unsigned char* source = reinterpret_cast<const unsigned char*>(svertices);
	kxVector3 bmin(FLT_MAX, FLT_MAX, FLT_MAX);
	kxVector3 bmax(-FLT_MAX, -FLT_MAX, -FLT_MAX);
	for (unsigned int i = 0; i < svcount; i++)
	{
		const kxVector3& p = *reinterpret_cast<const kxVector3*>(source + size_t(i) * stride);
		bmin.setMin(p);
		bmax.setMax(p);
	}
	const kxVector3 extent = bmax - bmin;
	kxVector3 center = (bmin + bmax) * kxScalar(0.5);

	if (isFlat(extent, svcount))
	{
		addBoxCorners(center, flatBoxHalfSize(extent), vertices, vcount);
		return true;
	}

	// Merge in a space where the input's box is a unit cube, so the merge
	// distance is relative to the cloud's size on each axis.
	scale = extent;
	const kxVector3 recip(kxScalar(1) / extent.x(), kxScalar(1) / extent.y(), kxScalar(1) / extent.z());
	center = center * recip;

	for (unsigned int i = 0; i < svcount; i++)
	{
		const kxVector3 p = *reinterpret_cast<const kxVector3*>(source + size_t(i) * stride) * recip;
		unsigned int j;
		for (j = 0; j < vcount; j++)
		{
			kxVector3& v = vertices[j];
			const kxVector3 d = (v - p).absolute();
			if (d.x() < normalepsilon && d.y() < normalepsilon && d.z() < normalepsilon)
			{
				// Keep the one of the two farther from the centre.
				if (p.distance2(center) > v.distance2(center))
					v = p;
				break;
			}
		}
		if (j == vcount)
			vertices[vcount++] = p;
	}

	bmin.setValue(FLT_MAX, FLT_MAX, FLT_MAX);
	bmax.setValue(-FLT_MAX, -FLT_MAX, -FLT_MAX);
	for (unsigned int i = 0; i < vcount; i++)
	{
		bmin.setMin(vertices[i]);
		bmax.setMax(vertices[i]);
	}
	const kxVector3 keptExtent = bmax - bmin;
	if (isFlat(keptExtent, vcount))
	{
		const kxVector3 keptCenter = (bmin + bmax) * kxScalar(0.5);
		vcount = 0;
		addBoxCorners(keptCenter, flatBoxHalfSize(keptExtent), vertices, vcount);
	}
	return true;
}

void HullLibrary::BringOutYourDead(const kxVector3* verts, unsigned int vcount, kxVector3* overts, unsigned int& ocount,
								   unsigned int* indices, unsigned int indexcount)
{
	// newIndex[v] = 1 + the output position of vertex v, 0 while unused.
	kxAlignedObjectArray<unsigned int> newIndex;
	newIndex.resize(int(vcount), 0u);
	ocount = 0;
	for (unsigned int i = 0; i < indexcount; i++)
	{
		const unsigned int v = indices[i];
		if (!newIndex[int(v)])
		{
			overts[ocount] = verts[v];
			newIndex[int(v)] = ++ocount;
		}
		indices[i] = newIndex[int(v)] - 1;
	}
}

HullError HullLibrary::CreateConvexHull(const HullDesc& desc, HullResult& result)
{
	const unsigned int capacity = desc.mVcount < 8 ? 8 : desc.mVcount;
	kxAlignedObjectArray<kxVector3> vertexSource;
	vertexSource.resize(int(capacity));

	kxVector3 scale;
	unsigned int ovcount;
	if (!CleanupVertices(desc.mVcount, desc.mVertices, desc.mVertexStride, ovcount, &vertexSource[0],
						 desc.mNormalEpsilon, scale))
		return QE_FAIL;
	for (unsigned int i = 0; i < ovcount; i++)
		vertexSource[int(i)] = vertexSource[int(i)] * scale;

	kxAlignedObjectArray<unsigned int> indices;
	int faceCount;
	if (!calchull(&vertexSource[0], int(ovcount), indices, faceCount, int(desc.mMaxVertices)))
		return QE_FAIL;
	const unsigned int indexCount = unsigned(faceCount) * 3;

	kxAlignedObjectArray<kxVector3> vertexScratch;
	vertexScratch.resize(int(ovcount));
	BringOutYourDead(&vertexSource[0], ovcount, &vertexScratch[0], ovcount, indexCount ? &indices[0] : nullptr,
					 indexCount);

	const bool reverse = desc.HasHullFlag(QF_REVERSE_ORDER);
	result.mNumOutputVertices = ovcount;
	result.m_OutputVertices.resize(int(ovcount));
	for (unsigned int i = 0; i < ovcount; i++)
		result.m_OutputVertices[int(i)] = vertexScratch[int(i)];
	result.mNumFaces = unsigned(faceCount);
	// Triangle output: three indices per face; polygon output: the count 3
	// before each face's indices.
	const bool triangles = desc.HasHullFlag(QF_TRIANGLES);
	result.mPolygons = !triangles;
	result.mNumIndices = triangles ? indexCount : indexCount + unsigned(faceCount);
	result.m_Indices.resize(0);
	for (int f = 0; f < faceCount; f++)
	{
		const unsigned int* src = &indices[f * 3];
		if (!triangles)
			result.m_Indices.push_back(3);
		result.m_Indices.push_back(reverse ? src[2] : src[0]);
		result.m_Indices.push_back(src[1]);
		result.m_Indices.push_back(reverse ? src[0] : src[2]);
	}
	return QE_OK;
}

HullError HullLibrary::ReleaseResult(HullResult& result)
{
	result.m_OutputVertices.clear();
	result.mNumOutputVertices = 0;
	result.m_Indices.clear();
	result.mNumIndices = 0;
	result.mNumFaces = 0;
	return QE_OK;
}
