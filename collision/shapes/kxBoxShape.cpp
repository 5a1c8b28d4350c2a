/*
 * Answers queries about a box centred on the origin, working out corners, edges, faces and inertia
 * from half extents on demand. Vertices, edges, inertia and support points with margin use the
 * outer box, while isInside, the plane constants and the support queries without margin use the
 * core in m_implicitShapeDimensions. Support queries go through boxCorner and face queries through
 * getPlaneEquation.
 */
#include "collision/shapes/kxBoxShape.h"

kxBoxShape::kxBoxShape(const kxVector3& boxHalfExtents)
{
	m_shapeType = SHAPE_BOX;
	setOuterHalfExtents(boxHalfExtents);
}

kxVector3 kxBoxShape::getHalfExtentsWithMargin() const { return getOuterHalfExtents(); }

void kxBoxShape::getAabb(const kxTransform& t, kxVector3& aabbMin, kxVector3& aabbMax) const
{
	getAabbOfOuterHalfExtents(t, aabbMin, aabbMax);
}

void kxBoxShape::setLocalScaling(const kxVector3& scaling) { setLocalScalingKeepingOuterSize(scaling); }

void kxBoxShape::calculateLocalInertia(kxScalar mass, kxVector3& inertia) const
{
	// Solid cuboid with side lengths L.
	const kxVector3 halfExtents = getHalfExtentsWithMargin();
	const kxScalar lx = kxScalar(2) * halfExtents.x();
	const kxScalar ly = kxScalar(2) * halfExtents.y();
	const kxScalar lz = kxScalar(2) * halfExtents.z();
	// Each axis takes the squares of the two sides across it: half extents (1, 2, 3) and mass 12
	// give sides 2, 4, 6 and inertia (52, 40, 20).
	inertia.setValue(mass / kxScalar(12) * (ly * ly + lz * lz), mass / kxScalar(12) * (lx * lx + lz * lz),
					 mass / kxScalar(12) * (lx * lx + ly * ly));
}

void kxBoxShape::setMargin(kxScalar collisionMargin) { setMarginKeepingOuterSize(collisionMargin); }

// Corner of a box with half extents h on the side of each component of vec.
static kxVector3 boxCorner(const kxVector3& h, const kxVector3& vec)
{
	// Only the signs of vec count, so it need not be unit length: h (1, 2, 3) and vec (-5, 0, 2)
	// give (-1, 2, 3).
	return kxVector3(kxFsel(vec.x(), h.x(), -h.x()), kxFsel(vec.y(), h.y(), -h.y()), kxFsel(vec.z(), h.z(), -h.z()));
}

kxVector3 kxBoxShape::localGetSupportingVertex(const kxVector3& vec) const
{
	return boxCorner(getHalfExtentsWithMargin(), vec);
}

kxVector3 kxBoxShape::localGetSupportingVertexWithoutMargin(const kxVector3& vec) const
{
	return boxCorner(m_implicitShapeDimensions, vec);
}

void kxBoxShape::batchedUnitVectorGetSupportingVertexWithoutMargin(const kxVector3* vectors,
																   kxVector3* supportVerticesOut, int numVectors) const
{
	for (int i = 0; i < numVectors; i++)
		supportVerticesOut[i] = boxCorner(m_implicitShapeDimensions, vectors[i]);
}

void kxBoxShape::getPreferredPenetrationDirection(int index, kxVector3& penetrationVector) const
{
	kxVector3 plane;
	getPlaneEquation(plane, index);
	penetrationVector.setValue(plane.x(), plane.y(), plane.z());
}

void kxBoxShape::getEdge(int i, kxVector3& pa, kxVector3& pb) const
{
	// Each edge joins two corners whose indices differ in one bit.
	static const int edgeVertices[12][2] = {{0, 1}, {0, 2}, {1, 3}, {2, 3}, {0, 4}, {1, 5},
											{2, 6}, {3, 7}, {4, 5}, {4, 6}, {5, 7}, {6, 7}};
	int edgeVert0 = 0;
	int edgeVert1 = 0;
	if (i >= 0 && i < 12)
	{
		edgeVert0 = edgeVertices[i][0];
		edgeVert1 = edgeVertices[i][1];
	}
	getVertex(edgeVert0, pa);
	getVertex(edgeVert1, pb);
}

void kxBoxShape::getVertex(int i, kxVector3& vtx) const
{
	const kxVector3 h = getHalfExtentsWithMargin();
	// Vertex 5 has bits 0 and 2 set, giving (-h.x, h.y, -h.z); the table in getEdge relies on this
	// numbering.
	vtx.setValue((i & 1) ? -h.x() : h.x(), (i & 2) ? -h.y() : h.y(), (i & 4) ? -h.z() : h.z());
}

void kxBoxShape::getPlane(kxVector3& planeNormal, kxVector3& planeSupport, int i) const
{
	kxVector3 plane;
	getPlaneEquation(plane, i);
	planeNormal.setValue(plane.x(), plane.y(), plane.z());
	// The negated normal picks a corner on the opposite face: (-h.x, h.y, h.z) for i = 0.
	planeSupport = localGetSupportingVertex(-planeNormal);
}

bool kxBoxShape::isInside(const kxVector3& pt, kxScalar tolerance) const
{
	const kxVector3& h = m_implicitShapeDimensions;
	// Points exactly on the widened boundary count as inside.
	for (int i = 0; i < 3; i++)
		if (pt[i] > h[i] + tolerance || pt[i] < -h[i] - tolerance)
			return false;
	return true;
}

void kxBoxShape::getPlaneEquation(kxVector3& plane, int i) const
{
	if (i < 0 || i >= 6)
		return;
	const int axis = i / 2;
	const kxScalar sign = (i & 1) ? kxScalar(-1) : kxScalar(1);
	kxVector3 normal(kxScalar(0), kxScalar(0), kxScalar(0));
	normal[axis] = sign;
	plane = normal;
	// Both faces of an axis share one w because the box is centred: face 3 has normal (0, -1, 0),
	// and at y = -h.y the sum h.y - h.y is 0.
	plane.setW(-m_implicitShapeDimensions[axis]);
}
