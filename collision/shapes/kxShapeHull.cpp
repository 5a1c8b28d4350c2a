#include "collision/shapes/kxShapeHull.h"

#include "collision/shapes/HullLibrary.h"
#include "collision/shapes/kxConvexShape.h"

// Normal tolerance of the hull build (merge distance in the normalised
// cloud) and its limits.
static const kxScalar HULL_NORMAL_EPSILON = kxScalar(0.001);
static const unsigned int HULL_MAX_VERTICES = 4096;
static const unsigned int HULL_MAX_FACES = 4096;

kxShapeHull::kxShapeHull(const kxConvexShape* shape) : m_numIndices(0), m_shape(shape) {}

kxVector3* kxShapeHull::getUnitSpherePoints()
{
	// Vertices of the icosahedron (poles on the z axis, then the lower and
	// upper rings), then the normalised midpoints of its 30 edges, then the
	// scratch slots.
	// clang-format off
	static kxVector3 sUnitSpherePoints[NUM_UNITSPHERE_POINTS + MAX_PREFERRED_PENETRATION_DIRECTIONS] = {
	kxVector3(kxScalar(0.000000), kxScalar(0.000000), kxScalar(-1.000000)),
	kxVector3(kxScalar(0.723608), kxScalar(-0.525725), kxScalar(-0.447219)),
	kxVector3(kxScalar(-0.276393), kxScalar(-0.850650), kxScalar(-0.447219)),
	kxVector3(kxScalar(-0.894426), kxScalar(0.000000), kxScalar(-0.447219)),
	kxVector3(kxScalar(-0.276393), kxScalar(0.850650), kxScalar(-0.447219)),
	kxVector3(kxScalar(0.723608), kxScalar(0.525725), kxScalar(-0.447219)),
	kxVector3(kxScalar(0.276393), kxScalar(-0.850650), kxScalar(0.447219)),
	kxVector3(kxScalar(-0.723606), kxScalar(-0.525730), kxScalar(0.447219)),
	kxVector3(kxScalar(-0.723606), kxScalar(0.525730), kxScalar(0.447219)),
	kxVector3(kxScalar(0.276393), kxScalar(0.850650), kxScalar(0.447219)),
	kxVector3(kxScalar(0.894426), kxScalar(0.000000), kxScalar(0.447216)),
	kxVector3(kxScalar(0.000000), kxScalar(0.000000), kxScalar(1.000000)),
	kxVector3(kxScalar(0.425325), kxScalar(-0.309013), kxScalar(-0.850652)),
	kxVector3(kxScalar(-0.162459), kxScalar(-0.499998), kxScalar(-0.850652)),
	kxVector3(kxScalar(0.262866), kxScalar(-0.809013), kxScalar(-0.525737)),
	kxVector3(kxScalar(0.425325), kxScalar(0.309013), kxScalar(-0.850652)),
	kxVector3(kxScalar(0.850648), kxScalar(0.000000), kxScalar(-0.525735)),
	kxVector3(kxScalar(-0.525729), kxScalar(0.000000), kxScalar(-0.850652)),
	kxVector3(kxScalar(-0.688188), kxScalar(-0.499998), kxScalar(-0.525736)),
	kxVector3(kxScalar(-0.162459), kxScalar(0.499998), kxScalar(-0.850652)),
	kxVector3(kxScalar(-0.688188), kxScalar(0.499998), kxScalar(-0.525736)),
	kxVector3(kxScalar(0.262866), kxScalar(0.809013), kxScalar(-0.525737)),
	kxVector3(kxScalar(0.951058), kxScalar(0.309014), kxScalar(-0.000002)),
	kxVector3(kxScalar(0.951058), kxScalar(-0.309014), kxScalar(-0.000002)),
	kxVector3(kxScalar(0.587788), kxScalar(-0.809015), kxScalar(0.000000)),
	kxVector3(kxScalar(0.000000), kxScalar(-1.000000), kxScalar(0.000000)),
	kxVector3(kxScalar(-0.587785), kxScalar(-0.809017), kxScalar(0.000000)),
	kxVector3(kxScalar(-0.951057), kxScalar(-0.309017), kxScalar(0.000000)),
	kxVector3(kxScalar(-0.951057), kxScalar(0.309017), kxScalar(0.000000)),
	kxVector3(kxScalar(-0.587785), kxScalar(0.809017), kxScalar(0.000000)),
	kxVector3(kxScalar(0.000000), kxScalar(1.000000), kxScalar(0.000000)),
	kxVector3(kxScalar(0.587788), kxScalar(0.809015), kxScalar(0.000000)),
	kxVector3(kxScalar(0.688189), kxScalar(-0.499999), kxScalar(0.525735)),
	kxVector3(kxScalar(-0.262865), kxScalar(-0.809014), kxScalar(0.525736)),
	kxVector3(kxScalar(-0.850648), kxScalar(0.000000), kxScalar(0.525736)),
	kxVector3(kxScalar(-0.262865), kxScalar(0.809014), kxScalar(0.525736)),
	kxVector3(kxScalar(0.688189), kxScalar(0.499999), kxScalar(0.525735)),
	kxVector3(kxScalar(0.525730), kxScalar(0.000000), kxScalar(0.850652)),
	kxVector3(kxScalar(0.162459), kxScalar(-0.499998), kxScalar(0.850652)),
	kxVector3(kxScalar(-0.425324), kxScalar(-0.309016), kxScalar(0.850652)),
	kxVector3(kxScalar(-0.425324), kxScalar(0.309016), kxScalar(0.850652)),
	kxVector3(kxScalar(0.162459), kxScalar(0.499998), kxScalar(0.850652)),
	};
	// clang-format on
	return sUnitSpherePoints;
}

