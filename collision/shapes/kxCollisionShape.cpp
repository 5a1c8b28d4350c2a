/*
 * Derives motion and contact bounds from a shape's getAabb, and writes its name and type through a
 * serializer. The box at the identity transform gives the bounding sphere, which gives the angular
 * motion disc used by the contact threshold and the swept box. For saving, serializeSingleShape
 * allocates a chunk, lets serialize fill it, then finalizes it under the struct name serialize
 * returned.
 */
#include "collision/shapes/kxCollisionShape.h"

#include "foundation/kxSerializer.h"

void kxCollisionShape::getBoundingSphere(kxVector3& center, kxScalar& radius) const
{
	kxVector3 aabbMin, aabbMax;
	getAabb(kxTransform::getIdentity(), aabbMin, aabbMax);
	// Half the diagonal reaches the box's corners: a box from (-1, -2, -2) to (1, 2, 2) gives
	// radius 3.
	radius = (aabbMax - aabbMin).length() * kxScalar(0.5);
	center = (aabbMin + aabbMax) * kxScalar(0.5);
}

kxScalar kxCollisionShape::getAngularMotionDisc() const
{
	kxVector3 center;
	kxScalar disc;
	getBoundingSphere(center, disc);
	// The sphere may sit off the origin, so its offset is added: radius 3 centred 4 away gives 7.
	return disc + center.length();
}

kxScalar kxCollisionShape::getContactBreakingThreshold(kxScalar defaultContactThresholdFactor) const
{
	return getAngularMotionDisc() * defaultContactThresholdFactor;
}

void kxCollisionShape::calculateTemporalAabb(const kxTransform& curTrans, const kxVector3& linvel,
											 const kxVector3& angvel, kxScalar timeStep, kxVector3& temporalAabbMin,
											 kxVector3& temporalAabbMax) const
{
	getAabb(curTrans, temporalAabbMin, temporalAabbMax);

	const kxVector3 linMotion = linvel * timeStep;
	for (int i = 0; i < 3; i++)
	{
		// Only the side facing the motion moves, so the box covers both start and end positions.
		if (linMotion[i] > kxScalar(0))
			temporalAabbMax[i] += linMotion[i];
		else
			temporalAabbMin[i] += linMotion[i];
	}
	// Any point of the shape is at most the angular motion disc away from the
	// origin, so a rotation moves it by at most |angvel| * disc * timeStep.
	const kxScalar angularMotion = angvel.length() * getAngularMotionDisc() * timeStep;
	const kxVector3 angularMotion3d(angularMotion, angularMotion, angularMotion);
	temporalAabbMin = temporalAabbMin - angularMotion3d;
	temporalAabbMax = temporalAabbMax + angularMotion3d;
}

int kxCollisionShape::calculateSerializeBufferSize() const { return int(sizeof(kxCollisionShapeData)); }

const char* kxCollisionShape::serialize(void* dataBuffer, kxSerializer* serializer) const
{
	kxCollisionShapeData* shapeData = static_cast<kxCollisionShapeData*>(dataBuffer);
	const char* name = serializer->findNameForPointer(this);
	// m_name is written even when the shape has no name, but only a non-null name is passed to
	// serializeName.
	shapeData->m_name = serializer->getUniquePointer(name);
	if (name)
		serializer->serializeName(name);
	shapeData->m_shapeType = m_shapeType;
	return "kxCollisionShapeData";
}

void kxCollisionShape::serializeSingleShape(kxSerializer* serializer) const
{
	const int len = calculateSerializeBufferSize();
	kxChunk* chunk = serializer->allocate(size_t(len), 1);
	const char* structType = serialize(chunk->getData(), serializer);
	serializer->finalizeChunk(chunk, structType, KX_SHAPE_CODE, this);
}
