#include "collision/dispatch/kxManifoldResult.h"
#include "collision/dispatch/kxCollisionObject.h"

kxContactAddedCallback gContactAddedCallback = nullptr;

// Part id and index of a side that no algorithm has named (no mesh part, no child).
static const int kxNoPart = -1;

kxManifoldResult::kxManifoldResult() : kxManifoldResult(nullptr, nullptr) {}

kxManifoldResult::kxManifoldResult(const kxCollisionObjectWrapper* body0Wrap, const kxCollisionObjectWrapper* body1Wrap)
	: m_manifoldPtr(nullptr),
	  m_body0Wrap(body0Wrap),
	  m_body1Wrap(body1Wrap),
	  m_partId0(kxNoPart),
	  m_partId1(kxNoPart),
	  m_index0(kxNoPart),
	  m_index1(kxNoPart)
{
}

const kxCollisionObject* kxManifoldResult::getBody0Internal() const { return m_body0Wrap->getCollisionObject(); }
const kxCollisionObject* kxManifoldResult::getBody1Internal() const { return m_body1Wrap->getCollisionObject(); }

kxScalar kxManifoldResult::calculateCombinedFriction(const kxCollisionObject* body0, const kxCollisionObject* body1)
{
	kxScalar friction = body0->getFriction() * body1->getFriction();
	kxClamp(friction, -KX_MAX_COMBINED_FRICTION, KX_MAX_COMBINED_FRICTION);
	return friction;
}

kxScalar kxManifoldResult::calculateCombinedRestitution(const kxCollisionObject* body0, const kxCollisionObject* body1)
{
	return body0->getRestitution() * body1->getRestitution();
}

void kxManifoldResult::addContactPoint(const kxVector3& normalOnBInWorld, const kxVector3& pointInWorld, kxScalar depth)
{
	// No manifold (a dispatcher that refuses heap manifolds once its pool is
	// exhausted): the contact has nowhere to go.
	if (!m_manifoldPtr || depth > m_manifoldPtr->getContactBreakingThreshold())
		return;

	const kxCollisionObject* obj0 = m_body0Wrap->getCollisionObject();
	const kxCollisionObject* obj1 = m_body1Wrap->getCollisionObject();
	// The manifold may know the pair the other way round (a parent algorithm
	// created it); its body 0 is always side A of the stored point.
	const bool isSwapped = m_manifoldPtr->getBody0() != obj0;

	const kxVector3 pointA = pointInWorld + normalOnBInWorld * depth;

	// Local frames are those of the owning objects, not of a compound child's
	// wrapper, because the manifold refreshes with the objects' transforms.
	const kxCollisionObject* objA = isSwapped ? obj1 : obj0;
	const kxCollisionObject* objB = isSwapped ? obj0 : obj1;

	kxManifoldPoint newPt(objA->getWorldTransform().invXform(pointA), objB->getWorldTransform().invXform(pointInWorld),
						  normalOnBInWorld, depth);
	newPt.m_positionWorldOnA = pointA;
	newPt.m_positionWorldOnB = pointInWorld;

	int insertIndex = m_manifoldPtr->getCacheEntry(newPt);

	newPt.m_combinedFriction = calculateCombinedFriction(obj0, obj1);
	newPt.m_combinedRestitution = calculateCombinedRestitution(obj0, obj1);

	newPt.m_partId0 = isSwapped ? m_partId1 : m_partId0;
	newPt.m_partId1 = isSwapped ? m_partId0 : m_partId1;
	newPt.m_index0 = isSwapped ? m_index1 : m_index0;
	newPt.m_index1 = isSwapped ? m_index0 : m_index1;

	if (insertIndex >= 0)
		m_manifoldPtr->replaceContactPoint(newPt, insertIndex);
	else
		insertIndex = m_manifoldPtr->addManifoldPoint(newPt);

	if (gContactAddedCallback && ((obj0->getCollisionFlags() & kxCollisionObject::CUSTOM_MATERIAL_CALLBACK) ||
								  (obj1->getCollisionFlags() & kxCollisionObject::CUSTOM_MATERIAL_CALLBACK)))
	{
		// Hand over the wrappers in the manifold's own body order, matching the
		// stored point's part ids and indices.
		const kxCollisionObjectWrapper* manifoldWrap0 = isSwapped ? m_body1Wrap : m_body0Wrap;
		const kxCollisionObjectWrapper* manifoldWrap1 = isSwapped ? m_body0Wrap : m_body1Wrap;
		kxManifoldPoint& stored = m_manifoldPtr->getContactPoint(insertIndex);
		(*gContactAddedCallback)(stored, manifoldWrap0, stored.m_partId0, stored.m_index0, manifoldWrap1,
								 stored.m_partId1, stored.m_index1);
	}
}

void kxManifoldResult::refreshContactPoints()
{
	if (!m_manifoldPtr || !m_manifoldPtr->getNumContacts())
		return;

	const kxCollisionObject* obj0 = m_body0Wrap->getCollisionObject();
	const kxCollisionObject* obj1 = m_body1Wrap->getCollisionObject();
	if (m_manifoldPtr->getBody0() != obj0)
		m_manifoldPtr->refreshContactPoints(obj1->getWorldTransform(), obj0->getWorldTransform());
	else
		m_manifoldPtr->refreshContactPoints(obj0->getWorldTransform(), obj1->getWorldTransform());
}
