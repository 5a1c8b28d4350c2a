#include "collision/shapes/kxCompoundShape.h"

#include <cstdint>

#include "foundation/kxAssert.h"
#include "foundation/kxSerializer.h"
#include "foundation/kxAabbUtil.h"
#include "collision/broadphase/kxDbvt.h"

namespace
{
// The tree keeps a child's index in its leaf payload at full pointer width.
void* leafDataFromIndex(int index) { return reinterpret_cast<void*>(static_cast<intptr_t>(index)); }

// Rotations of the Jacobi eigen solver: each one zeroes the largest
// off-diagonal element; three are enough for exact input, more for rounding.
const int kMaxJacobiRotations = 32;
// Off-diagonal elements below this fraction of the largest diagonal one count as zero.
const kxScalar kJacobiRelativeTolerance = kxScalar(1e-6);

// Diagonalises the symmetric matrix a in place (a = rot * diag * rot^T on
// entry, diag on exit); rot receives the eigenvectors as columns.
void diagonalizeSymmetric(kxMatrix3x3& a, kxMatrix3x3& rot)
{
	rot.setIdentity();
	for (int iteration = 0; iteration < kMaxJacobiRotations; iteration++)
	{
		int p = 0, q = 1;
		kxScalar largest = kxFabs(a[0][1]);
		if (kxFabs(a[0][2]) > largest)
		{
			q = 2;
			largest = kxFabs(a[0][2]);
		}
		if (kxFabs(a[1][2]) > largest)
		{
			p = 1;
			q = 2;
			largest = kxFabs(a[1][2]);
		}
		kxScalar scale = kxFabs(a[0][0]);
		if (kxFabs(a[1][1]) > scale)
			scale = kxFabs(a[1][1]);
		if (kxFabs(a[2][2]) > scale)
			scale = kxFabs(a[2][2]);
		if (largest <= kJacobiRelativeTolerance * scale || largest < KX_EPSILON2)
			return;

		// Rotation in the (p, q) plane with tangent t chosen as the smaller
		// root of t^2 + 2*theta*t - 1 = 0, which zeroes a[p][q] with |angle| <= pi/4.
		const kxScalar theta = (a[q][q] - a[p][p]) / (kxScalar(2) * a[p][q]);
		const kxScalar root = kxSqrt(kxScalar(1) + theta * theta);
		const kxScalar t = theta >= 0 ? kxScalar(1) / (theta + root) : kxScalar(-1) / (-theta + root);
		const kxScalar c = kxScalar(1) / kxSqrt(kxScalar(1) + t * t);
		const kxScalar s = c * t;

		kxMatrix3x3 j = kxMatrix3x3::getIdentity();
		j[p][p] = c;
		j[q][q] = c;
		j[p][q] = s;
		j[q][p] = -s;
		a = j.transposeTimes(a) * j;
		rot = rot * j;
	}
}
}  // namespace

kxCompoundShape::kxCompoundShape(bool enableDynamicAabbTree)
	: m_localAabbMin(KX_LARGE_FLOAT, KX_LARGE_FLOAT, KX_LARGE_FLOAT),
	  m_localAabbMax(-KX_LARGE_FLOAT, -KX_LARGE_FLOAT, -KX_LARGE_FLOAT),
	  m_dynamicAabbTree(nullptr),
	  m_updateRevision(1),
	  m_collisionMargin(kxScalar(0)),
	  m_localScaling(kxScalar(1), kxScalar(1), kxScalar(1))
{
	m_shapeType = SHAPE_COMPOUND;
	if (enableDynamicAabbTree)
		m_dynamicAabbTree = new kxDbvt();
}

kxCompoundShape::~kxCompoundShape() { delete m_dynamicAabbTree; }

void kxCompoundShape::childAabb(const kxCompoundShapeChild& child, kxVector3& aabbMin, kxVector3& aabbMax)
{
	child.m_childShape->getAabb(child.m_transform, aabbMin, aabbMax);
}

