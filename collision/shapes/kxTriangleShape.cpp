#include "collision/shapes/kxTriangleShape.h"

kxTriangleShape::kxTriangleShape(const kxVector3& p0, const kxVector3& p1, const kxVector3& p2)
{
	m_shapeType = SHAPE_TRIANGLE;
	m_vertices1[0] = p0;
	m_vertices1[1] = p1;
	m_vertices1[2] = p2;
}

void kxTriangleShape::calcNormal(kxVector3& normal) const
{
	normal = (m_vertices1[1] - m_vertices1[0]).cross(m_vertices1[2] - m_vertices1[0]);
	normal.normalize();
}

void kxTriangleShape::calculateLocalInertia(kxScalar, kxVector3& inertia) const
{
	inertia.setValue(kxScalar(0), kxScalar(0), kxScalar(0));
}

kxVector3 kxTriangleShape::localGetSupportingVertexWithoutMargin(const kxVector3& dir) const
{
	const kxVector3 dots = dir.dot3(m_vertices1[0], m_vertices1[1], m_vertices1[2]);
	const int index = dots.x() < dots.y() ? (dots.y() < dots.z() ? 2 : 1) : (dots.x() < dots.z() ? 2 : 0);
	const kxVector3& v = m_vertices1[index];
	return kxVector3(v.x(), v.y(), v.z());
}

void kxTriangleShape::batchedUnitVectorGetSupportingVertexWithoutMargin(const kxVector3* vectors,
																		kxVector3* supportVerticesOut,
																		int numVectors) const
{
	for (int i = 0; i < numVectors; i++)
		supportVerticesOut[i] = kxTriangleShape::localGetSupportingVertexWithoutMargin(vectors[i]);
}

void kxTriangleShape::getPreferredPenetrationDirection(int index, kxVector3& penetrationVector) const
{
	calcNormal(penetrationVector);
	if (index)
		penetrationVector = -penetrationVector;
}

void kxTriangleShape::getEdge(int i, kxVector3& pa, kxVector3& pb) const
{
	getVertex(i, pa);
	getVertex((i + 1) % 3, pb);
}

void kxTriangleShape::getPlane(kxVector3& planeNormal, kxVector3& planeSupport, int i) const
{
	getPlaneEquation(i, planeNormal, planeSupport);
}

bool kxTriangleShape::isInside(const kxVector3& pt, kxScalar tolerance) const
{
	kxVector3 normal;
	calcNormal(normal);
	// Distance from the triangle's plane.
	const kxScalar dist = pt.dot(normal) - m_vertices1[0].dot(normal);
	if (dist < -tolerance || dist > tolerance)
		return false;
	// Not more than tolerance beyond any edge. With the corners counter-clockwise
	// about the normal, (pb - pa) x normal is the edge's outward normal in the
	// triangle's plane, so interior points have a negative edge distance.
	for (int i = 0; i < 3; i++)
	{
		kxVector3 pa, pb;
		getEdge(i, pa, pb);
		kxVector3 edgeNormal = (pb - pa).cross(normal);
		edgeNormal.normalize();
		const kxScalar edgeDist = pt.dot(edgeNormal) - pa.dot(edgeNormal);
		if (edgeDist > tolerance)
			return false;
	}
	return true;
}

void kxTriangleShape::getPlaneEquation(int, kxVector3& planeNormal, kxVector3& planePoint) const
{
	calcNormal(planeNormal);
	planePoint = m_vertices1[0];
}
