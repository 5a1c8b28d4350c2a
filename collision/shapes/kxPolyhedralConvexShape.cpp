#include "collision/shapes/kxPolyhedralConvexShape.h"

#include "collision/shapes/HullLibrary.h"
#include "collision/shapes/kxConvexPolyhedron.h"

kxPolyhedralConvexShape::~kxPolyhedralConvexShape() { delete m_polyhedron; }

void kxPolyhedralConvexShape::calculateLocalInertia(kxScalar mass, kxVector3& inertia) const
{
	kxVector3 aabbMin, aabbMax;
	getAabb(kxTransform::getIdentity(), aabbMin, aabbMax);
	const kxScalar margin = getMargin();
	const kxVector3 halfExtents = (aabbMax - aabbMin) * kxScalar(0.5);
	const kxScalar lx = kxScalar(2) * (halfExtents.x() + margin);
	const kxScalar ly = kxScalar(2) * (halfExtents.y() + margin);
	const kxScalar lz = kxScalar(2) * (halfExtents.z() + margin);
	const kxScalar scaledMass = mass * kxScalar(0.08333333);
	inertia.setValue(scaledMass * (ly * ly + lz * lz), scaledMass * (lx * lx + lz * lz),
					 scaledMass * (lx * lx + ly * ly));
}

bool kxPolyhedralConvexShape::initializePolyhedralFeatures()
{
	delete m_polyhedron;
	m_polyhedron = nullptr;

	kxAlignedObjectArray<kxVector3> points;
	points.resize(getNumVertices());
	for (int i = 0; i < points.size(); i++)
		getVertex(i, points[i]);

	HullDesc desc;
	desc.mVcount = unsigned(points.size());
	desc.mVertices = points.size() ? &points[0] : nullptr;
	HullResult hull;
	HullLibrary library;
	if (library.CreateConvexHull(desc, hull) != QE_OK)
		return false;

	m_polyhedron = new kxConvexPolyhedron;
	m_polyhedron->m_vertices = hull.m_OutputVertices;
	m_polyhedron->m_indices = hull.m_Indices;
	library.ReleaseResult(hull);
	return true;
}