void kxCompoundShape::addChildShape(const kxTransform& localTransform, kxCollisionShape* shape)
{
	m_updateRevision++;
	kxCompoundShapeChild child;
	child.m_transform = localTransform;
	child.m_childShape = shape;
	child.m_childShapeType = shape->getShapeType();
	child.m_childMargin = shape->getMargin();
	child.m_node = nullptr;

	kxVector3 localAabbMin, localAabbMax;
	childAabb(child, localAabbMin, localAabbMax);
	m_localAabbMin.setMin(localAabbMin);
	m_localAabbMax.setMax(localAabbMax);

	if (m_dynamicAabbTree)
		child.m_node = m_dynamicAabbTree->insert(kxDbvtVolume::FromMM(localAabbMin, localAabbMax),
												 leafDataFromIndex(m_children.size()));
	m_children.push_back(child);
}

void kxCompoundShape::removeChildShapeByIndex(int index)
{
	m_updateRevision++;
	// A child's leaf carries the child's index.
	KX_ASSERT(!m_dynamicAabbTree || m_children[index].m_node->m_dataAsInt == index);
	if (m_dynamicAabbTree)
		m_dynamicAabbTree->remove(m_children[index].m_node);
	m_children.swap(index, m_children.size() - 1);
	if (m_dynamicAabbTree && index < m_children.size() - 1)
		m_children[index].m_node->m_dataAsInt = index;
	m_children.pop_back();
}

void kxCompoundShape::removeChildShape(kxCollisionShape* shape)
{
	m_updateRevision++;
	for (int i = m_children.size() - 1; i >= 0; i--)
	{
		if (m_children[i].m_childShape == shape)
			removeChildShapeByIndex(i);
	}
	recalculateLocalAabb();
}

void kxCompoundShape::recalculateLocalAabb()
{
	m_localAabbMin.setValue(KX_LARGE_FLOAT, KX_LARGE_FLOAT, KX_LARGE_FLOAT);
	m_localAabbMax.setValue(-KX_LARGE_FLOAT, -KX_LARGE_FLOAT, -KX_LARGE_FLOAT);
	for (int i = 0; i < m_children.size(); i++)
	{
		kxVector3 localAabbMin, localAabbMax;
		childAabb(m_children[i], localAabbMin, localAabbMax);
		m_localAabbMin.setMin(localAabbMin);
		m_localAabbMax.setMax(localAabbMax);
	}
}

void kxCompoundShape::getAabb(const kxTransform& t, kxVector3& aabbMin, kxVector3& aabbMax) const
{
	kxVector3 localHalfExtents(kxScalar(0), kxScalar(0), kxScalar(0));
	kxVector3 localCenter(kxScalar(0), kxScalar(0), kxScalar(0));
	if (m_children.size())
	{
		localHalfExtents = (m_localAabbMax - m_localAabbMin) * kxScalar(0.5);
		localCenter = (m_localAabbMax + m_localAabbMin) * kxScalar(0.5);
	}
	kxTransformAabb(localHalfExtents, m_collisionMargin, kxTransform(t.getBasis(), t(localCenter)), aabbMin, aabbMax);
}

void kxCompoundShape::calculateLocalInertia(kxScalar mass, kxVector3& inertia) const
{
	kxVector3 aabbMin, aabbMax;
	getAabb(kxTransform::getIdentity(), aabbMin, aabbMax);
	const kxVector3 l = aabbMax - aabbMin;
	const kxScalar lx2 = l.x() * l.x(), ly2 = l.y() * l.y(), lz2 = l.z() * l.z();
	inertia.setValue(mass / kxScalar(12) * (ly2 + lz2), mass / kxScalar(12) * (lx2 + lz2),
					 mass / kxScalar(12) * (lx2 + ly2));
}