bool kxShapeHull::buildHull(kxScalar)
{
	kxVector3* directions = getUnitSpherePoints();
	int numSampleDirections = NUM_UNITSPHERE_POINTS;
	int numPreferred = m_shape->getNumPreferredPenetrationDirections();
	if (numPreferred > MAX_PREFERRED_PENETRATION_DIRECTIONS)
		numPreferred = MAX_PREFERRED_PENETRATION_DIRECTIONS;
	for (int i = 0; i < numPreferred; i++)
	{
		kxVector3 norm;
		m_shape->getPreferredPenetrationDirection(i, norm);
		directions[numSampleDirections++].setValue(norm.x(), norm.y(), norm.z());
	}

	kxVector3 supportPoints[NUM_UNITSPHERE_POINTS + MAX_PREFERRED_PENETRATION_DIRECTIONS];
	for (int i = 0; i < numSampleDirections; i++)
		supportPoints[i] = m_shape->localGetSupportingVertex(directions[i]);

	HullDesc hd;
	hd.mFlags = QF_TRIANGLES;
	hd.mVcount = unsigned(numSampleDirections);
	hd.mVertices = supportPoints;
	hd.mVertexStride = sizeof(kxVector3);
	hd.mNormalEpsilon = HULL_NORMAL_EPSILON;
	hd.mMaxVertices = HULL_MAX_VERTICES;
	hd.mMaxFaces = HULL_MAX_FACES;

	HullLibrary hl;
	HullResult hr;
	if (hl.CreateConvexHull(hd, hr) == QE_FAIL)
		return false;

	m_vertices.resize(int(hr.mNumOutputVertices));
	for (unsigned int i = 0; i < hr.mNumOutputVertices; i++)
		m_vertices[int(i)] = hr.m_OutputVertices[int(i)];
	m_numIndices = hr.mNumIndices;
	m_indices.resize(int(m_numIndices));
	for (unsigned int i = 0; i < m_numIndices; i++)
		m_indices[int(i)] = hr.m_Indices[int(i)];

	hl.ReleaseResult(hr);
	return true;
}