void kxCompoundShape::setLocalScaling(const kxVector3& scaling)
{
	for (int i = 0; i < m_children.size(); i++)
	{
		kxCompoundShapeChild& child = m_children[i];
		// Shapes and positions both change by the ratio to the current
		// scaling, so that scaling twice equals scaling once by the product.
		const kxVector3 ratio = scaling / m_localScaling;
		child.m_childShape->setLocalScaling(child.m_childShape->getLocalScaling() * ratio);
		child.m_transform.setOrigin(child.m_transform.getOrigin() * ratio);
		if (m_dynamicAabbTree)
		{
			kxVector3 localAabbMin, localAabbMax;
			childAabb(child, localAabbMin, localAabbMax);
			m_dynamicAabbTree->update(child.m_node, kxDbvtVolume::FromMM(localAabbMin, localAabbMax));
		}
	}
	m_localScaling = scaling;
	recalculateLocalAabb();
}

void kxCompoundShape::calculatePrincipalAxisTransform(const kxScalar* masses, kxTransform& principal,
													  kxVector3& inertia) const
{
	const int n = m_children.size();
	kxVector3 center(kxScalar(0), kxScalar(0), kxScalar(0));
	kxScalar totalMass = kxScalar(0);
	for (int k = 0; k < n; k++)
	{
		center += m_children[k].m_transform.getOrigin() * masses[k];
		totalMass += masses[k];
	}
	center /= totalMass;

	kxMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
	for (int k = 0; k < n; k++)
	{
		const kxCompoundShapeChild& child = m_children[k];
		kxVector3 childInertia;
		child.m_childShape->calculateLocalInertia(masses[k], childInertia);
		// The child's own tensor taken into the compound frame: R diag(I) R^T.
		const kxMatrix3x3& basis = child.m_transform.getBasis();
		tensor = tensor + basis.scaled(childInertia) * basis.transpose();

		// Parallel-axis term m (|d|^2 E - d d^T) for the offset from the centre of mass.
		const kxVector3 d = child.m_transform.getOrigin() - center;
		const kxScalar d2 = d.length2();
		for (int r = 0; r < 3; r++)
			for (int c = 0; c < 3; c++)
				tensor[r][c] += masses[k] * ((r == c ? d2 : kxScalar(0)) - d[r] * d[c]);
	}

	kxMatrix3x3 axes;
	diagonalizeSymmetric(tensor, axes);
	principal.setBasis(axes);
	principal.setOrigin(center);
	inertia.setValue(tensor[0][0], tensor[1][1], tensor[2][2]);
}

int kxCompoundShape::calculateSerializeBufferSize() const { return int(sizeof(kxCompoundShapeData)); }

const char* kxCompoundShape::serialize(void* dataBuffer, kxSerializer* serializer) const
{
	kxCompoundShapeData* shapeData = static_cast<kxCompoundShapeData*>(dataBuffer);
	kxCollisionShape::serialize(&shapeData->m_collisionShapeData, serializer);
	shapeData->m_collisionMargin = m_collisionMargin;
	shapeData->m_numChildShapes = m_children.size();
	shapeData->m_childShapePtr = 0;
	if (!m_children.size())
		return "kxCompoundShapeData";

	kxChunk* chunk = serializer->allocate(sizeof(kxCompoundShapeChildData), m_children.size());
	// The record names the child array by the identifier its chunk is filed under.
	shapeData->m_childShapePtr = serializer->getUniquePointer(chunk->getData());
	kxCompoundShapeChildData* childData = static_cast<kxCompoundShapeChildData*>(chunk->getData());
	for (int i = 0; i < m_children.size(); i++, childData++)
	{
		const kxCompoundShapeChild& child = m_children[i];
		childData->m_childMargin = child.m_childMargin;
		childData->m_childShape = serializer->getUniquePointer(child.m_childShape);
		childData->m_childShapeType = child.m_childShapeType;
		child.m_transform.serializeFloat(childData->m_transform);
		if (!serializer->findPointer(child.m_childShape))
			child.m_childShape->serializeSingleShape(serializer);
	}
	serializer->finalizeChunk(chunk, "kxCompoundShapeChildData", KX_ARRAY_CODE, chunk->getData());
	return "kxCompoundShapeData";
}
